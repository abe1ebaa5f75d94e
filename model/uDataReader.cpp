#include "uDataReader.h"

#include "uFileRead.h"
#include "uFormat.h"
#include "uParallel.h"
#include "uRecordReport.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

namespace {

const QString FieldCountMessage =
    QStringLiteral("Длина строки данных не соответствует кол-ву каналов. Номер строки: ");
const QString RowParseMessage = QStringLiteral("Ошибка разбора строки данных: ");
const QString TimeRangeMessage =
    QStringLiteral("Время отсчёта вне допустимого диапазона (не дальше 35 минут от момента пуска). "
                   "Строка данных: %1");
const QString TooManyRowsMessage = QStringLiteral("Слишком много строк данных: %1");

// An extended reading's row message names the line of the file too: the sample number alone does not find
// a row that has none, or a row among blank lines.
QString AtLine(const QString& Message, std::uint64_t Line) {
    return Message + (Message.endsWith(u' ') ? QString() : QStringLiteral(" ")) +
           QStringLiteral("(строка файла %1)").arg(Line);
}

constexpr std::size_t BlockSize = 1 << 20;

// Per digital channel whether it has a strip (and so must hold 0 or 1).
std::vector<std::uint8_t> DigitalStrips(const TCfgFile& Cfg, std::size_t D) {
    std::vector<std::uint8_t> strips(D, 1);
    for (std::size_t d = 0; d < D && d < Cfg.DigitalChanal.size(); ++d)
        strips[d] = HasDigitalStrip(Cfg.DigitalChanal[d].ch_id);
    return strips;
}

// The bytes [Offset, Offset + Length) of a regular file, read by position.
class TDataFile {
public:
    TDataFile(const QString& Path, std::uint64_t Offset, std::uint64_t Length) : fPath(Path), fBase(Offset) {
        QString reason;
        fFd = OpenRegularFile(Path, reason);
        if (fFd < 0) Fail(reason);
        fFileSize = CurrentSize();
        fSize = Offset < fFileSize ? std::min(Length, fFileSize - Offset) : 0;
    }
    ~TDataFile() {
        if (fFd >= 0) ::close(fFd);
    }
    TDataFile(const TDataFile&) = delete;
    TDataFile& operator=(const TDataFile&) = delete;

    // The size of the bytes to read, when the file was opened.
    std::uint64_t Size() const { return fSize; }
    // The whole file's size now: another program may cut or extend the file while it is read.
    std::uint64_t CurrentSize() const {
        struct stat st {};
        if (::fstat(fFd, &st) != 0) Fail();
        return static_cast<std::uint64_t>(st.st_size);
    }
    bool Changed() const { return CurrentSize() != fFileSize; }

    // Reads up to Count bytes at Offset; fewer only at the end of the file.
    std::size_t Read(std::uint64_t Offset, char* Buffer, std::size_t Count) const {
        if (Offset >= fSize) return 0;
        Count = static_cast<std::size_t>(std::min<std::uint64_t>(Count, fSize - Offset));
        std::size_t done = 0;
        while (done < Count) {
            const ssize_t r =
                ::pread(fFd, Buffer + done, Count - done, static_cast<off_t>(fBase + Offset + done));
            if (r < 0) {
                if (errno == EINTR) continue;
                Fail();
            }
            if (r == 0) break;
            done += static_cast<std::size_t>(r);
        }
        return done;
    }

private:
    [[noreturn]] void Fail() const { Fail(QString::fromLocal8Bit(std::strerror(errno))); }
    [[noreturn]] void Fail(const QString& Reason) const {
        throw Exception(QStringLiteral("Ошибка чтения файла данных %1: %2").arg(fPath, Reason));
    }

