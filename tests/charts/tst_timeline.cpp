/*
 * Checks the time-line widget against small fixed records. It covers how CreateTimeLine turns a
 * rate count, sample rate, multiplier and first/trigger times into the strip's axis and row-time
 * rule, and how AfterAllDataLoad sizes the strip, the overview and the band from a sample store.
 * It also covers how zoom steps, band drags, nearest-row searches and bound channel charts follow.
 * Every test keeps the order the widget needs: CreateTimeLine, then a TSampleStore with a filled
 * Time column, then AfterAllDataLoad, and only then zoom, band or search calls. Expected values
 * come from data rows or from a brute-force scan of the same rows.
 */
#include "uTestFiles.h"
#include "uTestRegistry.h"

#include "uColumnSources.h"
#include "uComTradeFile.h"
#include "uDataReader.h"
#include "uFormat.h"
#include "uTimeLine.h"

#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

// Puts the default locale back when a test pinned another one.
struct TLocaleGuard {
    // Default-constructed before the constructor body runs, so it holds the default locale as it
    // was before setDefault replaces it; the destructor puts it back even when a failed QCOMPARE
    // returns early.
    QLocale Saved;
    explicit TLocaleGuard(const QLocale& Locale) { QLocale::setDefault(Locale); }
    ~TLocaleGuard() { QLocale::setDefault(Saved); }
};

// A fixed first-sample time whose millisecond field is not zero, so the label tests can see
// milliseconds change.
TDateTime First() {
    return EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
}

// Adds whole milliseconds through the integer millisecond count, so offsets such as 100 or -30 ms
// stay exact.
TDateTime Plus(TDateTime Value, std::int64_t MSecs) {
    return MSecsToDateTime(DateTimeToMSecs(Value) + MSecs);
}

// Copies the µs times into the Time column in file order and sets TimeSorted only when they never
// decrease; {-100000, 50000, 20000} gives false.
void FillStore(TSampleStore& Store, const QList<int>& TimesUs) {
    Store.Time = TColumnBuffer<std::int32_t>(static_cast<std::size_t>(TimesUs.size()));
    for (qsizetype i = 0; i < TimesUs.size(); ++i) Store.Time[static_cast<std::size_t>(i)] = TimesUs[i];
    Store.TimeSorted = std::is_sorted(TimesUs.begin(), TimesUs.end());
}

// Row times of a 1000 Hz record whose trigger is 100 ms after its first sample, through the time line's rule.
QList<int> Rows1000Hz(const TTimeLine& Line, int Count) {
    QList<int> times;
    // Rows are numbered from 1, and the stamp does not change the result while a sample rate is
    // set, as the CreateTimeLine rows show; row n lies at (n - 1) × 1000 - 100000 µs, so row 1 is
    // at -100000 and row 201 at 100000.
    for (int n = 1; n <= Count; ++n) times.append(Line.GetRateTime(0, n));
    return times;
}

// -100 ms ... 100 ms in 1 ms steps: the record most tests zoom in.
void LoadStandard(TTimeLine& Line, TSampleStore& Store) {
    // Trigger 100 ms after the first sample, so the axis starts at -100 ms.
    Line.CreateTimeLine(1, 1000, 1, First(), Plus(First(), 100));
    FillStore(Store, Rows1000Hz(Line, 201));
    Line.AfterAllDataLoad(Store);
}

// The pixel columns in Rows of Image that hold pure red.
QList<int> RedColumns(const QImage& Image, int Top, int Bottom) {
    // Each column x is added once, at its first red pixel between Top and Bottom inclusive, so the
    // list is ascending and a 2-pixel line gives two entries.
    QList<int> columns;
    for (int x = 0; x < Image.width(); ++x)
        for (int y = Top; y <= Bottom; ++y)
            if (Image.pixelColor(x, y) == QColor(Qt::red)) {
                columns.append(x);
                break;
            }
    return columns;
}

} // namespace

// Each X_data slot fills a table whose rows QtTest runs through X one by one, read there with
// QFETCH or compared by column name with QTEST.
class TestTimeLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void CreateTimeLine_data();
    void CreateTimeLine();
    void LabelTexts_data();
    void LabelTexts();
    void AfterAllDataLoad_data();
    void AfterAllDataLoad();
    void Zoom_data();
    void Zoom();
    void Nearest_data();
    void Nearest();
    void BandDragWithMouse_data();
    void BandDragWithMouse();
    void BoundChartSamePixel_data();
    void BoundChartSamePixel();
    void SampleRecordPicture();
};

