/*
 * A dialog that edits a pair of chart line tools through three linked value boxes: minimum, delta
 * and maximum. A radio group chooses which of the three stays fixed. Editing one box recomputes
 * another in the change handlers. Writes the code makes itself go through SetEdit, whose fUpdating
 * flag keeps the handlers from reacting to them. Apply sets the maximum tool, then the minimum
 * tool, then calls OnChengeValue. The window position and the radio choice are restored when the
 * dialog is built and saved when it is destroyed.
 */
#include "uTLableEdit.h"

#include "TChart.h"
#include "uDm.h"
#include "uFormStorage.h"
#include "uGlobal.h"

#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <limits>

namespace {

// Times of a record stay within about ±36 minutes of the trigger; the edits leave room beyond that.
constexpr double EditLimit = 1.0e9;

// All three value boxes share these settings; the wide range keeps any time of a record from being
// clamped when it is set.
QDoubleSpinBox* MakeEdit(const QString& Name, QWidget* Parent) {
    auto* e = new QDoubleSpinBox(Parent);
    e->setObjectName(Name);
    e->setDecimals(3);
    e->setRange(-EditLimit, EditLimit);
    e->setSingleStep(1.0);
    e->setMinimumWidth(140);
    return e;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
TRadioGroup::TRadioGroup(const QString& Caption, const QStringList& Items, QWidget* Parent)
    : QGroupBox(Caption, Parent), fButtons(new QButtonGroup(this)) {
    // Each button's id is its position in Items, so id 0 is the first item and fItemIndex follows
    // the ids.
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < Items.size(); ++i) {
        auto* b = new QRadioButton(Items[i], this);
        fButtons->addButton(b, i);
        layout->addWidget(b);
    }
    // idClicked comes from clicks only, not from setChecked, so SetItemIndex never emits Click.
    connect(fButtons, &QButtonGroup::idClicked, this, [this](int Id) {
        fItemIndex = Id;
        Q_EMIT Click();
    });
}

int TRadioGroup::Count() const {
    return static_cast<int>(fButtons->buttons().size());
}

// The index is kept as given, even when no button has that id.
void TRadioGroup::SetItemIndex(int Value) {
    fItemIndex = Value;
    if (QAbstractButton* b = fButtons->button(Value)) {
        b->setChecked(true);
        return;
    }
    // No button for this index: none is checked.
    fButtons->setExclusive(false);
    for (QAbstractButton* b : fButtons->buttons()) b->setChecked(false);
    fButtons->setExclusive(true);
}

// ---------------------------------------------------------------------------------------------------------
std::function<int(TfrmTLableEdit& Dialog)>& TLableEditExecSeam() {
    // By default the dialog runs modally and its exec result is returned; assigning to the
    // returned reference changes how every later caller runs it.
    static std::function<int(TfrmTLableEdit&)> seam = [](TfrmTLableEdit& Dialog) { return Dialog.exec(); };
    return seam;
}

TfrmTLableEdit::TfrmTLableEdit(QWidget* AOwner) : QDialog(AOwner) {
    setObjectName(QStringLiteral("frmTLableEdit"));
    setWindowTitle(QStringLiteral("Временная метка"));

    auto* values = new QGroupBox(QStringLiteral("Значения:"), this);
    // Wide enough for the caption in the window's title bar.
    values->setMinimumWidth(300);
    auto* form = new QFormLayout(values);
    edtMin = MakeEdit(QStringLiteral("edtMin"), values);
    edtDelta = MakeEdit(QStringLiteral("edtDelta"), values);
    edtMax = MakeEdit(QStringLiteral("edtMax"), values);
    form->addRow(QStringLiteral("Мин. знач.:"), edtMin);
    form->addRow(QStringLiteral("Дельта:"), edtDelta);
    form->addRow(QStringLiteral("Макс. знач.:"), edtMax);

    rgConst = new TRadioGroup(QStringLiteral("Значение константа:"),
                              {QStringLiteral("Ничего"), QStringLiteral("Минимальное значение"),
                               QStringLiteral("Дельта"), QStringLiteral("Максимальное значение")},
                              this);
    rgConst->setObjectName(QStringLiteral("rgConst"));
    // Nothing is fixed until the stored choice is restored below.
    rgConst->SetItemIndex(0);

    btnApply = new QPushButton(QStringLiteral("Применить"), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    // Enter presses Apply; with autoDefault off, Close does not take over Enter when it has focus.
    btnApply->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnApply);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(values);
    layout->addWidget(rgConst);
    layout->addLayout(buttons);
    // The dialog keeps the size its layout asks for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // valueChanged also fires on writes made by the code, which is why those writes go through
    // SetEdit.
    connect(edtMin, &QDoubleSpinBox::valueChanged, this, [this] { edtMinChange(); });
    connect(edtMax, &QDoubleSpinBox::valueChanged, this, [this] { edtMaxChange(); });
    connect(edtDelta, &QDoubleSpinBox::valueChanged, this, [this] { edtDeltaChange(); });
    connect(rgConst, &TRadioGroup::Click, this, [this] { rgConstClick(); });
    connect(btnApply, &QPushButton::clicked, this, [this] { btnApplyClick(); });
    // Close only rejects, so edited values that were not applied are dropped.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    FrmStoreg = new TFormStorage(dm() ? &dm()->IniFile : nullptr, this, QStringLiteral("%FORM_NAME%\\"),
                                 TFormStorage::fpLocation);
    // The radio group's index is saved and restored together with the window position.
    FrmStoreg->AddStoredProp(QStringLiteral("rgConst.ItemIndex"));
    FrmStoreg->RestoreFormPlacement();
}

