/*
 * Formats numbers straight into caller buffers and moves formatted rows to disk. WriteMs,
 * WriteGeneral and WriteStepped produce digits without trailing zeros, and WriteFixed lays them
 * out. TDigitalWords turns each digital channel's change rows into packed 16-bit state words, row
 * by row. WriteRows formats batches of row pieces on several threads while TBatchWriter's thread
 * writes the previous batch through TOutputFile, which replaces its target only on Commit.
 */
#include "uExportText.h"

#include "uFormat.h"
#include "uParallel.h"

#include <QDir>
#include <QLocale>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

#ifdef __linux__
#include <fcntl.h>
#endif

namespace {

constexpr double Pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10,
                            1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21};
constexpr std::uint64_t UPow10[] = {1ULL,
                                    10ULL,
                                    100ULL,
                                    1000ULL,
                                    10000ULL,
                                    100000ULL,
                                    1000000ULL,
                                    10000000ULL,
                                    100000000ULL,
                                    1000000000ULL,
                                    10000000000ULL,
                                    100000000000ULL,
                                    1000000000000ULL,
                                    10000000000000ULL,
                                    100000000000000ULL,
                                    1000000000000000ULL};

} // namespace

// With ',' as decimal, -1500 µs gives "-1,5", -500 gives "-0,5" and 2000 gives "2". The magnitude
// is taken unsigned, so even the most negative int64 has one.
char* WriteMs(char* Out, std::int64_t Us, char Decimal) {
    if (Us < 0) *Out++ = '-';
    const std::uint64_t a = Us < 0 ? 0 - static_cast<std::uint64_t>(Us) : static_cast<std::uint64_t>(Us);
    Out = std::to_chars(Out, Out + 20, a / 1000).ptr;
    const unsigned frac = static_cast<unsigned>(a % 1000);
    if (frac != 0) {
        *Out++ = Decimal;
        const char digits[3] = {char('0' + frac / 100), char('0' + frac / 10 % 10), char('0' + frac % 10)};
        const int n = digits[2] != '0' ? 3 : digits[1] != '0' ? 2 : 1;
        std::memcpy(Out, digits, static_cast<std::size_t>(n));
        Out += n;
    }
    return Out;
}

namespace {

// Digits / 10^Decimals in fixed notation without trailing zeros: "0,05", "-12,5", "300".
char* WriteFixed(char* Out, bool Negative, std::uint64_t Digits, int Decimals, char Decimal) {
    std::uint64_t m = Digits;
    int dec = Decimals;
    // Trailing zeros of the decimals go, eight at a time, then four, two and one (divisions by constants,
    // which cost a multiplication).
    while (dec >= 8 && m % 100000000 == 0) m /= 100000000, dec -= 8;
    if (dec >= 4 && m % 10000 == 0) m /= 10000, dec -= 4;
    if (dec >= 2 && m % 100 == 0) m /= 100, dec -= 2;
    if (dec >= 1 && m % 10 == 0) m /= 10, dec -= 1;
    int len = 1;
    while (len < 16 && m >= UPow10[len]) ++len;
    if (Negative) *Out++ = '-';
    // The digits from the last one back, the decimal separator among them.
    const int total = len > dec ? len + (dec > 0) : 2 + dec;
    char* q = Out + total;
    for (int i = 0; i < dec; ++i, m /= 10) *--q = static_cast<char>('0' + m % 10);
    if (dec > 0) *--q = Decimal;
    if (len > dec)
        for (; q > Out; m /= 10) *--q = static_cast<char>('0' + m % 10);
    else
        *--q = '0';
    return Out + total;
}

} // namespace

