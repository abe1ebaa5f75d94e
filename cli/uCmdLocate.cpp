// wavelook-cli locate: the distance to a fault by the reactance and the Takagi methods at the sample
// nearest to a time.

#include "uCliBay.h"
#include "uLoops.h"

namespace {

// Writes one distance as kilometres and as a percentage of the line, from the fraction M of the
// line's length, and NaN for both when M is empty: M 0.25 on a 40 km line gives 10 km and 25
// percent. Locate loads the bay record and the line data, takes the sample nearest --time and a
// prefault sample, and picks the loop from --loop or from the fault type. It reports the loop
// impedance with the reactance and Takagi distances.
void WriteDistance(TJsonWriter& Json, const char* Key, std::optional<double> M, double Length) {
    Json.BeginObject(Key);
    Json.Number("km", M ? *M * Length : std::nan(""));
    Json.Number("percent", M ? 100 * *M : std::nan(""));
    Json.EndObject();
}

int Locate(const TCliArgs& Args) {
    if (!Args.Has(QStringLiteral("time"))) throw EUsage();
    const double timeMs = CliReal(Args, QStringLiteral("time"));
    const TCliBayRecord rec(Args);
    const TSampleStore& store = rec.Store;
    const TBay& bay = rec.Bay;
    const TBayReader& reader = *rec.Reader;
    const TLineData line = CliLine(Args, bay);
    // The length must be positive, and a NaN fails too through the negated test; Z1 is required,
    // with Z0 or K0.
    if (!(line.Length > 0) || !line.Z1 || (!line.Z0 && !line.K0)) throw EUsage();
    const std::size_t p = CliNearestRow(store, timeMs);
    std::optional<std::size_t> pre;
    // --prefault picks the prefault row by time; otherwise PreFaultSample decides, and it may find
    // none.
    if (Args.Has(QStringLiteral("prefault")))
        pre = CliNearestRow(store, CliReal(Args, QStringLiteral("prefault")));
    else
        pre = PreFaultSample(reader);
    const TBayPhasors at = reader.At(p);

    TLoop loop;
    if (Args.Has(QStringLiteral("loop"))) {
        loop = CliLoop(Args, bay);
    } else {
        // The fault type's loop, as the window takes it.
        const std::optional<TFaultType> type = pre ? FaultTypeAt(at, reader.At(*pre)) : std::nullopt;
        // Without a prefault sample there is no fault type, so the loop must then be given with
        // --loop.
        if (!type || !type->Loop())
            throw Exception(QStringLiteral("Вид повреждения не определён: укажите петлю (--loop)."));
        loop = *type->Loop();
        CheckLoopChannels(bay, loop);
    }
    const TPhasor k0 = K0Of(line);
    const std::optional<TLoopValues> values = LoopValues(at, loop, k0);
    // z stays empty when the loop values are missing, which makes the reactance distance NaN.
    const std::optional<TPhasor> z = values ? LoopImpedance(*values) : std::nullopt;

    TJsonWriter json;
    json.BeginObject();
    json.Integer("index", static_cast<std::int64_t>(p));
    json.Number("time_ms", store.Time[p] / 1000.0);
    json.String("loop", LoopName(loop));
    WritePair(json, "k0", k0);
    WritePair(json, "z", z);
    WriteDistance(json, "reactance", z ? ReactanceDistance(*z, *line.Z1) : std::nullopt, line.Length);
    const std::optional<TLoopValues> before = pre ? LoopValues(reader.At(*pre), loop, k0) : std::nullopt;
    // Takagi needs the loop values both at the fault and before it; otherwise the key is null, not
    // an object of NaNs.
    if (values && before)
        WriteDistance(json, "takagi", TakagiDistance(*values, *before, *line.Z1), line.Length);
    else
        json.Null("takagi");
    json.EndObject();
    WriteJson(json);
    return 0;
}

const TCliRegistrar Registrar(
    {.Name = QStringLiteral("locate"),
     .Usage = QStringLiteral("locate ФАЙЛ --time МС [--loop AB|BC|CA|AG|BG|CG] --z1 R,X --z0 R,X --length КМ "
                             "[--prefault МС] [--k0 RE,IM] ") +
              BayUsage(),
     .ValueOptions = QStringList{QStringLiteral("time"), QStringLiteral("loop"), QStringLiteral("z1"),
                                 QStringLiteral("z0"), QStringLiteral("length"), QStringLiteral("prefault"),
                                 QStringLiteral("k0")} +
                     BayOptions(),
     .FlagOptions = {},
     .TakesFile = true,
     .Order = 63,
     .Run = Locate});

} // namespace
