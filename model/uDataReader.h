#pragma once
// Reads the rows of an ASCII COMTRADE data file into the record's column store.

#include "uGlobal.h"
#include "uSampleStore.h"
#include "uTimeBase.h"

#include <QString>

#include <cstdint>
#include <functional>

// Called on the calling thread while rows are read, with the number of rows read so far; returning false
// cancels the load, which then ends in EAbort.
using TOnProcess = std::function<bool(std::uint32_t RowsRead)>;

struct TReadOptions {
    // Worker threads; 0 takes the number of processor cores.
    int Threads = 0;
    // Decimal separator of the user's locale, used for digital values other than a plain 0 or 1.
    char DigitalDecimalSeparator = '.';
    // How often OnProcess is called.
    int ProgressIntervalMs = 40;
    // Size of the row-aligned pieces the file is split into for the workers.
    std::uint64_t ChunkBytes = 8 << 20;
    // No row of numbers comes near this length: a longer "line" (a binary or broken file) is reported as
    // a bad row instead of being read whole into memory.
    std::size_t MaxLineBytes = 64 << 20;
};

// Reads exactly Cfg.endsamp rows of DatPath. Row times come from TimeBase.GetRateTime; analog raw values
// go into the columns with their valid range applied; digital values must be 0 or 1. Raises Exception with
// the message for the first bad row in file order, or for a file that cannot be read.
void ReadDataFile(const QString& DatPath, const TCfgFile& Cfg, const TRateTime& TimeBase, TSampleStore& Store,
                  const TOnProcess& OnProcess = {}, const TReadOptions& Options = {});
