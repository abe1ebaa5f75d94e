/*
 * Tests the chart kit on its own: axis ranges and their copying, the value-to-pixel mapping and
 * its inverse, and bottom axes bound to another chart's. It also covers series storage with gap
 * points and external sources, the cursor's nearest-point search, min/max decimation into pixel
 * columns, and the band, line and scroll-bar tools. The zoom rectangle with undo, panning and
 * rendered pictures are checked too. Most tests build a TChart, set its size, margins and axis
 * ranges, and attach series and tools with SetParentChart. They then compare computed pixels,
 * pixels of an image drawn by Render, or counts of callbacks fired by mouse input. Tests using
 * QTest's mouse functions first show the chart and wait for it to be exposed; the rest send events
 * directly or draw off-screen.
 */
#include "TChart.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

// Lets std::vector<double> be a QtTest column type.
Q_DECLARE_METATYPE(std::vector<double>)

namespace {

// Plain columns with a switch for the sortedness the source reports, so the same points can be searched
// both ways.
class TColumnsSource : public TSeriesSource {
public:
    // Xs, Ys and Nulls are parallel by index; Nulls may be left empty, meaning no gaps.
    std::vector<double> Xs, Ys;
    std::vector<unsigned char> Nulls;
    bool Sorted = true;
    int Count() const override { return static_cast<int>(Xs.size()); }
    double X(int i) const override { return Xs[static_cast<size_t>(i)]; }
    double Y(int i) const override { return Ys[static_cast<size_t>(i)]; }
    // A non-zero Nulls entry marks a gap.
    bool IsNull(int i) const override { return !Nulls.empty() && Nulls[static_cast<size_t>(i)]; }
    // Reports Sorted whatever the real order of Xs.
    bool XSorted() const override { return Sorted; }
};

// A mouse event straight to the chart, with the buttons held during a drag.
void SendMouse(TChart& Chart, QEvent::Type Type, const QPoint& Pos, Qt::MouseButton Button,
               Qt::MouseButtons Buttons) {
    // Local and global positions both given; Button is the button that changed, Buttons those held
    // after the event.
    QMouseEvent e(Type, QPointF(Pos), Chart.mapToGlobal(QPointF(Pos)), Button, Buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&Chart, &e);
}

void Drag(TChart& Chart, Qt::MouseButton Button, const QPoint& From, const QPoint& To) {
    // Press, a move halfway, a move to the end and release, like a short real drag; the release
    // reports no buttons held.
    SendMouse(Chart, QEvent::MouseButtonPress, From, Button, Button);
    SendMouse(Chart, QEvent::MouseMove, (From + To) / 2, Qt::NoButton, Button);
    SendMouse(Chart, QEvent::MouseMove, To, Qt::NoButton, Button);
    SendMouse(Chart, QEvent::MouseButtonRelease, To, Button, Qt::NoButton);
}

// A square chart without axis labels, both axes 0 ... 100.
void SetupSquare(TChart& Chart) {
    // 210 pixels less two 5-pixel margins leaves 200 for 100 units: 2 pixels per unit.
    Chart.resize(210, 210);
    Chart.SetMarginLeft(5);
    Chart.SetMarginRight(5);
    Chart.SetMarginTop(5);
    Chart.SetMarginBottom(5);
    Chart.LeftAxis()->SetVisible(false);
    Chart.BottomAxis()->SetVisible(false);
    Chart.LeftAxis()->SetMinMax(0, 100);
    Chart.BottomAxis()->SetMinMax(0, 100);
}

QImage Render(TChart& Chart) {
    // Starting from black lets any pixel the chart leaves unpainted show up in the comparisons.
    QImage img(Chart.size(), QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    // Drawn into a rectangle of the widget's own size, so nothing is scaled.
    Chart.Draw(p, img.rect());
    return img;
}

} // namespace

class TestChartKit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void AxisMinMaxOrder_data();
    void AxisMinMaxOrder();
    void AxisAssign();
    void RoundTrip_data();
    void RoundTrip();
    void BoundChartSamePixel_data();
    void BoundChartSamePixel();
    void BoundChartRepaintsOnMasterChange();
    void EmptyRangeNoDivision();
    void SeriesBasics();
    void NearestPoint_data();
    void NearestPoint();
    void GapPointsNotDrawn();
    void DecimationMatchesScan_data();
    void DecimationMatchesScan();
    void BandDrag_data();
    void BandDrag();
    void LineDrag();
    void ClickAndScroll();
    void RenderLook();
    void ZoomRectangleAndUndo();
    void MiddleButtonPans();
    void DotPoints();
    void SubnormalRangeMapsToMiddle();
};

// Operations: (which end: 0 minimum / 1 maximum, value), applied in order.
void TestChartKit::AxisMinMaxOrder_data() {
    QTest::addColumn<std::vector<double>>("ops");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    // Ops are read in pairs (end, value): 0 2 sets the minimum to 2, then 1 8 the maximum to 8.
    QTest::newRow("min then max") << std::vector<double>{0, 2, 1, 8} << 2.0 << 8.0;
    QTest::newRow("max then min") << std::vector<double>{1, 8, 0, 2} << 2.0 << 8.0;
    // A minimum of 20 above the maximum 10 lifts the maximum to 20.
    QTest::newRow("min beyond max pushes max") << std::vector<double>{0, 20} << 20.0 << 20.0;
    // A maximum of -5 below the minimum 0 lowers the minimum to -5.
    QTest::newRow("max below min pushes min") << std::vector<double>{1, -5} << -5.0 << -5.0;
    // Minimum 20 lifts the maximum, then maximum 30, minimum 0, maximum 10: each step keeps the
    // order and the axis ends at 0 ... 10.
    QTest::newRow("either order reaches a new range")
        << std::vector<double>{0, 20, 1, 30, 0, 0, 1, 10} << 0.0 << 10.0;
    // The NaN minimum is dropped and 1 ... 3 stays.
    QTest::newRow("non-finite ignored")
        << std::vector<double>{0, 1, 1, 3, 0, std::numeric_limits<double>::quiet_NaN()} << 1.0 << 3.0;
}

