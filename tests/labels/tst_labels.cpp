// Time labels as a user drives them: the command, the strips and their lines, the copies in every chart, the
// edit dialog, the panel, and the strip drawn into any rectangle.

#include "UComTrade.h"
#include "uDm.h"
#include "uFormat.h"
#include "uMain.h"
#include "uMessages.h"
#include "uTLableEdit.h"
#include "uTestRegistry.h"
#include "uTimeLable.h"
#include "uTimeLables.h"
#include "ufrmOscil.h"

#include <QDoubleSpinBox>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// The sample record every test opens in init(). The path is built from the WAVELOOK_SAMPLES build
// definition, so it does not depend on the working directory.
const QString Sample = QStringLiteral(WAVELOOK_SAMPLES "/sample.cfg");
// Prefix of every ∆T text. The tests build the expected label text as Delta + FloatToStr(...) and
// compare the whole string.
const QString Delta = QStringLiteral("∆T= ");

// One message-box call as recorded by MessageBoxSeam. Tests can then check the icon, caption and
// text, and no modal box blocks the run.
struct TMessage {
    QMessageBox::Icon Icon;
    QString Caption, Text;
};

// The x of a chart pixel in the coordinates of Other.
int XIn(QWidget* Chart, int X, QWidget* Other) {
    // Goes through global coordinates, so the two widgets may sit under different parents. Only x
    // is used; the y of 0 is arbitrary. This is how a strip's pixel column is compared with the
    // same column in a chart or in fOscil.
    return Other->mapFromGlobal(Chart->mapToGlobal(QPoint(X, 0))).x();
}

// Linear scan of the stored sample times. Store.Time is divided by 1000 to reach the test's time
// unit. The equality is exact, so a snapped line must carry exactly the value this division gives.
// An empty store yields false.
bool IsSampleTime(const TComTrade* Doc, double Time) {
    const TSampleStore& store = Doc->Store();
    for (std::size_t i = 0; i < store.Rows(); ++i)
        if (store.Time[i] / 1000.0 == Time) return true;
    return false;
}

// Every chart that carries copies of a label's lines, in the order they were added.
QList<TChart*> CopyCharts(const TComTrade* Doc) {
    // The order must match the order of a label's copy lists. LeftLines()[i] and RigthLines()[i]
    // are checked against charts[i].
    QList<TChart*> charts;
    // ChtList includes hidden analog charts, and hidden charts still get copies.
    for (TAFrame1* f : Doc->AFrameList()->ChtList) charts.append(f->cht);
    for (TDFrame1* f : Doc->DFrameList()->DisplayList) charts.append(f->cht);
    // The time line's own chart comes last, so it pairs with the last copy.
    charts.append(Doc->TimeLine()->cht);
    return charts;
}

} // namespace

// Each test starts from a fresh temporary config, main window and opened sample record, built in
// init() and torn down in cleanup().
class TestLabels : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> fDir;
    // Owns the settings stored in the temporary directory's Config.ini. Values such as the stored
    // dialog constant therefore never carry over from one test to the next.
    std::unique_ptr<Tdm> fDm;
    // Destroyed before fDm in both init() and cleanup().
    std::unique_ptr<TfrmMain> fMain;
    // Filled by the message-box seam installed in init() and cleared there.
    QList<TMessage> fMessages;
    // Borrowed from fMain. Valid only from a successful init() until cleanup() resets fMain.
    TfrmOscil* fOscil = nullptr;
    // The opened record's document. List(), Axis() and the chart lookups all go through it.
    TComTrade* fDoc = nullptr;

    // The label list attached to the opened document. init() verifies that it exists.
    TTimeLableList* List() const { return TimeLables(fDoc); }
    // Adds a label the way a user does, by triggering the menu action. It compares the list size
    // before and after, so it returns nullptr when the command added nothing, for example when six
    // labels are already shown.
    TTimeLable* Add() {
        const qsizetype before = List()->List.size();
        fMain->actAddTimeLabel->trigger();
        return List()->List.size() > before ? List()->List.last() : nullptr;
    }
    // The time line's bottom axis. The strips share its pixel mapping, which is why Px() can serve
    // any strip.
    TChartAxis* Axis() const { return fDoc->TimeLine()->cht->BottomAxis(); }
    // The strip pixel of a time.
    int Px(double Time) const { return Axis()->CalcXPosValue(Time); }
    // Sets the master lines, then pushes their values into the copies in every chart. Without the
    // Propagate calls the copies keep their old values and CheckCopies would fail.
    static void SetLines(TTimeLable* Label, double Left, double Right) {
        Label->LineLeft->SetValue(Left);
        Label->LineRigth->SetValue(Right);
        Label->PropagateLeft();
        Label->PropagateRigth();
    }
    // Press, move and release with no pause between them. The whole drag happens before the
    // function returns.
    static void Drag(QWidget* W, QPoint From, QPoint To) {
        QTest::mousePress(W, Qt::LeftButton, {}, From);
        QTest::mouseMove(W, To);
        QTest::mouseRelease(W, Qt::LeftButton, {}, To);
    }
    // Checks that each copy equals its master line. The ∆T text must be built from the masters'
    // values through DeltaT.
    void CheckCopies(TTimeLable* Label) {
        for (TColorLineTool* c : Label->LeftLines()) QCOMPARE(c->Value(), Label->LineLeft->Value());
        for (TColorLineTool* c : Label->RigthLines()) QCOMPARE(c->Value(), Label->LineRigth->Value());
        QCOMPARE(Label->lblDelta->Text(),
                 Delta + FloatToStr(DeltaT(Label->LineLeft->Value(), Label->LineRigth->Value())));
    }

