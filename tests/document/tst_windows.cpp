// The program as a user drives it: the main window, oscillogram windows, their commands and settings.

#include "UComTrade.h"
#include "uDm.h"
#include "uMain.h"
#include "uMessages.h"
#include "uProgramTest.h"
#include "uTestRegistry.h"
#include "ufrmOscil.h"

#include <QComboBox>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// This path is fixed at build time by WAVELOOK_SAMPLES. The tests only open and read the record,
// and never write over it.
const QString Sample = QStringLiteral(WAVELOOK_SAMPLES "/sample.cfg");

// This is one message box caught by the seam set up in init. It keeps the icon, caption and text
// so that the tests can check all three.
struct TMessage {
    QMessageBox::Icon Icon;
    QString Caption, Text;
};

// Writes a small record: Analog channels at 1000 Hz, trigger 100 ms after the first row.
void WriteRecord(const QString& Base, int Rows, const QByteArray& NRates = "1",
                 const QByteArray& BadRow = {}) {
    // The configuration has two analog channels, IA with a scale of 0.1 and UA with 0.01, and one
    // digital channel Trip. It is at 50 Hz, writes NRates as the count of rate lines but always
    // follows it with exactly one "1000,Rows" line, and has two time stamps 100 ms apart and ASCII
    // data.
    QFile cfg(Base + ".cfg");
    // A failed QVERIFY returns only from this helper. The calling test goes on, but it is already
    // marked failed.
    QVERIFY(cfg.open(QIODevice::WriteOnly));
    cfg.write("St,Dev,1999\n3,2A,1D\n1,IA,A,L,A,0.1,0,0,-32767,32767,1,1,P\n2,UA,A,L,kV,0.01,0,0,-32767,"
              "32767,1,1,P\n"
              "1,Trip,,,0\n50\n" +
              NRates + "\n1000," + QByteArray::number(Rows) +
              "\n15/03/2024,10:22:31.400000\n15/03/2024,10:22:31.500000\nASCII\n1\n");
    QFile dat(Base + ".dat");
    QVERIFY(dat.open(QIODevice::WriteOnly));
    // Rows are numbered from 1 and have a time stamp field of 0. IA is a sine with a period of 20
    // rows and an amplitude of 1000, UA is its negation, and Trip is 1 after row 150. For example,
    // r = 5 gives sin(π/2) = 1, so the row reads "5,0,1000,-1000,0".
    for (int r = 1; r <= Rows; ++r) {
        // When a BadRow is given, it stands in place of the fifth row, which is where the failure
        // messages expect it.
        if (r == 5 && !BadRow.isEmpty()) {
            dat.write(BadRow + "\n");
            continue;
        }
        const int v = static_cast<int>(1000 * std::sin(r * 2 * 3.14159265 / 20));
        dat.write(QByteArray::number(r) + ",0," + QByteArray::number(v) + "," + QByteArray::number(-v) + "," +
                  (r > 150 ? "1" : "0") + "\n");
    }
}

} // namespace

class TestWindows : public TProgramTest {
    Q_OBJECT

    QList<TMessage> fMessages;

    // Any caught message ends WaitLoaded early, so a failed open does not wait out the whole
    // timeout.
    bool MessageShown() const override { return !fMessages.isEmpty(); }

private Q_SLOTS:
    void init() {
        // Each test gets a fresh folder and so an empty Config.ini. The seam records message boxes
        // instead of showing them, so a test never blocks on a modal box.
        fDir = std::make_unique<QTemporaryDir>();
        fMessages.clear();
        MessageBoxSeam() = [this](QWidget*, QMessageBox::Icon Icon, const QString& Caption,
                                  const QString& Text) {
            fMessages.append({Icon, Caption, Text});
        };
        Start({1200, 800});
    }
    void cleanup() {
        // Stop comes before the folder goes, because Stop saves the settings there:
        // settingsSurviveARestart reads them back after Stop and Start.
        Stop();
        fDir.reset();
    }