void TestChartKit::AxisMinMaxOrder() {
    QFETCH(std::vector<double>, ops);
    TChart c;
    TChartAxis* a = c.BottomAxis();
    a->SetMinMax(0, 10);
    for (size_t i = 0; i + 1 < ops.size(); i += 2) {
        if (ops[i] == 0)
            a->SetMinimum(ops[i + 1]);
        else
            a->SetMaximum(ops[i + 1]);
        // After every single step the minimum may not exceed the maximum.
        QVERIFY(a->Minimum() <= a->Maximum());
    }
    QFETCH(double, min);
    QFETCH(double, max);
    QCOMPARE(a->Minimum(), min);
    QCOMPARE(a->Maximum(), max);
    // Ends set by hand leave the axis non-automatic.
    QVERIFY(!a->Automatic());
}

void TestChartKit::AxisAssign() {
    TChart a, b;
    a.BottomAxis()->SetMinMax(-3, 7);
    a.BottomAxis()->SetMinimumOffset(50);
    a.BottomAxis()->SetMaximumOffset(40);
    a.BottomAxis()->SetIncrement(1);
    a.BottomAxis()->SetGridStyle(Qt::DotLine);
    a.BottomAxis()->SetLabels(false);
    // Copies range, offsets, increment, grid style and the label flag.
    b.BottomAxis()->Assign(*a.BottomAxis());
    QCOMPARE(b.BottomAxis()->Minimum(), -3.0);
    QCOMPARE(b.BottomAxis()->Maximum(), 7.0);
    QCOMPARE(b.BottomAxis()->MinimumOffset(), 50);
    QCOMPARE(b.BottomAxis()->MaximumOffset(), 40);
    QCOMPARE(b.BottomAxis()->Increment(), 1.0);
    QCOMPARE(b.BottomAxis()->GridStyle(), Qt::DotLine);
    QVERIFY(!b.BottomAxis()->Labels());
    // A copy, not a binding.
    a.BottomAxis()->SetMaximum(100);
    QCOMPARE(b.BottomAxis()->Maximum(), 7.0);
}

void TestChartKit::RoundTrip_data() {
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("offset");
    QTest::newRow("time axis") << true << -100.0 << 400.0 << 50;
    QTest::newRow("value axis") << false << -2.5 << 2.5 << 10;
    QTest::newRow("tiny range") << true << 1.0 << 1.000001 << 0;
}

void TestChartKit::RoundTrip() {
    QFETCH(bool, horizontal);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(int, offset);
    TChart c;
    c.resize(800, 300);
    TChartAxis* a = horizontal ? c.BottomAxis() : c.LeftAxis();
    a->SetMinMax(min, max);
    a->SetMinimumOffset(offset);
    a->SetMaximumOffset(offset);
    const QRect plot = c.ChartRect();
    // Offsets move the ends inward; on the vertical axis values grow upward, so the minimum sits
    // offset pixels above the plot's bottom.
    QCOMPARE(a->CalcPosValue(min), horizontal ? plot.left() + offset : plot.bottom() - offset);
    QCOMPARE(a->CalcPosValue(max), horizontal ? plot.right() - offset : plot.top() + offset);
    const int first = std::min(a->CalcPosValue(min), a->CalcPosValue(max));
    const int last = std::max(a->CalcPosValue(min), a->CalcPosValue(max));
    // Every pixel from end to end must map to a value that maps back to the same pixel, even on
    // the 1e-6-wide range.
    for (int px = first; px <= last; ++px) QCOMPARE(a->CalcPosValue(a->CalcPosPoint(px)), px);
}

void TestChartKit::BoundChartSamePixel_data() {
    QTest::addColumn<int>("masterWidth");
    QTest::addColumn<int>("boundWidth");
    QTest::addColumn<int>("boundMarginLeft");
    QTest::addColumn<bool>("boundLabels");
    // Different widths, margins and label settings must not change where a value lands.
    QTest::newRow("same size") << 900 << 900 << 224 << false;
    QTest::newRow("narrower bound chart") << 900 << 600 << 150 << true;
    QTest::newRow("wider bound chart") << 500 << 1200 << 10 << true;
}

void TestChartKit::BoundChartSamePixel() {
    QFETCH(int, masterWidth);
    QFETCH(int, boundWidth);
    QFETCH(int, boundMarginLeft);
    QFETCH(bool, boundLabels);
    TChart master, bound;
    master.resize(masterWidth, 49);
    // Set up like a time strip: 224/2 margins, 50-pixel offsets, range -100 ... 24.
    master.SetMarginLeft(224);
    master.SetMarginRight(2);
    master.LeftAxis()->SetVisible(false);
    master.BottomAxis()->SetMinMax(-100, 24);
    master.BottomAxis()->SetMinimumOffset(50);
    master.BottomAxis()->SetMaximumOffset(50);
    bound.resize(boundWidth, 120);
    bound.SetMarginLeft(boundMarginLeft);
    bound.LeftAxis()->SetLabels(boundLabels);
    // This 0 ... 1 range is replaced by the master's on binding.
    bound.BottomAxis()->SetMinMax(0, 1);
    bound.BottomAxis()->BindTo(master.BottomAxis());
    QCOMPARE(bound.BottomAxis()->Minimum(), -100.0);
    QCOMPARE(bound.BottomAxis()->Maximum(), 24.0);
    for (double v : {-100.0, -37.25, 0.0, 3.5, 24.0}) {
        QCOMPARE(bound.BottomAxis()->CalcXPosValue(v), master.BottomAxis()->CalcXPosValue(v));
        QCOMPARE(bound.BottomAxis()->CalcPosPoint(master.BottomAxis()->CalcXPosValue(v)),
                 master.BottomAxis()->CalcPosPoint(master.BottomAxis()->CalcXPosValue(v)));
    }
    // A series of the bound chart drawn on the master's axis lands on the master's pixels too.
    TFastLineSeries s;
    s.SetParentChart(&bound);
    // On the master's axis, the bound chart's point takes the master's pixel.
    s.SetCustomHorizAxis(master.BottomAxis());
    s.AddXY(3.5, 0);
    QCOMPARE(s.CalcXPos(0), master.BottomAxis()->CalcXPosValue(3.5));
    // The master's new range reaches the bound axis at once.
    master.BottomAxis()->SetMaximum(400);
    QCOMPARE(bound.BottomAxis()->CalcXPosValue(400), master.BottomAxis()->CalcXPosValue(400));
    // The new maximum lands on the plot's right edge less the 50-pixel offset.
    QCOMPARE(master.BottomAxis()->CalcXPosValue(400), master.ChartRect().right() - 50);
}

