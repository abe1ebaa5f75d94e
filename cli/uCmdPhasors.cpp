// wavelook-cli phasors: the legend rows, arrow tips and scale of a phasor diagram at the sample nearest to a
// time, computed by the diagram's own code.

#include "uCliCommon.h"
#include "uMeasure.h"
#include "uRoundOscilCore.h"

#include <memory>

namespace {

// Parses --time, the --instant flag, the --angles view and an optional --ref channel. It then
// loads the record and builds one TPhasorRowInput per non-reserve analog channel at the sample
// nearest the time. CalcPhasorPicture turns these rows, the rms-or-instant choice and the
// reference row's index into a picture whose rows follow the input order. The JSON gives the
// index, the time and its text, the mode, the reference and the scale, then each row's value,
// angle, text and arrow tip, or null where one is missing.
int Phasors(const TCliArgs& Args) {
    if (!Args.Has(QStringLiteral("time"))) throw EUsage();
    const double timeMs = CliReal(Args, QStringLiteral("time"));
    const bool instant = Args.Flags.contains(QStringLiteral("instant"));
    // anReal stays for "360" and when --angles is absent; any value but "180" or "360" is a usage
    // error.
    TAngelView view = anReal;
    if (Args.Has(QStringLiteral("angles"))) {
        const QString angles = Args.Value(QStringLiteral("angles"));
        if (angles == QLatin1String("180"))
            view = an180;
        else if (angles != QLatin1String("360"))
            throw EUsage();
    }
    const bool hasRef = Args.Has(QStringLiteral("ref"));
    // Read even without --ref, but used only when hasRef is set.
    const QString ref = Args.Value(QStringLiteral("ref"));

    TCfgFile cfg;
    TSampleStore store;
    LoadRecord(Args, true, cfg, store);
    const std::size_t p = CliNearestRow(store, timeMs);

    // The legend: every channel shown in the oscillogram (reserve channels are not), in channel order.
    std::vector<TPhasorRowInput> rows;
    const bool useCurentValue = !instant;
    // Bounded by both counts, so a store with fewer columns than the configuration lists is never
    // indexed past its end.
    for (std::size_t c = 0; c < cfg.AnalogChenel.size() && c < store.Analog.size(); ++c) {
        if (cfg.AnalogChenel[c].ReservChanel) continue;
        const TCurrentCalc calc(store.Time.data(), store.Analog[c], cfg.freq);
        TPhasorRowInput row;
        row.ch_id = cfg.AnalogChenel[c].ch_id;
        row.Units = cfg.AnalogChenel[c].uu.trimmed();
        row.Kind = PhasorKind(row.Units, row.ch_id);
        row.Sample = ReadPhasorSample(calc, store.Analog[c], p);
        row.AngelView = view;
        row.UseCurentValue = useCurentValue;
        rows.push_back(row);
    }
    if (rows.empty()) throw Exception(QStringLiteral("Не выбрано не одного канала"));
    // -1 means no reference. The first row with a matching ch_id wins, so a reserve channel, which
    // has no row, cannot be the reference.
    int baseArrow = -1;
    if (hasRef) {
        for (std::size_t i = 0; i < rows.size() && baseArrow < 0; ++i)
            if (rows[i].ch_id == ref) baseArrow = static_cast<int>(i);
        if (baseArrow < 0) throw Exception(QStringLiteral("Нет канала с именем ") + ref);
    }

    // The C locale formats the cursor time text and the picture's numbers, whatever the system
    // locale.
    const QLocale c = QLocale::c();
    const TPhasorPicture picture = CalcPhasorPicture(rows, useCurentValue, baseArrow, c);
    const double timeShown = store.Time[p] / 1000.0;
    TJsonWriter json;
    json.BeginObject();
    json.Integer("index", static_cast<std::int64_t>(p));
    json.Number("time_ms", timeShown);
    json.String("time_text", CursorTimeText(timeShown, c));
    json.String("mode", instant ? QStringLiteral("instant") : QStringLiteral("rms"));
    if (hasRef)
        json.String("reference", ref);
    else
        json.Null("reference");
    json.Number("scale", picture.Scale);
    json.BeginArray("rows");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // picture.Rows is read in step with rows, index for index.
        const TPhasorRow& r = picture.Rows[i];
        json.BeginObject();
        json.String("ch_id", rows[i].ch_id);
        if (r.Value)
            json.Number("value", *r.Value);
        else
            json.Null("value");
        if (r.Angle)
            json.Number("angle", *r.Angle);
        else
            json.Null("angle");
        json.String("text", r.Text);
        if (r.Tip) {
            json.BeginArray("tip");
            json.Number(nullptr, r.Tip->x());
            json.Number(nullptr, r.Tip->y());
            json.EndArray();
        } else {
            json.Null("tip");
        }
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    WriteJson(json);
    return 0;
}

const TCliRegistrar
    Registrar({.Name = QStringLiteral("phasors"),
               .Usage = QStringLiteral("phasors ФАЙЛ --time МС [--instant] [--ref КАНАЛ] [--angles 360|180] "
                                       "[--encoding windows|cp866]"),
               .ValueOptions = {QStringLiteral("time"), QStringLiteral("ref"), QStringLiteral("angles")},
               .FlagOptions = {QStringLiteral("instant")},
               .TakesFile = true,
               .Order = 30,
               .Run = Phasors});

} // namespace
