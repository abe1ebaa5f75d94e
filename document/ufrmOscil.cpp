/*
 * Shows one record as a vertical stack of panels (time labels, analog charts, digital charts, a
 * progress bar and the time axis), and only the progress panel is visible until loading ends.
 * LoadComTradeFile checks the files, reads the configuration and hands the panels and two
 * callbacks to TComTrade::CreateCharts; the completion callback either swaps the progress bar for
 * the charts and emits LoadFinished, or goes to LoadFailed, which reports once and closes the
 * window later. Frame heights, the placement and the share of the window given to the analog panel
 * go through a TFormStorage section that all oscillogram windows share. StoreSettings writes them
 * once, from whichever of closeEvent or the destructor runs first.
 */
#include "ufrmOscil.h"

#include "UComTrade.h"
#include "uAFrameList.h"
#include "uChartLook.h"
#include "uDFrameList.h"
#include "uDm.h"
#include "uFormStorage.h"
#include "uMain.h"
#include "uMessages.h"
#include "uRecord.h"
#include "uTimeLine.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QProgressBar>
#include <QVBoxLayout>

#include <climits>
#include <cmath>
#include <cstdio>

namespace {

using NChartLook::AFrameGeight;
using NChartLook::DFrameGeight;
const QString ADPnlRatio = QStringLiteral("ADPnlRatio");

QWidget* Panel(QWidget* Parent, const QString& Name) {
    auto* p = new QWidget(Parent);
    p->setObjectName(Name);
    return p;
}

// A 3-pixel drag strip; its mouse events reach eventFilter, which tells the two strips apart by
// pointer.
QFrame* Handle(QWidget* Parent, const QString& Name) {
    auto* h = new QFrame(Parent);
    h->setObjectName(Name);
    h->setFixedHeight(3);
    h->setCursor(Qt::SizeVerCursor);
    h->setStyleSheet(QStringLiteral("background: palette(mid);"));
    return h;
}

} // namespace

