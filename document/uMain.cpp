/*
 * Builds the main window of a multi-document record viewer. Actions, menus and a toolbar are
 * created in a fixed order, then a TFormStorage restores the window's placement and options before
 * the status bar is filled. Each opened record becomes a TfrmOscil inside a QMdiSubWindow, and
 * commands reach the active one through Route, which calls them only when that window has a
 * ComTrade. LoadFinished drives the follow-up: panel actions, the recent-file list, the encoding
 * hint and, after a failed load with extended reading off, a background thread that retries the
 * file in extended mode and shows a hint if it would open. Free functions set the application-wide
 * font and translations and keep a program start time.
 */
#include "uMain.h"

#include "UComTrade.h"
#include "uAFrameList.h"
#include "uAbout.h"
#include "uChartLook.h"
#include "uDm.h"
#include "uEdgelinePanel.h"
#include "uEncodingHint.h"
#include "uFormStorage.h"
#include "uFormat.h"
#include "uMessages.h"
#include "uRecentFiles.h"
#include "uRecord.h"
#include "uTimeLine.h"
#include "uWindowPlacement.h"
#include "ufrmOscil.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QSet>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>

// The icons are compiled into this library; the program and the tests both get them through here.
static void InitIcons() {
    // Q_INIT_RESOURCE may not be used inside a namespace, so this helper stays outside the
    // anonymous one.
    Q_INIT_RESOURCE(icons);
}

namespace {

// Zero until SetProgramStartMSecs stores a value; this file only stores and returns it.
qint64 gProgramStart = 0;

// Toolbar captions get two pixels on each side so they do not touch neighbouring buttons.
QLabel* ToolLabel(const QString& Text, QWidget* Parent) {
    auto* l = new QLabel(Text, Parent);
    l->setContentsMargins(2, 0, 2, 0);
    return l;
}

} // namespace

// The font is set only when the instance is a QGuiApplication; a plain QCoreApplication has no GUI
// font to change.
void InitApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("Wavelook"));
    // Every window in Tahoma when it is installed, dialogs too (they do not take the main window's font).
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
        QFontDatabase::families().contains(QStringLiteral("Tahoma")))
        QGuiApplication::setFont(QFont(QStringLiteral("Tahoma"), 9));
    // The standard dialogs (files, colours, fonts, message box buttons) speak Russian like the rest; without
    // Qt's translations installed they stay in English.
    QCoreApplication* app = QCoreApplication::instance();
    // The objectName marks an installed translator, so repeated calls install at most one. A
    // translator that fails to load is deleted rather than installed.
    if (app && !app->findChild<QTranslator*>(QStringLiteral("QtRussian"), Qt::FindDirectChildrenOnly)) {
        auto* translator = new QTranslator(app);
        translator->setObjectName(QStringLiteral("QtRussian"));
        if (translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
}

qint64 ProgramStartMSecs() {
    return gProgramStart;
}
void SetProgramStartMSecs(qint64 MSecs) {
    gProgramStart = MSecs;
}

// Order matters: actions exist before the menus and toolbar that show them. CreateExtendedReading
// and CreateViewOptions look up the "Файл" and "Масштаб" menus by their text, so they follow
// CreateMenus. The storage is created only after every named action and the combo box exist, so
// FindAccess can find them.
TfrmMain::TfrmMain(QWidget* Parent) : QMainWindow(Parent) {
    InitIcons();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Wavelook v_") + QStringLiteral(WAVELOOK_VERSION));
    setMinimumSize(480, 320);
    // Default geometry for a first run; RestoreFormPlacement below overrides it when placement is
    // stored.
    resize(1234, 531);
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma")))
        setFont(QFont(QStringLiteral("Tahoma"), 9));
    setAcceptDrops(true);

    fMdiArea = new QMdiArea(this);
    fMdiArea->setObjectName(QStringLiteral("MdiArea"));
    fMdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    fMdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(fMdiArea);
    connect(fMdiArea, &QMdiArea::subWindowActivated, this, [this] { UpdatePanelActions(); });

    // acOpenExecute calls this; a replacement that returns an empty string opens nothing.
    OpenFileDialog = [](QWidget* Parent) {
        return QFileDialog::getOpenFileName(Parent, QStringLiteral("Открыть осцилограмму"));
    };

    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateExtendedReading();
    CreateViewOptions();
    CreateWindowMenu();

    // Without dm() the storage has no store: restore only emits its signal and save writes
    // nothing.
    FrmStoreg = new TFormStorage(dm() ? &dm()->IniFile : nullptr, this);
    // Before the selector: the encodings it offers depend on the mode.
    FrmStoreg->AddStoredProp(QStringLiteral("actExtendedReading.Checked"));
    FrmStoreg->AddStoredProp(QStringLiteral("cbbCharPage.ItemIndex"));
    FrmStoreg->AddStoredProp(NChartLook::RoundReadings);
    // The getter returns an int, so the mode is kept with WriteInteger and read back with
    // ReadInteger. SetRangeMode then checks the matching action; no record windows exist yet for
    // it to update.
    FrmStoreg->AddStoredProp(
        NChartLook::RangeMode, [this] { return QVariant(static_cast<int>(RangeMode())); },
        [this](const QVariant& Value) { SetRangeMode(RangeModeOf(Value.toInt())); });
    // Before the restore, which takes the normal geometry to keep from the window as it stands then.
    if (dm() && !FrmStoreg->PlacementStored()) FirstRunPlacement(this);
    if (dm()) FrmStoreg->RestoreFormPlacement();

    // The program runs on with the defaults; the user learns why and that the file is kept.
    if (dm() && !dm()->IniFile.LoadError().isEmpty()) {
        auto* lbl =
            new QLabel(dm()->IniFile.LoadError() +
                           QStringLiteral(" Используются настройки по умолчанию, файл не будет перезаписан."),
                       statusBar());
        lbl->setObjectName(QStringLiteral("lblSettingsError"));
        lbl->setToolTip(lbl->text()); // the whole text also where a narrow window cuts it
        statusBar()->addWidget(lbl, 1);
    }
    lblEncodingHint = new QLabel(this);
    lblEncodingHint->setObjectName(QStringLiteral("lblEncodingHint"));
    // The encoding hint also stretches; it is refreshed on every sub-window activation and after
    // each load.
    statusBar()->addWidget(lblEncodingHint, 1);
    connect(fMdiArea, &QMdiArea::subWindowActivated, this, [this] { UpdateEncodingHint(); });
    FillRecentMenu();
}

// disconnect(this) on fMdiArea drops every connection from the area to this window, including the
// activation lambdas.
TfrmMain::~TfrmMain() {
    // The work area outlives this part of the window, and the closing of its sub-windows reports
    // activations that must not reach a window half destroyed.
    fMdiArea->disconnect(this);
    // Joins the checking thread so it no longer touches this object's members after destruction.
    StopExtendedCheck();
}

// Empty hint, key or icon arguments leave that part unset. The icon comes from the compiled
// resources as ":/icons/<Icon>.svg".
QAction* TfrmMain::MakeAction(const QString& Name, const QString& Caption, const QString& Hint,
                              const QString& Key, const QString& Icon) {
    auto* a = new QAction(Caption, this);
    a->setObjectName(Name);
    if (!Hint.isEmpty()) {
        a->setToolTip(Hint);
        a->setStatusTip(Hint);
    }
    if (!Key.isEmpty()) a->setShortcut(QKeySequence(Key));
    if (!Icon.isEmpty()) a->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(Icon)));
    return a;
}

