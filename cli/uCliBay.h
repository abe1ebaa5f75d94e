#pragma once
// What the fault analysis commands share: the bay named on the command line, its side, complex options,
// and phasors written as JSON.

#include "uBays.h"
#include "uCliCommon.h"
#include "uLoops.h"
#include "uPhasors.h"

#include <memory>
#include <optional>

// "ua", "ub", "uc", "ia", "ib", "ic", "in", "bay", "side", for a command's value options.
QStringList BayOptions();
// The usage text of the channel options.
QString BayUsage();

// The bay that the options give: --bay K, the K-th of the record's bays (those of its template file, else
// those found), then each of --ua … --in, the first analog channel with that name ("Нет канала с именем "
// + name). Raises EUsage when neither is given.
TBay CliBay(const TCliArgs& Args, const TCfgFile& Cfg);
// A record read with its rows (as LoadRecord reads it), the bay the options give (CliBay) and the reader of
// its phasors on the side they give (CliSide).
struct TCliBayRecord {
    explicit TCliBayRecord(const TCliArgs& Args);
    TCfgFile Cfg;
    TSampleStore Store;
    TBay Bay;
    std::unique_ptr<TBayReader> Reader;
};

// --side primary|secondary; else the bay's own side with --bay, as recorded without it.
TSide CliSide(const TCliArgs& Args, const TBay& Bay);
// "RE,IM" with '.' decimals; raises EUsage otherwise.
TPhasor CliPhasor(const TCliArgs& Args, const QString& Name);
// The line data: the bay's with --bay, replaced by --length, --z1, --z0 and --k0 where given.
TLineData CliLine(const TCliArgs& Args, const TBay& Bay);

// --loop AB|BC|CA|AG|BG|CG (EUsage otherwise); raises "Для петли … не заданы каналы: …" when the bay
// lacks one of the loop's channels.
TLoop CliLoop(const TCliArgs& Args, const TBay& Bay);
void CheckLoopChannels(const TBay& Bay, TLoop Loop);

// {"value", "angle"}: the modulus and the angle in [0, 360) (null for the zero phasor); both null without
// a phasor.
void WritePhasor(TJsonWriter& Json, const char* Key, const std::optional<TPhasor>& X);
// [re, im], or null without a value.
void WritePair(TJsonWriter& Json, const char* Key, const std::optional<TPhasor>& X);
