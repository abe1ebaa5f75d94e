#pragma once
// A new COMTRADE 1999 record of the chosen channels and rows: the .cfg text and the .dat rows, ASCII (read
// back by the program's standard reading) or BINARY (read back by extended reading), with the same rows,
// row times and values.
//
// Values: a channel's raw values are written as they are whenever the written limits keep every gap a gap
// and every value a value (ASCII), or when they fit 16 bits after an offset that b takes over (BINARY);
// otherwise ASCII writes the values themselves (a = 1 or a power of ten) and BINARY spreads the values'
// range over 16 bits, which is reported as a coarser step. A gap without a raw value of its own is written
// just above the limits (ASCII) or as -32768 (BINARY).
//
// Times: the rate lines of the span (only one for ASCII) when the reading places every row exactly where
// the record has it, else time stamps in µs from the first date. Both readings put the first date before
// the trigger, and the standard one knows it to the millisecond only; the first date is chosen to suit,
// and the plan is checked by reading the written configuration back through the program's own time base.

#include "uExport.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

class TOutputFile;

struct TAnalogPlan {
    enum class TMode : std::uint8_t {
        Raw,      // ASCII: the raw values as they are
        Value,    // ASCII: value / Scale
        Shift,    // BINARY: raw - Offset in 16 bits
        Quantize, // BINARY: the values' range spread over 16 bits
    };
    TMode Mode = TMode::Raw;
    double a = 1.0, b = 0.0;
    std::int32_t min = 0, max = 0;
    std::int64_t Offset = 0;
    double Scale = 1.0;
    // ASCII: what a gap without a raw value of its own is written as.
    double GapRaw = 0.0;
};

struct TTimingPlan {
    // The rate lines; with time stamps one line of rate 0.
    std::vector<TRate> Rates;
    bool Stamps = false;
    // µs from the written first date to the trigger.
    std::int64_t BefoUs = 0;
    // µs per unit of the written time stamps (timemult): 1 unless the span is too long for 32 bits.
    std::int64_t StampUnits = 1;
    double timemult = 1.0;
};

struct TComTradePlan {
    bool Binary = false;
    QByteArray Cfg; // the .cfg bytes in the names' code page
    std::vector<TAnalogPlan> Analog;
    TTimingPlan Timing;
    QStringList Warnings;
};

// Raises the message for a text the configuration file cannot hold in Encoding (naming its channel).
void CheckComTradeNames(const TExportSource& Source, TEncoding Encoding);

// How each channel and the times are written, and the configuration file.
TComTradePlan PlanComTrade(const TExportSource& Source, bool Binary, TEncoding Encoding, int Threads = 0);

// Writes the data rows into Dat (not committed).
void WriteComTradeData(TOutputFile& Dat, const TExportSource& Source, const TComTradePlan& Plan, int Threads,
                       const TExportProgress& Progress);