void TestChartKit::BoundChartRepaintsOnMasterChange() {
    TChart master, bound;
    master.resize(400, 50);
    bound.resize(400, 80);
    master.show();
    bound.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bound));
    bound.BottomAxis()->BindTo(master.BottomAxis());
    int paints = 0;
    bound.OnAfterDraw = [&](TCustomChart*, QPainter&) { ++paints; };
    // The wait lets the first paints finish before the count is reset, so only a repaint caused by
    // the range change counts.
    QTest::qWait(20);
    paints = 0;
    master.BottomAxis()->SetMinMax(5, 50);
    // QTRY_VERIFY keeps processing events until the bound chart paints or the timeout passes.
    QTRY_VERIFY(paints > 0);
}

void TestChartKit::EmptyRangeNoDivision() {
    TChart c;
    c.resize(10, 10);
    c.SetMarginLeft(30); // margins wider than the widget
    // Minimum equals maximum, so the range has no width.
    c.BottomAxis()->SetMinMax(5, 5);
    TFastLineSeries s;
    s.SetParentChart(&c);
    s.AddXY(5, 1);
    s.AddXY(5, 2);
    // The plot keeps at least one pixel though the margins exceed the widget.
    QVERIFY(c.ChartRect().width() >= 1);
    const int p = c.BottomAxis()->CalcXPosValue(123);
    // With an empty range every value maps to the same pixel, and that pixel maps back to 5.
    QCOMPARE(p, c.BottomAxis()->CalcXPosValue(5));
    QCOMPARE(c.BottomAxis()->CalcPosPoint(p), 5.0);
    Render(c); // nothing to assert beyond not crashing under the sanitizers
}

void TestChartKit::SeriesBasics() {
    TChart c;
    TFastLineSeries s;
    s.SetParentChart(&c);
    // AddXY and AddNullXY return the new point's index.
    QCOMPARE(s.AddXY(1, 10), 0);
    QCOMPARE(s.AddNullXY(2, 99), 1);
    QCOMPARE(s.AddXY(3, -4), 2);
    QCOMPARE(s.Count(), 3);
    QVERIFY(s.IsNull(1));
    QCOMPARE(s.YValue(1), 99.0); // a gap keeps its raw value
    QCOMPARE(s.MinYValue(), -4.0);
    QCOMPARE(s.MaxYValue(), 99.0); // gap points count in the extremes
    s.SetYValue(2, -8);
    QCOMPARE(s.MinYValue(), -8.0);
    s.SetXValue(0, 5); // breaks the order
    QVERIFY(!s.Source().XSorted());
    // The X values are now 5, 2, 3.
    QCOMPARE(s.MinXValue(), 2.0);
    QCOMPARE(s.MaxXValue(), 5.0);
    auto ext = std::make_shared<TColumnsSource>();
    ext->Xs = {0, 1};
    ext->Ys = {7, 8};
    // The external source replaces the stored points.
    s.SetSource(ext);
    QCOMPARE(s.Count(), 2);
    QCOMPARE(s.AddXY(2, 9), -1); // the external source is read-only
    QCOMPARE(s.MaxYValue(), 8.0);
    // Clear also drops the external source.
    s.Clear();
    QCOMPARE(s.Count(), 0);
    QVERIFY(!s.HasExternalSource());
}

void TestChartKit::NearestPoint_data() {
    QTest::addColumn<std::vector<double>>("xs");
    QTest::addColumn<double>("axisMin");
    QTest::addColumn<double>("axisMax");
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("expected");
    const std::vector<double> grid{0, 1, 2, 3, 4, 5};
    QTest::newRow("exact") << grid << 0.0 << 5.0 << 3.0 << 3;
    // 2.5 is 0.5 from both 2 and 3; the earlier wins.
    QTest::newRow("halfway goes to the earlier") << grid << 0.0 << 5.0 << 2.5 << 2;
    QTest::newRow("nearer right") << grid << 0.0 << 5.0 << 2.6 << 3;
    QTest::newRow("before all") << grid << -10.0 << 5.0 << -7.0 << 0;
    QTest::newRow("after all") << grid << 0.0 << 50.0 << 9.0 << 5;
    // With the view at 2 ... 3 only indexes 2 and 3 count; 0 is nearest to 2.
    QTest::newRow("outside the view is ignored") << grid << 2.0 << 3.0 << 0.0 << 2;
    // 4.9 is nearest to 5, outside the view, so 3 is returned.
    QTest::newRow("only visible on the right") << grid << 2.0 << 3.0 << 4.9 << 3;
    // No point lies in 10 ... 20.
    QTest::newRow("nothing visible") << grid << 10.0 << 20.0 << 12.0 << -1;
    // Three points at 1; the first of them, index 1, is returned.
    QTest::newRow("duplicates: first of the run")
        << std::vector<double>{0, 1, 1, 1, 2} << 0.0 << 2.0 << 1.2 << 1;
    // Both 2s are 0.5 from 1.5 while 0 is 1.5 away; the first 2, index 1, wins.
    QTest::newRow("duplicates right of the value")
        << std::vector<double>{0, 2, 2, 3} << 0.0 << 3.0 << 1.5 << 1;
    QTest::newRow("empty") << std::vector<double>{} << 0.0 << 1.0 << 0.5 << -1;
}

