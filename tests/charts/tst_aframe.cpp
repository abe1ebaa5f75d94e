/*
 * Tests of the analog chart frames and their list: the phase colour, the caption, the cursor
 * readout of a sampled sine, the readout's layout at each frame height, the value ranges with gaps
 * outside the channel limits, Y zoom, range grouping by units, sorting, object names and harmonic
 * curves. Most tests build a TSampleStore with SetTimes and AddValues or AddAnalog and a TMaster
 * whose bottom axis is the shared time axis. They then call TAFrameList::AddCharts, then
 * AfterAllDataLoad, and only then set the cursor or read ranges. ReadoutOfSine changes the default
 * QLocale and the rounding switch and puts both back before any comparison.
 */
#include "uAFrameList.h"
#include "uFormat.h"
#include "uTestRegistry.h"
#include "uTestStore.h"

#include <QtTest>

#include <cmath>
#include <numbers>

// Lets QTest data columns carry the raw sample vectors and gap flags that CommonRange_data
// supplies.
Q_DECLARE_METATYPE(std::vector<std::int32_t>)
Q_DECLARE_METATYPE(std::vector<bool>)

namespace {

// A stand-in for the time strip: its bottom axis is the master time axis.
struct TMaster {
    // The chart whose bottom axis the frames attach to; Caption checks that a frame's own time
    // axis takes it as master and partner.
    TChart Chart;
    // Sizes the strip and sets the visible time range From..To that every frame under test shares.
    TMaster(double From, double To) {
        Chart.resize(900, 40);
        Chart.BottomAxis()->SetMinMax(From, To);
    }
};

// Splitting "Y = 4\n\rA\n\r" on the separator gives "Y = 4", "A" and a trailing empty string, so
// the last element is dropped when empty to get one entry per drawn row.
QStringList ReadoutLines(const TAFrame1& Frame) {
    // Each line ends with LF CR.
    QStringList lines = Frame.Anotation->Text().split(QStringLiteral("\n\r"));
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
}

} // namespace

// Each slot with a _data partner runs once per row that the partner adds; the rest run once.
class TestAFrame : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void PhaseColorTable_data();
    void PhaseColorTable();
    void Caption();
    void ReadoutOfSine_data();
    void ReadoutOfSine();
    void ReadoutFitsEveryHeight_data();
    void ReadoutFitsEveryHeight();
    void LongNameElided();
    void ReadoutWithoutMeasurement();
    void ReadoutUsesStoredAngle();
    void CommonRange_data();
    void CommonRange();
    void YZoom_data();
    void YZoom();
    void RangeModes_data();
    void RangeModes();
    void SortByName_data();
    void SortByName();
    void UniqueFrameNames();
    void HarmonicCurves();
};

// Letters of the phase designation are matched without regard to case. When several are present, a
// beats b and b beats c. With no designation, the channel name decides. Anything else gets the
// neutral grey.
void TestAFrame::PhaseColorTable_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ph");
    QTest::addColumn<QColor>("color");
    const QColor yellow(255, 255, 0), green(0, 128, 0), red(255, 0, 0), neutral(64, 64, 64);
    QTest::newRow("a") << "U"
                       << "a" << yellow;
    QTest::newRow("A") << "U"
                       << "A" << yellow;
    QTest::newRow("b") << "U"
                       << "b" << green;
    QTest::newRow("capital B") << "U"
                               << "B" << green;
    QTest::newRow("c") << "U"
                       << "C" << red;
    // "BA" gives yellow although B comes first: the precedence goes by the letter, not by its
    // position.
    QTest::newRow("a wins over b") << "U"
                                   << "BA" << yellow;
    QTest::newRow("b wins over c") << "U"
                                   << "Cb" << green;
    QTest::newRow("none: N") << "U"
                             << "N" << neutral;
    QTest::newRow("none: empty") << "U"
                                 << "" << neutral;
    // The Cyrillic letter looks like Latin a but does not match, so the colour stays neutral.
    QTest::newRow("Cyrillic а is not Latin") << "U" << QStringLiteral("а") << neutral;
    // Without a phase designation the name tells it: the letter after the quantity, or a part of its own.
    QTest::newRow("name Ia") << "Ia"
                             << "" << yellow;
    QTest::newRow("name IBURB1") << "IBURB1"
                                 << "" << green;
    // Both c after U and the standalone part A could give a phase; the expected red shows that the
    // quantity's own letter wins.
    QTest::newRow("name Uc_SUB_A_VT2: the quantity's phase, not the substation") << "Uc_SUB_A_VT2"
                                                                                 << "" << red;
    QTest::newRow("name IBUR_SUM12_B") << "IBUR_SUM12_B"
                                       << "" << green;
    // "3Io": o is no phase letter, so neither the name nor the empty designation yields a colour.
    QTest::newRow("name 3Io") << "3Io"
                              << "" << neutral;
    QTest::newRow("name VT2") << "VT2"
                              << "" << neutral;
    // A designation C overrides the a that the name "Ia" would give.
    QTest::newRow("designation wins over the name") << "Ia"
                                                    << "C" << red;
}

