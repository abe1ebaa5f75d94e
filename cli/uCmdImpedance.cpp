// wavelook-cli impedance: a fault loop's impedance at every sample of a time span, the trajectory the
// characteristic window draws.

#include "uCliBay.h"
#include "uLoops.h"

namespace {

// Requires --loop, --from and --to in milliseconds, and accepts either --k0 or the pair --z1 and
// --z0, never both. TCliBayRecord loads the record with its bay. The loop comes from CliLoop and
// k0 from K0Of over CliLine. The row span inside the times is found first, and LoopTrajectory
// gives one point per row over it. Each point is written with its index and time and with R and X,
// or nulls when there is no impedance.
int Impedance(const TCliArgs& Args) {
    for (const char* option : {"loop", "from", "to"})
        if (!Args.Has(QLatin1String(option))) throw EUsage();
    if (Args.Has(QStringLiteral("k0")) && (Args.Has(QStringLiteral("z1")) || Args.Has(QStringLiteral("z0"))))
        throw EUsage();
    // --z1 and --z0 must come together; either one alone is a usage error.
    if (Args.Has(QStringLiteral("z1")) != Args.Has(QStringLiteral("z0"))) throw EUsage();
    const double fromMs = CliReal(Args, QStringLiteral("from"));
    const double toMs = CliReal(Args, QStringLiteral("to"));
    // Equal bounds are allowed and select the rows at a single instant.
    if (fromMs > toMs) throw EUsage();
    const TCliBayRecord rec(Args);
    const TSampleStore& store = rec.Store;
    const TLoop loop = CliLoop(Args, rec.Bay);
    const TPhasor k0 = K0Of(CliLine(Args, rec.Bay));

    // Every row whose time lies in [from, to]; the times of a record need not rise.
    auto inside = [&](std::size_t Row) {
        const double t = store.Time[Row] / 1000.0;
        return fromMs <= t && t <= toMs;
    };
    // first starts past the end and last at 0, so when no row is inside, first > last and no
    // trajectory is computed; rows 3 to 7 inside give first 3, last 7.
    std::size_t first = store.Rows(), last = 0;
    for (std::size_t r = 0; r < store.Rows(); ++r)
        if (inside(r)) {
            first = std::min(first, r);
            last = r;
        }
    TJsonWriter json;
    json.BeginObject();
    json.String("loop", LoopName(loop));
    WritePair(json, "k0", k0);
    json.BeginArray("points");
    if (first <= last)
        for (const TTrajectoryPoint& p : LoopTrajectory(*rec.Reader, loop, k0, first, last)) {
            // Because times need not rise, rows between first and last can lie outside the span;
            // they are dropped here.
            if (!inside(p.Index)) continue;
            json.BeginObject();
            json.Integer("index", static_cast<std::int64_t>(p.Index));
            json.Number("time_ms", store.Time[p.Index] / 1000.0);
            // Z is optional per point; without it R and X are null.
            if (p.Z) {
                json.Number("r", p.Z->real());
                json.Number("x", p.Z->imag());
            } else {
                json.Null("r");
                json.Null("x");
            }
            json.EndObject();
        }
    json.EndArray();
    json.EndObject();
    WriteJson(json);
    return 0;
}

const TCliRegistrar Registrar(
    {.Name = QStringLiteral("impedance"),
     .Usage = QStringLiteral("impedance ФАЙЛ --loop AB|BC|CA|AG|BG|CG --from МС --to МС "
                             "[--k0 RE,IM | --z1 R,X --z0 R,X] ") +
              BayUsage(),
     .ValueOptions = QStringList{QStringLiteral("loop"), QStringLiteral("from"), QStringLiteral("to"),
                                 QStringLiteral("k0"), QStringLiteral("z1"), QStringLiteral("z0")} +
                     BayOptions(),
     .FlagOptions = {},
     .TakesFile = true,
     .Order = 62,
     .Run = Impedance});

} // namespace
