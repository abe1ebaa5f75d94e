#pragma once
// TfrmExport ("Экспорт"): chosen channels of a record over a chosen span written as a CSV table or a new
// COMTRADE record. The writing runs off the user-interface thread with a progress bar and can be cancelled;
// the files are written by the export core (uExport.h), as wavelook-cli export writes them.

#include "uExport.h"

#include <QDialog>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QThread;
class QTimer;
class TComTrade;
class TFormStorage;
class TRadioGroup;
class TfrmExport;
class TfrmMain;
class TfrmOscil;

// Showing the dialog, and the name of the file to write (empty: the user cancelled); tests replace both.
std::function<int(TfrmExport& Dialog)>& ExportExecSeam();
std::function<QString(QWidget* Parent, const QString& Suggested, const QString& Filter)>& ExportFileSeam();

class TfrmExport : public QDialog {
    Q_OBJECT

public:
    // Encoding: the code page the record's configuration was read with, offered for the names.
    TfrmExport(QWidget* AOwner, TComTrade* ComTrade, TEncoding Encoding);
    // Cancels an export still running and waits for it; keeps the choices in the settings.
    ~TfrmExport() override;

    // Analog channels (computed charts among them) in display order, then digital ones; checked: exported.
    QListWidget* lstChannels;
    QPushButton* btnVisible;
    QPushButton* btnAll;
    QPushButton* btnNone;
    // The span: rbRecord the whole record, rbWindow the visible window, rbLabel between the lines of the
    // label chosen in cbbLabels.
    QRadioButton* rbRecord;
    QRadioButton* rbWindow;
    QRadioButton* rbLabel;
    QComboBox* cbbLabels;
    TRadioGroup* rgFormat;  // 0 CSV, 1 COMTRADE
    QComboBox* cbbDialect;  // 0 "; ," 1 ", ."
    QComboBox* cbbDataType; // 0 ASCII, 1 BINARY
    QComboBox* cbbNames;    // Windows, CP866, UTF-8
    QLineEdit* edtFile;
    QPushButton* btnBrowse;
    QProgressBar* pb;
    QLabel* lblStatus;
    QPushButton* btnExport;
    QPushButton* btnCancel;
    TFormStorage* FrmStoreg;

    // What the choices ask for.
    TExportSource Source() const;
    TExportOptions Options() const;
    bool Running() const;

    void btnExportClick();
    void btnCancelClick();
    void btnBrowseClick();
    // Escape and the window's close button stop a running export instead of leaving it.
    void reject() override;

Q_SIGNALS:
    // An export ended: Error is empty on success, the failure's message, or "cancelled".
    void ExportFinished(const QString& Error);

private:
    void FillChannels();
    void FillLabels();
    void FormatChange();
    void SetRunning(bool Value);
    void Finished();
    QString Suggested() const;

    QPointer<TComTrade> fComTrade;
    // The labels' intervals (ms) in cbbLabels' order.
    std::vector<std::pair<double, double>> fLabelSpans;
    QThread* fWorker = nullptr;
    QTimer* fTimer;
    std::atomic<bool> fCancel{false};
    std::atomic<std::uint64_t> fRowsDone{0};
    std::size_t fRowsTotal = 0;
    TExportResult fResult;
    QString fError;
    bool fAborted = false;
};

// "Файл" → "Экспорт…" for the record of Oscil, shown modally; nothing while the record is still being read.
void Export(TfrmOscil& Oscil);
// Adds "Экспорт…" to the main window's "Файл" menu, and to every oscillogram window Ctrl+C on a chart (an
// image of it with its readout) and the charts' context menu with "Копировать значения".
void InstallExport(TfrmMain& Main);
