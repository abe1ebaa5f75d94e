#pragma once
// Phasor diagrams of a record: the tool window TfrmRoundOscil inside the oscillogram window, its legend
// rows TfrmROscilItem, the document's list of open diagrams and the commands that open them.

#include "TChart.h"
#include "uRoundOscilCore.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QStaticText>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QRadioButton;
class QScrollArea;
class QSplitter;
class QToolButton;
class TAFrame1;
class TComTrade;
class TEdgelinePanel;
class TFormStorage;
class TfrmMain;
class TfrmOZ_DZ;
class TfrmOscil;

// The value text of a legend row. It changes with every cursor move, so unlike a label its size does not
// follow the text: a new text repaints the box and never lays out the legend again.
class TValueText : public QWidget {
public:
    explicit TValueText(QWidget* Parent);
    QString text() const { return fText; }
    void setText(const QString& Text);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    QString fText;
};

// A channel's name in a legend row: elided in its middle where the row is narrow, whole in its tool tip.
class TNameText : public QLabel {
public:
    explicit TNameText(QWidget* Parent);
    QString Name() const { return fName; }
    void SetName(const QString& Name);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void Elide();
    QString fName;
};

// A legend row that is no channel of the record but a quantity computed from channels: its colour, name
// and units, and its reading at the cursor.
struct TPhasorSource {
    QString Name;
    QString Units;
    QColor Color;
    std::function<TPhasorSample()> Reading;
};

// One legend row: the reference box, the channel's colour and name, its value and angle at the cursor and
// the button that hides or shows its arrow.
class TfrmROscilItem : public QWidget {
    Q_OBJECT

public:
    static constexpr int RowHeight = 25;

    // CreateRItem: the row of channel view AChart; OnViewChange is called when the arrow is hidden or shown.
    TfrmROscilItem(QWidget* AOwner, TAFrame1* AChart, std::function<void()> OnViewChange);
    // The row of a computed quantity.
    TfrmROscilItem(QWidget* AOwner, TPhasorSource Source, std::function<void()> OnViewChange);

    QCheckBox* chk;
    QWidget* pb;
    TNameText* lblName;
    TValueText* lblValue;
    QToolButton* btnView;
    // The row's arrow is drawn.
    bool ViewOnRoundOscil = true;
    // Index among the legend's rows.
    int Tag = 0;
    // Called when the reference box becomes checked, or unchecked with no row checked any more.
    std::function<void(TfrmROscilItem* Sender)> OnBaseArrowChange;

    TAFrame1* AChart() const;
    // The arrow's colour; nothing once the row's channel went.
    std::optional<QColor> ArrowColor() const;
    bool UseCurentValue() const { return fUseCurentValue; }
    // Stores the value mode and rewrites the text against reference 0.
    void SetUseCurentValue(bool Value);
    TAngelView AngelView() const { return fAngelView; }
    void SetAngelView(TAngelView Value) { fAngelView = Value; }

    // The channel at its cursor sample.
    TPhasorSample Reading() const;
    TPhasorRowInput RowInput() const;
    // Rewrites the text for reference angle BaseAngel.
    void iUpdate(std::optional<double> BaseAngel);
    void ShowText(const QString& Text);
    // The narrowest the row can be with its whole value text shown, and its width with its name whole too.
    int LeastWidth() const;
    int NaturalWidth() const;
    // Places the row's parts for its width.
    void LayOut();
    // The width the names of all rows take where there is room, so the values line up.
    void SetNameColumn(int Width);

    void chkClick();
    void btnViewClick();
    void lblValueClick() {}

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    QPointer<TAFrame1> fAChart;
    TPhasorSource fSource;
    bool fUseCurentValue = true;
    TAngelView fAngelView = anReal;
    std::function<void()> fOnViewChange;
    int fNameColumn = 0;
};

// A phasor diagram: every shown analog channel as an arrow from the origin at the cursor, with a legend, a
// reference channel, and the plane on which the distance-protection characteristic is drawn. A child
// window of the oscillogram window that can be moved and resized over its charts.
class TfrmRoundOscil : public QWidget {
    Q_OBJECT

public:
    static constexpr int MinSize = 160;

    explicit TfrmRoundOscil(QWidget* Parent = nullptr);
    ~TfrmRoundOscil() override;

    QWidget* pnlCaption = nullptr;
    QToolButton* btnClose = nullptr;
    QSplitter* spl1 = nullptr;
    TEdgelinePanel* pnlROscil = nullptr;
    TChart* cht = nullptr;
    TEdgelinePanel* pnlChk = nullptr;
    QCheckBox* chk = nullptr;
    TEdgelinePanel* pnlT = nullptr;
    TEdgelinePanel* pnlInfo = nullptr;
    QLabel* imgInfo = nullptr;
    TEdgelinePanel* pnlUpdate = nullptr;
    QLabel* imgUpdate = nullptr;
    TEdgelinePanel* pnlAdd = nullptr;
    QLabel* imgAdd = nullptr;
    QWidget* pnlRight = nullptr;
    QScrollArea* sb = nullptr;
    QWidget* pnlOptions = nullptr;
    QRadioButton* rbReal = nullptr;
    QRadioButton* rb180 = nullptr;
    // "Масштаб по типу": voltages and currents each scaled to the circle, with a labelled ring per kind.
    QCheckBox* chkTypeScale = nullptr;
    // Keeps chkTypeScale in the settings (section "frmRoundOscil").
    TFormStorage* FrmStoreg = nullptr;