// Checks the free PhaseColor function and also that Init paints the frame's series with the same
// colour.
void TestAFrame::PhaseColorTable() {
    QFETCH(QString, name);
    QFETCH(QString, ph);
    QFETCH(QColor, color);
    TAnalog info = MakeAnalog(1, name, ph);
    QCOMPARE(PhaseColor(info), color);
    TMaster master(0, 10);
    TAFrame1 frame;
    frame.Init(master.Chart.BottomAxis(), info, 50);
    QCOMPARE(frame.Series->SeriesColor(), color);
}

// The caption joins name and units with a comma. The frame's hidden bottom axis follows the master
// axis, and the series is plotted against the master axis itself. The cursor is a red 2-pixel line
// that cannot be dragged.
void TestAFrame::Caption() {
    TMaster master(0, 10);
    TAFrame1 frame;
    frame.Init(master.Chart.BottomAxis(), MakeAnalog(3, QStringLiteral("Ia"), QStringLiteral("A")), 50);
    QCOMPARE(frame.AnatationCaption->Text(), QStringLiteral("Ia, A"));
    QCOMPARE(frame.cht->BottomAxis()->Master(), master.Chart.BottomAxis());
    QCOMPARE(frame.cht->BottomAxis()->PartnerAxis(), master.Chart.BottomAxis());
    QCOMPARE(frame.Series->CustomHorizAxis(), master.Chart.BottomAxis());
    QVERIFY(!frame.cht->BottomAxis()->Visible());
    QCOMPARE(frame.Cursor->Color(), QColor(Qt::red));
    QCOMPARE(frame.Cursor->PenWidth(), 2);
    QVERIFY(!frame.Cursor->AllowDrag());
    // Room for the caption and the readout, the plot still starting where the time axis puts its first
    // sample.
    QCOMPARE(frame.cht->MarginLeft(), TAChart::MarginLeft);
}

// A sine of amplitude 100 at 50 Hz, 1000 samples a second (20 per period), phase Phase degrees at t = 0.
// With "Округлять показания" off the original formats exactly; on, six significant digits, the harmonics
// counted from the largest (the noise of a pure sine's higher harmonics is 0).
void TestAFrame::ReadoutOfSine_data() {
    // Each row is a rounding switch, a start phase, a cursor sample, a locale and the expected
    // readout strings; an empty y means the value is formatted unrounded from the samples.
    QTest::addColumn<bool>("rounded");
    QTest::addColumn<double>("phase");
    QTest::addColumn<int>("point");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("y");
    QTest::addColumn<QString>("angle");
    QTest::addColumn<QString>("rms1");
    QTest::addColumn<QString>("rmsN");
    auto row = [](const char* Name, bool Rounded, double Phase, int Point, const char* Locale, const char* Y,
                  const char* Angle, const char* Rms1, const char* RmsN) {
        QTest::newRow(Name) << Rounded << Phase << Point << QString(Locale) << QString(Y) << QString(Angle)
                            << QString(Rms1) << QString(RmsN);
    };
    // Sample 40 is two whole periods in, so the angle is the start phase, 30. The RMS of amplitude
    // 100 is 100/√2 = 70.71, and a pure sine has no higher harmonics.
    row("sine 30 degrees, en-US", false, 30, 40, "en_US", "", "30.00", "70.71 A", "0.00 A");
    // Sample 60 is three periods in, so the angle is again the start phase, 90.
    row("cosine", false, 90, 60, "en_US", "", "90.00", "70.71 A", "0.00 A");
    // At sample 0 no full period lies before the cursor, and the expected 45 is the phase at t =
    // 0, the window's start.
    row("window moved forward at the start", false, 45, 0, "en_US", "", "45.00", "70.71 A", "0.00 A");
    // 30 + 99 x 18 degrees is 12 degrees past a whole number of turns.
    row("last sample", false, 30, 99, "en_US", "", "12.00", "70.71 A", "0.00 A");
    // The German locale writes the decimal comma in every value.
    row("regional decimal separator", false, 30, 40, "de_DE", "", "30,00", "70,71 A", "0,00 A");
    // At sample 40 the phase is 4π + 30°, so Y = 100 · sin 30° = 50. The rounded RMS gets six
    // significant digits, 70.7107, and the zero harmonics print as "0".
    row("rounded", true, 30, 40, "en_US", "50", "30.00", "70.7107 A", "0 A");
    // Sample 10 is half a period in: 180 + 45 = 225°, so Y = 100 · sin 225° = -70.7107, written
    // with a comma.
    row("rounded, regional decimal separator", true, 45, 10, "de_DE", "-70,7107", "225,00", "70,7107 A",
        "0 A");
}

