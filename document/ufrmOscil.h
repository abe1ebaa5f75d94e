#pragma once
// The child window that shows one record: time labels, analog channels, digital channels and the time
// axis in stacked panels, with a progress bar while the record loads.

#include "uComTradeFile.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>

class QFrame;
class QProgressBar;
class TComTrade;
class TFormStorage;

class TfrmOscil : public QWidget {
    Q_OBJECT

public:
    explicit TfrmOscil(QWidget* Parent = nullptr);
    // Stores the frame heights and the panel ratio, then the document and its views go.
    ~TfrmOscil() override;

    // Reads the stored settings and the placement; called once the window sits in its sub-window.
    void RestoreSettings();
    // Writes the frame heights, the panel ratio and the placement (once; closing does it).
    void StoreSettings();

    // Opens a record: checks its files and reads its configuration at once, then reads the rows in the
    // background. Any failure is shown in the "Ошибка" box and closes the window.
    // With extended reading a record whose data file holds fewer rows than it claims is shown with the
    // rows there are, and the caption says how many of how many were read.
    void LoadComTradeFile(const QString& FileName, const TLoadOptions& Options);
    bool Loaded() const { return fLoaded; }
    // The encoding the configuration file was read with.
    TEncoding Encoding() const { return fEncoding; }

    void AnalogPanelView(bool Value);
    void DescretPanalView(bool Value);
    bool AnalogPanelVisible() const;
    bool DescretPanelVisible() const;

    TComTrade* ComTrade = nullptr;
    QWidget* pnlA = nullptr;
    QWidget* pnlD = nullptr;
    QWidget* pnlTimeLine = nullptr;
    QWidget* pnlProgress = nullptr;
    QProgressBar* pb = nullptr;
    QFrame* pnlResize = nullptr;
    QWidget* pnlTimeLabel = nullptr;
    QFrame* pnlTResize = nullptr;
    TFormStorage* FrmStoreg = nullptr;
    bool StartResize = false;
    bool TStartResize = false;
    // The total height of what the time label panel holds, which bounds the drag of its handle; set by
    // whoever fills the panel. Empty: nothing there yet.
    std::function<int()> TimeLabelTotalH;

Q_SIGNALS:
    // The record is shown, or its load failed (Error holds the message shown).
    void LoadFinished(const QString& Error);

protected:
    void resizeEvent(QResizeEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // ← and → one sample, Shift+← and Shift+→ one period of the nominal frequency, Home and End to the
    // first and the last sample.
    void CreateCursorKeys();
    void FrmStoregAfterRestorePlacement();
    void ApplyADRatio();
    void StoreADRatio();
    void StepProgress(std::uint32_t Rows);
    void LoadFailed(const QString& Message);
    void ShowRowsRead();
    void CloseWindow();
    int OuterHeight() const;

    bool fLoaded = false;
    TEncoding fEncoding = TEncoding::Windows;
    bool fFailed = false;
    bool fStored = false;
};
