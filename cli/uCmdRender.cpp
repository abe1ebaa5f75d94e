// wavelook-cli render: the record's charts composed into pages as the print dialog composes them, without a
// window: a PDF with every page, or one PNG per page, and on request where each chart went.
//
// The charts are the ones the oscillogram window shows (charts/core), made over the record read as the
// program reads it and with its template applied through the same code as `template`; nothing here needs
// a widget. Text is drawn through Qt's GUI layer, on the offscreen platform.

#include "uAChart.h"
#include "uChartLook.h"
#include "uCliCommon.h"
#include "uColors.h"
#include "uConfigFile.h"
#include "uDChart.h"
#include "uFormat.h"
#include "uIniFile.h"
#include "uLableStrip.h"
#include "uPrintPages.h"
#include "uStoreViews.h"
#include "uTamplate.h"
#include "uTimeStrip.h"
#include "uValueRanges.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPageLayout>
#include <QPainter>
#include <QPalette>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Parses the output path, whose suffix picks PDF, PNG or JSON, and the width, margins, label spans
// and scale mode. It starts an offscreen QGuiApplication, reads the program's stored chart look,
// loads the record and applies its template to a TStoreViews. TRecordCharts builds the time strip
// and the analog, digital and label charts and hands them to TPageComposer as a TPrintSource. The
// pages go to a PDF, to numbered PNGs, or only into a layout. The constants set the default and
// bounds of --width, the margin bound and the most labels allowed.
constexpr int DefaultWidth = 1200;
constexpr int MinWidth = 400;
constexpr int MaxWidth = 10000;
constexpr int MaxMargin = 300;
constexpr int MaxLables = 6;

// One --labels span in the axis's milliseconds, the units Time / 1000 gives.
struct TLabelSpan {
    double Left, Right;
};

// Trims, then parses a whole integer; text that does not parse or falls outside [Min, Max] is a
// usage error, e.g. width 399 against MinWidth 400.
int IntOption(const QString& Text, int Min, int Max) {
    const QByteArray bytes = Text.trimmed().toUtf8();
    std::int32_t value = 0;
    if (!TryParseInt(bytes.constData(), bytes.constData() + bytes.size(), value) || value < Min ||
        value > Max)
        throw EUsage();
    return value;
}

// Exactly four comma-separated parts, each from 0 to MaxMargin, in millimetres; Render converts
// them to dots with MmToDots.
QMargins MarginsOption(const QString& Text) {
    const QStringList parts = Text.split(QLatin1Char(','));
    if (parts.size() != 4) throw EUsage();
    return {IntOption(parts[0], 0, MaxMargin), IntOption(parts[1], 0, MaxMargin),
            IntOption(parts[2], 0, MaxMargin), IntOption(parts[3], 0, MaxMargin)};
}

// Each part is "left:right", parsed with '.' as the decimal mark; "10:20,35.5:40" gives two spans.
// The order of the ends is not checked, and more than MaxLables spans are refused only after all
// parse.
std::vector<TLabelSpan> LabelsOption(const QString& Text) {
    std::vector<TLabelSpan> spans;
    for (const QString& part : Text.split(QLatin1Char(','))) {
        const QStringList ends = part.split(QLatin1Char(':'));
        if (ends.size() != 2) throw EUsage();
        double values[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            const QByteArray bytes = ends[i].toUtf8();
            if (!TryParseReal(bytes.constData(), bytes.constData() + bytes.size(), '.', values[i]))
                throw EUsage();
        }
        spans.push_back({values[0], values[1]});
    }
    if (spans.size() > static_cast<std::size_t>(MaxLables))
        throw Exception(QStringLiteral("Временных меток может быть не более %1.").arg(MaxLables));
    return spans;
}

TRangeMode ScaleOption(const QString& Text) {
    // The match is exact and case-sensitive; anything else is a usage error.
    if (Text == QLatin1String("common")) return TRangeMode::Common;
    if (Text == QLatin1String("units")) return TRangeMode::Units;
    if (Text == QLatin1String("channel")) return TRangeMode::Channel;
    throw EUsage();
}

