// Wavelook: a viewer of COMTRADE disturbance records.

#include "uDm.h"
#include "uMain.h"
#include "uRoundOscil.h"

#include <QApplication>
#include <QDateTime>

int main(int argc, char** argv) {
    SetProgramStartMSecs(QDateTime::currentMSecsSinceEpoch());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Wavelook"));
    QApplication::setApplicationDisplayName(QStringLiteral("Wavelook"));
    Tdm settings;
    int code;
    {
        TfrmMain main;
        InstallRoundOscil(main);
        main.show();
        // Files named on the command line open at start, as a file manager's "Open with" does.
        const QStringList files = QApplication::arguments().mid(1);
        for (const QString& file : files) main.OpenFile(file);
        code = QApplication::exec();
    }
    return code;
}