void TestAFrame::ReadoutOfSine() {
    QFETCH(bool, rounded);
    QFETCH(double, phase);
    QFETCH(int, point);
    QFETCH(QString, locale);
    QFETCH(QString, y);
    QFETCH(QString, angle);
    QFETCH(QString, rms1);
    QFETCH(QString, rmsN);
    // Copy of the default locale, put back once the readout has been taken.
    const QLocale saved;
    QLocale::setDefault(QLocale(locale));
    SetRoundReadings(rounded);
    TSampleStore store;
    SetTimes(store, 100, 1000);
    std::vector<double> values(100);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = 100 * std::sin(2 * std::numbers::pi * 50 * (i / 1000.0) + phase * std::numbers::pi / 180);
    AddValues(store, values);
    TMaster master(0, 100);
    TAFrameList list;
    // One frame for the channel: 50 is the frequency used for the measurement window, and the
    // empty list and 120 are passed as they stand.
    list.AddCharts({MakeAnalog(1, QStringLiteral("Ia"), QStringLiteral("A"))}, master.Chart.BottomAxis(), 50,
                   {}, 120);
    list.AfterAllDataLoad(store);
    // The cursor's tag is the sample index and its value is the x value, which equals the index
    // here.
    list.SetCursor(point);
    TAFrame1* frame = list.ChtList[0];
    QCOMPARE(frame->Cursor->Tag(), point);
    QCOMPARE(frame->Cursor->Value(), point * 1.0);
    const QString text = frame->Anotation->Text();
    QVERIFY(text.endsWith(QStringLiteral("\n\r")));
    const QStringList lines = ReadoutLines(*frame);
    // The text used for copying must match the drawn annotation line for line.
    const QStringList forCopy = frame->ReadoutLines(point);
    // Restored before the comparisons, because a failing QCOMPARE returns at once and would
    // otherwise leave the locale and rounding changed for the following tests.
    QLocale::setDefault(saved);
    SetRoundReadings(true);
    QCOMPARE(lines, forCopy);
    QCOMPARE(lines.size(), 6);
    // The expected unrounded value is built with the same FloatToStr in the row's locale, so it
    // matches the original value exactly.
    if (y.isEmpty()) y = FloatToStr(values[static_cast<std::size_t>(point)], QLocale(locale));
    QCOMPARE(lines[0], QStringLiteral("Y = ") + y);
    QCOMPARE(lines[1], QStringLiteral("∠ = ") + angle);
    QCOMPARE(lines[2], QStringLiteral("|Y|1 = ") + rms1);
    QCOMPARE(lines[3], QStringLiteral("|Y|2 = ") + rmsN);
    QCOMPARE(lines[4], QStringLiteral("|Y|3 = ") + rmsN);
    QCOMPARE(lines[5], QStringLiteral("|Y|5 = ") + rmsN);
    // The annotation draws one line per row.
    QCOMPARE(frame->Anotation->Lines().size(), 6);
}

// Every line of the readout stands whole inside the chart, below the caption, left of the value axis' scroll
// bar, apart from every other line: at the frame heights the heights dialog allows, the default among them.
void TestAFrame::ReadoutFitsEveryHeight_data() {
    // Each height is tried with a tiny kV amplitude and a large negative Amps one, so the readout
    // holds both long numbers and long unit strings.
    QTest::addColumn<int>("frameHeight");
    QTest::addColumn<QString>("units");
    QTest::addColumn<double>("amplitude");
    for (int h : {TAChart::MinHeight, 64, 80, 100, 130, 200, 1000}) {
        QTest::addRow("%d px, kV", h) << h << "kV" << 0.000123456789;
        QTest::addRow("%d px, Amps", h) << h << "Amps" << -12345.6789;
    }
}

