// The print dialog as a user drives it from the command "Печать": the preview, printers and their margins,
// the heading and its font, printing to PDF, the stored settings.

#include "UComTrade.h"
#include "uDm.h"
#include "uMain.h"
#include "uMessages.h"
#include "uPrint.h"
#include "uTLableEdit.h"
#include "uTestRegistry.h"
#include "uTimeLable.h"
#include "uTimeLables.h"
#include "ufrmOscil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPageLayout>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

namespace {

// The record that init opens for every test.
const QString Sample = QStringLiteral(WAVELOOK_SAMPLES "/sample.cfg");
// The first entry of the replaced printer list: its offsets are 47 dots a side, which at 300 dpi
// is the 4 mm that marginMinimums expects as each spin box minimum.
const QString FourMm = QStringLiteral("Принтер с полями 4 мм");
const QString PdfName = QStringLiteral("Файл PDF");

// Counts page objects by matching "/Type /Page" followed by any character except "s", so the
// "/Pages" tree node is not counted. Latin-1 turns every byte into one character, so binary
// streams cannot stop the scan. Returns -1 when the file cannot be opened, so a missing file never
// compares equal to a page count.
int CountPdfPages(const QString& File) {
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    return static_cast<int>(QString::fromLatin1(f.readAll()).count(page));
}

// Margin spin boxes in the order left, top, right, bottom, the same order as QMargins, so a list
// compares against Offsets() side by side. The values are millimetres, while Offsets() is in dots.
QList<int> Values(const TfrmPrint& D) {
    return {D.sePoleLeft->value(), D.sePoleTop->value(), D.sePoleRight->value(), D.sePoleButtom->value()};
}
// The spin boxes' minimums, in the same order as Values; they follow the hardware offsets of the
// chosen printer.
QList<int> Minimums(const TfrmPrint& D) {
    return {D.sePoleLeft->minimum(), D.sePoleTop->minimum(), D.sePoleRight->minimum(),
            D.sePoleButtom->minimum()};
}

} // namespace

// Each test gets a fresh main window with the sample record open. Every modal dialog the print
// command could show is replaced by a seam, so the print dialog runs inside Open without user
// input.
class TestPrint : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> fDir;
    // Built from a Config.ini in the test's own temporary directory, so stored dialog settings
    // start empty in every test and persist only between the two Open calls of storedSettings.
    std::unique_ptr<Tdm> fDm;
    std::unique_ptr<TfrmMain> fMain;
    // The window of the sample record returned by OpenFile in init.
    TfrmOscil* fOscil = nullptr;
    TComTrade* fDoc = nullptr;
    // Texts the message box seam received in place of showing a box; tests that expect no error
    // compare this list with empty.
    QStringList fMessages;
    // The printer list seam as it was before init replaced it, saved once in initTestCase so the
    // replacement can append the real system printers.
    std::function<QList<TPrinterChoice>()> fSystemPrinters;
    // What the test does while the dialog is open; the dialog closes when it returns.
    std::function<void(TfrmPrint&)> fSteps;
    // Incremented by the exec seam; Open checks it rose by exactly one, so a print command that
    // never reached the dialog fails there.
    int fOpened = 0;
    // The path the PDF file seam hands back; an empty string acts as a cancelled file dialog.
    QString fPdfAnswer;
    // The file name the dialog proposed to the PDF file seam, checked in printToPdf.
    QString fPdfSuggested;

    // Opens the dialog through the command and runs Steps in it.
    void Open(std::function<void(TfrmPrint&)> Steps) {
        // Stored before triggering because the exec seam reads fSteps while the command runs.
        fSteps = std::move(Steps);
        const int before = fOpened;
        // The count is checked right after this line, so the command must have run the exec seam,
        // and with it the steps, before trigger returns.
        fMain->actPrint->trigger();
        QCOMPARE(fOpened, before + 1);
    }
    static void Choose(TfrmPrint& D, const QString& Printer) {
        // findText gives -1 for an unknown name, which clears the selection; the comparison below
        // then fails and names the printer.
        D.cbbPrinters->setCurrentIndex(D.cbbPrinters->findText(Printer));
        QCOMPARE(D.cbbPrinters->currentText(), Printer);
    }
    static void SetMargins(TfrmPrint& D, int Left, int Top, int Right, int Bottom) {
        D.sePoleLeft->setValue(Left);
        D.sePoleTop->setValue(Top);
        D.sePoleRight->setValue(Right);
        D.sePoleButtom->setValue(Bottom);
        // Tests call this before reading Offsets(), PrintRect() or PageCount(), relying on Apply
        // to carry the four values over to them.
        QTest::mouseClick(D.btnApply, Qt::LeftButton);
    }
    // Pages of the dialog's document composed afresh, to compare with the preview.
    static int ComposedPages(TfrmPrint& D) {
        // A separate composer over the dialog's source, so the dialog's own composer and its
        // position counters are not disturbed.
        TPageComposer composer(D.Composer().Source());
        composer.Caption = D.chkCaption->isChecked();
        composer.CaptionFont = D.CaptionFont();
        // Only a measuring device for the heading font; the page area comes from PrintRect, not
        // from this image's size.
        QImage device(1, 1, QImage::Format_RGB32);
        int pages = 0;
        // Counts every composed page including the last. One page whose NeedMorePages is false
        // gives 1. The cap of 100 stops a composer that always asks for more.
        for (bool more = true; more && pages < 100; ++pages)
            more = composer.ComposePage(pages, D.PrintRect(), &device).NeedMorePages;
        return pages;
    }

