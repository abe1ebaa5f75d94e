#pragma once
// The dialog "Присоединения": the record's bays with their channels, the line data fault location needs,
// the side the values are brought to and the computed traces to show; kept in the record's template file.

#include "uBays.h"

#include <QDialog>

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class TRecordAnalysis;

class TfrmBays : public QDialog {
    Q_OBJECT

public:
    TfrmBays(TRecordAnalysis& Analysis, QWidget* Parent);

    QListWidget* lbBays;
    QPushButton *btnAdd, *btnDelete, *btnFind;
    QLineEdit* edtName;
    std::array<QComboBox*, BaySlotCount> cbbSlot;
    QDoubleSpinBox *seLength, *seR1, *seX1, *seR0, *seX0, *seK0Re, *seK0Im;
    QRadioButton *rbK0Auto, *rbK0;
    QLabel* lblK0;
    QComboBox* cbbSide;
    std::vector<QCheckBox*> chkTrace;
    QPushButton *btnOk, *btnCancel;

    // The bays as the dialog holds them now.
    std::vector<TBay> Bays();

    void btnAddClick();
    void btnDeleteClick();
    void btnFindClick();
    // Checks the names and writes the bays; the dialog stays open after a refusal.
    void btnOkClick();

private:
    void ShowBay(int Index);
    void StoreBay();
    void UpdateControls();

    TRecordAnalysis& fAnalysis;
    std::vector<TBay> fBays;
    int fCurrent = -1;
    bool fShowing = false;
};

// Opens the dialog modally; the bays are written when the user presses "ОК".
void ShowBaysDialog(TRecordAnalysis& Analysis, QWidget* Parent);
