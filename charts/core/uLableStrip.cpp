/*
 * Builds a time label's strip: two value lines bounding a bar in the label's colour, with the ∆T
 * text in the left margin. InitStrip must run first; it aligns the strip's margins and offsets
 * with the time strip and binds the lines to that strip's bottom axis. Until then,
 * AddTimeLabelToCht, MidleRect and the paint hook do nothing. Copies of the lines in other charts
 * move only when PropagateLeft or PropagateRigth runs. Each paint refreshes the ∆T text and draws
 * the middle line and the bar behind the series.
 */
#include "uLableStrip.h"

#include "uFormat.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// The ∆T text sits in the strip's left margin, beside the close button and clear of the plot, where the
// lines and their value texts are drawn.
constexpr int DeltaLeft = 20;
// The text box ends DeltaGap pixels short of the margin's right edge, so it never touches the
// plot.
constexpr int DeltaGap = 4;
const QString DeltaPrefix = QStringLiteral("∆T= ");
} // namespace

TLableStrip::TLableStrip(QObject* Owner, TCustomChart* Chart, const QColor& Background)
    : LineLeft(new TValueLineTool(Owner)), LineRigth(new TValueLineTool(Owner)),
      Cursor(new TColorLineTool(Owner)), lblDelta(new TAnnotationTool(Owner)), fOwner(Owner),
      fStripChart(Chart) {
    // The width is kept as it is; only the height is fixed, to StripHeight.
    fStripChart->SetSize(fStripChart->Width(), StripHeight);
    fStripChart->SetMarginTop(0);
    fStripChart->SetMarginBottom(0);
    fStripChart->SetFrameVisible(false);
    fStripChart->LeftAxis()->SetVisible(false);
    fStripChart->BottomAxis()->SetVisible(false);
    fStripChart->BottomAxis()->SetGridVisible(false);
    fStripChart->SetColor(Background);
    // The hook holds this, so the chart must not paint after this object is gone.
    fStripChart->OnBeforeDrawSeries = [this](TCustomChart*, QPainter& Canvas) {
        chtBeforeDrawSeries(Canvas);
    };

    Cursor->SetColor(Qt::red);
    Cursor->SetPenWidth(2);
    Cursor->SetAllowDrag(false);
    Cursor->SetParentChart(fStripChart);

    for (TValueLineTool* line : {LineLeft, LineRigth}) {
        line->SetPenWidth(LinePenWidth);
        line->SetNoLimitDrag(true);
        line->SetParentChart(fStripChart);
    }
    // Each value stands outside the interval, beside its own line.
    LineLeft->SetTextAlignment(Qt::AlignRight);
    LineRigth->SetTextAlignment(Qt::AlignLeft);

    lblDelta->SetLeft(DeltaLeft);
    lblDelta->SetTop(0);
    lblDelta->SetHeight(StripHeight);
    lblDelta->SetTransparent(true);
    lblDelta->SetFrameVisible(false);
    lblDelta->SetParentChart(fStripChart);

    // Only the top and height are used later: with StripHeight 18, rows 4 to 11, 8 pixels, the
    // middle half of the strip.
    fMidleRect = QRect(QPoint(0, StripHeight / 4), QPoint(-1, 3 * (StripHeight / 4) - 1));
}

// The line copies belong to fOwner; clearing the lists only drops the pointers.
TLableStrip::~TLableStrip() {
    fLeftLines.clear();
    fRigthLines.clear();
}

void TLableStrip::InitStrip(TTimeStrip& TimeStrip, TColor Color) {
    fTimeStrip = &TimeStrip;
    TCustomChart* source = TimeStrip.Chart();
    TChartAxis* axis = source->BottomAxis();
    // One time, one x pixel: the strip's plot is laid out like the time axis strip's.
    fStripChart->BottomAxis()->SetVisible(false);
    fStripChart->BottomAxis()->SetMinimumOffset(axis->MinimumOffset());
    fStripChart->BottomAxis()->SetMaximumOffset(axis->MaximumOffset());
    fStripChart->SetMarginLeft(source->MarginLeft() + 1);
    fStripChart->SetMarginRight(source->MarginRight());
    // Kept at least 1 pixel wide even when the margin is narrower than DeltaLeft plus DeltaGap.
    lblDelta->SetWidth(std::max(1, fStripChart->MarginLeft() - DeltaLeft - DeltaGap));

    Cursor->SetAxis(axis);
    LineLeft->SetAxis(axis);
    LineRigth->SetAxis(axis);

    LableColor = Color;
    const QColor color = ColorToQColor(LableColor);
    LineLeft->SetColor(color);
    LineRigth->SetColor(color);
    // The lines start at the visible window's ends, so ∆T first spans the whole window.
    LineLeft->SetValue(axis->Minimum());
    LineRigth->SetValue(axis->Maximum());
    Cursor->SetValue(TimeStrip.Cursor->Value());
    WriteDelta();
}