void TestChartKit::NearestPoint() {
    QFETCH(std::vector<double>, xs);
    QFETCH(double, axisMin);
    QFETCH(double, axisMax);
    QFETCH(double, x);
    QFETCH(int, expected);
    // Both search ways must give the same index.
    for (bool sorted : {true, false}) {
        TChart c;
        c.BottomAxis()->SetMinMax(axisMin, axisMax);
        TFastLineSeries s;
        s.SetParentChart(&c);
        auto src = std::make_shared<TColumnsSource>();
        src->Xs = xs;
        src->Ys.assign(xs.size(), 0.0);
        src->Sorted = sorted; // the same points, searched by bisection or by a scan
        s.SetSource(src);
        TCursorTool cursor;
        cursor.SetParentChart(&c);
        cursor.SetSeries(&s);
        // The cursor's X value is the point searched around.
        cursor.SetXValue(x);
        QCOMPARE(cursor.NearestPoint(), expected);
    }
}

void TestChartKit::GapPointsNotDrawn() {
    TChart c;
    c.resize(300, 200);
    c.LeftAxis()->SetMinMax(0, 10);
    c.BottomAxis()->SetMinMax(0, 4);
    c.LeftAxis()->SetGridVisible(false);
    c.BottomAxis()->SetGridVisible(false);
    TFastLineSeries s;
    s.SetParentChart(&c);
    s.SetSeriesColor(Qt::red);
    s.AddXY(0, 2);
    s.AddXY(1, 2);
    // A gap with raw value 9, far above its neighbours at 2.
    s.AddNullXY(2, 9);
    s.AddXY(3, 2);
    s.AddXY(4, 2);
    const QImage img = Render(c);
    const int y2 = c.LeftAxis()->CalcYPosValue(2);
    const int y9 = c.LeftAxis()->CalcYPosValue(9);
    const QRgb red = qRgb(255, 0, 0);
    const int x0 = c.BottomAxis()->CalcXPosValue(0), x1 = c.BottomAxis()->CalcXPosValue(1);
    const int x3 = c.BottomAxis()->CalcXPosValue(3), x4 = c.BottomAxis()->CalcXPosValue(4);
    // The segments 0-1 and 3-4 are drawn, so their midpoints are red.
    QCOMPARE(img.pixel((x0 + x1) / 2, y2), red);
    QCOMPARE(img.pixel((x3 + x4) / 2, y2), red);
    // Between the neighbours of the gap nothing is drawn: no bridge at y = 2, no spike towards y = 9.
    for (int x = x1 + 1; x < x3; ++x)
        for (int y = y9 - 1; y <= y2 + 1; ++y)
            QVERIFY2(img.pixel(x, y) != red, qPrintable(QString("x=%1 y=%2").arg(x).arg(y)));
}

void TestChartKit::DecimationMatchesScan_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<int>("gapEvery");
    // 200000 points over a plot about 500 pixels wide.
    QTest::newRow("whole, pyramid") << 200000 << 0.0 << 200000.0 << 0;
    // Every 37th point, point 0 included, is a gap.
    QTest::newRow("window, with gaps") << 200000 << 51234.5 << 58000.0 << 37;
    QTest::newRow("short, gaps, no pyramid") << 3000 << 0.0 << 3000.0 << 5;
}

void TestChartKit::DecimationMatchesScan() {
    QFETCH(int, count);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(int, gapEvery);
    // A fixed seed gives the same data on every run.
    std::mt19937 rng(12345);
    std::normal_distribution<double> noise(0, 1);
    auto src = std::make_shared<TColumnsSource>();
    double walk = 0;
    for (int i = 0; i < count; ++i) {
        walk += noise(rng);
        src->Xs.push_back(i);
        // A random walk plus noise gives each pixel column a spread of values.
        src->Ys.push_back(walk + 5 * noise(rng));
        src->Nulls.push_back(gapEvery > 0 && i % gapEvery == 0);
    }
    TChart c;
    c.resize(500, 300);
    c.BottomAxis()->SetMinMax(from, to);
    TFastLineSeries s;
    s.SetParentChart(&c);
    s.SetSeriesColor(Qt::blue);
    s.SetSource(src);
    // The value axis covers all points, so columns fit vertically.
    c.LeftAxis()->SetMinMax(s.MinYValue(), s.MaxYValue());
    int first = 0, last = 0;
    // Gives the first and last index in view.
    QVERIFY(s.VisibleRange(c.ChartRect(), first, last));
    // These counts must switch the series to decimation.
    QVERIFY(s.Decimates(first, last, c.ChartRect()));
    const std::vector<TLineColumn> columns = s.CalcColumns(first, last);
    // At most one column per plot pixel, plus two for columns past the plot edges.
    QVERIFY(columns.size() <= size_t(c.ChartRect().width() + 2));
    // Brute force: every point of the range into its pixel column.
    const TChartAxis* h = c.BottomAxis();
    size_t k = 0;
    for (const TLineColumn& col : columns) {
        double mn = std::numeric_limits<double>::infinity(), mx = -mn;
        for (int i = col.First; i <= col.Last; ++i) {
            // Every point of a column maps to that column's pixel.
            QCOMPARE(h->CalcXPosValue(src->Xs[size_t(i)]), col.X);
            if (src->IsNull(i)) continue;
            mn = std::min(mn, src->Ys[size_t(i)]);
            mx = std::max(mx, src->Ys[size_t(i)]);
        }
        // A column has a value only if at least one of its points is not a gap.
        QCOMPARE(col.HasValue, mn <= mx);
        if (col.HasValue) {
            QCOMPARE(col.MinY, mn);
            QCOMPARE(col.MaxY, mx);
        }
        // Columns follow each other without gaps or overlaps in index.
        if (k > 0) QCOMPARE(col.First, columns[k - 1].Last + 1);
        ++k;
    }
    QCOMPARE(columns.front().First, first);
    QCOMPARE(columns.back().Last, last);
    // And the picture: each column inside the plot is painted from its lowest to its highest point.
    const QImage img = Render(c);
    const QRect plot = c.ChartRect();
    const QRgb blue = qRgb(0, 0, 255);
    for (const TLineColumn& col : columns) {
        // Columns without a value, or outside the plot, are not checked.
        if (!col.HasValue || col.X < plot.left() || col.X > plot.right()) continue;
        // Clipped to the plot; larger values lie higher, at smaller y.
        const int top = std::max(plot.top(), c.LeftAxis()->CalcYPosValue(col.MaxY));
        const int bottom = std::min(plot.bottom(), c.LeftAxis()->CalcYPosValue(col.MinY));
        for (int y = top; y <= bottom; ++y) QCOMPARE(img.pixel(col.X, y), blue);
    }
}