    QString fPath;
    int fFd = -1;
    std::uint64_t fBase = 0;
    std::uint64_t fSize = 0;
    std::uint64_t fFileSize = 0;
};

// A stretch of the file scanned for line breaks before the parse.
struct TRange {
    std::uint64_t Begin = 0, End = 0;
    std::uint64_t Separators = 0;
    std::uint64_t First = UINT64_MAX; // offset of the first line break, if any
    char Last = 0;
    // Extended: blank lines ending in the range, counting the first as blank when the range begins it
    // with blanks (whether it is depends on the ranges before); whether that first line and the bytes
    // after the last line break are blank.
    std::uint64_t Blank = 0;
    bool FirstBlank = false;
    bool TailBlank = true;
};

struct TChunk {
    std::uint64_t Begin = 0, End = 0; // bytes
    std::uint64_t Rows = 0;
    std::uint64_t FirstRow = 0;
    std::uint64_t FirstLine = 0; // lines of the file before the chunk, blank ones too
    std::uint64_t Minus = 0;     // values written with a unicode minus sign
    // Results of the parse.
    std::vector<std::vector<std::uint32_t>> Gaps;    // per analog channel
    std::vector<std::vector<std::uint32_t>> Missing; // binary: the gaps that are marked missing
    std::vector<bool> Switched;                      // analog channels this chunk wrote as doubles
    std::vector<std::uint8_t> DigitalFirst, DigitalLast;
    std::vector<std::vector<std::uint32_t>> Changes; // per digital channel
    std::optional<std::uint64_t> ErrorRow;
    std::uint64_t ErrorLine = 0; // of the file, from 1
    QString ErrorMessage;
    bool TimeError = false; // the error is a time outside the store's range
};

enum TRowResult { rrOk, rrBad, rrTime };

// Missing values of extended reading: blank text fields.
inline bool Blank(const char* b, const char* e) {
    while (b < e && (*b == ' ' || *b == '\t')) ++b;
    return b == e;
}

// Bytes of a blank line between rows (a line break of the other kind too).
inline bool BlankByte(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

inline bool BlankLine(const char* b, const char* e) {
    while (b < e && BlankByte(*b)) ++b;
    return b == e;
}

// Extended: a number whose minus sign is a unicode character, as texts copied from documents have it.
bool TryParseUnicodeMinus(const char* b, const char* e, double& Value) {
    while (b < e && (*b == ' ' || *b == '\t')) ++b;
    const int k = UnicodeMinusBytes(b, e);
    if (k == 0 || b + k == e || b[k] == '-' || b[k] == '+' || !TryParseReal(b + k, e, '.', Value))
        return false;
    Value = -Value;
    return true;
}

template <typename T> inline T Load(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

class TReader {
public:
    TReader(const TDataFile& File, const TCfgFile& Cfg, const TRateTime& TimeBase, TSampleStore& Store,
            const TReadOptions& Options)
        : fFile(File), fCfg(Cfg), fTimeBase(TimeBase), fStore(Store), fOptions(Options), fA(Cfg.a), fD(Cfg.D),
          fExtended(Cfg.Extended && TimeBase.Extended()), fEnd(File.Size()) {}

    void Run(const TOnProcess& OnProcess);
    // What was tolerated while the rows were read.
    TToleranceReport Report;

private:
    void RunBinary(const std::function<void()>& Tick, const TOnProcess& OnProcess);
    void ParseBinaryChunk(TChunk& Chunk);
    template <typename T>
    void DecodeAnalog(const char* Rows, std::size_t Count, std::uint64_t Row0, std::size_t Channel,
                      TChunk& Chunk);
    // Puts the chunks' gaps and digital changes into the store.
    void Assemble(const std::vector<std::size_t>& Work);
    // Extended text: the end of the rows, before trailing blank lines and SUB or NUL padding (counted in
    // Padding).
    std::uint64_t TrimmedEnd(std::uint64_t& Padding) const;
    // Extended: notes on the rows read against what the configuration counts.
    void NoteRowCount(std::uint64_t Rows);
    void FindLineSeparator(const std::function<void()>& Tick);
    void ScanRange(TRange& Range) const;
    // Extended: counts the line breaks of Bytes into Range and, among the lines they end, the blank ones.
    void CountBlankLines(TRange& Range, const char* Bytes, std::size_t Count) const;
    // Extended: the first row's sample number, from which times count as the standard reading counts them.
    void SetSampleOrigin();
    void CountPreScan(std::size_t Bytes) const {
        if (fOptions.Probe) fOptions.Probe->PreScanBytes.fetch_add(Bytes, std::memory_order_relaxed);
    }
    void ParseChunk(TChunk& Chunk);
    void PublishError(std::uint64_t Row);
    template <bool Extended>
    TRowResult ParseRow(const char* b, const char* e, std::uint64_t Row, TChunk& Chunk,
                        std::vector<std::uint8_t>& UseDouble, std::vector<std::uint8_t>& Current);
    // Fills the chunk's error for a bad row; TooLong: the line was cut off unread.
    void RowError(const char* b, const char* e, std::uint64_t Row, std::uint64_t Line, TChunk& Chunk,
                  bool TooLong = false) const;
    // The number of a line of the file (0-based index among the data lines) as the user counts it.
    std::uint64_t FileLine(std::uint64_t Index) const { return Index + fOptions.DataFirstLine; }
    double* SwitchToDouble(std::size_t Channel, std::uint64_t FromRow, std::uint64_t ToRow);

    const TDataFile& fFile;
    const TCfgFile& fCfg;
    TRateTime fTimeBase; // a copy: the reader sets where extended reading's times start
    TSampleStore& fStore;
    TReadOptions fOptions;
    const std::size_t fA, fD;
    // A digital channel without a strip takes any number in its column.
    const std::vector<std::uint8_t> fStrip = DigitalStrips(fCfg, fD);
    const bool fExtended;
    std::uint64_t fEnd;       // of the rows within the file's bytes
    std::size_t fRowSize = 0; // binary
    char fSep = '\n';
    std::uint64_t fRows = 0;
    std::vector<TChunk> fChunks;
    std::atomic<std::uint64_t> fRowsDone{0};
    std::atomic<bool> fCancel{false};
    std::atomic<std::uint64_t> fFirstErrorRow{UINT64_MAX};
    bool fFirstLineTooLong = false; // no line break in the first MaxLineBytes + 1 bytes (or the file)
    std::mutex fSwitchMutex;
};

void TReader::FindLineSeparator(const std::function<void()>& Tick) {
    // The first line break decides; a first line longer than any row is reported by the parse, so the
    // search never reads past that length (a file without line breaks is not read twice for it).
    const std::uint64_t limit = std::min<std::uint64_t>(fEnd, fOptions.MaxLineBytes + 1);
    std::vector<char> buf(64 * 1024);
    auto last = std::chrono::steady_clock::now();
    std::uint64_t off = 0;
    for (; off < limit && !fCancel.load(); off += buf.size()) {
        const std::size_t n = fFile.Read(off, buf.data(), buf.size());
        CountPreScan(n);
        for (std::size_t i = 0; i < n; ++i) {
            if (buf[i] == '\n') return;
            if (buf[i] == '\r') {
                char next = 0;
                if (i + 1 < n)
                    next = buf[i + 1];
                else
                    fFile.Read(off + n, &next, 1);
                if (next != '\n') fSep = '\r';
                return;
            }
        }
        if (n < buf.size()) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - last >= std::chrono::milliseconds(fOptions.ProgressIntervalMs)) {
            last = now;
            Tick();
        }
    }
    // Read to the limit without a break: the first line is the whole file or longer than any row.
    fFirstLineTooLong = off >= limit;
}

void TReader::ScanRange(TRange& Range) const {
    // A small file's range needs no block of full size.
    std::vector<char> buf(
        static_cast<std::size_t>(std::clamp<std::uint64_t>(Range.End - Range.Begin, 1, BlockSize)));
    for (std::uint64_t off = Range.Begin; off < Range.End && !fCancel.load(std::memory_order_relaxed);) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), Range.End - off));
        const std::size_t n = fFile.Read(off, buf.data(), want);
        if (n == 0) break;
        CountPreScan(n);
        if (Range.First == UINT64_MAX)
            if (const void* p = std::memchr(buf.data(), fSep, n))
                Range.First = off + static_cast<std::uint64_t>(static_cast<const char*>(p) - buf.data());
        if (fExtended)
            CountBlankLines(Range, buf.data(), n);
        else
            Range.Separators += static_cast<std::uint64_t>(std::count(buf.data(), buf.data() + n, fSep));
        Range.Last = buf[n - 1];
        off += n;
    }
}