void TLableStrip::AddTimeLabelToCht(TCustomChart* chtForLine) {
    if (!chtForLine || !fTimeStrip) return;
    const QColor color = ColorToQColor(LableColor);
    auto copy = [&](const QString& Name, const TColorLineTool* Master) {
        auto* line = new TColorLineTool(fOwner);
        // fLineId keeps the names of each pair apart: LeftLine0 and RigthLine0, then LeftLine1 and
        // RigthLine1.
        line->setObjectName(Name + QString::number(fLineId));
        line->SetAllowDrag(false);
        line->SetPenWidth(LinePenWidth);
        line->SetColor(color);
        line->SetValue(Master->Value());
        // Bound to the time strip's axis, a copy stands at the same x as the strip's own line.
        line->SetAxis(fTimeStrip->Chart()->BottomAxis());
        chtForLine->Tools()->Add(line);
        return line;
    };
    fLeftLines.append(copy(QStringLiteral("LeftLine"), LineLeft));
    fRigthLines.append(copy(QStringLiteral("RigthLine"), LineRigth));
    ++fLineId;
}

void TLableStrip::PropagateLeft() {
    for (TColorLineTool* line : fLeftLines) line->SetValue(LineLeft->Value());
    WriteDelta();
}

void TLableStrip::PropagateRigth() {
    for (TColorLineTool* line : fRigthLines) line->SetValue(LineRigth->Value());
    WriteDelta();
}

double DeltaT(double Left, double Right) {
    // Far beyond any record (or no number): nothing to round to.
    if (!(std::abs(Left) < 1e12 && std::abs(Right) < 1e12)) return Right - Left;
    // The guard keeps the products well inside long long. For example, 1.0004 and 2.0006 become
    // 1000 and 2001 µs, giving 1.001.
    return static_cast<double>(std::llround(Right * 1000) - std::llround(Left * 1000)) / 1000;
}

QString TLableStrip::DeltaText(double LeftMs, double RightMs) {
    return DeltaPrefix + TimeReadingToStr(DeltaT(LeftMs, RightMs));
}

double TLableStrip::SnappedValue(double Value, bool IsLeft,
                                 const std::function<bool(double, double&)>& Nearest, double Start,
                                 double End) const {
    double nearest = Value;
    // An empty Nearest, or one that returns false, leaves the value as released. For example, a
    // left line let go at 5.2, nearest sample 5.25, right line at 4, comes to rest at 4.
    if (Nearest && Nearest(Value, nearest)) Value = nearest;
    if (IsLeft && Value > LineRigth->Value()) Value = LineRigth->Value();
    if (!IsLeft && Value < LineLeft->Value()) Value = LineLeft->Value();
    if (Value < Start)
        Value = Start;
    else if (Value > End)
        Value = End;
    return Value;
}

void TLableStrip::WriteDelta() {
    lblDelta->SetText(DeltaText(LineLeft->Value(), LineRigth->Value()));
}

QRect TLableStrip::MidleRect() const {
    if (!fTimeStrip) return {};
    const TChartAxis* a = fTimeStrip->Chart()->BottomAxis();
    // The bar starts after the left line's pen and ends before the right line's pen, so it never
    // paints over either line. The time strip's pixels hold here because both strips share margins
    // and offsets.
    int left = a->CalcXPosValue(LineLeft->Value()) + LineLeft->PenWidth();
    int right = a->CalcXPosValue(LineRigth->Value()) - LineRigth->PenWidth();
    const int first = a->CalcXPosValue(a->Minimum()), last = a->CalcXPosValue(a->Maximum());
    // Clipped to the visible window, so a line scrolled out of view does not carry the bar past
    // the plot.
    if (first > left) left = first;
    if (last < right) right = last;
    // Right and bottom are outside the bar, so a bar of no width holds no pixel.
    return QRect(left, fMidleRect.top(), std::max(0, right - left), fMidleRect.height());
}

void TLableStrip::chtBeforeDrawSeries(QPainter& Canvas) {
    if (!fTimeStrip) return;
    // The text follows "Округлять показания" at the next paint, as the lines' own texts do; set only on a
    // change, for setting it asks for a paint.
    if (const QString delta = DeltaText(LineLeft->Value(), LineRigth->Value()); delta != lblDelta->Text())
        lblDelta->SetText(delta);
    const TChartAxis* a = fTimeStrip->Chart()->BottomAxis();
    // The middle line spans only the visible window, at half the strip's height.
    const int mid = fStripChart->Height() / 2;
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    Canvas.setPen(QPen(Qt::black, 1));
    Canvas.drawLine(a->CalcXPosValue(a->Minimum()), mid, a->CalcXPosValue(a->Maximum()), mid);
    // Recomputed on each paint from the lines' current values; a bar with no width fills nothing.
    fMidleRect = MidleRect();
    if (!fMidleRect.isEmpty()) Canvas.fillRect(fMidleRect, ColorToQColor(LableColor));
}
