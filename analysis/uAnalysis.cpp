/*
 * Registers the analysis commands on the main window and hooks each new oscillogram window so its
 * record's analysis follows the record. Each command receives the active oscillogram window and
 * looks up that window's record analysis. Per window, phasor diagrams added later get the bays'
 * sequence rows, and each time the record finishes loading its computed traces are rebuilt.
 */
#include "uAnalysis.h"

#include "UComTrade.h"
#include "uBaysDialog.h"
#include "uHarmonicsWindow.h"
#include "uLocateWindow.h"
#include "uMain.h"
#include "uPowerWindow.h"
#include "uRecordAnalysis.h"
#include "uRoundOscil.h"
#include "uSequenceRows.h"
#include "uTrajectoryWindow.h"
#include "ufrmOscil.h"

#include <QAction>
#include <QMenu>

void InstallAnalysis(TfrmMain& Main) {
    auto add = [&Main](const QString& Name, const QString& Caption, const QString& Hint,
                       std::function<void(TfrmOscil*)> Command) {
        auto* action = new QAction(Caption, &Main);
        action->setObjectName(Name);
        action->setStatusTip(Hint);
        action->setToolTip(Hint);
        // Without a Tools menu the action is still registered as a command through InstallCommand,
        // but no menu shows it.
        if (Main.mnuTools) Main.mnuTools->addAction(action);
        Main.InstallCommand(action, std::move(Command));
    };
    if (Main.mnuTools) Main.mnuTools->addSeparator();
    add(QStringLiteral("actBays"), QStringLiteral("Присоединения"),
        QStringLiteral("Каналы присоединений, данные линий и расчётные графики"), [](TfrmOscil* Window) {
            // AnalysisForCommand returns null and shows a warning while the record is still
            // loading, so the dialog opens only for a loaded record.
            if (TRecordAnalysis* analysis = AnalysisForCommand(Window)) ShowBaysDialog(*analysis, Window);
        });
    add(QStringLiteral("actSpectrum"), QStringLiteral("Спектр гармоник"),
        QStringLiteral("Гармоники канала в точке курсора"),
        [](TfrmOscil* Window) { OpenAnalysisWindow<TfrmSpectrum>(Window); });
    add(QStringLiteral("actPower"), QStringLiteral("Мощность и составляющие"),
        QStringLiteral("Симметричные составляющие и мощность присоединения в точке курсора"),
        [](TfrmOscil* Window) { OpenAnalysisWindow<TfrmPower>(Window); });
    add(QStringLiteral("actLocate"), QStringLiteral("Место повреждения"),
        QStringLiteral("Расстояние до места повреждения"),
        [](TfrmOscil* Window) { OpenAnalysisWindow<TfrmLocate>(Window); });
    add(QStringLiteral("actTrajectory"), QStringLiteral("Годограф сопротивления"),
        QStringLiteral("Сопротивления контуров присоединения на характеристике векторной диаграммы"),
        [](TfrmOscil* Window) { OpenAnalysisWindow<TfrmTrajectory>(Window); });
    // The connection is made once per oscillogram window, with the record document as context, so
    // the inner handlers live as long as that document.
    QObject::connect(&Main, &TfrmMain::OscilCreated, &Main, [](TfrmOscil* Oscil) {
        TComTrade* document = Oscil->ComTrade;
        // Every phasor diagram of the record offers its bays' symmetrical components.
        QObject::connect(RoundOscilList(document), &TRoundOscilList::Added, document,
                         [document](TfrmRoundOscil* Diagram) {
                             // A diagram added before the record's analysis exists gets no
                             // sequence rows, because RecordAnalysis then returns null.
                             if (TRecordAnalysis* analysis = RecordAnalysis(document))
                                 InstallSequenceRows(*Diagram, *analysis);
                         });
        // The traces kept in a record's template are made again once it shows.
        QObject::connect(document, &TComTrade::Loaded, document, [document] {
            // The traces are rebuilt on every load signal, not just the first one.
            if (TRecordAnalysis* analysis = RecordAnalysis(document)) analysis->CreateTraces();
        });
    });
}
