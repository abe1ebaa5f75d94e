// First run and everyday comfort: where windows open, the encoding hint and the recent records.

#include "UComTrade.h"
#include "uDm.h"
#include "uEncodingHint.h"
#include "uMain.h"
#include "uMessages.h"
#include "uProgramTest.h"
#include "uRecentFiles.h"
#include "uTestRegistry.h"
#include "ufrmOscil.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Path of the sample record without its extension: tests add ".cfg" to open it, and CopySample
// copies both the ".cfg" and the ".dat" halves.
const QString Sample = QStringLiteral(WAVELOOK_SAMPLES "/sample");

// The MDI sub-window that frames an oscillogram window, or null when the window's parent is not a
// QMdiSubWindow, since qobject_cast returns null on a type mismatch.
QMdiSubWindow* SubOf(TfrmOscil* Oscil) {
    return qobject_cast<QMdiSubWindow*>(Oscil->parentWidget());
}

} // namespace

// Each test gets a new temporary folder from init, has every message box text captured into
// fMessages instead of shown, and stops the program in cleanup, so no run sees another's
// Config.ini, windows or messages.
class TestComfort : public TProgramTest {
    Q_OBJECT

    QStringList fMessages;

    // Starts the program on Config.ini holding Settings.
    void Start(const QByteArray& Settings = {}) {
        // A null array, as Start() passes, leaves Config.ini as it is, or absent on a new folder;
        // a non-null empty one such as "" writes an empty file. The "empty Config.ini" and "no
        // Config.ini" rows differ only in this.
        if (!Settings.isNull()) {
            QFile f(Path("Config.ini"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(Settings);
        }
        // The tests read window sizes and states right after this, so it waits until the main
        // window is really exposed.
        TProgramTest::Start();
        QVERIFY(QTest::qWaitForWindowExposed(fMain.get()));
    }
    // A copy of the sample record under Name, so a test may remove it.
    QString CopySample(const QString& Name) {
        // Both halves are needed for the record to load; an empty result means a copy failed, and
        // callers check for it before going on.
        for (const char* ext : {".cfg", ".dat"})
            if (!QFile::copy(Sample + ext, Path(Name + ext))) return QString();
        return Path(Name + ".cfg");
    }
    // Menu texts in order, keeping their accelerator marks ("&1", "&&"), with " [disabled]" added
    // to entries that cannot be opened, so one comparison checks labels, order and state together.
    QStringList RecentTexts() const {
        QStringList texts;
        for (QAction* a : fMain->mnuRecent->actions())
            texts.append(a->text() + (a->isEnabled() ? "" : " [disabled]"));
        return texts;
    }

    // True once any message box text has been captured since init.
    bool MessageShown() const override { return !fMessages.isEmpty(); }

private Q_SLOTS:
    void init() {
        fDir = std::make_unique<QTemporaryDir>();
        fMessages.clear();
        // Takes the place of the program's message boxes: the text is kept for the test to check,
        // and no modal box blocks the run.
        MessageBoxSeam() = [this](QWidget*, QMessageBox::Icon, const QString&, const QString& Text) {
            fMessages.append(Text);
        };
    }
    void cleanup() {
        Stop();
        fDir.reset();
    }

    // Each row pairs a Config.ini text with the expected states of the main and record windows; an
    // invalid QSize or QRect means that size or geometry is not compared.
    void placement_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("mainMaximized");
        QTest::addColumn<QSize>("mainSize");
        QTest::addColumn<bool>("recordMaximized");
        QTest::addColumn<QRect>("recordGeometry");
        QTest::newRow("empty Config.ini") << QByteArray("") << true << QSize() << true << QRect();
        QTest::newRow("no Config.ini") << QByteArray() << true << QSize() << true << QRect();
        QTest::newRow("stored normal")
            << QByteArray("[frmMain]\nPlacement.State=Normal\nPlacement.Width=700\n"
                          "Placement.Height=500\nPlacement.Left=20\nPlacement.Top=30\n"
                          "[AllOscillForm]\nPlacement.State=Normal\n"
                          "Placement.Width=400\nPlacement.Height=250\n"
                          "Placement.Left=10\nPlacement.Top=15\n")
            << false << QSize(700, 500) << false << QRect(10, 15, 400, 250);
        QTest::newRow("stored maximized")
            << QByteArray("[frmMain]\nPlacement.State=Maximized\nPlacement.Width=700\nPlacement.Height=500\n"
                          "[AllOscillForm]\nPlacement.State=Maximized\nPlacement.Width=400\n"
                          "Placement.Height=250\n")
            << true << QSize() << true << QRect();
        // Only the frame heights kept: the placement is still the first run's.
        QTest::newRow("values but no placement")
            << QByteArray("[AllOscillForm]\nAFrameGeight=150\n") << true << QSize() << true << QRect();
    }
    void placement() {
        QFETCH(QByteArray, settings);
        QFETCH(bool, mainMaximized);
        QFETCH(QSize, mainSize);
        QFETCH(bool, recordMaximized);
        QFETCH(QRect, recordGeometry);
        Start(settings);
        QCOMPARE(fMain->isMaximized(), mainMaximized);
        if (mainSize.isValid()) QCOMPARE(fMain->size(), mainSize);
        // A first run here is any row with no stored placement for record windows; "values but no
        // placement" holds only a frame height, so it counts as one too.
        const bool firstRun = !settings.contains("AllOscillForm]\nPlacement");
        if (firstRun) {
            // At start the main window may not be maximized yet when the first record opens.
            fMain->showNormal();
            // A small known size lets the later check prove that the area really grew once the
            // window is maximized.
            fMain->resize(480, 320);
            QTRY_COMPARE(fMain->size(), QSize(480, 320));
        }
        TfrmOscil* w = OpenAndWait(Sample + ".cfg");
        QVERIFY(w);
        QMdiSubWindow* sub = SubOf(w);
        QCOMPARE(sub->isMaximized(), recordMaximized);
        if (recordMaximized) {
            // A maximized record fills the MDI viewport exactly.
            QCOMPARE(sub->size(), fMain->MdiArea()->viewport()->size());
            // The window list still reaches it.
            fMain->MdiArea()->setActiveSubWindow(nullptr);
            fMain->MdiArea()->setActiveSubWindow(sub);
            // Clearing and setting the active sub-window checks that ActiveOscil follows
            // activation even while the record is maximized.
            QCOMPARE(fMain->ActiveOscil(), w);
        }
        // Only the "stored normal" row gives a geometry: (10,15) at 400x250, taken straight from
        // its Config.ini.
        if (recordGeometry.isValid()) QCOMPARE(sub->geometry(), recordGeometry);
        // Rows with a stored placement end here; the rest checks what a first-run record restores
        // to.
        if (!firstRun) return;
        fMain->showMaximized();
        // Waits until the area is wider than the 480 pixels set above, so the restored size is
        // measured against the maximized area.
        QTRY_VERIFY(fMain->MdiArea()->viewport()->width() > 480);
        // Restored from the first run's maximized state: two thirds of the area at least, inside it.
        sub->showNormal();
        QVERIFY(!sub->isMaximized());
        const QSize area = fMain->MdiArea()->viewport()->size();
        // Integer form of "at least two thirds" in each direction: with a 1200x800 area the window
        // must be at least 800 wide and 534 high, since 534*3 = 1602 >= 1600 while 533*3 = 1599 is
        // not.
        QVERIFY2(sub->width() * 3 >= area.width() * 2 && sub->height() * 3 >= area.height() * 2,
                 qPrintable(QStringLiteral("%1x%2 in %3x%4")
                                .arg(sub->width())
                                .arg(sub->height())
                                .arg(area.width())
                                .arg(area.height())));
        // The whole restored window must lie inside the viewport's own coordinates.
        QVERIFY(QRect(QPoint(), area).contains(sub->geometry()));
    }

    // Stored normal placement for records at (30,20), 400x250, inside a 1000x700 main window; each
    // further record is expected one cascade step lower and to the right.
    void recordWindowsCascade() {
        Start("[frmMain]\nPlacement.State=Normal\nPlacement.Width=1000\nPlacement.Height=700\n"
              "[AllOscillForm]\nPlacement.State=Normal\nPlacement.Width=400\nPlacement.Height=250\n"
              "Placement.Left=30\nPlacement.Top=20\n");
        TfrmOscil* first = OpenAndWait(Sample + ".cfg");
        TfrmOscil* second = OpenAndWait(Sample + ".cfg");
        TfrmOscil* third = OpenAndWait(Sample + ".cfg");
        QVERIFY(first && second && third);
        // The step is the style's title bar height, so the test holds on any style; with a
        // 22-pixel bar the second record stands at (52,42) and the third at (74,64).
        const int step = SubOf(first)->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, SubOf(first));
        QVERIFY(step > 0);
        QCOMPARE(SubOf(first)->pos(), QPoint(30, 20));
        QCOMPARE(SubOf(second)->pos(), QPoint(30 + step, 20 + step));
        QCOMPARE(SubOf(third)->pos(), QPoint(30 + 2 * step, 20 + 2 * step));
        // Near the area's bottom right corner the next one starts again at the top left.
        const QSize area = fMain->MdiArea()->viewport()->size();
        // A spot half a step short of where a 400x250 window would touch the bottom right corner;
        // one more step would push it out, so the next record is expected back at (0,0).
        const QPoint corner(area.width() - 400 - step / 2, area.height() - 250 - step / 2);
        SubOf(third)->move(corner);
        // Makes the stored placement match the moved window before the next open.
        fDm->IniFile.WriteInteger("AllOscillForm", "Placement.Left", corner.x());
        fDm->IniFile.WriteInteger("AllOscillForm", "Placement.Top", corner.y());
        TfrmOscil* fourth = OpenAndWait(Sample + ".cfg");
        QVERIFY(fourth);
        // Wrapping keeps the stored size of 400x250.
        QCOMPARE(SubOf(fourth)->pos(), QPoint(0, 0));
        QCOMPARE(SubOf(fourth)->size(), QSize(400, 250));
        // A placement stored larger than the area, or outside it, is brought inside: no part of a restored
        // window stands out of the area.
        fMain->MdiArea()->closeAllSubWindows();
        fDm->IniFile.WriteInteger("AllOscillForm", "Placement.Left", 0);
        fDm->IniFile.WriteInteger("AllOscillForm", "Placement.Top", 0);
        // A stored width 50 pixels wider than the area: both windows must still fit, and only the
        // vertical step is left for the second, as a window that wide cannot move right and stay
        // inside.
        fDm->IniFile.WriteInteger("AllOscillForm", "Placement.Width", area.width() + 50);
        TfrmOscil* wide1 = OpenAndWait(Sample + ".cfg");
        TfrmOscil* wide2 = OpenAndWait(Sample + ".cfg");
        QVERIFY(wide1 && wide2);
        for (TfrmOscil* w : {wide1, wide2}) QVERIFY(QRect(QPoint(0, 0), area).contains(SubOf(w)->geometry()));
        QCOMPARE(SubOf(wide2)->pos(), QPoint(0, step));
        fMain->MdiArea()->closeAllSubWindows();
        // Left beyond the right edge and top above the area: the window is expected pulled in to
        // the right edge at the top, keeping its 400x250 size.
        fDm->IniFile.WriteInteger("AllOscillForm", "Placement.Left", area.width() + 300);
        fDm->IniFile.WriteInteger("AllOscillForm", "Placement.Top", -40);
        fDm->IniFile.WriteInteger("AllOscillForm", "Placement.Width", 400);
        TfrmOscil* away = OpenAndWait(Sample + ".cfg");
        QVERIFY(away);
        QCOMPARE(SubOf(away)->geometry(), QRect(QPoint(area.width() - 400, 0), QSize(400, 250)));
        // Restored from maximized, it stands inside the area as well.
        SubOf(away)->showMaximized();
        // While maximized, the normal geometry is set to stand 300 pixels out on the right (left
        // at width - 100, 400 wide); showNormal must bring it back inside.
        SubOf(away)->setGeometry(area.width() - 100, 20, 400, 250);
        SubOf(away)->showNormal();
        QVERIFY(QRect(QPoint(0, 0), area).contains(SubOf(away)->geometry()));
    }

