#pragma once
// The main window: the area of oscillogram windows, the menu, the tool bar with the encoding selector and
// every command.

#include "uComTradeFile.h"
#include "uValueRanges.h"

#include <QMainWindow>

#include <atomic>
#include <functional>
#include <thread>

class QAction;
class QComboBox;
class QLabel;
class QMdiArea;
class QMenu;
class TEdgelinePanel;
class TFormStorage;
class TfrmOscil;

// The program's identity, set once at start: the application title "Wavelook". No display name is fixed,
// for the window system would append it to every caption ("Ошибка — Wavelook"). Also loads Qt's Russian
// translation ("qtbase_ru" from Qt's translations folder) and makes Tahoma the font of every window, each
// when it is installed.
void InitApplication();

// When the program started, for the developer's first-paint timing.
qint64 ProgramStartMSecs();
void SetProgramStartMSecs(qint64 MSecs);

class TfrmMain : public QMainWindow {
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* Parent = nullptr);
    ~TfrmMain() override;

    // Opens a record in a new oscillogram window with the selector's encoding; nullptr when the selector
    // holds no known encoding (the user was told).
    TfrmOscil* OpenFile(const QString& FileName);
    // Opens a record read with Encoding, whatever the selector shows (the recent records do this), in the
    // reading mode of "Расширенное чтение". Once the record is shown it heads the recent records.
    TfrmOscil* OpenFile(const QString& FileName, TEncoding Encoding);
    // Files dropped on the window: each record once, whichever of its files were dropped.
    void OpenDroppedFiles(const QList<QUrl>& Urls);
    // The active oscillogram window, or nullptr.
    TfrmOscil* ActiveOscil() const;
    QMdiArea* MdiArea() const { return fMdiArea; }

    // The record's tools sit above this window's folder: each installs its command here at start, which
    // enables the action and routes it to the active oscillogram window.
    void InstallCommand(QAction* Action, std::function<void(TfrmOscil*)> Command);
    // Runs Command on the active oscillogram window; nothing without one.
    void Route(const std::function<void(TfrmOscil*)>& Command);

    // Asks for the file to open; tests replace it.
    std::function<QString(QWidget* Parent)> OpenFileDialog;

    QAction *acOpen, *acExit, *actYZoomIn, *actYZoomOut, *actYZoomReset, *actAChanelView, *actDChanelView,
        *actChanelView, *actRoundOscil, *actAddTimeLabel, *actAddCustomSeries, *actPrint, *actXZoomIn,
        *actXZoomOut, *actXZoomReset, *actACht1, *actACht3, *actACht2, *actACht5, *actRoundOscilCurentValue;
    // "Масштаб": which analog charts share a value range ("Общий диапазон", "Диапазон по единицам
    // измерения", "Диапазон каждого канала"), for every record; kept with the main window.
    QAction *actRangeCommon, *actRangeUnits, *actRangeChannel;
    // "Вид" → "Округлять показания": readings with at most six significant digits (on by default); kept
    // with the main window.
    QAction* actRoundReadings = nullptr;
    // "Окно": cascade and tile the record windows, close the active one (Ctrl+F4), go to the next or the
    // previous one (Ctrl+Tab, Ctrl+Shift+Tab); then the list of open records.
    QAction *actCascade, *actTile, *actCloseWindow, *actNextWindow, *actPreviousWindow;
    QMenu* mnuWindow;
    TRangeMode RangeMode() const;
    // Checks the mode's item and applies it to every open record.
    void SetRangeMode(TRangeMode Mode);
    // Checked: records are opened with extended reading (TLoadOptions::Extended), and the encoding
    // selector offers UTF-8, GBK and ISO-8859-1 too.
    QAction* actExtendedReading;
    // After a record was refused that extended reading would open: says so in the status bar.
    QLabel* lblExtendedHint = nullptr;
    QComboBox* cbbCharPage;
    TEdgelinePanel* pnlEncodin;
    QMenu* pmAchl;
    QMenu* pmRoundOscil;
    TFormStorage* FrmStoreg;
    // "Инструменты": tools beyond the commands above add theirs here.
    QMenu* mnuTools = nullptr;
    // "Файл" → "Последние осцилограммы" and the status bar's hint on the active record's encoding.
    QMenu* mnuRecent;
    QLabel* lblEncodingHint;
    // Rebuilds mnuRecent, most recent first; records no longer on disk are shown disabled. Runs whenever
    // "Файл" opens and after every record that opens.
    void FillRecentMenu();

    void acOpenExecute();
    void actAChanelViewExecute();
    void actDChanelViewExecute();
    void pmAchlPopup();

Q_SIGNALS:
    // A new oscillogram window stands in its sub-window and is about to load its record: tools connect
    // to it and to its document here.
    void OscilCreated(TfrmOscil* Oscil);

protected:
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    QAction* MakeAction(const QString& Name, const QString& Caption, const QString& Hint, const QString& Key,
                        const QString& Icon);
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void UpdatePanelActions();
    // Extended reading: the command, its place in "Файл" and the encodings it adds.
    void CreateExtendedReading();
    void actExtendedReadingExecute();
    bool SelectedEncoding(TEncoding& Encoding) const;
    // Reads a refused record again with extended reading, off the user-interface thread, and shows the
    // hint when that opens it.
    void CheckExtendedReading(const QString& FileName, TEncoding Encoding);
    void StopExtendedCheck();
    void FillWindowMenu(QMenu* Menu);
    // The open records as items that activate them, after what Menu holds.
    void AddWindowList(QMenu* Menu);
    void CreateViewOptions();
    void CreateWindowMenu();
    void actRoundReadingsExecute();
    // After a record with analog channels in more than one unit was read while all share one range.
    void ShowRangeHint(TfrmOscil* Oscil);
    void RecordLoaded(TfrmOscil* Oscil, const QString& FileName, const QString& Error);
    void UpdateEncodingHint();

    QMdiArea* fMdiArea;
    QMenu* fViewMenu;
    std::thread fExtendedCheck;
    std::atomic<bool> fExtendedCheckCancel{false};
};
