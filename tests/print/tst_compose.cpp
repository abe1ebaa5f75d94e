// Page composition over plain charts of chosen sizes: the reference width and scale, the heading, the label
// strips on every page, a chart moving whole to the next page, the chart too tall for any page.

#include "uGlobal.h"
#include "uPrintPages.h"
#include "uTestRegistry.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QImage>
#include <QPdfWriter>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Charts of given screen sizes, and the source that prints them.
class TCharts {
public:
    TCustomChart* Make(int Width, int Height) {
        fCharts.push_back(std::make_unique<TCustomChart>());
        fCharts.back()->SetSize(Width, Height);
        return fCharts.back().get();
    }
    QList<TCustomChart*> Many(int Count, int Width, int Height) {
        QList<TCustomChart*> list;
        for (int i = 0; i < Count; ++i) list.append(Make(Width, Height));
        return list;
    }

    TPrintSource Source;

private:
    std::vector<std::unique_ptr<TCustomChart>> fCharts;
};

QImage Page300() {
    QImage image(2480, 3508, QImage::Format_RGB32);
    const int dpm = qRound(300 / 0.0254);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    return image;
}

// Every page until the composer says there are no more (at most Limit).
QList<TComposedPage> ComposeAll(TPageComposer& Composer, const QRect& Rect, const QPaintDevice* Device,
                                int Limit = 100) {
    QList<TComposedPage> pages;
    for (int i = 0; i < Limit; ++i) {
        pages.append(Composer.ComposePage(i, Rect, Device));
        if (!pages.last().NeedMorePages) break;
    }
    return pages;
}

QList<TCustomChart*> ChartsOf(const TComposedPage& Page) {
    QList<TCustomChart*> charts;
    for (const TPlacedChart& p : Page.Charts) charts.append(p.Chart);
    return charts;
}

int CountPdfPages(const QByteArray& Pdf) {
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    return static_cast<int>(QString::fromLatin1(Pdf).count(page));
}

} // namespace