    void recordOpens() {
        TfrmOscil* w = OpenAndWait(Sample);
        QVERIFY(w);
        QVERIFY(fMessages.isEmpty());
        const TCfgFile& cfg = w->ComTrade->CfgFile();
        // The window title is the device id and the station name joined by '_'.
        QCOMPARE(w->windowTitle(), cfg.rec_dev_id + "_" + cfg.station_name);
        QCOMPARE(fMain->MdiArea()->activeSubWindow()->windowTitle(), w->windowTitle());
        QVERIFY(w->pnlA->isVisible() && w->pnlD->isVisible() && w->pnlTimeLine->isVisible());
        QVERIFY(!w->pnlProgress->isVisible());
        // A finished load leaves the progress bar full, and its maximum is the record's endsamp.
        QCOMPARE(w->pb->value(), w->pb->maximum());
        QCOMPARE(w->pb->maximum(), int(cfg.endsamp));
        // The cursor stands on the sample nearest to the trigger: 100 ms at 2000 Hz.
        QCOMPARE(w->ComTrade->CursorIndex(), 200);
        QCOMPARE(w->ComTrade->TimeLine()->Cursor->Value(), 0.0);
        QCOMPARE(w->ComTrade->AFrameList()->ChtList.size(), 8);
        // Analog cursors carry the row index as their Tag, while the time line cursor holds the
        // time in ms, which is 0 at the trigger.
        QCOMPARE(w->ComTrade->AFrameList()->ChtList[0]->Cursor->Tag(), 200);
    }

    // A main window may go without being closed (a test, a crash handler): its record windows go with it.
    void destroyedWithRecordsOpen() {
        QVERIFY(OpenAndWait(Sample));
        // The main window is destroyed without close(). The test passes if nothing crashes, and
        // cleanup's Stop copes with the empty pointer.
        fMain.reset();
    }

    void clickMovesEveryCursor() {
        TfrmOscil* w = OpenAndWait(Sample);
        QVERIFY(w);
        TComTrade* doc = w->ComTrade;
        TChart* strip = doc->TimeLine()->cht;
        // The check waits until the layout is done, so the axis gives a real pixel position.
        QTRY_VERIFY(strip->isVisible() && strip->width() > 300);
        // A click on a digital strip at the pixel of +50 ms.
        TDFrame1* digital = doc->DFrameList()->DisplayList.first();
        // The pixel of +50 ms is found on the time line's bottom axis and carried through global
        // coordinates into the digital chart. With the trigger at row 200 and 2000 Hz, +50 ms is
        // row 300. The ±1 row allows for pixel rounding.
        const int x = strip->BottomAxis()->CalcXPosValue(50.0);
        const QPoint at = digital->cht->mapFromGlobal(strip->mapToGlobal(QPoint(x, 5)));
        QTest::mouseClick(digital->cht, Qt::LeftButton, {}, QPoint(at.x(), digital->cht->height() / 2));
        const int index = doc->CursorIndex();
        QVERIFY2(std::abs(index - 300) <= 1, qPrintable(QString::number(index)));
        // Store().Time is in µs, so dividing by 1000 gives the ms that the cursors hold.
        const double time = doc->Store().Time[std::size_t(index)] / 1000.0;
        QCOMPARE(doc->TimeLine()->Cursor->Value(), time);
        QCOMPARE(doc->TimeLine()->CursorZoom->Value(), time);
        for (TAFrame1* f : doc->AFrameList()->ChtList) QCOMPARE(f->Cursor->Tag(), index);
        for (TDFrame1* f : doc->DFrameList()->DisplayList) QCOMPARE(f->Cursor->Value(), time);
    }

