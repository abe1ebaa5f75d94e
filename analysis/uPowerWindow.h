#pragma once
// "Мощность и составляющие": a bay's phase values, symmetrical components and power at the record's cursor
// as a table, following the cursor.

#include "uAnalysisWindow.h"

class QTableWidget;

class TfrmPower : public TAnalysisWindow {
    Q_OBJECT

public:
    TfrmPower(TRecordAnalysis& Analysis, QWidget* Owner);

    // Rows Ua … Ic, U1, U2, U0, I1, I2, I0; columns the modulus and the angle.
    QTableWidget* tblPhasors;
    // Rows phase A, B, C and the total; columns P, Q, S.
    QTableWidget* tblPower;

    void CursorChangePos() override;

protected:
    QString TableText() const override;
};
