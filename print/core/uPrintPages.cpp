#include "uPrintPages.h"

#include "uAFrameList.h"
#include "uDFrameList.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uTimeLine.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <climits>

namespace {

constexpr double MmPerInch = 25.4;

int RoundToInt(double Value) {
    const std::optional<std::int64_t> r = RoundHalfEven(Value);
    if (!r) return 0;
    return static_cast<int>(std::clamp<std::int64_t>(*r, INT_MIN, INT_MAX));
}

// A frame hidden on screen was left at whatever size it had: lay it out at its list's width so that its
// chart maps times to the same pixels as the shown ones.
void LayOutAtWidth(QWidget* Frame, TChart* Chart, int Width) {
    if (!Frame || Width <= 0 || Frame->width() == Width) return;
    Frame->resize(Width, Frame->height());
    if (QLayout* layout = Frame->layout()) layout->setGeometry(Frame->rect());
    // A hidden widget gets its resize event only when shown; the chart's plot must follow now.
    Chart->InvalidateLayout();
}

} // namespace

int MmToDots(int Mm, int Dpi) {
    return RoundToInt(Mm * static_cast<double>(Dpi) / MmPerInch);
}

int DotsToMm(int Dots, int Dpi) {
    return Dpi > 0 ? RoundToInt(Dots * MmPerInch / Dpi) : 0;
}

QMargins MmToDots(const QMargins& Mm, int DpiX, int DpiY) {
    return {MmToDots(Mm.left(), DpiX), MmToDots(Mm.top(), DpiY), MmToDots(Mm.right(), DpiX),
            MmToDots(Mm.bottom(), DpiY)};
}

QMargins DotsToMm(const QMargins& Dots, int DpiX, int DpiY) {
    return {DotsToMm(Dots.left(), DpiX), DotsToMm(Dots.top(), DpiY), DotsToMm(Dots.right(), DpiX),
            DotsToMm(Dots.bottom(), DpiY)};
}

QRect PrintRectOf(const QSize& PageSize, const QMargins& Offsets) {
    const int width = PageSize.width() - Offsets.left() - Offsets.right();
    const int height = PageSize.height() - Offsets.top() - Offsets.bottom();
    if (width <= 0 || height <= 0) return {};
    return {Offsets.left(), Offsets.top(), width, height};
}

QFont DefaultCaptionFont() {
    const QString tahoma = QStringLiteral("Tahoma");
    QFont font = QFontDatabase::hasFamily(tahoma) ? QFont(tahoma) : QGuiApplication::font();
    // 11 pixels of a 96-dpi screen, kept in points so that the heading has that size on paper too.
    font.setPointSizeF(8.25);
    return font;
}

int FontPixelHeight(const QFont& Font, const QPaintDevice* Device) {
    if (Font.pixelSize() > 0) return Font.pixelSize();
    const int dpi = Device ? Device->logicalDpiY() : 96;
    return RoundToInt(Font.pointSizeF() * dpi / 72.0);
}

TPrintSource PrintSourceOf(TAFrameList* AFrameList, TDFrameList* DFrameList, TTimeLine* TimeLine,
                           const QList<TChart*>& LabelCharts, const TCfgFile& Cfg) {
    TPrintSource source;
    source.Labels = LabelCharts;
    if (AFrameList) {
        const int width = AFrameList->Container()->width();
        for (TAFrame1* frame : AFrameList->DisplayList) {
            LayOutAtWidth(frame, frame->cht, width);
            source.Analog.append(frame->cht);
        }
    }
    if (DFrameList) {
        const int width = DFrameList->Container()->width();
        for (TDFrame1* frame : DFrameList->DisplayList) {
            LayOutAtWidth(frame, frame->cht, width);
            source.Digital.append(frame->cht);
        }
    }
    source.TimeStrip = TimeLine ? TimeLine->cht : nullptr;
    // Recorders pad the names with blanks; the heading centres what is written.
    source.StationName = Cfg.station_name.trimmed();
    source.RecDevId = Cfg.rec_dev_id.trimmed();
    return source;
}

// ---------------------------------------------------------------------------------------------------------
int TPageComposer::ReferenceWidth() const {
    if (!fSource) return 0;
    if (!fSource->Analog.isEmpty()) return fSource->Analog.first()->width();
    if (!fSource->Digital.isEmpty()) return fSource->Digital.first()->width();
    return 0;
}

