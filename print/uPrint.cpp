/*
 * Builds the print dialog and the data it prints from one record's window. The dialog keeps a
 * QPrinter in full-page mode, binds it to one entry of the printer list and keeps the margins as
 * dot offsets (fOffsets) from the paper's edges; PrintRect turns these into the printable
 * rectangle. Every change of printer, margins, heading or font rebuilds the print source and the
 * composer and asks the preview to compose its pages again through PaintRequested. Printing reuses
 * the same composer and rectangle, so the printed pages match the preview. The modal steps go
 * through replaceable seams.
 */
#include "uPrint.h"

#include "UComTrade.h"
#include "uAFrameList.h"
#include "uDFrameList.h"
#include "uDm.h"
#include "uFormStorage.h"
#include "uMain.h"
#include "uMessages.h"
#include "uTLableEdit.h"
#include "uTimeLable.h"
#include "uTimeLables.h"
#include "ufrmOscil.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Upper bound in millimetres of each margin spin box; the lower bound is the bound printer's
// hardware offset.
constexpr int MaxPole = 300;
const QString PdfPrinterName = QStringLiteral("Файл PDF");

// The printer's own minimum margins, in its dots.
QMargins HardwareOffsets(const QPrinter& Printer) {
    // Minimum margins are read in points and scaled by dots per point (resolution / 72); at 300
    // dpi a 12-point margin gives 12 * 300 / 72 = 50 dots.
    QPageLayout layout = Printer.pageLayout();
    layout.setUnits(QPageLayout::Point);
    const QMarginsF points = layout.minimumMargins();
    const double dots = Printer.resolution() / 72.0;
    auto round = [dots](double Points) { return static_cast<int>(std::lround(Points * dots)); };
    return {round(points.left()), round(points.top()), round(points.right()), round(points.bottom())};
}

TPrinterChoice PdfPrinter() {
    TPrinterChoice pdf;
    pdf.Name = PdfPrinterName;
    pdf.PdfFile = true;
    // The PDF entry fixes its own page: A4 portrait at NDefaultPage::Dpi with no layout margins,
    // so the printable area comes only from the offsets below.
    pdf.Bind = [](QPrinter& Printer) {
        Printer.setOutputFormat(QPrinter::PdfFormat);
        Printer.setResolution(NDefaultPage::Dpi);
        Printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    };
    // A file has no hardware margins; it gets those of the page used where no printer is bound.
    pdf.Offsets = [](const QPrinter& Printer) {
        // The default offsets are given at NDefaultPage::Dpi and scaled to the printer's
        // resolution; at 600 dpi, 40 dots become 80 and 186 become 372, and at 300 dpi they stay
        // as they are.
        const double k = static_cast<double>(Printer.resolution()) / NDefaultPage::Dpi;
        const QMargins m = NDefaultPage::Offsets;
        auto scaled = [k](int Dots) { return static_cast<int>(std::lround(Dots * k)); };
        return QMargins(scaled(m.left()), scaled(m.top()), scaled(m.right()), scaled(m.bottom()));
    };
    return pdf;
}

// Lists every system printer, marking the default one Current, and appends the PDF entry last.
QList<TPrinterChoice> SystemPrinters() {
    QList<TPrinterChoice> list;
    const QString current = QPrinterInfo::defaultPrinterName();
    for (const QString& name : QPrinterInfo::availablePrinterNames()) {
        TPrinterChoice choice;
        choice.Name = name;
        choice.Current = name == current;
        // The name is captured by value so that each entry binds its own printer whenever it is
        // chosen, not only once.
        choice.Bind = [name](QPrinter& Printer) {
            // The PDF file printer may have left its file name behind.
            Printer.setOutputFileName(QString());
            Printer.setOutputFormat(QPrinter::NativeFormat);
            Printer.setPrinterName(name);
        };
        choice.Offsets = HardwareOffsets;
        list.append(choice);
    }
    TPrinterChoice pdf = PdfPrinter();
    // The PDF entry becomes Current only when no system printer matched the default name, for
    // example when no printer is installed.
    pdf.Current = std::none_of(list.begin(), list.end(), [](const TPrinterChoice& c) { return c.Current; });
    list.append(pdf);
    return list;
}

