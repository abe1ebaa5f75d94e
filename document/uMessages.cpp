/*
 * Shows the program's message and question boxes behind two seams. Each seam is a function-local
 * static that starts as its default box, so a replacement assigned through the returned reference
 * lasts until it is reassigned. ShowError and ShowWarning fix the icon and title, then always call
 * through the seam.
 */
#include "uMessages.h"

void ShowMessageBox(QWidget* Parent, QMessageBox::Icon Icon, const QString& Caption, const QString& Text) {
    QMessageBox box(Icon, Caption, Text, QMessageBox::Ok, Parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.exec();
}

TMessageBoxFunc& MessageBoxSeam() {
    static TMessageBoxFunc seam = ShowMessageBox;
    return seam;
}

void ShowError(QWidget* Parent, const QString& Text) {
    MessageBoxSeam()(Parent, QMessageBox::Critical, QStringLiteral("Ошибка"), Text);
}

void ShowWarning(QWidget* Parent, const QString& Text) {
    MessageBoxSeam()(Parent, QMessageBox::Warning, QStringLiteral("Внимание"), Text);
}

QMessageBox::StandardButton ShowQuestionBox(QWidget* Parent, QMessageBox::Icon Icon, const QString& Caption,
                                            const QString& Text, QMessageBox::StandardButtons Buttons) {
    QMessageBox box(Icon, Caption, Text, Buttons, Parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    const int answer = box.exec();
    // With only standard buttons, exec returns the clicked button's StandardButton value, so the
    // cast gives the answer back.
    return static_cast<QMessageBox::StandardButton>(answer);
}

TQuestionFunc& QuestionSeam() {
    static TQuestionFunc seam = ShowQuestionBox;
    return seam;
}
