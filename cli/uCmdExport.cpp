// wavelook-cli export: chosen channels and rows of a record written as a CSV table or a new COMTRADE record,
// as the export dialog writes them.

#include "uCliCommon.h"
#include "uExport.h"

#include <QDir>
#include <QFileInfo>

#include <limits>

namespace {

// Returns Default when the option is absent; the words "tab" or "\t" give a tab character, and any
// other value must be exactly one character, so "--separator ;" gives ';' while "--separator ab"
// raises a usage error.
QChar OneChar(const TCliArgs& Args, const QString& Name, QChar Default) {
    if (!Args.Has(Name)) return Default;
    const QString v = Args.Value(Name);
    if (v == QLatin1String("tab") || v == QLatin1String("\\t")) return u'\t';
    if (v.size() != 1) throw EUsage();
    return v[0];
}

// The channels named in --channels, in that order (every channel of a name; analog before digital), or all.
void SelectChannels(const TCliArgs& Args, TExportSource& Source) {
    // Without --channels the source keeps every channel it was built with.
    if (!Args.Has(QStringLiteral("channels"))) return;
    std::vector<TExportAnalog> analog;
    std::vector<TExportDigital> digital;
    // Each comma-separated name is matched exactly against ch_id, so a name listed twice adds its
    // channels twice.
    for (const QString& id : Args.Value(QStringLiteral("channels")).split(u',')) {
        bool found = false;
        for (const TExportAnalog& ch : Source.Analog)
            if (ch.Info.ch_id == id) analog.push_back(ch), found = true;
        for (const TExportDigital& ch : Source.Digital)
            if (ch.Info.ch_id == id) digital.push_back(ch), found = true;
        // A name matching neither an analog nor a digital channel stops the export before any file
        // is written.
        if (!found) throw Exception(QStringLiteral("В записи нет канала «%1».").arg(id));
    }
    // The selection replaces the channel lists only after every name has matched.
    Source.Analog = std::move(analog);
    Source.Digital = std::move(digital);
}

int Export(const TCliArgs& Args) {
    TExportOptions options;
    options.OutPath = Args.Value(QStringLiteral("out"));
    // The output format comes from the suffix compared in lower case, so "out.CSV" gives CSV; any
    // suffix other than csv or cfg is a usage error.
    const QString suffix = QFileInfo(options.OutPath).suffix().toLower();
    const bool csv = suffix == QLatin1String("csv");
    if (!csv && suffix != QLatin1String("cfg")) throw EUsage();
    const bool binary = Args.Has(QStringLiteral("binary"));
    // --binary and --out-encoding apply only to COMTRADE output, and --separator and --decimal
    // apply only to CSV.
    if (csv && (binary || Args.Has(QStringLiteral("out-encoding")))) throw EUsage();
    if (!csv && (Args.Has(QStringLiteral("separator")) || Args.Has(QStringLiteral("decimal"))))
        throw EUsage();
    options.Format = csv      ? TExportFormat::CSV
                     : binary ? TExportFormat::ComTradeBinary
                              : TExportFormat::ComTradeAscii;
    options.Separator = OneChar(Args, QStringLiteral("separator"), u',');
    options.Decimal = OneChar(Args, QStringLiteral("decimal"), u'.');
    // The names keep the code page they were read in when the record can be written in it.
    const bool readable = Args.Encoding == TEncoding::Windows || Args.Encoding == TEncoding::CP866 ||
                          Args.Encoding == TEncoding::UTF8;
    // Any other input encoding falls back to UTF8 for the written names.
    options.NamesEncoding = readable ? Args.Encoding : TEncoding::UTF8;
    if (Args.Has(QStringLiteral("out-encoding"))) {
        TEncoding e;
        // Only Windows, CP866 and UTF8 are accepted as the output encoding; any other value is a
        // usage error.
        if (!EncodingFromText(Args.Value(QStringLiteral("out-encoding")), e, true) ||
            (e != TEncoding::Windows && e != TEncoding::CP866 && e != TEncoding::UTF8))
            throw EUsage();
        options.NamesEncoding = e;
    }
    // Infinite bounds make a missing --from or --to leave that side of the row range open.
    const double inf = std::numeric_limits<double>::infinity();
    const double from = Args.Has(QStringLiteral("from")) ? CliReal(Args, QStringLiteral("from")) : -inf;
    const double to = Args.Has(QStringLiteral("to")) ? CliReal(Args, QStringLiteral("to")) : inf;

    TCfgFile cfg;
    TSampleStore store;
    // The record has to be loaded first, because the export source is built from its cfg and
    // sample store.
    LoadRecord(Args, true, cfg, store);
    QString basePath;
    ChekFile(Args.File, basePath);
    TExportSource source = ExportSourceOf(basePath, cfg, store);
    SelectChannels(Args, source);
    // The span is searched in the source's time column over all stored rows, and the resulting
    // First and Count limit which rows are exported.
    const TRowSpan span = RowsInSpan(source.Time, store.Rows(), source.TimeSorted, from, to);
    source.First = span.First;
    source.Count = span.Count;
    const TExportResult result = ExportRecord(source, options);

    TJsonWriter json;
    json.BeginObject();
    json.Integer("rows", static_cast<std::int64_t>(result.Rows));
    json.Integer("channels", static_cast<std::int64_t>(result.Channels));
    json.BeginArray("files");
    // File paths are printed with the platform's native separators.
    for (const QString& f : result.Files) json.String(nullptr, QDir::toNativeSeparators(f));
    json.EndArray();
    json.BeginArray("warnings");
    for (const QString& w : result.Warnings) json.String(nullptr, w);
    json.EndArray();
    json.EndObject();
    // The result goes out as a single JSON object holding the row and channel counts, the files
    // written and any warnings, and the command then returns 0.
    WriteJson(json);
    return 0;
}

// Registers the command so that the options listed here take a value, --binary is a bare flag, and
// a record file argument is required.
const TCliRegistrar
    Registrar({.Name = QStringLiteral("export"),
               .Usage = QStringLiteral(
                   "export ФАЙЛ --out ВЫХОД.csv|ВЫХОД.cfg [--channels ИМЯ,ИМЯ,…] [--from МС --to МС] "
                   "[--binary] [--separator ';' --decimal ','] [--out-encoding windows|cp866|utf8] "
                   "[--encoding windows|cp866]"),
               .ValueOptions = {QStringLiteral("out"), QStringLiteral("channels"), QStringLiteral("from"),
                                QStringLiteral("to"), QStringLiteral("separator"), QStringLiteral("decimal"),
                                QStringLiteral("out-encoding")},
               .FlagOptions = {QStringLiteral("binary")},
               .TakesFile = true,
               .Order = 70,
               .Run = Export});

} // namespace