void TReader::CountBlankLines(TRange& Range, const char* p, std::size_t n) const {
    // Line by line: the bytes after a line break are looked at only while they are blank, so a row costs
    // one search for its end, as counting the breaks does.
    const char* const end = p + n;
    bool& blank = Range.TailBlank; // the line being read has only blanks so far
    while (p < end) {
        if (blank) {
            while (p < end && *p != fSep && BlankByte(*p)) ++p;
            if (p == end) break;
            if (*p == fSep) {
                if (Range.Separators == 0) Range.FirstBlank = true;
                ++Range.Blank;
                ++Range.Separators;
                ++p;
                continue;
            }
            blank = false;
        }
        const void* s = std::memchr(p, fSep, static_cast<std::size_t>(end - p));
        if (!s) break;
        ++Range.Separators;
        p = static_cast<const char*>(s) + 1;
        blank = true;
    }
}

void TReader::PublishError(std::uint64_t Row) {
    std::uint64_t seen = fFirstErrorRow.load();
    while (Row < seen && !fFirstErrorRow.compare_exchange_weak(seen, Row)) {
    }
}

double* TReader::SwitchToDouble(std::size_t Channel, std::uint64_t FromRow, std::uint64_t ToRow) {
    TAnalogColumn& column = fStore.Analog[Channel];
    double* raw64;
    {
        std::lock_guard lock(fSwitchMutex);
        column.AllocateRaw64();
        raw64 = column.Raw64();
    }
    const std::int32_t* raw32 = column.Raw32();
    for (std::uint64_t r = FromRow; r < ToRow; ++r) raw64[r] = raw32[r];
    return raw64;
}

void TReader::RowError(const char* b, const char* e, std::uint64_t Row, std::uint64_t Line, TChunk& Chunk,
                       bool TooLong) const {
    // Split as the rule says: n commas give n + 1 fields, an empty line none.
    std::size_t fields = b == e ? 0 : static_cast<std::size_t>(std::count(b, e, ',')) + 1;
    const char* comma = static_cast<const char*>(std::memchr(b, ',', static_cast<std::size_t>(e - b)));
    // Field 0 as written, but never more of it than a message box can show: a binary file's "field".
    const char* field0End = std::min(comma ? comma : e, b + std::min<std::ptrdiff_t>(e - b, 100));
    static thread_local QStringDecoder decoder("windows-1251");
    QString field0 = decoder.decode(QByteArrayView(b, field0End - b));
    // Line ends mixed in a file (a lone CR, then CR LF) leave a line-end character in the field.
    field0.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    Chunk.ErrorRow = Row;
    Chunk.ErrorLine = FileLine(Line);
    const QString message = (TooLong || fields != 2 + fA + fD ? FieldCountMessage : RowParseMessage) + field0;
    // The standard reading keeps its messages as they always were: scripts and users match them.
    Chunk.ErrorMessage = fExtended ? AtLine(message, Chunk.ErrorLine) : message;
}

inline bool FastInt(const char*& p, const char* e, std::int32_t& v) {
    const char* s = p;
    while (s < e && *s == ' ') ++s;
    bool negative = false;
    if (s < e && (*s == '-' || *s == '+')) negative = *s++ == '-';
    const char* d0 = s;
    std::uint64_t acc = 0;
    while (s < e && static_cast<unsigned>(*s - '0') < 10u && s - d0 < 10)
        acc = acc * 10 + static_cast<unsigned>(*s++ - '0');
    if (s == d0 || (s < e && *s != ',')) return false;
    if (acc > (negative ? 2147483648ull : 2147483647ull)) return false;
    v = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(acc))
                 : static_cast<std::int32_t>(acc);
    p = s;
    return true;
}

inline const char* FieldEnd(const char* p, const char* e) {
    const void* c = std::memchr(p, ',', static_cast<std::size_t>(e - p));
    return c ? static_cast<const char*>(c) : e;
}

template <bool Extended>
TRowResult TReader::ParseRow(const char* b, const char* e, std::uint64_t Row, TChunk& Chunk,
                             std::vector<std::uint8_t>& UseDouble, std::vector<std::uint8_t>& Current) {
    const char* p = b;
    if constexpr (Extended) {
        // Rows are placed by their position: the sample number is not read, the time stamp only when the
        // times come from it, and then it may be a real number or missing.
        p = FieldEnd(p, e);
        if (p == e) return rrBad;
        const char* f = FieldEnd(++p, e);
        double stamp = std::numeric_limits<double>::quiet_NaN();
        if (fTimeBase.UseStamps() && !Blank(p, f) && !TryParseReal(p, f, '.', stamp)) {
            if (!TryParseUnicodeMinus(p, f, stamp)) return rrBad;
            ++Chunk.Minus;
        }
        p = f;
        const std::optional<std::int32_t> t = fTimeBase.RowTime(Row, stamp);
        if (!t) return fTimeBase.UseStamps() && !(stamp >= 0) ? rrBad : rrTime;
        fStore.Time[Row] = *t;
    } else {
        std::int32_t n = 0, timestamp = 0;
        // Sample number and time stamp are integers.
        auto readInt = [&](std::int32_t& v) {
            if (FastInt(p, e, v)) return true;
            const char* f = FieldEnd(p, e);
            if (!TryParseInt(p, f, v)) return false;
            p = f;
            return true;
        };
        if (!readInt(n) || p == e) return rrBad;
        ++p;
        if (!readInt(timestamp)) return rrBad;
        std::int32_t t;
        try {
            t = fTimeBase.GetRateTime(timestamp, n);
        } catch (const Exception&) {
            return rrBad;
        }
        fStore.Time[Row] = t;
    }

    for (std::size_t c = 0; c < fA; ++c) {
        if (p == e) return rrBad;
        ++p;
        TAnalogColumn& column = fStore.Analog[c];
        std::int32_t iv;
        if (!UseDouble[c] && FastInt(p, e, iv)) {
            column.Raw32()[Row] = iv;
            if (iv < column.Min() || iv > column.Max())
                Chunk.Gaps[c].push_back(static_cast<std::uint32_t>(Row));
            continue;
        }
        const char* f = FieldEnd(p, e);
        double v;
        if (!TryParseReal(p, f, '.', v)) {
            if (!Extended) return rrBad;
            // Extended: an empty field is a missing value, a gap that holds NaN.
            if (Blank(p, f))
                v = std::numeric_limits<double>::quiet_NaN();
            else if (TryParseUnicodeMinus(p, f, v))
                ++Chunk.Minus;
            else
                return rrBad;
        }
        p = f;
        if (!UseDouble[c] && v >= -2147483648.0 && v <= 2147483647.0 &&
            v == static_cast<double>(static_cast<std::int32_t>(v))) {
            column.Raw32()[Row] = static_cast<std::int32_t>(v);
        } else {
            if (!UseDouble[c]) {
                SwitchToDouble(c, Chunk.FirstRow, Row);
                UseDouble[c] = 1;
                Chunk.Switched[c] = true;
            }
            column.Raw64()[Row] = v;
        }
        if (!column.InRange(v)) Chunk.Gaps[c].push_back(static_cast<std::uint32_t>(Row));
    }

    const bool first = Row == Chunk.FirstRow;
    for (std::size_t d = 0; d < fD; ++d) {
        if (p == e) return rrBad;
        ++p;
        std::uint8_t value;
        if (e - p >= 1 && (*p == '0' || *p == '1') && (e - p == 1 || p[1] == ',')) {
            value = static_cast<std::uint8_t>(*p - '0');
            ++p;
        } else {
            const char* f = FieldEnd(p, e);
            double v;
            if (Extended && Blank(p, f))
                v = 0.0; // a missing status reads as off
            else if (!TryParseReal(p, f, fOptions.DigitalDecimalSeparator, v) ||
                     (fStrip[d] && v != 0.0 && v != 1.0))
                return rrBad;
            value = v != 0.0;
            p = f;
        }
        if (first) {
            Chunk.DigitalFirst[d] = value;
        } else if (value != Current[d]) {
            Chunk.Changes[d].push_back(static_cast<std::uint32_t>(Row));
        }
        Current[d] = value;
    }
    // Extended: one more empty field at the end of the row.
    if (Extended && p < e && *p == ',' && Blank(p + 1, e)) return rrOk;
    return p == e ? rrOk : rrBad;
}