    void failures_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        // Each row names how the record is broken and the exact text of the error message that
        // must follow.
        QTest::newRow("no cfg")
            << "nocfg"
            << "Ошибка открытия файла. Файла с таким именем и расширение .dat или .cfg не "
               "существует.";
        QTest::newRow("nrates 0") << "nrates"
                                  << "Ошибка создания оси времени. nrates не равен одному";
        QTest::newRow("bad row") << "row"
                                 << "Ошибка разбора строки данных: 5";
        QTest::newRow("short row") << "short"
                                   << "Длина строки данных не соответствует кол-ву каналов. Номер строки: 5";
    }
    void failures() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const QString base = Path("rec");
        if (kind == "nocfg") {
            // An empty .dat is written with no .cfg beside it.
            QFile f(base + ".dat");
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else {
            // "nrates" writes 0 as the rate count. "row" puts a non-number x in the fifth row, and
            // "short" gives that row 3 fields instead of the 5 the channels need.
            WriteRecord(base, 50, kind == "nrates" ? "0" : "1",
                        kind == "row"     ? "5,0,1,x,0"
                        : kind == "short" ? "5,0,1"
                                          : QByteArray());
        }
        // The record is opened by its .dat. The error arrives as a message and the window closes
        // afterwards, so both checks below have to wait.
        fMain->OpenFile(base + ".dat");
        QTRY_COMPARE(fMessages.size(), 1);
        QCOMPARE(fMessages[0].Caption, QStringLiteral("Ошибка"));
        QCOMPARE(fMessages[0].Icon, QMessageBox::Critical);
        QCOMPARE(fMessages[0].Text, message);
        QTRY_COMPARE(fMain->MdiArea()->subWindowList().size(), 0);
    }

    void actionsAsShown() {
        QCOMPARE(fMain->windowTitle(), QStringLiteral("Wavelook v_" WAVELOOK_VERSION));
        QCOMPARE(fMain->minimumSize(), QSize(480, 320));
        QCOMPARE(fMain->actYZoomReset->shortcut(), QKeySequence("Ctrl+Alt+R"));
        QCOMPARE(fMain->acOpen->toolTip(), QStringLiteral("Открыть новую осцилограмму"));
        // Each listed action must have an icon that renders at 24 px; on failure the action's
        // object name is printed.
        for (QAction* a :
             {fMain->acOpen, fMain->actYZoomIn, fMain->actYZoomOut, fMain->actYZoomReset,
              fMain->actAChanelView, fMain->actDChanelView, fMain->actChanelView, fMain->actRoundOscil,
              fMain->actAddCustomSeries, fMain->actPrint, fMain->actAddTimeLabel})
            QVERIFY2(!a->icon().pixmap(24, 24).isNull(), qPrintable(a->objectName()));
        // "Выход" ends the program.
        fMain->acExit->trigger();
        QTRY_VERIFY(!fMain->isVisible());
    }

    void unknownEncoding() {
        // "KOI8" is not among the known code pages. OpenFile then returns null at once, with one
        // message and no window.
        fMain->cbbCharPage->setEditText("KOI8");
        QVERIFY(!fMain->OpenFile(Sample));
        QCOMPARE(fMessages.size(), 1);
        QCOMPARE(fMessages[0].Text, QStringLiteral("Неизвесная кодировка"));
        QCOMPARE(fMain->MdiArea()->subWindowList().size(), 0);
    }

    void commandsReachTheActiveWindowOnly() {
        // Without a window every command does nothing.
        for (QAction* a : fMain->findChildren<QAction*>())
            if (a != fMain->acOpen && a != fMain->acExit && a->isEnabled()) a->trigger();
        QVERIFY(fMessages.isEmpty());
        QCOMPARE(fMain->MdiArea()->subWindowList().size(), 0);
        // The view options are the main window's settings, not commands: back to their defaults.
        fMain->SetRangeMode(TRangeMode::Common);
        fMain->actRoundReadings->setChecked(true);

        TfrmOscil* first = OpenAndWait(Sample);
        TfrmOscil* second = OpenAndWait(Sample);
        QVERIFY(first && second);
        // The commands act on ActiveOscil, so the second window is made active and the first must
        // keep its state.
        fMain->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(second->parentWidget()));
        QCOMPARE(fMain->ActiveOscil(), second);
        const double before1 = first->ComTrade->TimeLine()->AreaMin();
        const double before2 = second->ComTrade->TimeLine()->AreaMin();
        // Zooming in on X narrows the visible area, which raises its left bound AreaMin in the
        // active window only.
        fMain->actXZoomIn->trigger();
        QCOMPARE(first->ComTrade->TimeLine()->AreaMin(), before1);
        QVERIFY(second->ComTrade->TimeLine()->AreaMin() > before2);
        const double yMax = second->ComTrade->AFrameList()->fMax;
        fMain->actYZoomIn->trigger();
        QVERIFY(second->ComTrade->AFrameList()->fMax < yMax);
        // The inactive window's vertical range stays at its initial fMax0.
        QCOMPARE(first->ComTrade->AFrameList()->fMax, first->ComTrade->AFrameList()->fMax0);
    }

    void panelToggles() {
        TfrmOscil* w = OpenAndWait(Sample);
        QVERIFY(w);
        // Hiding the digital panel leaves the analog one visible. Hiding that one too is then
        // refused, and its action stays checked. Only once the digital panel is back can the
        // analog panel be hidden.
        fMain->actDChanelView->trigger();
        QVERIFY(!w->DescretPanelVisible());
        QVERIFY(!fMain->actDChanelView->isChecked());
        // The last visible panel stays.
        fMain->actAChanelView->trigger();
        QVERIFY(w->AnalogPanelVisible());
        QVERIFY(fMain->actAChanelView->isChecked());
        fMain->actDChanelView->trigger();
        QVERIFY(w->DescretPanelVisible());
        QVERIFY(fMain->actDChanelView->isChecked());
        fMain->actAChanelView->trigger();
        QVERIFY(!w->AnalogPanelVisible());
        QVERIFY(!fMain->actAChanelView->isChecked());
    }

    void harmonicCurves() {
        TfrmOscil* w = OpenAndWait(Sample);
        QVERIFY(w);
        // pmAchlPopup refreshes the menu's check marks from the active window, so it is called
        // again after Cht2Visible to see the change.
        fMain->pmAchlPopup();
        QVERIFY(!fMain->actACht2->isChecked());
        w->ComTrade->Cht2Visible(true);
        fMain->pmAchlPopup();
        QVERIFY(fMain->actACht2->isChecked());
        QVERIFY(!fMain->actACht1->isChecked());
        // The harmonics are measured in the background, so the test waits up to 20 s. After that
        // the second harmonic holds one point per row of the record.
        QTRY_VERIFY_WITH_TIMEOUT(!w->ComTrade->Measuring(), 20000);
        TAFrame1* frame = w->ComTrade->AFrameList()->DisplayList.first();
        QVERIFY(frame->HarmonicSeries(2)->Active());
        QCOMPARE(frame->HarmonicSeries(2)->Count(), int(w->ComTrade->Store().Rows()));
        w->ComTrade->Cht2Visible(false);
        QVERIFY(!frame->HarmonicSeries(2)->Active());
    }

    void settingsSurviveARestart() {
        // Index 1 is CP866, as the check after the restart confirms by its text.
        fMain->cbbCharPage->setCurrentIndex(1);
        TfrmOscil* w = OpenAndWait(Sample);
        QVERIFY(w);
        w->ComTrade->AFrameList()->DisplayList.first()->SetFrameHeight(150);
        // A first run opens it maximized; the user restores it, then sizes it.
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        sub->showNormal();
        sub->resize(900, 640);
        // Closing the windows and then Stop saves the settings into the same Config.ini, which
        // Start reads again because fDir is kept.
        fMain->MdiArea()->closeAllSubWindows();
        Stop();
        Start({1200, 800});
        QCOMPARE(fMain->cbbCharPage->currentIndex(), 1);
        QCOMPARE(fMain->cbbCharPage->currentText(), QStringLiteral("CP866"));
        TfrmOscil* again = OpenAndWait(Sample);
        QVERIFY(again);
        QCOMPARE(again->ComTrade->AFrameList()->DisplayList.first()->height(), 150);
        // The digital frame was never resized, so it comes back at the default height of 12.
        QCOMPARE(again->ComTrade->DFrameList()->DisplayList.first()->height(), 12);
        QCOMPARE(qobject_cast<QMdiSubWindow*>(again->parentWidget())->size(), QSize(900, 640));
        // The analog panel keeps half of the window's outer height.
        QVERIFY(std::abs(again->pnlA->height() - 320) <= 1);
    }

    void firstRunDefaults() {
        // A fresh folder means there is no saved setting. The code page is "Windows", the analog
        // frame is 100 px, and the analog panel takes half of the subwindow within 1 px.
        TfrmOscil* w = OpenAndWait(Sample);
        QVERIFY(w);
        QCOMPARE(fMain->cbbCharPage->currentText(), QStringLiteral("Windows"));
        QCOMPARE(w->ComTrade->AFrameList()->DisplayList.first()->height(), 100);
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        QVERIFY(std::abs(w->pnlA->height() - sub->height() / 2) <= 1);
    }

    void closingWhileLoadingIsSafe() {
        // 300000 rows make the load long enough to be interrupted. A fast machine may already have
        // finished loading, hence the check accepts either Loading or Loaded.
        WriteRecord(Path("big"), 300000);
        TfrmOscil* w = fMain->OpenFile(Path("big.cfg"));
        QVERIFY(w);
        QVERIFY(w->ComTrade->Loading() || w->Loaded());
        fMain->MdiArea()->closeAllSubWindows();
        QTRY_COMPARE(fMain->MdiArea()->subWindowList().size(), 0);
        QVERIFY(fMessages.isEmpty());
    }

    void droppedFilesOpenOnce() {
        // The .cfg and its .dat are one record, and the https URL is not a local file, so exactly
        // one window opens.
        fMain->OpenDroppedFiles({QUrl::fromLocalFile(Sample),
                                 QUrl::fromLocalFile(QString(Sample).replace(".cfg", ".dat")),
                                 QUrl(QStringLiteral("https://example.org/rec.cfg"))});
        QCOMPARE(fMain->MdiArea()->subWindowList().size(), 1);
    }
};

WAVELOOK_REGISTER_TEST(TestWindows)
#include "tst_windows.moc"