char* WriteGeneral(char* Out, double Value, char Decimal) {
    if (Value == 0) {
        *Out++ = '0';
        return Out;
    }
    const double a = std::fabs(Value);
    // Magnitudes outside [1e-5, 1e15), and products too close to a half, are left to FloatToStr in
    // the C locale, with its '.' swapped for the decimal mark.
    if (a >= 1e-5 && a < 1e15) {
        // dec decimals make a * 10^dec a number of 15 integer digits, whose rounding gives the digits.
        int dec;
        // d counts the integer digits: for 12.5, d = 2, dec = 13 and scaled = 125000000000000,
        // which WriteFixed trims to "12,5".
        if (a >= 1) {
            int d = 1;
            while (a >= Pow10[d]) ++d;
            dec = 15 - d;
        } else {
            // z counts the zeros after the point: for 0.05, z = 1, dec = 16 and scaled =
            // 500000000000000.
            int z = 0;
            while (a * Pow10[z + 1] < 1) ++z;
            dec = 15 + z;
        }
        double scaled = a * Pow10[dec];
        // Rounding in the product can land it just under 10^14 or at 10^15; one decimal more or
        // less puts it back to 15 digits.
        if (scaled < 1e14) scaled = a * Pow10[++dec];
        if (scaled >= 1e15 && dec > 0) scaled = a * Pow10[--dec];
        // The product is exact to 1/16; near a half the rounding is left to the exact conversion.
        std::uint64_t m = static_cast<std::uint64_t>(scaled);
        const double frac = scaled - static_cast<double>(m);
        if (scaled >= 1e14 && scaled < 1e15 && (frac < 0.43 || frac > 0.57)) {
            m += frac > 0.5;
            // Rounding 999999999999999.6 up carries to 10^15, which is written as 10^14 with one
            // decimal less; if dec then drops below zero, the value goes to FloatToStr.
            if (m == 1000000000000000ULL) m /= 10, --dec;
            if (dec >= 0) return WriteFixed(Out, Value < 0, m, dec, Decimal);
        }
    }
    const QByteArray text = FloatToStr(Value, QLocale::c()).toLatin1();
    for (char c : text) *Out++ = c == '.' ? Decimal : c;
    return Out;
}

// Finds the first k from 0 to 15 at which a · 10^k rounds to an integer A whose A / 10^k gives
// back a exactly: 0.01 fails at k = 0 and 1, then gives A = 1, k = 2. Zero, NaN and magnitudes
// outside [1e-15, 1e15) have no step. Keeping |A| below 9e15 makes it exact in a double and fit
// int64.
std::optional<TDecimalStep> DecimalStep(double a) {
    if (!(std::fabs(a) >= 1e-15 && std::fabs(a) < 1e15)) return std::nullopt;
    for (int k = 0; k <= 15; ++k) {
        const double scaled = std::nearbyint(a * Pow10[k]);
        if (std::fabs(scaled) < 9e15 && scaled / Pow10[k] == a)
            return TDecimalStep{a, static_cast<std::int64_t>(scaled), k};
    }
    return std::nullopt;
}

char* WriteStepped(char* Out, std::int32_t Raw, const TDecimalStep& Step, char Decimal) {
    // Raw · A / 10^k exactly, when it has at most 15 digits and lies in the fixed notation's range.
    const std::uint64_t r = Raw < 0 ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(Raw))
                                    : static_cast<std::uint64_t>(Raw);
    const std::uint64_t s =
        Step.A < 0 ? 0 - static_cast<std::uint64_t>(Step.A) : static_cast<std::uint64_t>(Step.A);
    if (r == 0) {
        *Out++ = '0';
        return Out;
    }
    // A product above 999999999999999 would exceed 15 digits. Dividing instead of multiplying
    // tests that without overflow, and such values are formatted from the double.
    if (s > (UPow10[15] - 1) / r) return WriteGeneral(Out, static_cast<double>(Raw) * Step.a, Decimal);
    const std::uint64_t m = r * s;
    // Values below 1e-5, where m < 10^(k-5), also go to WriteGeneral, which sends them to
    // FloatToStr, so their digits match the general format's.
    if (Step.k > 5 && m < UPow10[Step.k - 5])
        return WriteGeneral(Out, static_cast<double>(Raw) * Step.a, Decimal);
    // Magnitudes are multiplied unsigned and the sign comes from both factors: raw -250 with A =
    // 1, k = 2 gives m = 250 and "-2,5".
    return WriteFixed(Out, (Raw < 0) != (Step.A < 0), m, Step.k, Decimal);
}

std::string RealText(double Value) {
    char buf[MaxRealChars + 1];
    return std::string(buf, WriteReal(buf, Value));
}

void RawIntegers(const TAnalogColumn& Column, std::size_t From, std::size_t Count, std::int32_t* Out) {
    if (const std::int16_t* raw = Column.Raw16())
        std::copy(raw + From, raw + From + Count, Out);
    else
        std::copy(Column.Raw32() + From, Column.Raw32() + From + Count, Out);
}

