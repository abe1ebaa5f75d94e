// A record read at a glance, as a user drives it: the range modes of "Масштаб" and their hint, rounded
// readings, the cursor keys, the zoom rectangle on an analog chart and the "Окно" menu.

#include "UComTrade.h"
#include "uAFrameList.h"
#include "uDFrameList.h"
#include "uFormat.h"
#include "uMain.h"
#include "uMessages.h"
#include "uProgramTest.h"
#include "uTestRegistry.h"
#include "ufrmOscil.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>
#include <QtTest>

namespace {

// Currents in A and voltages in kV, 2000 samples a second, 50 Hz.
const QString Sample = QStringLiteral(WAVELOOK_SAMPLES "/sample.cfg");

} // namespace

// Each case gets a fresh main window from init and opens the sample itself.
class TestLegible : public TProgramTest {
    Q_OBJECT

    bool fMessage = false;
    // Only whether any box was asked for is recorded, not its text.
    bool MessageShown() const override { return fMessage; }

private Q_SLOTS:
    void init() {
        fDir = std::make_unique<QTemporaryDir>();
        fMessage = false;
        MessageBoxSeam() = [this](QWidget*, QMessageBox::Icon, const QString&, const QString&) {
            fMessage = true;
        };
        Start({1200, 800});
    }
    void cleanup() {
        Stop();
        fDir.reset();
        // roundingSwitch turns rounding off through the menu, so it is switched back on for the
        // next case.
        SetRoundReadings(true);
    }

    void rangeModesFromTheMenu() {
        TfrmOscil* w = OpenAndWait(Sample);
        QVERIFY(w);
        // Two units while all charts share one range: the status bar names the menu item, once.
        QVERIFY(fMain->statusBar()->currentMessage().contains(
            QStringLiteral("«Диапазон по единицам измерения»")));
        TAFrameList* list = w->ComTrade->AFrameList();
        // A fresh record starts in the shared-range mode, which is what triggers the hint checked
        // above.
        QCOMPARE(list->RangeMode(), TRangeMode::Common);
        fMain->actRangeUnits->trigger();
        QCOMPARE(list->RangeMode(), TRangeMode::Units);
        // Currents together, voltages together.
        QCOMPARE(list->RangeGroup(0), list->RangeGroup(3));
        QCOMPARE(list->RangeGroup(4), list->RangeGroup(7));
        QVERIFY(list->RangeGroup(0) != list->RangeGroup(4));
        QCOMPARE(list->ChtList[0]->cht->LeftAxis()->Maximum(), list->ChtList[1]->cht->LeftAxis()->Maximum());
        QVERIFY(list->ChtList[0]->cht->LeftAxis()->Maximum() != list->ChtList[4]->cht->LeftAxis()->Maximum());
        // Kept with the main window: the next run opens records so, and says nothing more.
        fMain->MdiArea()->closeAllSubWindows();
        // A Stop and Start stands for a new run of the program, so the checked item and the mode
        // must come back from the saved settings.
        Stop();
        Start({1200, 800});
        QVERIFY(fMain->actRangeUnits->isChecked());
        TfrmOscil* again = OpenAndWait(Sample);
        QVERIFY(again);
        QCOMPARE(again->ComTrade->AFrameList()->RangeMode(), TRangeMode::Units);
        // In the units mode there is nothing to hint at, so the status bar stays empty.
        QVERIFY(fMain->statusBar()->currentMessage().isEmpty());
        fMain->actRangeChannel->trigger();
        TAFrameList* l = again->ComTrade->AFrameList();
        // In the per-channel mode every chart i is its own group i.
        for (int i = 0; i < l->ChtList.size(); ++i) QCOMPARE(l->RangeGroup(i), i);
    }

    void roundingSwitch() {
        TfrmOscil* w = OpenAndWait(Sample);
        QVERIFY(w);
        TAFrame1* frame = w->ComTrade->AFrameList()->ChtList[0];
        QVERIFY(fMain->actRoundReadings->isChecked());
        const int cursor = w->ComTrade->CursorIndex();
        const double y = frame->Series->YValue(cursor);
        // With rounding on, the first annotation line shows the cursor value rounded to 6 digits.
        // With it off, FloatToStr is used instead.
        QCOMPARE(frame->Anotation->Lines()[0], QStringLiteral("Y = ") + RoundedFloatToStr(y, 6));
        fMain->actRoundReadings->trigger();
        QVERIFY(!RoundReadings());
        QCOMPARE(frame->Anotation->Lines()[0], QStringLiteral("Y = ") + FloatToStr(y));
        // The unit line ends in " A" in either mode, as chart 0 is a current.
        QVERIFY(frame->Anotation->Lines()[2].endsWith(QStringLiteral(" A")));
    }

