// wavelook-cli spectrum: the harmonic spectrum of one channel at the sample nearest to a time, with the
// window's mean and the total harmonic distortion, in the channel's units.

#include "uCliCommon.h"
#include "uCmplx.h"
#include "uHarmonics.h"

namespace {

// Reads --time in milliseconds, an optional positive --orders and the channel name, loads the
// record and finds the first analog channel whose ch_id matches. The sample nearest the time and a
// TCurrentCalc over that channel go to CalcSpectrum, which may give no spectrum. The JSON reports
// the row index and its time, N and the mean, one object per harmonic with the order counted from
// 1, and the THD. Each of these is null when it is missing.
int Spectrum(const TCliArgs& Args) {
    if (!Args.Has(QStringLiteral("time")) || !Args.Has(QStringLiteral("channel"))) throw EUsage();
    const double timeMs = CliReal(Args, QStringLiteral("time"));
    // Stays zero when --orders is absent and is passed to CalcSpectrum as is; a non-number, zero
    // or a negative count is a usage error.
    std::size_t orders = 0;
    if (Args.Has(QStringLiteral("orders"))) {
        bool ok = false;
        const int h = Args.Value(QStringLiteral("orders")).toInt(&ok);
        if (!ok || h < 1) throw EUsage();
        orders = static_cast<std::size_t>(h);
    }
    TCfgFile cfg;
    TSampleStore store;
    LoadRecord(Args, true, cfg, store);
    const QString name = Args.Value(QStringLiteral("channel"));
    std::size_t channel = cfg.AnalogChenel.size();
    // The loop condition stops at the first match, so duplicate names resolve to the lowest index;
    // with no match, channel stays equal to the size.
    for (std::size_t c = 0; c < cfg.AnalogChenel.size() && channel == cfg.AnalogChenel.size(); ++c)
        if (cfg.AnalogChenel[c].ch_id == name) channel = c;
    // The store may hold fewer analog columns than the configuration lists, so the index is
    // checked against both.
    if (channel >= cfg.AnalogChenel.size() || channel >= store.Analog.size())
        throw Exception(QStringLiteral("Нет канала с именем ") + name);
    const std::size_t p = CliNearestRow(store, timeMs);
    const TCurrentCalc calc(store.Time.data(), store.Analog[channel], cfg.freq);
    const std::optional<TSpectrum> spectrum = CalcSpectrum(calc, p, orders);

    TJsonWriter json;
    json.BeginObject();
    json.Integer("index", static_cast<std::int64_t>(p));
    // Time holds microseconds; dividing by 1000 gives milliseconds, e.g. 12500 becomes 12.5.
    json.Number("time_ms", store.Time[p] / 1000.0);
    json.String("channel", name);
    if (spectrum) {
        json.Integer("n", static_cast<std::int64_t>(spectrum->N));
        json.Number("dc", spectrum->Dc);
    } else {
        json.Null("n");
        json.Null("dc");
    }
    json.BeginArray("harmonics");
    if (spectrum)
        for (std::size_t h = 0; h < spectrum->Harmonics.size(); ++h) {
            const THarmonic& harmonic = spectrum->Harmonics[h];
            json.BeginObject();
            json.Integer("order", static_cast<std::int64_t>(h + 1));
            json.Number("value", harmonic.Value);
            // NoAngle marks a harmonic with no angle, written as null.
            if (harmonic.Angle == NoAngle)
                json.Null("angle");
            else
                // The kernel's angle may round up to 360 itself.
                json.Number("angle", TCmplxValue::AngleTo360(harmonic.Angle));
            json.EndObject();
        }
    json.EndArray();
    if (spectrum && spectrum->Thd)
        json.Number("thd", *spectrum->Thd);
    else
        json.Null("thd");
    json.EndObject();
    WriteJson(json);
    return 0;
}

const TCliRegistrar
    Registrar({.Name = QStringLiteral("spectrum"),
               .Usage = QStringLiteral("spectrum ФАЙЛ --time МС --channel КАНАЛ [--orders H]"),
               .ValueOptions = {QStringLiteral("time"), QStringLiteral("channel"), QStringLiteral("orders")},
               .FlagOptions = {},
               .TakesFile = true,
               .Order = 61,
               .Run = Spectrum});

} // namespace
