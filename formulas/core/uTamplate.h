#pragma once
// The template of one open record: its template file (.cve beside the record) with the visible channels and
// the computed charts, and the evaluation of computed charts from formulas over the record's charts.

#include "uChartViews.h"
#include "uComTradeFile.h"
#include "uFormula.h"
#include "uGlobal.h"
#include "uIniFile.h"
#include "uSourceChart.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The sample times of a computed chart, from source 1's points.
struct TXValues {
    TTimeView TimeUs;
    std::size_t Count = 0;
};

// How an evaluation is followed from another thread. Without a cancel flag it cannot be stopped.
struct TEvalControl {
    const std::atomic<bool>* Cancel = nullptr;
    // Samples done so far: the value loop's, then the angle loop's.
    std::atomic<std::size_t>* Done = nullptr;
    // Threads evaluating samples in parallel (0: one per core); the results do not depend on it.
    int Threads = 0;
};

// One line of ChartCreate read from the file, ready to be re-created.
struct TSavedChart {
    QString Key;
    QStringList ChartsNameAr;
    TAnalog AnalogInfo;
    QString FormulaValue;
    QString FormulaAngle;
};

// The template file of the record FileName (its path without extension): FileName itself when it is an
// existing ".cve" file, else FileName + ".cve".
QString TamplateFileName(const QString& FileName);

// A saved chart ready to be computed: its sources found and its view added to the record.
struct TSavedChartJob {
    TSavedChart Chart;
    TAChartAr Sources;
    TNewChartView* View = nullptr;
};

// Computed charts re-created from one template file at most: a file can hold anything.
constexpr int MaxSavedCharts = 64;

// The description of a new computed chart named Name, as the chart-creation dialog fills it from source 1:
// the unit, range and P/S of source 1, no scaling; An is one more than the record's Count analog views.
TAnalog NewChartInfo(const TAnalog& Source1, int Count, const QString& Name);

// Why Name cannot be a computed chart's name, empty when it can: a name that is accepted is saved and read
// back. The file's own sections are taken, '@' and ',' separate the fields that hold the name, and a name of
// blanks alone is no name. The chart-creation dialog, the template reader and SaveCreateChart ask this.
QString ChartNameProblem(const QString& Name);

class TTamplate {
public:
    // Opens FileName if it exists and ends in ".cve", else FileName + ".cve" (created by the first write).
    // Raises "FileName is impty" for an empty name. Encoding: the one the record was read with; the file
    // keeps it, and a file written for another encoding is neither read nor written (its names would not be
    // the record's). Without it, the file is used whatever it was written for.
    explicit TTamplate(const QString& FileName, std::optional<TEncoding> Encoding = std::nullopt);
    TTamplate(const TTamplate&) = delete;
    TTamplate& operator=(const TTamplate&) = delete;
    ~TTamplate();

    // Evaluates the formulas of re-created charts; its event is InpGetValue.
    TFormulaProgram Inp;
    TAnalogViewList* fAFrameList = nullptr;
    TDigitalViewList* fDFrameList = nullptr;
    // The sources of the chart being re-created.
    TAChartAr fAChartAr;
    TAddNewCht fAddNewCht;
    // Shows the boxes of re-creating charts (evaluation boxes and the plain ones), in order.
    TShowMessage OnMessage;
    // Passed to every evaluation this object starts.
    TEvalControl Control;

    const QString& FileName() const { return fFileName; }
    TIniFile* Ini() const { return fIni.get(); }
    // The encoding the file was written for (its text in the file), when it is not the record's: the file
    // is then left alone. Empty when the file fits the record.
    QString ForeignEncoding() const { return ForeignEncoding(fIni.get()); }
    // What the status bar says of such a file; empty when the file fits the record.
    QString ForeignEncodingHint() const;

    // Adds the view of a new computed chart (AddNewCht) and computes it: the value formula for every sample,
    // range-checked against Analog.min/max (a value outside, or NaN, is a gap point), the after-load
    // measurement series, then the angle formula overwriting every angle. Boxes go to ShowMessage in order;
    // a failure ends with "График не создан." and false, and the view is removed again. Raises "Ошибка
    // создания нового графика" when the callback gives no view.
    static bool CreateNewChart(const TAnalog& Analog, TFormulaProgram& Calculate, const QString& FormulaValue,
                               const QString& FormulaAngle, TXValues XValues, const TAddNewCht& AddNewCht,
                               const TShowMessage& ShowMessage, const TEvalControl& Control = {});
    // The computing steps of CreateNewChart, for callers that add the view themselves (and may run this on
    // another thread): fills Chart, appends the boxes to Messages, true when the chart was computed. False
    // without boxes when cancelled.
    static bool CalcNewChart(TComputedChart& Chart, const TAnalog& Analog, TFormulaProgram& Calculate,
                             const QString& FormulaValue, const QString& FormulaAngle, TXValues XValues,
                             std::vector<TChartMessage>& Messages, const TEvalControl& Control = {});
    // The same over the source chart array Sources, with a program of its own, at the sample times of
    // source 1; without a source 1 there is nothing to compute over and the chart is not created.
    static bool CalcNewChart(TComputedChart& Chart, const TAnalog& Analog, const TAChartAr& Sources,
                             const QString& FormulaValue, const QString& FormulaAngle,
                             std::vector<TChartMessage>& Messages, const TEvalControl& Control = {});

