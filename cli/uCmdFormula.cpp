// wavelook-cli formula: one computed chart evaluated over the record's channels, as the chart-creation
// dialog builds it.

#include "uCliCommon.h"
#include "uStoreViews.h"
#include "uTamplate.h"

#include <algorithm>
#include <cmath>

namespace {

// Parses --sources as a comma list of chart names and --value and --angle as formulas, then loads
// the record with its samples and wraps it in a TStoreViews. Each name is resolved through
// TTamplate::FindChart. The first chart found supplies the new chart's info through NewChartInfo.
// CheckCreateChart then vets the formulas before CalcNewChart fills a TComputedChart. One JSON
// object carries the name, the created flag, the messages and the point and gap counts, then
// either the min, max and sum with --summary or every value and angle.
int Formula(const TCliArgs& Args) {
    if (!Args.Has(QStringLiteral("sources")) || !Args.Has(QStringLiteral("value"))) throw EUsage();
    const QStringList names = Args.Value(QStringLiteral("sources")).split(QLatin1Char(','));
    // Splitting an empty string gives one empty element, so an empty --sources, or one that begins
    // with a comma such as ",Ib", is a usage error.
    if (names.first().isEmpty()) throw EUsage();
    TCfgFile cfg;
    TSampleStore store;
    LoadRecord(Args, true, cfg, store);
    TStoreViews views(cfg, store);

    // One slot per name, found as the template file finds its sources; an empty name leaves its slot empty.
    TAChartAr sources;
    // Index of the first chart found. The first name is never empty, so it either sets this on the
    // first pass or throws, and it is always set by the time NewChartInfo needs it.
    int first = -1;
    for (const QString& name : names) {
        if (name.isEmpty()) {
            // A null slot keeps every later name in its own position: "Ia,,Ic" gives three slots,
            // the middle one empty.
            sources.push_back(nullptr);
            continue;
        }
        const int found = TTamplate::FindChart(views, name);
        if (found < 0)
            throw Exception(QStringLiteral("Графика с именем ") + name +
                            QStringLiteral("нет в открытой осцилограмме."));
        if (first < 0) first = found;
        sources.push_back(views.Source(found));
    }

    // Built from the first source chart's info and the views' chart count; --name replaces the
    // default name.
    const TAnalog analog = NewChartInfo(views.Info(first), views.Count(),
                                        Args.Value(QStringLiteral("name"), QStringLiteral("Формула")));
    const QString value = Args.Value(QStringLiteral("value")).trimmed();
    const QString angle = Args.Value(QStringLiteral("angle")).trimmed();
    // A chart the dialog would refuse to save is not computed either.
    TTamplate::CheckCreateChart(analog, value, angle);
    // What the evaluation left, whatever its outcome.
    TComputedChart data;
    // The record's frequency is set before the evaluation runs.
    data.Frequency = cfg.freq;
    std::vector<TChartMessage> shown;
    const bool created = TTamplate::CalcNewChart(data, analog, sources, value, angle, shown);
    QStringList messages;
    for (const TChartMessage& m : shown) messages.append(m.Text);

    TJsonWriter json;
    json.BeginObject();
    json.String("name", analog.ch_id);
    json.Bool("created", created);
    json.BeginArray("messages");
    for (const QString& m : messages) json.String(nullptr, m);
    json.EndArray();
    json.Integer("points", static_cast<std::int64_t>(data.Points));
    json.Integer("gaps", static_cast<std::int64_t>(data.Column.GapCount()));
    if (Args.Has(QStringLiteral("summary"))) {
        // Both extremes start at the opposite infinity, so the first non-gap value replaces them;
        // n counts the non-gap points that were summed.
        double lo = INFINITY, hi = -INFINITY, sum = 0;
        std::size_t n = 0;
        for (std::size_t i = 0; i < data.Points; ++i) {
            if (data.Column.IsGap(i)) continue;
            const double v = data.Column.Value(i);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            sum += v;
            ++n;
        }
        // With zero points, or only gaps, the infinities are never written; all three keys become
        // null.
        if (n) {
            json.Number("value_min", lo);
            json.Number("value_max", hi);
            json.Number("value_sum", sum);
        } else {
            json.Null("value_min");
            json.Null("value_max");
            json.Null("value_sum");
        }
    } else {
        json.BeginArray("values");
        for (std::size_t i = 0; i < data.Points; ++i) {
            // A gap stays in the array as null, so element i is always point i.
            if (data.Column.IsGap(i))
                json.Null(nullptr);
            else
                json.Number(nullptr, data.Column.Value(i));
        }
        json.EndArray();
        json.BeginArray("angles");
        // The angles array is always present but stays empty unless AfterLoad is set.
        if (data.AfterLoad)
            for (std::size_t i = 0; i < data.Measure.SAngle.size(); ++i)
                json.Number(nullptr, data.Measure.SAngle[i]);
        json.EndArray();
    }
    json.EndObject();
    WriteJson(json);
    return 0;
}

// Registers the command's name, usage text, value options and flag option, with Formula as the
// handler it runs.
const TCliRegistrar Registrar(
    {.Name = QStringLiteral("formula"),
     .Usage = QStringLiteral("formula ФАЙЛ --sources КАНАЛ1[,КАНАЛ2,…] --value ФОРМУЛА [--angle ФОРМУЛА] "
                             "[--name ИМЯ] [--summary] [--encoding windows|cp866]"),
     .ValueOptions = {QStringLiteral("sources"), QStringLiteral("value"), QStringLiteral("angle"),
                      QStringLiteral("name")},
     .FlagOptions = {QStringLiteral("summary")},
     .TakesFile = true,
     .Order = 30,
     .Run = Formula});

} // namespace