void TestTimeLine::CreateTimeLine_data() {
    QTest::addColumn<int>("nrates");
    QTest::addColumn<double>("samp");
    QTest::addColumn<int>("triggerAfterMs");
    QTest::addColumn<QString>("error");
    QTest::addColumn<double>("axisMin");
    QTest::addColumn<bool>("useSamp");
    QTest::addColumn<QList<int>>("rowTimesUs"); // rows 1, 2, 3

    // Rate counts other than one are refused with this message; the axis stays at 0 ... 24 with no
    // offsets and the minimum-time label stays empty.
    QTest::newRow("nrates 0") << 0 << 1000.0 << 100 << "nrates не равен одному" << 0.0 << false
                              << QList<int>{};
    QTest::newRow("nrates 2") << 2 << 1000.0 << 100 << "nrates не равен одному" << 0.0 << false
                              << QList<int>{};
    // Trigger equal to the first sample: nothing lies before it, so the axis starts at 0 and row n
    // lies at (n - 1) × 1000 µs.
    QTest::newRow("trigger = first") << 1 << 1000.0 << 0 << "" << 0.0 << true << QList<int>{0, 1000, 2000};
    // fBefo is 100000 µs, so row 1 sits at -100000 µs and the axis starts at -100 ms.
    QTest::newRow("trigger 100 ms after first")
        << 1 << 1000.0 << 100 << "" << -100.0 << true << QList<int>{-100000, -99000, -98000};
    // A trigger 30 ms before the first sample still gives fBefo = |-30| × 1000 = 30000 µs, so rows
    // start at -30000 µs just as for a trigger 30 ms after it.
    QTest::newRow("trigger before first")
        << 1 << 1000.0 << -30 << "" << -30.0 << true << QList<int>{-30000, -29000, -28000};
    // No sample rate: the time stamps (here n × 10) times timemult 1000 give the times.
    QTest::newRow("time stamps") << 1 << 0.0 << 5 << "" << -5.0 << false << QList<int>{5000, 15000, 25000};
}

void TestTimeLine::CreateTimeLine() {
    QFETCH(int, nrates);
    QFETCH(double, samp);
    QFETCH(int, triggerAfterMs);
    QFETCH(QString, error);
    TTimeLine line;
    // A sample rate of zero switches to time stamps, which take the multiplier 1000; the returned
    // error text is compared with an empty string on the rows that must succeed.
    const QString message = ErrorOf([&] {
        line.CreateTimeLine(nrates, samp, samp > 0 ? 1.0 : 1000.0, First(), Plus(First(), triggerAfterMs));
    });
    QCOMPARE(message, error);
    const TChartAxis* axis = line.cht->BottomAxis();
    QTEST(axis->Minimum(), "axisMin");
    // The maximum is 24 whether or not setup succeeded, as no data is loaded yet.
    QCOMPARE(axis->Maximum(), 24.0);
    if (!error.isEmpty()) {
        // Nothing further is set up.
        QCOMPARE(axis->MinimumOffset(), 0);
        QVERIFY(line.MinTime->Text().isEmpty());
        return;
    }
    // The 50-pixel offsets at both ends appear only after a successful setup.
    QCOMPARE(axis->MinimumOffset(), 50);
    QCOMPARE(axis->MaximumOffset(), 50);
    QCOMPARE(line.nrates(), nrates);
    QCOMPARE(line.samp(), samp);
    QCOMPARE(line.FirstTime(), First());
    QTEST(line.fUseSamp(), "useSamp");
    // fBefo is the distance between first sample and trigger in µs, without sign.
    QCOMPARE(line.fBefo(), std::int64_t(std::abs(triggerAfterMs)) * 1000);
    // fT is the sample period in µs: 1e6 / 1000 Hz = 1000.
    if (line.fUseSamp()) QCOMPARE(line.fT(), 1e6 / samp);
    QFETCH(QList<int>, rowTimesUs);
    // The stamps n × 10 only matter on the time-stamp row: there row 1 is 10 × 1000 - 5000 = 5000
    // µs and row 2 is 20 × 1000 - 5000 = 15000 µs, fBefo being 5000.
    for (int n = 1; n <= 3; ++n) QCOMPARE(line.GetRateTime(n * 10, n), rowTimesUs[n - 1]);
}

