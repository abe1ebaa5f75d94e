// The writers of export files: records written to COMTRADE read back with the same rows, times and values;
// CSV tables parse back to the same numbers; names and failures.

#include "uComTradeFile.h"
#include "uExport.h"
#include "uExportText.h"
#include "uFormat.h"
#include "uRecord.h"
#include "uTestFiles.h"
#include "uTestGen.h"
#include "uTestRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <csignal>
#include <cstring>
#include <random>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// This holds a configuration and its samples as they were read back from disk.
struct TRecord {
    TCfgFile Cfg;
    TSampleStore Store;
};

// Reading failures are not returned. Callers that need one as a message wrap this call in ErrorOf.
void Read(const QString& Path, bool Extended, TRecord& Record, TEncoding Encoding = TEncoding::Windows) {
    ReadRecord(Path, TLoadOptions(Encoding, Extended), true, Record.Cfg, Record.Store);
}

// completeBaseName drops only the last suffix and the folder is kept, so "/d/a.b.cfg" becomes
// "/d/a.b".
QString BaseOf(const QString& Path) {
    const QFileInfo info(Path);
    return info.dir().filePath(info.completeBaseName());
}

// Files of Dir other than those named: what a failed write must not leave.
QStringList Leftovers(const QString& Dir, const QStringList& Keep = {}) {
    // Hidden files are listed too, so a hidden temporary file left by a write is also found.
    QStringList files = QDir(Dir).entryList(QDir::Files | QDir::Hidden);
    for (const QString& k : Keep) files.removeAll(k);
    return files;
}

