/*
 * Edits a working copy of the record's bays and hands it to the record only when "ОК" is pressed.
 * ShowBay copies one bay into the controls with fShowing set, so the change signals it raises
 * write nothing back. Any later edit reaches UpdateControls, which stores the controls into
 * fBays[fCurrent] through StoreBay, then recomputes the automatic k0 and which trace boxes can be
 * ticked. Switching rows stores the bay being left before the new one is shown. fCurrent is -1
 * while no bay is shown, and is also set to -1 before add, delete or find change fBays, so no
 * store lands on a shifted or removed entry.
 */
#include "uBaysDialog.h"

#include "UComTrade.h"
#include "uBayTraces.h"
#include "uDialogSeams.h"
#include "uLoops.h"
#include "uMessages.h"
#include "uRecordAnalysis.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <set>

namespace {

// Every spin box tops out at 1e6; Min is 0 for the length and -1e6 for the resistances, reactances
// and k0 parts.
QDoubleSpinBox* MakeSpin(QWidget* Parent, const QString& Name, double Min, int Decimals) {
    auto* s = new QDoubleSpinBox(Parent);
    s->setObjectName(Name);
    s->setRange(Min, 1e6);
    s->setDecimals(Decimals);
    s->setAccelerated(true);
    return s;
}

} // namespace

