/*
 * Holds the shared base of the record's tool windows and the formatting of their values. A window
 * is tied to one TRecordAnalysis and refreshes through CursorChangePos whenever the document
 * cursor, the chosen bay, or the bay list changes. MakeBayBox must be called before CurrentBay can
 * return a bay. The bay box keeps each bay's index in the analysis list as item data, so a
 * filtered list still maps back to the right bay. The copy button puts TableText on the clipboard.
 */
#include "uAnalysisWindow.h"

#include "UComTrade.h"
#include "uMessages.h"
#include "uRecordAnalysis.h"
#include "ufrmOscil.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include <cmath>

QString ValueText(std::optional<double> Value, const QString& Unit) {
    if (!Value || !std::isfinite(*Value)) return QStringLiteral("-");
    static const char16_t* const prefixes[] = {u"м", u"", u"к", u"М", u"Г"};
    const double a = std::fabs(*Value);
    int k = 1;
    // k picks the prefix from thousands exponents, with 1 meaning no prefix. For 12345, log10 is
    // 4.09, divided by 3 gives 1.36, floor 1, plus 1 gives 2, which is "к" with 12.35. For 0.0025
    // the result is k = 0, "м" with 2.5. Zero keeps k = 1. The clamp means values below 10⁻³ still
    // use "м", for example 1e-6 becomes 0.001 м.
    if (a > 0) k = std::clamp(static_cast<int>(std::floor(std::log10(a) / 3)) + 1, 0, 4);
    const double v = *Value / std::pow(1000.0, k - 1);
    return QLocale().toString(v, 'g', 4) + QLatin1Char(' ') + QString::fromUtf16(prefixes[k]) + Unit;
}

QString AngleText(std::optional<double> Angle) {
    return Angle ? QLocale().toString(*Angle, 'f', 1) + QStringLiteral("°") : QStringLiteral("-");
}

TAnalysisWindow::TAnalysisWindow(TRecordAnalysis& Analysis, QWidget* Owner, const QString& Name,
                                 const QString& Caption)
    : QWidget(Owner, Qt::Tool), fAnalysis(Analysis) {
    setObjectName(Name);
    setWindowTitle(Caption);
    setAttribute(Qt::WA_DeleteOnClose);
    connect(&Document(), &TComTrade::CursorChanged, this, [this] { CursorChangePos(); });
}

TComTrade& TAnalysisWindow::Document() const {
    return fAnalysis.Document();
}

QComboBox* TAnalysisWindow::MakeBayBox(bool (*Only)(const TBay&)) {
    // A null filter admits every bay. The filter is kept because FillBays applies it again
    // whenever the bay list changes.
    fOnly = Only;
    cbbBay = new QComboBox(this);
    cbbBay->setObjectName(QStringLiteral("cbbBay"));
    cbbBay->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    FillBays();
    connect(&fAnalysis, &TRecordAnalysis::BaysChanged, this, [this] {
        FillBays();
        CursorChangePos();
    });
    connect(cbbBay, &QComboBox::currentIndexChanged, this, [this] { CursorChangePos(); });
    return cbbBay;
}

void TAnalysisWindow::FillBays() {
    const QString chosen = cbbBay->currentText();
    // The blocker stops currentIndexChanged from firing during the refill. The BaysChanged handler
    // calls CursorChangePos itself afterwards, so the refresh happens once.
    const QSignalBlocker block(cbbBay);
    cbbBay->clear();
    const auto& bays = fAnalysis.Bays();
    for (std::size_t b = 0; b < bays.size(); ++b)
        if (!fOnly || fOnly(bays[b])) cbbBay->addItem(bays[b].Name, static_cast<int>(b));
    // The previous choice is found again by its name. If it is gone, the first entry is selected
    // instead.
    const int keep = cbbBay->findText(chosen);
    cbbBay->setCurrentIndex(keep >= 0 ? keep : 0);
}

const TBay* TAnalysisWindow::CurrentBay() const {
    if (!cbbBay || cbbBay->currentIndex() < 0) return nullptr;
    const int b = cbbBay->currentData().toInt();
    const auto& bays = fAnalysis.Bays();
    // The stored index is checked against the current list, which may have shrunk since the box
    // was filled.
    return b >= 0 && static_cast<std::size_t>(b) < bays.size() ? &bays[static_cast<std::size_t>(b)] : nullptr;
}

QPushButton* TAnalysisWindow::MakeCopyButton() {
    btnCopy = new QPushButton(QStringLiteral("Копировать"), this);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    btnCopy->setToolTip(QStringLiteral("Скопировать таблицу в буфер обмена"));
    connect(btnCopy, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(TableText()); });
    return btnCopy;
}

std::optional<std::size_t> TAnalysisWindow::Cursor() const {
    const int cursor = Document().CursorIndex();
    // A negative cursor or one past the last row gives nothing, so callers never index Time out of
    // range.
    if (cursor < 0 || static_cast<std::size_t>(cursor) >= Document().Store().Rows()) return std::nullopt;
    return static_cast<std::size_t>(cursor);
}

void TAnalysisWindow::ShowTime() {
    if (!lblTime) return;
    const std::optional<std::size_t> p = Cursor();
    lblTime->setText(
        p ? QStringLiteral("T = %1 мс").arg(QLocale().toString(Document().Store().Time[*p] / 1000.0, 'f', 3))
          : QStringLiteral("T = -"));
}

void TAnalysisWindow::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    // The window is placed only on its first showing. Later showings keep any position the user
    // gave it.
    if (fPlaced || !parentWidget()) return;
    fPlaced = true;
    int before = 0;
    for (const TAnalysisWindow* w :
         parentWidget()->findChildren<TAnalysisWindow*>(QString(), Qt::FindDirectChildrenOnly))
        if (w != this && w->isVisible()) ++before;
    const QWidget* owner = parentWidget();
    const QPoint corner = owner->mapToGlobal(QPoint(owner->width(), 0));
    // Each window is offset 16 px from the owner's top-right corner and cascades a further 24 px
    // for every other analysis window of the same owner that is already visible.
    move(corner.x() - frameGeometry().width() - 16 - 24 * before, corner.y() + 16 + 24 * before);
}

QWidget* OscilWidget(TfrmOscil* Oscil) {
    return Oscil;
}

TRecordAnalysis* AnalysisForCommand(TfrmOscil* Oscil) {
    if (!Oscil || !Oscil->ComTrade) return nullptr;
    // A window whose record has not finished loading gets the warning instead of an analysis.
    TRecordAnalysis* analysis = Oscil->Loaded() ? RecordAnalysis(Oscil->ComTrade) : nullptr;
    if (!analysis) ShowWarning(Oscil, QStringLiteral("Осцилограмма ещё загружается."));
    return analysis;
}