void TestTimeLine::LabelTexts_data() {
    // The locales differ in the date separator: slashes for en-US, dots for de-DE and ru-RU.
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("minTime");
    QTest::addColumn<QString>("triger");
    QTest::newRow("en-US") << QLocale(QLocale::English, QLocale::UnitedStates)
                           << "Tмин  = 2024/03/05 14:07:09 045"
                           << "Tсраб = 2024/03/05 14:07:10 145";
    QTest::newRow("de-DE") << QLocale(QLocale::German, QLocale::Germany) << "Tмин  = 2024.03.05 14:07:09 045"
                           << "Tсраб = 2024.03.05 14:07:10 145";
    QTest::newRow("ru-RU") << QLocale(QLocale::Russian, QLocale::Russia) << "Tмин  = 2024.03.05 14:07:09 045"
                           << "Tсраб = 2024.03.05 14:07:10 145";
}

void TestTimeLine::LabelTexts() {
    QFETCH(QLocale, locale);
    const TLocaleGuard guard(locale);
    TTimeLine line;
    // The trigger is 1100 ms after the first sample, so its label differs in both seconds and
    // milliseconds: 9.045 s plus 1.100 s gives 10.145 s.
    line.CreateTimeLine(1, 1000, 1, First(), Plus(First(), 1100));
    QTEST(line.MinTime->Text(), "minTime");
    QTEST(line.Triger->Text(), "triger");
}

void TestTimeLine::AfterAllDataLoad_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("triggerAfterMs");
    QTest::addColumn<QList<int>>("timesUs");
    QTest::addColumn<double>("axisMax");
    QTest::addColumn<QString>("lineMin");
    QTest::addColumn<QString>("lineMax");
    QTest::addColumn<QString>("maxTime");
    const QLocale us(QLocale::English, QLocale::UnitedStates);

    // The maximum-time label is the first sample plus the span from axis minimum to maximum: 045
    // ms + (80 - (-100)) ms = 225.
    QTest::newRow("rows past the trigger")
        << us << 100 << QList<int>{-100000, -50000, 0, 80000} << 80.0 << "-100"
        << "80"
        << "Tмакс = 2024/03/05 14:07:09 225";
    // One row gives no span, so the maximum stays 24 and the label is 045 + 124 = 169 ms.
    QTest::newRow("single row keeps 24") << us << 100 << QList<int>{-100000} << 24.0 << "-100"
                                         << "24"
                                         << "Tмакс = 2024/03/05 14:07:09 169";
    // Both rows equal the minimum 0, so the maximum stays 24: 045 + 24 = 069 ms.
    QTest::newRow("no row after the minimum keeps 24") << us << 0 << QList<int>{0, 0} << 24.0 << "0"
                                                       << "24"
                                                       << "Tмакс = 2024/03/05 14:07:09 069";
    // The last row in file order decides, even when an earlier one is later in time.
    QTest::newRow("times out of order") << us << 100 << QList<int>{-100000, 50000, 20000} << 20.0 << "-100"
                                        << "20"
                                        << "Tмакс = 2024/03/05 14:07:09 165";
    // The last row equals the minimum, so the maximum comes from the 30000 µs row: 30, and 045 +
    // 130 = 175 ms.
    QTest::newRow("last rows at the minimum")
        << us << 100 << QList<int>{-100000, 30000, -100000} << 30.0 << "-100"
        << "30"
        << "Tмакс = 2024/03/05 14:07:09 175";
    // 100.5 ms of span rounds to the even 100.
    QTest::newRow("fractions, decimal point") << us << 10 << QList<int>{-10000, 90333, 90500} << 90.5 << "-10"
                                              << "90.5"
                                              << "Tмакс = 2024/03/05 14:07:09 145";
    // German formatting writes 0.333 with a comma; the span 10.333 ms adds 10 ms to the label: 045
    // + 10 = 055.
    QTest::newRow("fractions, decimal comma")
        << QLocale(QLocale::German, QLocale::Germany) << 10 << QList<int>{-10000, 333} << 0.333 << "-10"
        << "0,333"
        << "Tмакс = 2024.03.05 14:07:09 055";
}