// The panels are added in the order they stack; pnlD and pnlProgress get stretch 1, so the
// progress panel fills the window while the others are hidden.
TfrmOscil::TfrmOscil(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("frmOscil"));
    setWindowTitle(QStringLiteral("frmOscil"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    resize(643, 310);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlTimeLabel = Panel(this, QStringLiteral("pnlTimeLabel"));
    pnlTimeLabel->setFixedHeight(28);
    auto* tl = new QVBoxLayout(pnlTimeLabel);
    tl->setContentsMargins(0, 0, 0, 2);
    tl->setSpacing(0);
    pnlTResize = Handle(pnlTimeLabel, QStringLiteral("pnlTResize"));
    tl->addStretch();
    tl->addWidget(pnlTResize);
    // The time label panel, the chart panels and the time axis stay hidden until the completion
    // callback in LoadComTradeFile shows them.
    pnlTimeLabel->hide();

    pnlA = Panel(this, QStringLiteral("pnlA"));
    pnlA->setFixedHeight(113);
    auto* al = new QVBoxLayout(pnlA);
    al->setContentsMargins(0, 0, 0, 0);
    al->setSpacing(0);
    pnlResize = Handle(pnlA, QStringLiteral("pnlResize"));
    al->addWidget(pnlResize);
    pnlA->hide();

    pnlD = Panel(this, QStringLiteral("pnlD"));
    pnlD->hide();

    pnlProgress = Panel(this, QStringLiteral("pnlProgress"));
    pb = new QProgressBar(pnlProgress);
    pb->setObjectName(QStringLiteral("pb"));
    pb->setFixedSize(161, 25);
    pb->setTextVisible(false);
    auto* pl = new QVBoxLayout(pnlProgress);
    pl->addWidget(pb, 0, Qt::AlignCenter);

    pnlTimeLine = Panel(this, QStringLiteral("pnlTimeLine"));
    pnlTimeLine->setFixedHeight(90);
    pnlTimeLine->setContentsMargins(0, 0, 16, 0);
    pnlTimeLine->hide();

    layout->addWidget(pnlTimeLabel);
    layout->addWidget(pnlA);
    layout->addWidget(pnlD, 1);
    layout->addWidget(pnlProgress, 1);
    layout->addWidget(pnlTimeLine);

    // Without these filters the drag handles would resize nothing, because press, move and release
    // are handled only in eventFilter.
    pnlResize->installEventFilter(this);
    pnlTResize->installEventFilter(this);

    // All oscillogram windows share one section; the placement is the one of the last window closed.
    FrmStoreg = new TFormStorage(dm() ? &dm()->IniFile : nullptr, this, QStringLiteral("AllOscillForm"));
    // After a restore, a missing panel ratio is seeded with 0.5, so later reads find a real value.
    connect(FrmStoreg, &TFormStorage::AfterRestorePlacement, this,
            [this] { FrmStoregAfterRestorePlacement(); });

    // Parented to this window, but the destructor deletes it explicitly so the workers stop while
    // the panels still exist.
    ComTrade = new TComTrade(this);
    CreateCursorKeys();
}

void TfrmOscil::CreateCursorKeys() {
    // The window takes the keyboard when it is activated; its charts take it when clicked.
    setFocusPolicy(Qt::StrongFocus);
    // Each key becomes an action with WidgetWithChildrenShortcut, so it fires only while focus is
    // in this window or one of its charts. The ComTrade && fLoaded check makes the keys do nothing
    // during loading and after the destructor has cleared ComTrade.
    auto key = [this](const QKeySequence& Key, std::function<void(TComTrade*)> Move) {
        auto* a = new QAction(this);
        a->setShortcut(Key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, [this, Move] {
            if (ComTrade && fLoaded) Move(ComTrade);
        });
        addAction(a);
    };
    key(QKeySequence(Qt::Key_Left), [](TComTrade* d) { d->MoveCursorBy(-1); });
    key(QKeySequence(Qt::Key_Right), [](TComTrade* d) { d->MoveCursorBy(1); });
    key(QKeySequence(Qt::SHIFT | Qt::Key_Left), [](TComTrade* d) { d->MoveCursorByPeriods(-1); });
    key(QKeySequence(Qt::SHIFT | Qt::Key_Right), [](TComTrade* d) { d->MoveCursorByPeriods(1); });
    key(QKeySequence(Qt::Key_Home), [](TComTrade* d) { d->MoveCursorTo(0); });
    key(QKeySequence(Qt::Key_End), [](TComTrade* d) { d->MoveCursorTo(INT32_MAX); });
}

// Storing comes first, while the frame lists still exist; if closeEvent already stored, fStored
// makes this a no-op.
TfrmOscil::~TfrmOscil() {
    StoreSettings();
    delete ComTrade; // stops the workers before the views go
    ComTrade = nullptr;
}

void TfrmOscil::RestoreSettings() {
    if (dm()) FrmStoreg->RestoreFormPlacement();
}

void TfrmOscil::StoreSettings() {
    // Runs at most once per window; without a document module or a record there is nowhere to
    // write, or nothing to write.
    if (fStored || !ComTrade || !dm()) return;
    fStored = true;
    // The first displayed frame of each list stands for the height of all its frames.
    if (TAFrameList* a = ComTrade->AFrameList(); a && !a->DisplayList.isEmpty())
        FrmStoreg->WriteInteger(AFrameGeight, a->DisplayList.first()->height());
    if (TDFrameList* d = ComTrade->DFrameList(); d && !d->DisplayList.isEmpty())
        FrmStoreg->WriteInteger(DFrameGeight, d->DisplayList.first()->height());
    // A window that never showed its record keeps no placement either.
    if (fLoaded) FrmStoreg->SaveFormPlacement();
}

void TfrmOscil::closeEvent(QCloseEvent* Event) {
    // The sub-window still stands here, so its placement is the one kept.
    StoreSettings();
    QWidget::closeEvent(Event);
}

void TfrmOscil::FrmStoregAfterRestorePlacement() {
    // Reading with a default of 0.0 is how a missing value is detected; it is then written as 0.5
    // so ApplyADRatio and the next session find it.
    if (FrmStoreg->ReadFloat(ADPnlRatio, 0.0) == 0.0 && dm()) FrmStoreg->WriteFloat(ADPnlRatio, 0.5);
}

// Height of the MDI sub-window, frame included, when hosted there; otherwise the frame height of
// the top-level window. The panel ratio is measured against this height.
int TfrmOscil::OuterHeight() const {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) return sub->height();
    return window()->frameGeometry().height();
}

