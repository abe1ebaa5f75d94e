#pragma once
// "Спектр гармоник": the harmonic spectrum of one channel at the record's cursor as bars, in the channel's
// units or in per cent of the first order, with THD and the mean, following the cursor.

#include "uAnalysisWindow.h"
#include "uHarmonics.h"

#include <optional>

class QRadioButton;
class TChart;

class TfrmSpectrum : public TAnalysisWindow {
    Q_OBJECT

public:
    TfrmSpectrum(TRecordAnalysis& Analysis, QWidget* Owner);

    QComboBox* cbbChanel;
    QRadioButton *rbValue, *rbPercent;
    TChart* cht;
    QLabel *lblThd, *lblDc;

    void CursorChangePos() override;
    // What the bars show now; nothing when the measurement cannot be formed.
    const std::optional<TSpectrum>& Spectrum() const { return fSpectrum; }
    // The bar's height in the chosen mode.
    double BarValue(std::size_t Order) const;

protected:
    QString TableText() const override;

private:
    void FillChannels();
    void chtAfterDraw(QPainter& Canvas);
    QString Units() const;
    double ShownDc() const;

    std::optional<TSpectrum> fSpectrum;
};