void TestAFrame::ReadoutFitsEveryHeight() {
    QFETCH(int, frameHeight);
    QFETCH(QString, units);
    QFETCH(double, amplitude);
    TSampleStore store;
    SetTimes(store, 100, 1000);
    std::vector<double> values(100);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = amplitude * std::sin(2 * std::numbers::pi * 50 * (i / 1000.0) + 0.3) + amplitude / 7;
    AddValues(store, values);
    TMaster master(0, 100);
    // The chart without a window, as printing draws it: the layout is the chart's own.
    QObject owner;
    // The chart's height is the frame's height less the resize strip, which is the height it gets
    // inside a frame.
    TCustomChart chart;
    chart.SetSize(900, frameHeight - TAChart::ResizeStrip);
    TAChart view(&owner, &chart);
    view.Init(master.Chart.BottomAxis(), MakeAnalog(1, QStringLiteral("Ia"), QString(), units), 50);
    view.SetColumn(store, store.Analog[0]);
    // Sample 37 has a full period before it, so all six readout lines hold values.
    view.SetCursor(37);
    const QList<QRect> lines = view.Anotation->LineRects();
    QCOMPARE(lines.size(), 6);
    const QRect caption = view.AnatationCaption->Bounds();
    // In the margin, left of the value axis' scroll bar, where the chart's height allows; else over the
    // plot on a background of its own.
    const bool overlay = !view.Anotation->Transparent();
    // Below 60 px the readout is drawn over the plot with an opaque background; from 60 px it is
    // drawn transparent in the margin.
    QCOMPARE(overlay, frameHeight < 60);
    // The allowed area runs from just below the caption to the chart's bottom edge. Its width ends
    // at the scroll bar's left edge, or spans the whole chart when the readout is overlaid.
    const QRect room(0, caption.bottom() + 1, overlay ? chart.Width() : view.AxScrolBar->BarRect().left(),
                     chart.Height() - caption.bottom() - 1);
    QVERIFY(view.Anotation->Bounds().contains(lines.constFirst()));
    QVERIFY(view.Anotation->Bounds().contains(lines.constLast()));
    QVERIFY(view.Anotation->FontHeight() >= 9);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QVERIFY2(room.contains(lines[i]), qPrintable(QStringLiteral("line %1 at %2,%3 %4x%5")
                                                         .arg(i + 1)
                                                         .arg(lines[i].x())
                                                         .arg(lines[i].y())
                                                         .arg(lines[i].width())
                                                         .arg(lines[i].height())));
        // Compares each line with every earlier one, so no two lines overlap.
        for (qsizetype j = 0; j < i; ++j) QVERIFY(!lines[i].intersects(lines[j]));
    }
    // Read top to bottom, then left to right: the original order.
    for (qsizetype i = 1; i < lines.size(); ++i)
        QVERIFY(lines[i].left() > lines[i - 1].left() || lines[i].top() > lines[i - 1].top());
}

// The full caption text is kept; only the line drawn in the 900-px frame is shortened.
void TestAFrame::LongNameElided() {
    TMaster master(0, 10);
    TAFrame1 frame;
    frame.resize(900, 100);
    const QString name = QStringLiteral("Ток фазы A линии 110 кВ Северная-Южная-2 (ТТ 600/5)");
    frame.Init(master.Chart.BottomAxis(), MakeAnalog(1, name, QString(), QStringLiteral("kA")), 50);
    QCOMPARE(frame.AnatationCaption->Text(), name + QStringLiteral(", kA"));
    QVERIFY(frame.CaptionElided());
    const QString shown = frame.AnatationCaption->ShownLines().constFirst();
    // Elided in the middle: the start of the name, the end of it and the units stay.
    QVERIFY(shown.contains(QChar(0x2026)));
    QVERIFY(shown.startsWith(QStringLiteral("Ток")));
    QVERIFY(shown.endsWith(QStringLiteral("5), kA")));
    // A short one is shown whole.
    frame.Init(master.Chart.BottomAxis(), MakeAnalog(1, QStringLiteral("Ia"), QString(), QStringLiteral("A")),
               50);
    QVERIFY(!frame.CaptionElided());
}

