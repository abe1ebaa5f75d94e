// A whole record read as the program and `wavelook-cli info --data` read it (ReadRecord: the files found,
// the configuration parsed, the rows read on two worker threads). The first byte chooses how:
//   bit 0     extended reading
//   bit 1     with extended reading: the rest is one .cff file; otherwise a .cfg/.dat pair
//   bits 2-3  the encoding: Windows, CP866, then (extended only) UTF-8, ISO-8859-1
//   bits 4-5  the size of the pieces the rows are split into: 8 MB, 64, 7 or 1 bytes
//   bit 6     lines longer than 64 bytes count as too long
//   bit 7     digital values written with a decimal comma
// A pair is the configuration, the bytes "\0DAT\0", then the data file (no such bytes: no data rows).
// Any input ends in a record or in the message the user sees; a refused record leaves no rows behind.

#include "uFuzzTools.h"
#include "uRecord.h"
#include "uTimeBase.h"

#include <QByteArray>
#include <QFile>

#include <cmath>

namespace {

const QByteArray DatMark("\0DAT\0", 5);

void CheckStore(const TCfgFile& Cfg, const TSampleStore& Store) {
    const std::size_t rows = Store.Rows();
    FuzzCheck(Store.Analog.size() == Cfg.AnalogChenel.size(), "analog columns differ from the channels");
    FuzzCheck(Store.Digital.size() == Cfg.DigitalChanal.size(), "digital columns differ from the channels");
    if (!Cfg.Extended) FuzzCheck(rows == Cfg.endsamp, "the standard reading kept another number of rows");
    for (const TAnalogColumn& column : Store.Analog) {
        FuzzCheck(column.Count() == rows, "an analog column of another length");
        FuzzCheck(column.GapCount() <= rows, "more gaps than rows");
        double sum = 0;
        for (std::size_t i = 0; i < rows; ++i)
            if (!column.IsMissing(i)) sum += column.Value(i);
        (void)sum;
    }
    for (const TDigitalColumn& column : Store.Digital) {
        for (std::size_t k = 0; k < column.Changes.size(); ++k) {
            FuzzCheck(column.Changes[k] > 0 && column.Changes[k] < rows, "a digital change outside the rows");
            FuzzCheck(k == 0 || column.Changes[k - 1] < column.Changes[k], "digital changes out of order");
        }
        (void)column.Ones(rows);
    }
    if (rows == 0) return;
    bool sorted = true;
    for (std::size_t i = 1; i < rows; ++i) sorted = sorted && Store.Time[i - 1] <= Store.Time[i];
    FuzzCheck(sorted == Store.TimeSorted, "the time order is told wrongly");
    // The cursor's search over the rows, as a click on a chart does it.
    const double first = Store.Time[0] / 1000.0, last = Store.Time[rows - 1] / 1000.0;
    for (const double x : {first, last, (first + last) / 2})
        FuzzCheck(NearestPoint(Store.Time.data(), rows, Store.TimeSorted, x, -1e300, 1e300) >= 0,
                  "no nearest row inside the whole range");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size == 0) return 0;
    const std::uint8_t flags = Data[0];
    const QByteArray rest =
        QByteArray::fromRawData(reinterpret_cast<const char*>(Data + 1), qsizetype(Size - 1));
    const bool extended = flags & 1;
    const bool cff = extended && (flags & 2);
    constexpr TEncoding encodings[] = {TEncoding::Windows, TEncoding::CP866, TEncoding::UTF8,
                                       TEncoding::Latin1};
    const TEncoding encoding = encodings[extended ? (flags >> 2) & 3 : (flags >> 2) & 1];
    TReadOptions options;
    options.Threads = 2;
    constexpr std::uint64_t chunks[] = {8 << 20, 64, 7, 1};
    options.ChunkBytes = chunks[(flags >> 4) & 3];
    if (flags & 64) options.MaxLineBytes = 64;
    options.DigitalDecimalSeparator = flags & 128 ? ',' : '.';

    // Files from an earlier input must not be found.
    for (const char* name : {"rec.cfg", "rec.dat", "rec.cff"})
        QFile::remove(FuzzDir() + QLatin1Char('/') + QLatin1String(name));
    QString path;
    if (cff) {
        path = FuzzWrite(QStringLiteral("rec.cff"), rest);
    } else {
        const qsizetype mark = rest.indexOf(DatMark);
        path = FuzzWrite(QStringLiteral("rec.cfg"), mark < 0 ? rest : rest.left(mark));
        FuzzWrite(QStringLiteral("rec.dat"), mark < 0 ? QByteArray() : rest.mid(mark + DatMark.size()));
    }

    TCfgFile cfg;
    TSampleStore store;
    try {
        ReadRecord(
            path, TLoadOptions(encoding, extended), true, cfg, store, [](std::uint32_t) { return true; },
            options);
    } catch (const EAbort&) {
        FuzzFail("a load that nobody cancelled was cancelled");
    } catch (const Exception& e) {
        FuzzCheck(!e.Message().isEmpty(), "a failure without a message");
        FuzzCheck(store.Rows() == 0 && store.Analog.empty() && store.Digital.empty(),
                  "a refused record left rows behind", e.Message());
        return 0;
    }
    CheckStore(cfg, store);
    FuzzCheck(extended || cfg.Tolerated.isEmpty(), "the standard reading reports a tolerance");
    return 0;
}
