/*
 * Builds the channel view dialog of one record and the small dialog that gives every analog chart
 * one height. Each visibility page pairs a TDualList with a template list: an entry carries its
 * frame widget's address, a user move emits ListsChanged, and the dialog then shows the left box's
 * frames, hides the right box's and saves through the record's template object. Template lists
 * reach back through TemplateApply and TemplateNew, which move entries with reporting switched
 * off. ChlView keeps at most one dialog per record through a holder object that is a child of the
 * document. AChlHeigth keeps one heights dialog for the whole program and rebinds it to whichever
 * record opens it.
 */
#include "uChlView.h"

#include "UComTrade.h"
#include "uAFrameList.h"
#include "uDFrameList.h"
#include "uDialogSeams.h"
#include "uDm.h"
#include "uFormStorage.h"
#include "uMain.h"
#include "uMessages.h"
#include "uRecordTamplate.h"
#include "uTLableEdit.h"
#include "uTemplateList.h"
#include "uTemplateNames.h"
#include "ufrmOscil.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Background of colour rows whose count in AddColorRow is even, which are the second, fourth and
// so on, since the count includes the new row.
const QColor EvenRowColor(234, 234, 234);

// Sort key for SortBox: the Tag of an analog or digital frame. Any other widget, or nullptr, sorts
// as 0.
int DisplayPosition(QWidget* View) {
    if (auto* a = qobject_cast<TAFrame1*>(View)) return a->Tag;
    if (auto* d = qobject_cast<TDFrame1*>(View)) return d->Tag;
    return 0;
}

// A fixed 30x24 size keeps the four arrow buttons an even column. The hint serves both as tooltip
// and as status bar text.
QToolButton* MoveButton(const QString& Name, const QString& Text, const QString& Hint, QWidget* Parent) {
    auto* b = new QToolButton(Parent);
    b->setObjectName(Name);
    b->setText(Text);
    b->setToolTip(Hint);
    b->setStatusTip(Hint);
    b->setFixedSize(30, 24);
    return b;
}

// Serves seA and seD. The range starts at 0, which is why btnDHApplyClick raises a zero to 1
// before setting a digital frame's height.
QSpinBox* HeightEdit(const QString& Name, QWidget* Parent) {
    auto* se = new QSpinBox(Parent);
    se->setObjectName(Name);
    // Whole numbers of up to three digits.
    se->setRange(0, 999);
    return se;
}

// Remembers the channel view dialog of one record; a child of its document.
class TChlViewHolder : public QObject {
public:
    // The document is the parent, so the holder is deleted with it. Holder finds it by this fixed
    // object name.
    explicit TChlViewHolder(TComTrade& ComTrade) : QObject(&ComTrade) {
        setObjectName(QStringLiteral("frmChlViewHolder"));
    }
    // Turns null when the dialog is deleted (it deletes itself on close), so a closed dialog is
    // never handed out again.
    QPointer<TfrmChlView> frmChlView;
};

// Looks only at the document's direct children. Gives nullptr until ChlView first creates a holder
// for this document.
TChlViewHolder* Holder(const TComTrade& ComTrade) {
    return ComTrade.findChild<TChlViewHolder*>(QStringLiteral("frmChlViewHolder"),
                                               Qt::FindDirectChildrenOnly);
}

// The program's one analog heights dialog.
QPointer<TfrmAHiegth>& AHiegth() {
    // Becomes null once the dialog is destroyed, so AChlHeigth then builds a new one.
    static QPointer<TfrmAHiegth> dialog;
    return dialog;
}