void TestAFrame::ReadoutWithoutMeasurement() {
    TSampleStore store;
    SetTimes(store, 10, 1000);
    // Sample 3 of 1..10 holds 4, which is the only value the readout can show.
    AddAnalog(store, MakeAnalog(1, QStringLiteral("U1")), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    AddAnalog(store, MakeAnalog(2, QStringLiteral("U2")), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    TMaster master(0, 10);
    TAFrameList list;
    // Frequency 0: no window; and 50 Hz on a 10 ms record: too short for a 20-sample window.
    list.AddCharts({MakeAnalog(1, QStringLiteral("U1"))}, master.Chart.BottomAxis(), 0, {}, 80);
    list.AddCharts({MakeAnalog(2, QStringLiteral("U2"))}, master.Chart.BottomAxis(), 50, {}, 80);
    list.AfterAllDataLoad(store);
    list.SetCursor(3);
    for (TAFrame1* frame : list.ChtList) {
        const QStringList lines = ReadoutLines(*frame);
        QCOMPARE(lines, QStringList({"Y = 4", "∠ = -", "|Y|1 = -", "|Y|2 = -", "|Y|3 = -", "|Y|5 = -"}));
        double angle = 0;
        // The current-values calculation also reports no result, matching the dashes.
        QVERIFY(!frame->CalcCurrentValues(3, angle));
    }
    // Outside the series: ignored.
    list.SetCursor(10);
    // With 10 samples the indexes are 0..9, so 10 and -1 both lie outside and the tag stays at 3.
    list.SetCursor(-1);
    QCOMPARE(list.ChtList[0]->Cursor->Tag(), 3);
}

void TestAFrame::ReadoutUsesStoredAngle() {
    TSampleStore store;
    SetTimes(store, 60, 1000);
    std::vector<double> y(60);
    for (std::size_t i = 0; i < y.size(); ++i) y[i] = 10 * std::sin(2 * std::numbers::pi * 50 * (i / 1000.0));
    AddValues(store, y);
    TMaster master(0, 60);
    TAFrameList list;
    list.AddCharts({MakeAnalog(1, QStringLiteral("Z"))}, master.Chart.BottomAxis(), 50, {}, 80);
    list.AfterAllDataLoad(store);
    std::vector<TMeasureSeries> series;
    // Computes every measurement kind for channel 0 at 50 Hz; binding gives the frame series of 60
    // points, one per sample.
    ComputeMeasureSeries(store, 50, {0}, mkAll, series);
    list.BindMeasureSeries(0, series[0]);
    TAFrame1* frame = list.ChtList[0];
    QCOMPARE(frame->SCurrent1->Count(), 60);
    QCOMPARE(frame->SAngle->Count(), 60);
    // Bound series are filled but not shown until asked for.
    QVERIFY(!frame->SCurrent1->Active());
    // A computed channel writes its own angle.
    frame->SAngle->SetYValue(40, 123.456);
    list.SetCursor(40);
    QCOMPARE(ReadoutLines(*frame)[1], QStringLiteral("∠ = 123.46"));
    // RMS of amplitude 10 is 10/√2 = 7.07107, with six digits because rounding was switched back
    // on.
    QCOMPARE(ReadoutLines(*frame)[2], QStringLiteral("|Y|1 = 7.07107 A"));
    // No value there: the direct sums (the sine phase at sample 45 is 90 degrees).
    frame->SAngle->SetYValue(45, std::nan(""));
    list.SetCursor(45);
    QCOMPARE(ReadoutLines(*frame)[1], QStringLiteral("∠ = 90.00"));
}

// One channel per column: raw values with limits -100 ... 100, a = Scale.
void TestAFrame::CommonRange_data() {
    QTest::addColumn<std::vector<std::int32_t>>("raw");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("reserve");
    QTest::addColumn<std::vector<bool>>("gaps");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    // Values at the ±100 limits are drawn. 101 and -150 become gaps that keep the raw value, and
    // the range -150..101 still includes them.
    QTest::newRow("limits drawn, beyond is a gap with its raw value")
        << std::vector<std::int32_t>{0, 100, -100, 101, -150} << 1.0 << false
        << std::vector<bool>{false, false, false, true, true} << -150.0 << 101.0;
    // 50 and -20 are scaled by 0.5 to 25 and -10. The raw 300 lies beyond the limit, so it stays a
    // gap at 300. The range is -10..300, its low end scaled and its high end raw.
    QTest::newRow("scaled value, raw gap") << std::vector<std::int32_t>{50, -20, 300} << 0.5 << false
                                           << std::vector<bool>{false, false, true} << -10.0 << 300.0;
    // The "[R]" channel is hidden, yet its scaled values 7 · 2 = 14 and -3 · 2 = -6 still set the
    // range.
    QTest::newRow("hidden reserve channel counts")
        << std::vector<std::int32_t>{7, -3} << 2.0 << true << std::vector<bool>{false, false} << -6.0 << 14.0;
}

void TestAFrame::CommonRange() {
    QFETCH(std::vector<std::int32_t>, raw);
    QFETCH(double, scale);
    QFETCH(bool, reserve);
    QFETCH(std::vector<bool>, gaps);
    QFETCH(double, min);
    QFETCH(double, max);
    TSampleStore store;
    SetTimes(store, raw.size(), 1000);
    TAnalog info =
        MakeAnalog(1, reserve ? QStringLiteral("[R]") : QStringLiteral("U"), {}, "V", scale, -100, 100);
    AddAnalog(store, info, raw);
    TMaster master(0, 10);
    TAFrameList list;
    list.AddCharts({info}, master.Chart.BottomAxis(), 50, {}, 80);
    list.AfterAllDataLoad(store);
    TAFrame1* frame = list.ChtList[0];
    QCOMPARE(frame->isHidden(), reserve);
    QCOMPARE(frame->Series->Count(), static_cast<int>(raw.size()));
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const int k = static_cast<int>(i);
        QCOMPARE(frame->Series->IsNull(k), gaps[i]);
        // A gap's Y is its raw value; any other point is raw times scale.
        QCOMPARE(frame->Series->YValue(k), gaps[i] ? raw[i] : raw[i] * scale);
        QCOMPARE(frame->Series->XValue(k), k * 1.0);
    }
    // After the load, the full range (fMin0, fMax0) and the current range (fMin, fMax) are equal,
    // and each frame's value axis shows them.
    QCOMPARE(list.fMin0, min);
    QCOMPARE(list.fMax0, max);
    QCOMPARE(list.fMin, min);
    QCOMPARE(list.fMax, max);
    QCOMPARE(frame->cht->LeftAxis()->Minimum(), min);
    QCOMPARE(frame->cht->LeftAxis()->Maximum(), max);
}

void TestAFrame::YZoom_data() {
    QTest::addColumn<double>("lo");
    QTest::addColumn<double>("hi");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    // Zoom in multiplies the range by 0.8 and zoom out by 1.2, so 100 · 0.8 · 0.8 · 1.2 · 1.2 =
    // 92.16.
    QTest::newRow("in, in, out, out") << -100.0 << 100.0 << "iioo" << -92.16 << 92.16;
    // 100 → 80 → 96 → 115.2 would exceed the full range, so it is capped at ±100.
    QTest::newRow("out never beyond the full range") << -100.0 << 100.0 << "ioooo" << -100.0 << 100.0;
    QTest::newRow("reset") << -100.0 << 100.0 << "iir" << -100.0 << 100.0;
    // Both ends are multiplied by 0.8, 100..200 becoming 80..160, so the range shrinks towards
    // zero rather than about its middle.
    QTest::newRow("positive range zooms towards zero") << 100.0 << 200.0 << "i" << 80.0 << 160.0;
}

void TestAFrame::YZoom() {
    QFETCH(double, lo);
    QFETCH(double, hi);
    QFETCH(QString, steps);
    QFETCH(double, min);
    QFETCH(double, max);
    TSampleStore store;
    SetTimes(store, 2, 1000);
    const TAnalog u1 = MakeAnalog(1, QStringLiteral("U1"));
    const TAnalog u2 = MakeAnalog(2, QStringLiteral("U2"));
    // U1 is constant at lo and U2 goes from hi to lo, so together the channels span lo..hi.
    AddAnalog(store, u1, {static_cast<std::int32_t>(lo), static_cast<std::int32_t>(lo)});
    AddAnalog(store, u2, {static_cast<std::int32_t>(hi), static_cast<std::int32_t>(lo)});
    TMaster master(0, 1);
    TAFrameList list;
    list.AddCharts({u1, u2}, master.Chart.BottomAxis(), 50, {}, 80);
    list.AfterAllDataLoad(store);
    for (QChar s : steps) {
        if (s == QLatin1Char('i')) list.YZoomIn();
        if (s == QLatin1Char('o')) list.YZoomOut();
        if (s == QLatin1Char('r')) list.YZoomReset();
    }
    QVERIFY2(std::abs(list.fMin - min) < 1e-9, qPrintable(QString::number(list.fMin, 'g', 17)));
    QVERIFY2(std::abs(list.fMax - max) < 1e-9, qPrintable(QString::number(list.fMax, 'g', 17)));
    // Every frame's value axis follows the list's current range, not a range of its own.
    for (TAFrame1* frame : list.ChtList) {
        QCOMPARE(frame->cht->LeftAxis()->Minimum(), list.fMin);
        QCOMPARE(frame->cht->LeftAxis()->Maximum(), list.fMax);
    }
}

// A record with two units: voltages in kV (-60 ... 110 and -50 ... 40), currents in A written " a " (-2 ...
// 3), and a current in "A" with a computed chart of the same unit added later (-900 ... 4).
void TestAFrame::RangeModes_data() {
    QTest::addColumn<int>("mode");
    // Per chart: its group, and its range after the grouping.
    QTest::addColumn<QList<int>>("groups");
    QTest::addColumn<QList<double>>("ranges");
    // Common: one group, all charts on -900..110, the lowest and highest values of the whole
    // record.
    QTest::newRow("common") << int(TRangeMode::Common) << QList<int>{0, 0, 0, 0, 0}
                            << QList<double>{-900, 110, -900, 110, -900, 110, -900, 110, -900, 110};
    // "kV" and "KV " fall in one group, as do " a " and "A", so case and surrounding spaces are
    // ignored. The current group spans -900..4 from Ib and the computed chart.
    QTest::newRow("units") << int(TRangeMode::Units) << QList<int>{0, 0, 1, 1, 1}
                           << QList<double>{-60, 110, -60, 110, -900, 4, -900, 4, -900, 4};
    // Channel: each chart keeps its own range, the computed one its samples' -900..4.
    QTest::newRow("channel") << int(TRangeMode::Channel) << QList<int>{0, 1, 2, 3, 4}
                             << QList<double>{-60, 110, -50, 40, -2, 3, -900, 4, -900, 4};
}

void TestAFrame::RangeModes() {
    QFETCH(int, mode);
    QFETCH(QList<int>, groups);
    QFETCH(QList<double>, ranges);
    TSampleStore store;
    SetTimes(store, 3, 1000);
    const TAnalog ua = MakeAnalog(1, QStringLiteral("Ua"), QString(), QStringLiteral("kV"));
    const TAnalog ub = MakeAnalog(2, QStringLiteral("Ub"), QString(), QStringLiteral("KV "));
    const TAnalog ia = MakeAnalog(3, QStringLiteral("Ia"), QString(), QStringLiteral(" a "));
    const TAnalog ib = MakeAnalog(4, QStringLiteral("Ib"), QString(), QStringLiteral("A"));
    AddAnalog(store, ua, {-60, 110, 0});
    AddAnalog(store, ub, {-50, 40, 0});
    AddAnalog(store, ia, {-2, 3, 0});
    AddAnalog(store, ib, {-900, 4, 0});
    TMaster master(0, 2);
    TAFrameList list;
    list.AddCharts({ua, ub, ia, ib}, master.Chart.BottomAxis(), 50, {}, 80);
    list.AfterAllDataLoad(store);
    // The mode is set before the computed chart exists, so that chart must join the right group
    // when it is added later.
    list.SetRangeMode(static_cast<TRangeMode>(mode));
    // A computed chart in A, its samples given as the formulas give them, joins the group of its units.
    TAnalog computed = MakeAnalog(5, QStringLiteral("I0"), QString(), QStringLiteral("A"));
    list.AddCharts({computed}, master.Chart.BottomAxis(), 50, {}, 80);
    TSampleStore samples;
    SetTimes(samples, 3, 1000);
    AddAnalog(samples, computed, {1, -900, 4});
    // The computed chart gets its column from a separate store. GetYMinMaxFromAllCht then
    // recomputes the full range, and YZoomReset applies it to every group.
    list.ChtList.last()->SetColumn(samples, samples.Analog[0]);
    list.GetYMinMaxFromAllCht(list.fMin0, list.fMax0);
    list.YZoomReset();

    // Each chart's expected range is its group range times the zoom factor, clipped by the limit.
    // For -900 after one zoom in and two zoom outs: max(-900 · 1.152, -900 · 1) = -900.
    auto check = [&](double Factor, double Limit) {
        for (qsizetype i = 0; i < list.ChtList.size(); ++i) {
            const double lo = std::max(ranges[2 * i] * Factor, ranges[2 * i] * Limit);
            const double hi = std::min(ranges[2 * i + 1] * Factor, ranges[2 * i + 1] * Limit);
            const TChartAxis* axis = list.ChtList[i]->cht->LeftAxis();
            QVERIFY2(
                std::abs(axis->Minimum() - lo) < 1e-9 && std::abs(axis->Maximum() - hi) < 1e-9,
                qPrintable(
                    QStringLiteral("chart %1: %2 ... %3").arg(i).arg(axis->Minimum()).arg(axis->Maximum())));
        }
    };
    check(1, 1);
    for (qsizetype i = 0; i < list.ChtList.size(); ++i) QCOMPARE(list.RangeGroup(int(i)), groups[i]);
    // Zoom acts on every group about its own range, never beyond it.
    list.YZoomIn();
    check(0.8, 0.8);
    list.YZoomOut();
    list.YZoomOut();
    // 0.8 · 1.2 · 1.2 = 1.152 exceeds 1, so every group ends at its full range again.
    check(0.8 * 1.2 * 1.2, 1);
    list.YZoomReset();
    check(1, 1);
}

void TestAFrame::SortByName_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("sorted");
    // Each expected order is the order of the characters' codes: "Ia2" before "Ib" ('a' < 'b'),
    // 'A' before 'a', and Latin before Cyrillic.
    QTest::newRow("digit before letter") << QStringList{"Ib", "Ia2"} << QStringList{"Ia2", "Ib"};
    QTest::newRow("upper case before lower case")
        << QStringList{"ia", "Ub", "IA", "Ia"} << QStringList{"IA", "Ia", "Ub", "ia"};
    QTest::newRow("Latin before Cyrillic")
        << QStringList{QStringLiteral("Ток"), "za", QStringLiteral("Ua"), QStringLiteral("Ёж"), "A"}
        << QStringList{"A", "Ua", "za", QStringLiteral("Ёж"), QStringLiteral("Ток")};
}