    void cursorKeys() {
        TfrmOscil* w = OpenAndWait(Sample);
        QVERIFY(w);
        TComTrade* doc = w->ComTrade;
        w->setFocus();
        // Focus arrives asynchronously, so the test waits before sending keys.
        QTRY_VERIFY(w->hasFocus());
        const int start = doc->CursorIndex();
        QTest::keyClick(w, Qt::Key_Right);
        QCOMPARE(doc->CursorIndex(), start + 1);
        QTest::keyClick(w, Qt::Key_Left);
        // From start + 1, two steps left land on start - 1.
        QTest::keyClick(w, Qt::Key_Left);
        QCOMPARE(doc->CursorIndex(), start - 1);
        // One period of 50 Hz at 2000 samples a second.
        QTest::keyClick(w, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(doc->CursorIndex(), start + 39);
        QTest::keyClick(w, Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(doc->CursorIndex(), start - 1);
        // Everything follows as after a click; a key from a chart the user clicked works alike.
        TAFrame1* frame = doc->AFrameList()->ChtList[2];
        frame->cht->setFocus();
        QTest::keyClick(frame->cht, Qt::Key_Home);
        QCOMPARE(doc->CursorIndex(), 0);
        // Every analog chart's cursor follows to sample 0, and the time line's cursor shows that
        // sample's stored time divided by 1000.
        for (TAFrame1* f : doc->AFrameList()->ChtList) QCOMPARE(f->Cursor->Tag(), 0);
        QCOMPARE(doc->TimeLine()->Cursor->Value(), doc->Store().Time[0] / 1000.0);
        // The visible window follows a cursor that leaves it.
        doc->TimeLine()->ZoomIn();
        doc->TimeLine()->ZoomIn();
        const double width = doc->TimeLine()->AreaMax() - doc->TimeLine()->AreaMin();
        QTest::keyClick(w, Qt::Key_End);
        const int last = static_cast<int>(doc->Store().Rows()) - 1;
        QCOMPARE(doc->CursorIndex(), last);
        // The window slides so that its right edge sits on the last sample, keeping its width
        // within 1e-9.
        QCOMPARE(doc->TimeLine()->AreaMax(), doc->Store().Time[std::size_t(last)] / 1000.0);
        QVERIFY(std::abs(doc->TimeLine()->AreaMax() - doc->TimeLine()->AreaMin() - width) < 1e-9);
        // At the last sample, Right leaves the cursor where it is.
        QTest::keyClick(w, Qt::Key_Right);
        QCOMPARE(doc->CursorIndex(), last);
    }

    void zoomRectangleOnAnalogChart() {
        TfrmOscil* w = OpenAndWait(Sample);
        QVERIFY(w);
        TComTrade* doc = w->ComTrade;
        TAFrame1* frame = doc->AFrameList()->ChtList[0];
        TAFrame1* other = doc->AFrameList()->ChtList[1];
        // The chart must be laid out and wider than 500 px, so the points 100 and 300 px into the
        // plot are inside it.
        QTRY_VERIFY(frame->cht->isVisible() && frame->cht->width() > 500);
        const TChartAxis* time = doc->TimeLine()->cht->BottomAxis();
        const QRect plot = frame->cht->ChartRect();
        // The expected bounds come from the same axis conversion the chart uses, which lets them
        // be compared exactly.
        const double t0 = time->CalcPosPoint(plot.left() + 100), t1 = time->CalcPosPoint(plot.left() + 300);
        const double y0 = frame->cht->LeftAxis()->CalcPosPoint(plot.bottom() - 10);
        const double otherMax = other->cht->LeftAxis()->Maximum();
        const double before = doc->TimeLine()->AreaMin(), beforeY = frame->cht->LeftAxis()->Maximum();
        // Dragging the right button from upper left to lower right zooms. The release point 10 px
        // above the bottom becomes the new value minimum.
        QTest::mousePress(frame->cht, Qt::RightButton, {}, QPoint(plot.left() + 100, plot.top() + 5));
        QTest::mouseMove(frame->cht, QPoint(plot.left() + 300, plot.bottom() - 10));
        QTest::mouseRelease(frame->cht, Qt::RightButton, {}, QPoint(plot.left() + 300, plot.bottom() - 10));
        // Time for the whole record, values for this chart only.
        QCOMPARE(doc->TimeLine()->AreaMin(), t0);
        QCOMPARE(doc->TimeLine()->AreaMax(), t1);
        QCOMPARE(frame->cht->LeftAxis()->Minimum(), y0);
        // A zoom rectangle changes values only on the chart it was drawn on.
        QCOMPARE(other->cht->LeftAxis()->Maximum(), otherMax);
        // Dragged back to the left: undone.
        QTest::mousePress(frame->cht, Qt::RightButton, {}, QPoint(plot.left() + 300, plot.top() + 20));
        QTest::mouseMove(frame->cht, QPoint(plot.left() + 100, plot.top() + 5));
        QTest::mouseRelease(frame->cht, Qt::RightButton, {}, QPoint(plot.left() + 100, plot.top() + 5));
        QCOMPARE(doc->TimeLine()->AreaMin(), before);
        QCOMPARE(frame->cht->LeftAxis()->Maximum(), beforeY);
    }

    void windowMenu() {
        TfrmOscil* a = OpenAndWait(Sample);
        TfrmOscil* b = OpenAndWait(Sample);
        QVERIFY(a && b);
        fMain->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fMain.get()));
        // The record opened last is the active one. With two windows, next and previous each reach
        // the other.
        QCOMPARE(fMain->ActiveOscil(), b);
        fMain->actNextWindow->trigger();
        QCOMPARE(fMain->ActiveOscil(), a);
        fMain->actPreviousWindow->trigger();
        QCOMPARE(fMain->ActiveOscil(), b);
        fMain->actTile->trigger();
        // After tiling, every subwindow lies inside the visible area.
        const QRect area(QPoint(0, 0), fMain->MdiArea()->viewport()->size());
        for (QMdiSubWindow* sub : fMain->MdiArea()->subWindowList()) QVERIFY(area.contains(sub->geometry()));
        // The list of open records follows the commands.
        Q_EMIT fMain->mnuWindow->aboutToShow();
        int listed = 0;
        for (QAction* item : fMain->mnuWindow->actions())
            if (item->text().contains(a->windowTitle())) ++listed;
        QCOMPARE(listed, 2);
        // Ctrl+F4 closes only the active record window.
        QTest::keyClick(fMain.get(), Qt::Key_F4, Qt::ControlModifier);
        QTRY_COMPARE(fMain->MdiArea()->subWindowList().size(), 1);
    }
};

WAVELOOK_REGISTER_TEST(TestLegible)
#include "tst_legible.moc"