void TfrmMain::CreateActions() {
    acOpen = MakeAction("acOpen", "Открыть", "Открыть новую осцилограмму", "Ctrl+O", "open");
    acExit = MakeAction("acExit", "Выход", QString(), QString(), QString());
    actYZoomIn =
        MakeAction("actYZoomIn", "Увеличить по Y", "Увеличить маштаб по оси Y", "Ctrl+Alt+I", "zoom_in");
    actYZoomOut =
        MakeAction("actYZoomOut", "Уменьшить по Y", "Уменьшить маштаб по оси Y", "Ctrl+Alt+O", "zoom_out");
    actYZoomReset = MakeAction("actYZoomReset", "Сбросить маштаб по Y", "Сбросить маштаб по оси Y",
                               "Ctrl+Alt+R", "zoom_reset");
    actAChanelView =
        MakeAction("actAChanelView", "Аналоговые", "Видимость аналоговых каналов", "Ctrl+Alt+A", "analog");
    actDChanelView =
        MakeAction("actDChanelView", "Дискретные", "Видимость дискретных каналов", "Ctrl+Alt+D", "digital");
    actChanelView = MakeAction("actChanelView", "Видимость каналов", "Настройка видимости и высоты каналов",
                               "Ctrl+Alt+V", "channels");
    // Ctrl+Alt+R stays with the Y zoom reset.
    actRoundOscil =
        MakeAction("actRoundOscil", "Круговая диаграмма", "Добавить круговую диаграмму", QString(), "phasor");
    actAddTimeLabel =
        MakeAction("actAddTimeLabel", "Временная метка", "Добавить временную метку", QString(), "time_label");
    actAddCustomSeries = MakeAction("actAddCustomSeries", "Создать график", "Создать новый график",
                                    "Ctrl+Alt+G", "custom_series");
    actPrint = MakeAction("actPrint", "Печать", "Печать", "Ctrl+P", "print");
    actXZoomIn = MakeAction("actXZoomIn", "Увеличить по X", "Увеличить по оси X", QString(), "zoom_in");
    actXZoomOut = MakeAction("actXZoomOut", "Уменьшить по X", "Уменьшить по оси X", QString(), "zoom_out");
    actXZoomReset = MakeAction("actXZoomReset", "Сбросить маштаб по X", "Сбросить маштаб по оси X", QString(),
                               "zoom_reset");
    actACht1 = MakeAction("actACht1", "Действующие значение 1-й гармоники", QString(), QString(), QString());
    actACht3 = MakeAction("actACht3", "Действующие значение 3-й гармоники", QString(), QString(), QString());
    actACht2 = MakeAction("actACht2", "Действующие значение 2-й гармоники", QString(), QString(), QString());
    actACht5 = MakeAction("actACht5", "Действующие значение 5-й гармоники", QString(), QString(), QString());
    actRoundOscilCurentValue =
        MakeAction("actRoundOscilCurentValue", "Мгновенные значения", QString(), QString(), QString());
    // These toggle; the harmonic actions' checked state is the requested visibility read in their
    // handlers.
    for (QAction* a : {actAChanelView, actDChanelView, actACht1, actACht2, actACht3, actACht5})
        a->setCheckable(true);
    actAChanelView->setChecked(true);
    actDChanelView->setChecked(true);

    // The record's tools install their commands (InstallCommand); until one does, its command is shown
    // but disabled.
    for (QAction* a : {actChanelView, actRoundOscil, actAddTimeLabel, actAddCustomSeries, actPrint,
                       actRoundOscilCurentValue}) {
        // The hint stays in statusTip without the suffix; InstallCommand copies it back into the
        // tooltip when it enables the action.
        a->setEnabled(false);
        a->setToolTip(a->toolTip() + QStringLiteral(" (пока недоступно)"));
    }

    connect(acOpen, &QAction::triggered, this, &TfrmMain::acOpenExecute);
    connect(acExit, &QAction::triggered, this, &QWidget::close);
    // Each routed action does nothing unless the active record window has a ComTrade.
    auto route = [this](QAction* Action, std::function<void(TfrmOscil*)> Command) {
        connect(Action, &QAction::triggered, this, [this, Command] { Route(Command); });
    };
    route(actYZoomIn, [](TfrmOscil* w) {
        // AFrameList or TimeLine may be null, for example before a record has charts, and the
        // command is then skipped.
        if (auto* a = w->ComTrade->AFrameList()) a->YZoomIn();
    });
    route(actYZoomOut, [](TfrmOscil* w) {
        if (auto* a = w->ComTrade->AFrameList()) a->YZoomOut();
    });
    route(actYZoomReset, [](TfrmOscil* w) {
        if (auto* a = w->ComTrade->AFrameList()) a->YZoomReset();
    });
    route(actXZoomIn, [](TfrmOscil* w) {
        if (auto* t = w->ComTrade->TimeLine()) t->ZoomIn();
    });
    route(actXZoomOut, [](TfrmOscil* w) {
        if (auto* t = w->ComTrade->TimeLine()) t->ZoomOut();
    });
    route(actXZoomReset, [](TfrmOscil* w) {
        if (auto* t = w->ComTrade->TimeLine()) t->ZoomReset();
    });
    connect(actAChanelView, &QAction::triggered, this, &TfrmMain::actAChanelViewExecute);
    connect(actDChanelView, &QAction::triggered, this, &TfrmMain::actDChanelViewExecute);
    // Pairs each harmonic action with its number; any number other than 1, 2 or 3 falls to the
    // default case, used for 5.
    const std::pair<QAction*, int> harmonics[] = {{actACht1, 1}, {actACht2, 2}, {actACht3, 3}, {actACht5, 5}};
    for (auto [action, h] : harmonics) {
        // The action's checked state has already flipped: it is the requested visibility.
        connect(action, &QAction::triggered, this, [this, action = action, h = h] {
            const bool visible = action->isChecked();
            Route([visible, h](TfrmOscil* w) {
                switch (h) {
                case 1:
                    w->ComTrade->Cht1Visible(visible);
                    break;
                case 2:
                    w->ComTrade->Cht2Visible(visible);
                    break;
                case 3:
                    w->ComTrade->Cht3Visible(visible);
                    break;
                default:
                    w->ComTrade->Cht5Visible(visible);
                    break;
                }
            });
        });
    }
}

