// The configuration parser: the bytes of a .cfg file decoded and split into lines as the loader does, then
// parsed by the standard reading (windows-1251 and CP866) and by extended reading (those two and one of
// UTF-8, GBK, ISO-8859-1). Any input ends in success or in the parser's message; a record it accepts is
// whole, and its time base can be built or refused with a message.

#include "uComTradeFile.h"
#include "uFuzzTools.h"
#include "uGlobal.h"
#include "uRecord.h"
#include "uTimeBase.h"

#include <QByteArray>

namespace {

void Parse(const QByteArray& Bytes, TEncoding Encoding, bool Extended) {
    const QStringList lines = SplitCfgText(Bytes, Encoding);
    TCfgFile cfg;
    bool ok = false;
    try {
        ok = cfg.LoadFromFile(lines, Extended);
    } catch (const Exception& e) {
        FuzzCheck(!e.Message().isEmpty(), "a parse error without a message");
        return;
    }
    if (!ok) {
        FuzzCheck(!cfg.LastError.isEmpty(), "a refusal without a reason");
        return;
    }
    FuzzCheck(cfg.AnalogChenel.size() == cfg.a && cfg.DigitalChanal.size() == cfg.D,
              "channel arrays differ from the counts");
    FuzzCheck(cfg.TT == std::uint32_t(cfg.a) + cfg.D, "TT differs from a + D");
    if (!Extended) {
        for (const TAnalog& ch : cfg.AnalogChenel)
            FuzzCheck(!ch.uu.isEmpty(), "an analog channel without units");
        FuzzCheck(cfg.ft == QLatin1String("ASCII"), "a data file type other than ASCII");
        FuzzCheck(cfg.Tolerated.isEmpty(), "the standard reading reports a tolerance");
    } else {
        FuzzCheck(!cfg.rates.empty(), "no rate line");
        FuzzCheck(cfg.TriggerOffsetUs >= 0, "a negative trigger offset");
        for (const QString& line : cfg.Tolerated) FuzzCheck(!line.isEmpty(), "an empty line in the report");
    }
    TRateTime timeBase;
    try {
        CreateTimeBase(timeBase, cfg);
    } catch (const Exception& e) {
        FuzzCheck(!e.Message().isEmpty(), "a time base error without a message");
        return;
    }
    // The first rows' times: each is a time or a refusal, never undefined arithmetic, whatever sample
    // number the rows start from.
    for (std::int32_t n = 0; n < 4; ++n) {
        if (timeBase.Extended()) {
            timeBase.SetFirstSampleNumber(n == 3 ? 4294967295LL : n);
            (void)timeBase.RowTime(static_cast<std::uint64_t>(n), n);
            (void)timeBase.RowTime(cfg.endsamp, 4294967295.0);
        } else {
            try {
                (void)timeBase.GetRateTime(n, n);
                (void)timeBase.GetRateTime(2147483647, 2147483647);
            } catch (const Exception&) {
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(Data), qsizetype(Size));
    for (const TEncoding encoding : {TEncoding::Windows, TEncoding::CP866}) {
        Parse(bytes, encoding, false);
        Parse(bytes, encoding, true);
    }
    constexpr TEncoding more[] = {TEncoding::UTF8, TEncoding::GBK, TEncoding::Latin1};
    Parse(bytes, more[Size % 3], true);
    return 0;
}
