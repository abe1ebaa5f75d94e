#pragma once
// Computed charts made by the user: the chart-creation dialog ("Создать график") over the record's analog
// charts and the function library, the function editor ("Создать функцию") and the name question
// ("Новый график"). The charts are computed by the record's template object, which also saves them.

#include "uFuncInfo.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class TAFrame1;
class TAFrameList;
class TComTrade;
class TEdgelinePanel;
class TFormStorage;
class TRecordTamplate;
class TfrmMain;
class TfrmOscil;

// "Новый график": the name of the chart to create.
class TfrmCustomSeriesName : public QDialog {
    Q_OBJECT

public:
    explicit TfrmCustomSeriesName(QWidget* AOwner = nullptr);

    QLabel* lblEdt;
    QLineEdit* edt;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};

// "Создать функцию": creates a function of the library, or changes the one named in the name field.
class TfrmNewFunction : public QDialog {
    Q_OBJECT

public:
    enum TMode { iNew, iEdit };

    // Works on List itself: a saved function changes it at once.
    TfrmNewFunction(QWidget* AOwner, QStringList& List);

    // The help text under "Справка", line by line.
    static QStringList HelpLines();

    QWidget* pnlLeft;
    QWidget* pnlHelp;
    QLineEdit* edtName;
    QPlainTextEdit* mmBody;
    QPlainTextEdit* mmAngle;
    QPlainTextEdit* mmDescription;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QScrollArea* sbHelp;
    QLabel* lblHelp;
    TMode fMode = iNew;

    // Saves the function into the list and closes with OK; a refused function leaves the editor open with
    // the reason in a box.
    void btnOkClick();
    // The left panel takes half the width, the help the rest.
    void FormResize();

protected:
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QStringList& fList;
};

// "Создать график": up to five source charts, a function of the library, and the new chart's name.
class TfrmCustomSeries : public QDialog {
    Q_OBJECT

public:
    using TFuncInfo = ::TFuncInfo;

    // AChtList: the record's analog list (its frames in load order, computed and hidden ones included).
    // Without one the dialog closes as soon as it is shown. Reads the library from the settings.
    TfrmCustomSeries(QWidget* AOwner, TAFrameList* AChtList);
    // Stores the library, the selections and the position, and writes the settings file.
    ~TfrmCustomSeries() override;

    QLabel* lblSeries;
    QComboBox* cbbSeries1;
    QComboBox* cbbSeries2;
    QComboBox* cbbSeries3;
    QComboBox* cbbSeries4;
    QComboBox* cbbSeries5;
    QLabel* lblFunction;
    QComboBox* cbbFunction;
    QPushButton* btnEditFunction;
    QPushButton* btnDeleteFunction;
    QPushButton* btnNewFunction;
    TEdgelinePanel* pnlBody;
    QPlainTextEdit* mmBody;
    TEdgelinePanel* pnlAngle;
    QPlainTextEdit* mmAngle;
    TEdgelinePanel* pnlDescriptionCaption;
    QLabel* lblDescriptionInfo;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    TFormStorage* FrmStoreg;

    // The record's template object: computes the new chart and saves it into the template file.
    QPointer<TRecordTamplate> fTamplate;
    // The source charts, slot k - 1 for selector k; a slot whose chart went meanwhile is empty.
    QList<QPointer<TAFrame1>> fAChartAr;
    // The library, one function per line.
    QStringList fList;

    // Source selector Index (0 … 4) writes its chart into its slot.
    void cbbSeriesSelect(int Index);
    // Shows the selected function in the memos and the description.
    void cbbFunctionSelect();
    // Refills the function selector from the library (lines without a name are dropped).
    void FillFunctionList();
    void btnNewFunctionClick();
    void btnEditFunctionClick();
    void btnDeleteFunctionClick();
    // Asks the name and starts computing the chart; closes the dialog with OK whatever happened.
    void btnOkClick();
    void FrmStoregAfterRestorePlacement();

protected:
    void showEvent(QShowEvent* Event) override;

private:
    QComboBox* Series(int Index) const;
    void CreateChart();

    QPointer<TAFrameList> fAChtList;
    // The selectors' charts, by item.
    QList<QPointer<TAFrame1>> fViews;
    // The library as read: only a changed library is written back (an unreadable one stays as it is), over
    // what another instance saved meanwhile.
    QStringList fLoadedList;
};

// The document's AddNewChtFromFunc: the chart-creation dialog over the record, modally. After OK the common
// value range of the analog charts is taken anew and the Y zoom reset.
void AddNewChtFromFunc(TComTrade& ComTrade);
// The window's AddNewOscil.
void AddNewOscil(TfrmOscil& Oscil);
// Enables "Создать график" for the active record window.
void InstallCustomSeries(TfrmMain& Main);
