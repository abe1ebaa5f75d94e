// wavelook-cli measure: every analog channel's value and measurements at the sample nearest to a time.

#include "uCliCommon.h"
#include "uMeasure.h"

namespace {

// Loads the record, picks the sample nearest --time and runs TCurrentCalc::CalcCurrentValues on
// each analog column at that sample. For each channel it writes the id, the raw value, the gap
// flag and rms1, rms2, rms3, rms5 and the angle. When the calculation gives nothing, all five are
// null, the angle included, even though it is set through a reference argument.
int Measure(const TCliArgs& Args) {
    if (!Args.Has(QStringLiteral("time"))) throw EUsage();
    const double timeMs = CliReal(Args, QStringLiteral("time"));
    TCfgFile cfg;
    TSampleStore store;
    LoadRecord(Args, true, cfg, store);
    const std::size_t p = CliNearestRow(store, timeMs);
    TJsonWriter json;
    json.BeginObject();
    json.Integer("index", static_cast<std::int64_t>(p));
    json.Number("time_ms", store.Time.Ms(p));
    json.BeginArray("channels");
    for (std::size_t c = 0; c < store.Analog.size(); ++c) {
        const TAnalogColumn& column = store.Analog[c];
        const TCurrentCalc calc(store.Time.data(), column, cfg.freq);
        // Starts at 0 and is filled by CalcCurrentValues through its reference argument.
        double angle = 0.0;
        const std::optional<TCurrentValues> v = calc.CalcCurrentValues(p, angle);
        json.BeginObject();
        json.String("ch_id", cfg.AnalogChenel[c].ch_id);
        json.Number("value", column.Value(p));
        json.Bool("gap", column.IsGap(p));
        // The zeros are never written: when v is empty every one of the five keys becomes null.
        const double values[5] = {v ? v->Current1 : 0, v ? v->Current2 : 0, v ? v->Current3 : 0,
                                  v ? v->Current5 : 0, angle};
        const char* names[5] = {"rms1", "rms2", "rms3", "rms5", "angle"};
        for (int k = 0; k < 5; ++k) {
            if (v)
                json.Number(names[k], values[k]);
            else
                json.Null(names[k]);
        }
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    WriteJson(json);
    return 0;
}

const TCliRegistrar Registrar({.Name = QStringLiteral("measure"),
                               .Usage = QStringLiteral("measure ФАЙЛ --time МС [--encoding windows|cp866]"),
                               .ValueOptions = {QStringLiteral("time")},
                               .FlagOptions = {},
                               .TakesFile = true,
                               .Order = 20,
                               .Run = Measure});

} // namespace
