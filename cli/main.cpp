// wavelook-cli: the program's record reading and measurements for batch work and for checking results.

#include "uComTradeFile.h"
#include "uDataReader.h"
#include "uFormat.h"
#include "uJsonWriter.h"
#include "uMeasure.h"
#include "uParallel.h"

#include <QFileInfo>
#include <QLocale>

#include <cstdio>
#include <limits>

namespace {

const char* const Usage = "Использование:\n"
                          "  wavelook-cli info ФАЙЛ [--encoding windows|cp866] [--data]\n"
                          "  wavelook-cli measure ФАЙЛ --time МС [--encoding windows|cp866]\n";

struct TOptions {
    QString Command;
    QString File;
    TEncoding Encoding = TEncoding::Windows;
    bool Data = false;
    bool HasTime = false;
    double TimeMs = 0.0;
};

bool ParseArguments(int argc, char** argv, TOptions& Options) {
    if (argc < 3) return false;
    Options.Command = QString::fromLocal8Bit(argv[1]);
    if (Options.Command != QLatin1String("info") && Options.Command != QLatin1String("measure")) return false;
    for (int i = 2; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--data")) {
            Options.Data = true;
        } else if (arg == QLatin1String("--encoding")) {
            if (++i >= argc || !EncodingFromText(QString::fromLocal8Bit(argv[i]), Options.Encoding))
                return false;
        } else if (arg == QLatin1String("--time") && Options.Command == QLatin1String("measure")) {
            if (++i >= argc) return false;
            const QByteArray text(argv[i]);
            if (!TryParseReal(text.constData(), text.constData() + text.size(), '.', Options.TimeMs))
                return false;
            Options.HasTime = true;
        } else if (arg.startsWith(QLatin1String("--")) || !Options.File.isEmpty()) {
            return false;
        } else {
            Options.File = arg;
        }
    }
    if (Options.Command == QLatin1String("measure")) {
        if (!Options.HasTime || Options.Data) return false;
        Options.Data = true;
    }
    return !Options.File.isEmpty();
}

void WriteConfiguration(TJsonWriter& Json, const TCfgFile& Cfg) {
    Json.String("station_name", Cfg.station_name);
    Json.String("rec_dev_id", Cfg.rec_dev_id);
    Json.Integer("rev_year", Cfg.rev_year);
    Json.Integer("TT", Cfg.TT);
    Json.Integer("a", Cfg.a);
    Json.Integer("D", Cfg.D);
    Json.Number("freq", Cfg.freq);
    Json.Integer("nrates", Cfg.nrates);
    Json.Number("samp", Cfg.samp);
    Json.Integer("endsamp", Cfg.endsamp);
    Json.String("ft", Cfg.ft);
    Json.Number("timemult", Cfg.timemult);
    Json.Number("dt_First", Cfg.dt_First);
    Json.Number("dt_Trigger", Cfg.dt_Trigger);
    const QString textFormat = QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz");
    Json.String("dt_First_text", FormatDateTime(textFormat, Cfg.dt_First, u'-', u':'));
    Json.String("dt_Trigger_text", FormatDateTime(textFormat, Cfg.dt_Trigger, u'-', u':'));
    Json.BeginArray("AnalogChenel");
    for (const TAnalog& ch : Cfg.AnalogChenel) {
        Json.BeginObject();
        Json.Integer("An", ch.An);
        Json.String("ch_id", ch.ch_id);
        Json.String("ph", ch.ph);
        Json.String("ccbm", ch.ccbm);
        Json.String("uu", ch.uu);
        Json.Number("a", ch.a);
        Json.Number("b", ch.b);
        Json.Number("skew", ch.skew);
        Json.Integer("min", ch.min);
        Json.Integer("max", ch.max);
        Json.Number("primary", ch.primary);
        Json.Number("secondory", ch.secondory);
        Json.String("PS", ch.PS == TPS::P ? QStringLiteral("P") : QStringLiteral("S"));
        Json.Bool("ReservChanel", ch.ReservChanel);
        Json.EndObject();
    }
    Json.EndArray();
    Json.BeginArray("DigitalChanal");
    for (const TDigital& ch : Cfg.DigitalChanal) {
        Json.BeginObject();
        Json.Integer("Dn", ch.Dn);
        Json.String("ch_id", ch.ch_id);
        Json.String("ph", ch.ph);
        Json.String("ccbm", ch.ccbm);
        Json.Bool("y", ch.y);
        Json.Bool("ReservChanel", ch.ReservChanel);
        Json.EndObject();
    }
    Json.EndArray();
}

