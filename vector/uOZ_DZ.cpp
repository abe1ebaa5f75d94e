/*
 * Builds the tool window that edits the parameters of a characteristic and a table of points, and
 * draws both on the chart of the phasor diagram that owns it. Parameter edits and the apply button
 * all run through Apply, which hands the values gathered by Params to ApplyOZ_DZ and refills the
 * diagram's sOZ_DZ and sOZ_DZ_Off point series. Posting, refreshing or loading the table redraws
 * the table's outline into the diagram's sLine. The owner is held through a QPointer, so drawing
 * stops once the diagram is gone, and the form placement is saved once: on close, or else in the
 * destructor.
 */
#include "uOZ_DZ.h"

#include "uDm.h"
#include "uFormStorage.h"
#include "uGlobal.h"
#include "uMessages.h"
#include "uRoundOscil.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The parameters have no bounds of their own; the spin edits need some.
constexpr double ParamLimit = 1e9;
// The colours given to every point of sOZ_DZ and sOZ_DZ_Off in Apply; they match the series' own
// colours set by the diagram.
const QColor CharacteristicColor(255, 0, 0);
const QColor ReleaseColor(0, 128, 0);

// A bold, auto-raised tool button of fixed 26×24 size; the icon overload builds on it with an
// empty text.
QToolButton* NavButton(QWidget* Parent, const QString& Name, const QString& Text, const QString& Hint) {
    auto* b = new QToolButton(Parent);
    b->setObjectName(Name);
    b->setText(Text);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    b->setToolTip(Hint);
    b->setAutoRaise(true);
    b->setFixedSize(26, 24);
    return b;
}

// Parent must already have a style, since the standard icon is taken from it.
QToolButton* NavButton(QWidget* Parent, const QString& Name, QStyle::StandardPixmap Icon,
                       const QString& Hint) {
    QToolButton* b = NavButton(Parent, Name, QString(), Hint);
    b->setIcon(Parent->style()->standardIcon(Icon));
    return b;
}

// One parameter a row, the captions in one column, so the window stays narrow.
QWidget* ParamPanel(QWidget* Parent, const QString& Name) {
    auto* p = new QWidget(Parent);
    p->setObjectName(Name);
    auto* l = new QFormLayout(p);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    l->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return p;
}

// Each caption is at least as wide as "Тип характеристики:", the caption of the type row, so the
// fields of all three panels start in one column with the combo box. Panel must come from
// ParamPanel, because its layout is cast to QFormLayout without a check.
void AddParam(QWidget* Panel, const QString& Caption, QDoubleSpinBox* Spin) {
    auto* label = new QLabel(Caption, Panel);
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("Тип характеристики:")));
    label->setBuddy(Spin);
    static_cast<QFormLayout*>(Panel->layout())->addRow(label, Spin);
}

} // namespace

// A function-local static, built on first use; assigning through the returned reference changes
// every later points dialog. The standard dialogs return an empty name when cancelled, which both
// callers treat as doing nothing.
TPointsFileDialogFunc& PointsFileDialogSeam() {
    static TPointsFileDialogFunc seam = [](QWidget* Parent, bool Save) {
        return Save ? QFileDialog::getSaveFileName(Parent, QStringLiteral("Сохранить точки"))
                    : QFileDialog::getOpenFileName(Parent, QStringLiteral("Загрузить точки"));
    };
    return seam;
}

// Runs inside the base-class initialiser, so a wrong owner throws before the QWidget is built; the
// owner it returns becomes the parent.
QWidget* TfrmOZ_DZ::CheckOwner(QObject* AOwner) {
    auto* owner = qobject_cast<TfrmRoundOscil*>(AOwner);
    if (!owner) throw Exception(QStringLiteral("Owner must be TfrmRoundOscil"));
    return owner;
}

