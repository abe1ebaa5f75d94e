#pragma once
// What the fault analysis windows of a record share: a tool window over the record's window that follows
// its cursor, the choice of a bay, the values written with their units, and copying as a table.

#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class TComTrade;
class TRecordAnalysis;
class TfrmOscil;
struct TBay;

// The value with the decimal prefix that brings it into [1, 1000) and four significant digits, in the
// user's number format: "63,51 кВ", "-190,3 МВт", "0 А"; "-" without a value.
QString ValueText(std::optional<double> Value, const QString& Unit);
// "123,4°", "-" without an angle.
QString AngleText(std::optional<double> Angle);

class TAnalysisWindow : public QWidget {
    Q_OBJECT

public:
    // A tool window of Analysis' record named Name, over Owner (the record's window).
    TAnalysisWindow(TRecordAnalysis& Analysis, QWidget* Owner, const QString& Name, const QString& Caption);

    TRecordAnalysis& Analysis() const { return fAnalysis; }
    TComTrade& Document() const;
    // Shows the values at the record's cursor.
    virtual void CursorChangePos() = 0;

    // The bay chosen in cbbBay (made by MakeBayBox), nullptr without one.
    const TBay* CurrentBay() const;
    QComboBox* cbbBay = nullptr;
    QLabel* lblTime = nullptr;
    QPushButton* btnCopy = nullptr;

protected:
    // The bay selector, filled with the record's bays and again whenever they change; Only, when given,
    // keeps the bays it accepts.
    QComboBox* MakeBayBox(bool (*Only)(const TBay&) = nullptr);
    // "Копировать": puts Text() on the clipboard, tab-separated for spreadsheets.
    QPushButton* MakeCopyButton();
    virtual QString TableText() const = 0;
    // The cursor's sample, or nothing while there is none.
    std::optional<std::size_t> Cursor() const;
    // lblTime says the cursor time.
    void ShowTime();
    // The first time: at the right edge of the record's window, below the windows of its kind opened before.
    void showEvent(QShowEvent* Event) override;

private:
    void FillBays();
    TRecordAnalysis& fAnalysis;
    bool (*fOnly)(const TBay&) = nullptr;
    bool fPlaced = false;
};

// The record's analysis for a command on Oscil; nullptr (with a notice) while the record loads.
TRecordAnalysis* AnalysisForCommand(TfrmOscil* Oscil);
QWidget* OscilWidget(TfrmOscil* Oscil);

// The window of class T of the record shown in Oscil: the open one raised, or a new one shown. Nothing
// while the record is still loading (the user was told).
template <typename T> T* OpenAnalysisWindow(TfrmOscil* Oscil) {
    TRecordAnalysis* analysis = AnalysisForCommand(Oscil);
    if (!analysis) return nullptr;
    QWidget* owner = OscilWidget(Oscil);
    // A closed window is hidden until it goes: it does not count.
    T* window = nullptr;
    for (T* open : owner->findChildren<T*>(QString(), Qt::FindDirectChildrenOnly))
        if (open->isVisible()) window = open;
    if (!window) window = new T(*analysis, owner);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