void TestChartKit::BandDrag_data() {
    QTest::addColumn<double>("grabAt");
    QTest::addColumn<int>("dx");
    QTest::addColumn<double>("startAfter");
    QTest::addColumn<double>("endAfter");
    // Axis 0..100 over 400 pixels exactly: 4 pixels per unit.
    QTest::newRow("start edge") << 20.0 << -40 << 10.0 << 60.0;
    // End edge: 60 + 40 px = 70.
    QTest::newRow("end edge") << 60.0 << 40 << 20.0 << 70.0;
    // Inside the band, 20 px = 5 units moves both edges.
    QTest::newRow("whole band") << 40.0 << 20 << 25.0 << 65.0;
}

void TestChartKit::BandDrag() {
    QFETCH(double, grabAt);
    QFETCH(int, dx);
    TChart c;
    // 400 pixels for the axis, 10 + 10 margins and one for the plot's inclusive right edge.
    c.resize(400 + 21, 100);
    c.SetMarginLeft(10);
    c.SetMarginRight(10);
    c.LeftAxis()->SetVisible(false);
    c.BottomAxis()->SetVisible(false);
    c.BottomAxis()->SetMinMax(0, 100);
    TColorBandTool band;
    band.SetParentChart(&c);
    band.SetAxis(c.BottomAxis());
    band.SetStartValue(20);
    band.SetEndValue(60);
    int dragging = 0, resized = 0;
    band.OnDragging = [&](TColorBandTool*) { ++dragging; };
    band.OnResized = [&](TColorBandTool*) { ++resized; };
    bool clicked = false;
    c.OnClick = [&](TChart*, const QPoint&) { clicked = true; };
    c.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c));
    QCOMPARE(c.BottomAxis()->CalcXPosValue(100) - c.BottomAxis()->CalcXPosValue(0), 400);
    const QPoint at(c.BottomAxis()->CalcXPosValue(grabAt), c.ChartRect().center().y());
    QTest::mousePress(&c, Qt::LeftButton, {}, at);
    QTest::mouseMove(&c, at + QPoint(dx / 2, 0));
    QTest::mouseMove(&c, at + QPoint(dx, 0));
    // OnDragging fires on each move; OnResized only on release.
    QCOMPARE(dragging, 2);
    QCOMPARE(resized, 0);
    QTest::mouseRelease(&c, Qt::LeftButton, {}, at + QPoint(dx, 0));
    QCOMPARE(resized, 1);
    QFETCH(double, startAfter);
    QFETCH(double, endAfter);
    QCOMPARE(band.StartValue(), startAfter);
    QCOMPARE(band.EndValue(), endAfter);
    QVERIFY(!clicked); // a drag is not a click
}

void TestChartKit::LineDrag() {
    TChart c;
    c.resize(421, 100);
    c.SetMarginLeft(10);
    c.SetMarginRight(10);
    c.LeftAxis()->SetVisible(false);
    c.BottomAxis()->SetVisible(false);
    c.BottomAxis()->SetMinMax(0, 100);
    TColorLineTool line;
    line.SetParentChart(&c);
    line.SetAxis(c.BottomAxis());
    line.SetValue(50);
    line.SetPenWidth(2);
    line.SetTag(7);
    QList<double> steps;
    int ended = 0;
    line.OnDragLine = [&](TColorLineTool* l) { steps.append(l->Value()); };
    line.OnEndDragLine = [&](TColorLineTool*) { ++ended; };
    c.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c));
    const int y = c.ChartRect().center().y();
    // One pixel off the line's own column still grabs it.
    const QPoint at(c.BottomAxis()->CalcXPosValue(50) + 1, y);
    QTest::mousePress(&c, Qt::LeftButton, {}, at);
    QTest::mouseMove(&c, QPoint(c.BottomAxis()->CalcXPosValue(60), y));
    QTest::mouseMove(&c, QPoint(c.ChartRect().right() + 40, y)); // beyond the axis: held at its maximum
    QTest::mouseRelease(&c, Qt::LeftButton, {}, QPoint(c.ChartRect().right() + 40, y));
    // One OnDragLine per move: 60, then the axis maximum 100.
    QCOMPARE(steps, (QList<double>{60.0, 100.0}));
    QCOMPARE(ended, 1);
    QCOMPARE(line.Tag(), 7);
    // Stuck to an end of the axis, the line follows the axis range.
    line.SetStyle(TColorLineStyle::Minimum);
    c.BottomAxis()->SetMinimum(12);
    QCOMPARE(line.Value(), 12.0);
    line.SetStyle(TColorLineStyle::Maximum);
    // Maximum style puts the line on the plot's right edge.
    QCOMPARE(line.LinePos(), c.ChartRect().right());
    // Not draggable: the press goes to the chart as a click.
    line.SetAllowDrag(false);
    QPoint clickedAt;
    c.OnClick = [&](TChart*, const QPoint& p) { clickedAt = p; };
    const QPoint at2(line.LinePos(), y);
    QTest::mouseClick(&c, Qt::LeftButton, {}, at2);
    QCOMPARE(clickedAt, at2);
    // A click sends no end-of-drag, so the count stays 1.
    QCOMPARE(ended, 1);
}

