// Wavelook: a viewer of COMTRADE disturbance records.

#include "uAnalysis.h"
#include "uChlView.h"
#include "uCustomSeries.h"
#include "uDm.h"
#include "uExportDialog.h"
#include "uMain.h"
#include "uPrint.h"
#include "uRecordTamplate.h"
#include "uRoundOscil.h"
#include "uTimeLables.h"
#include "ufrmRecordInfo.h"

#include <QApplication>
#include <QDateTime>
#include <QIcon>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    SetProgramStartMSecs(QDateTime::currentMSecsSinceEpoch());
    // Answered before any window system is needed, so they work over ssh and in scripts.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Wavelook %s (Qt %s)\n", WAVELOOK_VERSION, qVersion());
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(
            "Использование: wavelook [ФАЙЛ...]\n"
            "Просмотр осциллограмм COMTRADE; названные файлы (.cfg, .dat, .cff) открываются при запуске.\n"
            "  --version  версия программы\n"
            "  --help     эта справка\n",
            stdout);
        return 0;
    }
    QApplication app(argc, argv);
    InitApplication();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/wavelook.svg")));
    // Ties the windows to the installed desktop entry (its name and icon in docks and task bars).
    QGuiApplication::setDesktopFileName(QStringLiteral("wavelook"));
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
        InstallExport(main);
        InstallRecordInfo(main);
        main.show();
        // Files named on the command line open at start, as a file manager's "Open with" does.
        const QStringList files = QApplication::arguments().mid(1);
        for (const QString& file : files) main.OpenFile(file);
        code = QApplication::exec();
    }
    return code;
}
