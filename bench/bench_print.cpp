// Printing the 10^6-row benchmark record (32 analog, 64 digital channels) from its oscillogram window: the
// print dialog opened until its preview shows the first page, and every page composed into a PDF in memory.

#include "UComTrade.h"
#include "uBenchWindow.h"
#include "uDm.h"
#include "uMain.h"
#include "uPrint.h"
#include "uPrintPages.h"
#include "uTimeLables.h"
#include "ufrmOscil.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

TfrmOscil* gOscil = nullptr;

// From the command to the preview painted with its first page.
void BM_PrintDialogFirstPage(benchmark::State& State) {
    if (!gOscil) {
        State.SkipWithError("record missing: run scripts/bench.sh");
        return;
    }
    int pages = 0;
    for (auto _ : State) {
        TfrmPrint dialog(gOscil, gOscil->ComTrade);
        dialog.show();
        dialog.preview->repaint();
        pages = dialog.PageCount();
        State.PauseTiming();
        dialog.close();
        State.ResumeTiming();
    }
    State.counters["pages"] = pages;
}
BENCHMARK(BM_PrintDialogFirstPage)->Unit(benchmark::kMillisecond);

// Every page composed and drawn into a PDF of an A4 page at 300 dpi, as wavelook-cli render writes it.
void BM_ComposePdf(benchmark::State& State) {
    if (!gOscil) {
        State.SkipWithError("record missing: run scripts/bench.sh");
        return;
    }
    TComTrade* doc = gOscil->ComTrade;
    const TPrintSource source =
        PrintSourceOf(doc->AFrameList(), doc->DFrameList(), doc->TimeLine(), {}, doc->CfgFile());
    TPageComposer composer(&source);
    const QPageLayout page(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    const QRect rect = PrintRectOf(page.fullRectPixels(NDefaultPage::Dpi).size(), NDefaultPage::Offsets);
    int pages = 0;
    qint64 bytes = 0;
    for (auto _ : State) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&buffer);
            writer.setResolution(NDefaultPage::Dpi);
            writer.setPageLayout(page);
            pages = PaintPages(composer, writer, rect);
        }
        bytes = buffer.size();
    }
    State.counters["pages"] = pages;
    State.counters["pdf_KB"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(BM_ComposePdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    Tdm settings(dir.filePath(QStringLiteral("Config.ini")));
    TfrmMain main;
    InstallTimeLables(main);
    InstallPrint(main);
    gOscil = OpenBenchRecord(main);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
