/*
 * Builds the dialogs for making a computed chart out of up to five of a record's analog charts and
 * a formula taken from a library stored in the settings. TfrmCustomSeries reads the library into
 * fList when it is constructed. The user picks the sources and a function. TfrmNewFunction adds or
 * replaces lines directly in that same fList, and the selector is refilled after OK. On OK,
 * CreateChart asks for a name with TfrmCustomSeriesName, checks the formulas and hands everything
 * to the template object's CreateNewChart. A callback then saves the new chart if it was created.
 * The destructor writes the library back only when it changed, merged with what is stored at that
 * moment.
 */
#include "uCustomSeries.h"

#include "UComTrade.h"
#include "uAFrameList.h"
#include "uDialogSeams.h"
#include "uDm.h"
#include "uEdgelinePanel.h"
#include "uFormStorage.h"
#include "uFormula.h"
#include "uMain.h"
#include "uMessages.h"
#include "uRecordTamplate.h"
#include "ufrmOscil.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QString NoFunctions = QStringLiteral("Нет сохраненных функций");
// Key under which the scrambled library text is both read in the constructor and written in the
// destructor, so the two must stay the same.
const QString FuncListValue = QStringLiteral("FuncList");

// A heading over a part of a form: its text on a panel with a line under it.
TEdgelinePanel* MakeHeading(const QString& Name, const QString& Text, QWidget* Parent) {
    auto* panel = new TEdgelinePanel(Parent);
    panel->setObjectName(Name);
    panel->SetFrame(TEdgelinePanel::ebBottom);
    panel->SetFrameColor(TColor(0x00A0A0A0));
    panel->SetCaption(Text);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 3);
    auto* label = new QLabel(Text, panel);
    label->setObjectName(Name + QStringLiteral("Caption"));
    layout->addWidget(label);
    return panel;
}

// NoWrap keeps a one-line formula on one visual line, and tabChangesFocus makes Tab move to the
// next field instead of typing a tab into the formula.
QPlainTextEdit* MakeMemo(const QString& Name, QWidget* Parent, bool ReadOnly) {
    auto* memo = new QPlainTextEdit(Parent);
    memo->setObjectName(Name);
    memo->setReadOnly(ReadOnly);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setTabChangesFocus(true);
    return memo;
}

QPushButton* MakeButton(const QString& Name, const QString& Text, QWidget* Parent) {
    auto* b = new QPushButton(Text, Parent);
    b->setObjectName(Name);
    return b;
}

