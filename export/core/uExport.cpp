/*
 * Prepares and runs an export. ExportSourceOf gathers a record's channels and files, RowsInSpan
 * narrows the rows to a span of time, CheckExport refuses what cannot be written, and ExportRecord
 * writes the CSV table or the COMTRADE files. ExportRecord indexes the list from ExportFiles by
 * position: .cfg, .dat, then .hdr. Each output is a TOutputFile, which discards whatever it has
 * not committed.
 */
#include "uExport.h"

#include "uComTradeWriter.h"
#include "uCsvWriter.h"
#include "uExportText.h"
#include "uFileRead.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace {

// A header file is a text of a few kilobytes; anything far larger is no header.
constexpr std::int64_t MaxHdrBytes = 64 << 20;

// rec.CFG gives rec; a path without the extension is its own base.
QString BaseOf(const QString& CfgPath) {
    return CfgPath.endsWith(QLatin1String(".cfg"), Qt::CaseInsensitive) ? CfgPath.chopped(4) : CfgPath;
}

// canonicalFilePath resolves links but is empty for a file that does not exist yet, such as a new
// output; that file is then keyed by its absolute path.
QString SamePathKey(const QString& Path) {
    const QFileInfo info(Path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

TExportSource ExportSourceOf(const QString& BasePath, const TCfgFile& Cfg, const TSampleStore& Store) {
    TExportSource s;
    s.Cfg = &Cfg;
    s.Time = Store.Time.data();
    s.TimeSorted = Store.TimeSorted;
    s.First = 0;
    s.Count = Store.Rows();
    // Store columns and configured channels are paired by index, up to the shorter list.
    for (std::size_t i = 0; i < Store.Analog.size() && i < Cfg.AnalogChenel.size(); ++i)
        s.Analog.push_back({Cfg.AnalogChenel[i], &Store.Analog[i], false});
    for (std::size_t i = 0; i < Store.Digital.size() && i < Cfg.DigitalChanal.size(); ++i)
        s.Digital.push_back({Cfg.DigitalChanal[i], &Store.Digital[i]});
    for (const char* ext : {"cfg", "dat", "hdr", "inf", "cff"}) {
        const QString file = FindRecordFile(BasePath, QString::fromLatin1(ext));
        if (!file.isEmpty()) s.RecordFiles << file;
    }
    s.HdrPath = FindRecordFile(BasePath, QStringLiteral("hdr"));
    return s;
}

TRowSpan RowsInSpan(const std::int32_t* Time, std::size_t Rows, bool Sorted, double FromMs, double ToMs) {
    auto inside = [&](std::size_t i) {
        const double t = Time[i] / 1000.0;
        return t >= FromMs && t <= ToMs;
    };
    // Sorted: two binary searches, one for the first row at or after FromMs and one for the first
    // row after ToMs.
    if (Sorted) {
        const std::int32_t* end = Time + Rows;
        const std::int32_t* a =
            std::partition_point(Time, end, [&](std::int32_t t) { return t / 1000.0 < FromMs; });
        const std::int32_t* b =
            std::partition_point(a, end, [&](std::int32_t t) { return t / 1000.0 <= ToMs; });
        return {static_cast<std::size_t>(a - Time), static_cast<std::size_t>(b - a)};
    }
    // Unsorted: the first row in range is found from the front and the last from the back, and
    // every row between is kept whatever its time. Times 0, 9000, 5000 µs over [0, 6] ms give all
    // three rows.
    std::size_t first = 0;
    while (first < Rows && !inside(first)) ++first;
    // This also covers the case of no rows at all, so Rows - 1 below never wraps.
    if (first == Rows) return {};
    std::size_t last = Rows - 1;
    while (!inside(last)) --last;
    return {first, last - first + 1};
}

QStringList ExportFiles(const TExportSource& Source, const TExportOptions& Options) {
    if (Options.Format == TExportFormat::CSV) return {Options.OutPath};
    const QString base = BaseOf(Options.OutPath);
    // A name ending in .cfg is kept as spelled; any other gets .cfg added, so out.txt gives
    // out.txt.cfg and out.txt.dat.
    QStringList files = {base == Options.OutPath ? base + QStringLiteral(".cfg") : Options.OutPath,
                         base + QStringLiteral(".dat")};
    if (!Source.HdrPath.isEmpty()) files << base + QStringLiteral(".hdr");
    return files;
}

void CheckExport(const TExportSource& Source, const TExportOptions& Options) {
    if (Options.OutPath.isEmpty()) throw Exception(QStringLiteral("Не указано имя файла для экспорта."));
    if (Source.Analog.empty() && Source.Digital.empty())
        throw Exception(QStringLiteral("Не выбран ни один канал для экспорта."));
    if (Source.Count == 0) throw Exception(QStringLiteral("В выбранном интервале нет ни одного отсчёта."));
    if (Options.Format == TExportFormat::CSV)
        CheckCsvDialect(Options.Separator, Options.Decimal);
    else
        CheckComTradeNames(Source, Options.NamesEncoding);
    // Both sides pass through SamePathKey, so a link to one of the record's files matches it too.
    QStringList own;
    for (const QString& f : Source.RecordFiles) own << SamePathKey(f);
    for (const QString& f : ExportFiles(Source, Options))
        if (own.contains(SamePathKey(f)))
            throw Exception(
                QStringLiteral("Файл «%1» принадлежит самой записи; выберите для экспорта другое имя.")
                    .arg(QDir::toNativeSeparators(f)));
}

TExportResult ExportRecord(const TExportSource& Source, const TExportOptions& Options,
                           const TExportProgress& Progress) {
    CheckExport(Source, Options);
    TExportResult result;
    result.Rows = Source.Count;
    result.Channels = Source.Analog.size() + Source.Digital.size();
    result.Files = ExportFiles(Source, Options);
    if (Options.Format == TExportFormat::CSV) {
        TOutputFile csv(result.Files[0]);
        WriteCsv(csv, Source, Options, Progress);
        csv.Commit();
        return result;
    }

    const bool binary = Options.Format == TExportFormat::ComTradeBinary;
    const TComTradePlan plan = PlanComTrade(Source, binary, Options.NamesEncoding, Options.Threads);
    result.Warnings = plan.Warnings;
    QByteArray hdrBytes;
    // The header is read before any output is opened, so failing to read it leaves no file behind.
    if (!Source.HdrPath.isEmpty()) {
        QString reason;
        if (!ReadRegularFile(Source.HdrPath, MaxHdrBytes, hdrBytes, reason))
            throw Exception(QStringLiteral("Не удалось прочитать файл «%1»: %2")
                                .arg(QDir::toNativeSeparators(Source.HdrPath), reason));
    }
    // Every file complete under its temporary name before any takes its place; the configuration last, so
    // a record never appears without its data.
    TOutputFile cfg(result.Files[0]);
    cfg.Write(plan.Cfg.constData(), static_cast<std::size_t>(plan.Cfg.size()));
    std::optional<TOutputFile> hdr;
    if (!Source.HdrPath.isEmpty()) {
        hdr.emplace(result.Files[2]);
        hdr->Write(hdrBytes.constData(), static_cast<std::size_t>(hdrBytes.size()));
    }
    // The data is written while the configuration and header wait uncommitted; a failure or cancel
    // here lets their destructors discard all three.
    TOutputFile dat(result.Files[1]);
    WriteComTradeData(dat, Source, plan, Options.Threads, Progress);
    dat.Commit();
    if (hdr) hdr->Commit();
    cfg.Commit();
    return result;
}
