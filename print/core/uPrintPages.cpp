/*
 * Converts between millimetres and device dots, finds the printable rectangle, and lays charts out
 * page by page for printing and preview. ComposePage puts the heading on page 0, then the label
 * charts, then analog and then digital charts, scaled so the reference chart's width fills the
 * print width, and ends the page with the time strip. fIA and fID carry the next chart from one
 * call to the next, so pages must be composed in order from page 0. DrawPage paints a composed
 * page, and PaintPages runs both over a paged device.
 */
#include "uPrintPages.h"

#include "uFormat.h"
#include "uGlobal.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <climits>

namespace {

constexpr double MmPerInch = 25.4;

// A rounding that yields nothing gives 0, and results beyond int are clamped, so 1e12 becomes
// INT_MAX.
int RoundToInt(double Value) {
    const std::optional<std::int64_t> r = RoundHalfEven(Value);
    if (!r) return 0;
    return static_cast<int>(std::clamp<std::int64_t>(*r, INT_MIN, INT_MAX));
}

} // namespace

// Example: 10 mm at 300 dpi is 10 · 300 / 25.4 = 118.11, rounded to 118 dots.
int MmToDots(int Mm, int Dpi) {
    return RoundToInt(Mm * static_cast<double>(Dpi) / MmPerInch);
}

// A dpi of zero or below gives 0 rather than dividing by it; 118 dots at 300 dpi give 9.99,
// rounded back to 10 mm.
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
    // Margins that meet or cross leave an empty rectangle, and ComposePage then places nothing.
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

// A pixel-sized font keeps its size; a point size is converted at the device's vertical logical
// dpi, or 96 without a device: 8.25 pt at 96 dpi is 11 pixels.
int FontPixelHeight(const QFont& Font, const QPaintDevice* Device) {
    if (Font.pixelSize() > 0) return Font.pixelSize();
    const int dpi = Device ? Device->logicalDpiY() : 96;
    return RoundToInt(Font.pointSizeF() * dpi / 72.0);
}

void TPrintSource::SetHeading(const TCfgFile& Cfg) {
    // Recorders pad the names with blanks; the heading centres what is written.
    StationName = Cfg.station_name.trimmed();
    RecDevId = Cfg.rec_dev_id.trimmed();
}

// ---------------------------------------------------------------------------------------------------------
int TPageComposer::ReferenceWidth() const {
    // The first analog chart, or else the first digital one, gives the width the print width is
    // scaled from.
    if (!fSource) return 0;
    if (!fSource->Analog.isEmpty()) return fSource->Analog.first()->Width();
    if (!fSource->Digital.isEmpty()) return fSource->Digital.first()->Width();
    return 0;
}

TComposedPage TPageComposer::ComposePage(int PageIndex, const QRect& PrintRect, const QPaintDevice* Device) {
    TComposedPage page;
    // Page 0 resets both chart cursors, so each print or preview starts again from the first
    // charts.
    if (PageIndex == 0) fIA = fID = 0;
    const int reference = ReferenceWidth();
    if (reference <= 0 || PrintRect.isEmpty()) return page;

    // Example: a reference 800 wide printed 2400 wide gives a scale of 3, so a chart 120 high
    // takes 360 dots.
    const double scale = static_cast<double>(PrintRect.width()) / reference;
    const int left = PrintRect.left();
    const int bottom = PrintRect.top() + PrintRect.height();
    auto scaledHeight = [scale](const TCustomChart* Chart) { return RoundToInt(Chart->Height() * scale); };
    // Charts as wide as the reference span the printable width; any other keeps the reference's scale,
    // since its times are placed in the pixels of the time strip.
    auto scaledWidth = [&](const TCustomChart* Chart) {
        return Chart->Width() == reference ? PrintRect.width() : RoundToInt(Chart->Width() * scale);
    };
    auto place = [&](TCustomChart* Chart, int Top, int Height) {
        page.Charts.append({Chart, QRect(left, Top, scaledWidth(Chart), Height)});
    };

    int y = PrintRect.top();
    // The two heading lines are each centred, and one empty line of the same height follows them.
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
    for (TCustomChart* label : fSource->Labels) {
        const int h = scaledHeight(label);
        place(label, y, h);
        y += h;
    }

    TCustomChart* strip = fSource->TimeStrip;
    // Room for the time strip is kept at the foot of the page so the strip can always close it.
    const int reserve = strip ? scaledHeight(strip) : 0;
    auto closeWith = [&](int Top) {
        if (strip) place(strip, Top, reserve);
    };
    bool first = true; // nothing placed from the display lists on this page yet
    // Analog charts come before digital ones, and each list keeps its own cursor from page to
    // page.
    for (auto [charts, index] : {std::pair{&fSource->Analog, &fIA}, std::pair{&fSource->Digital, &fID}}) {
        while (*index < charts->size()) {
            TCustomChart* chart = (*charts)[*index];
            const int top = y;
            int h = scaledHeight(chart);
            if (top + h > bottom - reserve) {
                // The page already holds a chart, so it ends here and this chart waits for the
                // next page.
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
                // Once the shrunk chart is placed, more pages are needed only if either list still
                // has charts.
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
    // Every page from 0 is composed, even when it is not printed, because composing moves the
    // cursors forward; a negative ToPage runs to the last page.
    for (int index = 0; more && (ToPage < 0 || index <= ToPage); ++index) {
        const TComposedPage page = Composer.ComposePage(index, PrintRect, &Device);
        more = page.NeedMorePages;
        if (index < FromPage) continue;
        // A new page is started only between drawn pages, so the device's first page is never left
        // blank.
        if (drawn > 0) Device.newPage();
        Composer.DrawPage(painter, page);
        ++drawn;
    }
    if (!painter.end()) return -1;
    return drawn;
}