void TestChartKit::ClickAndScroll() {
    TChart c;
    c.resize(300, 200);
    TFastLineSeries s;
    s.SetParentChart(&c);
    // Values 0 ... 100.
    for (int i = 0; i <= 10; ++i) s.AddXY(i, i * 10);
    c.LeftAxis()->SetMinMax(0, 50);
    TAxisScrollBarTool bar;
    bar.SetParentChart(&c);
    bar.SetAxis(c.LeftAxis());
    double lo = 0, hi = 0;
    // The bar's limits come from the series' value range.
    QVERIFY(bar.GetAxisLimits(c.LeftAxis(), lo, hi));
    QCOMPARE(lo, 0.0);
    QCOMPARE(hi, 100.0);
    QCOMPARE(bar.Position(), 1000); // the lowest values are in view
    // Position 0 shows the highest values with the 50-unit window kept: 50 ... 100.
    bar.SetPosition(0);
    QCOMPARE(c.LeftAxis()->Minimum(), 50.0);
    QCOMPARE(c.LeftAxis()->Maximum(), 100.0);
    // OnAllowScroll can refuse.
    c.OnAllowScroll = [](TChartAxis*, double& min, double&, bool& allow) { allow = min >= 40; };
    // Position 1000 asks for minimum 0 and is refused; the axis stays at 50.
    bar.SetPosition(1000);
    QCOMPARE(c.LeftAxis()->Minimum(), 50.0);
    // The minimum is 50 - 50 × position / 1000: position 200 gives 40 ... 90, which is allowed.
    bar.SetPosition(200);
    QCOMPARE(c.LeftAxis()->Maximum(), 90.0);
    // The bar sits left of the value labels, which sit left of the plot.
    QVERIFY(bar.BarRect().right() < c.ChartRect().left());
}

