// wavelook-cli zone: the points of a distance-protection characteristic and of its release boundary, and
// the scale they need, computed by the characteristic window's own code.

#include "uCliCommon.h"
#include "uOZ_DZCore.h"

namespace {

// Writes each point as an [x, y] pair. An empty vector gives [].
void WritePoints(TJsonWriter& Json, const char* Key, const std::vector<QPointF>& Points) {
    Json.BeginArray(Key);
    for (const QPointF& p : Points) {
        Json.BeginArray();
        Json.Number(nullptr, p.x());
        Json.Number(nullptr, p.y());
        Json.EndArray();
    }
    Json.EndArray();
}

int Zone(const TCliArgs& Args) {
    // --type is required, and any value other than circle, ellipse or polygon also throws EUsage.
    if (!Args.Has(QStringLiteral("type"))) throw EUsage();
    const QString type = Args.Value(QStringLiteral("type"));
    TOZ_DZParams params;
    if (type == QLatin1String("circle"))
        params.Type = otCircle;
    else if (type == QLatin1String("ellipse"))
        params.Type = otEllipse;
    else if (type == QLatin1String("polygon"))
        params.Type = otPoligon;
    else
        throw EUsage();
    // A numeric option that is not given counts as 0.0, so every parameter left out is zero.
    auto value = [&](const char* Name) {
        return Args.Has(QLatin1String(Name)) ? CliReal(Args, QLatin1String(Name)) : 0.0;
    };
    params.ZWork = value("zwork");
    params.FMch = value("fmch");
    params.K = value("k");
    params.Rpr = value("rpr");
    params.Fpr = value("fpr");
    params.Xy = value("xy");

    TOZ_DZPoints points;
    // ApplyOZ_DZ fills the characteristic points, the release boundary and the optional scale.
    ApplyOZ_DZ(params, points);
    TJsonWriter json;
    json.BeginObject();
    // The type is echoed back exactly as it was given.
    json.String("type", type);
    WritePoints(json, "points", points.Points);
    WritePoints(json, "release", points.Release);
    // When no scale was set, 0 is written.
    json.Number("scale", points.Scale.value_or(0.0));
    json.EndObject();
    WriteJson(json);
    return 0;
}

// Needs no record file, so it runs from its options alone.
const TCliRegistrar
    Registrar({.Name = QStringLiteral("zone"),
               .Usage = QStringLiteral("zone --type circle|ellipse|polygon [--zwork Z] [--fmch Ф] "
                                       "[--k K] [--rpr R] [--fpr Ф] [--xy X]"),
               .ValueOptions = {QStringLiteral("type"), QStringLiteral("zwork"), QStringLiteral("fmch"),
                                QStringLiteral("k"), QStringLiteral("rpr"), QStringLiteral("fpr"),
                                QStringLiteral("xy")},
               .FlagOptions = {},
               .TakesFile = false,
               .Order = 40,
               .Run = Zone});

} // namespace
