/*
 * Shows the harmonic spectrum of one analog channel at the record's cursor. CursorChangePos does
 * the whole update: it rebuilds the channel list when needed, computes fSpectrum from the
 * channel's column at the cursor, writes THD and the mean, and sets the axis ranges. The chart
 * draws no series of its own; chtAfterDraw paints the bars from fSpectrum after each draw, through
 * BarValue, so the bars and the copied table use the same stored spectrum. Changing the channel or
 * the value/percent mode reruns CursorChangePos.
 */
#include "uHarmonicsWindow.h"

#include "TChart.h"
#include "UComTrade.h"
#include "uAFrame.h"
#include "uAFrameList.h"
#include "uRecordAnalysis.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

TfrmSpectrum::TfrmSpectrum(TRecordAnalysis& Analysis, QWidget* Owner)
    : TAnalysisWindow(Analysis, Owner, QStringLiteral("frmSpectrum"), QStringLiteral("Спектр гармоник")) {
    cbbChanel = new QComboBox(this);
    cbbChanel->setObjectName(QStringLiteral("cbbChanel"));
    cbbChanel->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    rbValue = new QRadioButton(QStringLiteral("Действующие значения"), this);
    rbValue->setObjectName(QStringLiteral("rbValue"));
    rbPercent = new QRadioButton(QStringLiteral("% от 1-й гармоники"), this);
    rbPercent->setObjectName(QStringLiteral("rbPercent"));
    rbValue->setChecked(true);
    lblTime = new QLabel(this);
    lblThd = new QLabel(this);
    lblThd->setObjectName(QStringLiteral("lblThd"));
    lblDc = new QLabel(this);
    lblDc->setObjectName(QStringLiteral("lblDc"));

    // The bottom axis steps by one order and labels whole numbers; the bars themselves are painted
    // in chtAfterDraw.
    cht = new TChart(this);
    cht->setObjectName(QStringLiteral("cht"));
    cht->setMinimumSize(420, 220);
    cht->SetMarginLeft(4);
    cht->BottomAxis()->SetGridVisible(false);
    cht->LeftAxis()->SetGridStyle(Qt::DotLine);
    cht->BottomAxis()->SetIncrement(1);
    cht->BottomAxis()->SetLabelFormat([](double V) { return QString::number(std::lround(V)); });
    cht->LeftAxis()->SetLabelFormat([](double V) { return QLocale().toString(V, 'g', 4); });
    cht->OnAfterDraw = [this](TCustomChart*, QPainter& Canvas) { chtAfterDraw(Canvas); };

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Канал:"), this));
    top->addWidget(cbbChanel);
    top->addSpacing(12);
    top->addWidget(rbValue);
    top->addWidget(rbPercent);
    top->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblTime);
    bottom->addSpacing(16);
    bottom->addWidget(lblThd);
    bottom->addSpacing(16);
    bottom->addWidget(lblDc);
    bottom->addStretch();
    bottom->addWidget(MakeCopyButton());
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(cht, 1);
    layout->addLayout(bottom);
    resize(640, 360);

    // The list is filled before the signal is connected, so filling does not recompute; the last
    // call computes the first spectrum.
    FillChannels();
    connect(cbbChanel, &QComboBox::currentIndexChanged, this, [this] { CursorChangePos(); });
    connect(rbPercent, &QRadioButton::toggled, this, [this] { CursorChangePos(); });
    CursorChangePos();
}

void TfrmSpectrum::FillChannels() {
    const TAFrameList* list = Document().AFrameList();
    // The list is rebuilt only when the number of channels differs from the box's count.
    if (!list || cbbChanel->count() == list->ChtList.size()) return;
    // Blocked so clear and refill do not rerun CursorChangePos from inside it.
    const QSignalBlocker block(cbbChanel);
    const int current = cbbChanel->currentIndex();
    cbbChanel->clear();
    for (const TAFrame1* frame : list->ChtList) cbbChanel->addItem(frame->Info.ch_id.trimmed());
    // The previous index is kept; -1 from an empty box becomes the first channel.
    cbbChanel->setCurrentIndex(std::max(current, 0));
}

double TfrmSpectrum::ShownDc() const {
    // The rounding left of a mean that is zero, next to the orders, reads as 0, not as 4.5e-15.
    double largest = 0;
    for (const THarmonic& h : fSpectrum->Harmonics) largest = std::max(largest, h.Value);
    // Called only while fSpectrum holds a value. Example: largest order 100, Dc 4.5e-15 is within
    // 1e-10 and shows 0. With every order zero only an exact zero Dc becomes 0.
    return std::fabs(fSpectrum->Dc) <= 1e-12 * largest ? 0.0 : fSpectrum->Dc;
}

QString TfrmSpectrum::Units() const {
    const TAFrameList* list = Document().AFrameList();
    const int i = cbbChanel->currentIndex();
    return list && i >= 0 && i < list->ChtList.size() ? list->ChtList[i]->Info.uu.trimmed() : QString();
}