// A frame hidden on screen was left at whatever size it had: lay it out at its list's width so that its
// chart maps times to the same pixels as the shown ones.
void LayOutAtWidth(QWidget* Frame, TChart* Chart, int Width) {
    // Does nothing for a missing frame, a list of no width, or a frame already at that width.
    if (!Frame || Width <= 0 || Frame->width() == Width) return;
    Frame->resize(Width, Frame->height());
    // Resizing alone does not move the frame's children while it is hidden, so its layout is given
    // the new rectangle directly.
    if (QLayout* layout = Frame->layout()) layout->setGeometry(Frame->rect());
    // A hidden widget gets its resize event only when shown; the chart's plot must follow now.
    Chart->InvalidateLayout();
}

} // namespace

// Collects the charts in display order; a null list or time line just leaves its part empty.
TPrintSource PrintSourceOf(TAFrameList* AFrameList, TDFrameList* DFrameList, TTimeLine* TimeLine,
                           const QList<TCustomChart*>& LabelCharts, const TCfgFile& Cfg) {
    TPrintSource source;
    source.Labels = LabelCharts;
    if (AFrameList) {
        // All frames of one list are laid out at the width of that list's container, so hidden and
        // shown charts share one time scale.
        const int width = AFrameList->Container()->width();
        for (TAFrame1* frame : AFrameList->DisplayList) {
            LayOutAtWidth(frame, frame->cht, width);
            source.Analog.append(frame->cht);
        }
    }
    if (DFrameList) {
        const int width = DFrameList->Container()->width();
        for (TDFrame1* frame : DFrameList->DisplayList) {
            LayOutAtWidth(frame, frame->cht, width);
            source.Digital.append(frame->cht);
        }
    }
    source.TimeStrip = TimeLine ? TimeLine->cht : nullptr;
    source.SetHeading(Cfg);
    return source;
}

// Each seam is a function-local static returned by reference, set to its default on first use;
// assigning through the reference changes every later call.
std::function<QList<TPrinterChoice>()>& PrinterListSeam() {
    static std::function<QList<TPrinterChoice>()> seam = SystemPrinters;
    return seam;
}

std::function<int(TfrmPrint&)>& PrintExecSeam() {
    static std::function<int(TfrmPrint&)> seam = [](TfrmPrint& Dialog) { return Dialog.exec(); };
    return seam;
}

std::function<bool(QFontDialog&)>& PrintFontDialogSeam() {
    static std::function<bool(QFontDialog&)> seam = [](QFontDialog& Dialog) {
        return Dialog.exec() == QDialog::Accepted;
    };
    return seam;
}

std::function<void(QPrinter&, QWidget*)>& PrintPageSetupSeam() {
    static std::function<void(QPrinter&, QWidget*)> seam = [](QPrinter& Printer, QWidget* Parent) {
        QPageSetupDialog dialog(&Printer, Parent);
        dialog.exec();
    };
    return seam;
}

std::function<QString(QWidget*, const QString&)>& PrintPdfFileSeam() {
    static std::function<QString(QWidget*, const QString&)> seam = [](QWidget* Parent,
                                                                      const QString& Suggested) {
        return QFileDialog::getSaveFileName(Parent, QStringLiteral("Печать в файл PDF"), Suggested,
                                            QStringLiteral("Файлы PDF (*.pdf)"));
    };
    return seam;
}