void TestTimeLine::AfterAllDataLoad() {
    QFETCH(QLocale, locale);
    QFETCH(int, triggerAfterMs);
    QFETCH(QList<int>, timesUs);
    QFETCH(double, axisMax);
    const TLocaleGuard guard(locale);
    TTimeLine line;
    line.CreateTimeLine(1, 1000, 1, First(), Plus(First(), triggerAfterMs));
    TSampleStore store;
    FillStore(store, timesUs);
    line.AfterAllDataLoad(store);
    // The strip starts at minus the trigger offset: 100 ms after the first sample gives -100.
    const double axisMin = -triggerAfterMs;
    QCOMPARE(line.cht->BottomAxis()->Minimum(), axisMin);
    QCOMPARE(line.cht->BottomAxis()->Maximum(), axisMax);
    const TChartAxis* overview = line.chtXZoomControl->BottomAxis();
    QCOMPARE(overview->Minimum(), axisMin);
    QCOMPARE(overview->Maximum(), axisMax);
    QCOMPARE(overview->MinimumOffset(), 50);
    QCOMPARE(overview->MaximumOffset(), 50);
    QVERIFY(!overview->Labels());
    // The overview's 224-pixel left and 2-pixel right margins match the channel chart built in
    // SampleRecordPicture, so both plots span the same pixels.
    QCOMPARE(line.chtXZoomControl->MarginLeft(), 224);
    QCOMPARE(line.chtXZoomControl->MarginRight(), 2);
    // Right after loading, the band, the stored window and both axes cover the whole record.
    QCOMPARE(line.Area->StartValue(), axisMin);
    QCOMPARE(line.Area->EndValue(), axisMax);
    QCOMPARE(line.AreaMin(), axisMin);
    QCOMPARE(line.AreaMax(), axisMax);
    QTEST(line.LineMin->Text(), "lineMin");
    QTEST(line.LineMax->Text(), "lineMax");
    QTEST(line.MaxTime->Text(), "maxTime");
    // The invisible points are the store's rows, read in place.
    QCOMPARE(line.Series->Count(), timesUs.size());
    QCOMPARE(line.SeriesXZoomControl->Count(), timesUs.size());
    QVERIFY(line.Series->HasExternalSource());
    // X values are milliseconds: the row time in µs divided by 1000.
    QCOMPARE(line.Series->XValue(0), timesUs[0] / 1000.0);
    QVERIFY(!line.Series->Active());
}

void TestTimeLine::Zoom_data() {
    // Steps: "in", "out", "reset", or "band START END" (the band's edges set, as a drag leaves them).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");

    // Zoom in keeps the centre and scales the width by 0.8: 200 ms becomes 160, and twice gives
    // 128.
    QTest::newRow("in") << QStringList{"in"} << -80.0 << 80.0;
    QTest::newRow("in twice") << QStringList{"in", "in"} << -64.0 << 64.0;
    // Zoom out scales by 1.2, so it does not undo a zoom in: 160 × 1.2 = 192, that is -96 ... 96.
    QTest::newRow("in, out") << QStringList{"in", "out"} << -96.0 << 96.0;
    // At full range zoom out stays at the record's ends.
    QTest::newRow("out at full range") << QStringList{"out"} << -100.0 << 100.0;
    // The band -99 ... 1 is 100 ms wide around -49; out makes it 120 ms, -109 ... 11, and the
    // start is held at -100 without moving the end.
    QTest::newRow("out pins the start") << QStringList{"band -99 1", "out"} << -100.0 << 11.0;
    QTest::newRow("out pins the end") << QStringList{"band -1 99", "out"} << -11.0 << 100.0;
    QTest::newRow("reset") << QStringList{"in", "in", "band -20 10", "reset"} << -100.0 << 100.0;
    // An edge dragged past an end is held there and the other edge keeps its value from before:
    // -120 becomes -100 while the end returns to 0.
    QTest::newRow("drag beyond the left end") << QStringList{"band -50 0", "band -120 -70"} << -100.0 << 0.0;
    // Likewise 120 becomes 100 and the start stays at -50.
    QTest::newRow("drag beyond the right end") << QStringList{"band -50 0", "band 60 120"} << -50.0 << 100.0;
    // A window under 5 ms is widened to 5 by moving its end: 10 ... 12 becomes 10 ... 15.
    QTest::newRow("narrower than 5 ms") << QStringList{"band 10 12"} << 10.0 << 15.0;
    // An end before the start gets the same treatment: 10 ... 15.
    QTest::newRow("start dragged past the end") << QStringList{"band 10 2"} << 10.0 << 15.0;
    // 97 + 5 passes the right end, so the end is held at 100 and the start returns to -30.
    QTest::newRow("narrow at the right end") << QStringList{"band -30 20", "band 97 99"} << -30.0 << 100.0;
    QStringList many;
    for (int i = 0; i < 60; ++i) many << "in";
    // The start and end on this row are not compared; only the width is checked below.
    QTest::newRow("in repeated stops at 5 ms") << many << 10.0 << 15.0;
}