void TfrmMain::CreateMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("Файл"));
    file->addAction(acOpen);
    mnuRecent = file->addMenu(QStringLiteral("Последние осцилограммы"));
    mnuRecent->setObjectName(QStringLiteral("mnuRecent"));
    mnuRecent->setToolTipsVisible(true);
    // The recent list is rebuilt each time the File menu opens, so it reflects entries added
    // elsewhere.
    connect(file, &QMenu::aboutToShow, this, &TfrmMain::FillRecentMenu);
    file->addAction(actPrint);
    file->addSeparator();
    file->addAction(acExit);
    fViewMenu = menuBar()->addMenu(QStringLiteral("Вид"));
    // The View menu is rebuilt on every opening because its window list changes as records open
    // and close.
    connect(fViewMenu, &QMenu::aboutToShow, this, [this] { FillWindowMenu(fViewMenu); });
    FillWindowMenu(fViewMenu);
    QMenu* zoom = menuBar()->addMenu(QStringLiteral("Масштаб"));
    zoom->addActions({actYZoomReset, actYZoomIn, actYZoomOut});
    zoom->addSeparator();
    zoom->addActions({actXZoomIn, actXZoomOut, actXZoomReset});
    mnuTools = menuBar()->addMenu(QStringLiteral("Инструменты"));
    mnuTools->addActions({actRoundOscil, actAddCustomSeries, actAddTimeLabel});
    QMenu* help = menuBar()->addMenu(QStringLiteral("Справка"));
    help->addAction(QStringLiteral("О программе"), this, [this] { ShowAbout(this); })
        ->setObjectName(QStringLiteral("actAbout"));

    // Drop-down menus for the toolbar buttons. pmAchl re-reads the active record's harmonic
    // visibility each time it opens.
    pmAchl = new QMenu(this);
    pmAchl->setObjectName(QStringLiteral("pmAchl"));
    pmAchl->addActions({actACht1, actACht2, actACht3, actACht5});
    connect(pmAchl, &QMenu::aboutToShow, this, &TfrmMain::pmAchlPopup);
    pmRoundOscil = new QMenu(this);
    pmRoundOscil->setObjectName(QStringLiteral("pmRoundOscil"));
    pmRoundOscil->addAction(actRoundOscilCurentValue);
}