// adjustSize comes first so the width and height used are final. Example: the owner's centre is at
// global (500,400) and the dialog is 200x80, so it moves to (400,360).
void CentreOn(QWidget* Dialog, QWidget* Owner) {
    Dialog->adjustSize();
    const QPoint centre = Owner->mapToGlobal(Owner->rect().center());
    Dialog->move(centre - QPoint(Dialog->width() / 2, Dialog->height() / 2));
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
TDualBox::TDualBox(TDualList& Owner, bool Left, QWidget* Parent)
    : QListWidget(Parent), fOwner(Owner), fLeft(Left) {
    setObjectName(Left ? QStringLiteral("lstLeft") : QStringLiteral("lstRight"));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Dragging starts from a selection of several entries without collapsing it; the drop is ours.
    setDragEnabled(true);
    // A double click sends the selection to the other box: in the left box that hides channels, in
    // the right box it shows them.
    connect(this, &QListWidget::itemDoubleClicked, this, [this] { fOwner.UserMoved(!fLeft, false); });
}

// No QDrag is started. Only a flag and a cursor are set, and the mouse release decides whether
// anything moves.
void TDualBox::startDrag(Qt::DropActions) {
    fDragging = true;
    setCursor(Qt::DragMoveCursor);
}

// While the flag is set, the base handler is skipped so moving the pointer does not change the
// selection being dragged.
void TDualBox::mouseMoveEvent(QMouseEvent* Event) {
    if (fDragging) return;
    QListWidget::mouseMoveEvent(Event);
}

// A release whose global position falls inside the other box's rectangle moves the selected
// entries there. A release anywhere else only ends the drag.
void TDualBox::mouseReleaseEvent(QMouseEvent* Event) {
    if (!fDragging) {
        QListWidget::mouseReleaseEvent(Event);
        return;
    }
    fDragging = false;
    unsetCursor();
    TDualBox* other = fOwner.Box(!fLeft);
    if (other->rect().contains(other->mapFromGlobal(Event->globalPosition().toPoint())))
        fOwner.UserMoved(!fLeft, false);
}

// Return and the keypad's Enter both move the selection. Every other key keeps the list's usual
// handling.
void TDualBox::keyPressEvent(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        fOwner.UserMoved(!fLeft, false);
        return;
    }
    QListWidget::keyPressEvent(Event);
}