// Rows [First, First + Count) of Source against what was read back from the written record.
void CompareRecord(const TExportSource& Source, const TExportResult& Result, const TRecord& Back) {
    const TSampleStore& b = Back.Store;
    QCOMPARE(b.Rows(), Source.Count);
    // The written record must always declare revision 1999, whatever the source's revision.
    QCOMPARE(Back.Cfg.rev_year, std::uint16_t(1999));
    QCOMPARE(Back.Cfg.dt_Trigger, Source.Cfg->dt_Trigger);
    QCOMPARE(Back.Cfg.station_name.trimmed(), Source.Cfg->station_name.trimmed());
    QCOMPARE(Back.Cfg.freq, Source.Cfg->freq);
    // Times must match exactly, row by row, and the first mismatch stops the test with its row
    // number.
    for (std::size_t r = 0; r < Source.Count; ++r)
        if (b.Time[r] != Source.Time[Source.First + r])
            QFAIL(qPrintable(QStringLiteral("row %1: time %2 µs, expected %3")
                                 .arg(r)
                                 .arg(b.Time[r])
                                 .arg(Source.Time[Source.First + r])));
    QCOMPARE(b.Analog.size(), Source.Analog.size());
    for (std::size_t c = 0; c < Source.Analog.size(); ++c) {
        const TExportAnalog& ch = Source.Analog[c];
        const TAnalog& info = Back.Cfg.AnalogChenel[c];
        QCOMPARE(info.ch_id.trimmed(), ch.Info.ch_id.trimmed());
        // A channel with an empty unit must come back with "-" as its unit.
        QCOMPARE(info.uu.trimmed(),
                 ch.Info.uu.trimmed().isEmpty() ? QStringLiteral("-") : ch.Info.uu.trimmed());
        QCOMPARE(info.primary, ch.Info.primary);
        QCOMPARE(info.secondory, ch.Info.secondory);
        QCOMPARE(info.PS, ch.Info.PS);
        // A channel reported as written with a coarser step keeps its values to half that step; any other
        // keeps them to rounding of the scaling.
        const bool coarser =
            std::any_of(Result.Warnings.begin(), Result.Warnings.end(),
                        [&](const QString& w) { return w.contains(u'«' + ch.Info.ch_id + u'»'); });
        const TAnalogColumn& s = *ch.Column;
        const TAnalogColumn& d = b.Analog[c];
        for (std::size_t r = 0; r < Source.Count; ++r) {
            const std::size_t row = Source.First + r;
            if (s.IsGap(row) != d.IsGap(r))
                QFAIL(qPrintable(QStringLiteral("%1, row %2: gap %3, read back %4")
                                     .arg(ch.Info.ch_id)
                                     .arg(r)
                                     .arg(s.IsGap(row))
                                     .arg(d.IsGap(r))));
            if (s.IsGap(row)) continue;
            const double v = s.Value(row), w = d.Value(r);
            // A coarser channel is allowed half of the scale a that it was read back with, plus a
            // 1e-9 relative margin: a = 0.1 allows 0.05. Any other channel is allowed 1e-12 of |v|
            // + |b| + |a|.
            const double tol = coarser ? std::fabs(info.a) / 2 * (1 + 1e-9)
                                       : 1e-12 * (std::fabs(v) + std::fabs(info.b) + std::fabs(info.a));
            // The test is written as !(x <= tol), so a NaN read back also fails.
            if (!(std::fabs(v - w) <= tol))
                QFAIL(qPrintable(QStringLiteral("%1, row %2: %3 read back as %4")
                                     .arg(ch.Info.ch_id)
                                     .arg(r)
                                     .arg(v, 0, 'g', 17)
                                     .arg(w, 0, 'g', 17)));
        }
    }
    QCOMPARE(b.Digital.size(), Source.Digital.size());
    for (std::size_t c = 0; c < Source.Digital.size(); ++c) {
        const TDigitalColumn& s = *Source.Digital[c].Column;
        QCOMPARE(Back.Cfg.DigitalChanal[c].ch_id.trimmed(), Source.Digital[c].Info.ch_id.trimmed());
        // A digital channel's first value is the source value at First. Only changes strictly
        // inside the span are kept, shifted by First. With First = 100 and Count = 100, a change
        // at 150 becomes 50, while changes at 100 or 200 drop out.
        QCOMPARE(b.Digital[c].First, s.Value(Source.First));
        std::vector<std::uint32_t> changes;
        for (std::uint32_t row : s.Changes)
            if (row > Source.First && row < Source.First + Source.Count)
                changes.push_back(static_cast<std::uint32_t>(row - Source.First));
        QCOMPARE(b.Digital[c].Changes, changes);
    }
}

// Exports Source to Dir/out.cfg in both data file types and reads each back: ASCII with the standard
// reading, BINARY with extended reading.
void RoundTrip(const TExportSource& Source, const QString& Dir, TEncoding Names, int ExpectBinaryRates = -1) {
    // ASCII is written first to ascii.cfg and BINARY to bin.cfg, both in the same folder.
    for (const bool binary : {false, true}) {
        TExportOptions options;
        options.Format = binary ? TExportFormat::ComTradeBinary : TExportFormat::ComTradeAscii;
        options.OutPath = Dir + (binary ? "/bin.cfg" : "/ascii.cfg");
        options.NamesEncoding = Names;
        options.Threads = 2;
        TExportResult result;
        // ErrorOf turns a thrown error into its message; an empty string means the call succeeded.
        const QString error = ErrorOf([&] { result = ExportRecord(Source, options); });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        TRecord back;
        // The record is read back in the code page of the names. Only BINARY is read with extended
        // reading, because binary is passed as Extended.
        const QString readError = ErrorOf([&] { Read(options.OutPath, binary, back, Names); });
        QVERIFY2(readError.isEmpty(),
                 qPrintable(QStringLiteral("%1 %2").arg(binary ? "BINARY" : "ASCII", readError)));
        CompareRecord(Source, result, back);
        // After a mismatch, the first 4000 bytes of the written configuration are logged and the
        // second format is not tried.
        if (QTest::currentTestFailed()) {
            qWarning("%s", ReadAll(options.OutPath).left(4000).constData());
            return;
        }
        // A negative ExpectBinaryRates skips the rate line check.
        if (binary && ExpectBinaryRates >= 0) QCOMPARE(int(back.Cfg.nrates), ExpectBinaryRates);
        // A source with a header file must have it copied byte for byte beside the export.
        if (!Source.HdrPath.isEmpty())
            QCOMPARE(ReadAll(BaseOf(options.OutPath) + ".hdr"), ReadAll(Source.HdrPath));
    }
}

