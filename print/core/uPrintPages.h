#pragma once
// The composition of a record's charts into printed pages: an optional two-line heading, the time label
// strips, the analog charts and the digital strips one under another, each scaled to the page width, and
// the time strip closing every page. It reads nothing but the charts it draws and needs no window, so the
// print dialog (its charts are the window's) and wavelook-cli render (charts of its own) lay out the same
// pages.

#include "TCustomChart.h"

#include <QFont>
#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;
class TCfgFile;

// The page used where no printer gives one: A4 at 300 dots per inch, the printable area 40 dots in from
// the left, top and right edges.
namespace NDefaultPage {
constexpr int Dpi = 300;
const QMargins Offsets(40, 40, 40, 186);
} // namespace NDefaultPage

// Millimetres and printer dots, rounded to the nearest integer (halves to even).
int MmToDots(int Mm, int Dpi);
int DotsToMm(int Dots, int Dpi);
QMargins MmToDots(const QMargins& Mm, int DpiX, int DpiY);
QMargins DotsToMm(const QMargins& Dots, int DpiX, int DpiY);
// The printable rectangle of a page of PageSize dots with the given offsets from its edges; empty when the
// offsets leave no room.
QRect PrintRectOf(const QSize& PageSize, const QMargins& Offsets);

// The heading font of a fresh installation: Tahoma of 11 screen pixels (8.25 points), or the system's
// font of that size where Tahoma is not installed.
QFont DefaultCaptionFont();
// |font height| on a device: the font's em in the device's pixels.
int FontPixelHeight(const QFont& Font, const QPaintDevice* Device);

// What a record prints, in print order. The charts belong to the record's views.
struct TPrintSource {
    QList<TCustomChart*> Labels;  // the time label strips, repeated at the top of every page
    QList<TCustomChart*> Analog;  // analog display order, frames hidden on screen included
    QList<TCustomChart*> Digital; // digital display order, likewise
    TCustomChart* TimeStrip = nullptr;
    QString StationName;
    QString RecDevId;
    // The heading's texts: the record's station and device, without the blanks recorders pad them with.
    void SetHeading(const TCfgFile& Cfg);
};

struct TPlacedChart {
    TCustomChart* Chart = nullptr;
    QRect Rect;
};
struct TPlacedText {
    QString Text;
    QPoint TopLeft;
};
// One composed page: what goes where, in drawing order.
struct TComposedPage {
    QList<TPlacedText> Heading;
    QList<TPlacedChart> Charts; // the time strip included
    bool NeedMorePages = false;
};

// Composes pages one after another. Page 0 starts over; every later page continues where the one before
// it stopped (fIA, fID), so pages are asked for in order.
class TPageComposer {
public:
    explicit TPageComposer(const TPrintSource* Source = nullptr) : fSource(Source) {}

    const TPrintSource* Source() const { return fSource; }
    void SetSource(const TPrintSource* Source) { fSource = Source; }

    // "Печать заголовка": station name and device id centred on page 0, in CaptionFont.
    bool Caption = false;
    QFont CaptionFont = DefaultCaptionFont();
    // Position in the analog / digital display order of the next chart to place.
    int fIA = 0;
    int fID = 0;

    // Screen width of the first analog chart, else of the first digital strip; 0 with neither: nothing
    // is printed then.
    int ReferenceWidth() const;
    // Lays out page PageIndex in PrintRect (Device gives the heading's font metrics) and moves fIA and
    // fID past what it placed. A chart that does not fit below the charts already placed opens the next
    // page and the time strip takes its place; a chart that does not even fit on a page of its own is
    // scaled down to the room there, so every page places at least one chart and composing ends.
    TComposedPage ComposePage(int PageIndex, const QRect& PrintRect, const QPaintDevice* Device);
    // Composes page PageIndex and draws it; true while more pages follow.
    bool previewAddPage(int PageIndex, QPainter& Canvas, const QRect& PrintRect);
    void DrawPage(QPainter& Canvas, const TComposedPage& Page) const;

private:
    const TPrintSource* fSource;
};

// Every page into Device (a printer or a PDF writer painted from its paper's corner); only the pages
// FromPage..ToPage (0-based; ToPage < 0: to the end) are drawn, the others are only composed. The number
// of pages drawn, or -1 when the device refused to start (a file that cannot be written).
int PaintPages(TPageComposer& Composer, QPagedPaintDevice& Device, const QRect& PrintRect, int FromPage = 0,
               int ToPage = -1);