void TestAFrame::SortByName() {
    QFETCH(QStringList, names);
    QFETCH(QStringList, sorted);
    TMaster master(0, 1);
    TAFrameList list;
    std::vector<TAnalog> info;
    for (qsizetype i = 0; i < names.size(); ++i)
        info.push_back(MakeAnalog(static_cast<std::uint32_t>(i + 1), names[i]));
    // Frames 60 px high, so in the default order the second stands at y = 60.
    list.AddCharts(info, master.Chart.BottomAxis(), 50, {}, 60);
    // The list is sized and shown so that RePainChtList lays the frames out and their y positions
    // can be compared.
    list.resize(400, 2000);
    list.show();
    list.SortDisplayList();
    list.RePainChtList();
    QStringList got;
    int lastTop = -1;
    for (qsizetype i = 0; i < list.DisplayList.size(); ++i) {
        TAFrame1* frame = list.DisplayList[i];
        got << frame->Info.ch_id;
        // Each frame's tag is its display position, and the frames stand strictly one below the
        // other.
        QCOMPARE(frame->Tag, static_cast<int>(i));
        QVERIFY(frame->y() > lastTop);
        lastTop = frame->y();
    }
    QCOMPARE(got, sorted);
    list.SortDisplayListDefault();
    list.RePainChtList();
    // Default sorting restores the creation order, with the frames stacked from y = 0 in steps of
    // 60.
    QCOMPARE(list.DisplayList, list.ChtList);
    QCOMPARE(list.ChtList[0]->y(), 0);
    QCOMPARE(list.ChtList[1]->y(), 60);
}

