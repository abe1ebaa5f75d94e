/*
 * Holds the replaceable callables for modal dialogs. Each seam is a function-local static whose
 * default runs the real modal call, and ExecDialog runs whatever callable the seam holds at the
 * moment.
 */
#include "uDialogSeams.h"

#include <QColorDialog>
#include <QDialog>

std::function<int(QDialog& Dialog)>& DialogExecSeam() {
    static std::function<int(QDialog&)> seam = [](QDialog& Dialog) { return Dialog.exec(); };
    return seam;
}

int ExecDialog(QDialog& Dialog) {
    return DialogExecSeam()(Dialog);
}

std::function<QColor(const QColor& Initial, QWidget* Parent)>& ColorDialogSeam() {
    static std::function<QColor(const QColor&, QWidget*)> seam = [](const QColor& Initial, QWidget* Parent) {
        return QColorDialog::getColor(Initial, Parent, QStringLiteral("Цвет графика"));
    };
    return seam;
}
