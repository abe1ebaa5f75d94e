#pragma once
// The CSV table of an export: UTF-8 with a byte-order mark (spreadsheets then read Cyrillic names), a
// header of "Время, мс" and one column per channel ("ch_id, uu" for analog ones), then one row per
// sample: the time in ms from the trigger (exactly), the values as the charts hold them in the program's
// general format (up to 15 significant digits, as the readout shows them), digital states as 0 or 1; a gap
// is an empty field.

#include "uExport.h"

class TOutputFile;

// A field as RFC 4180 wants it: in double quotes, inner quotes doubled, when it holds the separator, a
// quote or a line break.
QString CsvField(const QString& Text, QChar Separator);

// Raises the message for a separator or decimal mark that would make the table unreadable.
void CheckCsvDialect(QChar Separator, QChar Decimal);

// Writes the table into File (not committed).
void WriteCsv(TOutputFile& File, const TExportSource& Source, const TExportOptions& Options,
              const TExportProgress& Progress);