void TfrmMain::FillWindowMenu(QMenu* Menu) {
    // clear() deletes the window-list actions the menu created, so their captured sub-window
    // pointers never outlive one opening.
    Menu->clear();
    Menu->addActions({actAChanelView, actDChanelView});
    Menu->addSeparator();
    Menu->addAction(actChanelView);
    // CreateMenus fills this menu before CreateViewOptions creates actRoundReadings. The check
    // leaves the option out until the menu is rebuilt on aboutToShow.
    if (actRoundReadings) {
        Menu->addSeparator();
        Menu->addAction(actRoundReadings);
    }
    AddWindowList(Menu);
}

void TfrmMain::AddWindowList(QMenu* Menu) {
    const QList<QMdiSubWindow*> windows = fMdiArea->subWindowList();
    if (!windows.isEmpty()) Menu->addSeparator();
    int n = 0;
    for (QMdiSubWindow* sub : windows) {
        // Entries are numbered with an accelerator, e.g. "&1 title", and the active sub-window's
        // entry is checked.
        QAction* a = Menu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(sub->windowTitle()));
        a->setCheckable(true);
        a->setChecked(sub == fMdiArea->activeSubWindow());
        connect(a, &QAction::triggered, this, [this, sub] { fMdiArea->setActiveSubWindow(sub); });
    }
}

void TfrmMain::CreateToolBar() {
    QToolBar* tlb = addToolBar(QStringLiteral("tlb"));
    tlb->setObjectName(QStringLiteral("tlb"));
    tlb->setMovable(false);
    tlb->setIconSize(QSize(24, 24));
    tlb->addAction(acOpen);

    pnlEncodin = new TEdgelinePanel(tlb);
    pnlEncodin->setObjectName(QStringLiteral("pnlEncodin"));
    pnlEncodin->setFixedWidth(196);
    auto* el = new QHBoxLayout(pnlEncodin);
    el->setContentsMargins(0, 0, 0, 0);
    el->addWidget(ToolLabel(QStringLiteral("  Кодировка:"), pnlEncodin));
    cbbCharPage = new QComboBox(pnlEncodin);
    cbbCharPage->setObjectName(QStringLiteral("cbbCharPage"));
    // Editable but with NoInsert, so typed text is never added as an item. SelectedEncoding then
    // rejects any text that matches no item.
    cbbCharPage->setEditable(true);
    cbbCharPage->setInsertPolicy(QComboBox::NoInsert);
    cbbCharPage->addItems({QStringLiteral("Windows"), QStringLiteral("CP866")});
    cbbCharPage->setFixedWidth(104);
    el->addWidget(cbbCharPage);
    el->addStretch();
    tlb->addWidget(pnlEncodin);

    // MenuButtonPopup: clicking the button runs the action, and its arrow opens the menu.
    auto dropDown = [tlb](QAction* Action, QMenu* Menu) {
        auto* b = new QToolButton(tlb);
        b->setDefaultAction(Action);
        b->setMenu(Menu);
        b->setPopupMode(QToolButton::MenuButtonPopup);
        tlb->addWidget(b);
    };
    tlb->addSeparator();
    tlb->addWidget(ToolLabel(QStringLiteral("  Вид: "), tlb));
    dropDown(actAChanelView, pmAchl);
    tlb->addActions({actDChanelView, actChanelView});
    tlb->addSeparator();
    tlb->addWidget(ToolLabel(QStringLiteral("  Инструменты: "), tlb));
    dropDown(actRoundOscil, pmRoundOscil);
    tlb->addActions({actAddCustomSeries, actAddTimeLabel, actPrint});
    tlb->addSeparator();
    tlb->addWidget(ToolLabel(QStringLiteral("  Масштаб Х:"), tlb));
    tlb->addActions({actXZoomIn, actXZoomOut, actXZoomReset});
    tlb->addSeparator();
    tlb->addWidget(ToolLabel(QStringLiteral("  Масштаб Y:"), tlb));
    tlb->addActions({actYZoomIn, actYZoomOut, actYZoomReset});
}

// activeSubWindow is null while the main window itself is inactive. currentSubWindow still names
// the last active one, so commands keep reaching it.
TfrmOscil* TfrmMain::ActiveOscil() const {
    QMdiSubWindow* sub = fMdiArea->activeSubWindow();
    if (!sub && !fMdiArea->subWindowList().isEmpty()) sub = fMdiArea->currentSubWindow();
    // Sub-windows holding something other than a TfrmOscil give null.
    return sub ? qobject_cast<TfrmOscil*>(sub->widget()) : nullptr;
}

void TfrmMain::Route(const std::function<void(TfrmOscil*)>& Command) {
    if (TfrmOscil* w = ActiveOscil(); w && w->ComTrade) Command(w);
}

