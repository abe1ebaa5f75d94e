#pragma once
// The window benchmarks' common ground: the 10^6-row benchmark record (WAVELOOK_BENCH_ROWS=N: the N-row
// one) opened in a shown 1600 × 1000 main window, its record window maximized, and a click on its time
// strip followed by a whole repaint.

#include "UComTrade.h"
#include "uBenchDir.h"
#include "uMain.h"
#include "uTimeLine.h"
#include "ufrmOscil.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

// Shows Main and opens the record in it; nullptr when the record was not generated or did not load.
inline TfrmOscil* OpenBenchRecord(TfrmMain& Main) {
    Main.resize(1600, 1000);
    Main.show();
    const QByteArray rows = qgetenv("WAVELOOK_BENCH_ROWS");
    const QString record =
        BenchDir() + QStringLiteral("/bench_%1.cfg")
                         .arg(rows.isEmpty() ? QStringLiteral("1000000") : QString::fromLatin1(rows));
    if (!QFileInfo::exists(record)) return nullptr;
    TfrmOscil* oscil = Main.OpenFile(record);
    if (!QTest::qWaitFor([oscil] { return oscil->Loaded(); }, 600000)) return nullptr;
    Main.MdiArea()->activeSubWindow()->showMaximized();
    QTest::qWait(200);
    return oscil;
}

// A click at the Step-th place of the time strip (every cursor moves), then the whole window painted.
inline void ClickTimeStripAndRepaint(TfrmMain& Main, TfrmOscil& Oscil, int Step) {
    TComTrade* doc = Oscil.ComTrade;
    TChart* strip = doc->TimeLine()->cht;
    const int left = strip->ChartRect().left() + 5, width = strip->ChartRect().width() - 10;
    doc->ChtClick(strip, QPoint(left + (Step * 37) % width, strip->height() / 2));
    Main.repaint();
    Oscil.repaint();
}