    // The resolver of formula names over the source charts AChartAr; Sender's Tag is the sample index.
    // Gives the value and sets Done, leaves an unknown name (or ZF / ANGLE_ZF with wrong arguments)
    // unhandled, or raises EFormulaBox with an error box's text. Safe to call from several threads.
    static void CalckValue(const TAChartAr& AChartAr, TFormulaProgram* Sender, const TIdentifier& Identifier,
                           TVariant& Value, TFormulaArgs Args, bool& Done);
    // Inp's unknown-name event: CalckValue over fAChartAr.
    void InpGetValue(TFormulaProgram* Sender, const TIdentifier& Identifier, TVariant& Value,
                     TFormulaArgs Args, bool& Done);

    // What the document does with the template when the record has loaded: the saved visibility, then every
    // saved computed chart re-created, at once.
    void ApplyToRecord();

    // Re-creates every computed chart saved in the file (or Ini), in ChartCreate order, at once: the steps
    // below, each chart computed on this thread.
    void CreateSavedChart();
    void CreateSavedChart(TIniFile* Ini);
    // Re-creates one chart from its saved source names, channel description and formulas.
    void CreateSavedChart(const QStringList& ChartsNameAr, const TAnalog& AnalogInfo,
                          const QString& FormulaValue, const QString& FormulaAngle);

    // Applies AView to the analog views: with the section, a view is visible exactly when a key equals its
    // name (both trimmed); without it nothing changes. The list form takes ready "key=value" lines.
    void LoadAnalogChanelView();
    void LoadAnalogChanelView(TIniFile* Ini);
    void LoadAnalogChanelView(TIniFile* Ini, TAnalogViewList* AFrameList);
    void LoadAnalogChanelView(const QStringList& VisebleList, TAnalogViewList* AFrameList);
    // Rewrites AView with the names of the visible views in load order (or the given names).
    void SaveAnalogChanelView();
    void SaveAnalogChanelView(TIniFile* Ini);
    void SaveAnalogChanelView(TIniFile* Ini, TAnalogViewList* AFrameList);
    void SaveAnalogChanelView(TIniFile* Ini, const QStringList& VisebleList);
    // The same for DView and the digital strips.
    void LoadDiscretChanelView();
    void LoadDiscretChanelView(TIniFile* Ini);
    void LoadDiscretChanelView(TIniFile* Ini, TDigitalViewList* DFrameList);
    void LoadDiscretChanelView(const QStringList& VisebleList, TDigitalViewList* DFrameList);
    void SaveDiscretChanelView();
    void SaveDiscretChanelView(TIniFile* Ini);
    void SaveDiscretChanelView(TIniFile* Ini, TDigitalViewList* DFrameList);
    void SaveDiscretChanelView(TIniFile* Ini, const QStringList& VisebleList);

    // Writes one computed chart: its ChartCreate line (replacing one of the same name) and its section.
    // Raises the INI store's write error, and refuses a name or formula the file could not give back.
    void SaveCreateChart(const QStringList& ChartsNameAr, const TAnalog& AnalogInfo,
                         const QString& FormulaValue, const QString& FormulaAngle);
    void SaveCreateChart(const QStringList& ChartsNameAr, const TAnalog& AnalogInfo,
                         const QString& FormulaValue, const QString& FormulaAngle, TIniFile* Ini);
    // Raises the refusal SaveCreateChart would give for this chart's name or formulas, so a caller can ask
    // before it computes the chart.
    static void CheckCreateChart(const TAnalog& AnalogInfo, const QString& FormulaValue,
                                 const QString& FormulaAngle);

    // The steps of CreateSavedChart, for a caller that computes each chart off its own thread.
    //
    // Takes the ChartCreate lines of the file (or Ini) in file order, at most MaxSavedCharts of them (a
    // plain message tells when more were left); none from a file written for another encoding.
    void BeginSavedCharts(TIniFile* Ini);
    bool SavedChartsLeft() const { return fSavedNext < fSavedLines.size(); }
    // Takes the next line: true with Job ready to compute, its view added (fAddNewCht) and the saved
    // visibility applied to it; false after the messages when that chart cannot be created. An error of the
    // template's own is shown as an error box and ends the re-creation.
    bool NextSavedChart(TSavedChartJob& Job);

    // One ChartCreate line; false after the plain message when its section or keys are missing or empty,
    // or the chart's name is one the file could not give back.
    bool ReadSavedChart(TIniFile* Ini, const QString& Key, const QString& Section, TSavedChart& Chart);
    // Fills fAChartAr for ChartsNameAr; false after the message when a source is missing. Raises
    // "Массив исходных графиков не заполнен" for no source names.
    bool PrepareSavedChart(const QStringList& ChartsNameAr);
    // The first view in load order named exactly ChartName; -1 when none.
    int FindChart(const QString& ChartName) const;
    // The first view of Views named exactly Name, else the first whose name without the blanks around it
    // is Name without them (files keep no blanks around their values); -1 when none.
    static int FindChart(const TAnalogViewList& Views, const QString& Name);

private:
    void Show(const TChartMessage& Message);
    QString ForeignEncoding(const TIniFile* Ini) const;
    // The file is the record's: not written for another encoding.
    bool Fits(const TIniFile* Ini) const { return ForeignEncoding(Ini).isEmpty(); }
    void WriteView(TIniFile* Ini, const QString& Section, const QStringList& Names);

    // Computes a chart whose view was added, on this thread, and ends it: its boxes go to OnMessage, the
    // view keeps the chart or goes.
    bool ComputeNow(TNewChartView& View, const TAnalog& Analog, const TAChartAr& Sources,
                    const QString& FormulaValue, const QString& FormulaAngle);

    QString fFileName;
    std::unique_ptr<TIniFile> fIni;
    std::optional<TEncoding> fEncoding;
    TIniFile* fSavedIni = nullptr;
    QList<QPair<QString, QString>> fSavedLines;
    qsizetype fSavedNext = 0;
};
