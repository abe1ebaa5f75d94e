#pragma once
// Taking a part of a record out: chosen channels over a span of rows, written as a CSV table or as a new
// COMTRADE 1999 record (ASCII or BINARY) that the program reads back with the same rows, times and values.
// No windows: the export dialog and wavelook-cli export both call ExportRecord.

#include "uComTradeFile.h"
#include "uGlobal.h"
#include "uSampleStore.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// One analog channel to write: its description (name, units, ratios) and its samples. A computed chart is
// one too; its column holds the computed values.
struct TExportAnalog {
    TAnalog Info;
    const TAnalogColumn* Column = nullptr;
    bool Computed = false;
};

struct TExportDigital {
    TDigital Info;
    const TDigitalColumn* Column = nullptr;
};

// What to write: rows [First, First + Count) of a record read into a store, and the channels in the
// order they are written. The record's configuration gives the station, the device, the frequency, the
// trigger and the rates.
struct TExportSource {
    const TCfgFile* Cfg = nullptr;
    const std::int32_t* Time = nullptr; // the store's row times, µs from the trigger
    bool TimeSorted = true;
    std::size_t First = 0;
    std::size_t Count = 0;
    std::vector<TExportAnalog> Analog;
    std::vector<TExportDigital> Digital;
    // The record's own files: never written over. A .hdr among them is copied beside a new record.
    QStringList RecordFiles;
    QString HdrPath;
};

// Every channel and row of a record read into Store, whose files are BasePath + ".cfg", ".dat", ….
TExportSource ExportSourceOf(const QString& BasePath, const TCfgFile& Cfg, const TSampleStore& Store);

// The rows whose time lies in [FromMs, ToMs] (ms from the trigger, both ends included): for times in
// file order that never decrease exactly those, otherwise those from the first such row to the last.
struct TRowSpan {
    std::size_t First = 0;
    std::size_t Count = 0;
};
TRowSpan RowsInSpan(const std::int32_t* Time, std::size_t Rows, bool Sorted, double FromMs, double ToMs);

enum class TExportFormat { CSV, ComTradeAscii, ComTradeBinary };

struct TExportOptions {
    TExportFormat Format = TExportFormat::CSV;
    // The .csv file, or the .cfg of a new record (its .dat and .hdr take the same name).
    QString OutPath;
    // CSV: the field separator and the decimal mark ("; and ," for a Russian spreadsheet).
    QChar Separator = u';';
    QChar Decimal = u',';
    // COMTRADE: the code page of the names in the .cfg (Windows, CP866 or UTF-8).
    TEncoding NamesEncoding = TEncoding::Windows;
    // Worker threads formatting the rows; 0 takes one per core.
    int Threads = 0;
};

struct TExportResult {
    std::size_t Rows = 0;
    std::size_t Channels = 0;
    QStringList Files;
    // Channels whose values could be kept only with a coarser step (16-bit BINARY).
    QStringList Warnings;
};

// Called on the calling thread with the rows written so far; false cancels the export (EAbort).
using TExportProgress = std::function<bool(std::uint64_t RowsDone)>;

// The files ExportRecord writes, for asking before existing ones are replaced.
QStringList ExportFiles(const TExportSource& Source, const TExportOptions& Options);

// Checks what Source and Options ask for and raises the message for the user when it cannot be written:
// no channel, no row, a name that the code page cannot hold or that breaks the configuration's lines, a
// bad CSV dialect, an output file that is one of the record's own.
void CheckExport(const TExportSource& Source, const TExportOptions& Options);

// Writes every file or none: each is written under a temporary name and renamed into place only when all
// are complete. A failure raises its message (naming the file); a cancel raises EAbort. Existing files are
// replaced without asking.
TExportResult ExportRecord(const TExportSource& Source, const TExportOptions& Options,
                           const TExportProgress& Progress = {});
