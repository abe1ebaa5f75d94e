/*
 * Writes the CSV table. The header is built once as text and written as UTF-8. WriteRows then has
 * pieces of rows formatted on several threads and writes them in order. Each piece reads its rows
 * a block at a time from the columns (raw integers or doubles, gap flags per channel, and the
 * digital states through TDigitalWords) and formats every row into a buffer sized for the longest
 * possible row.
 */
#include "uCsvWriter.h"

#include "uExportText.h"

#include <algorithm>
#include <cstring>

namespace {

// Rows of values per channel taken from the columns at a time: they stay in the processor's cache.
constexpr std::size_t Block = 512;

} // namespace

// Quotes only when needed: with ';' as separator the text a;b is written as "a;b" in quotes, and
// a"b is written as "a""b".
QString CsvField(const QString& Text, QChar Separator) {
    if (!Text.contains(Separator) && !Text.contains(u'"') && !Text.contains(u'\r') && !Text.contains(u'\n'))
        return Text;
    QString quoted = Text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// The separator is written as a single char, so it must be ASCII. It must also differ from the
// decimal mark, else 1,5 would read as two fields. It may not be a control character other than
// tab, a letter or digit, a quote, a sign or a dot.
void CheckCsvDialect(QChar Separator, QChar Decimal) {
    if (Decimal != u'.' && Decimal != u',')
        throw Exception(QStringLiteral("Десятичным знаком может быть только точка или запятая."));
    const char16_t s = Separator.unicode();
    if (s == Decimal.unicode() || s >= 128 || (s < 32 && s != u'\t') || QChar(s).isLetterOrNumber() ||
        s == u'"' || s == u'-' || s == u'+' || s == u'.')
        throw Exception(
            QStringLiteral("Разделитель полей «%1» нельзя использовать вместе с десятичным знаком «%2».")
                .arg(Separator, Decimal));
}

void WriteCsv(TOutputFile& File, const TExportSource& Source, const TExportOptions& Options,
              const TExportProgress& Progress) {
    const char sep = static_cast<char>(Options.Separator.unicode());
    const char dec = static_cast<char>(Options.Decimal.unicode());

    QString header = QStringLiteral("\uFEFF") + CsvField(QStringLiteral("Время, мс"), Options.Separator);
    for (const TExportAnalog& ch : Source.Analog) {
        const QString name =
            ch.Info.uu.isEmpty() ? ch.Info.ch_id : ch.Info.ch_id + QStringLiteral(", ") + ch.Info.uu;
        header += Options.Separator + CsvField(name, Options.Separator);
    }
    for (const TExportDigital& ch : Source.Digital)
        header += Options.Separator + CsvField(ch.Info.ch_id, Options.Separator);
    header += QStringLiteral("\r\n");
    File.Write(header.toUtf8().toStdString());

    const std::size_t analogs = Source.Analog.size(), digitals = Source.Digital.size();
    // An upper bound on one row: 24 bytes for the time, a separator and the longest general number
    // per analog channel, a separator and a digit per digital one, and CR LF. Buffers sized by it
    // need no room checks while formatting.
    const std::size_t maxRow = 24 + analogs * (MaxGeneralChars + 1) + digitals * 2 + 2;
    // Pieces of about 4 MiB, kept between 64 and 65536 rows: 8 digital channels alone make 42
    // bytes a row, and 4194304 / 42 = 99864 is clamped to 65536.
    const std::size_t pieceRows = std::clamp<std::size_t>((4u << 20) / maxRow, 64, 1u << 16);
    // Channels of whole raw values times a decimal step (the usual recorder's) are written from the raw
    // values by integer arithmetic, with the very digits the general format gives.
    std::vector<std::optional<TDecimalStep>> steps(analogs);
    for (std::size_t c = 0; c < analogs; ++c) {
        const TAnalogColumn& column = *Source.Analog[c].Column;
        if (column.IsInteger() && column.B() == 0) steps[c] = DecimalStep(column.A());
    }
    WriteRows(
        File, Source.Count, pieceRows, Options.Threads,
        [&](std::size_t From, std::size_t To, std::string& Out) -> std::size_t {
            // Fresh buffers per piece, one block per channel side by side, so pieces on different
            // threads share only the read-only source.
            std::vector<double> values(analogs * Block);
            std::vector<std::uint8_t> gaps(analogs * Block);
            std::vector<std::int32_t> raws(analogs * Block);
            TDigitalWords digital(Source.Digital, Source.First + From);
            if (Out.size() < (To - From) * maxRow) Out.resize((To - From) * maxRow);
            char* p = Out.data();
            for (std::size_t b = From; b < To; b += Block) {
                const std::size_t n = std::min(Block, To - b), row0 = Source.First + b;
                for (std::size_t c = 0; c < analogs; ++c) {
                    const TAnalogColumn& column = *Source.Analog[c].Column;
                    if (steps[c])
                        RawIntegers(column, row0, n, &raws[c * Block]);
                    else
                        column.Values(row0, row0 + n, &values[c * Block]);
                    std::uint8_t* g = &gaps[c * Block];
                    if (column.GapCount() == 0)
                        std::memset(g, 0, n);
                    else
                        for (std::size_t k = 0; k < n; ++k) g[k] = column.IsGap(row0 + k);
                }
                // Must precede the block's n Next calls, which yield the packed states row by row.
                digital.Block(n);
                for (std::size_t k = 0; k < n; ++k) {
                    p = WriteMs(p, Source.Time[row0 + k], dec);
                    for (std::size_t c = 0; c < analogs; ++c) {
                        *p++ = sep;
                        const std::size_t i = c * Block + k;
                        // A gap leaves an empty field, its separator already written.
                        if (gaps[i]) continue;
                        p = steps[c] ? WriteStepped(p, raws[i], *steps[c], dec)
                                     : WriteGeneral(p, values[i], dec);
                    }
                    const std::uint16_t* words = digital.Next();
                    for (std::size_t d = 0; d < digitals; ++d) {
                        *p++ = sep;
                        *p++ = static_cast<char>('0' + TDigitalWords::Bit(words, d));
                    }
                    *p++ = '\r';
                    *p++ = '\n';
                }
            }
            return static_cast<std::size_t>(p - Out.data());
        },
        Progress);
}
