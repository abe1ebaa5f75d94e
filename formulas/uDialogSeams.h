#pragma once
// The modal questions of the computed-chart and channel dialogs go through these seams, so tests drive the
// dialogs with real events and no test waits for a person.

#include <QColor>

#include <functional>

class QDialog;
class QWidget;

// Shows a dialog modally and gives its result (QDialog::Accepted or Rejected).
std::function<int(QDialog& Dialog)>& DialogExecSeam();
int ExecDialog(QDialog& Dialog);

// Asks for a colour starting from Initial; an invalid colour when the user cancels.
std::function<QColor(const QColor& Initial, QWidget* Parent)>& ColorDialogSeam();
