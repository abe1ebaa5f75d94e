// The formula language over a tiny fixed record: the input is a value formula, "@", an angle formula (as a
// template line keeps them). They are computed as a computed chart is (TTamplate::CalcNewChart over five
// source slots, one of them empty), and the value formula also runs sample by sample through CalckValue on
// its own, so an exception that is no program message escapes to the fuzzer. Any text ends in a chart or
// in "График не создан." (with the reason under it).

#include "uFormula.h"
#include "uFuzzTools.h"
#include "uTamplate.h"

#include <QByteArray>

#include <cmath>
#include <numbers>

namespace {

constexpr std::size_t Rows = 48;

// Three channels over 48 rows at 1 kHz with a 50 Hz nominal frequency (a window of 20 samples): a sine,
// a channel with values outside its range (gaps), and a channel of zeros.
struct TRecord {
    TSampleStore Store;
    TAChartAr Sources;
    TRecord() {
        Store.Time = TColumnBuffer<std::int32_t>(Rows);
        for (std::size_t i = 0; i < Rows; ++i) Store.Time[i] = static_cast<std::int32_t>(i * 1000) - 10000;
        for (int c = 0; c < 3; ++c) {
            TAnalogColumn& column =
                Store.Analog.emplace_back(c == 0 ? 0.5 : 1.0, c == 1 ? -3.0 : 0.0, -100, 100);
            column.Allocate(Rows);
            std::vector<std::uint32_t> gaps;
            for (std::size_t i = 0; i < Rows; ++i) {
                const double s = std::sin(2 * std::numbers::pi * 50 * static_cast<double>(i) / 1000);
                const std::int32_t v = c == 0   ? static_cast<std::int32_t>(std::lround(90 * s))
                                       : c == 1 ? static_cast<std::int32_t>(i * 7 % 230) - 115
                                                : 0;
                column.Raw32()[i] = v;
                if (v < column.Min() || v > column.Max()) gaps.push_back(static_cast<std::uint32_t>(i));
            }
            column.SetGaps(gaps);
        }
        for (int c = 0; c < 3; ++c)
            Sources.push_back(std::make_shared<TSourceChart>(Store.Time.data(), Store.Analog[c], 50.0));
        Sources.push_back(nullptr);
        Sources.push_back(Sources[0]);
    }
};

const TRecord& Record() {
    static const TRecord record;
    return record;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    const QString value = (at < 0 ? text : text.left(at)).trimmed();
    const QString angle = at < 0 ? QString() : text.mid(at + 1).trimmed();
    const TRecord& record = Record();

    TAnalog analog;
    analog.min = -1000;
    analog.max = 1000;
    TFormulaProgram calculate;
    calculate.OnGetValue = [&record](TFormulaProgram* Sender, const TIdentifier& Identifier, TVariant& Value,
                                     TFormulaArgs Args, bool& Done) {
        TTamplate::CalckValue(record.Sources, Sender, Identifier, Value, Args, Done);
    };
    TComputedChart chart;
    chart.Frequency = 50.0;
    std::vector<TChartMessage> messages;
    TEvalControl control;
    control.Threads = 1;
    const bool created = TTamplate::CalcNewChart(chart, analog, calculate, value, angle,
                                                 {record.Store.Time.data(), Rows}, messages, control);
    if (created) {
        FuzzCheck(messages.empty() && chart.Points == Rows && chart.AfterLoad, "a chart made in part");
    } else {
        // The box may carry the interpreter's reason on the lines under its text.
        FuzzCheck(!messages.empty() &&
                      messages.back().Text.section(QLatin1Char('\n'), 0, 0) == u"График не создан.",
                  "a failed chart without its box");
        FuzzCheck(chart.Points <= Rows, "more points than samples");
    }

    // The same program run by hand: only the program's own errors may end it.
    TFormulaProgram program;
    program.OnGetValue = calculate.OnGetValue;
    try {
        program.SetSource(TFormulaProgram::ProgramText(value));
    } catch (const EFormulaError&) {
        FuzzCheck(!created, "a chart made from a formula that does not compile");
        return 0;
    }
    for (std::size_t i = 0; i < Rows; ++i) {
        program.Tag = static_cast<int>(i);
        try {
            (void)program.RunReal();
        } catch (const Exception&) {
            FuzzCheck(!created, "a chart made from a formula that fails");
            break;
        }
    }
    return 0;
}
