// wavelook-cli render: the record's charts composed into pages as the print dialog composes them, without a
// window: a PDF with every page, or one PNG per page.
//
// The charts are the program's own views, built by the record's document exactly as the oscillogram window
// builds them (into panels of an offscreen window of the same layout), so this command needs widgets: it
// alone starts a QApplication, on the offscreen platform.

#include "UComTrade.h"
#include "uCliCommon.h"
#include "uDm.h"
#include "uFormat.h"
#include "uIniFile.h"
#include "uPrintPages.h"
#include "uTimeLable.h"
#include "uTimeLables.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int DefaultWidth = 1200;
constexpr int MinWidth = 400;
constexpr int MaxWidth = 10000;
constexpr int MaxMargin = 300;
// Beside the time axis the oscillogram window keeps a right padding of this many pixels, and the channel
// lists keep the same room (padding or scroll bar), so every chart is the window's width less it.
constexpr int RightPadding = 16;
// The window's time axis panel and its stored frame heights, with their defaults.
constexpr int TimeLinePanelHeight = 90;
const QString OscilSection = QStringLiteral("AllOscillForm");

struct TLabelSpan {
    double Left, Right;
};

int IntOption(const QString& Text, int Min, int Max) {
    const QByteArray bytes = Text.trimmed().toUtf8();
    std::int32_t value = 0;
    if (!TryParseInt(bytes.constData(), bytes.constData() + bytes.size(), value) || value < Min ||
        value > Max)
        throw EUsage();
    return value;
}

QMargins MarginsOption(const QString& Text) {
    const QStringList parts = Text.split(QLatin1Char(','));
    if (parts.size() != 4) throw EUsage();
    return {IntOption(parts[0], 0, MaxMargin), IntOption(parts[1], 0, MaxMargin),
            IntOption(parts[2], 0, MaxMargin), IntOption(parts[3], 0, MaxMargin)};
}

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
    if (spans.size() > static_cast<std::size_t>(TTimeLableList::MaxLables))
        throw Exception(
            QStringLiteral("Временных меток может быть не более %1.").arg(TTimeLableList::MaxLables));
    return spans;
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