void TestTimeLine::Zoom() {
    QFETCH(QStringList, steps);
    TTimeLine line;
    TSampleStore store;
    LoadStandard(line, store);
    int fired = 0;
    // A failing QCOMPARE here returns only from the lambda, so a wrong sender fails the test
    // without stopping the steps.
    line.SetOnXZoom([&](TTimeLine* Sender) {
        QCOMPARE(Sender, &line);
        ++fired;
    });
    for (const QString& step : steps) {
        const QStringList words = step.split(' ');
        if (words[0] == "in") {
            line.ZoomIn();
        } else if (words[0] == "out") {
            line.ZoomOut();
        } else if (words[0] == "reset") {
            line.ZoomReset();
        } else {
            line.Area->SetStartValue(words[1].toDouble());
            line.Area->SetEndValue(words[2].toDouble());
            line.AreaResized();
        }
    }
    // Every step, reset and band edits included, calls OnXZoom once.
    QCOMPARE(fired, steps.size());
    QFETCH(double, start);
    QFETCH(double, end);
    // The tolerance allows for repeated 0.8 and 1.2 scaling not landing on exact binary values.
    const double tolerance = 1e-9;
    if (steps.size() == 60) {
        // The window stopped shrinking at 5 ms; each further step moves it by half a millisecond until the
        // right end holds it, so only the width is the rule here.
        QVERIFY(std::fabs(line.AreaMax() - line.AreaMin() - 5.0) < tolerance);
        QVERIFY(line.AreaMin() >= -100 && line.AreaMax() <= 100);
    } else {
        QVERIFY2(std::fabs(line.AreaMin() - start) < tolerance, qPrintable(QString::number(line.AreaMin())));
        QVERIFY2(std::fabs(line.AreaMax() - end) < tolerance, qPrintable(QString::number(line.AreaMax())));
    }
    // Whatever path changed the window, the band, AreaMin/AreaMax and the strip's axis must agree.
    QCOMPARE(line.Area->StartValue(), line.AreaMin());
    QCOMPARE(line.Area->EndValue(), line.AreaMax());
    QCOMPARE(line.cht->BottomAxis()->Minimum(), line.AreaMin());
    QCOMPARE(line.cht->BottomAxis()->Maximum(), line.AreaMax());
    // The overview always spans the whole record.
    QCOMPARE(line.chtXZoomControl->BottomAxis()->Minimum(), -100.0);
    QCOMPARE(line.chtXZoomControl->BottomAxis()->Maximum(), 100.0);
}

void TestTimeLine::Nearest_data() {
    QTest::addColumn<QList<int>>("timesUs");
    QTest::addColumn<QString>("band"); // "" for the whole record
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("visible");
    QTest::addColumn<int>("total");

    QList<int> regular;
    // 201 rows, row i at (i - 100) ms.
    for (int i = 0; i <= 200; ++i) regular << (i - 100) * 1000;
    // 3 ms is exactly row 103 in both searches.
    QTest::newRow("on a sample") << regular << "" << 3.0 << 103 << 103;
    // -99.5 lies 0.5 from rows 0 and 1; the tie goes to row 0.
    QTest::newRow("halfway goes to the earlier") << regular << "" << -99.5 << 0 << 0;
    // Far beyond the end, the last row, 200, is nearest.
    QTest::newRow("beyond the end") << regular << "" << 500.0 << 200 << 200;
    // With the window at 0 ... 10 ms the visible search may only return rows 100 ... 110, so -50
    // gives row 100, while the total search gives row 50.
    QTest::newRow("window limits the visible search") << regular << "0 10" << -50.0 << 100 << 50;
    // 70 ms gives the window's last row 110, and row 170 overall.
    QTest::newRow("window end") << regular << "0 10" << 70.0 << 110 << 170;
    // Neither row lies inside -50 ... 50, so the visible search finds nothing; overall -10 is 90
    // from row 0 and 110 from row 1.
    QTest::newRow("no row in the window") << QList<int>{-100000, 100000} << "-50 50" << -10.0 << -1 << 0;
    const QList<int> unordered{-100000, 30000, 10000, 20000, 10000, 40000};
    // Rows 2 and 4 are both 10 ms, 2 away from 12; the earlier index wins though the times are
    // unsorted.
    QTest::newRow("out of order, tie to the earlier") << unordered << "" << 12.0 << 2 << 2;
    // Only row 3, at 20 ms, lies in 15 ... 25.
    QTest::newRow("out of order, window") << unordered << "15 25" << 12.0 << 3 << 2;
    // Row 0 holds the smallest time, -100 ms.
    QTest::newRow("out of order, before all") << unordered << "" << -200.0 << 0 << 0;
}

