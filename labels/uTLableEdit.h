#pragma once
// TfrmTLableEdit: exact values for a time label's two lines ("Временная метка"), with one of minimum,
// delta or maximum held constant while the others are typed.

#include <QDialog>
#include <QGroupBox>

#include <functional>

class QButtonGroup;
class QDoubleSpinBox;
class QPushButton;
class TColorLineTool;
class TFormStorage;
class TfrmTLableEdit;

// A group of radio buttons with one index, as the settings keep it. The index may hold a value no button
// has (then no button is checked), so a bad stored value can be noticed.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)

public:
    TRadioGroup(const QString& Caption, const QStringList& Items, QWidget* Parent = nullptr);

    int ItemIndex() const { return fItemIndex; }
    void SetItemIndex(int Value);
    int Count() const;

Q_SIGNALS:
    // The user picked a button; ItemIndex is already set.
    void Click();

private:
    QButtonGroup* fButtons;
    int fItemIndex = -1;
};

// Shows the dialog modally and returns its result; tests replace it so no test waits for a person.
std::function<int(TfrmTLableEdit& Dialog)>& TLableEditExecSeam();

class TfrmTLableEdit : public QDialog {
    Q_OBJECT

public:
    explicit TfrmTLableEdit(QWidget* AOwner = nullptr);
    // Keeps the constant's index and the position in the settings.
    ~TfrmTLableEdit() override;

    QDoubleSpinBox* edtMin;
    QDoubleSpinBox* edtDelta;
    QDoubleSpinBox* edtMax;
    TRadioGroup* rgConst;
    QPushButton* btnApply;
    QPushButton* btnClose;
    TFormStorage* FrmStoreg;

    // The lines being edited; setting one puts its value into its edit without applying any rule.
    TColorLineTool* MinLable() const { return fMinLable; }
    void SetMinLable(TColorLineTool* Value);
    TColorLineTool* MaxLable() const { return fMaxLable; }
    void SetMaxLable(TColorLineTool* Value);
    // Raised by "Применить" after both lines took the typed values.
    std::function<void()> OnChengeValue;

    // edtDelta := edtMax - edtMin.
    void SetDelta();
    // Makes the edit of the chosen constant read-only; raises "Недопустимое значение констраныты" for an
    // index outside 0..3.
    void SetConstValue();

    void edtMinChange();
    void edtMaxChange();
    void edtDeltaChange();
    void rgConstClick();
    void btnApplyClick();

protected:
    void showEvent(QShowEvent* Event) override;

private:
    // Writes an edit without running its change rule.
    void SetEdit(QDoubleSpinBox* Edit, double Value);

    TColorLineTool* fMinLable = nullptr;
    TColorLineTool* fMaxLable = nullptr;
    bool fUpdating = false;
    bool fShown = false;
};