    // Selector 0 reads as Windows and 1 as CP866; a CP866 record read as Windows expects the hint
    // EncodingHint gives for CP866, read correctly it expects none.
    void encodingHint_data() {
        QTest::addColumn<int>("selector");
        QTest::addColumn<QString>("hint");
        QTest::newRow("CP866 record read as Windows") << 0 << EncodingHint(TEncoding::CP866);
        QTest::newRow("CP866 record read as CP866") << 1 << QString();
    }
    void encodingHint() {
        QFETCH(int, selector);
        QFETCH(QString, hint);
        const QString record = QStringLiteral(WAVELOOK_SHARED_DATA "/Nazir__COMTRADE/test.cfg");
        // The record comes from shared data outside the repository; without it the test is skipped
        // rather than failed.
        if (!QFile::exists(record)) QSKIP("the shared records are not here (WAVELOOK_SHARED_DATA)");
        Start("");
        fMain->cbbCharPage->setCurrentIndex(selector);
        TfrmOscil* w = OpenAndWait(record);
        QVERIFY(w);
        // A wrong encoding shows up only as the hint, never as a message box.
        QVERIFY(fMessages.isEmpty());
        QCOMPARE(fMain->lblEncodingHint->text(), hint);
        // The hint is the active record's: another record clears it, coming back shows it again.
        fMain->cbbCharPage->setCurrentIndex(0);
        TfrmOscil* other = OpenAndWait(Sample + ".cfg");
        QVERIFY(other);
        QCOMPARE(fMain->lblEncodingHint->text(), QString());
        fMain->MdiArea()->setActiveSubWindow(SubOf(w));
        QCOMPARE(fMain->lblEncodingHint->text(), hint);
        // With no record left the label is cleared.
        fMain->MdiArea()->closeAllSubWindows();
        QCOMPARE(fMain->lblEncodingHint->text(), QString());
    }