private Q_SLOTS:
    // Saved before init replaces the seam, so the replacement can still reach the system list.
    void initTestCase() { fSystemPrinters = PrinterListSeam(); }

    void init() {
        // The main window goes before the Tdm it was built after, in the same order cleanup uses.
        fMain.reset(); // a failed init() is not followed by cleanup()
        fDm.reset();
        fDir = std::make_unique<QTemporaryDir>();
        fMessages.clear();
        fSteps = nullptr;
        fPdfAnswer.clear();
        // Records the text instead of showing a box, so errors become assertions rather than
        // blocking modal dialogs.
        MessageBoxSeam() = [this](QWidget*, QMessageBox::Icon, const QString&, const QString& Text) {
            fMessages.append(Text);
        };
        // A printer with 4 mm hardware margins (printing into a PDF, so nothing needs a device), then the
        // system's list, whose PDF file printer is the current one here.
        PrinterListSeam() = [this] {
            TPrinterChoice four;
            four.Name = FourMm;
            four.Bind = [](QPrinter& P) {
                P.setOutputFormat(QPrinter::PdfFormat);
                P.setResolution(300);
                P.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
            };
            // Fixed offsets for the 4 mm printer; the default offsets come from the system
            // printers' own bindings.
            four.Offsets = [](const QPrinter&) { return QMargins(47, 47, 47, 47); };
            // The 4 mm printer first, then the system list. openFromCommand expects exactly one
            // entry more than the system list and the PDF printer current.
            return QList<TPrinterChoice>{four} + fSystemPrinters();
        };
        // Stands in for the dialog's modal loop: it shows the dialog, waits up to 10 s for the
        // preview's first page, runs the test's steps, closes the dialog and returns 0.
        PrintExecSeam() = [this](TfrmPrint& D) {
            ++fOpened;
            D.show();
            // Only a warning on timeout, so the steps' own checks report what went wrong.
            if (!QTest::qWaitFor([&D] { return D.PageCount() > 0; }, 10000))
                qWarning("the preview stayed empty");
            if (fSteps) fSteps(D);
            D.close();
            return 0;
        };
        // Refuses and warns by default; the tests that use the font button replace this seam after
        // init.
        PrintFontDialogSeam() = [](QFontDialog&) {
            qWarning("the font dialog opened unexpectedly");
            return false;
        };
        PrintPageSetupSeam() = [](QPrinter&, QWidget*) { qWarning("the page setup opened unexpectedly"); };
        // Remembers the suggested name and answers with whatever the test put in fPdfAnswer.
        PrintPdfFileSeam() = [this](QWidget*, const QString& Suggested) {
            fPdfSuggested = Suggested;
            return fPdfAnswer;
        };
        // Any time-label edit dialog returns 0 at once without being shown.
        TLableEditExecSeam() = [](TfrmTLableEdit&) { return 0; };
        // A global pool cleared per test so each test's labels start from the same pool.
        TimeLableColorPool().clear();
        fDm = std::make_unique<Tdm>(fDir->filePath("Config.ini"));
        fMain = std::make_unique<TfrmMain>();
        // Adds the time-label and print commands to the main window; Open triggers actPrint, and
        // printToPdf triggers actAddTimeLabel.
        InstallTimeLables(*fMain);
        InstallPrint(*fMain);
        fMain->setWindowState(Qt::WindowNoState); // a first run opens maximized on the small offscreen screen
        fMain->resize(1300, 860);
        fMain->show();
        fOscil = fMain->OpenFile(Sample);
        QVERIFY(fOscil);
        // Waits until the record is fully loaded; chart widths and annotation texts checked later
        // depend on it.
        QVERIFY(QTest::qWaitFor([this] { return fOscil->Loaded(); }, 20000));
        // Maximised inside the MDI area so the charts reach the widths the later checks assume,
        // such as over 800 px for the time line.
        qobject_cast<QMdiSubWindow*>(fOscil->parentWidget())->showMaximized();
        fDoc = fOscil->ComTrade;
        QTRY_VERIFY(fDoc->TimeLine()->cht->width() > 800);
    }
    // Tears down in the same order as init: window, then Tdm, then the directory holding
    // Config.ini.
    void cleanup() {
        if (fMain) fMain->close();
        fMain.reset();
        fDm.reset();
        fDir.reset();
    }

    void previewZoom() {
        Open([](TfrmPrint& D) {
            // The preview opens fitted to the view; each zoom button is checked against the factor
            // it left.
            QCOMPARE(D.preview->zoomMode(), QPrintPreviewWidget::FitInView);
            const qreal fit = D.preview->zoomFactor();
            QTest::mouseClick(D.btnZoomIn, Qt::LeftButton);
            QVERIFY(D.preview->zoomFactor() > fit);
            const qreal in = D.preview->zoomFactor();
            QTest::mouseClick(D.btnZoomOut, Qt::LeftButton);
            QVERIFY(D.preview->zoomFactor() < in);
            QTest::mouseClick(D.btnFitWidth, Qt::LeftButton);
            QCOMPARE(D.preview->zoomMode(), QPrintPreviewWidget::FitToWidth);
            // The wheel with Ctrl over the page scales it; without, it leaves the scale alone.
            QWidget* view = nullptr;
            // Takes the last visible child wider than 200 px as the page view that receives wheel
            // events.
            for (QWidget* w : D.preview->findChildren<QWidget*>())
                if (w->isVisible() && w->width() > 200) view = w;
            QVERIFY(view);
            const qreal before = D.preview->zoomFactor();
            // An angle delta of 120 is one wheel notch upward.
            QWheelEvent plain(QPointF(50, 50), view->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(view, &plain);
            QCOMPARE(D.preview->zoomFactor(), before);
            QWheelEvent ctrl(QPointF(50, 50), view->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, 120),
                             Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(view, &ctrl);
            QVERIFY(D.preview->zoomFactor() > before);
            QTest::mouseClick(D.btnFitPage, Qt::LeftButton);
            QCOMPARE(D.preview->zoomMode(), QPrintPreviewWidget::FitInView);
        });
    }

    // The time strip that closes every page carries the times of the first sample, the trigger and the
    // last sample.
    void timeStripHasItsThreeTimes() {
        TTimeLine* line = fDoc->TimeLine();
        // The three annotation tools of the time line: first sample, trigger and last sample.
        for (TAnnotationTool* t : {line->MinTime, line->Triger, line->MaxTime}) {
            QCOMPARE(t->ParentChart(), static_cast<TCustomChart*>(line->cht));
            QVERIFY(t->Active() && !t->Text().isEmpty());
            // Each label lies inside the left margin strip of the time line chart.
            QVERIFY(QRect(0, 0, line->cht->MarginLeft(), line->cht->height()).contains(t->Bounds()));
        }
        QVERIFY(line->MaxTime->Text().startsWith(QStringLiteral("Tмакс = ")));
        QVERIFY(!line->MaxTime->Bounds().intersects(line->Triger->Bounds()));
    }

    // wavelook-cli render lays the record out on the pages as the print dialog does: the same charts, in
    // the same places, with the same value ranges.
    void renderComposesAsTheDialog() {
        // Every chart ends where the time axis ends, the analog pane's scroll bar or not.
        QTRY_COMPARE(fDoc->AFrameList()->ChtList.first()->cht->width(), fDoc->TimeLine()->cht->width());
        QCOMPARE(fDoc->DFrameList()->DisplayList.first()->cht->width(), fDoc->TimeLine()->cht->width());
        // The screen width of the charts, passed to the command-line renderer so it lays out at
        // the same width.
        const int width = fDoc->AFrameList()->ChtList.first()->cht->width();
        QTemporaryDir dir;
        QProcess cli;
        // The test reads the layout JSON from standard output, not from the --out file.
        cli.start(QStringLiteral(WAVELOOK_CLI), {"render", Sample, "--out", dir.filePath("layout.json"),
                                                 "--width", QString::number(width)});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);
        const QJsonArray charts =
            QJsonDocument::fromJson(cli.readAllStandardOutput()).object()["charts"].toArray();
        Open([&](TfrmPrint& D) {
            QCOMPARE(D.cbbPrinters->currentText(), PdfName);
            TPageComposer composer(D.Composer().Source());
            QImage device(1, 1, QImage::Format_RGB32);
            QList<TPlacedChart> placed;
            QList<int> pages;
            // JSON pages are numbered from 1, so each chart is recorded under page + 1.
            for (int page = 0; page < 100; ++page) {
                const TComposedPage p = composer.ComposePage(page, D.PrintRect(), &device);
                for (const TPlacedChart& c : p.Charts) {
                    placed.append(c);
                    pages.append(page + 1);
                }
                if (!p.NeedMorePages) break;
            }
            QCOMPARE(charts.size(), placed.size());
            for (qsizetype i = 0; i < placed.size(); ++i) {
                const QJsonObject c = charts[i].toObject();
                const QJsonArray r = c["rect"].toArray();
                // Each rect is an array of x, y, width and height, compared with the composer's
                // placement.
                QCOMPARE(QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt()), placed[i].Rect);
                QCOMPARE(c["page"].toInt(), pages[i]);
                // Value ranges exist only for analog entries; other kinds are compared by place
                // and page alone.
                if (c["kind"].toString() == QLatin1String("analog")) {
                    QCOMPARE(c["y_min"].toDouble(), placed[i].Chart->LeftAxis()->Minimum());
                    QCOMPARE(c["y_max"].toDouble(), placed[i].Chart->LeftAxis()->Maximum());
                }
            }
        });
    }

    void openFromCommand() {
        QVERIFY(fMain->actPrint->isEnabled());
        Open([this](TfrmPrint& D) {
            QCOMPARE(D.windowTitle(), QStringLiteral("Настройка печати"));
            QCOMPARE(D.parentWidget(), fOscil);
            QCOMPARE(D.btnPrinters->text(), QStringLiteral("Свойства"));
            QCOMPARE(D.btnApply->text(), QStringLiteral("Применить"));
            QCOMPARE(D.chkCaption->text(), QStringLiteral("Печать заголовка"));
            QCOMPARE(D.btnCaptionFont->text(), QStringLiteral("Шрифт"));
            QCOMPARE(D.btnPrint->text(), QStringLiteral("Печать"));
            QCOMPARE(D.btnCancel->text(), QStringLiteral("Отмена"));
            QStringList pages;
            for (QRadioButton* b : D.rgPages->findChildren<QRadioButton*>()) pages.append(b->text());
            // The trailing space in the first caption is part of the expected text.
            QCOMPARE(pages, QStringList({QStringLiteral("Все "), QStringLiteral("Текущая")}));
            QCOMPARE(D.rgPages->ItemIndex(), 0);
            QVERIFY(!D.chkCaption->isChecked());

            // The PDF file printer is always offered; here it is the current printer, with the default
            // page's offsets (40 dots of 300 dpi are 3 mm; 186 are 16 mm).
            QCOMPARE(D.cbbPrinters->count(), fSystemPrinters().size() + 1);
            QVERIFY(D.cbbPrinters->findText(PdfName) >= 0);
            QCOMPARE(D.cbbPrinters->currentText(), PdfName);
            QCOMPARE(D.Print->resolution(), 300);
            QCOMPARE(D.Offsets(), QMargins(40, 40, 40, 186));
            QCOMPARE(Values(D), QList<int>({3, 3, 3, 16}));

            // The preview holds the composed pages; every chart of the record is printed.
            const TPrintSource* source = D.Composer().Source();
            QCOMPARE(source->Analog.size(), fDoc->AFrameList()->DisplayList.size());
            QCOMPARE(source->Digital.size(), fDoc->DFrameList()->DisplayList.size());
            QCOMPARE(source->TimeStrip, fDoc->TimeLine()->cht);
            // The preview holds as many pages as an independent composition of the same source
            // over the same print rect.
            QCOMPARE(D.PageCount(), ComposedPages(D));
            QCOMPARE(D.lblPage->text(), QStringLiteral("Страница 1 из %1").arg(D.PageCount()));

            // The rebuild timer runs after showing and stops when it fires.
            QCOMPARE(D.tmr->interval(), 1000);
            QVERIFY(D.tmr->isActive());
            // The timer fires once within 3 s and stays stopped, leaving the page count unchanged.
            QTRY_VERIFY_WITH_TIMEOUT(!D.tmr->isActive(), 3000);
            QCOMPARE(D.PageCount(), ComposedPages(D));

            // Cancel closes the dialog as rejected; the exec seam's later close changes neither.
            QTest::mouseClick(D.btnCancel, Qt::LeftButton);
            QVERIFY(!D.isVisible());
            QCOMPARE(D.result(), int(QDialog::Rejected));
        });
        QVERIFY(fMessages.isEmpty());
    }

    void marginMinimums() {
        Open([](TfrmPrint& D) {
            Choose(D, FourMm);
            QCOMPARE(D.Offsets(), QMargins(47, 47, 47, 47));
            // 47 dots at 300 dpi round down to 4 mm, which becomes each spin box minimum.
            QCOMPARE(Minimums(D), QList<int>({4, 4, 4, 4}));
            QCOMPARE(Values(D), QList<int>({4, 4, 4, 4}));
            // Values below the hardware margin or above 300 mm are refused.
            D.sePoleLeft->setValue(3);
            // The spin box clamps to its minimum instead of accepting 3.
            QCOMPARE(D.sePoleLeft->value(), 4);
            D.sePoleTop->setValue(400);
            QCOMPARE(D.sePoleTop->value(), 300);
            SetMargins(D, 20, 25, 4, 4);
            // Millimetres become dots at 300 dpi: 20 mm is 236.2 and 25 mm is 295.3, both rounded
            // down, while 4 mm gives 47.
            QCOMPARE(D.Offsets(), QMargins(236, 295, 47, 47));
            // Another printer resets all four margins to its minimums.
            Choose(D, PdfName);
            // Switching back to the PDF printer restores its own minimums and sets the values to
            // them.
            QCOMPARE(Minimums(D), QList<int>({3, 3, 3, 16}));
            QCOMPARE(Values(D), QList<int>({3, 3, 3, 16}));
            QCOMPARE(D.Offsets(), QMargins(40, 40, 40, 186));
        });
    }

    void marginsAndPages() {
        Open([](TfrmPrint& D) {
            // With the default margins the whole record fits on one page.
            QCOMPARE(D.PageCount(), 1);
            // A top margin of 200 mm leaves room for part of the charts only.
            SetMargins(D, 10, 200, 10, 20);
            // 10 mm is 118 dots, 200 mm is 2362 and 20 mm is 236.
            QCOMPARE(D.Offsets(), QMargins(118, 2362, 118, 236));
            // The print rect is the page less both margins of each axis: width minus 118 + 118 =
            // 236, height minus 2362 + 236 = 2598.
            QCOMPARE(D.PrintRect(),
                     QRect(118, 2362, D.PageSize().width() - 236, D.PageSize().height() - 2598));
            QVERIFY(D.PageCount() > 1);
            QCOMPARE(D.PageCount(), ComposedPages(D));
            QVERIFY(!D.btnPriorPage->isEnabled());
            QTest::mouseClick(D.btnNextPage, Qt::LeftButton);
            // The preview counts pages from 1, so one click from the start gives 2.
            QCOMPARE(D.preview->currentPage(), 2);
            QCOMPARE(D.lblPage->text(), QStringLiteral("Страница 2 из %1").arg(D.PageCount()));
            QVERIFY(D.btnPriorPage->isEnabled());
            // Margins that leave no printable area give an empty page, not a hang.
            SetMargins(D, 150, 10, 150, 10);
            QVERIFY(D.PrintRect().isEmpty());
            QCOMPARE(D.PageCount(), 1);
        });
    }

    void printToPdf_data() {
        QTest::addColumn<int>("pagesChoice");
        // "file" maps to a path without extension, "unwritable" to a folder that does not exist,
        // and the empty answer acts as a cancelled dialog.
        QTest::addColumn<QString>("answer"); // "file", "" (cancelled) or "unwritable"
        QTest::addColumn<bool>("written");
        QTest::newRow("all pages") << 0 << "file" << true;
        QTest::newRow("current page") << 1 << "file" << true;
        QTest::newRow("file dialog cancelled") << 0 << "" << false;
        QTest::newRow("file cannot be written") << 0 << "unwritable" << false;
    }
    void printToPdf() {
        QFETCH(int, pagesChoice);
        QFETCH(QString, answer);
        QFETCH(bool, written);
        // Adds one time label, so the source gets one label strip, which is checked inside the
        // dialog.
        fMain->actAddTimeLabel->trigger();
        const QString file = fDir->filePath("out.pdf");
        // The dialog appends ".pdf", so a written file appears at the path in file.
        fPdfAnswer = answer == "file"         ? fDir->filePath("out") // the extension is added
                     : answer == "unwritable" ? QStringLiteral("/nonexistent-folder/out.pdf")
                                              : QString();
        int previewPages = 0;
        Open([&](TfrmPrint& D) {
            QCOMPARE(D.Composer().Source()->Labels.size(), 1);
            SetMargins(D, 10, 200, 10, 20);
            previewPages = D.PageCount();
            // Moves past the first page, so "current page" is not page 1.
            QTest::mouseClick(D.btnNextPage, Qt::LeftButton);
            D.rgPages->SetItemIndex(pagesChoice);
            QTest::mouseClick(D.btnPrint, Qt::LeftButton);
            QCOMPARE(D.Print->docName(), QStringLiteral("Осцилограмма ") + fDoc->CfgFile().rec_dev_id);
            // The preview is not disturbed by printing.
            QCOMPARE(D.PageCount(), previewPages);
        });
        // The suggested name is the record's file name with ".pdf" appended, whatever the answer.
        QCOMPARE(fPdfSuggested, fDoc->FileName() + QStringLiteral(".pdf"));
        QVERIFY(previewPages > 1);
        QCOMPARE(QFile::exists(file), written);
        // All pages print as many pages as the preview showed; the current page prints exactly
        // one.
        if (written) QCOMPARE(CountPdfPages(file), pagesChoice == 0 ? previewPages : 1);
        // The unwritable path gives exactly one message naming it; every other row gives none.
        if (answer == "unwritable")
            QCOMPARE(
                fMessages,
                QStringList({QStringLiteral("Не удалось записать файл «/nonexistent-folder/out.pdf».")}));
        else
            QVERIFY(fMessages.isEmpty());
    }

    void captionAndFont() {
        QFont chosen(QStringLiteral("DejaVu Serif"));
        chosen.setPointSize(14);
        bool accept = true;
        PrintFontDialogSeam() = [&](QFontDialog& Dialog) {
            Dialog.setCurrentFont(chosen);
            return accept;
        };
        Open([&](TfrmPrint& D) {
            // The caption font's default size is 8.25 points.
            QCOMPARE(D.CaptionFont().pointSizeF(), 8.25);
            // Ticking the box switches the dialog's composer to print the heading at once.
            QTest::mouseClick(D.chkCaption, Qt::LeftButton);
            QVERIFY(D.Composer().Caption);
            QImage device(1, 1, QImage::Format_RGB32);
            // 300 dpi vertically, so the heading lines are measured at printer height.
            device.setDotsPerMeterY(qRound(300 / 0.0254));
            TPageComposer composer(D.Composer().Source());
            composer.Caption = true;
            composer.CaptionFont = D.Composer().CaptionFont;
            const TComposedPage page = composer.ComposePage(0, D.PrintRect(), &device);
            QCOMPARE(page.Heading.size(), 2);
            QCOMPARE(page.Heading[0].Text, fDoc->CfgFile().station_name);
            QCOMPARE(page.Heading[1].Text, fDoc->CfgFile().rec_dev_id);

            QTest::mouseClick(D.btnCaptionFont, Qt::LeftButton);
            QCOMPARE(D.Composer().CaptionFont.family(), chosen.family());
            QCOMPARE(D.Composer().CaptionFont.pointSize(), 14);
            // Cancelling the font dialog keeps the font there was.
            accept = false;
            chosen.setPointSize(30);
            QTest::mouseClick(D.btnCaptionFont, Qt::LeftButton);
            QCOMPARE(D.CaptionFont().pointSize(), 14);
            // The dialog's font and its composer's font stay the same after a cancel.
            QCOMPARE(D.Composer().CaptionFont, D.CaptionFont());
        });
    }

    void pageSetup() {
        // Page setup turns the printer to landscape, so the page size becomes transposed.
        PrintPageSetupSeam() = [](QPrinter& Printer, QWidget*) {
            Printer.setPageOrientation(QPageLayout::Landscape);
        };
        Open([](TfrmPrint& D) {
            // Waits for the first rebuild to finish, so a running timer after page setup shows a
            // fresh start.
            QTRY_VERIFY_WITH_TIMEOUT(!D.tmr->isActive(), 3000);
            const QSize portrait = D.PageSize();
            QVERIFY(portrait.height() > portrait.width());
            // Changed before page setup to show that the page change puts the printer's margin
            // back.
            D.sePoleLeft->setValue(30);
            QTest::mouseClick(D.btnPrinters, Qt::LeftButton);
            QCOMPARE(D.PageSize(), portrait.transposed());
            // The page changed: the margins are the printer's again, and the preview is rebuilt now and
            // once more a second later.
            QCOMPARE(D.sePoleLeft->value(), 3);
            QVERIFY(D.tmr->isActive());
            QCOMPARE(D.PageCount(), ComposedPages(D));
        });
    }

    void storedSettings() {
        QFont chosen(QStringLiteral("DejaVu Serif"));
        chosen.setPointSize(12);
        PrintFontDialogSeam() = [&](QFontDialog& Dialog) {
            Dialog.setCurrentFont(chosen);
            return true;
        };
        Open([](TfrmPrint& D) {
            D.chkCaption->setChecked(true);
            QTest::mouseClick(D.btnCaptionFont, Qt::LeftButton);
            D.rgPages->SetItemIndex(1);
            D.resize(900, 650);
        });
        // Keys stored under frmPrint once the dialog has closed, read from the test's own
        // Config.ini.
        const QStringList keys = fDm->IniFile.ReadSection(QStringLiteral("frmPrint"));
        QVERIFY(keys.contains(QStringLiteral("chkCaption.Checked")));
        QVERIFY(keys.contains(QStringLiteral("dlgFont.Font")));
        QVERIFY(keys.contains(QStringLiteral("rgPages.ItemIndex")));
        // The size only: no position, no window state.
        QVERIFY(keys.contains(QStringLiteral("Placement.Width")));
        QVERIFY(!keys.contains(QStringLiteral("Placement.Left")));
        QVERIFY(!keys.contains(QStringLiteral("Placement.State")));
        // A second opening restores the caption, the font, the page choice and the size stored by
        // the first.
        Open([&](TfrmPrint& D) {
            QVERIFY(D.chkCaption->isChecked());
            QCOMPARE(D.rgPages->ItemIndex(), 1);
            QCOMPARE(D.CaptionFont().family(), chosen.family());
            QCOMPARE(D.CaptionFont().pointSize(), 12);
            QCOMPARE(D.size(), QSize(900, 650));
            QVERIFY(D.Composer().Caption);
        });
    }

    void hiddenFramesPrinted() {
        // The second analog frame is hidden before the window widens, so its width stays behind.
        TAFrame1* hidden = fDoc->AFrameList()->DisplayList[1];
        TAFrame1* shown = fDoc->AFrameList()->DisplayList[0];
        hidden->hide();
        // The window widens while the frame is hidden: the hidden one keeps its old width.
        const int before = shown->width();
        fMain->resize(1550, 860);
        QTRY_VERIFY(shown->width() > before);
        // A hidden frame is not resized by layout, so it keeps the width it had before.
        QCOMPARE(hidden->width(), before);
        Open([&](TfrmPrint& D) {
            QVERIFY(D.Composer().Source()->Analog.contains(hidden->cht));
            // Opening the dialog brings the hidden chart to the shown chart's width and plot area.
            QCOMPARE(hidden->cht->width(), shown->cht->width());
            QCOMPARE(hidden->cht->ChartRect(), shown->cht->ChartRect());
            // Its cursor line stands where the shown chart's does.
            QCOMPARE(hidden->Cursor->LinePos(), shown->Cursor->LinePos());
        });
        // Printing does not show the hidden frame again.
        QVERIFY(hidden->isHidden());
    }
};

WAVELOOK_REGISTER_TEST(TestPrint)
#include "tst_print.moc"