// Enabling happens once, but every call adds another connection, so installing two commands on one
// action runs both.
void TfrmMain::InstallCommand(QAction* Action, std::function<void(TfrmOscil*)> Command) {
    if (!Action->isEnabled()) {
        Action->setEnabled(true);
        Action->setToolTip(Action->statusTip());
    }
    connect(Action, &QAction::triggered, this, [this, Command = std::move(Command)] { Route(Command); });
}

void TfrmMain::acOpenExecute() {
    const QString file = OpenFileDialog ? OpenFileDialog(this) : QString();
    if (!file.isEmpty()) OpenFile(file);
}

// The encoding comes from the selector's current text; text matching no item refuses to open the
// file.
TfrmOscil* TfrmMain::OpenFile(const QString& FileName) {
    TEncoding encoding;
    if (!SelectedEncoding(encoding)) {
        ShowError(this, QStringLiteral("Неизвесная кодировка"));
        return nullptr;
    }
    return OpenFile(FileName, encoding);
}

TfrmOscil* TfrmMain::OpenFile(const QString& FileName, TEncoding Encoding) {
    // The mode is captured before the window is created, so toggling it during the load does not
    // change this record.
    const bool extended = actExtendedReading->isChecked();
    if (lblExtendedHint) lblExtendedHint->hide();
    auto* oscil = new TfrmOscil;
    QMdiSubWindow* sub = fMdiArea->addSubWindow(oscil);
    // Closing the sub-window deletes it together with its record window.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Ctrl+F4 is the main window's "Закрыть" wherever the keyboard is; the window's own menu would make
    // the key ambiguous.
    if (QMenu* system = sub->systemMenu())
        for (QAction* a : system->actions())
            if (a->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_F4))) a->setShortcuts({});
    // Adds room for the sub-window frame and title bar around the record's own size.
    sub->resize(oscil->size() + QSize(16, 40));
    sub->setWindowIcon(QIcon(QStringLiteral(":/icons/analog.svg")));
    // Decided before RestoreSettings runs, while the record's storage still shows whether any
    // placement was kept.
    const bool firstRun = dm() && !oscil->FrmStoreg->PlacementStored();
    if (firstRun) sub->resize(FirstRunRecordSize(sub));
    oscil->RestoreSettings();
    PlaceRecordWindow(sub, firstRun);
    sub->show();
    // The connections are made before LoadComTradeFile, so a LoadFinished emitted during that call
    // is still received. Handlers run in connection order: panel actions, the extended check, then
    // RecordLoaded.
    connect(oscil, &QWidget::windowTitleChanged, sub, &QWidget::setWindowTitle);
    connect(oscil, &TfrmOscil::LoadFinished, this, [this] { UpdatePanelActions(); });
    // The extended retry is only worth trying when this load ran without extended reading.
    if (!extended)
        connect(oscil, &TfrmOscil::LoadFinished, this, [this, FileName, Encoding](const QString& Error) {
            if (!Error.isEmpty()) CheckExtendedReading(FileName, Encoding);
        });
    connect(oscil, &TfrmOscil::LoadFinished, this,
            [this, oscil, FileName](const QString& Error) { RecordLoaded(oscil, FileName, Error); });
    Q_EMIT OscilCreated(oscil);
    oscil->LoadComTradeFile(FileName, TLoadOptions(Encoding, extended));
    // The charts exist now and take their rows later: grouped by the window's choice from the start.
    if (oscil->ComTrade)
        if (TAFrameList* list = oscil->ComTrade->AFrameList()) list->SetRangeMode(RangeMode());
    return oscil;
}

void TfrmMain::UpdatePanelActions() {
    TfrmOscil* w = ActiveOscil();
    // With no record window, or one still loading, both panel buttons show as on.
    actAChanelView->setChecked(!w || w->AnalogPanelVisible() || !w->Loaded());
    actDChanelView->setChecked(!w || w->DescretPanelVisible() || !w->Loaded());
}

// The trigger has already flipped the checked state. With a record window the action is synced to
// the panel's real visibility. Without one the flip is undone: checked true, click makes it false,
// and it is set back to true.
void TfrmMain::actAChanelViewExecute() {
    Route([](TfrmOscil* w) { w->AnalogPanelView(!w->AnalogPanelVisible()); });
    if (TfrmOscil* w = ActiveOscil())
        actAChanelView->setChecked(w->AnalogPanelVisible());
    else
        actAChanelView->setChecked(!actAChanelView->isChecked());
}

void TfrmMain::actDChanelViewExecute() {
    Route([](TfrmOscil* w) { w->DescretPanalView(!w->DescretPanelVisible()); });
    if (TfrmOscil* w = ActiveOscil())
        actDChanelView->setChecked(w->DescretPanelVisible());
    else
        actDChanelView->setChecked(!actDChanelView->isChecked());
}

