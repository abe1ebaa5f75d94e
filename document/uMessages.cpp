#include "uMessages.h"

TMessageBoxFunc& MessageBoxSeam() {
    static TMessageBoxFunc seam = [](QWidget* Parent, QMessageBox::Icon Icon, const QString& Caption,
                                     const QString& Text) {
        QMessageBox box(Icon, Caption, Text, QMessageBox::Ok, Parent);
        box.exec();
    };
    return seam;
}

void ShowError(QWidget* Parent, const QString& Text) {
    MessageBoxSeam()(Parent, QMessageBox::Critical, QStringLiteral("Ошибка"), Text);
}

void ShowWarning(QWidget* Parent, const QString& Text) {
    MessageBoxSeam()(Parent, QMessageBox::Warning, QStringLiteral("Внимание"), Text);
}