    TArrowSeries* sArrow = nullptr;
    TChartShape* sAxis = nullptr;
    TChartShape* sRound = nullptr;
    TChartShape* sAxisCross = nullptr;
    TArrowSeries* sChrtArroy = nullptr;
    TPointSeries* sOZ_DZ = nullptr;
    TPointSeries* sOZ_DZ_Off = nullptr;
    TLineSeries* sLine = nullptr;
    // The characteristic window, created on first use; it clears this when it goes.
    QPointer<TfrmOZ_DZ> frmOZ_DZ;

    bool UseCurentValue() const { return fUseCurentValue; }
    // Stores the value mode and sets it on every legend row.
    void SetUseCurentValue(bool Value);
    int BaseArrow() const { return fBaseArrow; }
    const QList<TfrmROscilItem*>& Items() const { return fItems; }
    bool LegendVisible() const;

    // Builds the legend from the shown channels of ChtList (kept: a rebuild reads it again). Without any
    // shown channel it tells the user and closes the diagram; an empty or missing list does nothing.
    void SetCharts(const QList<TAFrame1*>* ChtList);
    // Reads every channel at its cursor and redraws arrows, scale, time and row texts.
    void CursorChangePos();
    // The scale: the largest value of the rows whose arrow is shown, at least the smallest positive double.
    double GetMaxValue() const;
    // Circle, axes, diagonals and axis arrows for scale Max.
    void SetMaxMinAxisValue(double Max);
    // Makes the legend anew from the channel list as it is now, without a reference.
    void UpdateChart();
    // Rows of computed quantities shown after the channels' rows (none: only the channels); the legend is
    // made anew.
    void SetExtraRows(std::vector<TPhasorSource> Rows);
    // True once the diagram closed itself (no shown channel).
    bool ClosedByItself() const { return fClosedByItself; }

    // Handlers, named after their components.
    void chtAfterDraw(QPainter& Canvas);
    void imgUpdateClick();
    void imgAddClick();
    void pnlInfoClick();
    void rbRealClick();
    void rb180Click();
    void spl1Moved();
    void pnlROscilResize();
    void FormShow();

    // Draws the caption as the active (or an inactive) window's.
    void SetCaptionActive(bool Value);
    bool CaptionActive() const { return fCaptionActive; }
    // Raises the diagram over its siblings and makes its caption the active one.
    void Activate();

    // Replaces the default closing (free the diagram): sets Free, or raises Exception to keep it.
    std::function<void(TfrmRoundOscil* Sender, bool& Free)> OnClose;

protected:
    void closeEvent(QCloseEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    std::vector<TPhasorRowInput> RowInputs() const;
    void BaseArrowChange(TfrmROscilItem* Sender);
    void LayoutRows();
    void SetPictureHover(TEdgelinePanel* Panel, QLabel* Picture, bool Hover);

    const QList<TAFrame1*>* fChtList = nullptr;
    int fBaseArrow = -1;
    bool fUseCurentValue = true;
    bool fClosedByItself = false;
    bool fCaptionActive = true;
    QList<TfrmROscilItem*> fItems;
    std::vector<TPhasorSource> fExtraRows;
    QWidget* fRowsBox = nullptr;
    QWidget* fGrip = nullptr;
    TRoundOscilLayout fLayout;
    std::vector<TPhasorRing> fRings;
    bool fDragging = false;
    QPoint fDragOffset;
    // Laid-out label texts of the chart, for the font they were laid out in.
    QFont fLabelFont;
    QHash<QString, QStaticText> fLabels;
};

// The open phasor diagrams of one document, in opening order. A child of the document, so it goes with
// it; it refreshes every diagram whose follow box is ticked after each cursor move.
class TRoundOscilList : public QObject {
    Q_OBJECT

public:
    explicit TRoundOscilList(TComTrade* Document);

    QList<TfrmRoundOscil*> Items() const;
    int Count() const { return static_cast<int>(Items().size()); }
    void Append(TfrmRoundOscil* Diagram);
    // False when the diagram was not in the list.
    bool Remove(TfrmRoundOscil* Diagram);
    void CursorChanged();

Q_SIGNALS:
    // A diagram was opened: the tools above add to it here.
    void Added(TfrmRoundOscil* Diagram);

private:
    QList<QPointer<TfrmRoundOscil>> fItems;
};

// The document's list of open diagrams, made on first use.
TRoundOscilList* RoundOscilList(TComTrade* Document);
// Opens a diagram of the document inside Parent in the value mode UseCurentValue (true: RMS). Nothing when
// the document shows no analog channel (the user was told).
TfrmRoundOscil* AddRoundOscil(TComTrade* Document, QWidget* Parent, bool UseCurentValue);
// The window's command: a diagram of its record inside it.
TfrmRoundOscil* AddRoundOscil(TfrmOscil* Window, bool UseCurentValue);
// A diagram closes: it leaves the document's list and is freed. Raises "Ошибка списка круговых
// осцилограмм" when it was not in the list.
void RoundOscilClose(TComTrade* Document, TfrmRoundOscil* Sender, bool& Free);

// Enables "Круговая диаграмма" (RMS values) and "Мгновенные значения" (instantaneous values) on the main
// window, each opening a diagram in the active oscillogram window.
void InstallRoundOscil(TfrmMain& Main);
