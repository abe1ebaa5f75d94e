#pragma once
// "Место повреждения": the distance to the fault in km and per cent of the line by the reactance and the
// Takagi methods, for the loop of the fault type or the one chosen, at the record's cursor; the pre-fault
// sample is one period before the first pickup or the one the user took.

#include "uAnalysisWindow.h"

#include <map>
#include <optional>

class QRadioButton;
class QTableWidget;

class TfrmLocate : public TAnalysisWindow {
    Q_OBJECT

public:
    TfrmLocate(TRecordAnalysis& Analysis, QWidget* Owner);

    QComboBox* cbbLoop;
    QRadioButton *rbPreAuto, *rbPreCursor;
    QPushButton* btnPreCursor;
    QLabel *lblPre, *lblType, *lblZ, *lblNote;
    // Rows: the reactance method, Takagi; columns: km, %.
    QTableWidget* tblResult;

    void CursorChangePos() override;
    // The pre-fault sample in use; nothing when there is none.
    std::optional<std::size_t> PreFault() const;
    // "Взять курсор": the cursor's sample becomes the pre-fault one.
    void btnPreCursorClick();

protected:
    QString TableText() const override;

private:
    std::optional<std::size_t> fUserPre;
    // The automatic pre-fault sample of each bay: found once, the record does not change.
    mutable std::map<QString, std::optional<std::size_t>> fAutoPre;
};
