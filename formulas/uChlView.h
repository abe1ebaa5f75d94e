#pragma once
// The record's channel view dialog ("Настройка видимости каналов"): which analog and digital channels are
// shown, their order, heights and curve colours, and the visibility templates; and the small dialog that
// gives every analog chart one height ("Настройка").

#include <QDialog>
#include <QList>
#include <QListWidget>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QToolButton;
class TAFrame1;
class TAFrameList;
class TComTrade;
class TDFrameList;
class TFormStorage;
class TRadioGroup;
class TRecordTamplate;
class TfrmMain;
class TfrmTemplateList;

class TDualList;

// One box of a two-box chooser: moves its entries by double click, by dragging them onto the other box and
// by Enter.
class TDualBox : public QListWidget {
    Q_OBJECT

public:
    TDualBox(TDualList& Owner, bool Left, QWidget* Parent);

protected:
    void startDrag(Qt::DropActions Actions) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    TDualList& fOwner;
    bool fLeft;
    bool fDragging = false;
};

// A two-box chooser: the left box holds the visible channels, the right one the hidden ones. Each entry
// shows a channel name and carries its view; an entry whose view is destroyed leaves its box.
class TDualList : public QWidget {
    Q_OBJECT

public:
    TDualList(const QString& Caption, QWidget* Parent = nullptr);

    QLabel* lblCaption;
    TDualBox* lstLeft;
    TDualBox* lstRight;
    // "Сделать видимым", "Сделать видемым все", "Скрыть канал", "Скрыть все каналы".
    QToolButton* btnShow;
    QToolButton* btnShowAll;
    QToolButton* btnHide;
    QToolButton* btnHideAll;
    // Off: moves made by the program report nothing.
    bool ReportChanges = true;

    TDualBox* Box(bool Left) const { return Left ? lstLeft : lstRight; }
    void Clear();
    void Add(bool Left, const QString& Name, QWidget* View);
    QList<QWidget*> Views(bool Left) const;
    QStringList Names(bool Left) const;
    // Moves the selected entries (or all) of the other box into this one, at its end in their order; they
    // stay selected there.
    void MoveSelected(bool ToLeft);
    void MoveAll(bool ToLeft);
    // Orders a box by its views' display positions, keeping the selected entry selected.
    void SortBox(bool Left, const std::function<int(QWidget* View)>& Position);
    static QWidget* ViewOf(const QListWidgetItem* Item);

Q_SIGNALS:
    // The user moved entries between the boxes.
    void ListsChanged();

private:
    friend class TDualBox;
    void UserMoved(bool ToLeft, bool All);
    void ViewDestroyed(QObject* View);
};

// One row of the colour page: the channel name and the colour of its curve.
class TfrmSeriesColorItem : public QWidget {
    Q_OBJECT

public:
    explicit TfrmSeriesColorItem(QWidget* Parent = nullptr);

    QLabel* lblCaption;
    QPushButton* btnColor;

    TAFrame1* Frame() const;
    void SetFrame(TAFrame1* Value);
    // Asks for a colour; the curve takes it at once.
    void btnColorChange();

private:
    void ShowColor(const QColor& Color);
    QPointer<TAFrame1> fFrame;
};

class TfrmChlView : public QDialog {
    Q_OBJECT

public:
    explicit TfrmChlView(QWidget* AOwner = nullptr);
    // Keeps the page and the widths of the template lists.
    ~TfrmChlView() override;

    // Binds the dialog to the record's lists and fills the boxes and the colour rows.
    void Init(TAFrameList* AList, TDFrameList* DList);

    QTabWidget* pgc;
    QWidget* tsAChl;
    QWidget* tsDChl;
    QWidget* tsColor;
    TDualList* lstDualA;
    TDualList* lstDualD;
    QSplitter* splA;
    QSplitter* splD;
    TfrmTemplateList* ATemplateLst;
    TfrmTemplateList* DTemplateLst;
    TRadioGroup* rgSortA;
    TRadioGroup* rgSortD;
    QSpinBox* seA;
    QSpinBox* seD;
    QPushButton* btnAHApply;
    QPushButton* btnDHApply;
    QScrollArea* sb;
    TFormStorage* FrmStoreg;

    // The record's template object; without one visibility is applied but not saved.
    QPointer<TRecordTamplate> fTamplate;

    void lstDualAListsChanged();
    void lstDualDListsChanged();
    // Display order: 0 by name, 1 as loaded; raises "Ошибка выбора метода сортировки" for any other index.
    void SortA(int ItemIndex);
    void SortD(int ItemIndex);
    void rgSortAClick();
    void rgSortDClick();
    void btnAHApplyClick();
    void btnDHApplyClick();
    // The template lists' events: apply a template's names, give the visible channels' template names.
    void TemplateApply(TfrmTemplateList* Sender, const QStringList& StrAr);
    void TemplateNew(TfrmTemplateList* Sender, QStringList& VisibleList);
    QList<TfrmSeriesColorItem*> ColorRows() const;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void FillA();
    void FillD();
    void AddColorRow(TAFrame1* Frame);
    void SaveAnalog();
    void SaveDigital();

    QPointer<TAFrameList> fAList;
    QPointer<TDFrameList> fDList;
    QWidget* fColorRows;
};

// "Настройка": one height for every analog chart of a record.
class TfrmAHiegth : public QDialog {
    Q_OBJECT

public:
    explicit TfrmAHiegth(QWidget* AOwner = nullptr);

    QSpinBox* se;
    QPushButton* btnApply;

    TAFrameList* AList() const;
    // Binds the dialog to a record's analog list; the edit takes the height of its first chart in display
    // order.
    void SetAList(TAFrameList* Value);
    void btnApplyClick();

protected:
    void showEvent(QShowEvent* Event) override;

private:
    QPointer<TAFrameList> fAList;
};

// The document's ChlView: at most one channel view dialog per record, in its window AOwner; shows it.
TfrmChlView* ChlView(TComTrade& ComTrade, QWidget* AOwner);
// The dialog of a record that the document remembers, or nullptr.
TfrmChlView* FindChlView(const TComTrade& ComTrade);
// The dialog's destroy handler: the document forgets it.
void ChlViewDestroy(TComTrade& ComTrade);
// The document's AChlHeigth: the one heights dialog of the program, shown in AOwner for this record.
TfrmAHiegth* AChlHeigth(TComTrade& ComTrade, QWidget* AOwner);

// Keeps a dialog inside its parent's area: moved left and up when it reaches beyond.
void KeepInsideParent(QWidget* Dialog);

// Enables "Видимость каналов" and adds "Высота аналоговых каналов" (the main window's actAHeigth, routed to
// AChlHeigth) to the drop-down menu of the analog channels.
void InstallChlView(TfrmMain& Main);