// ---------------------------------------------------------------------------------------------------------
TDualList::TDualList(const QString& Caption, QWidget* Parent) : QWidget(Parent) {
    lblCaption = new QLabel(Caption, this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lstLeft = new TDualBox(*this, true, this);
    lstRight = new TDualBox(*this, false, this);
    btnShow =
        MoveButton(QStringLiteral("btnShow"), QStringLiteral("<"), QStringLiteral("Сделать видимым"), this);
    btnShowAll = MoveButton(QStringLiteral("btnShowAll"), QStringLiteral("<<"),
                            QStringLiteral("Сделать видемым все"), this);
    btnHide =
        MoveButton(QStringLiteral("btnHide"), QStringLiteral(">"), QStringLiteral("Скрыть канал"), this);
    btnHideAll = MoveButton(QStringLiteral("btnHideAll"), QStringLiteral(">>"),
                            QStringLiteral("Скрыть все каналы"), this);

    auto* leftColumn = new QVBoxLayout;
    leftColumn->addWidget(new QLabel(QStringLiteral("Видимые:"), this));
    leftColumn->addWidget(lstLeft, 1);
    auto* rightColumn = new QVBoxLayout;
    rightColumn->addWidget(new QLabel(QStringLiteral("Скрытые:"), this));
    rightColumn->addWidget(lstRight, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch(1);
    // Hide buttons come above show buttons, matching the arrows that point toward the hidden box
    // on the right.
    for (QToolButton* b : {btnHide, btnHideAll, btnShow, btnShowAll}) buttons->addWidget(b);
    buttons->addStretch(1);
    auto* boxes = new QHBoxLayout;
    boxes->addLayout(leftColumn, 1);
    boxes->addLayout(buttons);
    boxes->addLayout(rightColumn, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lblCaption);
    layout->addLayout(boxes, 1);
    lstLeft->setMinimumWidth(100);
    lstRight->setMinimumWidth(100);

    // The first argument is the target: true moves entries into the visible left box. The second
    // argument moves every entry rather than the selected ones.
    connect(btnShow, &QToolButton::clicked, this, [this] { UserMoved(true, false); });
    connect(btnShowAll, &QToolButton::clicked, this, [this] { UserMoved(true, true); });
    connect(btnHide, &QToolButton::clicked, this, [this] { UserMoved(false, false); });
    connect(btnHideAll, &QToolButton::clicked, this, [this] { UserMoved(false, true); });
}

// Reads back the address that Add stored as an integer under Qt::UserRole. A null item gives
// nullptr.
QWidget* TDualList::ViewOf(const QListWidgetItem* Item) {
    return Item ? reinterpret_cast<QWidget*>(Item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

void TDualList::Clear() {
    lstLeft->clear();
    lstRight->clear();
}

// Qt::UniqueConnection keeps a single destroyed connection per view, even though FillA and FillD
// add the same frames again on every refill.
void TDualList::Add(bool Left, const QString& Name, QWidget* View) {
    auto* item = new QListWidgetItem(Name);
    item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(View)));
    Box(Left)->addItem(item);
    connect(View, &QObject::destroyed, this, &TDualList::ViewDestroyed, Qt::UniqueConnection);
}

// Rows are scanned from the end, so taking one out does not shift the rows still to be checked.
// takeItem hands the item back, and delete frees it.
void TDualList::ViewDestroyed(QObject* View) {
    // Only the address is compared: the view is gone.
    for (TDualBox* box : {lstLeft, lstRight})
        for (int i = box->count() - 1; i >= 0; --i)
            if (box->item(i)->data(Qt::UserRole).value<quintptr>() == reinterpret_cast<quintptr>(View))
                delete box->takeItem(i);
}

// Views come in the box's row order, which is the order that SortBox or the moves left behind.
QList<QWidget*> TDualList::Views(bool Left) const {
    QList<QWidget*> views;
    const TDualBox* box = Box(Left);
    for (int i = 0; i < box->count(); ++i) views.append(ViewOf(box->item(i)));
    return views;
}

QStringList TDualList::Names(bool Left) const {
    QStringList names;
    const TDualBox* box = Box(Left);
    for (int i = 0; i < box->count(); ++i) names.append(box->item(i)->text());
    return names;
}

// Selected items are gathered in row order before any are taken out, because taking them out
// during the scan would shift rows. With nothing selected, neither box changes, not even the
// target's selection. The first moved entry becomes current without changing the selection,
// because of NoUpdate.
void TDualList::MoveSelected(bool ToLeft) {
    TDualBox* from = Box(!ToLeft);
    TDualBox* to = Box(ToLeft);
    QList<QListWidgetItem*> moved;
    for (int i = 0; i < from->count(); ++i)
        if (from->item(i)->isSelected()) moved.append(from->item(i));
    if (moved.isEmpty()) return;
    to->clearSelection();
    for (QListWidgetItem* item : moved) {
        from->takeItem(from->row(item));
        to->addItem(item);
        item->setSelected(true);
    }
    from->clearSelection();
    to->setCurrentItem(moved.first(), QItemSelectionModel::NoUpdate);
}

// Selects the whole source box and moves it. An empty source leaves both boxes as they were.
void TDualList::MoveAll(bool ToLeft) {
    Box(!ToLeft)->selectAll();
    MoveSelected(ToLeft);
}

// Only a real change in the target's count emits ListsChanged. Example: the target holds 3, two
// entries move in, 5 differs from 3 and the signal fires. With nothing selected the count stays 3
// and no signal is sent.
void TDualList::UserMoved(bool ToLeft, bool All) {
    const int before = Box(ToLeft)->count();
    if (All)
        MoveAll(ToLeft);
    else
        MoveSelected(ToLeft);
    if (Box(ToLeft)->count() != before && ReportChanges) Q_EMIT ListsChanged();
}

// Remembers the text of the current item if it is selected, or else the first selected item's. It
// takes every item out and stable-sorts them, so entries with equal positions keep their order. It
// adds them back unselected and makes the remembered entry current again. If two entries share
// that text, the later one wins.
void TDualList::SortBox(bool Left, const std::function<int(QWidget* View)>& Position) {
    TDualBox* box = Box(Left);
    QString selected;
    if (QListWidgetItem* current = box->currentItem(); current && current->isSelected())
        selected = current->text();
    else if (const QList<QListWidgetItem*> items = box->selectedItems(); !items.isEmpty())
        selected = items.first()->text();
    QList<QListWidgetItem*> items;
    while (box->count() > 0) items.append(box->takeItem(0));
    std::stable_sort(items.begin(), items.end(), [&](const QListWidgetItem* L, const QListWidgetItem* R) {
        return Position(ViewOf(L)) < Position(ViewOf(R));
    });
    QListWidgetItem* again = nullptr;
    for (QListWidgetItem* item : items) {
        box->addItem(item);
        item->setSelected(false);
        if (!selected.isEmpty() && item->text() == selected) again = item;
    }
    if (again) box->setCurrentItem(again);
}

// ---------------------------------------------------------------------------------------------------------
TfrmSeriesColorItem::TfrmSeriesColorItem(QWidget* Parent) : QWidget(Parent) {
    lblCaption = new QLabel(this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    btnColor = new QPushButton(this);
    btnColor->setObjectName(QStringLiteral("btnColor"));
    btnColor->setToolTip(QStringLiteral("Цвет графика"));
    // A fixed button size, with a 40x12 icon, gives every row an equally sized colour swatch.
    btnColor->setFixedSize(56, 22);
    btnColor->setIconSize(QSize(40, 12));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(lblCaption, 1);
    layout->addWidget(btnColor);
    connect(btnColor, &QPushButton::clicked, this, [this] { btnColorChange(); });
}

TAFrame1* TfrmSeriesColorItem::Frame() const {
    return fFrame;
}

// A null frame only clears the binding. The label and the swatch keep whatever they last showed.
void TfrmSeriesColorItem::SetFrame(TAFrame1* Value) {
    fFrame = Value;
    if (!Value) return;
    lblCaption->setText(Value->Info.ch_id);
    ShowColor(Value->Series->SeriesColor());
}

// The border rectangle is shrunk by one pixel so its right and bottom edges fall inside the
// pixmap. The painter is ended before the pixmap becomes the icon.
void TfrmSeriesColorItem::ShowColor(const QColor& Color) {
    QPixmap swatch(btnColor->iconSize());
    swatch.fill(Color);
    QPainter p(&swatch);
    p.setPen(Qt::darkGray);
    p.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    p.end();
    btnColor->setIcon(QIcon(swatch));
}

// fFrame is checked again after the colour dialog returns, because the frame may be destroyed
// while the dialog is open. The QPointer is null in that case.
void TfrmSeriesColorItem::btnColorChange() {
    if (!fFrame) return;
    const QColor color = ColorDialogSeam()(fFrame->Series->SeriesColor(), window());
    if (!color.isValid() || !fFrame) return;
    fFrame->Series->SetSeriesColor(color);
    ShowColor(color);
}

// ---------------------------------------------------------------------------------------------------------
TfrmChlView::TfrmChlView(QWidget* AOwner) : QDialog(AOwner, Qt::Tool) {
    setObjectName(QStringLiteral("frmChlView"));
    setWindowTitle(QStringLiteral("Настройка видимости каналов"));
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(true);

    pgc = new QTabWidget(this);
    pgc->setObjectName(QStringLiteral("pgc"));

    // Builds one visibility page, either analog or digital. The reference parameters fill the
    // dialog's member pointers, and the page name picks the object names of the dual list and the
    // sort group.
    auto makePage = [this](const QString& Page, const QString& Caption, const QString& DualCaption,
                           const QString& TemplateName, TDualList*& Dual, QSplitter*& Splitter,
                           TfrmTemplateList*& Templates, TRadioGroup*& Sort, QSpinBox*& Height,
                           QPushButton*& Apply, const QString& SeName, const QString& ApplyName) {
        auto* page = new QWidget(pgc);
        page->setObjectName(Page);
        Splitter = new QSplitter(Qt::Horizontal, page);
        Dual = new TDualList(DualCaption, Splitter);
        Dual->setObjectName(Page == QLatin1String("tsAChl") ? QStringLiteral("lstDualA")
                                                            : QStringLiteral("lstDualD"));
        Templates = new TfrmTemplateList(Splitter);
        Templates->setObjectName(TemplateName);
        Splitter->addWidget(Dual);
        Splitter->addWidget(Templates);
        Splitter->setStretchFactor(0, 1);
        Splitter->setChildrenCollapsible(false);
        // The dual list takes the extra width, and neither side of the splitter can be collapsed
        // to zero.
        Splitter->setSizes({420, 180});
        Sort = new TRadioGroup(QStringLiteral("Сортировка"),
                               {QStringLiteral("По имени"), QStringLiteral("По умолчанию")}, page);
        Sort->setObjectName(Page == QLatin1String("tsAChl") ? QStringLiteral("rgSortA")
                                                            : QStringLiteral("rgSortD"));
        auto* heights = new QGroupBox(QStringLiteral("Высота каналов:"), page);
        Height = HeightEdit(SeName, heights);
        Apply = new QPushButton(QStringLiteral("Применить"), heights);
        Apply->setObjectName(ApplyName);
        // Keeps the Apply button from becoming the default button when it gets focus, so Enter
        // elsewhere does not apply heights.
        Apply->setAutoDefault(false);
        auto* h = new QHBoxLayout(heights);
        h->addWidget(Height);
        h->addWidget(Apply);
        h->addStretch(1);
        auto* bottom = new QHBoxLayout;
        bottom->addWidget(Sort);
        bottom->addWidget(heights, 1);
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(Splitter, 1);
        layout->addLayout(bottom);
        pgc->addTab(page, Caption);
        return page;
    };
    tsAChl = makePage(QStringLiteral("tsAChl"), QStringLiteral("Аналоговые"),
                      QStringLiteral("Видимость аналоговых каналов"), QStringLiteral("ATemplateLst"),
                      lstDualA, splA, ATemplateLst, rgSortA, seA, btnAHApply, QStringLiteral("seA"),
                      QStringLiteral("btnAHApply"));
    tsDChl = makePage(QStringLiteral("tsDChl"), QStringLiteral("Дискретные"),
                      QStringLiteral("Видимость дискретных каналов"), QStringLiteral("DTemplateLst"),
                      lstDualD, splD, DTemplateLst, rgSortD, seD, btnDHApply, QStringLiteral("seD"),
                      QStringLiteral("btnDHApply"));

    tsColor = new QWidget(pgc);
    tsColor->setObjectName(QStringLiteral("tsColor"));
    sb = new QScrollArea(tsColor);
    sb->setObjectName(QStringLiteral("sb"));
    sb->setWidgetResizable(true);
    sb->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent. setWidget makes the scroll area its owner. The trailing stretch
    // keeps rows packed at the top, and AddColorRow inserts each row in front of it.
    fColorRows = new QWidget;
    fColorRows->setObjectName(QStringLiteral("sbRows"));
    fColorRows->setAutoFillBackground(true);
    QPalette white = fColorRows->palette();
    white.setColor(QPalette::Window, Qt::white);
    fColorRows->setPalette(white);
    auto* rows = new QVBoxLayout(fColorRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addStretch(1);
    sb->setWidget(fColorRows);
    auto* colorLayout = new QVBoxLayout(tsColor);
    colorLayout->addWidget(sb);
    pgc->addTab(tsColor, QStringLiteral("Цвет графиков"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(pgc);
    resize(640, 430);

    connect(lstDualA, &TDualList::ListsChanged, this, [this] { lstDualAListsChanged(); });
    connect(lstDualD, &TDualList::ListsChanged, this, [this] { lstDualDListsChanged(); });
    connect(rgSortA, &TRadioGroup::Click, this, [this] { rgSortAClick(); });
    connect(rgSortD, &TRadioGroup::Click, this, [this] { rgSortDClick(); });
    connect(btnAHApply, &QPushButton::clicked, this, [this] { btnAHApplyClick(); });
    connect(btnDHApply, &QPushButton::clicked, this, [this] { btnDHApplyClick(); });

    // Each template list gets its callbacks before LoadList runs. Its section name is its own
    // object name, ATemplateLst or DTemplateLst.
    const std::pair<TfrmTemplateList*, TTemplateChanels> lists[] = {{ATemplateLst, tcAnalog},
                                                                    {DTemplateLst, tcDigital}};
    for (auto [list, kind] : lists) {
        list->SectionName = list->objectName();
        list->Chanels = kind;
        list->fOnApply = [this](TfrmTemplateList* Sender, const QStringList& StrAr) {
            TemplateApply(Sender, StrAr);
        };
        list->fOnNew = [this](TfrmTemplateList* Sender, QStringList& VisibleList) {
            TemplateNew(Sender, VisibleList);
        };
        list->LoadList();
    }

    // Without dm() the storage gets no ini file. The properties are registered before
    // RestoreFormPlacement is called.
    FrmStoreg = new TFormStorage(dm() ? &dm()->IniFile : nullptr, this);
    FrmStoreg->AddStoredProp(QStringLiteral("pgc.ActivePage"));
    FrmStoreg->AddStoredProp(QStringLiteral("ATemplateLst.Width"));
    FrmStoreg->AddStoredProp(QStringLiteral("DTemplateLst.Width"));
    FrmStoreg->RestoreFormPlacement();
}

TfrmChlView::~TfrmChlView() {
    FrmStoreg->SaveFormPlacement();
}

// The base show comes first, so the frame geometry is known when KeepInsideParent checks it.
void TfrmChlView::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    KeepInsideParent(this);
}

// Each heights edit takes the height of its list's first displayed frame. seA and seD clamp values
// outside 0..999, so a height of 1200 shows as 999.
void TfrmChlView::Init(TAFrameList* AList, TDFrameList* DList) {
    fAList = AList;
    fDList = DList;
    if (fAList && !fAList->DisplayList.isEmpty()) seA->setValue(fAList->DisplayList.first()->height());
    if (fDList && !fDList->DisplayList.isEmpty()) seD->setValue(fDList->DisplayList.first()->height());
    FillA();
    FillD();
}

QList<TfrmSeriesColorItem*> TfrmChlView::ColorRows() const {
    return fColorRows->findChildren<TfrmSeriesColorItem*>(QString(), Qt::FindDirectChildrenOnly);
}

void TfrmChlView::FillA() {
    lstDualA->Clear();
    // Deleting a row also removes it from the layout, so AddColorRow's count starts again from
    // zero.
    for (TfrmSeriesColorItem* row : ColorRows()) delete row;
    if (!fAList) return;
    for (TAFrame1* frame : fAList->DisplayList) {
        // Entries for frames that are not hidden go to the visible box. Each analog frame also
        // gets a colour row, in display order.
        lstDualA->Add(!frame->isHidden(), frame->Info.ch_id, frame);
        AddColorRow(frame);
    }
    if (lstDualA->lstLeft->count() > 0) lstDualA->lstLeft->setCurrentRow(0);
}

void TfrmChlView::FillD() {
    lstDualD->Clear();
    if (!fDList) return;
    for (TDFrame1* frame : fDList->DisplayList) lstDualD->Add(!frame->isHidden(), frame->Info().ch_id, frame);
    if (lstDualD->lstLeft->count() > 0) lstDualD->lstLeft->setCurrentRow(0);
}

// The row is created as a child of fColorRows before counting, so the count includes it. The first
// row is named frmSeriesColorItem1 and stays white, and the second is grey.
void TfrmChlView::AddColorRow(TAFrame1* Frame) {
    auto* layout = static_cast<QVBoxLayout*>(fColorRows->layout());
    auto* row = new TfrmSeriesColorItem(fColorRows);
    const int count = static_cast<int>(ColorRows().size());
    row->setObjectName(QStringLiteral("frmSeriesColorItem%1").arg(count));
    row->SetFrame(Frame);
    // Every second row on light grey, so a name is easily followed to its colour.
    if (count % 2 == 0) {
        row->setAutoFillBackground(true);
        QPalette grey = row->palette();
        grey.setColor(QPalette::Window, EvenRowColor);
        row->setPalette(grey);
    }
    layout->insertWidget(layout->count() - 1, row);
}

// With no template object nothing is saved. A save error is shown in a message box and does not go
// further.
void TfrmChlView::SaveAnalog() {
    if (!fTamplate) return;
    try {
        fTamplate->Tamplate().SaveAnalogChanelView();
    } catch (const Exception& e) {
        ShowError(this, e.Message());
    }
}

void TfrmChlView::SaveDigital() {
    if (!fTamplate) return;
    try {
        fTamplate->Tamplate().SaveDiscretChanelView();
    } catch (const Exception& e) {
        ShowError(this, e.Message());
    }
}

// The left box's frames are shown first and the right box's hidden after, and then the result is
// saved.
void TfrmChlView::lstDualAListsChanged() {
    for (QWidget* view : lstDualA->Views(true)) view->setVisible(true);
    for (QWidget* view : lstDualA->Views(false)) view->setVisible(false);
    SaveAnalog();
}

// Both boxes are sorted by Tag first. Painting of the digital list stays off while frames change
// visibility, and then the list is repainted once.
void TfrmChlView::lstDualDListsChanged() {
    lstDualD->SortBox(true, DisplayPosition);
    lstDualD->SortBox(false, DisplayPosition);
    if (fDList) fDList->setUpdatesEnabled(false);
    for (QWidget* view : lstDualD->Views(true)) view->setVisible(true);
    for (QWidget* view : lstDualD->Views(false)) view->setVisible(false);
    if (fDList) {
        fDList->setUpdatesEnabled(true);
        fDList->RePainChtList();
    }
    SaveDigital();
}

// The index is checked before the list, so a bad index raises an error even with no list bound.
// After the reorder, FillA rebuilds the boxes and colour rows in the new order.
void TfrmChlView::SortA(int ItemIndex) {
    if (ItemIndex != 0 && ItemIndex != 1) throw Exception(QStringLiteral("Ошибка выбора метода сортировки"));
    if (!fAList) return;
    if (ItemIndex == 0)
        fAList->SortDisplayList();
    else
        fAList->SortDisplayListDefault();
    fAList->RePainChtList();
    FillA();
}

void TfrmChlView::SortD(int ItemIndex) {
    if (ItemIndex != 0 && ItemIndex != 1) throw Exception(QStringLiteral("Ошибка выбора метода сортировки"));
    if (!fDList) return;
    if (ItemIndex == 0)
        fDList->SortDisplayList();
    else
        fDList->SortDisplayListDefault();
    fDList->RePainChtList();
    FillD();
}

// A sort error becomes a message box instead of leaving the click handler.
void TfrmChlView::rgSortAClick() {
    try {
        SortA(rgSortA->ItemIndex());
    } catch (const Exception& e) {
        ShowError(this, e.Message());
    }
}

void TfrmChlView::rgSortDClick() {
    try {
        SortD(rgSortD->ItemIndex());
    } catch (const Exception& e) {
        ShowError(this, e.Message());
    }
}

// Every analog frame, hidden ones included, gets the edit's value as is.
void TfrmChlView::btnAHApplyClick() {
    if (!fAList) return;
    for (TAFrame1* frame : fAList->DisplayList) frame->SetFrameHeight(seA->value());
}

void TfrmChlView::btnDHApplyClick() {
    if (!fDList) return;
    // The digital edit allows 0, so the height is raised to at least 1. For example, 0 becomes 1
    // and 25 stays 25.
    for (TDFrame1* frame : fDList->DisplayList) frame->setFixedHeight(std::max(1, seD->value()));
}

// Appends to VisibleList without clearing it: the visible channels' names of the sender's kind,
// each passed through TemplateChanelName.
void TfrmChlView::TemplateNew(TfrmTemplateList* Sender, QStringList& VisibleList) {
    const TDualList* dual = Sender->Chanels == tcAnalog ? lstDualA : lstDualD;
    for (const QString& name : dual->Names(true)) VisibleList.append(TemplateChanelName(name));
}

// Reporting is off so the program's own moves do not emit signals. Every entry goes to the hidden
// box, and then the rows that TemplateMatches finds are moved back. Those indices refer to
// Names(false), which matches the right box's row order at that moment. Sorting by Tag then
// restores display order, and the visibility handler applies and saves the result.
void TfrmChlView::TemplateApply(TfrmTemplateList* Sender, const QStringList& StrAr) {
    const bool analog = Sender->Chanels == tcAnalog;
    TDualList* dual = analog ? lstDualA : lstDualD;
    dual->ReportChanges = false;
    dual->lstLeft->setUpdatesEnabled(false);
    dual->lstRight->setUpdatesEnabled(false);
    dual->MoveAll(false);
    dual->lstRight->clearSelection();
    for (int i : TemplateMatches(dual->Names(false), StrAr)) dual->lstRight->item(i)->setSelected(true);
    dual->MoveSelected(true);
    dual->ReportChanges = true;
    dual->lstLeft->setUpdatesEnabled(true);
    dual->lstRight->setUpdatesEnabled(true);
    dual->SortBox(false, DisplayPosition);
    dual->SortBox(true, DisplayPosition);
    if (analog)
        lstDualAListsChanged();
    else
        lstDualDListsChanged();
}

// ---------------------------------------------------------------------------------------------------------
TfrmAHiegth::TfrmAHiegth(QWidget* AOwner) : QDialog(AOwner) {
    setObjectName(QStringLiteral("frmAHiegth"));
    setWindowTitle(QStringLiteral("Настройка"));
    auto* group = new QGroupBox(QStringLiteral("Высота аналоговых каналов:"), this);
    group->setObjectName(QStringLiteral("grp"));
    se = new QSpinBox(group);
    se->setObjectName(QStringLiteral("se"));
    se->setRange(50, 1000);
    se->setValue(50);
    btnApply = new QPushButton(QStringLiteral("Применить"), group);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnApply->setDefault(true);
    auto* row = new QHBoxLayout(group);
    row->addWidget(se, 1);
    row->addWidget(btnApply);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Enter, in the dialog or in its edit, reaches the default button.
    connect(btnApply, &QPushButton::clicked, this, [this] { btnApplyClick(); });
}

TAFrameList* TfrmAHiegth::AList() const {
    return fAList;
}

// The edit follows the first displayed chart's height, clamped to 50..1000. A null list or an
// empty list leaves the edit as it was.
void TfrmAHiegth::SetAList(TAFrameList* Value) {
    fAList = Value;
    if (Value && !Value->DisplayList.isEmpty()) se->setValue(Value->DisplayList.first()->height());
}

void TfrmAHiegth::btnApplyClick() {
    if (!fAList) return;
    for (TAFrame1* frame : fAList->DisplayList) frame->SetFrameHeight(se->value());
}

void TfrmAHiegth::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    KeepInsideParent(this);
}

// ---------------------------------------------------------------------------------------------------------
void KeepInsideParent(QWidget* Dialog) {
    QWidget* parent = Dialog->parentWidget();
    if (!parent) return;
    const QRect area(parent->mapToGlobal(QPoint(0, 0)), parent->size());
    const QRect frame = Dialog->frameGeometry();
    QPoint shift;
    if (frame.right() > area.right()) shift.setX(area.right() - frame.right());
    if (frame.bottom() > area.bottom()) shift.setY(area.bottom() - frame.bottom());
    // A dialog larger than its parent keeps its title bar in the parent's area.
    if (frame.left() + shift.x() < area.left()) shift.setX(area.left() - frame.left());
    if (frame.top() + shift.y() < area.top()) shift.setY(area.top() - frame.top());
    if (!shift.isNull()) Dialog->move(Dialog->pos() + shift);
}

TfrmChlView* FindChlView(const TComTrade& ComTrade) {
    TChlViewHolder* holder = Holder(ComTrade);
    return holder ? holder->frmChlView.data() : nullptr;
}

// Clears only the dialog pointer. The holder stays for the next ChlView.
void ChlViewDestroy(TComTrade& ComTrade) {
    if (TChlViewHolder* holder = Holder(ComTrade)) holder->frmChlView = nullptr;
}

// Whether a placement was stored is read before Init. With none, a new dialog is placed 24 pixels
// into its owner. Every call shows the dialog, raises it and activates it.
TfrmChlView* ChlView(TComTrade& ComTrade, QWidget* AOwner) {
    TChlViewHolder* holder = Holder(ComTrade);
    if (!holder) holder = new TChlViewHolder(ComTrade);
    TfrmChlView* dialog = holder->frmChlView;
    if (!dialog) {
        dialog = new TfrmChlView(AOwner);
        const bool placed = dialog->FrmStoreg->PlacementStored();
        dialog->Init(ComTrade.AFrameList(), ComTrade.DFrameList());
        holder->frmChlView = dialog;
        // With the document as context, the connection drops if the document is deleted first, so
        // the captured reference is never used after that.
        QObject::connect(dialog, &QObject::destroyed, &ComTrade, [&ComTrade] { ChlViewDestroy(ComTrade); });
        if (!placed && AOwner) dialog->move(AOwner->mapToGlobal(QPoint(24, 24)));
    }
    // The template object comes when the record is shown: a dialog opened before takes it up later.
    if (!dialog->fTamplate) dialog->fTamplate = FindTamplate(&ComTrade);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

// The first call builds the dialog, binds it and centres it. A call from another record's list
// rebinds it and centres it again. A call for the same record only shows the dialog where it
// already is.
TfrmAHiegth* AChlHeigth(TComTrade& ComTrade, QWidget* AOwner) {
    QPointer<TfrmAHiegth>& dialog = AHiegth();
    if (!dialog) {
        dialog = new TfrmAHiegth(AOwner);
        dialog->SetAList(ComTrade.AFrameList());
        if (AOwner) CentreOn(dialog, AOwner);
    } else if (dialog->AList() != ComTrade.AFrameList()) {
        // Opened from another record: it serves that record now, inside its window.
        dialog->hide();
        // The current flags are passed along because setParent with only a parent resets the
        // window flags.
        dialog->setParent(AOwner, dialog->windowFlags());
        dialog->SetAList(ComTrade.AFrameList());
        if (AOwner) CentreOn(dialog, AOwner);
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

// The channel view command opens ChlView with the oscillogram window as owner. The new action goes
// after a separator in the analog channels' menu and opens AChlHeigth.
void InstallChlView(TfrmMain& Main) {
    Main.InstallCommand(Main.actChanelView, [](TfrmOscil* Oscil) { ChlView(*Oscil->ComTrade, Oscil); });
    auto* actAHeigth = new QAction(QStringLiteral("Высота аналоговых каналов"), &Main);
    actAHeigth->setObjectName(QStringLiteral("actAHeigth"));
    actAHeigth->setToolTip(QStringLiteral("Одна высота для всех аналоговых каналов"));
    actAHeigth->setStatusTip(actAHeigth->toolTip());
    Main.pmAchl->addSeparator();
    Main.pmAchl->addAction(actAHeigth);
    Main.InstallCommand(actAHeigth, [](TfrmOscil* Oscil) { AChlHeigth(*Oscil->ComTrade, Oscil); });
}
