// Drawing cost of a long channel: a 1000-pixel chart showing a channel of 10^6 points read from external
// columns, whole and through a 1 % window, next to a plain QPainter polyline through every point.
#include "TChart.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

// At one point every 0.25 ms, the channel spans 0 to 249999.75 ms, ten thousand periods of 50 Hz.
constexpr int PointCount = 1000000;
constexpr int ChartWidth = 1000;
constexpr int ChartHeight = 300;

// Columns owned elsewhere (as a document's column store owns them); the series reads them in place.
struct TColumns {
    std::vector<double> Time;
    std::vector<double> Value;
};

// Serves the chart from the columns in place through a reference, so the columns must outlive the
// source; Channel() hands out a function-local static that does.
class TColumnSource final : public TSeriesSource {
public:
    explicit TColumnSource(const TColumns& Columns) : fColumns(Columns) {}
    int Count() const override { return static_cast<int>(fColumns.Time.size()); }
    double X(int Index) const override { return fColumns.Time[static_cast<size_t>(Index)]; }
    double Y(int Index) const override { return fColumns.Value[static_cast<size_t>(Index)]; }
    // Time rises with the index (i · 0.25), so the chart may search it by position.
    bool XSorted() const override { return true; }
    // Scans the half-open range From..To-1 in one pass; an empty range (From >= To) reports false
    // and leaves Min and Max untouched.
    bool MinMaxY(int From, int To, double& Min, double& Max) const override {
        if (From >= To) return false;
        const double* y = fColumns.Value.data();
        double mn = y[From], mx = y[From];
        for (int i = From + 1; i < To; ++i) {
            mn = std::min(mn, y[i]);
            mx = std::max(mx, y[i]);
        }
        Min = mn;
        Max = mx;
        return true;
    }

private:
    const TColumns& fColumns;
};

const TColumns& Channel() {
    // Built on the first call only; the fixed seed 7 gives the same noise every run, so timings
    // compare the same pixels.
    static const TColumns columns = [] {
        TColumns c;
        c.Time.resize(PointCount);
        c.Value.resize(PointCount);
        std::mt19937 rng(7);
        std::normal_distribution<double> noise(0, 3);
        for (int i = 0; i < PointCount; ++i) {
            const double t = i * 0.25; // 4 kHz, in ms
            c.Time[static_cast<size_t>(i)] = t;
            c.Value[static_cast<size_t>(i)] = 100 * std::sin(2 * M_PI * 50 * t / 1000) + noise(rng);
        }
        return c;
    }();
    return columns;
}

void DrawChannel(benchmark::State& State, double WindowFraction) {
    const TColumns& columns = Channel();
    TChart chart;
    chart.resize(ChartWidth, ChartHeight);
    TFastLineSeries series;
    series.SetParentChart(&chart);
    series.SetSeriesColor(QColor(0, 128, 0));
    series.SetSource(std::make_shared<TColumnSource>(columns));
    const double first = columns.Time.front(), last = columns.Time.back();
    // For a fraction of 1 the window starts at the first point; for 0.01 it starts at 0.3663 of
    // the span and covers 2500 ms, about 10000 points.
    const double start = first + (last - first) * 0.37 * (1 - WindowFraction);
    chart.BottomAxis()->SetMinMax(start, start + (last - first) * WindowFraction);
    // The vertical range comes from the whole series, so both benchmarks draw at the same scale.
    chart.LeftAxis()->SetMinMax(series.MinYValue(), series.MaxYValue());
    QImage image(ChartWidth, ChartHeight, QImage::Format_RGB32);
    {
        // The min/max pyramid is built once, on the first paint.
        QPainter p(&image);
        // Kept out of the timed loop so each iteration measures only a repeat paint.
        chart.Draw(p, image.rect());
    }
    for (auto _ : State) {
        QPainter p(&image);
        chart.Draw(p, image.rect());
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_WholeChannel(benchmark::State& State) {
    DrawChannel(State, 1.0);
}
void BM_OnePercentWindow(benchmark::State& State) {
    DrawChannel(State, 0.01);
}

void BM_PlainPolyline(benchmark::State& State) {
    const TColumns& columns = Channel();
    const double t0 = columns.Time.front(), t1 = columns.Time.back();
    QPolygonF polygon(PointCount);
    for (int i = 0; i < PointCount; ++i) {
        const auto k = static_cast<size_t>(i);
        // Time maps onto 0..999 px; 145 px (half the height less 5) stands for 115 units, room for
        // the sine's 100 plus the noise, so 100 lands at 150 − 100·145/115 ≈ 23.9.
        polygon[i] = QPointF((columns.Time[k] - t0) / (t1 - t0) * (ChartWidth - 1),
                             ChartHeight / 2.0 - columns.Value[k] * (ChartHeight / 2.0 - 5) / 115.0);
    }
    QImage image(ChartWidth, ChartHeight, QImage::Format_RGB32);
    for (auto _ : State) {
        QPainter p(&image);
        // Cleared each pass so every iteration paints the same full image.
        p.fillRect(image.rect(), Qt::white);
        p.setPen(QPen(QColor(0, 128, 0), 1));
        p.drawPolyline(polygon);
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

BENCHMARK(BM_WholeChannel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnePercentWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPolyline)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Offscreen platform: the widgets and painters work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Unknown command-line arguments end the run with code 1 before anything is timed.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
