// wavelook-cli info: the record's configuration, and with --data its rows' statistics.

#include "uCliCommon.h"
#include "uFormat.h"
#include "uParallel.h"

#include <limits>

namespace {

// Writes a record's configuration, and with --data the statistics of its rows, as one JSON object.
// Info loads the record, asking for the samples only when --data is given. WriteConfiguration
// emits the header fields, the rate segments and tolerance report for extended configurations, and
// every analog and digital channel's settings. WriteData follows with the row count and the first
// and last times. It then gives each analog column's min, max and sum, computed in parallel groups
// of four columns, and each digital column's counts of ones and changes.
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
    if (Cfg.Extended) {
        // Every rate segment; rev_year and ft are then as the file writes them.
        Json.BeginArray("rates");
        for (const TRate& rate : Cfg.rates) {
            Json.BeginObject();
            Json.Number("samp", rate.samp);
            Json.Integer("endsamp", rate.endsamp);
            Json.EndObject();
        }
        Json.EndArray();
    }
    Json.String("ft", Cfg.ft);
    if (Cfg.Extended) {
        // The reading report: what the record departs from the format in, one text a line.
        Json.BeginArray("tolerated");
        for (const QString& line : Cfg.Tolerated) Json.String(nullptr, line);
        Json.EndArray();
    }
    Json.Number("timemult", Cfg.timemult);
    Json.Number("dt_First", Cfg.dt_First);
    Json.Number("dt_Trigger", Cfg.dt_Trigger);
    // One pattern, with '-' and ':' as separators, serves both times.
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
        // Only TPS::P gives "P"; any other value is written as "S".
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

// Runs inside the object Info opened, after the configuration, and needs a store loaded with its
// samples.
void WriteData(TJsonWriter& Json, const TSampleStore& Store) {
    const std::size_t rows = Store.Rows();
    Json.Integer("rows", static_cast<std::int64_t>(rows));
    // With no rows there is no first or last time, so time_us is null.
    if (rows == 0) {
        Json.Null("time_us");
    } else {
        Json.BeginObject("time_us");
        Json.Integer("first", Store.Time[0]);
        Json.Integer("last", Store.Time[rows - 1]);
        Json.EndObject();
    }
    // Columns in parallel; each sum runs in row order, so the result does not depend on the threads. A
    // task takes a few columns side by side, whose sums do not wait for each other.
    struct TStats {
        double Min, Max, Sum;
    };
    constexpr std::size_t Group = 4;
    std::vector<TStats> stats(Store.Analog.size());
    // The task count rounds up: 10 columns give 3 tasks, covering 4, 4 and 2 columns.
    RunParallel((stats.size() + Group - 1) / Group, 0, [&](std::size_t g) {
        // The last group takes the remainder, 2 in that example, so no task reads past the last
        // column.
        const std::size_t first = g * Group, count = std::min(Group, stats.size() - first);
        TStats s[Group];
        for (TStats& one : s)
            one = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 0.0};
        // The values in blocks: a column's bulk read is a plain loop when it has no gaps.
        constexpr std::size_t Block = 2048;
        // Being static thread_local, the 4 × 2048 doubles (64 KiB) live once per thread, not on
        // each task's stack, and tasks run on one thread reuse them.
        static thread_local double values[Group][Block];
        for (std::size_t from = 0; from < rows; from += Block) {
            // The last block is short: 5000 rows give blocks of 2048, 2048 and 904.
            const std::size_t n = std::min(Block, rows - from);
            bool gaps = false;
            for (std::size_t c = 0; c < count; ++c) {
                Store.Analog[first + c].Values(from, from + n, values[c]);
                // GapCount covers the whole column, not the block, so one gap anywhere in a group
                // sends every block of that group down the slower loop.
                gaps = gaps || Store.Analog[first + c].GapCount() != 0;
            }
            // The fast loop runs only for a full group without gaps; with columns innermost, the
            // four sums advance side by side.
            if (count == Group && !gaps) {
                for (std::size_t k = 0; k < n; ++k)
                    for (std::size_t c = 0; c < Group; ++c) {
                        const double v = values[c][k];
                        s[c].Min = std::min(s[c].Min, v);
                        s[c].Max = std::max(s[c].Max, v);
                        s[c].Sum += v;
                    }
                continue;
            }
            for (std::size_t c = 0; c < count; ++c) {
                const TAnalogColumn& column = Store.Analog[first + c];
                for (std::size_t k = 0; k < n; ++k) {
                    const double v = values[c][k];
                    s[c].Min = std::min(s[c].Min, v);
                    s[c].Max = std::max(s[c].Max, v);
                    // The sum leaves out gap rows; the check is skipped outright for a column
                    // without gaps.
                    if (column.GapCount() == 0 || !column.IsGap(from + k)) s[c].Sum += v;
                }
            }
        }
        // Each task writes only its own slots of stats, so the tasks share no written data.
        for (std::size_t c = 0; c < count; ++c) stats[first + c] = s[c];
    });
    Json.BeginArray("analog_stats");
    for (std::size_t c = 0; c < stats.size(); ++c) {
        const TAnalogColumn& column = Store.Analog[c];
        const auto [min, max, sum] = stats[c];
        Json.BeginObject();
        Json.Integer("points", static_cast<std::int64_t>(rows));
        Json.Integer("gaps", static_cast<std::int64_t>(column.GapCount()));
        // With no rows, min and max would still be the starting infinities, so they are written as
        // null; sum stays 0.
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

// --data decides both whether LoadRecord reads the samples and whether WriteData runs.
int Info(const TCliArgs& Args) {
    TCfgFile cfg;
    TSampleStore store;
    const bool data = Args.Has(QStringLiteral("data"));
    LoadRecord(Args, data, cfg, store);
    TJsonWriter json;
    json.BeginObject();
    WriteConfiguration(json, cfg);
    if (data) WriteData(json, store);
    json.EndObject();
    WriteJson(json);
    return 0;
}

const TCliRegistrar Registrar({.Name = QStringLiteral("info"),
                               .Usage = QStringLiteral("info ФАЙЛ [--encoding windows|cp866] [--data]"),
                               .ValueOptions = {},
                               .FlagOptions = {QStringLiteral("data")},
                               .TakesFile = true,
                               .Order = 10,
                               .Run = Info});

} // namespace