// Qt's notes about the offscreen platform (no runtime folder, no window hints) are none of the user's
// business; only failures reach standard error.
void QuietMessages(QtMsgType Type, const QMessageLogContext&, const QString& Message) {
    if (Type == QtCriticalMsg || Type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", Message.toUtf8().constData());
}

[[noreturn]] void WriteFailed(const QString& File) {
    throw Exception(QStringLiteral("Не удалось записать файл «%1».").arg(File));
}

QWidget* Panel(QWidget* Parent, QVBoxLayout* Layout, int Stretch) {
    auto* panel = new QWidget(Parent);
    Layout->addWidget(panel, Stretch);
    return panel;
}

// The record's views, laid out as the oscillogram window lays them out with charts Width pixels wide.
class TOffscreenOscil {
public:
    TOffscreenOscil(const TCliArgs& Args, int Width) {
        fWindow.setAttribute(Qt::WA_DontShowOnScreen);
        auto* layout = new QVBoxLayout(&fWindow);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        pnlTimeLabel = Panel(&fWindow, layout, 0);
        pnlTimeLabel->hide();
        pnlA = Panel(&fWindow, layout, 1);
        pnlD = Panel(&fWindow, layout, 1);
        pnlTimeLine = Panel(&fWindow, layout, 0);
        pnlTimeLine->setFixedHeight(TimeLinePanelHeight);
        pnlTimeLine->setContentsMargins(0, 0, RightPadding, 0);
        fWindow.resize(Width + RightPadding, 900);

        fComTrade = std::make_unique<TComTrade>();
        if (!fComTrade->ChekFile(Args.File, Args.Extended))
            throw Exception(QStringLiteral(
                "Ошибка открытия файла. Файла с таким именем и расширение .dat или .cfg не существует."));
        const QFileInfo info(Args.File);
        fComTrade->LoadCfgFile(info.path() + QLatin1Char('/') + info.completeBaseName() +
                                   QStringLiteral(".cfg"),
                               Args.LoadOptions());

        // The heights the window would give new frames: its stored values, read and never written.
        const TIniFile settings(Tdm::ConfigFileName());
        const int aHeight = settings.ReadInteger(OscilSection, QStringLiteral("AFrameGeight"), 100);
        const int dHeight = settings.ReadInteger(OscilSection, QStringLiteral("DFrameGeight"), 12);

        QEventLoop loop;
        bool done = false;
        QString error;
        fComTrade->CreateCharts(pnlTimeLine, pnlA, pnlD, {}, aHeight, dHeight, [&](const QString& Error) {
            error = Error;
            done = true;
            loop.quit();
        });
        if (!done) loop.exec();
        if (!error.isEmpty()) throw Exception(error);
        fWindow.show();
        Settle();
    }

    ~TOffscreenOscil() {
        // The document goes first: its tools and workers before the views they refer to.
        fComTrade.reset();
    }

    // Time labels over the given spans, each applied as the label's edit dialog applies typed values.
    void AddLabels(const std::vector<TLabelSpan>& Spans) {
        if (Spans.empty()) return;
        TTimeLableList* list = CreateTimeLables(*fComTrade, pnlTimeLabel);
        if (!list) return;
        pnlTimeLabel->show();
        for (const TLabelSpan& span : Spans) {
            TTimeLable* label = list->AddNewTimeLable();
            if (!label) break;
            label->LineRigth->SetValue(span.Right);
            label->LineLeft->SetValue(span.Left);
            label->ApplyEdit();
        }
        pnlTimeLabel->setFixedHeight(list->TotalH() + TTimeLableList::PanelExtra);
        Settle();
    }

    TPrintSource Source() const {
        QList<TChart*> labels;
        if (const TTimeLableList* list = TimeLables(fComTrade.get()))
            for (TTimeLable* label : list->List) labels.append(label->cht);
        return PrintSourceOf(fComTrade->AFrameList(), fComTrade->DFrameList(), fComTrade->TimeLine(), labels,
                             fComTrade->CfgFile());
    }

    const TCfgFile& Cfg() const { return fComTrade->CfgFile(); }

private:
    // Layouts and the scroll-padding rule run through the event loop.
    static void Settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    QWidget fWindow;
    QWidget* pnlTimeLabel;
    QWidget* pnlA;
    QWidget* pnlD;
    QWidget* pnlTimeLine;
    std::unique_ptr<TComTrade> fComTrade;
};

QStringList RenderPdf(TPageComposer& Composer, const QString& Out, const QPageLayout& Page,
                      const QRect& PrintRect, const QString& Title, int& Pages) {
    QSaveFile file(Out);
    if (!file.open(QIODevice::WriteOnly)) WriteFailed(Out);
    {
        QPdfWriter writer(&file);
        writer.setResolution(NDefaultPage::Dpi);
        writer.setPageLayout(Page);
        writer.setTitle(Title);
        writer.setCreator(QStringLiteral("Wavelook"));
        Pages = PaintPages(Composer, writer, PrintRect);
        if (Pages < 0) WriteFailed(Out);
    }
    if (!file.commit()) WriteFailed(Out);
    return {Out};
}

QStringList RenderPng(TPageComposer& Composer, const QString& Out, const QPageLayout& Page,
                      const QRect& PrintRect, int& Pages) {
    const QSize size = Page.fullRectPixels(NDefaultPage::Dpi).size();
    const int dotsPerMeter = static_cast<int>(std::lround(NDefaultPage::Dpi / 0.0254));
    QStringList files;
    bool more = true;
    for (int index = 0; more; ++index) {
        QImage image(size, QImage::Format_RGB32);
        // Fonts given in points take their size on paper from the page's resolution.
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        image.fill(Qt::white);
        {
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

int Render(const TCliArgs& Args) {
    const QString out = Args.Value(QStringLiteral("out"));
    const QString suffix = QFileInfo(out).suffix().toLower();
    if (out.isEmpty() || (suffix != QLatin1String("pdf") && suffix != QLatin1String("png"))) throw EUsage();
    const int width = Args.Has(QStringLiteral("width"))
                          ? IntOption(Args.Value(QStringLiteral("width")), MinWidth, MaxWidth)
                          : DefaultWidth;
    const QPageLayout page(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    QMargins offsets = NDefaultPage::Offsets;
    if (Args.Has(QStringLiteral("margins")))
        offsets = MmToDots(MarginsOption(Args.Value(QStringLiteral("margins"))), NDefaultPage::Dpi,
                           NDefaultPage::Dpi);
    const QRect printRect = PrintRectOf(page.fullRectPixels(NDefaultPage::Dpi).size(), offsets);
    if (printRect.isEmpty())
        throw Exception(QStringLiteral("Поля не оставляют на странице места для печати."));
    const std::vector<TLabelSpan> labels = Args.Has(QStringLiteral("labels"))
                                               ? LabelsOption(Args.Value(QStringLiteral("labels")))
                                               : std::vector<TLabelSpan>();

    static char program[] = "wavelook-cli";
    static char platformOption[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {program, platformOption, platform, nullptr};
    static int argc = 3;
    qInstallMessageHandler(QuietMessages);
    QApplication app(argc, argv);
    // The settings file of the program, where the stored frame heights are read.
    QCoreApplication::setApplicationName(QStringLiteral("Wavelook"));

    TOffscreenOscil oscil(Args, width);
    oscil.AddLabels(labels);
    const TPrintSource source = oscil.Source();
    TPageComposer composer(&source);
    composer.Caption = Args.Has(QStringLiteral("caption"));

    int pages = 0;
    const QStringList files = suffix == QLatin1String("pdf")
                                  ? RenderPdf(composer, out, page, printRect,
                                              QStringLiteral("Осцилограмма ") + oscil.Cfg().rec_dev_id, pages)
                                  : RenderPng(composer, out, page, printRect, pages);
    TJsonWriter json;
    json.BeginObject();
    json.Integer("pages", pages);
    json.BeginArray("files");
    for (const QString& file : files) json.String(nullptr, file);
    json.EndArray();
    json.EndObject();
    WriteJson(json);
    return 0;
}

const TCliRegistrar
    Registrar({.Name = QStringLiteral("render"),
               .Usage = QStringLiteral("render ФАЙЛ --out ВЫХОД.pdf|ВЫХОД.png [--caption] [--width ПИКС] "
                                       "[--margins Л,В,П,Н] [--labels T1:T2,...] [--encoding windows|cp866]"),
               .ValueOptions = {QStringLiteral("out"), QStringLiteral("width"), QStringLiteral("margins"),
                                QStringLiteral("labels")},
               .FlagOptions = {QStringLiteral("caption")},
               .TakesFile = true,
               .Order = 30,
               .Run = Render});

} // namespace
