/*
 * Fills the "Мощность и составляющие" window: on each cursor move it reads the current bay's
 * phasors at the cursor sample and writes three groups of values into two read-only tables. The
 * first group is each phase's modulus and angle, the second the symmetrical components of voltage
 * and current, the third P, Q and S per phase and in total. Both tables come from one helper that
 * puts an item in every cell, so the update code can set text without checking for null items.
 * TableText turns the bay, the time label and both tables into tab-separated text for copying.
 */
#include "uPowerWindow.h"

#include "UComTrade.h"
#include "uPhasors.h"
#include "uRecordAnalysis.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Row order matters: rows 0–5 are the phase slots read from TBayPhasors::X by the same index, rows
// 6–8 hold the voltage components and rows 9–11 the current ones, as CursorChangePos writes them.
const char* const PhasorRows[12] = {"Ua", "Ub", "Uc", "Ia", "Ib", "Ic", "U1", "U2", "U0", "I1", "I2", "I0"};

// Each cell gets an empty right-aligned item here, so later code may call item(r, c)->setText with
// no null check. With the scroll bars off and a fixed vertical policy, the table sizes itself to
// its rows.
QTableWidget* MakeTable(QWidget* Parent, const QString& Name, const QStringList& Rows,
                        const QStringList& Columns) {
    auto* t = new QTableWidget(static_cast<int>(Rows.size()), static_cast<int>(Columns.size()), Parent);
    t->setObjectName(Name);
    t->setVerticalHeaderLabels(Rows);
    t->setHorizontalHeaderLabels(Columns);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    t->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int r = 0; r < t->rowCount(); ++r)
        for (int c = 0; c < t->columnCount(); ++c) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            t->setItem(r, c, item);
        }
    t->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    t->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return t;
}

// Writes a header line that starts with an empty cell, then each row's header followed by its cell
// texts. It relies on every header item and cell existing, as MakeTable and its header labels
// ensure.
QString Rows(const QTableWidget* T) {
    QString text = QStringLiteral("\t");
    for (int c = 0; c < T->columnCount(); ++c)
        text += T->horizontalHeaderItem(c)->text() +
                (c + 1 < T->columnCount() ? QStringLiteral("\t") : QStringLiteral("\n"));
    for (int r = 0; r < T->rowCount(); ++r) {
        text += T->verticalHeaderItem(r)->text();
        for (int c = 0; c < T->columnCount(); ++c) text += QLatin1Char('\t') + T->item(r, c)->text();
        text += QLatin1Char('\n');
    }
    return text;
}

} // namespace

TfrmPower::TfrmPower(TRecordAnalysis& Analysis, QWidget* Owner)
    : TAnalysisWindow(Analysis, Owner, QStringLiteral("frmPower"),
                      QStringLiteral("Мощность и составляющие")) {
    QStringList rows;
    for (const char* r : PhasorRows) rows << QLatin1String(r);
    tblPhasors = MakeTable(this, QStringLiteral("tblPhasors"), rows,
                           {QStringLiteral("Модуль"), QStringLiteral("Угол")});
    tblPower = MakeTable(this, QStringLiteral("tblPower"),
                         {QStringLiteral("Фаза A"), QStringLiteral("Фаза B"), QStringLiteral("Фаза C"),
                          QStringLiteral("Сумма")},
                         {QStringLiteral("P"), QStringLiteral("Q"), QStringLiteral("S")});
    lblTime = new QLabel(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Присоединение:"), this));
    top->addWidget(MakeBayBox());
    top->addStretch();
    top->addWidget(lblTime);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(MakeCopyButton());
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(tblPhasors);
    layout->addWidget(tblPower);
    layout->addLayout(bottom);
    resize(420, 0);
    // Fills the tables once at creation, so they are not blank before the first cursor move.
    CursorChangePos();
}

void TfrmPower::CursorChangePos() {
    ShowTime();
    const TBay* bay = CurrentBay();
    const std::optional<std::size_t> p = Cursor();
    // With no bay or no cursor, at stays default-constructed, and the loops below still rewrite
    // every cell from it rather than keep the previous position's numbers.
    TBayPhasors at;
    if (bay && p) {
        const TBayReader reader(Document().CfgFile(), Document().Store(), *bay, bay->Side);
        at = reader.At(*p);
    }
    auto show = [](QTableWidget* T, int Row, const QString& Value, const QString& Angle) {
        T->item(Row, 0)->setText(Value);
        if (T->columnCount() > 1) T->item(Row, 1)->setText(Angle);
    };
    // Slots 0–2 are voltages (В) and 3–5 currents (А). A slot without a value gets no modulus and
    // no angle.
    for (int s = 0; s < 6; ++s) {
        const auto& x = at.X[static_cast<std::size_t>(s)];
        show(tblPhasors, s,
             ValueText(x ? std::optional(std::abs(*x)) : std::nullopt,
                       s < 3 ? QStringLiteral("В") : QStringLiteral("А")),
             AngleText(x ? PhasorAngle(*x) : std::nullopt));
    }
    for (int q = 0; q < 2; ++q) {
        // q = 0 forms the components from the voltage slots starting at bsUa, and q = 1 from the
        // current slots. Row 6 + 3q + k places them; for example q = 1, k = 2 gives row 11, I0.
        const std::optional<TSequence> seq = Symmetrical(at, q == 0 ? bsUa : bsIa);
        // When the components cannot be formed, default phasors fill the array only to initialise
        // it. The seq checks below pass nullopt, so they are never shown.
        const TPhasor values[3] = {seq ? seq->X1 : TPhasor(), seq ? seq->X2 : TPhasor(),
                                   seq ? seq->X0 : TPhasor()};
        for (int k = 0; k < 3; ++k)
            show(tblPhasors, 6 + 3 * q + k,
                 ValueText(seq ? std::optional(std::abs(values[k])) : std::nullopt,
                           q == 0 ? QStringLiteral("В") : QStringLiteral("А")),
                 AngleText(seq ? PhasorAngle(values[k]) : std::nullopt));
    }
    // The four entries (phases A, B, C and the sum) match tblPower's rows. When BayPower gives
    // nothing, all twelve cells get an empty value.
    const auto power = BayPower(at);
    for (int r = 0; r < 4; ++r) {
        const TPower* w = power ? &(*power)[static_cast<std::size_t>(r)] : nullptr;
        tblPower->item(r, 0)->setText(
            ValueText(w ? std::optional(w->P) : std::nullopt, QStringLiteral("Вт")));
        tblPower->item(r, 1)->setText(
            ValueText(w ? std::optional(w->Q) : std::nullopt, QStringLiteral("вар")));
        tblPower->item(r, 2)->setText(
            ValueText(w ? std::optional(w->S) : std::nullopt, QStringLiteral("ВА")));
    }
}

// The bay name and the time label come first, then the two tables in screen order.
QString TfrmPower::TableText() const {
    return QStringLiteral("Присоединение\t%1\n%2\n").arg(cbbBay->currentText(), lblTime->text()) +
           Rows(tblPhasors) + Rows(tblPower);
}