TComposedPage TPageComposer::ComposePage(int PageIndex, const QRect& PrintRect, const QPaintDevice* Device) {
    TComposedPage page;
    if (PageIndex == 0) fIA = fID = 0;
    const int reference = ReferenceWidth();
    if (reference <= 0 || PrintRect.isEmpty()) return page;

    const double scale = static_cast<double>(PrintRect.width()) / reference;
    const int left = PrintRect.left();
    const int bottom = PrintRect.top() + PrintRect.height();
    auto scaledHeight = [scale](const TChart* Chart) { return RoundToInt(Chart->height() * scale); };
    // Charts as wide as the reference span the printable width; any other keeps the reference's scale,
    // since its times are placed in the pixels of the time strip.
    auto scaledWidth = [&](const TChart* Chart) {
        return Chart->width() == reference ? PrintRect.width() : RoundToInt(Chart->width() * scale);
    };
    auto place = [&](TChart* Chart, int Top, int Height) {
        page.Charts.append({Chart, QRect(left, Top, scaledWidth(Chart), Height)});
    };

    int y = PrintRect.top();
    if (PageIndex == 0 && Caption) {
        const QFontMetrics metrics(CaptionFont, const_cast<QPaintDevice*>(Device));
        const int height = FontPixelHeight(CaptionFont, Device);
        for (const QString& text : {fSource->StationName, fSource->RecDevId}) {
            page.Heading.append(
                {text, QPoint(left + (PrintRect.width() - metrics.horizontalAdvance(text)) / 2, y)});
            y += height;
        }
        y += height;
    }
    for (TChart* label : fSource->Labels) {
        const int h = scaledHeight(label);
        place(label, y, h);
        y += h;
    }

    TChart* strip = fSource->TimeStrip;
    const int reserve = strip ? scaledHeight(strip) : 0;
    auto closeWith = [&](int Top) {
        if (strip) place(strip, Top, reserve);
    };
    bool first = true; // nothing placed from the display lists on this page yet
    for (auto [charts, index] : {std::pair{&fSource->Analog, &fIA}, std::pair{&fSource->Digital, &fID}}) {
        while (*index < charts->size()) {
            TChart* chart = (*charts)[*index];
            const int top = y;
            int h = scaledHeight(chart);
            if (top + h > bottom - reserve) {
                if (!first) {
                    closeWith(top);
                    page.NeedMorePages = true;
                    return page;
                }
                // Too tall for any page: shrunk to the room of this one, alone on it.
                h = std::max(1, bottom - reserve - top);
                place(chart, top, h);
                ++*index;
                closeWith(top + h);
                page.NeedMorePages = fIA < fSource->Analog.size() || fID < fSource->Digital.size();
                return page;
            }
            place(chart, top, h);
            y = top + h;
            ++*index;
            first = false;
        }
    }
    closeWith(y);
    return page;
}

void TPageComposer::DrawPage(QPainter& Canvas, const TComposedPage& Page) const {
    if (!Page.Heading.isEmpty()) {
        Canvas.save();
        Canvas.setFont(CaptionFont);
        Canvas.setPen(Qt::black);
        const QFontMetrics metrics(CaptionFont, Canvas.device());
        for (const TPlacedText& text : Page.Heading)
            Canvas.drawText(text.TopLeft + QPoint(0, metrics.ascent()), text.Text);
        Canvas.restore();
    }
    for (const TPlacedChart& placed : Page.Charts) placed.Chart->Draw(Canvas, placed.Rect);
}

bool TPageComposer::previewAddPage(int PageIndex, QPainter& Canvas, const QRect& PrintRect) {
    const TComposedPage page = ComposePage(PageIndex, PrintRect, Canvas.device());
    DrawPage(Canvas, page);
    return page.NeedMorePages;
}

int PaintPages(TPageComposer& Composer, QPagedPaintDevice& Device, const QRect& PrintRect, int FromPage,
               int ToPage) {
    QPainter painter;
    if (!painter.begin(&Device)) return -1;
    int drawn = 0;
    bool more = true;
    for (int index = 0; more && (ToPage < 0 || index <= ToPage); ++index) {
        const TComposedPage page = Composer.ComposePage(index, PrintRect, &Device);
        more = page.NeedMorePages;
        if (index < FromPage) continue;
        if (drawn > 0) Device.newPage();
        Composer.DrawPage(painter, page);
        ++drawn;
    }
    if (!painter.end()) return -1;
    return drawn;
}