void TfrmOscil::ApplyADRatio() {
    const double ratio = dm() ? FrmStoreg->ReadFloat(ADPnlRatio, 0.5) : 0.5;
    // Example: a ratio of 0.5 and an outer height of 600 fix pnlA at 300 pixels; the result is
    // rounded to the nearest pixel and never goes below 0.
    pnlA->setFixedHeight(std::max(0, static_cast<int>(std::nearbyint(ratio * OuterHeight()))));
}

void TfrmOscil::StoreADRatio() {
    // The zero check guards the division; e.g. pnlA 240 high in a 600 high window stores 0.4.
    if (dm() && OuterHeight() > 0)
        FrmStoreg->WriteFloat(ADPnlRatio, static_cast<double>(pnlA->height()) / OuterHeight());
}

void TfrmOscil::StepProgress(std::uint32_t Rows) {
    // The rows count is clamped like the maximum set while loading, so the int conversion cannot
    // wrap.
    pb->setValue(static_cast<int>(std::min<std::uint32_t>(Rows, INT32_MAX)));
}

void TfrmOscil::LoadComTradeFile(const QString& FileName, const TLoadOptions& Options) {
    // Kept before anything can throw, so Encoding() answers even for a failed load.
    fEncoding = Options.Encoding;
    try {
        // A missing file raises an Exception whose message names the files for ComTrade's own
        // FileName().
        if (!ComTrade->ChekFile(FileName, Options.Extended))
            throw Exception(MissingFilesMessage(ComTrade->FileName(), Options.Extended));
        const QFileInfo info(FileName);
        // The configuration path keeps the directory and the complete base name of the file given,
        // e.g. "/r/a.b.dat" gives "/r/a.b.cfg".
        ComTrade->LoadCfgFile(
            info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".cfg"), Options);
        const TCfgFile& cfg = ComTrade->CfgFile();
        setWindowTitle(cfg.rec_dev_id + QLatin1Char('_') + cfg.station_name);
        pb->setMaximum(static_cast<int>(std::min<std::uint32_t>(cfg.endsamp, INT32_MAX)));
        pb->setValue(0);
        // Without a document module, or with nothing stored, frames start 100 (analog) and 12
        // (digital) pixels high.
        const int aHeight = dm() ? FrmStoreg->ReadInteger(AFrameGeight, 100) : 100;
        const int dHeight = dm() ? FrmStoreg->ReadInteger(DFrameGeight, 12) : 12;
        ComTrade->CreateCharts(
            pnlTimeLine, pnlA, pnlD, [this](std::uint32_t Rows) { StepProgress(Rows); }, aHeight, dHeight,
            [this](const QString& Error) {
                // A non-empty error routes to LoadFailed, and none of the panels is shown.
                if (!Error.isEmpty()) return LoadFailed(Error);
                ShowRowsRead();
                pnlProgress->hide();
                pnlA->show();
                pnlD->show();
                pnlTimeLine->show();
                // The ratio is applied only once the panels are shown, because resizeEvent applies
                // it only while both chart panels are visible.
                ApplyADRatio();
                pnlTimeLine->setContentsMargins(0, 0, 16, 0);
                // fLoaded is set before LoadFinished so listeners see Loaded() as true, as the
                // status-bar update in ufrmRecordInfo.cpp requires.
                fLoaded = true;
                Q_EMIT LoadFinished(QString());
            });
    } catch (const Exception& e) {
        LoadFailed(e.Message());
    } catch (const std::bad_alloc&) {
        // An allocation failure anywhere in the synchronous part is reported like any other
        // failure, with an out-of-memory message.
        LoadFailed(QStringLiteral("Недостаточно памяти для загрузки записи."));
    }
}

void TfrmOscil::ShowRowsRead() {
    const TCfgFile& cfg = ComTrade->CfgFile();
    const std::size_t rows = ComTrade->Store().Rows();
    // Only extended reading can leave rows missing; e.g. 800 rows of 1000 appends a note with both
    // numbers to the caption.
    if (!cfg.Extended || rows >= cfg.endsamp) return;
    setWindowTitle(windowTitle() +
                   QStringLiteral(" (прочитано %1 из %2 отсчётов)").arg(rows).arg(cfg.endsamp));
}

void TfrmOscil::LoadFailed(const QString& Message) {
    // A load can fail both by an exception and through the completion callback; fFailed makes it
    // report and close only once.
    if (fFailed) return;
    fFailed = true;
    ShowError(this, Message);
    // Emitted before the close is queued, so listeners get the message while the window still
    // exists.
    Q_EMIT LoadFinished(Message);
    CloseWindow();
}