class TestCompose : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void referenceWidth_data() {
        QTest::addColumn<QList<int>>("analog");
        QTest::addColumn<QList<int>>("digital");
        QTest::addColumn<int>("reference");
        QTest::newRow("first analog chart") << QList<int>{800, 900} << QList<int>{700} << 800;
        QTest::newRow("first digital strip without analog") << QList<int>{} << QList<int>{700, 650} << 700;
        QTest::newRow("neither: nothing printed") << QList<int>{} << QList<int>{} << 0;
    }
    void referenceWidth() {
        QFETCH(QList<int>, analog);
        QFETCH(QList<int>, digital);
        QFETCH(int, reference);
        TCharts c;
        for (int w : analog) c.Source.Analog.append(c.Make(w, 100));
        for (int w : digital) c.Source.Digital.append(c.Make(w, 12));
        c.Source.Labels = c.Many(1, 800, 18);
        c.Source.TimeStrip = c.Make(800, 49);
        c.Source.StationName = QStringLiteral("ПС");
        TPageComposer composer(&c.Source);
        composer.Caption = true;
        QCOMPARE(composer.ReferenceWidth(), reference);
        const QImage image = Page300();
        const QList<TComposedPage> pages = ComposeAll(composer, QRect(40, 40, 2400, 3281), &image);
        if (reference == 0) {
            // A single empty page: no heading, no labels, no time strip.
            QCOMPARE(pages.size(), 1);
            QVERIFY(pages[0].Charts.isEmpty());
            QVERIFY(pages[0].Heading.isEmpty());
            return;
        }
        // The reference chart spans the printable width; the time strip closes the page.
        const TComposedPage& page = pages.first();
        const int scaledReference = page.Charts[1].Rect.width();
        QCOMPARE(scaledReference, 2400);
        QCOMPARE(page.Charts.last().Chart, c.Source.TimeStrip);
    }

    void scaleAndRounding() {
        // Scale 2.5: heights are rounded to the nearest integer, halves to even.
        TCharts c;
        c.Source.Labels = {c.Make(1000, 18)};
        c.Source.Analog = {c.Make(1000, 13), c.Make(1000, 15)};
        c.Source.Digital = {c.Make(1000, 11)};
        c.Source.TimeStrip = c.Make(1000, 49);
        TPageComposer composer(&c.Source);
        const TComposedPage page = composer.ComposePage(0, QRect(40, 60, 2500, 4000), nullptr);
        QVERIFY(!page.NeedMorePages);
        const QList<QRect> expected = {QRect(40, 60, 2500, 45), QRect(40, 105, 2500, 32),
                                       QRect(40, 137, 2500, 38), QRect(40, 175, 2500, 28),
                                       QRect(40, 203, 2500, 122)};
        QCOMPARE(page.Charts.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) QCOMPARE(page.Charts[i].Rect, expected[i]);
        QCOMPARE(ChartsOf(page),
                 QList<TCustomChart*>({c.Source.Labels[0], c.Source.Analog[0], c.Source.Analog[1],
                                       c.Source.Digital[0], c.Source.TimeStrip}));
        // A chart of another width keeps the reference's scale (its times are time strip pixels).
        TCharts d;
        d.Source.Analog = {d.Make(1000, 10)};
        d.Source.Labels = {d.Make(1010, 18)};
        TPageComposer other(&d.Source);
        QCOMPARE(other.ComposePage(0, QRect(0, 0, 2000, 1000), nullptr).Charts[0].Rect.width(), 2020);
    }

    void heading_data() {
        QTest::addColumn<bool>("caption");
        QTest::newRow("heading on") << true;
        QTest::newRow("heading off") << false;
    }
    void heading() {
        QFETCH(bool, caption);
        // Scale 2.4: 240-dot charts, a 118-dot time strip; 12 points at 300 dpi are 50 dots.
        TCharts c;
        c.Source.Analog = c.Many(5, 1000, 100);
        c.Source.TimeStrip = c.Make(1000, 49);
        c.Source.StationName = QStringLiteral("ПС 110 кВ Северная");
        c.Source.RecDevId = QStringLiteral("РЗА-1");
        TPageComposer composer(&c.Source);
        composer.Caption = caption;
        composer.CaptionFont = QFont(QStringLiteral("DejaVu Sans"));
        composer.CaptionFont.setPointSize(12);
        const QImage image = Page300();
        QCOMPARE(FontPixelHeight(composer.CaptionFont, &image), 50);
        // Four charts fit below the top of the page, three below the heading.
        const QRect rect(40, 40, 2400, 1100);
        const QList<TComposedPage> pages = ComposeAll(composer, rect, &image);
        QCOMPARE(pages.size(), 2);
        if (caption) {
            const QFontMetrics metrics(composer.CaptionFont, const_cast<QImage*>(&image));
            QCOMPARE(pages[0].Heading.size(), 2);
            QCOMPARE(pages[0].Heading[0].Text, c.Source.StationName);
            QCOMPARE(pages[0].Heading[1].Text, c.Source.RecDevId);
            for (const TPlacedText& t : pages[0].Heading)
                QCOMPARE(t.TopLeft.x(), 40 + (2400 - metrics.horizontalAdvance(t.Text)) / 2);
            QCOMPARE(pages[0].Heading[0].TopLeft.y(), 40);
            QCOMPARE(pages[0].Heading[1].TopLeft.y(), 90);
        }
        // The strips start 3 x 50 dots lower on page 0 only.
        QCOMPARE(pages[0].Charts.first().Rect.top(), caption ? 190 : 40);
        QVERIFY(pages[1].Heading.isEmpty());
        QCOMPARE(pages[1].Charts.first().Rect.top(), 40);
        QCOMPARE(pages[0].Charts.size() - 1, caption ? 3 : 4);
        QCOMPARE(pages[1].Charts.size() - 1, caption ? 2 : 1);
    }

    void labelsOnEveryPage() {
        TCharts c;
        c.Source.Labels = c.Many(2, 1000, 18);
        c.Source.Analog = c.Many(4, 1000, 100);
        c.Source.Digital = c.Many(3, 1000, 12);
        c.Source.TimeStrip = c.Make(1000, 49);
        TPageComposer composer(&c.Source);
        const QList<TComposedPage> pages = ComposeAll(composer, QRect(0, 0, 1000, 300), nullptr);
        QCOMPARE(pages.size(), 3);
        QList<TCustomChart*> placed;
        for (const TComposedPage& page : pages) {
            QCOMPARE(page.Charts[0].Chart, c.Source.Labels[0]);
            QCOMPARE(page.Charts[0].Rect.top(), 0);
            QCOMPARE(page.Charts[1].Chart, c.Source.Labels[1]);
            QCOMPARE(page.Charts[1].Rect.top(), 18);
            QCOMPARE(page.Charts.last().Chart, c.Source.TimeStrip);
            placed += ChartsOf(page).mid(2, page.Charts.size() - 3);
        }
        // Every chart once, analog first, then digital on the same page as the last analog ones.
        QCOMPARE(placed, c.Source.Analog + c.Source.Digital);
        QCOMPARE(composer.fIA, 4);
        QCOMPARE(composer.fID, 3);
    }

    void chartMovesWhole_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("onFirstPage");
        // Charts of 100 dots from y = 40, the time strip 49: the third one fits exactly when the page's
        // bottom is at 340 + 49.
        QTest::newRow("third chart just fits") << 349 << 3;
        QTest::newRow("third chart one dot short") << 348 << 2;
    }
    void chartMovesWhole() {
        QFETCH(int, height);
        QFETCH(int, onFirstPage);
        TCharts c;
        c.Source.Analog = c.Many(4, 1000, 100);
        c.Source.TimeStrip = c.Make(1000, 49);
        TPageComposer composer(&c.Source);
        const QRect rect(20, 40, 1000, height);
        const TComposedPage first = composer.ComposePage(0, rect, nullptr);
        QVERIFY(first.NeedMorePages);
        QCOMPARE(first.Charts.size(), onFirstPage + 1);
        // The time strip takes the place of the chart that did not fit.
        QCOMPARE(first.Charts.last().Chart, c.Source.TimeStrip);
        QCOMPARE(first.Charts.last().Rect, QRect(20, 40 + 100 * onFirstPage, 1000, 49));
        QCOMPARE(composer.fIA, onFirstPage);
        const TComposedPage second = composer.ComposePage(1, rect, nullptr);
        QCOMPARE(second.Charts.first().Chart, c.Source.Analog[onFirstPage]);
        QCOMPARE(second.Charts.first().Rect, QRect(20, 40, 1000, 100));
        // Page 0 again starts over.
        QCOMPARE(composer.ComposePage(0, rect, nullptr).Charts.first().Chart, c.Source.Analog[0]);
        QCOMPARE(composer.fIA, onFirstPage);
    }

    void overTallChart() {
        // 251 dots are free on an empty page (300 - 49); the second chart needs 500.
        TCharts c;
        c.Source.Analog = {c.Make(1000, 100), c.Make(1000, 500), c.Make(1000, 100)};
        c.Source.TimeStrip = c.Make(1000, 49);
        TPageComposer composer(&c.Source);
        const QList<TComposedPage> pages = ComposeAll(composer, QRect(0, 40, 1000, 300), nullptr);
        QCOMPARE(pages.size(), 3);
        QCOMPARE(ChartsOf(pages[0]), QList<TCustomChart*>({c.Source.Analog[0], c.Source.TimeStrip}));
        // Alone on its page, shrunk to the free height, with the time strip right below it.
        QCOMPARE(ChartsOf(pages[1]), QList<TCustomChart*>({c.Source.Analog[1], c.Source.TimeStrip}));
        QCOMPARE(pages[1].Charts[0].Rect, QRect(0, 40, 1000, 251));
        QCOMPARE(pages[1].Charts[1].Rect, QRect(0, 291, 1000, 49));
        QVERIFY(pages[1].NeedMorePages);
        QCOMPARE(ChartsOf(pages[2]), QList<TCustomChart*>({c.Source.Analog[2], c.Source.TimeStrip}));
        QVERIFY(!pages[2].NeedMorePages);

        // Label strips taller than the page leave no room at all: one chart per page, and composing ends.
        TCharts d;
        d.Source.Labels = d.Many(10, 1000, 18);
        d.Source.Analog = d.Many(3, 1000, 100);
        d.Source.Digital = d.Many(2, 1000, 12);
        d.Source.TimeStrip = d.Make(1000, 49);
        TPageComposer crowded(&d.Source);
        const QList<TComposedPage> tight = ComposeAll(crowded, QRect(0, 0, 1000, 150), nullptr);
        QCOMPARE(tight.size(), 5);
        QVERIFY(!tight.last().NeedMorePages);
    }

    void paintPages() {
        TCharts c;
        c.Source.Analog = c.Many(5, 1000, 100);
        c.Source.TimeStrip = c.Make(1000, 49);
        TPageComposer composer(&c.Source);
        const QRect rect(40, 40, 2400, 1000); // two pages at scale 2.4
        auto render = [&](int From, int To, int& Drawn) {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            {
                QPdfWriter writer(&buffer);
                writer.setResolution(300);
                writer.setPageLayout(
                    QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
                Drawn = PaintPages(composer, writer, rect, From, To);
            }
            return CountPdfPages(buffer.data());
        };
        int drawn = 0;
        QCOMPARE(render(0, -1, drawn), 2);
        QCOMPARE(drawn, 2);
        // Only the second page is drawn, after the first was composed to know where it starts.
        QCOMPARE(render(1, 1, drawn), 1);
        QCOMPARE(drawn, 1);
        QCOMPARE(composer.fIA, 5);

        QPdfWriter nowhere(QStringLiteral("/nonexistent-folder/x.pdf"));
        QCOMPARE(PaintPages(composer, nowhere, rect), -1);
    }

    void headingTextsTrimmed() {
        TCfgFile cfg;
        cfg.station_name = QStringLiteral("СИРИУС-2-Л          ");
        cfg.rec_dev_id = QStringLiteral(" 17110318 ");
        TPrintSource source;
        source.SetHeading(cfg);
        QCOMPARE(source.StationName, QStringLiteral("СИРИУС-2-Л"));
        QCOMPARE(source.RecDevId, QStringLiteral("17110318"));
    }

    void millimetres() {
        QCOMPARE(MmToDots(4, 300), 47);
        QCOMPARE(DotsToMm(47, 300), 4);
        QCOMPARE(DotsToMm(NDefaultPage::Offsets.left(), 300), 3);
        QCOMPARE(DotsToMm(NDefaultPage::Offsets.bottom(), 300), 16);
        QCOMPARE(PrintRectOf(QSize(2480, 3508), QMargins(40, 40, 40, 186)), QRect(40, 40, 2400, 3282));
        QVERIFY(PrintRectOf(QSize(2480, 3508), QMargins(1300, 0, 1300, 0)).isEmpty());
    }
};

WAVELOOK_REGISTER_TEST(TestCompose)
#include "tst_compose.moc"