void TestChartKit::RenderLook() {
    TChart master, bound;
    // Set up like a time strip: 224-pixel label margin, -100 ... 300 ms.
    master.resize(900, 49);
    master.SetMarginLeft(224);
    master.SetMarginRight(2);
    master.SetMarginTop(2);
    master.LeftAxis()->SetVisible(false);
    master.BottomAxis()->SetMinMax(-100, 300);
    master.BottomAxis()->SetIncrement(1);
    master.BottomAxis()->SetMinimumOffset(50);
    master.BottomAxis()->SetMaximumOffset(50);
    TColorLineTool cursor;
    cursor.SetParentChart(&master);
    cursor.SetAxis(master.BottomAxis());
    cursor.SetColor(Qt::red);
    cursor.SetPenWidth(2);
    cursor.SetValue(0);
    cursor.SetText("0");
    TAnnotationTool minTime;
    minTime.SetParentChart(&master);
    minTime.SetLeft(5);
    minTime.SetTop(10);
    minTime.SetTransparent(true);
    minTime.SetFrameVisible(false);
    minTime.SetText(QString::fromUtf8("Tмин  = 2024/01/02 10:11:12 345"));

    bound.resize(900, 160);
    bound.SetMarginLeft(150);
    bound.SetMarginRight(2);
    bound.SetMarginTop(2);
    bound.SetMarginBottom(0);
    bound.BottomAxis()->SetVisible(false);
    // The bound chart takes its bottom axis from the master.
    bound.BottomAxis()->BindTo(master.BottomAxis());
    bound.LeftAxis()->SetMinMax(-120, 120);
    bound.LeftAxis()->SetMinimumOffset(10);
    bound.LeftAxis()->SetMaximumOffset(10);
    bound.LeftAxis()->SetLabelsSize(50);
    TFastLineSeries wave;
    wave.SetParentChart(&bound);
    wave.SetCustomHorizAxis(master.BottomAxis());
    wave.SetSeriesColor(QColor(0, 128, 0));
    // Every 0.25 ms from -100 to 300 ms, a 50 Hz sine of amplitude 100, halved after 0; points
    // between 40 and 45 ms are gaps with raw value 1e6.
    for (int i = -100000; i <= 300000; i += 250) {
        const double t = i / 1000.0;
        if (t > 40 && t < 45)
            wave.AddNullXY(t, 1e6);
        else
            wave.AddXY(t, 100 * std::sin(2 * M_PI * 50 * t / 1000) * (t > 0 ? 0.5 : 1));
    }
    TColorBandTool band;
    band.SetParentChart(&bound);
    band.SetAxis(master.BottomAxis());
    band.SetStartValue(100);
    band.SetEndValue(150);
    TColorLineTool boundCursor;
    boundCursor.SetParentChart(&bound);
    boundCursor.SetAxis(master.BottomAxis());
    boundCursor.SetColor(Qt::red);
    boundCursor.SetPenWidth(2);
    boundCursor.SetValue(0);
    TAnnotationTool caption, readout;
    caption.SetParentChart(&bound);
    caption.SetLeft(5);
    caption.SetTop(5);
    caption.SetWidth(130);
    caption.SetHeight(22);
    caption.SetBold(true);
    caption.SetFontHeight(13);
    caption.SetTextAlignment(Qt::AlignHCenter);
    caption.SetColor(QColor(199, 220, 252));
    caption.SetFrameVisible(false);
    caption.SetRoundedCorners(true);
    caption.SetText("Ia, A");
    readout.SetParentChart(&bound);
    readout.SetLeft(10);
    readout.SetTop(35);
    readout.SetFontHeight(13);
    readout.SetTransparent(true);
    readout.SetFrameVisible(false);
    readout.SetText(QString::fromUtf8("Y = 12.5\n\r∠ = 90.00\n\r|Y|1 = 70.71\n\r"));
    TAxisScrollBarTool bar;
    bar.SetParentChart(&bound);
    bar.SetAxis(bound.LeftAxis());

    TChart digital;
    digital.resize(900, 17);
    digital.SetMarginLeft(225);
    digital.SetMarginRight(2);
    digital.SetMarginTop(0);
    digital.SetMarginBottom(0);
    digital.BottomAxis()->SetVisible(false);
    digital.BottomAxis()->BindTo(master.BottomAxis());
    digital.LeftAxis()->SetMinMax(-1, 1);
    digital.LeftAxis()->SetMinimumOffset(2);
    digital.LeftAxis()->SetMaximumOffset(2);
    digital.LeftAxis()->SetLabels(false);
    digital.LeftAxis()->SetGridVisible(false);
    TAreaSeries area;
    area.SetParentChart(&digital);
    area.SetCustomHorizAxis(master.BottomAxis());
    // Steps as a digital strip builds them: both corners of every edge, closed at the end.
    for (double p : {-5.0, -5.0, 20.0, 20.0, 120.0, 120.0, 300.0, 300.0})
        area.AddXY(p, area.Count() % 4 == 1 || area.Count() % 4 == 2 ? 1 : -5);
    // The loop gives the values -5, 1, 1, -5, -5, 1, 1, -5: high from -5 to 20 ms and from 120 to
    // 300 ms, low at -5, below the axis's -1.
    TClipSeriesTool clip;
    clip.SetParentChart(&digital);
    clip.SetSeries(&area);
    TAnnotationTool name;
    name.SetParentChart(&digital);
    name.SetLeft(5);
    name.SetWidth(250);
    name.SetHeight(12);
    name.SetFontHeight(11);
    name.SetTransparent(true);
    name.SetFrameVisible(false);
    name.SetText("Discrete 1");

    // Three charts stacked in one image: bound at y 0, digital at 160, master at 177.
    QImage img(900, 49 + 160 + 17, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        bound.Draw(p, QRect(0, 0, 900, 160));
        digital.Draw(p, QRect(0, 160, 900, 17));
        master.Draw(p, QRect(0, 177, 900, 49));
    }
    const QString path = QDir::temp().filePath("chartkit_look.png");
    QVERIFY(img.save(path));
    qInfo("rendered %s", qPrintable(path));
    // The cursor stands on the same column in every chart.
    const int x = master.BottomAxis()->CalcXPosValue(0);
    // Row 100 lies in the bound chart; its cursor is red there too.
    QCOMPARE(QColor(img.pixel(x, 100)), QColor(Qt::red));
    QCOMPARE(QColor(img.pixel(x, 177 + master.ChartRect().center().y())), QColor(Qt::red));
    // A rectangle twice the widget's size scales the whole picture: the cursor lands on twice the column.
    QImage big(1800, 98, QImage::Format_RGB32);
    {
        QPainter p(&big);
        // The master drawn into 1800 × 98, twice its 900 × 49 size.
        master.Draw(p, big.rect());
    }
    QCOMPARE(QColor(big.pixel(2 * x + 1, 2 * master.ChartRect().center().y())), QColor(Qt::red));

    // Phasor-style picture: arrows, a circle, a diagonal cross, points.
    TChart round;
    round.resize(300, 300);
    round.SetAntiAlias(true);
    round.LeftAxis()->SetVisible(false);
    round.BottomAxis()->SetVisible(false);
    round.LeftAxis()->SetMinMax(-110, 110);
    round.BottomAxis()->SetMinMax(-110, 110);
    TChartShape circle, cross;
    circle.SetParentChart(&round);
    circle.SetBounds(-100, -100, 100, 100);
    circle.SetBrushColor(Qt::yellow);
    circle.SetTransparency(89);
    cross.SetParentChart(&round);
    cross.SetStyle(TChartShapeStyle::DiagCross);
    cross.SetPenStyle(Qt::DotLine);
    cross.SetBounds(-78, -78, 78, 78);
    TArrowSeries arrows;
    arrows.SetParentChart(&round);
    arrows.SetPenWidth(2);
    arrows.SetShowLabels(true);
    // AddArrow returns the new arrow's index.
    QCOMPARE(arrows.AddArrow(0, 0, 100, 0, "Ua", QColor(220, 180, 0)), 0);
    arrows.AddArrow(0, 0, -50, 86.6, "Ub", QColor(0, 128, 0));
    arrows.AddArrow(0, 0, -50, -86.6, "Uc", Qt::red);
    QCOMPARE(arrows.EndXValue(1), -50.0);
    QCOMPARE(arrows.EndYValues().at(2), -86.6);
    QCOMPARE(arrows.Label(2), QString("Uc"));
    TPointSeries points;
    points.SetParentChart(&round);
    points.AddXY(30, 30, Qt::blue);
    points.AddXY(-30, 30, Qt::magenta);
    QCOMPARE(points.PointColor(1), QColor(Qt::magenta));
    const QString path2 = QDir::temp().filePath("chartkit_round.png");
    QVERIFY(Render(round).save(path2));
}

