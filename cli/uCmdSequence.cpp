// wavelook-cli sequence: a bay's phasors, their symmetrical components and the power at the sample nearest
// to a time.

#include "uCliBay.h"
#include "uPhasors.h"

namespace {

// Requires --time and works on the row nearest that time, so the time written may differ from the
// one asked for.
int Sequence(const TCliArgs& Args) {
    // With no --time option, EUsage is thrown before the record is opened.
    if (!Args.Has(QStringLiteral("time"))) throw EUsage();
    const double timeMs = CliReal(Args, QStringLiteral("time"));
    const TCliBayRecord rec(Args);
    // p indexes both Store.Time and the phasor reader, so the index and time written describe the
    // same sample.
    const std::size_t p = CliNearestRow(rec.Store, timeMs);
    const TBayPhasors at = rec.Reader->At(p);

    TJsonWriter json;
    json.BeginObject();
    json.Integer("index", static_cast<std::int64_t>(p));
    // Store.Time divided by 1000 gives the value written as time_ms.
    json.Number("time_ms", rec.Store.Time[p] / 1000.0);
    json.BeginObject("phases");
    // The names follow slots 0 to 5 of Given and X. A channel that is not given is written as
    // null, so all six keys are always present.
    const char* const phases[6] = {"ua", "ub", "uc", "ia", "ib", "ic"};
    for (int s = 0; s < 6; ++s) {
        if (at.Given[static_cast<std::size_t>(s)])
            WritePhasor(json, phases[s], at.X[static_cast<std::size_t>(s)]);
        else
            json.Null(phases[s]);
    }
    json.EndObject();
    json.BeginObject("sequence");
    // Row 0 holds the voltage names and row 1 the current names, each in the order X1, X2, X0.
    const char* const names[2][3] = {{"u1", "u2", "u0"}, {"i1", "i2", "i0"}};
    for (int q = 0; q < 2; ++q) {
        // The voltage set starts from bsUa and the current set from bsIa. When Symmetrical returns
        // nothing, all three keys of that set are null.
        const std::optional<TSequence> s = Symmetrical(at, q == 0 ? bsUa : bsIa);
        if (!s) {
            for (const char* name : names[q]) json.Null(name);
            continue;
        }
        WritePhasor(json, names[q][0], s->X1);
        WritePhasor(json, names[q][1], s->X2);
        WritePhasor(json, names[q][2], s->X0);
    }
    json.EndObject();
    const auto power = BayPower(at);
    if (power) {
        json.BeginObject("power");
        // BayPower's four entries are written as phases a, b, c, then the total.
        const char* const keys[4] = {"a", "b", "c", "total"};
        for (std::size_t k = 0; k < 4; ++k) {
            json.BeginObject(keys[k]);
            json.Number("p", (*power)[k].P);
            json.Number("q", (*power)[k].Q);
            json.Number("s", (*power)[k].S);
            json.EndObject();
        }
        json.EndObject();
    } else {
        // Six channels given, yet a measurement that cannot be formed: the numbers have no value.
        bool all = true;
        // all stays true only if every one of the six Given flags is set.
        for (int s = 0; s < 6; ++s) all = all && at.Given[static_cast<std::size_t>(s)];
        // With all six channels given, the power object keeps its full shape with null numbers.
        // With fewer, power itself is null.
        if (all) {
            json.BeginObject("power");
            for (const char* key : {"a", "b", "c", "total"}) {
                json.BeginObject(key);
                for (const char* k : {"p", "q", "s"}) json.Null(k);
                json.EndObject();
            }
            json.EndObject();
        } else {
            json.Null("power");
        }
    }
    json.EndObject();
    WriteJson(json);
    return 0;
}

// Listed as "sequence". It accepts --time plus the bay options and needs a record file.
const TCliRegistrar Registrar({.Name = QStringLiteral("sequence"),
                               .Usage = QStringLiteral("sequence ФАЙЛ --time МС ") + BayUsage(),
                               .ValueOptions = QStringList{QStringLiteral("time")} + BayOptions(),
                               .FlagOptions = {},
                               .TakesFile = true,
                               .Order = 60,
                               .Run = Sequence});

} // namespace