// Top-level window of the record's parent widget, or null when the parent is not a widget; used as
// the owner of message boxes.
QWidget* OwnerWindow(const TComTrade& ComTrade) {
    auto* owner = qobject_cast<QWidget*>(ComTrade.parent());
    return owner ? owner->window() : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
TfrmCustomSeriesName::TfrmCustomSeriesName(QWidget* AOwner) : QDialog(AOwner) {
    setObjectName(QStringLiteral("frmCustomSeriesName"));
    setWindowTitle(QStringLiteral("Новый график"));
    lblEdt = new QLabel(QStringLiteral("Имя графика:"), this);
    edt = new QLineEdit(this);
    edt->setObjectName(QStringLiteral("edt"));
    edt->setMinimumWidth(200);
    lblEdt->setBuddy(edt);
    btnOk = MakeButton(QStringLiteral("btnOk"), QStringLiteral("Да"), this);
    // With btnOk as default, Enter in the name field accepts; turning off autoDefault stops Cancel
    // from taking the default role when it has focus.
    btnOk->setDefault(true);
    btnCancel = MakeButton(QStringLiteral("btnCancel"), QStringLiteral("Отмена"), this);
    btnCancel->setAutoDefault(false);

    auto* row = new QHBoxLayout;
    row->addWidget(lblEdt);
    row->addWidget(edt, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    // The dialog takes the size of its layout and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// ---------------------------------------------------------------------------------------------------------
QStringList TfrmNewFunction::HelpLines() {
    // Each empty QString becomes a blank line once the list is joined with '\n' for the help
    // label.
    return {
        QStringLiteral("Допустимые выражения в теле функции:"),
        QStringLiteral("'+' - сложение;"),
        QStringLiteral("'-' - вычитание;"),
        QStringLiteral("'*' - умножение; "),
        QStringLiteral("'/' - деление;"),
        QString(),
        QStringLiteral("S1, S2, S3,  S4,  S5 - мгновенные значения выбраных каналов;"),
        QString(),
        QStringLiteral("D1, D2, D3, D4, D5 - действующие значения выбраных каналов;"),
        QString(),
        QStringLiteral("Angle1, Angle2, Angle3, Angle4, Angle5 - значение угла выбраного канала;"),
        QString(),
        QStringLiteral("Sqrt(X) - корень квадратный X;"),
        QString(),
        QStringLiteral("Abs(X) - модуль X;"),
        QString(),
        QStringLiteral(
            "Left('Sn', X) - значение точки, на X левее текущей, графика Cn или Dn, где n = 1,2,3;"),
        QString(),
        QStringLiteral(
            "Right('Dn', X) - значение точки, на X правее текущей, графика Cn или D, где n = 1,2,3;"),
        QString(),
        QStringLiteral(
            "DivNotNull(X1,X2,K,R) - деление с защитой от ошибки деления на ноль и фильтром шумов, "
            "где X1, X2 - числитель и знаменатель, K - если знаменатель меньше этого числа то "
            "результат равен R.  "),
        QString(),
        QStringLiteral("ZF(Ua, Ia, фIa, Ib, фIb, Ic, фIc, Re_K, Im_K) - действующие значение нулевой петли "),
        QStringLiteral("Angle_ZF(фUa, Ia, фIa, Ib, фIb, Ic, фIc, Re_K, Im_K) - угол действующего значение "
                       "нулевой петли "),
        QString(),
    };
}

TfrmNewFunction::TfrmNewFunction(QWidget* AOwner, QStringList& List) : QDialog(AOwner), fList(List) {
    setObjectName(QStringLiteral("frmNewFunction"));
    setWindowTitle(QStringLiteral("Создать функцию"));

    pnlLeft = new QWidget(this);
    pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    edtName = new QLineEdit(pnlLeft);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setAlignment(Qt::AlignCenter);
    mmBody = MakeMemo(QStringLiteral("mmBody"), pnlLeft, false);
    mmAngle = MakeMemo(QStringLiteral("mmAngle"), pnlLeft, false);
    mmDescription = MakeMemo(QStringLiteral("mmDescription"), pnlLeft, false);
    // The filter swallows Enter in all three memos, so no line break can get into a stored line.
    for (QPlainTextEdit* memo : {mmBody, mmAngle, mmDescription}) memo->installEventFilter(this);
    btnOk = MakeButton(QStringLiteral("btnOk"), QStringLiteral("Создать"), pnlLeft);
    btnCancel = MakeButton(QStringLiteral("btnCancel"), QStringLiteral("Отмена"), pnlLeft);
    auto* left = new QVBoxLayout(pnlLeft);
    left->addWidget(MakeHeading(QStringLiteral("pnlName"), QStringLiteral("Имя функции"), pnlLeft));
    left->addWidget(edtName);
    left->addWidget(MakeHeading(QStringLiteral("pnlBody"), QStringLiteral("Величина"), pnlLeft));
    left->addWidget(mmBody, 1);
    left->addWidget(MakeHeading(QStringLiteral("pnlAngle"), QStringLiteral("Угол"), pnlLeft));
    left->addWidget(mmAngle, 1);
    left->addWidget(
        MakeHeading(QStringLiteral("pnlDescription"), QStringLiteral("Описание функции"), pnlLeft));
    left->addWidget(mmDescription, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    left->addLayout(buttons);

    pnlHelp = new QWidget(this);
    pnlHelp->setObjectName(QStringLiteral("pnlHelp"));
    sbHelp = new QScrollArea(pnlHelp);
    sbHelp->setObjectName(QStringLiteral("sbHelp"));
    sbHelp->setWidgetResizable(true);
    sbHelp->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lblHelp = new QLabel(sbHelp);
    lblHelp->setObjectName(QStringLiteral("lblHelp"));
    lblHelp->setTextFormat(Qt::PlainText);
    lblHelp->setWordWrap(true);
    lblHelp->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblHelp->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblHelp->setContentsMargins(4, 4, 4, 4);
    lblHelp->setText(HelpLines().join(QLatin1Char('\n')));
    sbHelp->setWidget(lblHelp);
    auto* help = new QVBoxLayout(pnlHelp);
    help->addWidget(MakeHeading(QStringLiteral("pnlHelpCaption"), QStringLiteral("Справка"), pnlHelp));
    help->addWidget(sbHelp, 1);

    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // pnlLeft and pnlHelp are in no layout of the dialog and are placed by hand, so FormResize is
    // called here to place them at once; width 760 gives each half 380.
    setFixedSize(760, 470);
    FormResize();
}

void TfrmNewFunction::FormResize() {
    // With an odd width such as 761, half is 380 and the help panel takes the remaining 381, so no
    // pixel is lost.
    const int half = width() / 2;
    pnlLeft->setGeometry(0, 0, half, height());
    pnlHelp->setGeometry(half, 0, width() - half, height());
}

void TfrmNewFunction::resizeEvent(QResizeEvent* Event) {
    QDialog::resizeEvent(Event);
    FormResize();
}

// Returning true eats the key press; every other event, and keys other than Return and keypad
// Enter, go on to the base class.
bool TfrmNewFunction::eventFilter(QObject* Watched, QEvent* Event) {
    // The memos take no Enter: a formula is one line, long ones are broken by the user only when pasted.
    if (Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

// Checks run in order: name and body filled, no '@', formulas parse, name unique or present. The
// first failure shows a box and returns with the dialog still open and the list unchanged.
void TfrmNewFunction::btnOkClick() {
    // Surrounding blanks count as nothing: a name of blanks would be stored empty and dropped.
    const QString name = edtName->text().trimmed();
    const QString value = MemoToLine(mmBody->toPlainText());
    if (name.isEmpty() || value.isEmpty()) {
        ShowWarning(this, QStringLiteral("Поля имени и тела функции должны быть заполнены."));
        return;
    }
    // Only the body is required; an empty angle passes and is skipped by the parse loop below.
    const QString angle = MemoToLine(mmAngle->toPlainText());
    // '@' separates the fields of a library line: in the name or a formula it would shift them.
    if (name.contains(QLatin1Char('@')) || value.contains(QLatin1Char('@')) ||
        angle.contains(QLatin1Char('@'))) {
        ShowWarning(this, QStringLiteral("Имя и формулы функции не могут содержать символ \"@\"."));
        return;
    }
    // A formula that cannot run is not saved: the parser says what is wrong and where.
    const std::pair<const QString&, QString> formulas[] = {{value, QStringLiteral("величины")},
                                                           {angle, QStringLiteral("угла")}};
    for (const auto& [formula, what] : formulas) {
        if (formula.isEmpty()) continue;
        try {
            // A fresh program parses each formula and is then discarded; only EFormulaError is
            // turned into a warning.
            TFormulaProgram().SetFormula(formula);
        } catch (const EFormulaError& e) {
            ShowWarning(this, QStringLiteral("Ошибка в формуле %1. %2").arg(what, e.Message()));
            return;
        }
    }
    const QString line = FuncInfoToLine({name, value, angle, MemoToLine(mmDescription->toPlainText())});
    // A negative result means no line of the list has this name.
    const qsizetype existing = FindFunc(fList, name);
    // In new mode a duplicate name is refused. In edit mode the caller has made the name
    // read-only, so the line must already exist and is replaced at its own position.
    if (fMode == iNew) {
        if (existing >= 0) {
            ShowWarning(this, QStringLiteral("Функция с таким именем уже есть. Задайте другое имя."));
            edtName->setFocus();
            return;
        }
        fList.append(line);
    } else {
        if (existing < 0) {
            ShowError(this, QStringLiteral("Функция с таким именем нет."));
            return;
        }
        fList[existing] = line;
    }
    // accept comes only after the list changed, so the caller can refill its selector on Accepted
    // alone.
    accept();
}

// ---------------------------------------------------------------------------------------------------------
TfrmCustomSeries::TfrmCustomSeries(QWidget* AOwner, TAFrameList* AChtList)
    : QDialog(AOwner), fAChtList(AChtList) {
    setObjectName(QStringLiteral("frmCustomSeries"));
    setWindowTitle(QStringLiteral("Создать график"));

    lblSeries =
        new QLabel(QStringLiteral("Выберети графики на \nоснове которых надо \nсоздать новый:"), this);
    lblSeries->setObjectName(QStringLiteral("lblSeries"));
    // The five source selectors are built in a loop; each one's activated signal passes its own k,
    // which is also stored in the "Tag" property.
    for (int k = 0; k < 5; ++k) {
        auto* cbb = new QComboBox(this);
        cbb->setObjectName(QStringLiteral("cbbSeries%1").arg(k + 1));
        cbb->setProperty("Tag", k);
        cbb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        cbb->setMinimumContentsLength(18);
        // activated fires only on a user choice and not on setCurrentIndex, which is why the slots
        // are synchronised by explicit cbbSeriesSelect calls later.
        connect(cbb, &QComboBox::activated, this, [this, k] { cbbSeriesSelect(k); });
    }
    // The fields are found by object name because the combos were made in the loop; renaming them
    // would break these lines and Series.
    cbbSeries1 = findChild<QComboBox*>(QStringLiteral("cbbSeries1"));
    cbbSeries2 = findChild<QComboBox*>(QStringLiteral("cbbSeries2"));
    cbbSeries3 = findChild<QComboBox*>(QStringLiteral("cbbSeries3"));
    cbbSeries4 = findChild<QComboBox*>(QStringLiteral("cbbSeries4"));
    cbbSeries5 = findChild<QComboBox*>(QStringLiteral("cbbSeries5"));
    lblFunction = new QLabel(QStringLiteral("Выберети или задайте \nфункцию для \nпостроения:\n"), this);
    lblFunction->setObjectName(QStringLiteral("lblFunction"));
    cbbFunction = new QComboBox(this);
    cbbFunction->setObjectName(QStringLiteral("cbbFunction"));
    cbbFunction->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbbFunction->setMinimumContentsLength(18);
    btnEditFunction =
        MakeButton(QStringLiteral("btnEditFunction"), QStringLiteral("Редактировать ф-ю"), this);
    btnDeleteFunction = MakeButton(QStringLiteral("btnDeleteFunction"), QStringLiteral("Удалить ф-ю"), this);
    btnNewFunction = MakeButton(QStringLiteral("btnNewFunction"), QStringLiteral("Новая ф-я"), this);
    // Edit and delete stay off until FillFunctionList finds at least one function.
    btnEditFunction->setEnabled(false);
    btnDeleteFunction->setEnabled(false);

    pnlBody = MakeHeading(QStringLiteral("pnlBody"), QStringLiteral("Величина:"), this);
    mmBody = MakeMemo(QStringLiteral("mmBody"), this, true);
    pnlAngle = MakeHeading(QStringLiteral("pnlAngle"), QStringLiteral("Угол:"), this);
    mmAngle = MakeMemo(QStringLiteral("mmAngle"), this, true);
    pnlDescriptionCaption =
        MakeHeading(QStringLiteral("pnlDescriptionCaption"), QStringLiteral("Описание функции:"), this);
    auto* description = new QScrollArea(this);
    description->setObjectName(QStringLiteral("sbDescription"));
    description->setWidgetResizable(true);
    description->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    description->setFrameShape(QFrame::NoFrame);
    lblDescriptionInfo = new QLabel(description);
    lblDescriptionInfo->setObjectName(QStringLiteral("lblDescriptionInfo"));
    lblDescriptionInfo->setTextFormat(Qt::PlainText);
    lblDescriptionInfo->setWordWrap(true);
    lblDescriptionInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    description->setWidget(lblDescriptionInfo);

    btnOk = MakeButton(QStringLiteral("btnOk"), QStringLiteral("Создать"), this);
    btnCancel = MakeButton(QStringLiteral("btnCancel"), QStringLiteral("Отмена"), this);
    btnOk->setDefault(true);

    auto* left = new QVBoxLayout;
    left->addWidget(lblSeries);
    for (int k = 0; k < 5; ++k) left->addWidget(Series(k));
    left->addSpacing(6);
    left->addWidget(lblFunction);
    left->addWidget(cbbFunction);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(pnlBody);
    right->addWidget(mmBody);
    right->addWidget(pnlAngle);
    right->addWidget(mmAngle);
    right->addWidget(pnlDescriptionCaption);
    right->addWidget(description, 1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addSpacing(8);
    columns->addLayout(right, 1);
    auto* functions = new QHBoxLayout;
    functions->addWidget(btnNewFunction);
    functions->addWidget(btnEditFunction);
    functions->addWidget(btnDeleteFunction);
    functions->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(functions);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    mmBody->setMinimumWidth(260);
    // A formula is one line; the memos show a few in case it is long.
    mmBody->setFixedHeight(72);
    mmAngle->setFixedHeight(72);
    description->setMinimumHeight(72);

    connect(cbbFunction, &QComboBox::activated, this, [this] { cbbFunctionSelect(); });
    connect(btnNewFunction, &QPushButton::clicked, this, [this] { btnNewFunctionClick(); });
    connect(btnEditFunction, &QPushButton::clicked, this, [this] { btnEditFunctionClick(); });
    connect(btnDeleteFunction, &QPushButton::clicked, this, [this] { btnDeleteFunctionClick(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The sources: every chart of the record in load order, the first one in every slot.
    for (int k = 0; k < 5; ++k) fAChartAr.append(nullptr);
    if (fAChtList)
        for (TAFrame1* frame : fAChtList->ChtList) {
            fViews.append(frame);
            // Every selector lists the same frames in the same order, so item i of any selector is
            // fViews[i].
            for (int k = 0; k < 5; ++k) Series(k)->addItem(frame->Info.ch_id);
        }
    for (int k = 0; k < 5; ++k) {
        // With three charts, every selector shows item 0 and all five slots hold the first chart;
        // with none, all stay at -1 and the slots stay null.
        Series(k)->setCurrentIndex(fViews.isEmpty() ? -1 : 0);
        cbbSeriesSelect(k);
    }
    // Nothing to compute over without a chart.
    btnOk->setEnabled(!fViews.isEmpty());

    FrmStoreg = new TFormStorage(dm() ? &dm()->IniFile : nullptr, this, QStringLiteral("%FORM_NAME%\\"),
                                 TFormStorage::fpLocation);
    // The five source indexes and the function index are registered here, so that
    // RestoreFormPlacement can bring back the last choices.
    for (int k = 1; k <= 5; ++k) FrmStoreg->AddStoredProp(QStringLiteral("cbbSeries%1.ItemIndex").arg(k));
    FrmStoreg->AddStoredProp(QStringLiteral("cbbFunction.ItemIndex"));
    connect(FrmStoreg, &TFormStorage::AfterRestorePlacement, this,
            [this] { FrmStoregAfterRestorePlacement(); });

    // Another instance of the program may have changed the library since this one started.
    if (dm()) dm()->IniFile.Refresh();
    const QString stored = FrmStoreg->ReadString(FuncListValue, QString());
    // If the record cannot be read, fList stays empty. Should the user then add a function, the
    // destructor finds nothing to merge with and writes this list over the damaged record.
    if (const std::optional<QString> text = UnscrambleFuncList(stored)) {
        fList = FuncListLines(*text);
    } else {
        ShowWarning(AOwner, QStringLiteral("Сохраненные функции не удалось прочитать: их запись в файле "
                                           "настроек повреждена. Она останется без изменений, пока "
                                           "список функций не будет изменен."));
    }
    // The snapshot is taken before FillFunctionList drops nameless lines, so a library that holds
    // such lines counts as changed and is rewritten without them on close.
    fLoadedList = fList;
    FillFunctionList();
    setFixedSize(sizeHint().expandedTo(QSize(430, 340)));
    // Restoring comes last, after the combos are filled, so the stored indexes have items to land
    // on.
    FrmStoreg->RestoreFormPlacement();
}

TfrmCustomSeries::~TfrmCustomSeries() {
    FrmStoreg->SaveFormPlacement();
    if (fList != fLoadedList) {
        // What another instance saved while this dialog was open stays, with this one's changes over it.
        QStringList library = fList;
        // Only when the file re-reads and its record unscrambles are the snapshot, this dialog's
        // list and the current stored list merged; otherwise this dialog's list is written as it
        // is.
        if (dm() && dm()->IniFile.Refresh())
            if (const std::optional<QString> now =
                    UnscrambleFuncList(FrmStoreg->ReadString(FuncListValue, QString())))
                library = MergeFuncLists(fLoadedList, fList, FuncListLines(*now));
        FrmStoreg->WriteString(FuncListValue, ScrambleFuncList(FuncListText(library)));
    }
    // A settings file that could not be read is never written over; the main window says so already.
    if (dm() && dm()->IniFile.LoadError().isEmpty() && !dm()->IniFile.UpdateFile())
        ShowError(parentWidget(), dm()->IniFile.LastError());
}

// Index 0 to 4 maps to cbbSeries1 to cbbSeries5; any other index finds no child and gives null.
QComboBox* TfrmCustomSeries::Series(int Index) const {
    return findChild<QComboBox*>(QStringLiteral("cbbSeries%1").arg(Index + 1));
}

void TfrmCustomSeries::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // The reject is queued so it runs once the dialog's event loop is going, and exec then returns
    // Rejected.
    if (!fAChtList) QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

void TfrmCustomSeries::cbbSeriesSelect(int Index) {
    if (Index < 0 || Index >= fAChartAr.size()) return;
    const int item = Series(Index)->currentIndex();
    // A selection of -1 or beyond fViews leaves the slot null; a QPointer slot also turns null if
    // its frame is destroyed later.
    fAChartAr[Index] = item >= 0 && item < fViews.size() ? fViews[item] : nullptr;
}

// After the stored indexes are restored, a selector left with no selection moves to item 0 if it
// has items. Slots and memos are then resynchronised by hand, since setCurrentIndex does not fire
// activated.
void TfrmCustomSeries::FrmStoregAfterRestorePlacement() {
    for (int k = 0; k < 5; ++k) {
        QComboBox* cbb = Series(k);
        if (cbb->currentIndex() < 0 && cbb->count() > 0) cbb->setCurrentIndex(0);
        cbbSeriesSelect(k);
    }
    if (cbbFunction->currentIndex() < 0 && cbbFunction->count() > 0) cbbFunction->setCurrentIndex(0);
    cbbFunctionSelect();
}

void TfrmCustomSeries::FillFunctionList() {
    // On the first call nothing is selected yet, so remembered is -1 and the first function is
    // chosen.
    const int remembered = cbbFunction->currentIndex();
    cbbFunction->clear();
    for (qsizetype i = 0; i < fList.size();) {
        const QString name = FuncNameOf(fList[i]);
        if (name.isEmpty()) {
            fList.removeAt(i);
            continue;
        }
        // The item data is the line's index in fList, and i advances only over kept lines. For
        // example, [A, "", B] becomes [A, B] with A as item data 0 and B as 1.
        cbbFunction->addItem(name, static_cast<int>(i));
        ++i;
    }
    const bool any = cbbFunction->count() > 0;
    if (any) {
        cbbFunction->setPlaceholderText(QString());
        // After the last function was deleted, the one before it.
        cbbFunction->setCurrentIndex(remembered < 0 ? 0 : std::min(remembered, cbbFunction->count() - 1));
        cbbFunctionSelect();
    } else {
        cbbFunction->setPlaceholderText(NoFunctions);
        cbbFunction->setToolTip(NoFunctions);
        // A deleted function is not created.
        mmBody->clear();
        mmAngle->clear();
        lblDescriptionInfo->clear();
    }
    btnDeleteFunction->setEnabled(any);
    btnEditFunction->setEnabled(any);
    // Creating needs both a function and at least one source chart.
    btnOk->setEnabled(any && !fViews.isEmpty());
}

void TfrmCustomSeries::cbbFunctionSelect() {
    // An empty text means nothing is selected, only the placeholder, so the memos keep what they
    // show.
    if (cbbFunction->currentText().isEmpty()) return;
    cbbFunction->setToolTip(cbbFunction->currentText());
    const int line = cbbFunction->currentData().toInt();
    if (line < 0 || line >= fList.size()) return;
    const TFuncInfo info = LineToFuncInfo(fList[line]);
    mmBody->clear();
    mmAngle->clear();
    mmBody->setPlainText(info.FormulaValue);
    mmAngle->setPlainText(info.FormulaAngle);
    lblDescriptionInfo->setText(info.FormulaDescription);
}

void TfrmCustomSeries::btnNewFunctionClick() {
    // Works on fList itself; the selector is refilled only on Accepted, because btnOkClick accepts
    // only after it has changed the list.
    TfrmNewFunction editor(this, fList);
    editor.fMode = TfrmNewFunction::iNew;
    if (ExecDialog(editor) == QDialog::Accepted) FillFunctionList();
}

void TfrmCustomSeries::btnEditFunctionClick() {
    TfrmNewFunction editor(this, fList);
    editor.fMode = TfrmNewFunction::iEdit;
    // The editor is filled from what this dialog shows, not from the library line. The read-only
    // name is what lets btnOkClick find the line to replace.
    editor.edtName->setText(cbbFunction->currentText());
    editor.edtName->setReadOnly(true);
    editor.mmBody->setPlainText(mmBody->toPlainText());
    editor.mmAngle->setPlainText(mmAngle->toPlainText());
    editor.mmDescription->setPlainText(lblDescriptionInfo->text());
    editor.btnOk->setText(QStringLiteral("Сохранить"));
    if (ExecDialog(editor) == QDialog::Accepted) FillFunctionList();
}

void TfrmCustomSeries::btnDeleteFunctionClick() {
    // No selection gives -1, and nothing is deleted.
    const int line = cbbFunction->currentIndex() < 0 ? -1 : cbbFunction->currentData().toInt();
    if (line < 0 || line >= fList.size()) return;
    fList.removeAt(line);
    FillFunctionList();
}

// Every Exception from CreateChart is shown unless its message is empty, and accept runs anyway,
// also after the name question was cancelled. Exceptions of other types leave without accepting.
void TfrmCustomSeries::btnOkClick() {
    try {
        CreateChart();
    } catch (const Exception& e) {
        if (!e.Message().isEmpty()) ShowError(this, e.Message());
    }
    accept();
}

void TfrmCustomSeries::CreateChart() {
    TfrmCustomSeriesName question(this);
    if (ExecDialog(question) != QDialog::Accepted) return;
    const QString name = question.edt->text();
    // Only a fully empty name is refused; the name is not trimmed, so blanks pass.
    if (name.isEmpty()) {
        MessageBoxSeam()(this, QMessageBox::Information, QStringLiteral("Внимание"),
                         QStringLiteral("Имя графика не может быть пустым."));
        return;
    }
    // Slot 1 is required; the other four may be empty. value(0) gives a null pointer if the slot
    // is missing.
    const TAFrame1* source = fAChartAr.value(0);
    if (!source) throw Exception(QStringLiteral("Исходный график 1 не задан."));
    // Either pointer is null if the template object or the chart list was destroyed while the
    // dialog was open.
    if (!fTamplate || !fAChtList) throw Exception(QStringLiteral("Осцилограмма закрыта."));
    const TAnalog analog = NewChartInfo(source->Info, static_cast<int>(fAChtList->ChtList.size()), name);
    const QString value = mmBody->toPlainText().trimmed();
    const QString angle = mmAngle->toPlainText().trimmed();
    // A chart the template file would refuse is not computed either.
    TTamplate::CheckCreateChart(analog, value, angle);

    QList<TAFrame1*> sources;
    QStringList names;
    // All five slots are passed, null ones included, and an empty name stands in for each null
    // slot, so positions in both lists match the selectors.
    for (const QPointer<TAFrame1>& frame : fAChartAr) {
        sources.append(frame.data());
        names.append(frame ? frame->Info.ch_id : QString());
    }
    // The callback captures copies and no this, so it can run after this dialog is gone; the
    // QPointer tells whether the template object still exists.
    const QPointer<TRecordTamplate> tamplate = fTamplate;
    fTamplate->CreateNewChart(analog, sources, value, angle,
                              [tamplate, names, analog, value, angle](bool Created) {
                                  // Nothing is saved if the chart was not created or the template
                                  // object has gone.
                                  if (!Created || !tamplate) return;
                                  try {
                                      tamplate->Tamplate().SaveCreateChart(names, analog, value, angle);
                                      tamplate->Tamplate().SaveAnalogChanelView();
                                  } catch (const Exception& e) {
                                      // Errors are shown over the record's window, because this
                                      // dialog may no longer exist.
                                      ShowError(OwnerWindow(tamplate->Document()), e.Message());
                                  }
                              });
}

// ---------------------------------------------------------------------------------------------------------
void AddNewChtFromFunc(TComTrade& ComTrade) {
    QWidget* owner = OwnerWindow(ComTrade);
    TAFrameList* list = ComTrade.AFrameList();
    TRecordTamplate* tamplate = FindTamplate(&ComTrade);
    // The template object comes when the record is shown; it computes and saves the charts.
    if (!list || !tamplate) {
        MessageBoxSeam()(owner, QMessageBox::Information, QStringLiteral("Внимание"),
                         QStringLiteral("Осцилограмма ещё не загружена."));
        return;
    }
    // The dialog lives in its own scope, so its destructor stores the library and writes the
    // settings before the value range is redone.
    int result;
    {
        TfrmCustomSeries dialog(owner, list);
        dialog.fTamplate = tamplate;
        result = ExecDialog(dialog);
    }
    if (result != QDialog::Accepted) return;
    // The chart list is fetched again and checked for null rather than reusing list.
    if (TAFrameList* now = ComTrade.AFrameList()) {
        // fMin0 and fMax0 are taken anew from all charts, including the new one, before the Y zoom
        // returns to that range.
        now->GetYMinMaxFromAllCht(now->fMin0, now->fMax0);
        now->YZoomReset();
    }
}

void AddNewOscil(TfrmOscil& Oscil) {
    // A window without a record does nothing.
    if (Oscil.ComTrade) AddNewChtFromFunc(*Oscil.ComTrade);
}

void InstallCustomSeries(TfrmMain& Main) {
    // Ties the main window's "Создать график" action to the record window that is active when it
    // fires.
    Main.InstallCommand(Main.actAddCustomSeries, [](TfrmOscil* Oscil) { AddNewOscil(*Oscil); });
}
