#pragma once
// The record's channel views as the template and the formulas see them. The program's analog and digital
// lists provide them over their frames, the command line over a record it read; so both run one code.

#include "uGlobal.h"
#include "uSourceChart.h"

#include <QString>

#include <functional>
#include <memory>

// The record's analog views in load order, computed charts included (in the program: TAFrameList).
class TAnalogViewList {
public:
    virtual ~TAnalogViewList() = default;
    virtual int Count() const = 0;
    virtual const TAnalog& Info(int Index) const = 0;
    virtual bool Visible(int Index) const = 0;
    virtual void SetVisible(int Index, bool Value) = 0;
    // Around a run of SetVisible calls: the list's layout is suspended in between.
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}
    // View Index as a formula reads it; nullptr while it holds no samples.
    virtual std::shared_ptr<const TSourceChart> Source(int Index) const = 0;
};

// The record's digital strips in load order (in the program: the strips of TDFrameList).
class TDigitalViewList {
public:
    virtual ~TDigitalViewList() = default;
    virtual int Count() const = 0;
    // The channel name (ch_id) of strip Index.
    virtual QString Name(int Index) const = 0;
    virtual bool Visible(int Index) const = 0;
    virtual void SetVisible(int Index, bool Value) = 0;
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}
};

// A box for the user, in the order the work met it.
struct TChartMessage {
    enum TIcon { miNone, miWarning, miError };
    TIcon Icon = miNone;
    // Empty for a plain message: the program's name is the caption.
    QString Caption;
    QString Text;
    bool operator==(const TChartMessage&) const = default;
};
using TShowMessage = std::function<void(const TChartMessage& Message)>;

// What the add-chart callback gives: the new view of a computed chart, already in the record's analog list.
class TNewChartView {
public:
    virtual ~TNewChartView() = default;
    // Filled by the evaluation.
    TComputedChart Data;
    // The evaluation ended. A failed chart is removed from the list again (the view may then be gone).
    virtual void Finish(bool Created) = 0;
};

// The add-chart callback (the document's AddNewChtFrame): nullptr when no view could be added.
using TAddNewCht = std::function<TNewChartView*(const TAnalog& Analog)>;