void TfrmMain::pmAchlPopup() {
    // Cleared first, so the menu shows nothing checked when there is no record or it has no
    // displayed charts.
    for (QAction* a : {actACht1, actACht2, actACht3, actACht5}) a->setChecked(false);
    TfrmOscil* w = ActiveOscil();
    if (!w || !w->ComTrade || !w->ComTrade->AFrameList() || w->ComTrade->AFrameList()->DisplayList.isEmpty())
        return;
    // What the user asked for, also while the curves are still being computed.
    actACht1->setChecked(w->ComTrade->ChtVisible(1));
    actACht2->setChecked(w->ComTrade->ChtVisible(2));
    actACht3->setChecked(w->ComTrade->ChtVisible(3));
    actACht5->setChecked(w->ComTrade->ChtVisible(5));
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* Event) {
    // Only drags carrying URLs are accepted; OpenDroppedFiles then skips the non-local ones.
    if (Event->mimeData()->hasUrls()) Event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* Event) {
    OpenDroppedFiles(Event->mimeData()->urls());
    Event->acceptProposedAction();
}

void TfrmMain::OpenDroppedFiles(const QList<QUrl>& Urls) {
    QSet<QString> opened;
    for (const QUrl& url : Urls) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        const QFileInfo info(path);
        // Files are grouped by directory plus completeBaseName. Dropping x.cfg and x.dat together
        // opens only the first of them.
        const QString base = info.path() + QLatin1Char('/') + info.completeBaseName();
        if (opened.contains(base)) continue;
        opened.insert(base);
        OpenFile(path);
    }
}

void TfrmMain::closeEvent(QCloseEvent* Event) {
    // Record windows close before this window's placement is saved.
    fMdiArea->closeAllSubWindows();
    if (dm()) FrmStoreg->SaveFormPlacement();
    QMainWindow::closeEvent(Event);
}

void TfrmMain::CreateExtendedReading() {
    actExtendedReading =
        MakeAction(QStringLiteral("actExtendedReading"),
                   QStringLiteral("Расширенное чтение (COMTRADE 1991–2013, BINARY)"),
                   QStringLiteral("Открывать записи COMTRADE 1991–2013, файлы данных BINARY, "
                                  "BINARY32 и FLOAT32, записи с несколькими частотами "
                                  "дискретизации и файлы .cff"),
                   QString(), QString());
    actExtendedReading->setCheckable(true);
    // toggled rather than triggered, so the setChecked done by RestoreFormPlacement also updates
    // the encoding list.
    connect(actExtendedReading, &QAction::toggled, this, &TfrmMain::actExtendedReadingExecute);
    // Placed above Exit in the File menu, found by its title, with a separator between them.
    for (QAction* menu : menuBar()->actions())
        if (menu->menu() && menu->text() == QStringLiteral("Файл")) {
            menu->menu()->insertAction(acExit, actExtendedReading);
            menu->menu()->insertSeparator(acExit);
        }
}

void TfrmMain::actExtendedReadingExecute() {
    const QStringList extra = {QStringLiteral("UTF-8"), QStringLiteral("GBK"), QStringLiteral("ISO-8859-1")};
    if (actExtendedReading->isChecked()) {
        // Added only when exactly the two base items are present, so repeated toggling never
        // duplicates them.
        if (cbbCharPage->count() == 2) cbbCharPage->addItems(extra);
        if (lblExtendedHint) lblExtendedHint->hide();
    } else {
        // An extra encoding cannot stay selected once it is removed, so the selection returns to
        // the first item. For example, index 3 becomes 0, then the count drops from 5 to 2.
        if (cbbCharPage->currentIndex() >= 2) cbbCharPage->setCurrentIndex(0);
        while (cbbCharPage->count() > 2) cbbCharPage->removeItem(cbbCharPage->count() - 1);
    }
}

// The item's index is the TEncoding value. Comparison is exact and case-sensitive, so typed text
// differing from every item in any character returns false.
bool TfrmMain::SelectedEncoding(TEncoding& Encoding) const {
    // The items in the order of TEncoding; what the selector holds must be one of them.
    const QString text = cbbCharPage->currentText();
    for (int i = 0; i < cbbCharPage->count(); ++i)
        if (text == cbbCharPage->itemText(i)) {
            Encoding = static_cast<TEncoding>(i);
            return true;
        }
    return false;
}

void TfrmMain::StopExtendedCheck() {
    // The flag is also what the reading callback polls, so a running check stops at its next
    // progress call before the join.
    fExtendedCheckCancel.store(true);
    if (fExtendedCheck.joinable()) fExtendedCheck.join();
}

void TfrmMain::CheckExtendedReading(const QString& FileName, TEncoding Encoding) {
    // Any earlier check is stopped and joined before the flag is reset, so at most one check runs.
    StopExtendedCheck();
    fExtendedCheckCancel.store(false);
    fExtendedCheck = std::thread([this, FileName, Encoding] {
        bool opens = false;
        try {
            TCfgFile cfg;
            TSampleStore store;
            ReadRecord(FileName, TLoadOptions(Encoding, true), true, cfg, store,
                       [this](std::uint32_t) { return !fExtendedCheckCancel.load(); });
            opens = true;
        } catch (const Exception&) {
        } catch (const std::bad_alloc&) {
        }
        // A read that failed or was cancelled produces no hint; caught exceptions count as
        // failure.
        if (!opens || fExtendedCheckCancel.load()) return;
        // The label is created on the GUI thread through the queued call, since widgets cannot be
        // touched from this thread.
        QMetaObject::invokeMethod(
            this,
            [this, FileName] {
                // The user may have turned extended reading on meanwhile, and then the hint is no
                // longer needed.
                if (actExtendedReading->isChecked()) return;
                // The hint label is created once and inserted first in the status bar, then reused
                // for later files.
                if (!lblExtendedHint) {
                    lblExtendedHint = new QLabel(statusBar());
                    lblExtendedHint->setObjectName(QStringLiteral("lblExtendedHint"));
                    statusBar()->insertWidget(0, lblExtendedHint, 1); // first, where the eye starts
                }
                lblExtendedHint->setText(
                    QStringLiteral("Осцилограмму «%1» можно открыть, включив в меню «Файл» команду "
                                   "«Расширенное чтение».")
                        .arg(QFileInfo(FileName).fileName()));
                lblExtendedHint->setToolTip(lblExtendedHint->text());
                lblExtendedHint->show();
            },
            Qt::QueuedConnection);
    });
}