void TReader::ParseChunk(TChunk& Chunk) {
    Chunk.Gaps.assign(fA, {});
    Chunk.Switched.assign(fA, false);
    Chunk.DigitalFirst.assign(fD, 0);
    Chunk.Changes.assign(fD, {});
    // Each chunk switches a column to doubles on its own first fractional value; the rows other chunks
    // wrote as integers are carried over at the end.
    std::vector<std::uint8_t> useDouble(fA, 0), current(fD, 0);

    // The first block holds the whole chunk when it is small; a longer line grows it below.
    std::vector<char> buf(
        static_cast<std::size_t>(std::clamp<std::uint64_t>(Chunk.End - Chunk.Begin, 1, BlockSize)));
    std::size_t filled = 0;
    std::uint64_t off = Chunk.Begin;
    std::uint64_t row = Chunk.FirstRow;
    std::uint64_t line = Chunk.FirstLine;
    std::uint64_t reported = row;
    const std::uint64_t lastRow = std::min(fRows, Chunk.FirstRow + Chunk.Rows);
    bool atEnd = false;
    while (row < lastRow) {
        if (fCancel.load(std::memory_order_relaxed) || fFirstErrorRow.load(std::memory_order_relaxed) < row)
            return;
        if (!atEnd) {
            if (filled == buf.size()) {
                // A line longer than the block. No row of numbers comes near MaxLine: such a "line" is a
                // binary or broken file, reported without reading it all into memory.
                if (buf.size() >= fOptions.MaxLineBytes) {
                    RowError(buf.data(), buf.data() + filled, row, line, Chunk, true);
                    PublishError(row);
                    return;
                }
                buf.resize(buf.size() * 2);
            }
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(buf.size() - filled, Chunk.End - off));
            const std::size_t n = fFile.Read(off, buf.data() + filled, want);
            off += n;
            filled += n;
            atEnd = off >= Chunk.End || n < want;
        }
        const char* data = buf.data();
        std::size_t pos = 0;
        while (row < lastRow) {
            const void* sep = std::memchr(data + pos, fSep, filled - pos);
            const char* lineEnd;
            std::size_t next;
            if (sep) {
                lineEnd = static_cast<const char*>(sep);
                next = static_cast<std::size_t>(lineEnd - data) + 1;
            } else if (atEnd && pos < filled) {
                lineEnd = data + filled;
                next = filled;
            } else {
                break;
            }
            const char* lineBegin = data + pos;
            if (fSep == '\n' && lineEnd > lineBegin && lineEnd[-1] == '\r') --lineEnd;
            // Extended: blank lines between rows (some writers put one after every row) are no rows.
            if (fExtended && (lineBegin == lineEnd || BlankByte(*lineBegin)) &&
                BlankLine(lineBegin, lineEnd)) {
                pos = next;
                ++line;
                continue;
            }
            const TRowResult result =
                fExtended ? ParseRow<true>(lineBegin, lineEnd, row, Chunk, useDouble, current)
                          : ParseRow<false>(lineBegin, lineEnd, row, Chunk, useDouble, current);
            if (result != rrOk) {
                RowError(lineBegin, lineEnd, row, line, Chunk);
                if (result == rrTime)
                    Chunk.ErrorMessage = AtLine(TimeRangeMessage.arg(row + 1), Chunk.ErrorLine);
                Chunk.TimeError = result == rrTime;
                PublishError(row);
                return;
            }
            pos = next;
            ++row;
            ++line;
        }
        fRowsDone.fetch_add(row - reported, std::memory_order_relaxed);
        reported = row;
        std::memmove(buf.data(), buf.data() + pos, filled - pos);
        filled -= pos;
        if (atEnd && filled == 0) break;
    }
    if (row < lastRow) {
        // The file ended before the rows counted in it: it was cut while it was read. The rows that
        // were never read must not be shown; the load ends as for a short file.
        Chunk.ErrorRow = row;
        Chunk.ErrorMessage = FieldCountMessage;
        PublishError(row);
        return;
    }
    Chunk.DigitalLast = current;
    if (row == Chunk.FirstRow) Chunk.DigitalLast = Chunk.DigitalFirst;
}