// fBays starts as a copy of the record's bays, so Cancel leaves the record untouched.
TfrmBays::TfrmBays(TRecordAnalysis& Analysis, QWidget* Parent)
    : QDialog(Parent), fAnalysis(Analysis), fBays(Analysis.Bays()) {
    setObjectName(QStringLiteral("frmBays"));
    setWindowTitle(QStringLiteral("Присоединения"));
    const TCfgFile& cfg = Analysis.Document().CfgFile();

    lbBays = new QListWidget(this);
    lbBays->setObjectName(QStringLiteral("lbBays"));
    lbBays->setMinimumWidth(160);
    btnAdd = new QPushButton(QStringLiteral("Добавить"), this);
    btnDelete = new QPushButton(QStringLiteral("Удалить"), this);
    btnFind = new QPushButton(QStringLiteral("Найти заново"), this);
    btnFind->setToolTip(QStringLiteral("Заменить список присоединениями, найденными по каналам записи"));
    auto* left = new QVBoxLayout;
    left->addWidget(lbBays, 1);
    left->addWidget(btnAdd);
    left->addWidget(btnDelete);
    left->addWidget(btnFind);

    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    auto* channels = new QGroupBox(QStringLiteral("Каналы"), this);
    auto* channelForm = new QFormLayout(channels);
    channelForm->addRow(QStringLiteral("Название:"), edtName);
    // Each slot's box holds -1 for "—" and otherwise the channel's index in AnalogChenel; reserve
    // channels are left out, so a bay pointing at one shows "—".
    for (int s = 0; s < BaySlotCount; ++s) {
        auto* box = new QComboBox(channels);
        box->setObjectName(QStringLiteral("cbb") + BaySlotName(s));
        box->addItem(QStringLiteral("—"), -1);
        for (std::size_t c = 0; c < cfg.AnalogChenel.size(); ++c)
            if (!cfg.AnalogChenel[c].ReservChanel)
                box->addItem(cfg.AnalogChenel[c].ch_id.trimmed() + QStringLiteral(", ") +
                                 cfg.AnalogChenel[c].uu,
                             static_cast<int>(c));
        cbbSlot[static_cast<std::size_t>(s)] = box;
        channelForm->addRow(BaySlotName(s) + QLatin1Char(':'), box);
        connect(box, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
    }
    cbbSide = new QComboBox(channels);
    cbbSide->setObjectName(QStringLiteral("cbbSide"));
    cbbSide->addItems(
        {QStringLiteral("как записаны"), QStringLiteral("первичные"), QStringLiteral("вторичные")});
    cbbSide->setToolTip(QStringLiteral("Приводить значения каналов к первичной или вторичной стороне "
                                       "по коэффициентам трансформации"));
    channelForm->addRow(QStringLiteral("Величины:"), cbbSide);

    auto* line = new QGroupBox(QStringLiteral("Линия"), this);
    auto* lineGrid = new QGridLayout(line);
    seLength = MakeSpin(line, QStringLiteral("seLength"), 0, 3);
    seR1 = MakeSpin(line, QStringLiteral("seR1"), -1e6, 4);
    seX1 = MakeSpin(line, QStringLiteral("seX1"), -1e6, 4);
    seR0 = MakeSpin(line, QStringLiteral("seR0"), -1e6, 4);
    seX0 = MakeSpin(line, QStringLiteral("seX0"), -1e6, 4);
    seK0Re = MakeSpin(line, QStringLiteral("seK0Re"), -1e6, 4);
    seK0Im = MakeSpin(line, QStringLiteral("seK0Im"), -1e6, 4);
    // The automatic button shows k0 derived from Z1 and Z0 next to it in lblK0; the other enables
    // the two k0 spin boxes.
    rbK0Auto = new QRadioButton(QStringLiteral("k0 = (Z0 − Z1) / 3Z1"), line);
    rbK0 = new QRadioButton(QStringLiteral("k0 задан:"), line);
    lblK0 = new QLabel(line);
    lblK0->setObjectName(QStringLiteral("lblK0"));
    lineGrid->addWidget(new QLabel(QStringLiteral("Длина, км:"), line), 0, 0);
    lineGrid->addWidget(seLength, 0, 1);
    lineGrid->addWidget(new QLabel(QStringLiteral("Z1, Ом:"), line), 1, 0);
    lineGrid->addWidget(seR1, 1, 1);
    lineGrid->addWidget(new QLabel(QStringLiteral("+ j"), line), 1, 2);
    lineGrid->addWidget(seX1, 1, 3);
    lineGrid->addWidget(new QLabel(QStringLiteral("Z0, Ом:"), line), 2, 0);
    lineGrid->addWidget(seR0, 2, 1);
    lineGrid->addWidget(new QLabel(QStringLiteral("+ j"), line), 2, 2);
    lineGrid->addWidget(seX0, 2, 3);
    lineGrid->addWidget(rbK0Auto, 3, 0, 1, 2);
    lineGrid->addWidget(lblK0, 3, 2, 1, 2);
    lineGrid->addWidget(rbK0, 4, 0);
    lineGrid->addWidget(seK0Re, 4, 1);
    lineGrid->addWidget(new QLabel(QStringLiteral("+ j"), line), 4, 2);
    lineGrid->addWidget(seK0Im, 4, 3);
    auto* hint = new QLabel(QStringLiteral("Сопротивления всей линии в тех же единицах, что и сопротивления "
                                           "петель (по выбранным величинам)."),
                            line);
    hint->setWordWrap(true);
    lineGrid->addWidget(hint, 5, 0, 1, 4);
    for (QDoubleSpinBox* s : {seLength, seR1, seX1, seR0, seX0, seK0Re, seK0Im})
        connect(s, &QDoubleSpinBox::valueChanged, this, [this] { UpdateControls(); });
    connect(rbK0, &QRadioButton::toggled, this, [this] { UpdateControls(); });

    auto* traces = new QGroupBox(QStringLiteral("Расчётные графики"), this);
    auto* traceGrid = new QGridLayout(traces);
    for (int k = 0; k < TraceKindCount; ++k) {
        auto* box = new QCheckBox(TraceCaption(static_cast<TTraceKind>(k)), traces);
        box->setObjectName(QStringLiteral("chk") + TraceKey(static_cast<TTraceKind>(k)));
        // The first eight traces fill rows 0–1 four to a row, the rest go from row 2 three to a
        // row: k = 5 lands at row 1, column 1; k = 9 at row 2, column 1.
        traceGrid->addWidget(box, k < 8 ? k / 4 : 2 + (k - 8) / 3, k < 8 ? k % 4 : (k - 8) % 3);
        chkTrace.push_back(box);
    }

    auto* right = new QVBoxLayout;
    right->addWidget(channels);
    right->addWidget(line);
    right->addWidget(traces);
    auto* body = new QHBoxLayout;
    body->addLayout(left);
    body->addLayout(right, 1);
    auto* buttons = new QDialogButtonBox(this);
    btnOk = buttons->addButton(QStringLiteral("ОК"), QDialogButtonBox::AcceptRole);
    btnCancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(buttons);

    connect(btnAdd, &QPushButton::clicked, this, &TfrmBays::btnAddClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmBays::btnDeleteClick);
    connect(btnFind, &QPushButton::clicked, this, &TfrmBays::btnFindClick);
    connect(btnOk, &QPushButton::clicked, this, &TfrmBays::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The bay being left is stored while fCurrent still points at it; ShowBay then moves fCurrent
    // to Row.
    connect(lbBays, &QListWidget::currentRowChanged, this, [this](int Row) {
        StoreBay();
        ShowBay(Row);
    });
    // textEdited fires only on typing, not on ShowBay's setText, so the list follows the name as
    // it is typed without being renamed when a bay is shown.
    connect(edtName, &QLineEdit::textEdited, this, [this](const QString& Text) {
        if (QListWidgetItem* item = lbBays->currentItem()) item->setText(Text);
    });
    for (const TBay& bay : fBays) lbBays->addItem(bay.Name);
    // Selecting row 0 reaches ShowBay through the row signal; with no bays, ShowBay(-1) is called
    // directly so the controls are disabled.
    if (!fBays.empty())
        lbBays->setCurrentRow(0);
    else
        ShowBay(-1);
}

void TfrmBays::ShowBay(int Index) {
    // Any index outside fBays, including -1 from an empty list, shows a default TBay with
    // everything disabled.
    fCurrent = Index >= 0 && static_cast<std::size_t>(Index) < fBays.size() ? Index : -1;
    const TBay empty;
    const TBay& bay = fCurrent >= 0 ? fBays[static_cast<std::size_t>(fCurrent)] : empty;
    fShowing = true;
    edtName->setText(bay.Name);
    for (int s = 0; s < BaySlotCount; ++s) {
        QComboBox* box = cbbSlot[static_cast<std::size_t>(s)];
        // A channel the box does not list, or -1, falls back to item 0, "—".
        const int i = box->findData(bay.Chanel[static_cast<std::size_t>(s)]);
        box->setCurrentIndex(i >= 0 ? i : 0);
    }
    // The side's index must match StoreBay: 0 as recorded, 1 primary, 2 secondary.
    cbbSide->setCurrentIndex(bay.Side == TSide::Primary ? 1 : bay.Side == TSide::Secondary ? 2 : 0);
    seLength->setValue(bay.Line.Length);
    seR1->setValue(bay.Line.Z1 ? bay.Line.Z1->real() : 0);
    seX1->setValue(bay.Line.Z1 ? bay.Line.Z1->imag() : 0);
    seR0->setValue(bay.Line.Z0 ? bay.Line.Z0->real() : 0);
    seX0->setValue(bay.Line.Z0 ? bay.Line.Z0->imag() : 0);
    rbK0->setChecked(bay.Line.K0.has_value());
    rbK0Auto->setChecked(!bay.Line.K0.has_value());
    seK0Re->setValue(bay.Line.K0 ? bay.Line.K0->real() : 0);
    seK0Im->setValue(bay.Line.K0 ? bay.Line.K0->imag() : 0);
    for (int k = 0; k < TraceKindCount; ++k)
        chkTrace[static_cast<std::size_t>(k)]->setChecked(
            bay.Charts.contains(TraceKey(static_cast<TTraceKind>(k))));
    // UpdateControls runs after fShowing is cleared so the new bay's availability and k0 are
    // computed once, from its complete values.
    fShowing = false;
    UpdateControls();
}

void TfrmBays::StoreBay() {
    // While ShowBay is filling the controls fCurrent already names the new bay, so storing then
    // would mix its values with the previous bay's.
    if (fCurrent < 0 || fShowing) return;
    TBay& bay = fBays[static_cast<std::size_t>(fCurrent)];
    // Names are trimmed here, so " A" and "A" count as the same name when OK checks them.
    bay.Name = edtName->text().trimmed();
    for (int s = 0; s < BaySlotCount; ++s)
        bay.Chanel[static_cast<std::size_t>(s)] = cbbSlot[static_cast<std::size_t>(s)]->currentData().toInt();
    bay.Side = cbbSide->currentIndex() == 1   ? TSide::Primary
               : cbbSide->currentIndex() == 2 ? TSide::Secondary
                                              : TSide::Recorded;
    bay.Line.Length = seLength->value();
    // An impedance with both parts zero is stored as absent, so 0 + j0 in the boxes means "not
    // given".
    auto phasor = [](QDoubleSpinBox* R, QDoubleSpinBox* X) {
        return R->value() != 0 || X->value() != 0 ? std::optional(TPhasor(R->value(), X->value()))
                                                  : std::nullopt;
    };
    bay.Line.Z1 = phasor(seR1, seX1);
    bay.Line.Z0 = phasor(seR0, seX0);
    // k0 is stored only when set by hand; otherwise it stays empty and is derived from Z1 and Z0.
    bay.Line.K0 = rbK0->isChecked() ? std::optional(TPhasor(seK0Re->value(), seK0Im->value())) : std::nullopt;
    // Traces keep the order they were asked in; the ones unticked go.
    QStringList charts;
    // Keys that map to no trace kind are dropped with the unticked ones. Example: Charts [C, A]
    // with A, B, C ticked becomes [C, A, B].
    for (const QString& key : bay.Charts)
        if (const auto kind = TraceFromKey(key);
            kind && chkTrace[static_cast<std::size_t>(*kind)]->isChecked())
            charts << key;
    for (int k = 0; k < TraceKindCount; ++k) {
        const QString key = TraceKey(static_cast<TTraceKind>(k));
        if (chkTrace[static_cast<std::size_t>(k)]->isChecked() && !charts.contains(key)) charts << key;
    }
    bay.Charts = charts;
}

void TfrmBays::UpdateControls() {
    // Every edit control and Delete follow whether a bay is shown; the k0 boxes also need the
    // manual k0 button.
    const bool any = fCurrent >= 0;
    for (QWidget* w : std::initializer_list<QWidget*>{edtName, cbbSide, seLength, seR1, seX1, seR0, seX0,
                                                      rbK0Auto, rbK0, btnDelete})
        w->setEnabled(any);
    for (QComboBox* box : cbbSlot) box->setEnabled(any);
    seK0Re->setEnabled(any && rbK0->isChecked());
    seK0Im->setEnabled(any && rbK0->isChecked());
    // During ShowBay only the enabling is done; the rest runs once ShowBay calls this at its end.
    if (fShowing) return;
    // Storing first makes bay below reflect what the controls show now.
    StoreBay();
    const TBay empty;
    const TBay& bay = any ? fBays[static_cast<std::size_t>(fCurrent)] : empty;
    // K0 is cleared on a copy so lblK0 always shows the derived k0, even while a manual one is
    // chosen.
    TLineData automatic = bay.Line;
    automatic.K0.reset();
    const TPhasor k0 = K0Of(automatic);
    // The imaginary part is written by magnitude after a sign: k0 = 0.5 − j0.2 reads "= 0,500 −
    // j0,200" in a comma locale.
    lblK0->setText(QStringLiteral("= %1 %2 j%3")
                       .arg(QLocale().toString(k0.real(), 'f', 3),
                            k0.imag() < 0 ? QStringLiteral("−") : QStringLiteral("+"),
                            QLocale().toString(std::fabs(k0.imag()), 'f', 3)));
    for (int k = 0; k < TraceKindCount; ++k) {
        QCheckBox* box = chkTrace[static_cast<std::size_t>(k)];
        // A trace can be ticked only when the bay has the channels TraceAvailable asks for; an
        // already ticked box stays ticked but disabled.
        const bool available = any && TraceAvailable(bay, static_cast<TTraceKind>(k));
        box->setEnabled(available);
        box->setToolTip(available ? QString() : QStringLiteral("У присоединения нет нужных каналов"));
    }
}

std::vector<TBay> TfrmBays::Bays() {
    // The edits to the shown bay are not in fBays until stored.
    StoreBay();
    return fBays;
}

void TfrmBays::btnAddClick() {
    // The shown bay is stored before fBays grows; fCurrent is then cleared so the store made by
    // the row change writes nothing.
    StoreBay();
    TBay bay;
    std::set<QString> names;
    for (const TBay& b : fBays) names.insert(b.Name);
    // Numbering starts at the bay count plus one and skips taken names: with "Присоединение 1" and
    // "Присоединение 3", n goes 3, then 4.
    int n = static_cast<int>(fBays.size()) + 1;
    while (names.count(QStringLiteral("Присоединение %1").arg(n))) ++n;
    bay.Name = QStringLiteral("Присоединение %1").arg(n);
    fBays.push_back(bay);
    fCurrent = -1;
    lbBays->addItem(bay.Name);
    lbBays->setCurrentRow(lbBays->count() - 1);
    edtName->setFocus();
    edtName->selectAll();
}

void TfrmBays::btnDeleteClick() {
    if (fCurrent < 0) return;
    const int row = fCurrent;
    // Cleared before the erase, so the store made when takeItem moves the current row does not
    // write into a shifted entry.
    fCurrent = -1;
    fBays.erase(fBays.begin() + row);
    delete lbBays->takeItem(row);
    // After takeItem the list's rows again match fBays, so its current row can be shown directly.
    ShowBay(lbBays->currentRow());
}

void TfrmBays::btnFindClick() {
    // Found bays replace the list and every unsaved edit; the signal blocker keeps clear and
    // setCurrentRow from storing or showing anything until ShowBay below.
    fCurrent = -1;
    fBays = FindBays(fAnalysis.Document().CfgFile());
    const QSignalBlocker block(lbBays);
    lbBays->clear();
    for (const TBay& bay : fBays) lbBays->addItem(bay.Name);
    lbBays->setCurrentRow(fBays.empty() ? -1 : 0);
    ShowBay(lbBays->currentRow());
}

void TfrmBays::btnOkClick() {
    const std::vector<TBay> bays = Bays();
    std::set<QString> names;
    // An empty or repeated name keeps the dialog open without writing anything.
    for (const TBay& bay : bays)
        if (bay.Name.isEmpty() || !names.insert(bay.Name).second) {
            ShowWarning(this, QStringLiteral("У каждого присоединения должно быть своё название."));
            return;
        }
    // If SetBays throws Exception, its message is shown and the dialog stays open with the edits.
    try {
        fAnalysis.SetBays(bays);
    } catch (const Exception& e) {
        ShowError(this, QStringLiteral("Присоединения не сохранены. ") + e.Message());
        return;
    }
    accept();
}

void ShowBaysDialog(TRecordAnalysis& Analysis, QWidget* Parent) {
    // The dialog lives on the stack only while ExecDialog runs it.
    TfrmBays dialog(Analysis, Parent);
    ExecDialog(dialog);
}