TfrmOZ_DZ::TfrmOZ_DZ(QObject* AOwner)
    : QWidget(CheckOwner(AOwner), Qt::Tool), fOwner(static_cast<TfrmRoundOscil*>(AOwner)) {
    setObjectName(QStringLiteral("frmOZ_DZ"));
    setWindowTitle(QStringLiteral("Добавить "));
    // Closing destroys the window, so the destructor clears the diagram's frmOZ_DZ and the next
    // click on the add picture builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);

    tbl = new TOZ_DZTable(this);
    tbl->setObjectName(QStringLiteral("tbl"));

    auto* navigator = new QWidget(this);
    navigator->setObjectName(QStringLiteral("nav"));
    auto* nav = new QHBoxLayout(navigator);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(1);
    btnFirst = NavButton(navigator, QStringLiteral("btnFirst"), QStyle::SP_MediaSkipBackward,
                         QStringLiteral("Первая запись"));
    btnLast = NavButton(navigator, QStringLiteral("btnLast"), QStyle::SP_MediaSkipForward,
                        QStringLiteral("Последняя запись"));
    btnInsert = NavButton(navigator, QStringLiteral("btnInsert"), QStringLiteral("+"),
                          QStringLiteral("Вставить запись"));
    btnDelete = NavButton(navigator, QStringLiteral("btnDelete"), QStringLiteral("−"),
                          QStringLiteral("Удалить запись"));
    btnPost = NavButton(navigator, QStringLiteral("btnPost"), QStyle::SP_DialogApplyButton,
                        QStringLiteral("Сохранить изменения"));
    btnCancel = NavButton(navigator, QStringLiteral("btnCancel"), QStyle::SP_DialogCancelButton,
                          QStringLiteral("Отменить изменения"));
    btnRefresh = NavButton(navigator, QStringLiteral("btnRefresh"), QStyle::SP_BrowserReload,
                           QStringLiteral("Обновить"));
    for (QToolButton* b : {btnFirst, btnLast, btnInsert, btnDelete, btnPost, btnCancel, btnRefresh})
        nav->addWidget(b);
    nav->addStretch();

    grdPoints = new QTableView(this);
    grdPoints->setObjectName(QStringLiteral("grdPoints"));
    grdPoints->setModel(tbl);
    grdPoints->verticalHeader()->hide();
    grdPoints->verticalHeader()->setMinimumSectionSize(17);
    grdPoints->verticalHeader()->setDefaultSectionSize(17);
    grdPoints->horizontalHeader()->setStretchLastSection(true);
    grdPoints->setColumnWidth(0, 40);
    grdPoints->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdPoints->setSelectionMode(QAbstractItemView::SingleSelection);
    grdPoints->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);

    btnLoad = new QPushButton(QStringLiteral("Загрузить"), this);
    btnLoad->setObjectName(QStringLiteral("btnLoad"));
    btnSavePoints = new QPushButton(QStringLiteral("Сохранить"), this);
    btnSavePoints->setObjectName(QStringLiteral("btnSavePoints"));
    auto* files = new QHBoxLayout();
    files->addWidget(btnLoad);
    files->addWidget(btnSavePoints);

    cbbType = new QComboBox(this);
    cbbType->setObjectName(QStringLiteral("cbbType"));
    cbbType->addItems(
        {QStringLiteral("круговая"), QStringLiteral("эллиптическая"), QStringLiteral("полигональная")});
    // Starts with no type chosen, so every panel stays hidden and Params gives Type -1 until a
    // type is restored or picked.
    cbbType->setCurrentIndex(-1);
    auto* typeRow = new QHBoxLayout();
    typeRow->addWidget(new QLabel(QStringLiteral("Тип характеристики:"), this));
    typeRow->addWidget(cbbType, 1);

    seZWork = MakeSpin(QStringLiteral("seZWork"), 1);
    seFMch = MakeSpin(QStringLiteral("seFMch"), 1);
    seK = MakeSpin(QStringLiteral("seK"), 0.1);
    seRpr = MakeSpin(QStringLiteral("seRpr"), 1);
    seFpr = MakeSpin(QStringLiteral("seFpr"), 0.1);
    seXy = MakeSpin(QStringLiteral("seXy"), 0.1);
    pnlRound = ParamPanel(this, QStringLiteral("pnlRound"));
    AddParam(pnlRound, QStringLiteral("Zср:"), seZWork);
    pnlPoligon = ParamPanel(this, QStringLiteral("pnlPoligon"));
    AddParam(pnlPoligon, QStringLiteral("Rпр:"), seRpr);
    AddParam(pnlPoligon, QStringLiteral("Фпр:"), seFpr);
    AddParam(pnlPoligon, QStringLiteral("Xy:"), seXy);
    pnlEllipse = ParamPanel(this, QStringLiteral("pnlEllipse"));
    AddParam(pnlEllipse, QStringLiteral("Фмч:"), seFMch);
    AddParam(pnlEllipse, QStringLiteral("K:"), seK);
    for (QWidget* p : {pnlRound, pnlPoligon, pnlEllipse}) p->hide();

    lblError = new QLabel(this);
    lblError->setObjectName(QStringLiteral("lblError"));
    lblError->setWordWrap(true);
    lblError->setStyleSheet(QStringLiteral("color: #c00000;"));
    // Its room stays when it is hidden, so the fields do not move under the mouse while a value is typed.
    QSizePolicy keep = lblError->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    lblError->setSizePolicy(keep);
    lblError->setMinimumHeight(2 * lblError->fontMetrics().lineSpacing());
    lblError->hide();

    btnOk = new QPushButton(QStringLiteral("Применить"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(navigator);
    layout->addWidget(grdPoints, 1);
    layout->addLayout(files);
    layout->addLayout(typeRow);
    layout->addWidget(pnlRound);
    layout->addWidget(pnlPoligon);
    layout->addWidget(pnlEllipse);
    layout->addWidget(lblError);
    layout->addWidget(btnOk);

    connect(btnFirst, &QToolButton::clicked, this, [this] { NavigateTo(0); });
    // On an empty table this asks for row -1, which NavigateTo ignores.
    connect(btnLast, &QToolButton::clicked, this, [this] { NavigateTo(tbl->rowCount() - 1); });
    // The new row becomes current and opens its column 1 for typing at once.
    connect(btnInsert, &QToolButton::clicked, this, [this] {
        const int row = tbl->Insert();
        NavigateTo(row);
        grdPoints->edit(tbl->index(row, 1));
    });
    // After a delete the cursor stays on the same row number, or on the new last row: deleting row
    // 4 of 5 leaves 4 rows and moves to row 3.
    connect(btnDelete, &QToolButton::clicked, this, [this] {
        const int row = grdPoints->currentIndex().row();
        tbl->Delete(row);
        NavigateTo(std::min(row, tbl->rowCount() - 1));
    });
    connect(btnPost, &QToolButton::clicked, this, [this] { tbl->Post(); });
    connect(btnCancel, &QToolButton::clicked, this, [this] { tbl->Cancel(); });
    connect(btnRefresh, &QToolButton::clicked, this, [this] { tbl->Refresh(); });
    // Leaving a row keeps what was typed into it, as a data grid does.
    connect(grdPoints->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& Current) {
                // Posts only when the current row moves away from the row being edited; staying on
                // it keeps the edit open.
                if (tbl->State() != TOZ_DZTable::dsBrowse && tbl->EditRow() != Current.row()) tbl->Post();
            });
    connect(tbl, &TOZ_DZTable::AfterPost, this, [this] { tblAfterPost(); });
    connect(tbl, &TOZ_DZTable::AfterRefresh, this, [this] { tblAfterRefresh(); });
    connect(btnLoad, &QPushButton::clicked, this, [this] { btnLoadClick(); });
    connect(btnSavePoints, &QPushButton::clicked, this, [this] { btnSavePointsClick(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(cbbType, &QComboBox::currentIndexChanged, this, [this] { cbbTypeChange(); });
    for (QDoubleSpinBox* s : {seZWork, seFMch, seK, seRpr, seFpr, seXy})
        connect(s, &QDoubleSpinBox::valueChanged, this, [this] { seChange(); });

    // The size is set before the move, so the centring uses the final width and height.
    resize(280, 430);
    // Centred on the diagram, unless a placement was kept.
    const QRect owner(fOwner->mapToGlobal(QPoint(0, 0)), fOwner->size());
    move(owner.center() - QPoint(width() / 2, height() / 2));

    // Without dm() the storage gets no settings file and nothing is restored; closing then saves
    // nothing either.
    FrmStoreg = new TFormStorage(dm() ? &dm()->IniFile : nullptr, this);
    FrmStoreg->AddStoredProp(QStringLiteral("cbbType.ItemIndex"));
    FrmStoreg->AddStoredProp(QStringLiteral("seZWork.Value"));
    // Set while restoring, so the restored Zср value does not redraw through seChange; the
    // restored type still shows its panel through cbbTypeChange.
    fRestoring = true;
    if (dm()) FrmStoreg->RestoreFormPlacement();
    fRestoring = false;
}

// fStored is set by closeEvent, so a window that was closed does not save its placement a second
// time. fOwner is null here when the diagram was destroyed first; the diagram deletes this window
// in its own destructor, so normally it is still set.
TfrmOZ_DZ::~TfrmOZ_DZ() {
    if (!fStored && dm()) FrmStoreg->SaveFormPlacement();
    if (fOwner) {
        fOwner->sLine->Clear();
        fOwner->frmOZ_DZ = nullptr;
    }
}

// Saves before the base close, which with WA_DeleteOnClose leads on to the destructor.
void TfrmOZ_DZ::closeEvent(QCloseEvent* Event) {
    if (dm()) FrmStoreg->SaveFormPlacement();
    fStored = true;
    QWidget::closeEvent(Event);
}

// Two decimals, range ±ParamLimit, a start value of 0; Step is the amount of one arrow press.
QDoubleSpinBox* TfrmOZ_DZ::MakeSpin(const QString& Name, double Step) {
    auto* s = new QDoubleSpinBox(this);
    s->setObjectName(Name);
    s->setDecimals(2);
    s->setRange(-ParamLimit, ParamLimit);
    s->setSingleStep(Step);
    s->setValue(0);
    return s;
}

// Type is the combo index as it stands, -1 while no type is chosen.
TOZ_DZParams TfrmOZ_DZ::Params() const {
    TOZ_DZParams p;
    p.Type = cbbType->currentIndex();
    p.ZWork = seZWork->value();
    p.FMch = seFMch->value();
    p.K = seK->value();
    p.Rpr = seRpr->value();
    p.Fpr = seFpr->value();
    p.Xy = seXy->value();
    return p;
}

void TfrmOZ_DZ::btnOkClick() {
    Apply(true);
}

// ApplyOZ_DZ may throw Exception; its message goes to lblError, which is hidden on success. On a
// confirmed failure the series are still refilled from whatever points holds, then the box
// appears; only a success may widen the axes.
void TfrmOZ_DZ::Apply(bool Confirmed) {
    if (!fOwner) return;
    TOZ_DZPoints points;
    QString error;
    try {
        ApplyOZ_DZ(Params(), points);
    } catch (const Exception& e) {
        error = e.Message();
    }
    lblError->setText(error);
    lblError->setVisible(!error.isEmpty());
    // While typing, a value that cannot be drawn yet (another one still 0) is no reason for a box.
    if (!error.isEmpty() && !Confirmed) return;
    TfrmRoundOscil* d = fOwner;
    d->cht->BeginUpdate();
    // Each series is paired with its point list: sOZ_DZ with the characteristic, sOZ_DZ_Off with
    // the release points.
    const std::pair<TPointSeries*, const std::vector<QPointF>*> layers[] = {{d->sOZ_DZ, &points.Points},
                                                                            {d->sOZ_DZ_Off, &points.Release}};
    for (const auto& [series, list] : layers) {
        const QColor color = series == d->sOZ_DZ ? CharacteristicColor : ReleaseColor;
        series->BeginUpdate();
        series->Clear();
        series->Reserve(static_cast<int>(list->size()));
        for (const QPointF& p : *list) series->AddXY(p.x(), p.y(), color);
        series->EndUpdate();
    }
    // The axis limit is the larger of the characteristic's scale and the shown phasors' maximum,
    // so the characteristic never shrinks the phasors: a scale of 50 against a phasor maximum of
    // 80 keeps 80.
    if (error.isEmpty() && points.Scale) {
        const double m = d->GetMaxValue();
        d->SetMaxMinAxisValue(*points.Scale > m ? *points.Scale : m);
    }
    // The chart update ends before the modal box, so the redrawn series are shown while it is
    // open.
    d->cht->EndUpdate();
    if (!error.isEmpty()) ShowError(this, error);
}

void TfrmOZ_DZ::seChange() {
    if (!fRestoring) Apply(false);
}

// Circle shows only Zср, ellipse shows Zср with Фмч and K, polygon shows Rпр, Фпр and Xy; index -1
// leaves the panels as they are.
void TfrmOZ_DZ::cbbTypeChange() {
    switch (cbbType->currentIndex()) {
    case otCircle:
        pnlRound->show();
        pnlEllipse->hide();
        pnlPoligon->hide();
        break;
    case otEllipse:
        pnlRound->show();
        pnlEllipse->show();
        pnlPoligon->hide();
        break;
    case otPoligon:
        pnlRound->hide();
        pnlEllipse->hide();
        pnlPoligon->show();
        break;
    default:
        break;
    }
}

// Replaces the diagram's sLine with the table's outline points, in their order.
void TfrmOZ_DZ::DrawOutline() {
    if (!fOwner) return;
    TLineSeries* line = fOwner->sLine;
    line->BeginUpdate();
    line->Clear();
    for (const QPointF& p : tbl->Outline()) line->AddXY(p.x(), p.y());
    line->EndUpdate();
}

void TfrmOZ_DZ::tblAfterPost() {
    DrawOutline();
}

void TfrmOZ_DZ::tblAfterRefresh() {
    DrawOutline();
}

// Rows outside the table are ignored; the current cell is put in column 1 of the row.
void TfrmOZ_DZ::NavigateTo(int Row) {
    if (Row < 0 || Row >= tbl->rowCount()) return;
    grdPoints->setCurrentIndex(tbl->index(Row, 1));
}

// Cancelling the dialog returns before anything is posted; otherwise the row still being typed is
// posted, so it is written too.
void TfrmOZ_DZ::btnSavePointsClick() {
    const QString file = PointsFileDialogSeam()(this, true);
    if (file.isEmpty()) return;
    tbl->Post();
    try {
        tbl->SaveToFile(file);
    } catch (const Exception& e) {
        ShowError(this, e.Message());
    }
}

// The outline is redrawn in every case, even after a cancelled dialog or a failed load.
void TfrmOZ_DZ::btnLoadClick() {
    const QString file = PointsFileDialogSeam()(this, false);
    if (!file.isEmpty()) {
        try {
            tbl->LoadFromFile(file);
        } catch (const Exception& e) {
            ShowError(this, e.Message());
        }
    }
    DrawOutline();
}