// Channel d is bit d & 15 of word d >> 4, so channel 17 is bit 1 of word 1. The state starts at
// each channel's value at Row, and fNext skips every change at or before Row, since that value
// already holds them. Changes must be sorted ascending.
TDigitalWords::TDigitalWords(const std::vector<TExportDigital>& Channels, std::size_t Row)
    : fChannels(Channels), fState((Channels.size() + 15) / 16, 0), fNext(Channels.size()), fRow(Row) {
    for (std::size_t d = 0; d < Channels.size(); ++d) {
        const TDigitalColumn& c = *Channels[d].Column;
        if (c.Value(Row)) fState[d >> 4] |= static_cast<std::uint16_t>(1u << (d & 15));
        fNext[d] = static_cast<std::size_t>(std::upper_bound(c.Changes.begin(), c.Changes.end(), Row) -
                                            c.Changes.begin());
    }
}

// Blocks must follow each other with all Count rows taken through Next, since each call after the
// first moves fRow past the previous block. A change at row r toggles its channel's bit in r's
// flip line, and Next XORs that line into the state, so row r already shows the change.
void TDigitalWords::Block(std::size_t Count) {
    if (!fFirst) fRow += fCount;
    fFirst = false;
    fCount = Count;
    fAt = 0;
    const std::size_t words = fState.size();
    fFlips.assign(Count * words, 0);
    const std::size_t end = fRow + Count;
    for (std::size_t d = 0; d < fChannels.size(); ++d) {
        const std::vector<std::uint32_t>& changes = fChannels[d].Column->Changes;
        std::size_t& k = fNext[d];
        for (; k < changes.size() && changes[k] < end; ++k)
            fFlips[(changes[k] - fRow) * words + (d >> 4)] ^= static_cast<std::uint16_t>(1u << (d & 15));
    }
}

const std::uint16_t* TDigitalWords::Next() {
    if (fState.empty()) return nullptr;
    const std::uint16_t* flips = fFlips.data() + fAt++ * fState.size();
    for (std::size_t w = 0; w < fState.size(); ++w) fState[w] ^= flips[w];
    return fState.data();
}

TOutputFile::TOutputFile(const QString& Path) : fPath(Path), fFile(Path) {
    // Large blocks go straight to the file, without a copy into a buffer of the device.
    if (!fFile.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) Fail();
}

// Anything not committed, whether after a failure, a cancel or an exception elsewhere, is
// discarded instead of replacing the target.
TOutputFile::~TOutputFile() {
    if (!fDone) fFile.cancelWriting();
}

void TOutputFile::Fail() {
    const QString reason = fFile.errorString();
    fFile.cancelWriting();
    fDone = true;
    throw Exception(
        QStringLiteral("Не удалось записать файл «%1»: %2").arg(QDir::toNativeSeparators(fPath), reason));
}

void TOutputFile::Write(const char* Data, std::size_t Size) {
    while (Size > 0) {
        // At most 1 GiB per call. A short write continues where it stopped, and a result of 0 or
        // -1 bytes raises the message.
        const qint64 n = fFile.write(Data, static_cast<qint64>(std::min<std::size_t>(Size, 1 << 30)));
        if (n <= 0) Fail();
        Data += n;
        Size -= static_cast<std::size_t>(n);
        fWritten += static_cast<std::uint64_t>(n);
    }
#ifdef __linux__
    // The commit waits until the file is on the disk: its pages start on their way as they are written,
    // while the next rows are formatted, so that little is left to wait for then.
    constexpr std::uint64_t Step = 8 << 20;
    if (fWritten - fFlushed >= Step && fFile.handle() >= 0) {
        ::sync_file_range(fFile.handle(), static_cast<off64_t>(fFlushed),
                          static_cast<off64_t>(fWritten - fFlushed), SYNC_FILE_RANGE_WRITE);
        fFlushed = fWritten;
    }
#endif
}

void TOutputFile::Commit() {
    if (!fFile.commit()) Fail();
    fDone = true;
}

