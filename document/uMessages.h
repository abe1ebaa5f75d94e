#pragma once
// Every message box of the program goes through one seam, so tests can answer it instead of a person.

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

using TMessageBoxFunc =
    std::function<void(QWidget* Parent, QMessageBox::Icon Icon, const QString& Caption, const QString& Text)>;

// The function that shows message boxes; tests replace it.
TMessageBoxFunc& MessageBoxSeam();
// The seam's own function: a modal box with an OK button whose title is exactly Caption.
void ShowMessageBox(QWidget* Parent, QMessageBox::Icon Icon, const QString& Caption, const QString& Text);

// "Ошибка" with the error icon.
void ShowError(QWidget* Parent, const QString& Text);
// "Внимание" with the warning icon.
void ShowWarning(QWidget* Parent, const QString& Text);

using TQuestionFunc =
    std::function<QMessageBox::StandardButton(QWidget* Parent, QMessageBox::Icon Icon, const QString& Caption,
                                              const QString& Text, QMessageBox::StandardButtons Buttons)>;

// The function that asks the user a question with the given buttons and gives the answer; tests replace it.
TQuestionFunc& QuestionSeam();
// The seam's own function: a modal box whose title is exactly Caption.
QMessageBox::StandardButton ShowQuestionBox(QWidget* Parent, QMessageBox::Icon Icon, const QString& Caption,
                                            const QString& Text, QMessageBox::StandardButtons Buttons);