void TestTimeLine::Nearest() {
    QFETCH(QList<int>, timesUs);
    QFETCH(QString, band);
    QFETCH(double, x);
    TTimeLine line;
    double value = 12345;
    // Before CreateTimeLine both searches return -1 and leave the value untouched.
    QCOMPARE(line.GetNerestPoint(x, value), -1); // nothing loaded yet
    QCOMPARE(line.GetTotalNerestPoint(x, value), -1);
    QCOMPARE(value, 12345.0);
    line.CreateTimeLine(1, 1000, 1, First(), Plus(First(), 100));
    TSampleStore store;
    FillStore(store, timesUs);
    line.AfterAllDataLoad(store);
    if (!band.isEmpty()) {
        const QStringList edges = band.split(' ');
        line.Area->SetStartValue(edges[0].toDouble());
        line.Area->SetEndValue(edges[1].toDouble());
        line.AreaResized();
    }
    // Every answer must be the plain scan's over the strip's window / over all rows.
    const TChartAxis* axis = line.cht->BottomAxis();
    // The strict < keeps the first of equally near rows, the same tie rule the data expects.
    auto scan = [&](double Lo, double Hi) {
        int best = -1;
        for (int i = 0; i < timesUs.size(); ++i) {
            const double t = timesUs[i] / 1000.0;
            if (t < Lo || t > Hi) continue;
            if (best < 0 || std::fabs(t - x) < std::fabs(timesUs[best] / 1000.0 - x)) best = i;
        }
        return best;
    };
    const double inf = std::numeric_limits<double>::infinity();
    QFETCH(int, visible);
    QFETCH(int, total);
    // Checking the table against the scan first proves the expected indexes themselves.
    QCOMPARE(scan(axis->Minimum(), axis->Maximum()), visible);
    QCOMPARE(scan(-inf, inf), total);

    value = 12345;
    QCOMPARE(line.GetNerestPoint(x, value), visible);
    // The value is written only when a row is found.
    QCOMPARE(value, visible < 0 ? 12345.0 : timesUs[visible] / 1000.0);
    value = 12345;
    QCOMPARE(line.GetTotalNerestPoint(x, value), total);
    // Every table here has rows, so the total search always finds one.
    QCOMPARE(value, timesUs[total] / 1000.0);
}

void TestTimeLine::BandDragWithMouse_data() {
    QTest::addColumn<double>("grabAt"); // ms; the band is [-80, 80] before the drag
    QTest::addColumn<int>("dx");        // pixels; 0.5 ms each
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");

    // Grabbing inside the band moves it whole: 40 px = 20 ms gives -60 ... 100.
    QTest::newRow("move the band") << 0.0 << 40 << -60.0 << 100.0;
    // 50 ms would push the end to 130, so the end is held at 100 and the start stays at -80.
    QTest::newRow("move beyond the right end") << 0.0 << 100 << -80.0 << 100.0;
    // Grabbing an edge moves only that edge: -20 px = -10 ms.
    QTest::newRow("start edge left") << -80.0 << -20 << -90.0 << 80.0;
    // -50 ms would take the start to -130; it is held at -100.
    QTest::newRow("start edge beyond the left end") << -80.0 << -100 << -100.0 << 80.0;
    // -200 px = -100 ms moves the end from 80 to -20.
    QTest::newRow("end edge left") << 80.0 << -200 << -80.0 << -20.0;
    // -165 ms would put the end at -85, before the start; it becomes the start plus the 5 ms
    // minimum, -75.
    QTest::newRow("end edge across the start") << 80.0 << -330 << -80.0 << -75.0;
}

void TestTimeLine::BandDragWithMouse() {
    TTimeLine line;
    TSampleStore store;
    LoadStandard(line, store);
    // 224 + 2 margins, 50 + 50 offsets and 400 pixels for the 200 ms of the record (one more for the
    // plot's inclusive right edge).
    line.resize(224 + 2 + 100 + 400 + 1, 100);
    line.show();
    QVERIFY(QTest::qWaitForWindowExposed(&line));
    TChart* overview = line.chtXZoomControl;
    // 400 pixels for 200 ms: 2 pixels per millisecond, as the data's dx values assume.
    QCOMPARE(overview->BottomAxis()->CalcXPosValue(100) - overview->BottomAxis()->CalcXPosValue(-100), 400);
    // Zooming in first makes the band -80 ... 80, leaving room on each side.
    line.ZoomIn();
    int fired = 0;
    line.SetOnXZoom([&](TTimeLine*) { ++fired; });
    bool clicked = false;
    // A press that turns into a drag must not reach OnClick.
    overview->OnClick = [&](TChart*, const QPoint&) { clicked = true; };

    QFETCH(double, grabAt);
    QFETCH(int, dx);
    // On the pixel of the grabbed value, halfway down the plot.
    const QPoint at(overview->BottomAxis()->CalcXPosValue(grabAt), overview->ChartRect().center().y());
    QTest::mousePress(overview, Qt::LeftButton, {}, at);
    QTest::mouseMove(overview, at + QPoint(dx / 2, 0));
    QTest::mouseMove(overview, at + QPoint(dx, 0));
    QTest::mouseRelease(overview, Qt::LeftButton, {}, at + QPoint(dx, 0));
    QCOMPARE(fired, 3); // two drag steps and the end of the drag
    QVERIFY(!clicked);

    QFETCH(double, start);
    QFETCH(double, end);
    QCOMPARE(line.AreaMin(), start);
    QCOMPARE(line.AreaMax(), end);
    QCOMPARE(line.Area->StartValue(), start);
    QCOMPARE(line.Area->EndValue(), end);
    QCOMPARE(line.cht->BottomAxis()->Minimum(), start);
    QCOMPARE(line.cht->BottomAxis()->Maximum(), end);
}