namespace {

// Writes batches of pieces to a file on a thread of its own, one batch at a time.
class TBatchWriter {
public:
    // fThread is declared last, so the mutex, condition and state exist before Run starts.
    explicit TBatchWriter(TOutputFile& File) : fFile(File), fThread([this] { Run(); }) {}
    ~TBatchWriter() {
        {
            std::lock_guard lock(fMutex);
            fStop = true;
        }
        fWake.notify_all();
        fThread.join();
    }
    // Hands over the first Used[k] bytes of Pieces[k] for k in [0, Count); they stay untouched until Wait.
    void Start(std::vector<std::string>* Pieces, const std::vector<std::size_t>* Used, std::size_t Count) {
        std::lock_guard lock(fMutex);
        fPieces = Pieces;
        fUsed = Used;
        fCount = Count;
        fWake.notify_all();
    }
    // Until the batch handed over is written; raises its failure.
    void Wait() {
        std::unique_lock lock(fMutex);
        fWake.wait(lock, [this] { return fPieces == nullptr; });
        if (fError) std::rethrow_exception(std::exchange(fError, nullptr));
    }

private:
    void Run() {
        std::unique_lock lock(fMutex);
        for (;;) {
            fWake.wait(lock, [this] { return fStop || fPieces != nullptr; });
            // A stop ends the loop only when no batch is pending, so a batch handed over before
            // destruction is still written. The lock is released during the writes.
            if (fPieces == nullptr) return;
            lock.unlock();
            std::exception_ptr error;
            try {
                for (std::size_t k = 0; k < fCount; ++k) fFile.Write((*fPieces)[k].data(), (*fUsed)[k]);
            } catch (...) {
                // The failure is kept for Wait instead of escaping the thread, which would end the
                // program.
                error = std::current_exception();
            }
            lock.lock();
            fError = error;
            fPieces = nullptr;
            fWake.notify_all();
        }
    }

    TOutputFile& fFile;
    std::mutex fMutex;
    std::condition_variable fWake;
    std::vector<std::string>* fPieces = nullptr;
    const std::vector<std::size_t>* fUsed = nullptr;
    std::size_t fCount = 0;
    bool fStop = false;
    std::exception_ptr fError;
    std::thread fThread;
};

} // namespace

void WriteRows(TOutputFile& File, std::size_t Count, std::size_t PieceRows, int Threads,
               const std::function<std::size_t(std::size_t From, std::size_t To, std::string& Out)>& Format,
               const TExportProgress& Progress) {
    PieceRows = std::max<std::size_t>(1, PieceRows);
    const int threads = Threads > 0 ? Threads : DefaultThreads();
    // A few pieces per thread make a batch; one batch is written while the next is formatted.
    const std::size_t batch = static_cast<std::size_t>(std::max(1, threads)) * 2;
    // Two sets of buffers: one batch is written while the next is formatted into the other set. A
    // set is formatted again only after the Wait that saw its earlier batch written.
    std::vector<std::string> pieces[2] = {std::vector<std::string>(batch), std::vector<std::string>(batch)};
    std::vector<std::size_t> used[2] = {std::vector<std::size_t>(batch), std::vector<std::size_t>(batch)};
    std::atomic<std::uint64_t> formatted{0};
    std::uint64_t done = 0;
    auto tick = [&] {
        if (Progress && !Progress(done + formatted.load(std::memory_order_relaxed))) throw EAbort();
    };
    // Declared after the buffers, so on an exception it is destroyed first and finishes its batch
    // while they still exist.
    TBatchWriter writer(File);
    int side = 0;
    for (std::size_t from = 0; from < Count;) {
        std::vector<std::string>& set = pieces[side];
        // Count 1000, PieceRows 300 and batch 2 give pieces [0,300) and [300,600), then [600,900)
        // and [900,1000).
        const std::size_t pieceCount = std::min(batch, (Count - from + PieceRows - 1) / PieceRows);
        RunParallel(
            pieceCount, threads,
            [&](std::size_t k) {
                const std::size_t a = from + k * PieceRows, b = std::min(Count, a + PieceRows);
                used[side][k] = Format(a, b, set[k]);
                formatted.fetch_add(b - a, std::memory_order_relaxed);
            },
            tick);
        writer.Wait();
        writer.Start(&set, &used[side], pieceCount);
        from = std::min(Count, from + pieceCount * PieceRows);
        done = from;
        formatted.store(0, std::memory_order_relaxed);
        side ^= 1;
        tick();
    }
    writer.Wait();
}