private Q_SLOTS:
    // Resets leftovers first, because after a failed init() Qt skips cleanup() and the old window
    // and settings would otherwise still be alive.
    void init() {
        fMain.reset(); // a failed init() is not followed by cleanup()
        fDm.reset();
        fDir = std::make_unique<QTemporaryDir>();
        fMessages.clear();
        // Routes message boxes into fMessages instead of showing them modally.
        MessageBoxSeam() = [this](QWidget*, QMessageBox::Icon Icon, const QString& Caption,
                                  const QString& Text) {
            fMessages.append({Icon, Caption, Text});
        };
        // Default dialog seam. An unexpected edit dialog only logs a warning and returns 0 instead
        // of waiting for a user. Tests that expect the dialog install their own seam.
        TLableEditExecSeam() = [](TfrmTLableEdit&) {
            qWarning("the edit dialog opened unexpectedly");
            return 0;
        };
        // The colour pool outlives any one window, so it is emptied here. Otherwise colours taken
        // in one test would shape the order seen in the next.
        TimeLableColorPool().clear();
        // Settings are created before the main window and destroyed after it; cleanup() keeps the
        // same order.
        fDm = std::make_unique<Tdm>(fDir->filePath("Config.ini"));
        fMain = std::make_unique<TfrmMain>();
        // Installed before the file is opened. init() then checks that the opened document has a
        // label list.
        InstallTimeLables(*fMain);
        fMain->setWindowState(Qt::WindowNoState); // a first run opens maximized on the small offscreen screen
        fMain->resize(1300, 860);
        fMain->show();
        // OpenFile returns before loading ends, so the next line waits up to 20 s for Loaded().
        fOscil = fMain->OpenFile(Sample);
        QVERIFY(fOscil);
        QVERIFY(QTest::qWaitFor([this] { return fOscil->Loaded(); }, 20000));
        // Maximizing the record's sub-window widens the charts. The pixel-level tests need the
        // room checked two lines below.
        qobject_cast<QMdiSubWindow*>(fOscil->parentWidget())->showMaximized();
        fDoc = fOscil->ComTrade;
        QVERIFY(List());
        // Retried because the sub-window's layout settles after the event loop runs.
        QTRY_VERIFY(fDoc->TimeLine()->cht->width() > 800);
    }
    // Closes the window before destroying it. The temporary directory goes last, after the
    // settings that wrote into it.
    void cleanup() {
        if (fMain) fMain->close();
        fMain.reset();
        fDm.reset();
        fDir.reset();
    }

    // The command is enabled with a record open. The label panel appears only with the first
    // label.
    void commandEnabledAndPanel() {
        QVERIFY(fMain->actAddTimeLabel->isEnabled());
        QVERIFY(fOscil->pnlTimeLabel->isHidden());
        QVERIFY(Add());
        QVERIFY(fOscil->pnlTimeLabel->isVisible());
        // The panel is the strips' height plus 6 pixels of padding.
        QCOMPARE(fOscil->pnlTimeLabel->height(), TTimeLable::StripHeight + 6);
        // A seventh label is not added; the panel holds six strips.
        for (int i = 0; i < 6; ++i) Add();
        QCOMPARE(List()->List.size(), 6);
        QCOMPARE(List()->TotalH(), 6 * TTimeLable::StripHeight);
        QCOMPARE(fOscil->pnlTimeLabel->height(), 6 * TTimeLable::StripHeight + 6);
    }

    // The pool hands out the palette from its end, c then b then a. When empty it refills, giving
    // c again. A closed label's colour goes back on top and is the next one handed out.
    void colourPool() {
        const TColor a = clRed, b = clGreen, c = clBlue;
        // The pool starts empty after init(), so the first take fills it from this palette.
        fDm->TimeLableColorsAr = {a, b, c};
        QList<TColor> got;
        for (int i = 0; i < 4; ++i) got.append(Add()->LableColor);
        QCOMPARE(got, (QList<TColor>{c, b, a, c}));
        QCOMPARE(List()->List[0]->LineLeft->Color(), ColorToQColor(c));
        // Closing the second label puts its colour on top of the pool.
        QTest::mouseClick(List()->List[1]->btnClose2, Qt::LeftButton);
        // Retried because closing a label completes only after the event loop runs.
        QTRY_COMPARE(List()->List.size(), 3);
        QCOMPARE(Add()->LableColor, b);
        // An empty palette gives black.
        TimeLableColorPool().clear();
        // Both are cleared. A non-empty pool would still supply colours and hide the black
        // fallback.
        fDm->TimeLableColorsAr.clear();
        QCOMPARE(Add()->LableColor, clBlack);
    }

    // Every colour the pool hands out reads on white: the default palette's light ones (the seventh label's
    // azure among them) come darkened in their own hue, the others as they are.
    void colourPoolReadsOnWhite() {
        // Relative luminance of an sRGB colour, with each channel linearised. Against white
        // (luminance 1), 1.05 / (L + 0.05) is the contrast ratio; the test demands at least 3.0.
        const auto luminance = [](const QColor& c) {
            const auto lin = [](double v) {
                return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
        };
        TimeLableColorPool().clear();
        // The pool takes from the palette's end, so the i-th take pairs with palette[size - 1 -
        // i].
        fDm->TimeLableColorsAr = DefaultColorPalette();
        const TColorArray palette = DefaultColorPalette();
        for (std::size_t i = 0; i < palette.size(); ++i) {
            const QColor given = ColorToQColor(palette[palette.size() - 1 - i]);
            // Taken straight from the pool, without adding a label.
            const QColor taken = ColorToQColor(TakeTimeLableColor());
            QVERIFY2(1.05 / (luminance(taken) + 0.05) >= 3.0, qPrintable(taken.name()));
            if (1.05 / (luminance(given) + 0.05) >= 3.0) {
                // A palette colour that already reaches the ratio must come back unchanged.
                QCOMPARE(taken, given);
            } else {
                QVERIFY(taken != given);
                // A darkened colour keeps its hue within 2 degrees.
                QVERIFY(std::abs(taken.hsvHue() - given.hsvHue()) <= 2);
                // No darker than it needs to be.
                QVERIFY(1.05 / (luminance(taken.lighter(110)) + 0.05) < 3.0);
            }
        }
    }

    // ∆T is the difference of whole microseconds, without the noise of the two times' difference.
    void deltaT_data() {
        // Each row checks exact microsecond arithmetic. For 100.0 to 100.1 the plain double
        // difference is not exactly 0.1, but 100100 µs - 100000 µs = 100 µs gives 0.1. A left line
        // after the right one gives a negative ∆T.
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("right");
        QTest::addColumn<double>("delta");
        QTest::newRow("100.0 to 100.1") << 100.0 << 100.1 << 0.1;
        QTest::newRow("before the trigger") << -1000.3 << -0.1 << 1000.2;
        QTest::newRow("one microsecond") << 20.001 << 20.002 << 0.001;
        QTest::newRow("crossed") << 5.7 << 5.6 << -0.1;
        QTest::newRow("equal") << 33.3 << 33.3 << 0.0;
    }
    void deltaT() {
        QFETCH(double, left);
        QFETCH(double, right);
        QFETCH(double, delta);
        QCOMPARE(DeltaT(left, right), delta);
        // The same value must also reach the label's ∆T text once the lines are set.
        TTimeLable* label = Add();
        SetLines(label, left, right);
        QCOMPARE(label->lblDelta->Text(), Delta + FloatToStr(delta));
    }

    // Two zoom-ins make the visible window narrower than the record. A new label must span exactly
    // that window, not the whole record.
    void newLabelSpansWindowInEveryChart() {
        fMain->actXZoomIn->trigger();
        fMain->actXZoomIn->trigger();
        // Hidden analog charts get copies too.
        TAFrame1* hidden = fDoc->AFrameList()->ChtList[1];
        hidden->hide();
        TTimeLable* label = Add();
        QVERIFY(label);
        QCOMPARE(label->LineLeft->Value(), Axis()->Minimum());
        QCOMPARE(label->LineRigth->Value(), Axis()->Maximum());
        QCOMPARE(label->lblDelta->Text(), Delta + FloatToStr(DeltaT(Axis()->Minimum(), Axis()->Maximum())));
        const QList<TChart*> charts = CopyCharts(fDoc);
        // Exactly one left copy, and by the loop one right copy, per chart returned by CopyCharts.
        QCOMPARE(label->LeftLines().size(), charts.size());
        for (int i = 0; i < charts.size(); ++i) {
            QVERIFY(charts[i]->Tools()->List().contains(label->LeftLines()[i]));
            QVERIFY(charts[i]->Tools()->List().contains(label->RigthLines()[i]));
        }
        QCOMPARE(label->LeftLines()[1]->ParentChart(), hidden->cht);
        // Copy object names are numbered from 0 in chart order, so the last one carries
        // charts.size() - 1.
        QCOMPARE(label->RigthLines().last()->objectName(), "RigthLine" + QString::number(charts.size() - 1));
        // The ∆T text stays in the margin, clear of the plot where the lines show their values.
        QVERIFY(label->lblDelta->Bounds().right() < label->cht->ChartRect().left());

        // One pixel column for a line in the strip, every shown chart and the time axis, drawn in the
        // label's colour; also after the visible window changed.
        hidden->show();
        // Values inside the zoomed window, so both lines show in every chart.
        SetLines(label, 20.0, 95.5);
        const QColor color = ColorToQColor(label->LableColor);
        // The second pass runs after a zoom-out has changed the axis. Each copy must follow the
        // master's new pixel column.
        for (int pass = 0; pass < 2; ++pass) {
            // Lets pending repaints happen before the window is grabbed.
            QTest::qWait(50);
            const QImage shot = fOscil->grab().toImage();
            for (TColorLineTool* master : {label->LineLeft, label->LineRigth}) {
                // The master line's column in fOscil coordinates. Every copy must land on this
                // same column.
                const int column = XIn(label->cht, master->LinePos(), fOscil);
                // Two pixels below the strip's top, on the line.
                const QPoint mid(column, label->cht->mapTo(fOscil, QPoint(0, 2)).y());
                QCOMPARE(shot.pixelColor(mid), color);
                const QList<TColorLineTool*>& copies =
                    master == label->LineLeft ? label->LeftLines() : label->RigthLines();
                for (TColorLineTool* copy : copies) {
                    auto* chart = dynamic_cast<TChart*>(copy->ParentChart());
                    QVERIFY(chart);
                    // Checked for every copy, including charts that are off screen.
                    QCOMPARE(XIn(chart, copy->LinePos(), fOscil), column);
                    // Only charts actually visible in the grab can be checked by colour.
                    if (!chart->isVisible() || chart->visibleRegion().isEmpty()) continue;
                    // Samples the middle row of the chart's plot rectangle.
                    const QPoint at = chart->mapTo(fOscil, QPoint(0, chart->ChartRect().center().y()));
                    QCOMPARE(shot.pixelColor(column, at.y()), color);
                }
            }
            fMain->actXZoomOut->trigger();
        }
    }

    // Drag cases from lines at 50 and 200. NAN rows expect a snap to the sample nearest the
    // pointer. The others expect a clamp.
    void lineDrags_data() {
        QTest::addColumn<bool>("left");
        QTest::addColumn<QString>("target");
        QTest::addColumn<double>("expected"); // NAN: the sample nearest to the pointer
        QTest::newRow("left snaps") << true << "plus40" << double(NAN);
        QTest::newRow("right snaps") << false << "minus40" << double(NAN);
        // A dragged line stops at the other line's value: a left line pulled past 200 stays at
        // 200, and a right line pulled below 50 stays at 50.
        QTest::newRow("left past right") << true << "pastOther" << 200.0;
        QTest::newRow("right below left") << false << "pastOther" << 50.0;
        // -100 and 349.5 are the sample record's first and last sample times; barDrag also ends on
        // -100.
        QTest::newRow("left before start") << true << "beforeStart" << -100.0;
        QTest::newRow("right after end") << false << "afterEnd" << 349.5;
        // Held at the record's end, the left line would cross the right one.
        QTest::newRow("left after end") << true << "afterEnd" << 200.0;
        // Clamped by the left line at 50 before the record's start is reached.
        QTest::newRow("right before start") << false << "beforeStart" << 50.0;
    }
    void lineDrags() {
        QFETCH(bool, left);
        QFETCH(QString, target);
        QFETCH(double, expected);
        TTimeLable* label = Add();
        QVERIFY(label);
        SetLines(label, 50.0, 200.0);
        TColorLineTool* line = left ? label->LineLeft : label->LineRigth;
        // The line's pixel column in the strip.
        const int from = line->LinePos();
        int to = 0;
        if (target == "plus40")
            to = from + 40;
        else if (target == "minus40")
            to = from - 40;
        else if (target == "pastOther")
            to = left ? Px(200.0) + 30 : Px(50.0) - 30;
        else if (target == "beforeStart")
            to = 5;
        else
            to = label->cht->width() + 40;
        // The time under the target pixel, read from the time line series whose mapping the strips
        // share.
        const double pointer = fDoc->TimeLine()->Series->XScreenToValue(to);
        // Snapshots taken before the drag, to show that only the master moves while the button is
        // held.
        const double otherBefore = left ? label->LineRigth->Value() : label->LineLeft->Value();
        const double copyBefore = (left ? label->LeftLines() : label->RigthLines()).first()->Value();
        const QString deltaBefore = label->lblDelta->Text();

        // y = 9 hits the line inside the strip.
        QTest::mousePress(label->cht, Qt::LeftButton, {}, QPoint(from, 9));
        QTest::mouseMove(label->cht, QPoint(to, 9));
        // While dragging, the line moves in sample steps; the copies and ∆T wait for the end.
        QVERIFY(line->Dragging());
        // Mid-drag the value is either a stored sample time or, when clamped, the other line's
        // value.
        QVERIFY(IsSampleTime(fDoc, line->Value()) || line->Value() == otherBefore);
        QCOMPARE((left ? label->LeftLines() : label->RigthLines()).first()->Value(), copyBefore);
        QCOMPARE(label->lblDelta->Text(), deltaBefore);
        QTest::mouseRelease(label->cht, Qt::LeftButton, {}, QPoint(to, 9));

        // Snap tolerance is half a sample step. With the 0.5 ms steps that dialogApplies shows
        // (180.26 becomes 180.5), this is 0.25.
        if (std::isnan(expected)) {
            QVERIFY(IsSampleTime(fDoc, line->Value()));
            QVERIFY2(std::abs(line->Value() - pointer) <= 0.25, qPrintable(QString::number(pointer)));
        } else {
            QCOMPARE(line->Value(), expected);
        }
        // The line not dragged must keep its value.
        QCOMPARE(left ? label->LineRigth->Value() : label->LineLeft->Value(), otherBefore);
        CheckCopies(label);
        // When the lines meet, ∆T reads exactly "0".
        if (line->Value() == otherBefore) QCOMPARE(label->lblDelta->Text(), Delta + "0");
    }

    void barDrag() {
        TTimeLable* label = Add();
        QVERIFY(label);
        SetLines(label, 50.0, 200.0);
        // 125 is midway between 50 and 200. At y = 8 the press lands on the bar between the lines,
        // not on a line.
        const QPoint from(Px(125.0), 8);
        QVERIFY(label->MidleRect().contains(from));
        QTest::mousePress(label->cht, Qt::LeftButton, {}, from);
        // StartDrug is true from the press on the bar until the release.
        QVERIFY(label->StartDrug());
        QTest::mouseMove(label->cht, from + QPoint(37, 0));
        // The time distance the 37-pixel move stands for. The left line must move by it within
        // half a step.
        const double shift = fDoc->TimeLine()->Series->XScreenToValue(from.x() + 37) -
                             fDoc->TimeLine()->Series->XScreenToValue(from.x());
        // Both lines moved by the mouse movement and snapped; the copies wait for the release.
        for (TColorLineTool* line : {label->LineLeft, label->LineRigth})
            QVERIFY(IsSampleTime(fDoc, line->Value()));
        QVERIFY(std::abs(label->LineLeft->Value() - (50.0 + shift)) <= 0.25);
        // The copies stay at 50 until the release.
        QCOMPARE(label->LeftLines().first()->Value(), 50.0);
        QTest::mouseRelease(label->cht, Qt::LeftButton, {}, from + QPoint(37, 0));
        QVERIFY(!label->StartDrug());
        // Both lines moved together, so the 150 ms width is kept.
        QCOMPARE(label->LineRigth->Value() - label->LineLeft->Value(), 150.0);
        CheckCopies(label);

        // Pushed wholly before the record's start, both lines stay in the record and end on its first
        // sample.
        const QPoint again(Px((label->LineLeft->Value() + label->LineRigth->Value()) / 2), 8);
        // -400 lies far left of the strip. Both lines pile up on the first sample, so the width
        // falls to 0.
        Drag(label->cht, again, QPoint(-400, 8));
        QCOMPARE(label->LineLeft->Value(), -100.0);
        QCOMPARE(label->LineRigth->Value(), -100.0);
        CheckCopies(label);
    }

    // Every label's cursor mirrors the time line cursor. A click in a chart moves all of them, but
    // a click in a strip moves none.
    void cursorFollowsRecord() {
        TTimeLable* first = Add();
        TTimeLable* second = Add();
        QCOMPARE(first->Cursor->Value(), fDoc->TimeLine()->Cursor->Value());
        TAFrame1* frame = fDoc->AFrameList()->DisplayList.first();
        // Converts the strip pixel for 120 ms into the analog chart's coordinates, since the two
        // widgets have different origins.
        const QPoint at(XIn(fDoc->TimeLine()->cht, Px(120.0), frame->cht), 20);
        QTest::mouseClick(frame->cht, Qt::LeftButton, {}, at);
        const double time = fDoc->TimeLine()->Cursor->Value();
        // The click lands on a sample within 0.5 ms of 120.
        QVERIFY(std::abs(time - 120.0) <= 0.5);
        QCOMPARE(first->Cursor->Value(), time);
        QCOMPARE(second->Cursor->Value(), time);
        // A click on a strip is not a cursor click.
        QTest::mouseClick(first->cht, Qt::LeftButton, {}, QPoint(Px(10.0), 2));
        QCOMPARE(fDoc->TimeLine()->Cursor->Value(), time);
    }

    // Constant index: 0 none, 1 min, 2 delta, 3 max, as the read-only checks below show.
    void dialogRules_data() {
        QTest::addColumn<int>("constant");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("delta");
        QTest::addColumn<double>("max");
        // Starting from 10, 20, 30.
        QTest::newRow("none: min") << 0 << "min" << 15.0 << 15.0 << 15.0 << 30.0;
        QTest::newRow("none: max") << 0 << "max" << 40.0 << 10.0 << 30.0 << 40.0;
        QTest::newRow("none: delta") << 0 << "delta" << 5.0 << 10.0 << 5.0 << 15.0;
        QTest::newRow("min: min") << 1 << "min" << 15.0 << 15.0 << 20.0 << 30.0;
        QTest::newRow("min: max") << 1 << "max" << 40.0 << 10.0 << 30.0 << 40.0;
        QTest::newRow("min: delta") << 1 << "delta" << 5.0 << 10.0 << 5.0 << 15.0;
        QTest::newRow("delta: min") << 2 << "min" << 15.0 << 15.0 << 20.0 << 35.0;
        QTest::newRow("delta: max") << 2 << "max" << 40.0 << 20.0 << 20.0 << 40.0;
        QTest::newRow("delta: delta") << 2 << "delta" << 5.0 << 10.0 << 5.0 << 30.0;
        QTest::newRow("max: min") << 3 << "min" << 15.0 << 15.0 << 15.0 << 30.0;
        QTest::newRow("max: max") << 3 << "max" << 40.0 << 10.0 << 20.0 << 40.0;
        QTest::newRow("max: delta") << 3 << "delta" << 5.0 << 25.0 << 5.0 << 30.0;
    }
    // The dialog here is driven on two free-standing lines that belong to no label.
    void dialogRules() {
        QFETCH(int, constant);
        QFETCH(QString, edit);
        QFETCH(double, value);
        TColorLineTool lo, hi;
        lo.SetValue(10.0);
        hi.SetValue(30.0);
        TfrmTLableEdit dialog;
        dialog.SetMinLable(&lo);
        dialog.SetMaxLable(&hi);
        // Called after both lines are set, which gives the start values 10, 20, 30 that the data
        // rows assume.
        dialog.SetDelta();
        dialog.SetConstValue();
        dialog.show();
        // A click on the constant makes its edit read-only at once.
        auto* button = dialog.rgConst->findChildren<QRadioButton*>().at(constant);
        // Clicked 5 pixels in from the left, on the button's indicator.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, button->height() / 2));
        QCOMPARE(dialog.rgConst->ItemIndex(), constant);
        QCOMPARE(dialog.edtMin->isReadOnly(), constant == 1);
        QCOMPARE(dialog.edtDelta->isReadOnly(), constant == 2);
        QCOMPARE(dialog.edtMax->isReadOnly(), constant == 3);
        QDoubleSpinBox* target = edit == "min"   ? dialog.edtMin
                                 : edit == "max" ? dialog.edtMax
                                                 : dialog.edtDelta;
        // setValue is programmatic and works even on a read-only edit. That is how the rows that
        // edit the constant field itself get their values.
        target->setValue(value);
        // QTEST compares each edit with the data column of the same name.
        QTEST(dialog.edtMin->value(), "min");
        QTEST(dialog.edtDelta->value(), "delta");
        QTEST(dialog.edtMax->value(), "max");
        // Nothing reaches the lines before "Применить".
        QCOMPARE(lo.Value(), 10.0);
        QCOMPARE(hi.Value(), 30.0);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Временная метка"));
    }

    void dialogApplies() {
        TTimeLable* label = Add();
        QVERIFY(label);
        SetLines(label, 50.0, 200.0);
        int opened = 0;
        // QCOMPARE returns on failure, which only fits a void function. The checks therefore run
        // in an inner lambda, and the seam itself returns 0.
        TLableEditExecSeam() = [&](TfrmTLableEdit& D) {
            ++opened;
            [&] {
                QCOMPARE(D.edtMin->value(), 50.0);
                QCOMPARE(D.edtMax->value(), 200.0);
                QCOMPARE(D.edtDelta->value(), 150.0);
                QCOMPARE(D.edtMin->decimals(), 3);
                // Off-sample values: the lines snap, the edits keep what was typed.
                D.edtMin->setValue(100.2);
                D.edtMax->setValue(180.26);
                QTest::mouseClick(D.btnApply, Qt::LeftButton);
                // 100.2 snaps to the sample 100.0, and 180.26 snaps to 180.5.
                QCOMPARE(label->LineLeft->Value(), 100.0);
                QCOMPARE(label->LineRigth->Value(), 180.5);
                CheckCopies(label);
                QCOMPARE(D.edtMin->value(), 100.2);
                QCOMPARE(D.edtMax->value(), 180.26);
                // A maximum below the minimum: both lines end on the same time.
                D.edtMax->setValue(20.0);
                QTest::mouseClick(D.btnApply, Qt::LeftButton);
                QCOMPARE(label->LineLeft->Value(), 20.0);
                QCOMPARE(label->LineRigth->Value(), 20.0);
                QCOMPARE(label->lblDelta->Text(), Delta + "0");
                CheckCopies(label);
                // The constant is kept for the next time.
                auto* delta = D.rgConst->findChildren<QRadioButton*>().at(2);
                // Choosing "delta" here must be stored when the dialog closes.
                QTest::mouseClick(delta, Qt::LeftButton, {}, QPoint(5, delta->height() / 2));
            }();
            return 0;
        };
        // A double-click in the strip opens the edit dialog through the seam.
        QTest::mouseDClick(label->cht, Qt::LeftButton, {}, QPoint(100, 9));
        QCOMPARE(opened, 1);
        QVERIFY(fMessages.isEmpty());
        // The chosen constant is saved under frmTLableEdit/rgConst.ItemIndex.
        QCOMPARE(fDm->IniFile.ReadInteger("frmTLableEdit", "rgConst.ItemIndex", -1), 2);
        // The second opening must start with the stored constant: delta is read-only and min is
        // editable.
        TLableEditExecSeam() = [&](TfrmTLableEdit& D) {
            ++opened;
            [&] {
                QCOMPARE(D.rgConst->ItemIndex(), 2);
                QVERIFY(D.edtDelta->isReadOnly());
                QVERIFY(!D.edtMin->isReadOnly());
            }();
            return 0;
        };
        QTest::mouseDClick(label->cht, Qt::LeftButton, {}, QPoint(100, 9));
        QCOMPARE(opened, 2);
    }

    // Stored constants outside 0..3.
    void badStoredConstant_data() {
        QTest::addColumn<int>("stored");
        QTest::newRow("4") << 4;
        QTest::newRow("-1") << -1;
    }
    void badStoredConstant() {
        QFETCH(int, stored);
        TTimeLable* label = Add();
        QVERIFY(label);
        SetLines(label, 50.0, 200.0);
        fDm->IniFile.WriteInteger("frmTLableEdit", "rgConst.ItemIndex", stored);
        int opened = 0;
        // The comma operator counts the opening and still returns 0.
        TLableEditExecSeam() = [&](TfrmTLableEdit&) { return ++opened, 0; };
        QTest::mouseDClick(label->cht, Qt::LeftButton, {}, QPoint(100, 9));
        // A bad stored constant shows one error and opens no dialog. The lines stay untouched.
        QCOMPARE(opened, 0);
        QCOMPARE(fMessages.size(), 1);
        QCOMPARE(fMessages[0].Caption, QStringLiteral("Ошибка"));
        QCOMPARE(fMessages[0].Icon, QMessageBox::Critical);
        QCOMPARE(fMessages[0].Text, QStringLiteral("Недопустимое значение констраныты"));
        QCOMPARE(label->LineLeft->Value(), 50.0);
        QCOMPARE(label->LineRigth->Value(), 200.0);
        // The refusal is not repeated forever: the next opening starts from "Ничего".
        QTest::mouseDClick(label->cht, Qt::LeftButton, {}, QPoint(100, 9));
        QCOMPARE(opened, 1);
        QCOMPARE(fMessages.size(), 1);
    }

    // Each label puts two tools, its left and right copies, into every chart. Closing one label
    // drops an analog chart's tool count by 2, and closing all three drops it by 6.
    void closingAndPanel() {
        TTimeLable* first = Add();
        TTimeLable* second = Add();
        TTimeLable* third = Add();
        QVERIFY(first && second && third);
        TChart* analog = fDoc->AFrameList()->ChtList.first()->cht;
        const int tools = analog->Tools()->Count();
        QCOMPARE(fOscil->pnlTimeLabel->height(), 3 * TTimeLable::StripHeight + 6);
        QTest::mouseClick(second->btnClose2, Qt::LeftButton);
        // Retried because a close completes only after the event loop runs.
        QTRY_COMPARE(List()->List.size(), 2);
        QCOMPARE(List()->List, (QList<TTimeLable*>{first, third}));
        QCOMPARE(analog->Tools()->Count(), tools - 2);
        QCOMPARE(fOscil->pnlTimeLabel->height(), 2 * TTimeLable::StripHeight + 6);
        QTest::mouseClick(first->btnClose2, Qt::LeftButton);
        QTRY_COMPARE(List()->List.size(), 1);
        // The panel stays visible while any label remains.
        QVERIFY(fOscil->pnlTimeLabel->isVisible());
        QTest::mouseClick(third->btnClose2, Qt::LeftButton);
        QTRY_VERIFY(List()->List.isEmpty());
        QVERIFY(fOscil->pnlTimeLabel->isHidden());
        QCOMPARE(analog->Tools()->Count(), tools - 6);
    }

    // The resize handle sets the panel's height. A vertical scroll bar that appears replaces the
    // 16-pixel right padding, so the strips keep the time axis' pixels.
    void handleWheelAndPadding() {
        for (int i = 0; i < 3; ++i) Add();
        TTimeLableList* list = List();
        QWidget* handle = fOscil->pnlTResize;
        // PanelY is a y in the handle's parent coordinates, turned into handle coordinates by
        // subtracting handle->y().
        auto dragHandleTo = [&](int PanelY) {
            const QPoint from(10, 1);
            QTest::mousePress(handle, Qt::LeftButton, {}, from);
            QTest::mouseMove(handle, QPoint(10, PanelY - handle->y()));
            QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(10, PanelY - handle->y()));
        };
        // Dragged above the top, the panel shrinks to its 6 pixels of padding only.
        dragHandleTo(-50);
        QCOMPARE(fOscil->pnlTimeLabel->height(), 6);
        dragHandleTo(40);
        QCOMPARE(fOscil->pnlTimeLabel->height(), 40);
        // The scroll bar shows and takes the padding's place: the strips keep the time axis' pixels.
        QTRY_VERIFY(list->verticalScrollBar()->isVisible());
        QTRY_COMPARE(fOscil->pnlTimeLabel->layout()->contentsMargins().right(), 0);
        QCOMPARE(list->verticalScrollBar()->width(), 16);
        // Like a channel list that shows its bar.
        TAFrameList* analog = fDoc->AFrameList();
        QVERIFY(analog->verticalScrollBar()->isVisible());
        // The analog list shows its own bar at this window size. The strips then match its charts'
        // width, not the time line's.
        QTRY_COMPARE(list->List.first()->cht->width(), analog->ChtList.first()->cht->width());
        QCOMPARE(XIn(list->List.first()->cht, 0, fOscil), XIn(fDoc->TimeLine()->cht, 0, fOscil));
        // One wheel step down over a strip scrolls by a tenth of the list's height.
        QWheelEvent wheel(QPointF(300, 9), QPointF(list->List.first()->cht->mapToGlobal(QPoint(300, 9))),
                          QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list->List.first()->cht, &wheel);
        // Scrolled by list->height() / 10.
        QCOMPARE(list->verticalScrollBar()->value(), list->height() / 10);
        // Dragged beyond what the strips need, the height caps at TotalH() + 6. The bar hides and
        // the padding comes back.
        dragHandleTo(500);
        QCOMPARE(fOscil->pnlTimeLabel->height(), list->TotalH() + 6);
        QTRY_COMPARE(fOscil->pnlTimeLabel->layout()->contentsMargins().right(), 16);
        QTRY_COMPARE(list->List.first()->cht->width(), fDoc->TimeLine()->cht->width());
    }

    // Draws the strip into an image twice its size. Every expected pixel is the strip coordinate
    // doubled.
    void stripDrawsIntoAnyRectangle() {
        TTimeLable* label = Add();
        QVERIFY(label);
        SetLines(label, 50.0, 200.0);
        TChart* strip = label->cht;
        const QColor color = ColorToQColor(label->LableColor);
        QImage page(strip->width() * 2, strip->height() * 2, QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QPainter p(&page);
            strip->Draw(p, page.rect());
        }
        // Bar, lines, the middle line and the texts, all at twice the strip's scale.
        QCOMPARE(page.pixelColor(2 * Px(125.0), 2 * 6), color);
        // The + 1 keeps the probe inside the doubled line's two-pixel width.
        QCOMPARE(page.pixelColor(2 * label->LineLeft->LinePos() + 1, 2 * 16), color);
        // 250 lies right of both lines, where the middle line is drawn in black.
        QCOMPARE(page.pixelColor(2 * Px(250.0), 2 * (strip->height() / 2)), QColor(Qt::black));
        // Counts dark pixels (lightness below 128) in a box, bounds inclusive.
        auto inked = [&](const QRect& Box) {
            int n = 0;
            for (int y = Box.top(); y <= Box.bottom(); ++y)
                for (int x = Box.left(); x <= Box.right(); ++x) n += page.pixelColor(x, y).lightness() < 128;
            return n;
        };
        const QRect delta = label->lblDelta->Bounds();
        // The ∆T text leaves more than 20 dark pixels in its doubled column.
        QVERIFY(inked(QRect(2 * delta.left(), 0, 2 * delta.width(), page.height())) > 20);
        // The left line's value is written just left of it.
        const int lx = 2 * label->LineLeft->LinePos();
        // Box from 60 to 4 pixels left of the doubled left line, covering the top 28 rows, where
        // that line's value text is drawn.
        QVERIFY(inked(QRect(lx - 60, 0, 56, 2 * 14)) > 20);
    }
};

// Registers the class with the test runner's registry.
WAVELOOK_REGISTER_TEST(TestLabels)
#include "tst_labels.moc"