void TestChartKit::ZoomRectangleAndUndo() {
    TChart c;
    SetupSquare(c);
    c.SetAllowZoom(true);
    // Only the right button draws the zoom rectangle.
    c.SetZoomButton(Qt::RightButton);
    int zooms = 0, undos = 0, clicks = 0;
    c.OnZoom = [&](TChart*) { ++zooms; };
    c.OnUndoZoom = [&](TChart*) { ++undos; };
    c.OnClick = [&](TChart*, const QPoint&) { ++clicks; };
    TChartAxis* x = c.BottomAxis();
    TChartAxis* y = c.LeftAxis();
    // From (20, 80) to (60, 30) in axis units: right and down on screen.
    const QPoint from(x->CalcXPosValue(20), y->CalcYPosValue(80));
    const QPoint to(x->CalcXPosValue(60), y->CalcYPosValue(30));
    // Another button does not zoom.
    Drag(c, Qt::LeftButton, from, to);
    QCOMPARE(x->Minimum(), 0.0);
    QCOMPARE(zooms, 0);
    Drag(c, Qt::RightButton, from, to);
    QCOMPARE(zooms, 1);
    QVERIFY(c.Zoomed());
    // Within one unit, as a pixel is 0.5 units.
    QVERIFY(std::abs(x->Minimum() - 20) < 1 && std::abs(x->Maximum() - 60) < 1);
    QVERIFY(std::abs(y->Minimum() - 30) < 1 && std::abs(y->Maximum() - 80) < 1);
    // A second zoom goes deeper; one drag to the left and up returns to the ranges before the first.
    Drag(c, Qt::RightButton, QPoint(20, 20), QPoint(120, 120));
    QCOMPARE(zooms, 2);
    Drag(c, Qt::RightButton, QPoint(120, 120), QPoint(20, 20));
    QCOMPARE(undos, 1);
    QVERIFY(!c.Zoomed());
    QCOMPARE(x->Minimum(), 0.0);
    QCOMPARE(x->Maximum(), 100.0);
    QCOMPARE(y->Minimum(), 0.0);
    QCOMPARE(y->Maximum(), 100.0);
    // A drag too short to mean a rectangle changes nothing, and no right-button press is a click.
    Drag(c, Qt::RightButton, QPoint(50, 50), QPoint(52, 52));
    QCOMPARE(zooms, 2);
    QCOMPARE(undos, 1);
    QCOMPARE(clicks, 0);
    QVERIFY(c.ZoomDragRect().isEmpty());
    // An automatic axis is automatic again after the undo.
    c.LeftAxis()->SetAutomatic(true);
    // Zooms directly from a pixel rectangle, which makes the axis manual.
    c.ZoomRect(QRect(20, 20, 50, 50));
    QVERIFY(!c.LeftAxis()->Automatic());
    c.UndoZoom();
    QVERIFY(c.LeftAxis()->Automatic());
}

void TestChartKit::MiddleButtonPans() {
    TChart c;
    SetupSquare(c);
    c.SetAllowPanning(TPanningMode::Both);
    c.SetScrollButton(Qt::MiddleButton);
    c.SetAllowZoom(true);
    c.SetZoomButton(Qt::RightButton);
    const QPoint from(100, 100);
    // 40 pixels are 20 units on each axis.
    Drag(c, Qt::MiddleButton, from, from + QPoint(-40, 40));
    // Dragging the picture left and down shows what lies right and up; 200 pixels hold 100 units.
    QVERIFY(std::abs(c.BottomAxis()->Minimum() - 20) < 1);
    QVERIFY(std::abs(c.BottomAxis()->Maximum() - 120) < 1);
    QVERIFY(std::abs(c.LeftAxis()->Minimum() - 20) < 1);
    // Panning does not count as a zoom.
    QVERIFY(!c.Zoomed());
    // The left button neither pans nor zooms.
    const double min = c.BottomAxis()->Minimum();
    Drag(c, Qt::LeftButton, from, from + QPoint(-40, 40));
    QCOMPARE(c.BottomAxis()->Minimum(), min);
}

void TestChartKit::DotPoints() {
    TChart c;
    SetupSquare(c);
    c.SetAntiAlias(true);
    c.SetFrameVisible(false);
    TPointSeries dots;
    dots.SetParentChart(&c);
    dots.SetPointerStyle(TPointerStyle::Dot);
    dots.Reserve(4);
    dots.AddXY(10, 10, Qt::red);
    dots.AddXY(50, 50, QColor(0, 128, 0));
    dots.AddXY(90, 90, Qt::red);
    // Points the axes cannot place, or outside the plot, are left out without harm.
    dots.AddXY(std::numeric_limits<double>::infinity(), 10, Qt::red);
    dots.AddXY(std::numeric_limits<double>::quiet_NaN(), 10, Qt::red);
    dots.AddXY(1e300, -1e300, Qt::red);
    const QImage img = Render(c);
    int red = 0, green = 0, other = 0;
    for (int j = 0; j < img.height(); ++j)
        for (int i = 0; i < img.width(); ++i) {
            const QColor p = img.pixelColor(i, j);
            if (p == QColor(Qt::red))
                ++red;
            else if (p == QColor(0, 128, 0))
                ++green;
            else if (p != QColor(Qt::white))
                ++other;
        }
    // Each dot is one pixel in exactly its colour: the two red ones in view and one green; the
    // three unplaceable points add nothing.
    QCOMPARE(red, 2);
    QCOMPARE(green, 1);
    // Every other pixel is white background.
    QCOMPARE(other, 0);
    QCOMPARE(img.pixelColor(c.BottomAxis()->CalcXPosValue(50), c.LeftAxis()->CalcYPosValue(50)),
             QColor(0, 128, 0));
    // Circles without their outline are drawn in the point's colour alone.
    dots.SetPointerStyle(TPointerStyle::Circle);
    dots.SetPointerPenVisible(false);
    dots.SetPointerSize(3);
    c.SetAntiAlias(false);
    const QImage circles = Render(c);
    // For a size-3 circle, 2 pixels right of its centre is still filled red.
    QCOMPARE(circles.pixelColor(c.BottomAxis()->CalcXPosValue(10) + 2, c.LeftAxis()->CalcYPosValue(10)),
             QColor(Qt::red));
}

void TestChartKit::SubnormalRangeMapsToMiddle() {
    TChart c;
    SetupSquare(c);
    // The smallest positive double, so the range is twice it.
    const double tiny = std::numeric_limits<double>::denorm_min();
    // SetupSquare left 0 ... 100; a maximum of tiny keeps 0 below it, then the minimum becomes
    // -tiny.
    c.BottomAxis()->SetMaximum(tiny);
    c.BottomAxis()->SetMinimum(-tiny);
    // The mapping of such a range must still give a pixel inside the widget.
    const int mid = c.BottomAxis()->CalcXPosValue(0);
    QVERIFY(mid > 0 && mid < c.width());
    QCOMPARE(c.BottomAxis()->CalcXPosValue(tiny), mid);
    // The inverse of that pixel stays finite.
    QVERIFY(std::isfinite(c.BottomAxis()->CalcPosPoint(mid)));
}

// Gives this test its own main().
QTEST_MAIN(TestChartKit)
#include "test_chartkit.moc"