void TfrmMain::RecordLoaded(TfrmOscil* Oscil, const QString& FileName, const QString& Error) {
    if (Error.isEmpty() && dm()) {
        // Only successful loads enter the recent list, together with the encoding the record used.
        TRecentFiles(dm()->IniFile).Add(FileName, Oscil->Encoding());
        FillRecentMenu();
    }
    if (Error.isEmpty()) ShowRangeHint(Oscil);
    UpdateEncodingHint();
}

void TfrmMain::ShowRangeHint(TfrmOscil* Oscil) {
    // The hint concerns only the common range, and only records whose analog channels use at least
    // two units per UnitCount.
    if (RangeMode() != TRangeMode::Common || !Oscil->ComTrade) return;
    std::vector<QString> units;
    for (const TAnalog& a : Oscil->ComTrade->CfgFile().AnalogChenel) units.push_back(a.uu.trimmed());
    if (UnitCount(units) < 2) return;
    // Said once, as a passing message; the choice stays the user's.
    statusBar()->showMessage(
        QStringLiteral(
            "Каналы записи измерены в разных единицах; у каждой единицы свой диапазон: «Масштаб» → "
            "«%1».")
            .arg(actRangeUnits->text()),
        30000);
}

void TfrmMain::CreateViewOptions() {
    actRangeCommon = MakeAction("actRangeCommon", "Общий диапазон",
                                "Один диапазон значений у всех аналоговых графиков", QString(), QString());
    actRangeUnits =
        MakeAction("actRangeUnits", "Диапазон по единицам измерения",
                   "Общий диапазон у графиков с одинаковыми единицами измерения", QString(), QString());
    actRangeChannel = MakeAction("actRangeChannel", "Диапазон каждого канала",
                                 "Свой диапазон значений у каждого графика", QString(), QString());
    // The action group makes the three range choices exclusive, so exactly one stays checked.
    auto* group = new QActionGroup(this);
    for (QAction* a : {actRangeCommon, actRangeUnits, actRangeChannel}) {
        a->setCheckable(true);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, a] {
            SetRangeMode(a == actRangeUnits     ? TRangeMode::Units
                         : a == actRangeChannel ? TRangeMode::Channel
                                                : TRangeMode::Common);
        });
    }
    actRangeCommon->setChecked(true);
    for (QAction* menu : menuBar()->actions())
        if (menu->menu() && menu->text() == QStringLiteral("Масштаб")) {
            // Inserted before the first X zoom action, between the Y and X groups, each side
            // separated.
            QAction* x = actXZoomIn;
            menu->menu()->insertActions(x, {actRangeCommon, actRangeUnits, actRangeChannel});
            menu->menu()->insertSeparator(x);
        }

    actRoundReadings =
        MakeAction("actRoundReadings", "Округлять показания",
                   "Показания с шестью значащими цифрами, без шума вычислений", QString(), QString());
    actRoundReadings->setCheckable(true);
    // Starts from the current RoundReadings() setting; toggled then keeps that setting in step
    // with the action.
    actRoundReadings->setChecked(RoundReadings());
    connect(actRoundReadings, &QAction::toggled, this, &TfrmMain::actRoundReadingsExecute);
}

// The checked action is the only record of the window's range mode.
TRangeMode TfrmMain::RangeMode() const {
    if (actRangeUnits->isChecked()) return TRangeMode::Units;
    if (actRangeChannel->isChecked()) return TRangeMode::Channel;
    return TRangeMode::Common;
}

void TfrmMain::SetRangeMode(TRangeMode Mode) {
    (Mode == TRangeMode::Units     ? actRangeUnits
     : Mode == TRangeMode::Channel ? actRangeChannel
                                   : actRangeCommon)
        ->setChecked(true);
    // Each open record whose chart list differs is switched, so existing windows follow the new
    // mode.
    for (QMdiSubWindow* sub : fMdiArea->subWindowList())
        if (auto* w = qobject_cast<TfrmOscil*>(sub->widget()); w && w->ComTrade)
            if (TAFrameList* list = w->ComTrade->AFrameList(); list && list->RangeMode() != Mode)
                list->SetRangeMode(Mode);
}