// "page.png" -> "page-3.png".
QString PageFileName(const QString& Out, int Page) {
    const QFileInfo info(Out);
    const QString name =
        info.completeBaseName() + QLatin1Char('-') + QString::number(Page) + QLatin1Char('.') + info.suffix();
    return info.path() == QLatin1String(".") && !Out.startsWith(QLatin1String("./"))
               ? name
               : info.path() + QLatin1Char('/') + name;
}

// Qt's notes about the offscreen platform (no runtime folder) are none of the user's business; only
// failures reach standard error.
void QuietMessages(QtMsgType Type, const QMessageLogContext&, const QString& Message) {
    // Debug, info and warning messages are dropped; only critical and fatal ones are printed.
    if (Type == QtCriticalMsg || Type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", Message.toUtf8().constData());
}

// Marked noreturn, so each caller can use it as its whole failure branch.
[[noreturn]] void WriteFailed(const QString& File) {
    throw Exception(QStringLiteral("Не удалось записать файл «%1».").arg(File));
}

// Copies each of the five series element by element into fresh buffers, giving the chart series of
// its own apart from the views' computed chart.
std::unique_ptr<TMeasureSeries> CopyOf(const TMeasureSeries& Series) {
    auto copy = std::make_unique<TMeasureSeries>();
    for (auto kind : {&TMeasureSeries::SCurrent1, &TMeasureSeries::SCurrent2, &TMeasureSeries::SCurrent3,
                      &TMeasureSeries::SCurrent5, &TMeasureSeries::SAngle}) {
        const TColumnBuffer<double>& from = Series.*kind;
        TColumnBuffer<double> to(from.size());
        std::copy(from.data(), from.data() + from.size(), to.data());
        (*copy).*kind = std::move(to);
    }
    return copy;
}

// One chart made here, without a window.
struct TMadeChart {
    // One of "time", "analog", "digital" or "label"; WriteLayout writes it and looks for "analog"
    // to report the value range.
    QString Kind;
    QString ChId;
    // Whether the chart is shown on screen; hidden charts are still printed and reported.
    bool Visible = true;
    std::unique_ptr<TCustomChart> Chart;
};

// The record's charts as the oscillogram window makes them with its charts Width pixels wide: the time
// strip, the analog charts (computed ones after the record's), the digital strips and the time labels.
class TRecordCharts {
public:
    // Order matters here. The time strip comes first because its bottom axis is handed to every
    // analog and digital chart's Init. Ranges are applied only once all analog charts exist, since
    // a group spans several charts. The cursor is placed last.
    TRecordCharts(const TCfgFile& Cfg, const TSampleStore& Store, TStoreViews& Views, int Width,
                  const TChartLook& Look)
        : fStore(Store) {
        const QColor background = QGuiApplication::palette().color(QPalette::Window);
        auto make = [&](const QString& Kind, const QString& ChId, int Height) {
            fCharts.push_back({Kind, ChId, true, std::make_unique<TCustomChart>()});
            fCharts.back().Chart->SetSize(Width, Height);
            return fCharts.back().Chart.get();
        };

        fStripChart = make(QStringLiteral("time"), QString(), TTimeStrip::StripHeight);
        fStrip = std::make_unique<TTimeStrip>(&fOwner, fStripChart);
        TRateTime rate;
        // Extended configurations build their rate segments; others build a single time line from
        // the header's rate and times.
        if (Cfg.Extended)
            rate.CreateRateSegments(Cfg);
        else
            rate.CreateTimeLine(Cfg.nrates, Cfg.samp, Cfg.timemult, Cfg.dt_First, Cfg.dt_Trigger);
        fStrip->PlaceTrigger(rate);
        // The strip is loaded before its axis is taken, so later charts share an axis already set
        // over the record.
        fStrip->AfterAllDataLoad(Store, rate.FirstTime());
        TChartAxis* axis = fStripChart->BottomAxis();

        // A frame's chart is the frame less its resize handle; computed charts take the top frame's height.
        const int analogHeight = std::max(TAChart::MinHeight, Look.AFrameHeight) - TAChart::ResizeStrip;
        for (int i = 0; i < Views.Count(); ++i) {
            const TAnalog& info = Views.Info(i);
            TCustomChart* chart = make(QStringLiteral("analog"), info.ch_id, analogHeight);
            fCharts.back().Visible = Views.Visible(i);
            auto view = std::make_unique<TAChart>(&fOwner, chart);
            view->Init(axis, info, Cfg.freq);
            // A computed chart draws its own column. Any other chart draws the store's column at
            // the same index, and an index beyond the store's columns gets no column at all.
            if (const TComputedChart* computed = Views.Computed(i)) {
                view->SetColumn(Store, computed->Column);
                // A computed chart keeps the angles its formula gave, as the window's frame does.
                fMeasures.push_back(CopyOf(computed->Measure));
                view->BindMeasureSeries(*fMeasures.back());
            } else if (static_cast<std::size_t>(i) < Store.Analog.size()) {
                view->SetColumn(Store, Store.Analog[static_cast<std::size_t>(i)]);
            }
            fAnalog.push_back(std::move(view));
        }
        ApplyRanges(Look.Mode);

        const TDigitalViewList& digital = Views.Digital();
        int strip = 0;
        for (std::size_t i = 0; i < Cfg.DigitalChanal.size(); ++i) {
            const TDigital& info = Cfg.DigitalChanal[i];
            // Channels without a strip are skipped without advancing strip, so strip counts only
            // the strips made, the indexing the digital view list uses.
            if (!HasDigitalStrip(info.ch_id)) continue;
            TCustomChart* chart = make(QStringLiteral("digital"), info.ch_id, std::max(1, Look.DFrameHeight));
            // A strip beyond the digital view list's count is treated as hidden.
            fCharts.back().Visible = strip < digital.Count() && digital.Visible(strip);
            ++strip;
            auto view = std::make_unique<TDChart>(&fOwner, chart, background);
            view->Init(axis);
            view->SetInfo(info);
            if (i < Store.Digital.size()) view->LoadColumn(Store, Store.Digital[i]);
            view->chtResize();
            fDigital.push_back(std::move(view));
        }

        // The cursor on the sample nearest to the trigger, as the window puts it after loading.
        const std::ptrdiff_t row = NearestPoint(Store.Time.data(), Store.Rows(), Store.TimeSorted, 0.0,
                                                axis->Minimum(), axis->Maximum());
        if (row >= 0) {
            const double time = Store.Time[static_cast<std::size_t>(row)] / 1000.0;
            fStrip->Cursor->SetValue(time);
            for (const auto& view : fAnalog) view->SetCursor(static_cast<int>(row));
            for (const auto& view : fDigital) view->Cursor->SetValue(time);
        }
        // Kept for the label strips AddLabels makes later with the same width and background.
        fBackground = background;
        fWidth = Width;
    }

    // Time labels over the given spans, each applied as the label's edit dialog applies typed values, with
    // a copy of its lines in every chart.
    void AddLabels(const std::vector<TLabelSpan>& Spans) {
        // The pool is local to each call, so every call hands out colours from the start again.
        TColorArray pool = DefaultColorPalette();
        const TChartAxis* axis = fStripChart->BottomAxis();
        const double start = axis->Minimum(), end = axis->Maximum();
        // Searches the whole record, with infinite bounds, unlike the cursor's search, which is
        // kept to the axis.
        auto nearest = [this](double Time, double& Nearest) {
            const double inf = std::numeric_limits<double>::infinity();
            const std::ptrdiff_t i =
                NearestPoint(fStore.Time.data(), fStore.Rows(), fStore.TimeSorted, Time, -inf, inf);
            if (i < 0) return false;
            Nearest = fStore.Time[static_cast<std::size_t>(i)] / 1000.0;
            return true;
        };
        for (std::size_t n = 0; n < Spans.size(); ++n) {
            fCharts.push_back({QStringLiteral("label"), QString(), true, std::make_unique<TCustomChart>()});
            TCustomChart* chart = fCharts.back().Chart.get();
            chart->SetSize(fWidth, TLableStrip::StripHeight);
            auto label = std::make_unique<TLableStrip>(&fOwner, chart, fBackground);
            // Colours are handed out from the end of the palette, as the window's pool does.
            if (pool.empty()) pool = DefaultColorPalette();
            // A pool that is still empty after the refill means an empty palette, and black is
            // used; otherwise, e.g., three labels take the palette's last three colours, last
            // first.
            const TColor color = pool.empty() ? clBlack : pool.back();
            if (!pool.empty()) pool.pop_back();
            label->InitStrip(*fStrip, color);
            for (const auto& view : fAnalog) label->AddTimeLabelToCht(view->Chart());
            for (const auto& view : fDigital) label->AddTimeLabelToCht(view->Chart());
            label->AddTimeLabelToCht(fStripChart);
            // The right line is set before the left, then each is snapped to a sample within the
            // axis's [start, end].
            label->LineRigth->SetValue(Spans[n].Right);
            label->LineLeft->SetValue(Spans[n].Left);
            label->LineLeft->SetValue(
                label->SnappedValue(label->LineLeft->Value(), true, nearest, start, end));
            label->LineRigth->SetValue(
                label->SnappedValue(label->LineRigth->Value(), false, nearest, start, end));
            // Only after both lines are snapped are they carried to the copies in the other
            // charts.
            label->PropagateLeft();
            label->PropagateRigth();
            fLabels.push_back(std::move(label));
        }
    }

    // The source the page composer prints: labels, analog and digital charts in display order (those
    // hidden on screen too, as the print dialog prints them), the time strip.
    TPrintSource Source(const TCfgFile& Cfg) const {
        // The source holds raw pointers to charts this object owns, so it must not outlive it.
        TPrintSource source;
        for (const auto& label : fLabels) source.Labels.append(label->Chart());
        for (const auto& view : fAnalog) source.Analog.append(view->Chart());
        for (const auto& view : fDigital) source.Digital.append(view->Chart());
        source.TimeStrip = fStripChart;
        source.SetHeading(Cfg);
        return source;
    }

    // A linear search; charts not made here give null.
    const TMadeChart* Made(const TCustomChart* Chart) const {
        for (const TMadeChart& m : fCharts)
            if (m.Chart.get() == Chart) return &m;
        return nullptr;
    }

private:
    // Every analog chart to its group's full range, the groups as the window's range mode makes them.
    void ApplyRanges(TRangeMode Mode) {
        // Each chart's own extremes are collected with its units. RangeGroups groups the charts by
        // the range mode, GroupRanges gives each group one range, and every chart of a group gets
        // that range.
        std::vector<QString> units;
        std::vector<TValueExtremes> extremes;
        for (const auto& view : fAnalog) {
            units.push_back(UnitsOf(view->Info));
            TValueExtremes e;
            view->GetYMinMax(e.Min, e.Max);
            extremes.push_back(e);
        }
        const std::vector<int> groups = RangeGroups(Mode, units);
        const std::vector<TValueRange> ranges = GroupRanges(groups, extremes);
        for (std::size_t i = 0; i < fAnalog.size(); ++i) {
            const TValueRange& r = ranges[static_cast<std::size_t>(groups[i])];
            fAnalog[i]->SetYMinMax(r.Min, r.Max);
        }
    }

    // Held by reference; the store must outlive this object.
    const TSampleStore& fStore;
    // Owns the series and tools of every chart; declared before the charts, so it goes after them.
    QObject fOwner;
    // Owns every TCustomChart. Members are destroyed in reverse order, so the labels, digital and
    // analog views, measure copies and strip go before the charts they draw on, and the charts go
    // before fOwner.
    std::vector<TMadeChart> fCharts;
    TCustomChart* fStripChart = nullptr;
    std::unique_ptr<TTimeStrip> fStrip;
    // Declared before fAnalog, so each analog chart is destroyed before the series it is bound to.
    std::vector<std::unique_ptr<TMeasureSeries>> fMeasures;
    std::vector<std::unique_ptr<TAChart>> fAnalog;
    std::vector<std::unique_ptr<TDChart>> fDigital;
    std::vector<std::unique_ptr<TLableStrip>> fLabels;
    QColor fBackground;
    int fWidth = 0;
};

// Where every chart went: kind, channel name, page (from 1), rectangle in page pixels and, for an analog
// chart, its value range.
void WriteLayout(TJsonWriter& Json, const QList<TComposedPage>& Pages, const TRecordCharts& Charts) {
    // One object per placed chart, page by page; a chart Made cannot find gets an empty kind, a
    // null ch_id and visible true.
    Json.BeginArray("charts");
    for (qsizetype page = 0; page < Pages.size(); ++page)
        for (const TPlacedChart& placed : Pages[page].Charts) {
            const TMadeChart* made = Charts.Made(placed.Chart);
            Json.BeginObject();
            Json.String("kind", made ? made->Kind : QString());
            // The time and label charts carry a null ChId and get null; an analog or digital
            // channel's id, even an empty one, is written as a string.
            if (made && !made->ChId.isNull())
                Json.String("ch_id", made->ChId);
            else
                Json.Null("ch_id");
            Json.Bool("visible", made ? made->Visible : true);
            Json.Integer("page", page + 1);
            Json.BeginArray("rect");
            for (int v : {placed.Rect.x(), placed.Rect.y(), placed.Rect.width(), placed.Rect.height()})
                Json.Integer(nullptr, v);
            Json.EndArray();
            if (made && made->Kind == QLatin1String("analog")) {
                Json.Number("y_min", placed.Chart->LeftAxis()->Minimum());
                Json.Number("y_max", placed.Chart->LeftAxis()->Maximum());
            } else {
                Json.Null("y_min");
                Json.Null("y_max");
            }
            Json.EndObject();
        }
    Json.EndArray();
}

// Composes pages until one reports no more, so there is always at least one; Device is only what
// the composer measures against.
QList<TComposedPage> ComposeAll(TPageComposer& Composer, const QRect& PrintRect, const QPaintDevice* Device) {
    QList<TComposedPage> pages;
    for (int index = 0;; ++index) {
        pages.append(Composer.ComposePage(index, PrintRect, Device));
        if (!pages.last().NeedMorePages) break;
    }
    return pages;
}

QStringList RenderPdf(TPageComposer& Composer, const QString& Out, const QPageLayout& Page,
                      const QRect& PrintRect, const QString& Title, int& Pages) {
    // QSaveFile writes to a temporary file and replaces Out only on commit, so a failure leaves
    // any earlier file in place.
    QSaveFile file(Out);
    if (!file.open(QIODevice::WriteOnly)) WriteFailed(Out);
    {
        // The writer lives in this block so that its destruction finishes the PDF before the file
        // is committed.
        QPdfWriter writer(&file);
        writer.setResolution(NDefaultPage::Dpi);
        writer.setPageLayout(Page);
        writer.setTitle(Title);
        writer.setCreator(QStringLiteral("Wavelook"));
        Pages = PaintPages(Composer, writer, PrintRect);
        // A negative page count means painting failed.
        if (Pages < 0) WriteFailed(Out);
    }
    if (!file.commit()) WriteFailed(Out);
    return {Out};
}

QImage PageImage(const QPageLayout& Page) {
    // A white RGB image the size of the full A4 page at NDefaultPage::Dpi, which also serves as
    // the measuring device for the layout.
    QImage image(Page.fullRectPixels(NDefaultPage::Dpi).size(), QImage::Format_RGB32);
    // Converts dots per inch to dots per metre: at 300 dpi, 300 / 0.0254 rounds to 11811.
    const int dotsPerMeter = static_cast<int>(std::lround(NDefaultPage::Dpi / 0.0254));
    // Fonts given in points take their size on paper from the page's resolution.
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    return image;
}

QStringList RenderPng(TPageComposer& Composer, const QString& Out, const QPageLayout& Page,
                      const QRect& PrintRect, int& Pages) {
    QStringList files;
    bool more = true;
    // previewAddPage tells whether more pages follow, so at least one file is always written,
    // numbered from 1.
    for (int index = 0; more; ++index) {
        QImage image = PageImage(Page);
        {
            // The painter lives in this block so that painting ends before the image is written.
            QPainter painter(&image);
            more = Composer.previewAddPage(index, painter, PrintRect);
        }
        const QString name = PageFileName(Out, index + 1);
        QSaveFile file(name);
        if (!file.open(QIODevice::WriteOnly)) WriteFailed(name);
        QImageWriter writer(&file, "png");
        if (!writer.write(image) || !file.commit()) WriteFailed(name);
        files.append(name);
    }
    Pages = static_cast<int>(files.size());
    return files;
}

void WriteFile(const QString& Name, const QByteArray& Text) {
    QSaveFile file(Name);
    // A short write counts as a failure, just as failing to open or commit does.
    if (!file.open(QIODevice::WriteOnly) || file.write(Text) != Text.size() || !file.commit())
        WriteFailed(Name);
}

int Render(const TCliArgs& Args) {
    const QString out = Args.Value(QStringLiteral("out"));
    // The suffix is compared in lower case, so "OUT.PDF" is accepted.
    const QString suffix = QFileInfo(out).suffix().toLower();
    if (out.isEmpty() ||
        (suffix != QLatin1String("pdf") && suffix != QLatin1String("png") && suffix != QLatin1String("json")))
        throw EUsage();
    const int width = Args.Has(QStringLiteral("width"))
                          ? IntOption(Args.Value(QStringLiteral("width")), MinWidth, MaxWidth)
                          : DefaultWidth;
    // A4 portrait with no margins of its own; the printable area comes from the offsets alone.
    const QPageLayout page(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    QMargins offsets = NDefaultPage::Offsets;
    if (Args.Has(QStringLiteral("margins")))
        offsets = MmToDots(MarginsOption(Args.Value(QStringLiteral("margins"))), NDefaultPage::Dpi,
                           NDefaultPage::Dpi);
    const QRect printRect = PrintRectOf(page.fullRectPixels(NDefaultPage::Dpi).size(), offsets);
    // Margins as large as the page leave an empty rectangle, which is refused.
    if (printRect.isEmpty())
        throw Exception(QStringLiteral("Поля не оставляют на странице места для печати."));
    const std::vector<TLabelSpan> labels = Args.Has(QStringLiteral("labels"))
                                               ? LabelsOption(Args.Value(QStringLiteral("labels")))
                                               : std::vector<TLabelSpan>();
    // Checked before the program's settings are read, so a wrong value fails first.
    const bool hasScale = Args.Has(QStringLiteral("scale"));
    const TRangeMode scale = hasScale ? ScaleOption(Args.Value(QStringLiteral("scale"))) : TRangeMode::Common;

    // The arguments are static because QGuiApplication keeps argc and argv for its lifetime; they
    // select the offscreen platform.
    static char program[] = "wavelook-cli";
    static char platformOption[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {program, platformOption, platform, nullptr};
    static int argc = 3;
    // Installed before the application starts, so its startup notes are already filtered.
    qInstallMessageHandler(QuietMessages);
    QGuiApplication app(argc, argv);
    // The settings file of the program, where the windows' stored look is read.
    QCoreApplication::setApplicationName(QStringLiteral("Wavelook"));
    TChartLook look = ReadChartLook(TIniFile(ConfigFilePath()));
    // --scale overrides the range mode stored in the settings.
    if (hasScale) look.Mode = scale;
    SetRoundReadings(look.Round);

    TCfgFile cfg;
    TSampleStore store;
    LoadRecord(Args, true, cfg, store);
    TStoreViews views(cfg, store);
    // The record's template as the window applies it after loading: saved computed charts, then the saved
    // visibility. Its messages are the window's boxes; here they only cost the charts they name.
    QString basePath;
    // Fills basePath, which the template is created from.
    ChekFile(Args.File, basePath);
    std::unique_ptr<TTamplate> tamplate;
    if (!Args.Has(QStringLiteral("no-template"))) {
        tamplate = std::make_unique<TTamplate>(basePath);
        tamplate->fAFrameList = &views;
        tamplate->fDFrameList = &views.Digital();
        // The template adds its computed charts through the views, and OnMessage drops every
        // message.
        tamplate->fAddNewCht = [&views](const TAnalog& Analog) { return views.AddNewChtFrame(Analog); };
        tamplate->OnMessage = [](const TChartMessage&) {};
        tamplate->CreateSavedChart();
        tamplate->LoadAnalogChanelView();
        tamplate->LoadDiscretChanelView();
    }

    // Built after the template, so computed charts and the saved visibility are included.
    TRecordCharts charts(cfg, store, views, width, look);
    // Added after the charts exist, since each label copies its lines into every chart.
    charts.AddLabels(labels);
    const TPrintSource source = charts.Source(cfg);
    // The composer keeps a pointer to source, which lives to the end of Render.
    TPageComposer composer(&source);
    composer.Caption = Args.Has(QStringLiteral("caption"));

    int pages = 0;
    QStringList files;
    QList<TComposedPage> layout;
    // The layout is composed on its own pass, against a page image, before any rendering.
    const bool wantLayout = suffix == QLatin1String("json") || Args.Has(QStringLiteral("layout"));
    if (wantLayout) {
        const QImage device = PageImage(page);
        layout = ComposeAll(composer, printRect, &device);
    }
    // For a JSON output, nothing is rendered and the page count is the layout's page count.
    if (suffix == QLatin1String("pdf"))
        files = RenderPdf(composer, out, page, printRect, QStringLiteral("Осцилограмма ") + cfg.rec_dev_id,
                          pages);
    else if (suffix == QLatin1String("png"))
        files = RenderPng(composer, out, page, printRect, pages);
    else
        pages = static_cast<int>(layout.size());

    TJsonWriter json;
    json.BeginObject();
    json.Integer("pages", pages);
    // The files array is left out for a JSON output, whose only file is the layout itself.
    if (suffix != QLatin1String("json")) {
        json.BeginArray("files");
        for (const QString& file : files) json.String(nullptr, file);
        json.EndArray();
    }
    if (wantLayout) WriteLayout(json, layout, charts);
    json.EndObject();
    // For a JSON output, the same text goes both to the file and to WriteJson.
    if (suffix == QLatin1String("json")) WriteFile(out, QByteArray(json.Text().data(), json.Text().size()));
    WriteJson(json);
    return 0;
}

const TCliRegistrar Registrar(
    {.Name = QStringLiteral("render"),
     .Usage = QStringLiteral("render ФАЙЛ --out ВЫХОД.pdf|ВЫХОД.png|ВЫХОД.json [--layout] [--caption] "
                             "[--width ПИКС] [--margins Л,В,П,Н] [--labels T1:T2,...] "
                             "[--scale common|units|channel] [--no-template] [--encoding windows|cp866]"),
     .ValueOptions = {QStringLiteral("out"), QStringLiteral("width"), QStringLiteral("margins"),
                      QStringLiteral("labels"), QStringLiteral("scale")},
     .FlagOptions = {QStringLiteral("caption"), QStringLiteral("layout"), QStringLiteral("no-template")},
     .TakesFile = true,
     .Order = 30,
     .Run = Render});

} // namespace