// ---------------------------------------------------------------------------------------------------------
TfrmPrint::TfrmPrint(QWidget* AOwner, TComTrade* ComTrade)
    : QDialog(AOwner), Print(std::make_unique<QPrinter>(QPrinter::HighResolution)), fComTrade(ComTrade) {
    setObjectName(QStringLiteral("frmPrint"));
    setWindowTitle(QStringLiteral("Настройка печати"));
    resize(980, 700);

    // Until a printer is bound the page is the default one.
    Print->setFullPage(true);
    // Before the first show no entry is bound (fBound is -1) and the PDF settings give the preview
    // a page, so FormShow still binds the chosen entry.
    PdfPrinter().Bind(*Print);
    preview = new QPrintPreviewWidget(Print.get(), this);
    preview->setObjectName(QStringLiteral("preview"));
    preview->setViewMode(QPrintPreviewWidget::SinglePageView);
    preview->setZoomMode(QPrintPreviewWidget::FitInView);
    preview->setMinimumSize(360, 420);
    // The preview draws through PaintRequested each time it is updated.
    connect(preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* P) { PaintRequested(P); });
    connect(preview, &QPrintPreviewWidget::previewChanged, this, [this] { UpdatePageLabel(); });

    btnPriorPage = new QToolButton(this);
    btnPriorPage->setObjectName(QStringLiteral("btnPriorPage"));
    btnPriorPage->setArrowType(Qt::LeftArrow);
    btnPriorPage->setToolTip(QStringLiteral("Предыдущая страница"));
    btnNextPage = new QToolButton(this);
    btnNextPage->setObjectName(QStringLiteral("btnNextPage"));
    btnNextPage->setArrowType(Qt::RightArrow);
    btnNextPage->setToolTip(QStringLiteral("Следующая страница"));
    lblPage = new QLabel(this);
    lblPage->setObjectName(QStringLiteral("lblPage"));
    lblPage->setAlignment(Qt::AlignCenter);
    lblPage->setMinimumWidth(140);
    connect(btnPriorPage, &QToolButton::clicked, this, [this] {
        preview->setCurrentPage(preview->currentPage() - 1);
        UpdatePageLabel();
    });
    connect(btnNextPage, &QToolButton::clicked, this, [this] {
        preview->setCurrentPage(preview->currentPage() + 1);
        UpdatePageLabel();
    });

    auto zoomButton = [this](const QString& Name, const QString& Text, const QString& Hint) {
        auto* b = new QToolButton(this);
        b->setObjectName(Name);
        b->setText(Text);
        b->setToolTip(Hint);
        return b;
    };
    btnZoomIn = zoomButton(QStringLiteral("btnZoomIn"), QStringLiteral("+"),
                           QStringLiteral("Увеличить (Ctrl+колесо)"));
    btnZoomOut = zoomButton(QStringLiteral("btnZoomOut"), QStringLiteral("−"),
                            QStringLiteral("Уменьшить (Ctrl+колесо)"));
    btnFitWidth = zoomButton(QStringLiteral("btnFitWidth"), QStringLiteral("По ширине"),
                             QStringLiteral("По ширине страницы"));
    btnFitPage = zoomButton(QStringLiteral("btnFitPage"), QStringLiteral("Страница"),
                            QStringLiteral("Страница целиком"));
    connect(btnZoomIn, &QToolButton::clicked, preview, [this] { preview->zoomIn(); });
    connect(btnZoomOut, &QToolButton::clicked, preview, [this] { preview->zoomOut(); });
    connect(btnFitWidth, &QToolButton::clicked, preview, &QPrintPreviewWidget::fitToWidth);
    connect(btnFitPage, &QToolButton::clicked, preview, &QPrintPreviewWidget::fitInView);
    // The wheel with Ctrl scales the page under it; without, it scrolls as usual.
    for (QWidget* w : preview->findChildren<QWidget*>()) w->installEventFilter(this);

    auto* pages = new QHBoxLayout;
    pages->addWidget(btnZoomOut);
    pages->addWidget(btnZoomIn);
    pages->addWidget(btnFitWidth);
    pages->addWidget(btnFitPage);
    pages->addStretch(1);
    pages->addWidget(btnPriorPage);
    pages->addWidget(lblPage);
    pages->addWidget(btnNextPage);
    pages->addStretch(1);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Предпросмотр:"), this));
    left->addWidget(preview, 1);
    left->addLayout(pages);

    auto* printers = new QGroupBox(QStringLiteral("Выберете принтер: "), this);
    cbbPrinters = new QComboBox(printers);
    cbbPrinters->setObjectName(QStringLiteral("cbbPrinters"));
    cbbPrinters->setMinimumContentsLength(16);
    cbbPrinters->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    btnPrinters = new QPushButton(QStringLiteral("Свойства"), printers);
    btnPrinters->setObjectName(QStringLiteral("btnPrinters"));
    auto* printersForm = new QFormLayout;
    printersForm->addRow(QStringLiteral("Имя: "), cbbPrinters);
    auto* printersLayout = new QVBoxLayout(printers);
    printersLayout->addLayout(printersForm);
    printersLayout->addWidget(btnPrinters, 0, Qt::AlignRight);

    auto* poles = new QGroupBox(QStringLiteral("Поля:"), this);
    sePoleLeft = MakePole(QStringLiteral("sePoleLeft"));
    sePoleRight = MakePole(QStringLiteral("sePoleRight"));
    sePoleTop = MakePole(QStringLiteral("sePoleTop"));
    sePoleButtom = MakePole(QStringLiteral("sePoleButtom"));
    btnApply = new QPushButton(QStringLiteral("Применить"), poles);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    auto* polesGrid = new QGridLayout;
    polesGrid->addWidget(new QLabel(QStringLiteral("Левое:"), poles), 0, 0);
    polesGrid->addWidget(sePoleLeft, 0, 1);
    polesGrid->addWidget(new QLabel(QStringLiteral("Правое:"), poles), 0, 2);
    polesGrid->addWidget(sePoleRight, 0, 3);
    polesGrid->addWidget(new QLabel(QStringLiteral("Верхнее:"), poles), 1, 0);
    polesGrid->addWidget(sePoleTop, 1, 1);
    polesGrid->addWidget(new QLabel(QStringLiteral("Нижнее:"), poles), 1, 2);
    polesGrid->addWidget(sePoleButtom, 1, 3);
    auto* polesLayout = new QVBoxLayout(poles);
    polesLayout->addLayout(polesGrid);
    polesLayout->addWidget(btnApply, 0, Qt::AlignRight);

    auto* caption = new QGroupBox(QStringLiteral("Заголовок:"), this);
    chkCaption = new QCheckBox(QStringLiteral("Печать заголовка"), caption);
    chkCaption->setObjectName(QStringLiteral("chkCaption"));
    btnCaptionFont = new QPushButton(QStringLiteral("Шрифт"), caption);
    btnCaptionFont->setObjectName(QStringLiteral("btnCaptionFont"));
    auto* captionLayout = new QHBoxLayout(caption);
    captionLayout->addWidget(chkCaption, 1);
    captionLayout->addWidget(btnCaptionFont);
    dlgFont = new QFontDialog(this);
    dlgFont->setObjectName(QStringLiteral("dlgFont"));

    rgPages = new TRadioGroup(QStringLiteral("Печатать страницы:"),
                              {QStringLiteral("Все "), QStringLiteral("Текущая")}, this);
    rgPages->setObjectName(QStringLiteral("rgPages"));
    rgPages->SetItemIndex(0);

    btnPrint = new QPushButton(QStringLiteral("Печать"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnPrint->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnCancel);

    auto* right = new QVBoxLayout;
    right->addWidget(printers);
    right->addWidget(poles);
    right->addWidget(caption);
    right->addWidget(rgPages);
    right->addStretch(1);
    right->addLayout(buttons);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right, 0);

    tmr = new QTimer(this);
    tmr->setObjectName(QStringLiteral("tmr"));
    tmr->setInterval(1000);
    connect(tmr, &QTimer::timeout, this, [this] { tmrTimer(); });

    // Changes before the first show are ignored; FormShow fills the list under a signal blocker
    // and binds the printer itself.
    connect(cbbPrinters, &QComboBox::currentIndexChanged, this, [this] {
        if (fShown) cbbPrintersChange();
    });
    connect(btnPrinters, &QPushButton::clicked, this, [this] { btnPrintersClick(); });
    connect(btnApply, &QPushButton::clicked, this, [this] { btnApplyClick(); });
    // Toggles before the first show do not rebuild the preview; FormShow composes it once the
    // printer is bound.
    connect(chkCaption, &QCheckBox::toggled, this, [this] {
        if (fShown) chkCaptionClick();
    });
    connect(btnCaptionFont, &QPushButton::clicked, this, [this] { btnCaptionFontClick(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

    // Without the data module there is no settings file. The font is stored through fCaptionFont
    // instead of the dialog's own font, since the dialog keeps whole points only.
    FrmStoreg = new TFormStorage(dm() ? &dm()->IniFile : nullptr, this, QStringLiteral("%FORM_NAME%\\"),
                                 TFormStorage::fpSize);
    FrmStoreg->AddStoredProp(QStringLiteral("chkCaption.Checked"));
    FrmStoreg->AddStoredProp(
        QStringLiteral("dlgFont.Font"), [this] { return QVariant(fCaptionFont); },
        [this](const QVariant& Value) { fCaptionFont = Value.value<QFont>(); });
    FrmStoreg->AddStoredProp(QStringLiteral("rgPages.ItemIndex"));
    FrmStoreg->RestoreFormPlacement();
}

TfrmPrint::~TfrmPrint() {
    // A dialog never shown has no size of its own to keep.
    if (!fShown) FrmStoreg->SetOptions(TFormStorage::fpNone);
    FrmStoreg->SaveFormPlacement();
}

QSpinBox* TfrmPrint::MakePole(const QString& Name) {
    auto* se = new QSpinBox(this);
    se->setObjectName(Name);
    // The suffix shows millimetres; the range is 0..MaxPole until ApplyPrinter raises the minimum.
    se->setRange(0, MaxPole);
    se->setSuffix(QStringLiteral(" мм"));
    return se;
}

QSize TfrmPrint::PageSize() const {
    // The whole paper in device pixels at the printer's resolution, margins not taken off.
    return Print->pageLayout().fullRectPixels(Print->resolution()).size();
}

int TfrmPrint::PageCount() const {
    return preview->pageCount();
}

bool TfrmPrint::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(Event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // Each wheel event is one zoom step, whatever the size of its delta.
            const int steps = wheel->angleDelta().y();
            if (steps > 0) preview->zoomIn();
            if (steps < 0) preview->zoomOut();
            // A Ctrl+wheel event is consumed even with no vertical delta, so the preview never
            // scrolls while Ctrl is held.
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void TfrmPrint::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // FormShow runs on the first show only; later shows keep the printer and margins as they are.
    if (!fShown) FormShow();
}

void TfrmPrint::FormShow() {
    fShown = true;
    // The timer makes the preview compose once more a second after the dialog appears.
    tmr->start();
    fPrinters = PrinterListSeam()();
    int current = -1;
    {
        const QSignalBlocker block(cbbPrinters);
        cbbPrinters->clear();
        for (qsizetype i = 0; i < fPrinters.size(); ++i) {
            cbbPrinters->addItem(fPrinters[i].Name);
            // The first Current entry wins; with none, the first entry is used; an empty list
            // leaves -1, which binds nothing and gives zero offsets.
            if (current < 0 && fPrinters[i].Current) current = static_cast<int>(i);
        }
        if (current < 0 && !fPrinters.isEmpty()) current = 0;
        cbbPrinters->setCurrentIndex(current);
    }
    BindPrinter(current);
    ApplyPrinter();
}

void TfrmPrint::BindPrinter(int Index) {
    // Binding the entry already bound is skipped, so choosing it again keeps settings made with
    // "Свойства".
    if (Index < 0 || Index >= fPrinters.size() || Index == fBound) return;
    if (fPrinters[Index].Bind) fPrinters[Index].Bind(*Print);
    // Full-page mode is set again after each Bind so that the painter's origin stays at the
    // paper's corner and only fOffsets set the margins.
    Print->setFullPage(true);
    fBound = Index;
}

void TfrmPrint::cbbPrintersChange() {
    BindPrinter(cbbPrinters->currentIndex());
    ApplyPrinter();
}

void TfrmPrint::ApplyPrinter() {
    const QSize page = PageSize();
    const int dpi = Print->resolution();
    // A new page size or resolution also schedules a second rebuild a second later through the
    // timer, besides the rebuild at the end of this method.
    if (page != fMetrics || dpi != fMetricsDpi) {
        fMetrics = page;
        fMetricsDpi = dpi;
        previewDeviceInfoChange();
    }
    const TPrinterChoice* choice = fBound >= 0 ? &fPrinters[fBound] : nullptr;
    // Without a bound entry or an Offsets function the offsets are zero.
    fOffsets = choice && choice->Offsets ? choice->Offsets(*Print) : QMargins();
    const QMargins mm = DotsToMm(fOffsets, dpi, dpi);
    const std::pair<QSpinBox*, int> sides[] = {{sePoleLeft, mm.left()},
                                               {sePoleTop, mm.top()},
                                               {sePoleRight, mm.right()},
                                               {sePoleButtom, mm.bottom()}};
    // The spin boxes cannot go below the hardware margins; at 300 dpi, offsets of 40 and 186 dots
    // give minimums of 3 and 16 mm (40 * 25.4 / 300 = 3.39, 186 * 25.4 / 300 = 15.75).
    for (const auto& [se, value] : sides) se->setMinimum(std::clamp(value, 0, MaxPole));
    // The margin fields are reset to the hardware offsets, so margins typed earlier are replaced
    // whenever the printer or its settings change.
    LoadMargins();
    RebuildPreview();
}

void TfrmPrint::LoadMargins() {
    const int dpi = Print->resolution();
    const QMargins mm = DotsToMm(fOffsets, dpi, dpi);
    sePoleLeft->setValue(mm.left());
    sePoleTop->setValue(mm.top());
    sePoleRight->setValue(mm.right());
    sePoleButtom->setValue(mm.bottom());
}

void TfrmPrint::btnApplyClick() {
    const int dpi = Print->resolution();
    // The typed millimetres replace fOffsets in printer dots; 10 mm at 300 dpi gives 10 * 300 /
    // 25.4 = 118.1, so 118 dots. The margins take effect only through this button.
    fOffsets = MmToDots(
        QMargins(sePoleLeft->value(), sePoleTop->value(), sePoleRight->value(), sePoleButtom->value()), dpi,
        dpi);
    RebuildPreview();
}

void TfrmPrint::btnPrintersClick() {
    // With no printer bound there is nothing to set up.
    if (fBound < 0) return;
    PrintPageSetupSeam()(*Print, this);
    // The page setup dialog may change the page, so full-page mode is set again and the metrics
    // and margins are read anew.
    Print->setFullPage(true);
    ApplyPrinter();
}

void TfrmPrint::chkCaptionClick() {
    RebuildPreview();
}

void TfrmPrint::btnCaptionFontClick() {
    dlgFont->setCurrentFont(fCaptionFont);
    // A cancelled font dialog leaves the heading's font unchanged.
    if (!PrintFontDialogSeam()(*dlgFont)) return;
    fCaptionFont = dlgFont->currentFont();
    RebuildPreview();
}

void TfrmPrint::previewDeviceInfoChange() {
    // start restarts a running timer, so changes within a second of each other lead to one
    // rebuild.
    tmr->start();
}

void TfrmPrint::tmrTimer() {
    // Stopping first makes the timer fire once per start.
    tmr->stop();
    RebuildPreview();
}

void TfrmPrint::RebuildPreview() {
    // The source is rebuilt from the record on each rebuild, so frames resized on screen are laid
    // out again; fComTrade is a QPointer and reads null once the record is gone, leaving the
    // source empty.
    fSource = TPrintSource();
    if (fComTrade) {
        QList<TCustomChart*> labels;
        if (const TTimeLableList* list = TimeLables(fComTrade))
            for (TTimeLable* label : list->List) labels.append(label->cht);
        fSource = PrintSourceOf(fComTrade->AFrameList(), fComTrade->DFrameList(), fComTrade->TimeLine(),
                                labels, fComTrade->CfgFile());
    }
    // The composer keeps a pointer to fSource, which lives as long as the dialog.
    fComposer.SetSource(&fSource);
    fComposer.Caption = chkCaption->isChecked();
    fComposer.CaptionFont = fCaptionFont;
    // Painting is held off while updatePreview has the pages composed again through
    // PaintRequested.
    preview->setUpdatesEnabled(false);
    preview->updatePreview();
    preview->setUpdatesEnabled(true);
    UpdatePageLabel();
}

bool TfrmPrint::previewAddPage(int PageIndex, QPainter& Canvas, const QRect& PrintRect) {
    return fComposer.previewAddPage(PageIndex, Canvas, PrintRect);
}

void TfrmPrint::PaintRequested(QPrinter* Printer) {
    QPainter painter(Printer);
    const QRect rect = PrintRect();
    // Page 0 resets the composer's positions and each later index continues from them. The loop
    // ends on the page that reports no more to follow; with three pages, indexes 0 to 2 are drawn
    // and newPage is called twice.
    for (int index = 0;; ++index) {
        if (index > 0) Printer->newPage();
        if (!previewAddPage(index, painter, rect)) break;
    }
}

void TfrmPrint::UpdatePageLabel() {
    const int count = preview->pageCount(), current = preview->currentPage();
    // The preview counts pages from 1, e.g. "Страница 2 из 5"; with no pages the label is empty.
    lblPage->setText(count > 0 ? QStringLiteral("Страница %1 из %2").arg(current).arg(count) : QString());
    btnPriorPage->setEnabled(current > 1);
    btnNextPage->setEnabled(current < count);
}

void TfrmPrint::btnPrintClick() {
    // Needs a bound printer and a record that still exists.
    if (fBound < 0 || !fComTrade) return;
    const TPrinterChoice& choice = fPrinters[fBound];
    Print->setDocName(QStringLiteral("Осцилограмма ") + fComTrade->CfgFile().rec_dev_id);
    int from = 0, to = -1;
    // "Текущая" prints only the shown page, converted to a 0-based index: page 3 in the preview
    // gives from = to = 2; max keeps it at 0 when the preview has no page.
    if (rgPages->ItemIndex() == 1) from = to = std::max(0, preview->currentPage() - 1);
    QString file;
    if (choice.PdfFile) {
        file = PrintPdfFileSeam()(this, fComTrade->FileName() + QStringLiteral(".pdf"));
        // An empty name means the file dialog was cancelled, and nothing is printed.
        if (file.isEmpty()) return;
        // Only a name without a suffix gets ".pdf": "rec" becomes "rec.pdf", while "rec.v2" stays
        // as typed.
        if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".pdf");
        Print->setOutputFileName(file);
    }
    // PaintPages composes from page 0 even when one page is drawn, so the fIA/fID carried over
    // match the preview. The dialog stays open after printing.
    if (PaintPages(fComposer, *Print, PrintRect(), from, to) < 0) {
        ShowError(this, choice.PdfFile
                            ? QStringLiteral("Не удалось записать файл «%1».").arg(file)
                            : QStringLiteral("Не удалось начать печать на принтере «%1».").arg(choice.Name));
    }
}

void TfrmPrint::btnCancelClick() {
    reject();
}

// ---------------------------------------------------------------------------------------------------------
void Print(TfrmOscil& Oscil) {
    // Nothing happens while the record is still being read or the window has none.
    if (!Oscil.Loaded() || !Oscil.ComTrade) return;
    TfrmPrint dialog(&Oscil, Oscil.ComTrade);
    PrintExecSeam()(dialog);
}

void InstallPrint(TfrmMain& Main) {
    // The command runs for the oscillogram window the main window passes in.
    Main.InstallCommand(Main.actPrint, [](TfrmOscil* Oscil) { Print(*Oscil); });
}