std::uint64_t TReader::TrimmedEnd(std::uint64_t& Padding) const {
    std::uint64_t end = fFile.Size();
    Padding = 0;
    // Padding fills a block or so; gigabytes of zeros from a crashed recorder are no padding but a broken
    // file, reported by its first "row" without reading them all.
    constexpr std::uint64_t MaxPadding = 1 << 20;
    const std::uint64_t limit = end > MaxPadding ? end - MaxPadding : 0;
    std::vector<char> buf(64 * 1024);
    while (end > limit && !fCancel.load()) {
        const std::uint64_t from = std::max(limit, end > buf.size() ? end - buf.size() : 0);
        const std::size_t n = fFile.Read(from, buf.data(), static_cast<std::size_t>(end - from));
        CountPreScan(n);
        for (std::size_t i = n; i-- > 0; --end) {
            const char c = buf[i];
            if (c == '\x1a' || c == '\0')
                ++Padding;
            else if (!BlankByte(c))
                return end;
        }
        if (n == 0) break;
    }
    if (end > 0 && end == limit) {
        Padding = 0;
        return fFile.Size();
    }
    return end;
}

void TReader::Run(const TOnProcess& OnProcess) {
    const int threads = fOptions.Threads;
    auto tick = [&] {
        if (OnProcess &&
            !OnProcess(static_cast<std::uint32_t>(std::min<std::uint64_t>(fRowsDone.load(), UINT32_MAX))))
            fCancel.store(true);
    };
    if (fExtended && fCfg.DataType != TDataType::ASCII) return RunBinary(tick, OnProcess);

    if (fExtended) {
        std::uint64_t padding = 0;
        fEnd = TrimmedEnd(padding);
        if (padding > 0)
            Report.Add(QStringLiteral("В конце файла данных пропущено заполнение символами SUB или NUL (%1)")
                           .arg(Plural(padding, QStringLiteral("байт"), QStringLiteral("байта"),
                                       QStringLiteral("байт"))));
    }
    if (fCancel) throw EAbort();
    const std::uint64_t size = fEnd;
    FindLineSeparator(tick);
    if (fCancel) throw EAbort();
    // Ranges of a few megabytes, so two cores share the work evenly, are scanned for their line breaks
    // side by side. A chunk of rows starts after the first break of a range; a range without one joins
    // the chunk before it, so every byte is scanned once whatever the file holds.
    // The first row is longer than any row can be, and that is the error whatever follows: counting the
    // lines of what may be gigabytes of zeros from a crashed recorder would only delay it.
    const std::uint64_t count =
        fFirstLineTooLong
            ? 1
            : std::clamp<std::uint64_t>(size / std::max<std::uint64_t>(1, fOptions.ChunkBytes), 1, 4096);
    std::vector<TRange> ranges(count);
    for (std::uint64_t k = 0; k < count; ++k) {
        ranges[k].Begin = size * k / count;
        ranges[k].End = size * (k + 1) / count;
    }
    if (fFirstLineTooLong) {
        ranges[0].Separators = 0;
        ranges[0].Last = 0;
    } else {
        RunParallel(
            ranges.size(), threads, [&](std::size_t k) { ScanRange(ranges[k]); }, tick,
            fOptions.ProgressIntervalMs);
    }
    if (fCancel) throw EAbort();

    // Bounds[i]: where chunk i starts; Before[i]: the line breaks before it; BlankBefore[i]: the blank
    // lines among them (extended reading only counts them).
    std::vector<std::uint64_t> bounds{0}, before{0}, blankBefore{0};
    std::uint64_t breaks = ranges[0].Separators, blanks = ranges[0].Blank;
    bool blankCarry = ranges[0].TailBlank; // the bytes since the last line break are blank
    for (std::size_t k = 1; k < ranges.size(); ++k) {
        // The range's first line is blank when the range begins it with blanks after a blank start.
        const bool firstBlank = blankCarry && ranges[k].FirstBlank;
        if (ranges[k].First != UINT64_MAX && ranges[k].First + 1 < size) {
            bounds.push_back(ranges[k].First + 1);
            before.push_back(breaks + 1);
            blankBefore.push_back(blanks + (firstBlank ? 1 : 0));
        }
        breaks += ranges[k].Separators;
        if (ranges[k].Separators > 0) {
            blanks += ranges[k].Blank - (ranges[k].FirstBlank ? 1 : 0) + (firstBlank ? 1 : 0);
            blankCarry = ranges[k].TailBlank;
        } else {
            blankCarry = blankCarry && ranges[k].TailBlank;
        }
    }
    bounds.push_back(size);
    // An unterminated last line still counts (blank lines at the end are trimmed off before).
    before.push_back(breaks + (size > 0 && ranges.back().Last != fSep ? 1 : 0));
    blankBefore.push_back(blanks);
    std::uint64_t blankLines = blanks; // among the rows read: trailing ones are trimmed off before
    fChunks.resize(bounds.size() - 1);
    std::uint64_t lines = 0;
    for (std::size_t k = 0; k < fChunks.size(); ++k) {
        fChunks[k].Begin = bounds[k];
        fChunks[k].End = bounds[k + 1];
        fChunks[k].FirstLine = before[k];
        fChunks[k].Rows = (before[k + 1] - blankBefore[k + 1]) - (before[k] - blankBefore[k]);
        fChunks[k].FirstRow = lines;
        lines += fChunks[k].Rows;
    }
    if (fOptions.Probe && fOptions.Probe->AfterCount) fOptions.Probe->AfterCount();

    // Never more rows than the file holds, whatever the configuration claims; extended reading takes
    // every row there is.
    if (fExtended && lines > UINT32_MAX) throw Exception(TooManyRowsMessage.arg(lines));
    fRows = fExtended ? lines : std::min<std::uint64_t>(fCfg.endsamp, lines);
    fStore.Time = TColumnBuffer<std::int32_t>(fRows);
    for (TAnalogColumn& column : fStore.Analog) column.Allocate(fRows);
    if (fExtended) SetSampleOrigin();

    std::vector<std::size_t> work;
    for (std::size_t k = 0; k < fChunks.size(); ++k)
        if (fChunks[k].FirstRow < fRows) work.push_back(k);
    RunParallel(
        work.size(), threads, [&](std::size_t i) { ParseChunk(fChunks[work[i]]); }, tick,
        fOptions.ProgressIntervalMs);
    if (fCancel) throw EAbort();
    if (OnProcess) OnProcess(static_cast<std::uint32_t>(fRows));

    // A file cut or extended while it was read gives rows that do not belong together.
    if (fFile.Changed()) throw Exception(FieldCountMessage);
    for (std::size_t k : work) {
        const TChunk& chunk = fChunks[k];
        if (!chunk.ErrorRow) continue;
        // Extended: rows past those the configuration counts are read while they are rows; what follows
        // the first that is none (a footer, a signature) is no part of the record.
        if (!fExtended || chunk.TimeError || fCfg.endsamp == 0 || *chunk.ErrorRow < fCfg.endsamp)
            throw Exception(chunk.ErrorMessage);
        fRows = *chunk.ErrorRow;
        blankLines = chunk.ErrorLine - fOptions.DataFirstLine - fRows;
        Report.Add(
            QStringLiteral("Текст после строк данных пропущен (строка файла %1)").arg(chunk.ErrorLine));
        // The bad row may have noted a gap or a digital change before the field that failed.
        const auto past = [this](std::vector<std::uint32_t>& Rows) {
            std::erase_if(Rows, [this](std::uint32_t r) { return r >= fRows; });
        };
        std::for_each(fChunks[k].Gaps.begin(), fChunks[k].Gaps.end(), past);
        std::for_each(fChunks[k].Missing.begin(), fChunks[k].Missing.end(), past);
        std::for_each(fChunks[k].Changes.begin(), fChunks[k].Changes.end(), past);
        fStore.Time.Truncate(fRows);
        for (TAnalogColumn& column : fStore.Analog) column.Truncate(fRows);
        std::erase_if(work, [&](std::size_t w) { return fChunks[w].FirstRow >= fRows; });
        break;
    }
    // Past the end of the file a row reads as an empty line.
    if (!fExtended && fRows < fCfg.endsamp) throw Exception(FieldCountMessage);
    if (fExtended) {
        std::uint64_t minus = 0;
        for (std::size_t k : work) minus += fChunks[k].Minus;
        if (blankLines > 0)
            Report.Add(Plural(blankLines, QStringLiteral("Пропущена %1 пустая строка в файле данных"),
                              QStringLiteral("Пропущено %1 пустые строки в файле данных"),
                              QStringLiteral("Пропущено %1 пустых строк в файле данных")));
        if (minus > 0)
            Report.Add(QStringLiteral("Знак минус записан символом Юникода в файле данных (%1)")
                           .arg(Plural(minus, QStringLiteral("значение"), QStringLiteral("значения"),
                                       QStringLiteral("значений"))));
        NoteRowCount(fRows);
    }
    Assemble(work);
}

