#pragma once
// TfrmPrint ("Настройка печати"): the page preview of one record's charts, the printer, the margins in
// millimetres, the optional heading and the pages to print. The oscillogram window opens it modally
// (Print); the pages themselves are composed by the print core (uPrintPages.h).

#include "uPrintPages.h"

#include <QDialog>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFontDialog;
class QLabel;
class QPrintPreviewWidget;
class QPrinter;
class QPushButton;
class QSpinBox;
class QTimer;
class QToolButton;
class TAFrameList;
class TCfgFile;
class TComTrade;
class TDFrameList;
class TFormStorage;
class TTimeLine;
class TRadioGroup;
class TfrmMain;
class TfrmOscil;
class TfrmPrint;

// One entry of the printer list.
struct TPrinterChoice {
    QString Name;
    // The PDF file printer: printing asks for the file name.
    bool PdfFile = false;
    // The system's current printer, selected when the dialog opens.
    bool Current = false;
    // Makes Printer print here.
    std::function<void(QPrinter& Printer)> Bind;
    // The printer's hardware margins: offsets of the printable area from the paper's edges, in dots of the
    // bound printer.
    std::function<QMargins(const QPrinter& Printer)> Offsets;
};

// What the window of a record prints: its views' charts in display order and the heading's texts. A frame
// hidden on screen keeps whatever size it had when it was last laid out (or none), so each frame is first
// laid out at the width of its list.
TPrintSource PrintSourceOf(TAFrameList* AFrameList, TDFrameList* DFrameList, TTimeLine* TimeLine,
                           const QList<TCustomChart*>& LabelCharts, const TCfgFile& Cfg);

// The system's printers, then the PDF file printer, which is always there; tests replace the list.
std::function<QList<TPrinterChoice>()>& PrinterListSeam();
// The modal steps of the dialog, replaced by tests so that nothing waits for a person:
// showing the dialog itself,
std::function<int(TfrmPrint& Dialog)>& PrintExecSeam();
// the font dialog (true when the user confirmed),
std::function<bool(QFontDialog& Dialog)>& PrintFontDialogSeam();
// the printer's page setup ("Свойства"),
std::function<void(QPrinter& Printer, QWidget* Parent)>& PrintPageSetupSeam();
// and the name of the PDF file (empty: the user cancelled).
std::function<QString(QWidget* Parent, const QString& Suggested)>& PrintPdfFileSeam();

class TfrmPrint : public QDialog {
    Q_OBJECT

public:
    TfrmPrint(QWidget* AOwner, TComTrade* ComTrade);
    // Keeps the heading switch, its font, the pages choice and the size in the settings.
    ~TfrmPrint() override;

    QPrintPreviewWidget* preview;
    // The printer the preview is bound to.
    std::unique_ptr<QPrinter> Print;
    QComboBox* cbbPrinters;
    QPushButton* btnPrinters;
    QSpinBox* sePoleLeft;
    QSpinBox* sePoleRight;
    QSpinBox* sePoleTop;
    QSpinBox* sePoleButtom;
    QPushButton* btnApply;
    QCheckBox* chkCaption;
    QPushButton* btnCaptionFont;
    QFontDialog* dlgFont;
    TRadioGroup* rgPages;
    QPushButton* btnPrint;
    QPushButton* btnCancel;
    QToolButton* btnPriorPage;
    QToolButton* btnNextPage;
    // The preview's scale: larger, smaller, the page's width, the whole page; Ctrl with the wheel too.
    QToolButton* btnZoomIn;
    QToolButton* btnZoomOut;
    QToolButton* btnFitWidth;
    QToolButton* btnFitPage;
    QLabel* lblPage;
    QTimer* tmr;
    TFormStorage* FrmStoreg;

    // The heading's font, chosen with dlgFont.
    QFont CaptionFont() const { return fCaptionFont; }
    // The composition of the pages shown; its fIA and fID carry from one page to the next.
    TPageComposer& Composer() { return fComposer; }
    const QList<TPrinterChoice>& Printers() const { return fPrinters; }
    // Offsets of the printable area from the paper's edges in printer dots, as the preview uses them.
    QMargins Offsets() const { return fOffsets; }
    // The paper in printer dots.
    QSize PageSize() const;
    QRect PrintRect() const { return PrintRectOf(PageSize(), fOffsets); }
    // Pages in the preview.
    int PageCount() const;

    void FormShow();
    void cbbPrintersChange();
    void btnPrintersClick();
    void btnApplyClick();
    void chkCaptionClick();
    void btnCaptionFontClick();
    void btnPrintClick();
    void btnCancelClick();
    void tmrTimer();
    // The printer's page metrics changed: the preview is composed again a second later.
    void previewDeviceInfoChange();
    bool previewAddPage(int PageIndex, QPainter& Canvas, const QRect& PrintRect);

protected:
    void showEvent(QShowEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void ApplyPrinter();
    void RebuildPreview();
    void LoadMargins();
    void BindPrinter(int Index);
    void PaintRequested(QPrinter* Printer);
    void UpdatePageLabel();
    QSpinBox* MakePole(const QString& Name);

    QPointer<TComTrade> fComTrade;
    TPrintSource fSource;
    TPageComposer fComposer;
    QList<TPrinterChoice> fPrinters;
    int fBound = -1; // the entry Print is bound to
    QMargins fOffsets;
    // Kept apart from the font dialog, which knows whole points only.
    QFont fCaptionFont = DefaultCaptionFont();
    QSize fMetrics; // page size the preview last laid out, to notice a change
    int fMetricsDpi = 0;
    bool fShown = false;
};

// The oscillogram window's "Печать": the dialog for its record, shown modally; nothing while the record
// is still being read.
void Print(TfrmOscil& Oscil);
// Enables "Печать" in the main window for the active oscillogram window.
void InstallPrint(TfrmMain& Main);