void TestTimeLine::BoundChartSamePixel_data() {
    QTest::addColumn<int>("channelWidth");
    QTest::addColumn<int>("channelMarginLeft");
    QTest::addColumn<int>("channelMarginRight");
    // Widths and margins differ from the 900-pixel strip; the bound axis must still put each value
    // on the strip's pixel.
    QTest::newRow("same width, narrow margins") << 900 << 10 << 10;
    QTest::newRow("wider, value labels") << 1100 << 150 << 40;
    QTest::newRow("narrower") << 500 << 0 << 0;
}

void TestTimeLine::BoundChartSamePixel() {
    QFETCH(int, channelWidth);
    QFETCH(int, channelMarginLeft);
    QFETCH(int, channelMarginRight);
    TTimeLine line;
    TSampleStore store;
    LoadStandard(line, store);
    line.resize(900, 100);
    line.show();
    QVERIFY(QTest::qWaitForWindowExposed(&line));
    TChart channel;
    channel.resize(channelWidth, 120);
    channel.SetMarginLeft(channelMarginLeft);
    channel.SetMarginRight(channelMarginRight);
    // After binding, the channel's bottom axis takes its range and pixel placement from the
    // strip's.
    channel.BottomAxis()->BindTo(line.cht->BottomAxis());
    TFastLineSeries trace;
    trace.SetParentChart(&channel);
    trace.AddXY(-37.5, 1);
    trace.AddXY(12.25, 2);
    const TChartAxis* master = line.cht->BottomAxis();
    auto check = [&] {
        for (double v : {-100.0, -37.5, 0.0, 12.25, 100.0})
            QCOMPARE(channel.BottomAxis()->CalcXPosValue(v), master->CalcXPosValue(v));
        QCOMPARE(trace.CalcXPos(0), master->CalcXPosValue(-37.5));
        QCOMPARE(trace.CalcXPos(1), master->CalcXPosValue(12.25));
        // The inverse mapping also agrees with the strip's own series.
        QCOMPARE(trace.XScreenToValue(master->CalcXPosValue(0.0)),
                 line.Series->XScreenToValue(master->CalcXPosValue(0.0)));
    };
    check();
    // A zoom moves both the same way.
    line.Area->SetStartValue(-40);
    line.Area->SetEndValue(20);
    line.AreaResized();
    QCOMPARE(channel.BottomAxis()->Minimum(), -40.0);
    QCOMPARE(channel.BottomAxis()->Maximum(), 20.0);
    check();
}