void TReader::Assemble(const std::vector<std::size_t>& Work) {
    const bool binary = fRowSize != 0;
    for (std::size_t c = 0; c < fA; ++c) {
        TAnalogColumn& column = fStore.Analog[c];
        std::vector<std::uint32_t> gaps;
        for (std::size_t k : Work)
            gaps.insert(gaps.end(), fChunks[k].Gaps[c].begin(), fChunks[k].Gaps[c].end());
        column.SetGaps(gaps);
        if (binary) {
            std::vector<std::uint32_t> missing;
            for (std::size_t k : Work)
                missing.insert(missing.end(), fChunks[k].Missing[c].begin(), fChunks[k].Missing[c].end());
            column.SetMissing(missing);
            continue;
        }
        if (column.IsInteger()) continue;
        // Chunks that never met a fractional value wrote integers: carry them over.
        for (std::size_t k : Work) {
            const TChunk& chunk = fChunks[k];
            if (chunk.Switched[c]) continue;
            const std::uint64_t end = std::min(fRows, chunk.FirstRow + chunk.Rows);
            for (std::uint64_t r = chunk.FirstRow; r < end; ++r) column.Raw64()[r] = column.Raw32()[r];
        }
        column.ReleaseRaw32();
    }
    fStore.TimeSorted = std::is_sorted(fStore.Time.data(), fStore.Time.data() + fRows);
    for (std::size_t d = 0; d < fD; ++d) {
        TDigitalColumn& column = fStore.Digital[d];
        column.Changes.clear();
        bool have = false;
        std::uint8_t last = 0;
        for (std::size_t k : Work) {
            const TChunk& chunk = fChunks[k];
            if (!have) {
                column.First = chunk.DigitalFirst[d];
                have = true;
            } else if (chunk.DigitalFirst[d] != last) {
                column.Changes.push_back(static_cast<std::uint32_t>(chunk.FirstRow));
            }
            column.Changes.insert(column.Changes.end(), chunk.Changes[d].begin(), chunk.Changes[d].end());
            // A chunk cut short (extended reading ends the rows there) has no last values; it is the last.
            if (!chunk.DigitalLast.empty()) last = chunk.DigitalLast[d];
        }
    }
}