// Object names are "frmA" plus the channel number, with "_2" added when that number is already
// taken. Channel 1 twice gives frmA1 and frmA1_2, and the computed channel numbered 2 gives
// frmA2_2.
void TestAFrame::UniqueFrameNames() {
    TMaster master(0, 1);
    TAFrameList list;
    list.AddCharts({MakeAnalog(1, "U1"), MakeAnalog(2, "U2"), MakeAnalog(1, "U1b")},
                   master.Chart.BottomAxis(), 50, {}, 60);
    // A computed channel numbered like an existing one.
    list.AddCharts({MakeAnalog(2, "F")}, master.Chart.BottomAxis(), 50, {}, 60);
    QStringList names;
    for (TAFrame1* frame : list.ChtList) names << frame->objectName();
    QCOMPARE(names, QStringList({"frmA1", "frmA2", "frmA1_2", "frmA2_2"}));
    // The suffixed name is the one findChild finds in the container, and it leads to the third
    // frame.
    QCOMPARE(list.Container()->findChild<TAFrame1*>("frmA1_2"), list.ChtList[2]);
}

void TestAFrame::HarmonicCurves() {
    TSampleStore store;
    SetTimes(store, 40, 1000);
    // A constant 5 over 40 samples, two periods at 50 Hz and 1000 samples a second.
    AddAnalog(store, MakeAnalog(1, "U1"), std::vector<std::int32_t>(40, 5));
    TMaster master(0, 40);
    TAFrameList list;
    list.AddCharts({MakeAnalog(1, "U1")}, master.Chart.BottomAxis(), 50, {}, 60);
    list.AfterAllDataLoad(store);
    TAFrame1* frame = list.ChtList[0];
    // Before any measurement is bound, no harmonic curve and no angle series is shown.
    for (int h : {1, 2, 3, 5}) QVERIFY(!frame->HarmonicSeries(h)->Active());
    QVERIFY(!frame->SAngle->Active());
    std::vector<TMeasureSeries> series;
    // Only harmonic 2 computed: the others stay empty.
    ComputeMeasureSeries(store, 50, {0}, mkCurrent2, series);
    list.BindMeasureSeries(0, series[0]);
    QCOMPARE(frame->SCurrent2->Count(), 40);
    QCOMPARE(frame->SCurrent1->Count(), 0);
    // Showing harmonic 2 activates only its series; the others stay inactive.
    list.SetHarmonicVisible(2, true);
    QVERIFY(frame->SCurrent2->Active());
    QVERIFY(!frame->SCurrent1->Active());
    list.SetHarmonicVisible(2, false);
    QVERIFY(!frame->SCurrent2->Active());
    // New samples drop series of the old ones.
    list.AfterAllDataLoad(store);
    QCOMPARE(frame->SCurrent2->Count(), 0);
}

// The moc include that follows is needed because TestAFrame is a Q_OBJECT class declared in this
// source file.
WAVELOOK_REGISTER_TEST(TestAFrame)
#include "tst_aframe.moc"
