// Wavelook: a viewer of COMTRADE disturbance records.

#include "uAnalysis.h"
#include "uChlView.h"
#include "uCustomSeries.h"
#include "uDm.h"
#include "uMain.h"
#include "uPrint.h"
#include "uRecordTamplate.h"
#include "uRoundOscil.h"
#include "uTimeLables.h"

#include <QApplication>
#include <QDateTime>

int main(int argc, char** argv) {
    SetProgramStartMSecs(QDateTime::currentMSecsSinceEpoch());
    QApplication app(argc, argv);
    InitApplication();
    Tdm settings;
    int code;
    {
        TfrmMain main;
        InstallTimeLables(main);
        InstallTamplate(main);
        InstallCustomSeries(main);
        InstallChlView(main);
        InstallPrint(main);
        InstallRoundOscil(main);
        InstallAnalysis(main);
        main.show();
        // Files named on the command line open at start, as a file manager's "Open with" does.
        const QStringList files = QApplication::arguments().mid(1);
        for (const QString& file : files) main.OpenFile(file);
        code = QApplication::exec();
    }
    return code;
}