void TestTimeLine::SampleRecordPicture() {
    QString basePath;
    // ChekFile gives the record's base path without extension; the .cfg and .dat files are found
    // from it.
    QVERIFY(ChekFile(QStringLiteral(WAVELOOK_SAMPLES "/sample.cfg"), basePath));
    TCfgFile cfg;
    LoadCfgFile(basePath + QStringLiteral(".cfg"), TEncoding::Windows, cfg);

    QWidget window;
    window.resize(1200, 300);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* line = new TTimeLine(&window);
    line->CreateTimeLine(cfg.nrates, cfg.samp, cfg.timemult, cfg.dt_First, cfg.dt_Trigger);
    TSampleStore store;
    ReadDataFile(FindRecordFile(basePath, QStringLiteral("dat")), cfg, line->RateTime(), store);
    line->AfterAllDataLoad(store);
    layout->addWidget(line);

    // A channel chart as the analog view builds it: its value labels inside the same 224-pixel margin.
    auto* channel = new TChart(&window);
    // 224 - 40 (label size) - 6 = 178, so the labels and their gap end where the strip's 224-pixel
    // margin ends.
    channel->SetMarginLeft(224 - 40 - 6);
    channel->SetMarginRight(2);
    channel->LeftAxis()->SetLabelsSize(40);
    channel->BottomAxis()->BindTo(line->cht->BottomAxis());
    auto* trace = new TFastLineSeries(channel);
    trace->SetSeriesColor(QColor(0, 0, 160));
    // The trace reads the store's first analog column in place through a column source.
    trace->SetSource(std::make_shared<TAnalogColumnSource>(store, store.Analog[0]));
    trace->SetParentChart(channel);
    auto* trigger = new TColorLineTool(channel);
    trigger->SetParentChart(channel);
    trigger->SetAxis(channel->BottomAxis());
    trigger->SetColor(Qt::red);
    trigger->SetPenWidth(2);
    layout->addWidget(channel, 1);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The cursor goes to the sample nearest to the trigger, as after opening a record.
    double at = 1e9;
    // Searching from 0 ms, the trigger, finds the row lying exactly on it.
    const int index = line->GetNerestPoint(0.0, at);
    QCOMPARE(at, 0.0);
    QCOMPARE(index, 200); // 2000 Hz, trigger 100 ms after the first sample
    line->Cursor->SetValue(at);
    line->CursorZoom->SetValue(at);
    trigger->SetValue(at);
    QCOMPARE(line->cht->BottomAxis()->Minimum(), -100.0);
    // After loading, the strip ends at the last row's time in ms.
    QCOMPARE(line->cht->BottomAxis()->Maximum(), store.Time[store.Rows() - 1] / 1000.0);

    const QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(image.save(QStringLiteral("/tmp/timeline.png")));

    // The red trigger lines stand in one pixel column pair in the strip, the overview and the channel.
    const int stripTop = line->y() + line->cht->y();
    // Each plot rectangle is moved into window coordinates so it can be matched against the
    // grabbed image.
    const QRect stripPlot = line->cht->ChartRect().translated(line->cht->mapTo(&window, QPoint(0, 0)));
    const QRect overviewPlot =
        line->chtXZoomControl->ChartRect().translated(line->chtXZoomControl->mapTo(&window, QPoint(0, 0)));
    const QRect channelPlot = channel->ChartRect().translated(channel->mapTo(&window, QPoint(0, 0)));
    QVERIFY(stripTop >= 0);
    // Below the cursor's label, so only the line itself is red.
    const QList<int> inStrip = RedColumns(image, stripPlot.top() + 16, stripPlot.bottom());
    const QList<int> inChannel = RedColumns(image, channelPlot.top() + 20, channelPlot.bottom());
    const int x = line->cht->BottomAxis()->CalcXPosValue(0.0);
    // The trigger line is 2 pixels wide: two columns.
    QCOMPARE(inStrip.size(), 2);
    QVERIFY(inStrip.contains(x));
    QCOMPARE(inChannel, inStrip);
    // The overview spans the whole record over the same pixels, so the trigger is there at the start.
    QCOMPARE(RedColumns(image, overviewPlot.top() + 16, overviewPlot.bottom()), inStrip);
    // The band covers the whole record.
    const QColor band = image.pixelColor(x - 20, overviewPlot.center().y());
    // 20 pixels left of the trigger still lies inside the band, which covers the whole record.
    QCOMPARE(band, QColor(182, 226, 250));

    // Zoomed in, the trigger still stands in the same column of the strip and the channel, and the band
    // marks the window on the overview.
    line->ZoomIn();
    // Two zoom-ins narrow the window to 0.8 × 0.8 of its width around the centre.
    line->ZoomIn();
    const QImage zoomed = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(zoomed.save(QStringLiteral("/tmp/timeline-zoomed.png")));
    const int zx = line->cht->BottomAxis()->CalcXPosValue(0.0);
    QVERIFY(zx != x); // the window moved under the trigger
    const QList<int> zoomedStrip = RedColumns(zoomed, stripPlot.top() + 16, stripPlot.bottom());
    QVERIFY(zoomedStrip.contains(zx));
    QCOMPARE(RedColumns(zoomed, channelPlot.top() + 20, channelPlot.bottom()), zoomedStrip);
    const TChartAxis* overviewAxis = line->chtXZoomControl->BottomAxis();
    const int y = overviewPlot.center().y();
    // 3 pixels inside the band's left edge is band colour, 3 pixels outside is white background.
    QCOMPARE(zoomed.pixelColor(overviewAxis->CalcXPosValue(line->AreaMin()) + 3, y), QColor(182, 226, 250));
    QCOMPARE(zoomed.pixelColor(overviewAxis->CalcXPosValue(line->AreaMin()) - 3, y), QColor(Qt::white));
}

WAVELOOK_REGISTER_TEST(TestTimeLine)

#include "tst_timeline.moc"