void TfrmMain::actRoundReadingsExecute() {
    SetRoundReadings(actRoundReadings->isChecked());
    // Every reading on screen is written anew: the readouts at their cursor, the time texts at repaint.
    for (QMdiSubWindow* sub : fMdiArea->subWindowList())
        if (auto* w = qobject_cast<TfrmOscil*>(sub->widget()); w && w->ComTrade && w->Loaded()) {
            // Re-setting the cursor to its own index and re-zooming the time line makes both
            // redraw their texts with the new rounding.
            w->ComTrade->SetCursor(w->ComTrade->CursorIndex());
            w->ComTrade->TimeLineXZoom();
        }
}

void TfrmMain::CreateWindowMenu() {
    actCascade =
        MakeAction("actCascade", "Каскадом", "Расположить окна осцилограмм каскадом", QString(), QString());
    actTile =
        MakeAction("actTile", "Мозаикой", "Расположить окна осцилограмм мозаикой", QString(), QString());
    actCloseWindow =
        MakeAction("actCloseWindow", "Закрыть", "Закрыть активное окно осцилограммы", "Ctrl+F4", QString());
    actNextWindow = MakeAction("actNextWindow", "Следующее окно", "Перейти к следующему окну осцилограммы",
                               "Ctrl+Tab", QString());
    actPreviousWindow = MakeAction("actPreviousWindow", "Предыдущее окно",
                                   "Перейти к предыдущему окну осцилограммы", "Ctrl+Shift+Tab", QString());
    connect(actCascade, &QAction::triggered, fMdiArea, &QMdiArea::cascadeSubWindows);
    connect(actTile, &QAction::triggered, fMdiArea, &QMdiArea::tileSubWindows);
    connect(actCloseWindow, &QAction::triggered, fMdiArea, &QMdiArea::closeActiveSubWindow);
    connect(actNextWindow, &QAction::triggered, fMdiArea, &QMdiArea::activateNextSubWindow);
    connect(actPreviousWindow, &QAction::triggered, fMdiArea, &QMdiArea::activatePreviousSubWindow);
    // The keys work with the menu closed too.
    addActions({actCloseWindow, actNextWindow, actPreviousWindow});
    // Before "Справка", which stays the last menu.
    mnuWindow = new QMenu(QStringLiteral("Окно"), menuBar());
    const QList<QAction*> menus = menuBar()->actions();
    // Inserted before the last menu-bar entry, "Справка"; with no menus, a null position appends.
    menuBar()->insertMenu(menus.isEmpty() ? nullptr : menus.last(), mnuWindow);
    mnuWindow->setObjectName(QStringLiteral("mnuWindow"));
    auto enable = [this] {
        const bool any = !fMdiArea->subWindowList().isEmpty();
        for (QAction* a : {actCascade, actTile, actCloseWindow, actNextWindow, actPreviousWindow})
            a->setEnabled(any);
    };
    // Activation is also reported with null when the last sub-window closes, which disables the
    // window commands.
    connect(fMdiArea, &QMdiArea::subWindowActivated, this, enable);
    // The Window menu is rebuilt on each opening with a fresh window list and up-to-date enabled
    // states.
    connect(mnuWindow, &QMenu::aboutToShow, this, [this, enable] {
        mnuWindow->clear();
        mnuWindow->addActions({actCascade, actTile});
        mnuWindow->addSeparator();
        mnuWindow->addActions({actCloseWindow, actNextWindow, actPreviousWindow});
        AddWindowList(mnuWindow);
        enable();
    });
    enable();
}

void TfrmMain::UpdateEncodingHint() {
    QString hint;
    if (TfrmOscil* w = ActiveOscil(); w && w->Loaded() && w->ComTrade)
        if (const std::optional<TEncoding> better = SuggestEncoding(w->ComTrade->CfgFile(), w->Encoding()))
            hint = EncodingHint(*better);
    // An empty hint clears the label, for example when no loaded record is active or no better
    // encoding is suggested.
    lblEncodingHint->setText(hint);
}

void TfrmMain::FillRecentMenu() {
    // Later, not at once: the list is rebuilt while one of its own items may still be running.
    for (QAction* a : mnuRecent->actions()) {
        // Removed at once but deleted later, because the action that triggered this rebuild may
        // still be running.
        mnuRecent->removeAction(a);
        a->deleteLater();
    }
    const QList<TRecentFile> items = dm() ? TRecentFiles(dm()->IniFile).Items() : QList<TRecentFile>();
    int n = 0;
    for (const TRecentFile& item : items) {
        QString name = QFileInfo(item.FileName).fileName();
        // Doubling & keeps a file name such as "R&D.cfg" from turning into a keyboard accelerator.
        name.replace(QLatin1Char('&'), QLatin1String("&&"));
        const QString encoding = EncodingText(item.Encoding);
        // The two-argument arg fills %2 and %3 in one pass, so a "%" sequence inside the file name
        // is not substituted again.
        QAction* a = mnuRecent->addAction(QStringLiteral("&%1 %2 (%3)").arg(++n).arg(name, encoding));
        a->setToolTip(item.FileName);
        a->setStatusTip(item.FileName);
        // Entries whose file no longer exists stay listed but disabled.
        a->setEnabled(TRecentFiles::RecordExists(item.FileName));
        connect(a, &QAction::triggered, this, [this, item] { OpenFile(item.FileName, item.Encoding); });
    }
    // The submenu itself is disabled when the list is empty.
    mnuRecent->menuAction()->setEnabled(!items.isEmpty());
}
