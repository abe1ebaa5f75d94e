#include "uTestRegistry.h"

#include <QGuiApplication>
#include <QLocale>

// For what draws and measures text without a window.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    return RunRegisteredTests(argc, argv);
}
