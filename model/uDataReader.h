#pragma once
// Reads the rows of an ASCII COMTRADE data file into the record's column store.

#include "uGlobal.h"
#include "uSampleStore.h"
#include "uTimeBase.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

// Lets tests watch and disturb a load; nothing in normal use.
struct TReadProbe {
    // Bytes read by the scans that run before the rows are parsed (line separator, row counting).
    std::atomic<std::uint64_t> PreScanBytes{0};
    // Runs on the calling thread after the rows were counted, before they are parsed.
    std::function<void()> AfterCount;
};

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
    // The bytes of DatPath that hold the rows: all of a .dat file, the data section of a .cff.
    std::uint64_t DataOffset = 0;
    std::uint64_t DataLength = UINT64_MAX;
    // The number of the section's first line in its file, for the line numbers of row messages.
    std::uint64_t DataFirstLine = 1;
    TReadProbe* Probe = nullptr;
};

// Reads exactly Cfg.endsamp rows of DatPath. Row times come from TimeBase.GetRateTime; analog raw values
// go into the columns with their valid range applied; digital values must be 0 or 1. Raises Exception with
// the message for the first bad row in file order, for a file that cannot be read or is no regular file,
// and for a file that changed while it was read (as for a short file); the store is then left empty. Every
// scan can be cancelled through OnProcess; those before the parse read the file about once.
//
// A configuration read with extended reading (Cfg.Extended, TimeBase made by CreateRateSegments) reads
// every row the file holds, fewer or more than endsamp, in the data file type Cfg names: text rows whose
// empty fields are missing values, or binary rows (sample number, time stamp, values, status words of 16
// channels) whose values -32768, -2147483648 or NaN are missing; a missing value is a gap. Trailing blank
// lines and SUB bytes of a text file are not rows. A row whose time leaves the 32-bit range of the store
// is refused with its own message. Blank lines between rows and values with a unicode minus are read too,
// and rows timed by rate count from the first row's sample number as the standard reading counts them.
// Returns the reading report of the rows (empty for a file read as written).
//
// In extended reading every row message names the row's line in the file: "… (строка файла N)"; the
// standard reading keeps its messages exactly.
QStringList ReadDataFile(const QString& DatPath, const TCfgFile& Cfg, const TRateTime& TimeBase,
                         TSampleStore& Store, const TOnProcess& OnProcess = {},
                         const TReadOptions& Options = {});