void TReader::SetSampleOrigin() {
    if (fTimeBase.UseStamps() || fRows == 0) return;
    // The sample numbers of the first two rows: the origin counts only where they follow each other, so
    // numbers written out of order or left empty place nothing.
    std::optional<std::int64_t> numbers[2];
    if (fRowSize != 0) {
        char head[4];
        for (std::size_t r = 0; r < 2 && r < fRows; ++r)
            if (fFile.Read(r * fRowSize, head, 4) == 4) numbers[r] = Load<std::uint32_t>(head);
    } else {
        std::vector<char> head(64 * 1024);
        const char* p = head.data();
        const char* const e = p + fFile.Read(0, head.data(), head.size());
        for (auto& number : numbers) {
            while (p < e && BlankByte(*p)) ++p; // blank lines before the row
            const char* f = p;
            while (f < e && *f != ',' && *f != fSep) ++f;
            const char* fieldEnd = f;
            while (fieldEnd > p && (fieldEnd[-1] == ' ' || fieldEnd[-1] == '\t')) --fieldEnd;
            std::int32_t v = 0;
            if (f < e && TryParseInt(p, fieldEnd, v)) number = v;
            const void* next = std::memchr(f, fSep, static_cast<std::size_t>(e - f));
            if (!number || !next) break;
            p = static_cast<const char*>(next) + 1;
        }
    }
    if (!numbers[0] || *numbers[0] == 1 || (fRows > 1 && numbers[1] != *numbers[0] + 1)) return;
    const std::int64_t number = *numbers[0];
    fTimeBase.SetFirstSampleNumber(number);
    // Numbers that would put the rows out of the store's reach are no time: the rows count from row 0.
    const double none = std::numeric_limits<double>::quiet_NaN();
    if (!fTimeBase.RowTime(0, none) || !fTimeBase.RowTime(fRows - 1, none)) {
        fTimeBase.SetFirstSampleNumber(1);
        Report.Add(
            QStringLiteral("Номера отсчётов начинаются с %1; время отсчитывается от первой строки данных")
                .arg(number));
    } else {
        Report.Add(QStringLiteral("Номера отсчётов начинаются с %1, а не с 1; время строк отсчитано по ним")
                       .arg(number));
    }
}

void TReader::NoteRowCount(std::uint64_t Rows) {
    if (Rows < fCfg.endsamp)
        Report.Add(QStringLiteral("Прочитано %1 из %2 отсчётов, указанных в конфигурации")
                       .arg(Rows)
                       .arg(fCfg.endsamp));
    else if (Rows > fCfg.endsamp)
        Report.Add(QStringLiteral("В файле данных больше отсчётов, чем указано в конфигурации: прочитано %1 "
                                  "вместо %2")
                       .arg(Rows)
                       .arg(fCfg.endsamp));
}

void TReader::RunBinary(const std::function<void()>& Tick, const TOnProcess& OnProcess) {
    static_assert(std::endian::native == std::endian::little, "binary rows are little-endian");
    const std::size_t valueBytes = fCfg.DataType == TDataType::BINARY ? 2 : 4;
    // Sample number and time stamp, the values, then the status words of 16 channels each.
    fRowSize = 8 + fA * valueBytes + 2 * ((fD + 15) / 16);
    // Whole rows only: a cut last row is not one.
    const std::uint64_t rows = fFile.Size() / fRowSize;
    if (rows > UINT32_MAX) throw Exception(TooManyRowsMessage.arg(rows));
    fRows = rows;
    if (const std::uint64_t rest = fFile.Size() % fRowSize)
        Report.Add(
            QStringLiteral("В конце файла данных %1 не составляют целой строки и пропущены")
                .arg(Plural(rest, QStringLiteral("байт"), QStringLiteral("байта"), QStringLiteral("байт"))));
    SetSampleOrigin();
    fStore.Time = TColumnBuffer<std::int32_t>(fRows);
    for (TAnalogColumn& column : fStore.Analog) {
        if (fCfg.DataType == TDataType::BINARY) {
            column.Allocate16(fRows);
            continue;
        }
        column.Allocate(fRows);
        if (fCfg.DataType == TDataType::FLOAT32) {
            column.AllocateRaw64();
            column.ReleaseRaw32();
        }
    }
    const std::uint64_t perChunk = std::max<std::uint64_t>(1, fOptions.ChunkBytes / fRowSize);
    for (std::uint64_t first = 0; first < fRows; first += perChunk) {
        TChunk chunk;
        chunk.FirstRow = first;
        chunk.Rows = std::min(perChunk, fRows - first);
        fChunks.push_back(std::move(chunk));
    }
    if (fOptions.Probe && fOptions.Probe->AfterCount) fOptions.Probe->AfterCount();
    RunParallel(
        fChunks.size(), fOptions.Threads, [&](std::size_t k) { ParseBinaryChunk(fChunks[k]); }, Tick,
        fOptions.ProgressIntervalMs);
    if (fCancel) throw EAbort();
    if (OnProcess) OnProcess(static_cast<std::uint32_t>(fRows));
    if (fFile.Changed()) throw Exception(FieldCountMessage);
    std::vector<std::size_t> work(fChunks.size());
    for (std::size_t k = 0; k < work.size(); ++k) {
        work[k] = k;
        if (fChunks[k].ErrorRow) throw Exception(fChunks[k].ErrorMessage);
    }
    NoteRowCount(fRows);
    Assemble(work);
}

template <typename T>
void TReader::DecodeAnalog(const char* Rows, std::size_t Count, std::uint64_t Row0, std::size_t Channel,
                           TChunk& Chunk) {
    TAnalogColumn& column = fStore.Analog[Channel];
    const char* const src = Rows + 8 + Channel * sizeof(T);
    const std::size_t stride = fRowSize;
    // A first pass without branches; the rows are looked at again only in a block that holds a gap.
    bool gaps = false;
    if constexpr (std::is_same_v<T, float>) {
        double* const dst = column.Raw64() + Row0;
        const double lo = column.RealMin(), hi = column.RealMax();
        for (std::size_t i = 0; i < Count; ++i) {
            const double v = Load<float>(src + i * stride);
            dst[i] = v;
            gaps |= !(v >= lo && v <= hi); // NaN too
        }
        if (gaps)
            for (std::size_t i = 0; i < Count; ++i)
                if (!(dst[i] >= lo && dst[i] <= hi))
                    Chunk.Gaps[Channel].push_back(static_cast<std::uint32_t>(Row0 + i));
    } else {
        // The smallest value of the type marks a missing one: it is left out of the range, which then
        // takes one unsigned comparison per value.
        constexpr std::int32_t Missing = std::numeric_limits<T>::min();
        T* dst;
        if constexpr (std::is_same_v<T, std::int16_t>)
            dst = column.Raw16() + Row0;
        else
            dst = column.Raw32() + Row0;
        const std::int32_t lo = std::max(column.Min(), Missing + 1), hi = column.Max();
        const std::uint32_t base = static_cast<std::uint32_t>(lo);
        const std::uint32_t span = hi < lo ? 0 : static_cast<std::uint32_t>(hi) - base;
        const bool none = hi < lo; // no value is valid
        for (std::size_t i = 0; i < Count; ++i) {
            const T v = Load<T>(src + i * stride);
            dst[i] = v;
            gaps |= static_cast<std::uint32_t>(static_cast<std::int32_t>(v)) - base > span;
        }
        if (gaps || none)
            for (std::size_t i = 0; i < Count; ++i) {
                if (!none && static_cast<std::uint32_t>(static_cast<std::int32_t>(dst[i])) - base <= span)
                    continue;
                Chunk.Gaps[Channel].push_back(static_cast<std::uint32_t>(Row0 + i));
                if (dst[i] == Missing) Chunk.Missing[Channel].push_back(static_cast<std::uint32_t>(Row0 + i));
            }
    }
}