void WriteData(TJsonWriter& Json, const TSampleStore& Store) {
    const std::size_t rows = Store.Rows();
    Json.Integer("rows", static_cast<std::int64_t>(rows));
    if (rows == 0) {
        Json.Null("time_us");
    } else {
        Json.BeginObject("time_us");
        Json.Integer("first", Store.Time[0]);
        Json.Integer("last", Store.Time[rows - 1]);
        Json.EndObject();
    }
    // Columns in parallel; each sum runs in row order, so the result does not depend on the threads.
    struct TStats {
        double Min, Max, Sum;
    };
    std::vector<TStats> stats(Store.Analog.size());
    RunParallel(stats.size(), 0, [&](std::size_t c) {
        const TAnalogColumn& column = Store.Analog[c];
        double min = std::numeric_limits<double>::infinity(), max = -min, sum = 0.0;
        for (std::size_t i = 0; i < rows; ++i) {
            const double v = column.Value(i);
            min = std::min(min, v);
            max = std::max(max, v);
            if (!column.IsGap(i)) sum += v;
        }
        stats[c] = {min, max, sum};
    });
    Json.BeginArray("analog_stats");
    for (std::size_t c = 0; c < stats.size(); ++c) {
        const TAnalogColumn& column = Store.Analog[c];
        const auto [min, max, sum] = stats[c];
        Json.BeginObject();
        Json.Integer("points", static_cast<std::int64_t>(rows));
        Json.Integer("gaps", static_cast<std::int64_t>(column.GapCount()));
        if (rows == 0) {
            Json.Null("min");
            Json.Null("max");
        } else {
            Json.Number("min", min);
            Json.Number("max", max);
        }
        Json.Number("sum", sum);
        Json.EndObject();
    }
    Json.EndArray();
    Json.BeginArray("digital_stats");
    for (const TDigitalColumn& column : Store.Digital) {
        Json.BeginObject();
        Json.Integer("ones", static_cast<std::int64_t>(column.Ones(rows)));
        Json.Integer("changes", static_cast<std::int64_t>(column.Changes.size()));
        Json.EndObject();
    }
    Json.EndArray();
}

// The same steps, in the same order and with the same messages, as opening the record in a window.
void Load(const TOptions& Options, TCfgFile& cfg, TSampleStore& store) {
    QString basePath;
    if (!ChekFile(Options.File, basePath))
        throw Exception(QStringLiteral(
            "Ошибка открытия файла. Файла с таким именем и расширение .dat или .cfg не существует."));
    LoadCfgFile(basePath + QStringLiteral(".cfg"), Options.Encoding, cfg);
    if (Options.Data) {
        TRateTime timeBase;
        try {
            timeBase.CreateTimeLine(cfg.nrates, cfg.samp, cfg.timemult, cfg.dt_First, cfg.dt_Trigger);
        } catch (const Exception& e) {
            throw Exception(QStringLiteral("Ошибка создания оси времени. ") + e.Message());
        }
        TReadOptions options;
        const QString point = QLocale().decimalPoint();
        if (point.size() == 1 && point[0].unicode() < 128)
            options.DigitalDecimalSeparator = static_cast<char>(point[0].unicode());
        ReadDataFile(FindRecordFile(basePath, QStringLiteral("dat")), cfg, timeBase, store, {}, options);
    }
}

void Write(const TJsonWriter& Json) {
    std::fwrite(Json.Text().data(), 1, Json.Text().size(), stdout);
}

int Info(const TOptions& Options) {
    TCfgFile cfg;
    TSampleStore store;
    Load(Options, cfg, store);
    TJsonWriter json;
    json.BeginObject();
    WriteConfiguration(json, cfg);
    if (Options.Data) WriteData(json, store);
    json.EndObject();
    Write(json);
    return 0;
}

int Measure(const TOptions& Options) {
    TCfgFile cfg;
    TSampleStore store;
    Load(Options, cfg, store);
    const double inf = std::numeric_limits<double>::infinity();
    const std::ptrdiff_t index =
        NearestPoint(store.Time.data(), store.Rows(), store.TimeSorted, Options.TimeMs, -inf, inf);
    if (index < 0) throw Exception(QStringLiteral("В записи нет ни одного отсчёта."));
    const auto p = static_cast<std::size_t>(index);
    TJsonWriter json;
    json.BeginObject();
    json.Integer("index", index);
    json.Number("time_ms", store.Time[p] / 1000.0);
    json.BeginArray("channels");
    for (std::size_t c = 0; c < store.Analog.size(); ++c) {
        const TAnalogColumn& column = store.Analog[c];
        const TCurrentCalc calc(store.Time.data(), column, cfg.freq);
        double angle = 0.0;
        const std::optional<TCurrentValues> v = calc.CalcCurrentValues(p, angle);
        json.BeginObject();
        json.String("ch_id", cfg.AnalogChenel[c].ch_id);
        json.Number("value", column.Value(p));
        json.Bool("gap", column.IsGap(p));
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
    Write(json);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    TOptions options;
    if (!ParseArguments(argc, argv, options)) {
        std::fputs(Usage, stderr);
        return 2;
    }
    try {
        return options.Command == QLatin1String("measure") ? Measure(options) : Info(options);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().toUtf8().constData());
    } catch (const std::bad_alloc&) {
        std::fputs("Недостаточно памяти для загрузки записи.\n", stderr);
    }
    return 1;
}