// Rows of a span by name: all, the middle third or the last third.
void SetSpan(TExportSource& Source, const QString& Span) {
    const std::size_t rows = Source.Count;
    if (Span == u"all") return;
    // A third is rows / 3, rounded down. With 300 rows, the middle span is rows 100 to 199 and the
    // last span is rows 200 to 299. With 301 rows, the last span starts at 201 so that it still
    // ends at the last row.
    Source.First = Span == u"middle" ? rows / 3 : rows - rows / 3;
    Source.Count = rows / 3;
}

// A computed chart over the sample record: every value, some gaps, values off the whole numbers.
struct TComputedFixture {
    TRecord Record;
    TAnalogColumn Column{1.0, 0.0, -5000, 5000};
    // Source.Analog keeps a pointer to Column, so a copy of Source made for a test is valid only
    // while this fixture lives.
    TExportSource Source;
    explicit TComputedFixture(const QString& Name = QStringLiteral("Формула")) {
        Read(QStringLiteral(WAVELOOK_SAMPLES "/sample.cfg"), false, Record);
        const std::size_t n = Record.Store.Rows();
        std::vector<double> values(n);
        std::vector<std::uint32_t> gaps;
        for (std::size_t i = 0; i < n; ++i) {
            // Each value is offset by 0.125 from the whole numbers. Every fiftieth row from row 3
            // (3, 53, 103, …) is a gap holding 0.
            values[i] = 4000 * std::sin(double(i) / 7) + 0.125;
            if (i % 50 == 3) values[i] = 0, gaps.push_back(std::uint32_t(i));
        }
        Column.AssignValues(values.data(), n);
        Column.SetGaps(gaps);
        // The sample record's own channels come first. The computed channel is appended last, with
        // the unit кВ and limits of ±5000.
        Source =
            ExportSourceOf(BaseOf(QStringLiteral(WAVELOOK_SAMPLES "/sample.cfg")), Record.Cfg, Record.Store);
        TAnalog info;
        info.ch_id = Name;
        info.uu = QStringLiteral("кВ");
        info.min = -5000;
        info.max = 5000;
        Source.Analog.push_back({info, &Column, true});
    }
};

} // namespace

class TestExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every record form the program reads, in spans that start at the first row, in the middle (of a
    // multi-rate record too) and after the trigger.
    void generatedRoundTrip_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("span");
        QTest::addColumn<int>("binaryRates");
        const QList<std::pair<const char*, QStringList>> forms = {
            {"ascii 1999", {}},
            {"ascii 1991", {"--rev", "1991"}},
            {"binary", {"--type", "binary", "--missing"}},
            {"binary32 wider than 16 bits", {"--type", "binary32"}},
            {"float32", {"--type", "float32", "--missing"}},
            {"2013 nanoseconds", {"--rev", "2013", "--trigger-us", "100250"}},
            {"stamps", {"--stamps", "250:2", "--rows", "500"}},
            {"missing values", {"--missing"}},
            {"lenient", {"--lenient"}},
            {"cff", {"--cff", "--type", "binary"}},
            {"scrambled sample numbers", {"--scramble"}},
            {"no time stamps", {"--no-stamps", "--type", "binary"}},
        };
        // Each record form is tried in all three spans. A -1 rate count means the BINARY rate
        // lines are not checked.
        for (const auto& [name, args] : forms)
            for (const char* span : {"all", "middle", "last"})
                QTest::addRow("%s, %s", name, span) << args << QString(span) << -1;
        // Rates 1, 4 and 2 kHz with the trigger late: the middle third starts in the 4 kHz segment, off the
        // whole milliseconds, before the trigger: BINARY keeps two rate lines, ASCII takes time stamps.
        const QStringList multi = {"--rates", "1000:300,4000:500,2000:1000", "--trigger-us", "400000"};
        QTest::addRow("multi-rate, all") << multi << "all" << 3;
        QTest::addRow("multi-rate, middle") << multi << "middle" << 2;
        QTest::addRow("multi-rate, last") << multi << "last" << 0;
    }
    void generatedRoundTrip() {
        QFETCH(QStringList, args);
        QFETCH(QString, span);
        QFETCH(int, binaryRates);
        QTemporaryDir dir;
        // 300 rows at 1 kHz unless the form says otherwise: the trigger at 100 ms lies before the last third.
        const QStringList rows = args.contains("--rows") || args.contains("--rates")
                                     ? QStringList{}
                                     : QStringList{"--rows", "300"};
        QVERIFY(Generate(QStringList{dir.path(), "--name", "v", "--analog", "4", "--digital", "19"} + rows +
                         args));
        TRecord source;
        const QString path = dir.filePath(args.contains("--cff") ? "v.cff" : "v.cfg");
        QCOMPARE(ErrorOf([&] { Read(path, true, source); }), QString());
        TExportSource s = ExportSourceOf(dir.filePath("v"), source.Cfg, source.Store);
        SetSpan(s, span);
        // The last span must start after the trigger, at a positive time.
        if (span == u"last") QVERIFY(s.Time[s.First] > 0);
        const QString out = dir.filePath("out");
        QVERIFY(QDir().mkpath(out));
        RoundTrip(s, out, TEncoding::Windows, binaryRates);
    }

    // The records nobody on the team wrote, whole and in part.
    void sharedRoundTrip_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QString>("span");
        const QList<std::pair<const char*, TEncoding>> records = {
            {"Nazir__COMTRADE/test.cfg", TEncoding::CP866},
            {"Nazir__COMTRADE/test_binary.cfg", TEncoding::Windows},
            {"n-kam__nti-comtrade-parser-backend/Number start = 690 Test = 4.1.2.1.1 Time = 07_19_2022 "
             "13_50_13.811 "
             "RTDS.cfg",
             TEncoding::Windows},
            {"tshort__COMTRADE.jl/1991-ascii-sel.cfg", TEncoding::Windows},
            {"diamondrod__q_comtrade/test_ascii.cfg", TEncoding::Windows},
            {"ijlyttle__ieeecomtrade/keating_1999.CFG", TEncoding::Windows},
            {"JuanSarS__ComtradeReaderCalc/resultadosHCS.cfg", TEncoding::Windows},
            {"dparrini__python-comtrade/sample_ascii.cfg", TEncoding::Windows},
            {"dparrini__python-comtrade/sample_bin.cfg", TEncoding::Windows},
        };
        for (const auto& [record, encoding] : records)
            for (const char* span : {"all", "middle"})
                QTest::addRow("%s, %s", record, span) << QString(record) << int(encoding) << QString(span);
    }
    void sharedRoundTrip() {
        QFETCH(QString, record);
        QFETCH(int, encoding);
        QFETCH(QString, span);
        const QString path = QStringLiteral(WAVELOOK_SHARED_DATA "/") + record;
        // The shared records are optional, so without them the test is skipped and not failed.
        if (!QFileInfo::exists(path)) QSKIP("the shared records are not here (WAVELOOK_SHARED_DATA)");
        TRecord source;
        QCOMPARE(ErrorOf([&] { Read(path, true, source, TEncoding(encoding)); }), QString());
        TExportSource s = ExportSourceOf(BaseOf(path), source.Cfg, source.Store);
        SetSpan(s, span);
        QTemporaryDir dir;
        RoundTrip(s, dir.path(), TEncoding(encoding));
    }

    void computedChartBecomesAnalogChannel() {
        TComputedFixture f;
        QTemporaryDir dir;
        RoundTrip(f.Source, dir.path(), TEncoding::Windows);
        // ASCII keeps the computed values exactly; BINARY reports the 16-bit step.
        TRecord back;
        // The ASCII export is read again with standard reading, and each non-gap value must equal
        // the computed one exactly.
        Read(dir.filePath("ascii.cfg"), false, back);
        const TAnalogColumn& d = back.Store.Analog.back();
        for (std::size_t r = 0; r < back.Store.Rows(); ++r)
            if (!f.Column.IsGap(r)) QCOMPARE(d.Value(r), f.Column.Value(r));
        QCOMPARE(back.Cfg.AnalogChenel.back().ch_id, QStringLiteral("Формула"));
        TExportOptions options;
        options.Format = TExportFormat::ComTradeBinary;
        options.OutPath = dir.filePath("b.cfg");
        // A BINARY export must give exactly one warning, and it must name the computed channel.
        const TExportResult result = ExportRecord(f.Source, options);
        QCOMPARE(result.Warnings.size(), 1);
        QVERIFY(result.Warnings[0].contains(QStringLiteral("«Формула»")));
    }

    // The names go into the configuration in the chosen code page, or are refused naming their channel.
    void names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QString>("error");
        // An empty error means the export must succeed. Any other text must appear in the error
        // message.
        QTest::newRow("Cyrillic, Windows") << "Ток фазы А" << int(TEncoding::Windows) << "";
        QTest::newRow("Cyrillic, CP866") << "Ток фазы А" << int(TEncoding::CP866) << "";
        QTest::newRow("Ω, Windows") << "Z, Ω" << int(TEncoding::Windows) << "запятую";
        QTest::newRow("Ω without comma, Windows")
            << "Z Ω" << int(TEncoding::Windows)
            << "Канал «Z Ω»: текст «Z Ω» нельзя записать в кодировке Windows. Выберите кодировку UTF-8.";
        QTest::newRow("Chinese, CP866") << "电流" << int(TEncoding::CP866) << "кодировке CP866";
        QTest::newRow("Chinese, UTF-8") << "电流 Ω" << int(TEncoding::UTF8) << "";
    }
    void names() {
        QFETCH(QString, name);
        QFETCH(int, encoding);
        QFETCH(QString, error);
        TComputedFixture f(name);
        QTemporaryDir dir;
        TExportOptions options;
        options.Format = TExportFormat::ComTradeAscii;
        options.OutPath = dir.filePath("n.cfg");
        options.NamesEncoding = TEncoding(encoding);
        const QString message = ErrorOf([&] { ExportRecord(f.Source, options); });
        if (!error.isEmpty()) {
            QVERIFY2(message.contains(error), qPrintable(message));
            // A refused name must leave nothing in the folder.
            QCOMPARE(Leftovers(dir.path()), QStringList());
            return;
        }
        QCOMPARE(message, QString());
        TRecord back;
        // UTF-8 names are read with extended reading only.
        const bool utf8 = TEncoding(encoding) == TEncoding::UTF8;
        Read(options.OutPath, utf8, back, TEncoding(encoding));
        QCOMPARE(back.Cfg.AnalogChenel.back().ch_id, name);
        QCOMPARE(back.Cfg.AnalogChenel.back().uu, QStringLiteral("кВ"));
    }

    // Each dialect parses back to the numbers the charts hold; gaps are empty fields.
    void csvDialects_data() {
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QChar>("decimal");
        QTest::newRow("Russian") << QChar(u';') << QChar(u',');
        QTest::newRow("English") << QChar(u',') << QChar(u'.');
        QTest::newRow("tab") << QChar(u'\t') << QChar(u',');
    }
    void csvDialects() {
        QFETCH(QChar, separator);
        QFETCH(QChar, decimal);
        // The name holds a separator, quotes and a comma to exercise quoting. The span is rows 10
        // to 309.
        TComputedFixture f(QStringLiteral("Ia; \"сумма\", A"));
        f.Source.First = 10;
        f.Source.Count = 300;
        QTemporaryDir dir;
        TExportOptions options;
        options.OutPath = dir.filePath("t.csv");
        options.Separator = separator;
        options.Decimal = decimal;
        const TExportResult result = ExportRecord(f.Source, options);
        QCOMPARE(result.Files, QStringList{options.OutPath});
        const QByteArray bytes = ReadAll(options.OutPath);
        // The table starts with a UTF-8 byte order mark and ends each line with CRLF. That gives
        // an empty piece after the last line, then 301 lines: the header and 300 rows.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.size(), 301);
        // The header: quoted where it holds the separator or a quote.
        const QString header = lines.takeFirst();
        QVERIFY2(header.startsWith(separator == u','
                                       ? QStringLiteral("\"Время, мс\",\"IA, A\"")
                                       : QStringLiteral("Время, мс") + separator + QStringLiteral("IA, A")),
                 qPrintable(header));
        // The computed column's header is "name, unit", with inner quotes doubled. It is quoted in
        // every dialect because the name holds ';', ',' and '"'.
        QVERIFY2(header.contains(separator + QStringLiteral("\"Ia; \"\"сумма\"\", A, кВ\"") + separator),
                 qPrintable(header));
        const std::size_t A = f.Source.Analog.size(), D = f.Source.Digital.size();
        for (std::size_t r = 0; r < f.Source.Count; ++r) {
            const QStringList fields = lines[int(r)].split(separator);
            // Splitting on the separator works only because data fields never contain it, and the
            // field count 1 + A + D checks this.
            QCOMPARE(std::size_t(fields.size()), 1 + A + D);
            // A decimal comma becomes a point before parsing. Unparsable text gives NaN, which
            // never compares equal and so fails the row.
            auto number = [&](const QString& Text) {
                QString t = Text;
                if (decimal == u',') t.replace(u',', u'.');
                bool ok = false;
                const double v = t.toDouble(&ok);
                return ok ? v : std::nan("");
            };
            const std::size_t row = f.Source.First + r;
            QCOMPARE(number(fields[0]), f.Record.Store.Time[row] / 1000.0);
            for (std::size_t c = 0; c < A; ++c) {
                const TAnalogColumn& col = *f.Source.Analog[c].Column;
                if (col.IsGap(row))
                    QCOMPARE(fields[int(1 + c)], QString());
                else
                    QCOMPARE(number(fields[int(1 + c)]), col.Value(row));
            }
            // Each digital field is the single character '0' or '1'.
            for (std::size_t d = 0; d < D; ++d)
                QCOMPARE(fields[int(1 + A + d)],
                         QString(QChar(u'0' + f.Source.Digital[d].Column->Value(row))));
        }
        // A field separator equal to the decimal mark must be refused.
        options.Separator = decimal;
        QVERIFY(
            ErrorOf([&] { ExportRecord(f.Source, options); }).contains(QStringLiteral("Разделитель полей")));
    }

    void refusals() {
        TComputedFixture f;
        QTemporaryDir dir;
        TExportOptions options;
        options.Format = TExportFormat::ComTradeAscii;
        // The record's own files are never written over.
        options.OutPath = QStringLiteral(WAVELOOK_SAMPLES "/sample.cfg");
        QVERIFY(ErrorOf([&] {
                    ExportRecord(f.Source, options);
                }).contains(QStringLiteral("принадлежит самой записи")));
        options.OutPath = dir.filePath("x.cfg");
        TExportSource none = f.Source;
        none.Count = 0;
        QCOMPARE(ErrorOf([&] { ExportRecord(none, options); }),
                 QStringLiteral("В выбранном интервале нет ни одного отсчёта."));
        none = f.Source;
        none.Analog.clear();
        none.Digital.clear();
        QCOMPARE(ErrorOf([&] { ExportRecord(none, options); }),
                 QStringLiteral("Не выбран ни один канал для экспорта."));
        QCOMPARE(Leftovers(dir.path()), QStringList());
    }

    // A failed or cancelled write leaves no file and no temporary one, and an older file whole.
    void atomicWrite_data() {
        QTest::addColumn<QString>("failure");
        QTest::newRow("read-only folder") << "read-only";
        QTest::newRow("disk full half-way") << "file size limit";
        QTest::newRow("cancelled") << "cancel";
        QTest::newRow("missing folder") << "missing folder";
    }
    void atomicWrite() {
        QFETCH(QString, failure);
        TComputedFixture f;
        QTemporaryDir dir;
        TExportOptions options;
        options.Format = TExportFormat::ComTradeAscii;
        options.OutPath = dir.filePath("old.cfg");
        QVERIFY(WriteAll(dir.filePath("old.dat"), "old data"));
        // An empty progress callback is used in every case except "cancel".
        TExportProgress progress;
        rlimit saved{};
        if (failure == u"read-only") {
            // The superuser writes into read-only folders, so that case is skipped when running as
            // root.
            if (geteuid() == 0) QSKIP("folder permissions do not stop the superuser");
            QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        } else if (failure == u"file size limit") {
            // The data file outgrows what the process may write, as on a full disk.
            std::signal(SIGXFSZ, SIG_IGN);
            getrlimit(RLIMIT_FSIZE, &saved);
            rlimit small = saved;
            small.rlim_cur = 20000;
            setrlimit(RLIMIT_FSIZE, &small);
        } else if (failure == u"cancel") {
            // The callback returns false, so the export is cancelled at its first progress report.
            progress = [](std::uint64_t) { return false; };
        } else {
            options.OutPath = dir.filePath("no/such/folder/x.cfg");
        }
        const QString message = ErrorOf([&] { ExportRecord(f.Source, options, progress); });
        if (failure == u"file size limit") setrlimit(RLIMIT_FSIZE, &saved);
        // Permissions are restored in every case so that QTemporaryDir can remove the folder.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (failure == u"cancel")
            QCOMPARE(message, QString()); // EAbort carries no message
        else
            QVERIFY2(message.startsWith(QStringLiteral("Не удалось записать файл «")), qPrintable(message));
        // Only the old data file is left, unchanged: no new .cfg and no temporary file.
        QCOMPARE(Leftovers(dir.path()), QStringList{"old.dat"});
        QCOMPARE(ReadAll(dir.filePath("old.dat")), QByteArray("old data"));
    }

    // The table's numbers are the program's general format (FloatToStr), written fast: the same text for
    // values as recorders make them (whole raw values times a step) and for any bit pattern.
    void generalFormat() {
        // A fixed seed makes the random values the same on every run.
        std::mt19937_64 random(23);
        char buf[64];
        int checked = 0;
        auto check = [&](double v) {
            // WriteGeneral returns the end of what it wrote, so its length is end minus buf. The
            // expected text is FloatToStr in the C locale with '.' replaced by ','.
            const QString fast = QString::fromLatin1(buf, WriteGeneral(buf, v, ',') - buf);
            QString expected = FloatToStr(v, QLocale::c());
            expected.replace(u'.', u',');
            if (fast != expected)
                QFAIL(
                    qPrintable(QStringLiteral("%1: %2, expected %3").arg(v, 0, 'g', 17).arg(fast, expected)));
            ++checked;
        };
        // These cases cover negative zero, the edge of 15 significant digits, a subnormal and
        // values with long decimal tails.
        for (double v : {0.0, -0.0, 1.0, -10.7, -10.700000000000001, 0.30000000000000004, 999999999999999.4,
                         999999999999999.5, 1e15, 1e-5, 9.99999999999999e-6, 0.01, 1e14, 123456789012345.6,
                         1e-300, -1e300, 5e-324, 2.5, 0.125})
            check(v);
        const double steps[] = {0.1, 0.005, 0.25, 1e-3, 3.1e-4, 7.7, 0.0123};
        for (int i = 0; i < 100000; ++i) {
            // The raw value lies in [-32767, 32767]. It is multiplied by a step and then offset by
            // 0, 0.5 or 1.
            const double raw = double(std::int64_t(random() % 65535) - 32767);
            check(raw * steps[random() % 7] + double(random() % 3) * 0.5);
            // A random bit pattern is taken as a double. Infinities and NaNs are skipped.
            std::uint64_t bits = random();
            double any;
            std::memcpy(&any, &bits, sizeof any);
            if (std::isfinite(any)) check(any);
            // ldexp spreads mantissas up to 1000 over binary exponents from -40 to 39.
            check(std::ldexp(double(random() % 1000000) / 1000.0, int(random() % 80) - 40));
        }
        // Whole raw values times a decimal step, from integers: the same text again.
        QVERIFY(!DecimalStep(1.0 / 3));
        QCOMPARE(DecimalStep(0.005)->A, std::int64_t(5));
        const double decimalSteps[] = {0.1, 0.005, -0.25, 1e-3, 3.1e-4, 7.7, 0.0123, 1.5e-9, 2e-5, 1234.5, 1};
        for (double a : decimalSteps) {
            const std::optional<TDecimalStep> step = DecimalStep(a);
            QVERIFY(step);
            for (int i = 0; i < 20000; ++i) {
                const auto raw =
                    static_cast<std::int32_t>(i % 2 ? std::int64_t(random() % 65535) - 32767
                                                    : std::int64_t(std::uint32_t(random())) - 2147483648LL);
                const QString fast = QString::fromLatin1(buf, WriteStepped(buf, raw, *step, '.') - buf);
                if (fast != FloatToStr(raw * a, QLocale::c()))
                    QFAIL(qPrintable(QStringLiteral("%1 * %2: %3").arg(raw).arg(a).arg(fast)));
            }
        }
        // Each loop checks 2 or 3 values, so 100000 loops give between 200000 and 300000 checks.
        // Passing 250000 means most bit patterns were finite and actually checked.
        QVERIFY(checked > 250000);
    }

    void rowsInSpan() {
        const std::int32_t sorted[] = {-2000, -1000, -1000, 0, 500, 1500};
        // The times are in µs and the bounds in ms, inclusive at both ends. From -1 to 0.5 ms,
        // this takes -1000, -1000, 0 and 500 µs: First 1, Count 4. From 2 to 3 ms, no row falls
        // inside, so Count is 0.
        QCOMPARE(RowsInSpan(sorted, 6, true, -1, 0.5).First, std::size_t(1));
        QCOMPARE(RowsInSpan(sorted, 6, true, -1, 0.5).Count, std::size_t(4));
        QCOMPARE(RowsInSpan(sorted, 6, true, 2, 3).Count, std::size_t(0));
        // Unsorted times: from the first row inside to the last one inside.
        const std::int32_t unsorted[] = {3000, -1000, 5000, 0, 9000};
        // Rows 1 (-1000 µs) and 3 (0 µs) fall inside -1 to 0 ms. The span runs from row 1 to row 3
        // and also takes row 2, whose 5000 µs lies outside.
        QCOMPARE(RowsInSpan(unsorted, 5, false, -1, 0).First, std::size_t(1));
        QCOMPARE(RowsInSpan(unsorted, 5, false, -1, 0).Count, std::size_t(3));
    }
};

WAVELOOK_REGISTER_TEST(TestExport)
#include "tst_export.moc"
