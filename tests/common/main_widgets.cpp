/*
 * Runs every registered test class inside a widget application with US English number formatting.
 */
#include "uTestRegistry.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    return RunRegisteredTests(argc, argv);
}