double TfrmSpectrum::BarValue(std::size_t Order) const {
    // Orders are 1-based: Order 1 is Harmonics[0]. Outside 1..size, or without a spectrum, the bar
    // is 0.
    if (!fSpectrum || Order < 1 || Order > fSpectrum->Harmonics.size()) return 0;
    const double v = fSpectrum->Harmonics[Order - 1].Value;
    if (!rbPercent->isChecked()) return v;
    const double first = fSpectrum->Harmonics[0].Value;
    // Per cent of the first order: first 50, v 5 gives 10. A non-positive first order makes every
    // bar 0.
    return first > 0 ? 100 * v / first : 0;
}

void TfrmSpectrum::CursorChangePos() {
    FillChannels();
    ShowTime();
    // Reset first so a cursor past the column, a missing channel or no cursor leaves no spectrum
    // from earlier.
    fSpectrum.reset();
    const TAFrameList* list = Document().AFrameList();
    const int i = cbbChanel->currentIndex();
    const std::optional<std::size_t> p = Cursor();
    const TAnalogColumn* column =
        list && i >= 0 && i < list->ChtList.size() ? Document().ColumnOf(list->ChtList[i]) : nullptr;
    if (p && column && *p < column->Count()) {
        const TCurrentCalc calc(Document().Store().Time.data(), *column, Document().CfgFile().freq);
        fSpectrum = CalcSpectrum(calc, *p);
    }
    const QString units = Units();
    lblThd->setText(QStringLiteral("THD = ") +
                    (fSpectrum && fSpectrum->Thd
                         ? QLocale().toString(*fSpectrum->Thd, 'f', 2) + QStringLiteral(" %")
                         : QStringLiteral("-")));
    lblDc->setText(
        QStringLiteral("Постоянная составляющая = ") +
        (fSpectrum ? QLocale().toString(ShownDc(), 'g', 4) + QLatin1Char(' ') + units : QStringLiteral("-")));
    // Without a spectrum one order is assumed, so the axis still spans 0.4 to 1.6.
    const std::size_t orders = fSpectrum ? fSpectrum->Harmonics.size() : 1;
    double top = 0;
    for (std::size_t h = 1; h <= orders; ++h) top = std::max(top, BarValue(h));
    cht->BeginUpdate();
    // Half a step of margin less 0.1 on each side keeps bar 1 and the last bar inside: 5 orders
    // give 0.4 to 5.6.
    cht->BottomAxis()->SetMinMax(0.4, static_cast<double>(orders) + 0.6);
    // Ten per cent of headroom over the tallest bar; 1 when all bars are zero so the range is
    // never empty.
    cht->LeftAxis()->SetMinMax(0, top > 0 ? top * 1.1 : 1);
    cht->EndUpdate();
    cht->Invalidate();
}

void TfrmSpectrum::chtAfterDraw(QPainter& Canvas) {
    if (!fSpectrum) return;
    const TChartAxis* x = cht->BottomAxis();
    const TChartAxis* y = cht->LeftAxis();
    // Bars take 60% of the pixel distance between two orders, never less than one pixel.
    const double width = std::max(1.0, 0.6 * (x->CalcXPosValue(2) - x->CalcXPosValue(1)));
    Canvas.save();
    Canvas.setClipRect(cht->ChartRect());
    Canvas.setPen(Qt::NoPen);
    for (std::size_t h = 1; h <= fSpectrum->Harmonics.size(); ++h) {
        const double v = BarValue(h);
        // Written as !(v > 0) so zero, negative and NaN bars are all skipped.
        if (!(v > 0)) continue;
        const double cx = x->CalcXPosValue(static_cast<double>(h));
        const double top = y->CalcYPosValue(v), base = y->CalcYPosValue(0);
        // The fundamental apart from the harmonics, as it dwarfs them.
        Canvas.setBrush(h == 1 ? QColor(0, 90, 170) : QColor(220, 110, 20));
        // A bar is at least one pixel tall, so a tiny nonzero order stays visible.
        Canvas.drawRect(QRectF(cx - width / 2, top, width, std::max(1.0, base - top)));
    }
    Canvas.restore();
}

QString TfrmSpectrum::TableText() const {
    const QLocale l;
    // The values carry more digits ('g', 6) than the labels, for use in a spreadsheet.
    QString text = QStringLiteral("Канал\t%1\n%2\n").arg(cbbChanel->currentText(), lblTime->text());
    text += QStringLiteral("Гармоника\tДействующее значение, %1\t%\tУгол, °\n").arg(Units());
    // Without a spectrum only the channel, time and column headers are copied.
    if (!fSpectrum) return text;
    const double first = fSpectrum->Harmonics[0].Value;
    for (std::size_t h = 0; h < fSpectrum->Harmonics.size(); ++h) {
        const THarmonic& harmonic = fSpectrum->Harmonics[h];
        text +=
            QStringLiteral("%1\t%2\t%3\t%4\n")
                .arg(h + 1)
                .arg(l.toString(harmonic.Value, 'g', 6),
                     first > 0 ? l.toString(100 * harmonic.Value / first, 'f', 2) : QStringLiteral("-"),
                     harmonic.Angle == NoAngle ? QStringLiteral("-") : l.toString(harmonic.Angle, 'f', 1));
    }
    text += QStringLiteral("THD, %\t%1\n")
                .arg(fSpectrum->Thd ? l.toString(*fSpectrum->Thd, 'f', 2) : QStringLiteral("-"));
    text += QStringLiteral("Постоянная составляющая\t%1\n").arg(l.toString(ShownDc(), 'g', 6));
    return text;
}
