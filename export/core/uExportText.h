#pragma once
// What the writers of export files share: numbers as text, an output file that appears only when whole,
// and the rows formatted piece by piece on worker threads and written in order.

#include "uExport.h"

#include <QSaveFile>
#include <QString>

#include <charconv>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Longest text WriteReal gives ("-2.2250738585072014e-308").
constexpr std::size_t MaxRealChars = 24;

// The shortest text that reads back as exactly Value, with "." as the decimal separator.
inline char* WriteReal(char* Out, double Value) {
    return std::to_chars(Out, Out + MaxRealChars + 1, Value).ptr;
}
inline char* WriteInt(char* Out, std::int64_t Value) {
    return std::to_chars(Out, Out + 21, Value).ptr;
}
// Microseconds as milliseconds, exactly and without trailing zeros: -100250 gives "-100.25".
char* WriteMs(char* Out, std::int64_t Us, char Decimal);
// Longest text WriteGeneral gives.
constexpr std::size_t MaxGeneralChars = 24;
// The program's general format of a value (FloatToStr: up to 15 significant digits, no trailing zeros,
// "1.5E-6" outside 1e-5 .. 1e15) with Decimal as the decimal separator, fast enough for every value of a
// large record.
char* WriteGeneral(char* Out, double Value, char Decimal);

// A step a that is a decimal fraction A / 10^k (the double nearest to it), k at most 15.
struct TDecimalStep {
    double a = 0;
    std::int64_t A = 0;
    int k = 0;
};
// a as A / 10^k with the fewest decimals; nothing when a is no such double.
std::optional<TDecimalStep> DecimalStep(double a);
// What WriteGeneral writes for Raw · a (computed as doubles) when a is Step, from whole numbers: the
// product's rounding (below 2.3e-16 of it) is less than half a unit of its 15th significant digit, so the
// general format of the double is the exact decimal Raw · A / 10^k.
char* WriteStepped(char* Out, std::int32_t Raw, const TDecimalStep& Step, char Decimal);

// Raw values [From, From + Count) of a column that keeps whole numbers (IsInteger()).
void RawIntegers(const TAnalogColumn& Column, std::size_t From, std::size_t Count, std::int32_t* Out);

// The digital channels' states row after row, 16 channels to a word (channel d in bit d % 16 of word
// d / 16), as a BINARY data file packs them.
class TDigitalWords {
public:
    // The states at row Row.
    TDigitalWords(const std::vector<TExportDigital>& Channels, std::size_t Row);
    std::size_t Words() const { return fState.size(); }
    // Reads the changes of the next Count rows; the first call's first row is the row of construction.
    void Block(std::size_t Count);
    // The words of the block's next row.
    const std::uint16_t* Next();
    // Channel d's state in words W.
    static bool Bit(const std::uint16_t* W, std::size_t d) { return (W[d >> 4] >> (d & 15)) & 1u; }

private:
    const std::vector<TExportDigital>& fChannels;
    std::vector<std::uint16_t> fState;
    std::vector<std::size_t> fNext; // per channel, its first change not yet read
    std::vector<std::uint16_t> fFlips;
    std::size_t fRow; // the block's first row
    std::size_t fCount = 0;
    std::size_t fAt = 0; // rows of the block given out
    bool fFirst = true;
};

std::string RealText(double Value);

// A file written under a temporary name in its folder and renamed over Path by Commit, so that a failed
// or cancelled write leaves nothing of it and an older file of that name whole.
class TOutputFile {
public:
    // Raises the message naming Path when it cannot be created.
    explicit TOutputFile(const QString& Path);
    // Without Commit the temporary file goes.
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    void Write(const char* Data, std::size_t Size);
    void Write(const std::string& Text) { Write(Text.data(), Text.size()); }
    void Commit();
    const QString& Path() const { return fPath; }

private:
    [[noreturn]] void Fail();
    QString fPath;
    QSaveFile fFile;
    bool fDone = false; // committed, or given up
    std::uint64_t fWritten = 0, fFlushed = 0;
};

// Rows [0, Count) cut into pieces of PieceRows rows; Format(From, To, Out) puts the bytes of rows
// [From, To) at the start of Out (growing it as needed, its old bytes are garbage) on a worker thread and
// returns their number; the pieces reach File in row order, written on a
// thread of their own while the next pieces are formatted. Progress gets the rows done so far; when it
// returns false the work stops with EAbort.
void WriteRows(TOutputFile& File, std::size_t Count, std::size_t PieceRows, int Threads,
               const std::function<std::size_t(std::size_t From, std::size_t To, std::string& Out)>& Format,
               const TExportProgress& Progress);