    // Three copies of the sample record; "gone" loses its .dat after the program starts, so its
    // entry stays listed but disabled.
    void recentRecords() {
        const QString kept = CopySample("kept");
        const QString gone = CopySample("gone");
        // The ampersand checks that menu texts double it to "&&", so it shows as text and is not
        // taken as an accelerator.
        const QString other = CopySample("other & more");
        QVERIFY(!kept.isEmpty() && !gone.isEmpty() && !other.isEmpty());
        // File1 is "gone" read as Windows, File2 is "kept" read as CP866, and the selector starts
        // at Windows, so opening "kept" proves the stored encoding wins over the selector.
        Start("[frmMain]\ncbbCharPage.ItemIndex=0\n[RecentFiles]\nFile1=" + gone.toUtf8() +
              "\nEncoding1=Windows\nFile2=" + kept.toUtf8() + "\nEncoding2=CP866\n");
        // The .dat is removed after start, so only refilling the menu can notice it.
        QVERIFY(QFile::remove(Path("gone.dat")));
        fMain->FillRecentMenu();
        QCOMPARE(RecentTexts(), (QStringList{"&1 gone.cfg (Windows) [disabled]", "&2 kept.cfg (CP866)"}));
        // The menu shows only the file name; the full path is in the tooltip.
        QCOMPARE(fMain->mnuRecent->actions()[1]->toolTip(), kept);

        // Opening from the list reads with the stored encoding; the selector stays as the user left it.
        fMain->mnuRecent->actions()[1]->trigger();
        QTRY_COMPARE(fMain->MdiArea()->subWindowList().size(), 1);
        TfrmOscil* w = WaitLoaded(fMain->ActiveOscil());
        QVERIFY(w);
        QCOMPARE(w->Encoding(), TEncoding::CP866);
        QCOMPARE(fMain->cbbCharPage->currentIndex(), 0);
        // The record that is gone leaves the list with this successful open.
        QCOMPARE(RecentTexts(), QStringList{"&1 kept.cfg (CP866)"});

        // Dropped files and files named at start (both come through OpenFile) join it too.
        fMain->OpenDroppedFiles({QUrl::fromLocalFile(other)});
        // The list changes only once the open has finished, so it waits; the newest record is
        // listed first.
        QTRY_COMPARE(RecentTexts().size(), 2);
        QCOMPARE(RecentTexts(), (QStringList{"&1 other && more.cfg (Windows)", "&2 kept.cfg (CP866)"}));

        // A record that fails to load is not listed.
        QFile::remove(Path("kept.dat"));
        QFile::copy(Sample + ".cfg", Path("broken.cfg"));
        QFile broken(Path("broken.dat"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("1,0,x\n");
        broken.close();
        fMain->OpenFile(Path("broken.cfg"));
        // The failure's message arrives after OpenFile returns, so the test waits for it.
        QTRY_COMPARE(fMessages.size(), 1);
        fMain->FillRecentMenu(); // as "Файл" opens
        // "broken" never joins the list, and "kept" stays listed but disabled.
        QCOMPARE(RecentTexts(),
                 (QStringList{"&1 other && more.cfg (Windows)", "&2 kept.cfg (CP866) [disabled]"}));

        // The list lives in Config.ini across runs.
        Stop();
        // Start with no settings leaves Config.ini as the program wrote it, so this reads what the
        // previous run saved.
        Start();
        QCOMPARE(RecentTexts(),
                 (QStringList{"&1 other && more.cfg (Windows)", "&2 kept.cfg (CP866) [disabled]"}));
    }

    // With an empty Config.ini the recent submenu has no entries and its menu action is disabled,
    // so it cannot be opened.
    void noRecentRecords() {
        Start("");
        QVERIFY(fMain->mnuRecent->actions().isEmpty());
        QVERIFY(!fMain->mnuRecent->menuAction()->isEnabled());
    }
};

// Adds this class to those RunRegisteredTests runs in this executable.
WAVELOOK_REGISTER_TEST(TestComfort)
#include "tst_comfort.moc"