TfrmTLableEdit::~TfrmTLableEdit() {
    // A dialog that was never shown has no position of its own to keep.
    if (!fShown) FrmStoreg->SetOptions(TFormStorage::fpNone);
    FrmStoreg->SaveFormPlacement();
}

void TfrmTLableEdit::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // Set after the base class has shown the window; the destructor reads it.
    fShown = true;
}

// The previous flag is restored, not cleared, so a nested call does not re-enable the handlers too
// early. For example, SetMinLable writes edtMin and edtMinChange returns at once, so delta is left
// unchanged.
void TfrmTLableEdit::SetEdit(QDoubleSpinBox* Edit, double Value) {
    const bool updating = fUpdating;
    fUpdating = true;
    Edit->setValue(Value);
    fUpdating = updating;
}

// Delta is not recomputed here; the edit is written through SetEdit, so SetDelta must be called
// afterwards.
void TfrmTLableEdit::SetMinLable(TColorLineTool* Value) {
    fMinLable = Value;
    if (Value) SetEdit(edtMin, Value->Value());
}

void TfrmTLableEdit::SetMaxLable(TColorLineTool* Value) {
    fMaxLable = Value;
    if (Value) SetEdit(edtMax, Value->Value());
}

// For example, a minimum of 2.5 and a maximum of 10 give a delta of 7.5.
void TfrmTLableEdit::SetDelta() {
    SetEdit(edtDelta, edtMax->value() - edtMin->value());
}

// Index 0 leaves all three boxes editable; each other index locks its own box.
void TfrmTLableEdit::SetConstValue() {
    const int index = rgConst->ItemIndex();
    if (index < 0 || index > 3) throw Exception(QStringLiteral("Недопустимое значение констраныты"));
    edtMin->setReadOnly(index == 1);
    edtDelta->setReadOnly(index == 2);
    edtMax->setReadOnly(index == 3);
}

// For example, with delta fixed at 5, moving the minimum from 2 to 3 moves the maximum to 8. With
// the minimum fixed, its box is read-only and nothing follows.
void TfrmTLableEdit::edtMinChange() {
    if (fUpdating) return;
    switch (rgConst->ItemIndex()) {
    case 0:
    case 3:
        SetDelta();
        break;
    case 2:
        SetEdit(edtMax, edtMin->value() + edtDelta->value());
        break;
    default:
        break;
    }
}

// Mirrors edtMinChange: with delta fixed, a maximum of 10 and a delta of 4 put the minimum at 6.
void TfrmTLableEdit::edtMaxChange() {
    if (fUpdating) return;
    switch (rgConst->ItemIndex()) {
    case 0:
    case 1:
        SetDelta();
        break;
    case 2:
        SetEdit(edtMin, edtMax->value() - edtDelta->value());
        break;
    default:
        break;
    }
}

// The fixed end stays put: with the maximum fixed at 10, a delta of 4 moves the minimum to 6.
void TfrmTLableEdit::edtDeltaChange() {
    if (fUpdating) return;
    switch (rgConst->ItemIndex()) {
    case 0:
    case 1:
        SetEdit(edtMax, edtMin->value() + edtDelta->value());
        break;
    case 3:
        SetEdit(edtMin, edtMax->value() - edtDelta->value());
        break;
    default:
        break;
    }
}

// Only the read-only states change here; the values in the boxes stay as they are.
void TfrmTLableEdit::rgConstClick() {
    SetConstValue();
}

void TfrmTLableEdit::btnApplyClick() {
    // Maximum first: the apply handler then clamps the minimum against the new maximum.
    if (fMaxLable) fMaxLable->SetValue(edtMax->value());
    if (fMinLable) fMinLable->SetValue(edtMin->value());
    // Called only after both tools have their new values.
    if (OnChengeValue) OnChengeValue();
}