void TfrmOscil::CloseWindow() {
    // Deferred: the failure may be reported from inside a call that still uses the window.
    QWidget* w = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
    w->setAttribute(Qt::WA_DeleteOnClose);
    QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
}

bool TfrmOscil::AnalogPanelVisible() const {
    // isHidden tests the widget's own flag, so the answer does not depend on whether the parent is
    // on screen yet.
    return !pnlA->isHidden();
}
bool TfrmOscil::DescretPanelVisible() const {
    return !pnlD->isHidden();
}

void TfrmOscil::AnalogPanelView(bool Value) {
    // The analog panel can be hidden only while the digital one shows, so at least one chart panel
    // always stays.
    if (AnalogPanelVisible() == Value) return;
    if (Value)
        pnlA->show();
    else if (DescretPanelVisible())
        pnlA->hide();
}

// Showing the digital panel fixes pnlA again at the stored ratio. Hiding it first stores the
// current ratio (both panels are still visible then) and then lets pnlA stretch freely. Hiding is
// refused while the analog panel is hidden.
void TfrmOscil::DescretPanalView(bool Value) {
    if (DescretPanelVisible() == Value) return;
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    if (Value) {
        layout->setStretchFactor(pnlA, 0);
        ApplyADRatio();
        pnlResize->show();
        pnlD->show();
    } else if (AnalogPanelVisible()) {
        StoreADRatio();
        pnlD->hide();
        // The analog panel fills the space the digital one leaves.
        pnlA->setMinimumHeight(0);
        pnlA->setMaximumHeight(QWIDGETSIZE_MAX);
        layout->setStretchFactor(pnlA, 1);
        pnlResize->hide();
    }
}

void TfrmOscil::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    // With only one chart panel visible pnlA is not fixed, so the ratio applies only when both
    // show.
    if (AnalogPanelVisible() && DescretPanelVisible()) ApplyADRatio();
}

void TfrmOscil::paintEvent(QPaintEvent* Event) {
    QWidget::paintEvent(Event);
    // Developer switch: the time from start to the first paint of a loaded record, then quit.
    static const bool report = qEnvironmentVariableIsSet("WAVELOOK_FIRST_PAINT");
    if (report && fLoaded) {
        std::printf("first paint of the loaded record: %lld ms\n",
                    static_cast<long long>(QDateTime::currentMSecsSinceEpoch() - ProgramStartMSecs()));
        std::fflush(stdout);
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
}

bool TfrmOscil::eventFilter(QObject* Watched, QEvent* Event) {
    const auto type = Event->type();
    // Press and release turn the drag on and off; each move while dragging sets pnlA to the
    // cursor's height below its top and stores the new ratio.
    if (Watched == pnlResize) {
        if (type == QEvent::MouseButtonPress)
            StartResize = true;
        else if (type == QEvent::MouseButtonRelease)
            StartResize = false;
        else if (type == QEvent::MouseMove && StartResize) {
            const auto* e = static_cast<QMouseEvent*>(Event);
            const int y = pnlA->mapFromGlobal(e->globalPosition().toPoint()).y();
            // Example: a cursor 250 pixels below pnlA's top gives pnlA 250; the handle's own
            // height is the smallest it can get.
            pnlA->setFixedHeight(std::max(pnlResize->height(), y));
            StoreADRatio();
        }
    } else if (Watched == pnlTResize) {
        if (type == QEvent::MouseButtonPress)
            TStartResize = true;
        else if (type == QEvent::MouseButtonRelease)
            TStartResize = false;
        else if (type == QEvent::MouseMove && TStartResize) {
            const auto* e = static_cast<QMouseEvent*>(Event);
            const int y = pnlTimeLabel->mapFromGlobal(e->globalPosition().toPoint()).y();
            // The bounds run from the handle plus 3 up to that plus TimeLabelTotalH(); e.g. a
            // handle of 3 and a total of 40 clamp the panel height to 6..46, and an empty
            // TimeLabelTotalH pins it at 6.
            const int lower = pnlTResize->height() + 3;
            const int upper = lower + (TimeLabelTotalH ? TimeLabelTotalH() : 0);
            pnlTimeLabel->setFixedHeight(std::clamp(y, lower, upper));
        }
    }
    // The events are passed on, never consumed, so the handles still get them.
    return QWidget::eventFilter(Watched, Event);
}