void TReader::ParseBinaryChunk(TChunk& Chunk) {
    Chunk.Gaps.assign(fA, {});
    Chunk.Missing.assign(fA, {});
    Chunk.Switched.assign(fA, false);
    Chunk.DigitalFirst.assign(fD, 0);
    Chunk.DigitalLast.assign(fD, 0);
    Chunk.Changes.assign(fD, {});
    const std::size_t words = (fD + 15) / 16;
    const std::size_t statusAt = fRowSize - 2 * words;
    std::vector<std::uint16_t> previous(words, 0), mask(words, 0);
    for (std::size_t d = 0; d < fD; ++d) mask[d / 16] |= static_cast<std::uint16_t>(1u << (d % 16));

    const std::size_t blockRows = std::max<std::size_t>(1, BlockSize / fRowSize);
    std::vector<char> buf(blockRows * fRowSize);
    const std::uint64_t end = Chunk.FirstRow + Chunk.Rows;
    for (std::uint64_t row0 = Chunk.FirstRow; row0 < end;) {
        if (fCancel.load(std::memory_order_relaxed) || fFirstErrorRow.load(std::memory_order_relaxed) < row0)
            return;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(blockRows, end - row0));
        const std::size_t got = fFile.Read(row0 * fRowSize, buf.data(), want * fRowSize) / fRowSize;
        const char* data = buf.data();
        for (std::size_t i = 0; i < got; ++i) {
            const char* row = data + i * fRowSize;
            const double stamp = fTimeBase.UseStamps() && Load<std::uint32_t>(row + 4) != 0xFFFFFFFFu
                                     ? static_cast<double>(Load<std::uint32_t>(row + 4))
                                     : std::numeric_limits<double>::quiet_NaN();
            const std::optional<std::int32_t> t = fTimeBase.RowTime(row0 + i, stamp);
            if (!t) {
                Chunk.ErrorRow = row0 + i;
                Chunk.ErrorMessage = fTimeBase.UseStamps() && std::isnan(stamp)
                                         ? RowParseMessage + QString::number(Load<std::uint32_t>(row))
                                         : TimeRangeMessage.arg(row0 + i + 1);
                PublishError(row0 + i);
                return;
            }
            fStore.Time[row0 + i] = *t;
        }
        // Channel by channel over a few hundred rows at a time, which stay in the first-level cache.
        const std::size_t part = std::max<std::size_t>(1, (16 << 10) / fRowSize);
        for (std::size_t from = 0; from < got; from += part) {
            const std::size_t n = std::min(part, got - from);
            const char* rows = data + from * fRowSize;
            for (std::size_t c = 0; c < fA; ++c) {
                if (fCfg.DataType == TDataType::BINARY)
                    DecodeAnalog<std::int16_t>(rows, n, row0 + from, c, Chunk);
                else if (fCfg.DataType == TDataType::BINARY32)
                    DecodeAnalog<std::int32_t>(rows, n, row0 + from, c, Chunk);
                else
                    DecodeAnalog<float>(rows, n, row0 + from, c, Chunk);
            }
        }
        for (std::size_t i = 0; i < got; ++i) {
            const std::uint64_t row = row0 + i;
            const char* status = data + i * fRowSize + statusAt;
            for (std::size_t w = 0; w < words; ++w) {
                const std::uint16_t word = Load<std::uint16_t>(status + 2 * w);
                if (row == Chunk.FirstRow) {
                    for (std::size_t d = 16 * w; d < std::min(fD, 16 * w + 16); ++d)
                        Chunk.DigitalFirst[d] = (word >> (d % 16)) & 1u;
                } else {
                    for (unsigned diff = (word ^ previous[w]) & mask[w]; diff != 0; diff &= diff - 1)
                        Chunk.Changes[16 * w + static_cast<std::size_t>(std::countr_zero(diff))].push_back(
                            static_cast<std::uint32_t>(row));
                }
                previous[w] = word;
            }
        }
        fRowsDone.fetch_add(got, std::memory_order_relaxed);
        if (got < want) {
            // The file ended before the rows counted in it: it was cut while it was read.
            Chunk.ErrorRow = row0 + got;
            Chunk.ErrorMessage = FieldCountMessage;
            PublishError(row0 + got);
            return;
        }
        row0 += got;
    }
    for (std::size_t d = 0; d < fD; ++d) Chunk.DigitalLast[d] = (previous[d / 16] >> (d % 16)) & 1u;
}

} // namespace

QStringList ReadDataFile(const QString& DatPath, const TCfgFile& Cfg, const TRateTime& TimeBase,
                         TSampleStore& Store, const TOnProcess& OnProcess, const TReadOptions& Options) {
    Store.Clear();
    QStringList tolerated;
    try {
        TDataFile file(DatPath, Options.DataOffset, Options.DataLength);
        Store.Analog.reserve(Cfg.AnalogChenel.size());
        for (const TAnalog& ch : Cfg.AnalogChenel)
            Store.Analog.emplace_back(ch.a, ch.b, std::isnan(ch.RealMin) ? ch.min : ch.RealMin,
                                      std::isnan(ch.RealMax) ? ch.max : ch.RealMax);
        Store.Digital.resize(Cfg.DigitalChanal.size());
        if (Cfg.endsamp == 0 && !(Cfg.Extended && TimeBase.Extended())) return tolerated;
        TReader reader(file, Cfg, TimeBase, Store, Options);
        reader.Run(OnProcess);
        reader.Report.AppendTo(tolerated);
    } catch (...) {
        // Rows that were never read must not stay in the store for anyone to show.
        Store.Clear();
        throw;
    }
    return tolerated;
}
