// wavelook-cli batch over folders as a user meets them: good, refused and hostile records in a deep tree,
// both output formats parsed back, and workers that hang or die.

#include "uCliRun.h"
#include "uTestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

QList<QJsonObject> JsonLines(const QByteArray& Out) {
    QList<QJsonObject> lines;
    for (const QByteArray& line : Out.split('\n')) {
        if (line.isEmpty()) continue;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject()) return {};
        lines.append(doc.object());
    }
    return lines;
}

// RFC 4180: fields in double quotes may hold commas, quotes (doubled) and line breaks.
QList<QStringList> CsvRows(const QString& Text) {
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        any = true;
        if (quoted) {
            if (c == u'"' && i + 1 < Text.size() && Text[i + 1] == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row.append(field);
            field.clear();
        } else if (c == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n') {
            row.append(field);
            rows.append(row);
            row.clear();
            field.clear();
            any = false;
            ++i;
        } else {
            field += c;
        }
    }
    if (any) rows.append(row + QStringList{field});
    return rows;
}

QString Field(const QJsonObject& Line, const char* Key) {
    const QJsonValue v = Line.value(QLatin1String(Key));
    if (v.isDouble()) return QString::number(v.toDouble(), 'g', 17);
    return v.toString();
}

// The first-harmonic RMS of Channel at the sample nearest to TimeMs, as measure gives it.
double Rms(const QString& File, const QString& TimeMs, const QString& Channel) {
    const QJsonArray channels = QJsonDocument::fromJson(Cli({"measure", File, "--time", TimeMs}).Out)
                                    .object()
                                    .value("channels")
                                    .toArray();
    for (const QJsonValue& ch : channels)
        if (ch["ch_id"].toString() == Channel) return ch["rms1"].toDouble();
    return NAN;
}

// A row for each output format.
void FormatRows() {
    QTest::addColumn<QString>("format");
    QTest::newRow("jsonl") << "jsonl";
    QTest::newRow("csv") << "csv";
}

// The lines of a batch run that must succeed, the CSV rows turned into objects of their header's keys.
QList<QJsonObject> BatchLines(const QStringList& Arguments) {
    const TRun r = Cli(Arguments);
    if (r.Code != 0) return {};
    if (!Arguments.contains(QStringLiteral("csv"))) return JsonLines(r.Out);
    const QList<QStringList> rows = CsvRows(QString::fromUtf8(r.Out));
    QList<QJsonObject> lines;
    for (const QStringList& row : rows.mid(1)) {
        if (row.size() != rows[0].size()) return {};
        QJsonObject line;
        for (qsizetype k = 0; k < row.size(); ++k) line.insert(rows[0][k], row[k]);
        lines.append(line);
    }
    return lines;
}

} // namespace

class TBatchTest : public QObject {
    Q_OBJECT

    QTemporaryDir fDir;
    QString fTree;
    QString fDeep;

    QString P(const QString& Relative) const { return fTree + u'/' + Relative; }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(fDir.isValid());
        fTree = fDir.filePath(QStringLiteral("tree"));
        // A good record forty folders down, beside hostile and refused ones.
        fDeep = QStringLiteral("good");
        for (int k = 0; k < 40; ++k) fDeep += QStringLiteral("/level%1").arg(k);
        QVERIFY(QDir().mkpath(P(fDeep)));
        for (const char* ext : {"cfg", "dat"})
            QVERIFY(QFile::copy(QStringLiteral(WAVELOOK_SAMPLES "/sample.") + ext, P(fDeep + "/rec." + ext)));
        QVERIFY(QDir().mkpath(P("bad")));
        QVERIFY(MakeFile(QStringLiteral("fifo"), P("bad/fifo.cfg")));
        QVERIFY(MakeFile(QStringLiteral("file"), P("bad/zeros.CFG"), QByteArray(1 << 20, '\0')));
        // A configuration whose data file is missing.
        QVERIFY(QFile::copy(QStringLiteral(WAVELOOK_SAMPLES "/sample.cfg"), P("bad/alone.cfg")));
        // Names that are no records are passed over.
        QVERIFY(MakeFile(QStringLiteral("file"), P("bad/notes.txt"), "11,8A,3D"));
        // A single file, in upper case, read only with extended reading.
        QProcess gen;
        gen.start(QStringLiteral(WAVELOOK_GEN), {"variant", P("ext"), "--name", "SINGLE", "--cff"});
        QVERIFY(gen.waitForFinished(60000));
        QCOMPARE(gen.exitCode(), 0);
        QVERIFY(QFile::rename(P("ext/SINGLE.cff"), P("ext/SINGLE.CFF")));
    }

    // Every record gets one line in path order, in both formats, with the same values; the good record's
    // figures are those of info --data and of measure at the reported time.
    void folder_data() { FormatRows(); }
    void folder() {
        QFETCH(QString, format);
        const QList<QJsonObject> lines =
            BatchLines({"batch", fTree, "--jobs", "2", "--format", format, "--timeout", "60"});
        QStringList paths;
        for (const QJsonObject& line : lines) paths.append(Field(line, "path"));
        const QStringList expected = {P("bad/alone.cfg"), P("bad/fifo.cfg"), P("bad/zeros.CFG"),
                                      P("ext/SINGLE.CFF"), P(fDeep + "/rec.cfg")};
        QCOMPARE(paths, expected);
        for (int k = 0; k < 4; ++k) {
            QCOMPARE(Field(lines[k], "status"), QStringLiteral("refused"));
            QVERIFY2(!Field(lines[k], "message").isEmpty(), qPrintable(paths[k]));
            QVERIFY(Field(lines[k], "rows").isEmpty() || lines[k].value("rows").isNull());
        }
        // The data file that is missing, and the FIFO: no regular file, so no record files.
        QCOMPARE(Field(lines[1], "message"), Field(lines[0], "message"));

        const QJsonObject good = lines[4];
        QCOMPARE(Field(good, "status"), QStringLiteral("ok"));
        QCOMPARE(Field(good, "encoding"), QStringLiteral("Windows"));
        const QJsonObject info =
            QJsonDocument::fromJson(Cli({"info", P(fDeep + "/rec.cfg"), "--data"}).Out).object();
        QCOMPARE(Field(good, "station_name"), info.value("station_name").toString());
        QCOMPARE(Field(good, "rows").toDouble(), info.value("rows").toDouble());
        QCOMPARE(Field(good, "TT").toDouble(), info.value("TT").toDouble());
        const QJsonObject time = info.value("time_us").toObject();
        QCOMPARE(Field(good, "duration_ms").toDouble(),
                 (time.value("last").toDouble() - time.value("first").toDouble()) / 1000);
        // The extremes are the cursor's first-harmonic RMS of their channel at their time (volts from kV).
        const double amperes = Rms(P(fDeep + "/rec.cfg"), Field(good, "max_current_time_ms"),
                                   Field(good, "max_current_channel"));
        QVERIFY(std::abs(amperes - Field(good, "max_current_a").toDouble()) <= 1e-9 * amperes);
        const double volts = 1000 * Rms(P(fDeep + "/rec.cfg"), Field(good, "min_voltage_time_ms"),
                                        Field(good, "min_voltage_channel"));
        QVERIFY(std::abs(volts - Field(good, "min_voltage_v").toDouble()) <= 1e-9 * volts);
        QVERIFY(Field(good, "min_voltage_channel").startsWith(u'U')); // a phase, not the residual 3U0
        // A phase-A-to-earth fault; no template, so no line data and no distance.
        QCOMPARE(Field(good, "fault_type"), QStringLiteral("AG"));
        QCOMPARE(Field(good, "fault_loop"), QStringLiteral("AG"));
        QVERIFY(Field(good, "fault_time_ms").toDouble() > 0);
        QVERIFY(Field(good, "fault_reactance_km").isEmpty() && Field(good, "fault_takagi_km").isEmpty());
        for (int k = 0; k < 4; ++k) QVERIFY(Field(lines[k], "fault_type").isEmpty());
    }

    // Faults of a line model at known distances: the type and loop in every line, the distance by both
    // methods where the record's template gives the bay's line data (written as the bays dialog keeps it).
    void faultLocation_data() { FormatRows(); }
    void faultLocation() {
        QFETCH(QString, format);
        const QString dir = fDir.filePath(QStringLiteral("line"));
        struct TCase {
            const char* Name;
            const char* Type;
            const char* Loop;
            double Km;
            bool Template;
        };
        const TCase cases[] = {{"a_ag", "AG", "AG", 37.5, true},
                               {"b_bc", "BC", "BC", 71.25, true},
                               {"c_abc", "ABC", "AB", 12.0, true},
                               {"d_cag", "CAG", "CA", 50.0, false}};
        if (!QFile::exists(dir + QStringLiteral("/d_cag.dat"))) {
            for (const TCase& c : cases) {
                QProcess gen;
                gen.start(QStringLiteral(WAVELOOK_GEN), {"fault", dir, "--name", c.Name, "--type", c.Type,
                                                         "--distance", QString::number(c.Km)});
                QVERIFY(gen.waitForFinished(60000));
                QCOMPARE(gen.exitCode(), 0);
                if (!c.Template) continue;
                // 100 km of 0.12 + j0.4 Ω/km, zero sequence 0.3 + j1.2 Ω/km: the generator's defaults.
                QVERIFY(
                    WriteAll(dir + u'/' + c.Name + QStringLiteral(".cve"),
                             "[Bays]\r\nCount=1\r\nBay1.Name=W1\r\nBay1.Ua=UA\r\nBay1.Ub=UB\r\n"
                             "Bay1.Uc=UC\r\nBay1.Ia=IA\r\nBay1.Ib=IB\r\nBay1.Ic=IC\r\nBay1.3I0=3I0\r\n"
                             "Bay1.Length=100\r\nBay1.R1=12\r\nBay1.X1=40\r\nBay1.R0=30\r\nBay1.X0=120\r\n"));
            }
        }
        const QList<QJsonObject> lines = BatchLines({"batch", dir, "--format", format});
        QCOMPARE(lines.size(), 4);
        for (qsizetype k = 0; k < lines.size(); ++k) {
            const TCase& c = cases[k];
            const QJsonObject& line = lines[k];
            QCOMPARE(Field(line, "status"), QStringLiteral("ok"));
            QCOMPARE(Field(line, "fault_type"), QString::fromLatin1(c.Type));
            QCOMPARE(Field(line, "fault_loop"), QString::fromLatin1(c.Loop));
            // One period after the pickup, which comes within the first period of the fault.
            const double t = Field(line, "fault_time_ms").toDouble();
            QVERIFY2(t > 20 && t <= 40, qPrintable(QString::number(t)));
            if (!c.Template) {
                QVERIFY(Field(line, "fault_reactance_km").isEmpty());
                QVERIFY(Field(line, "fault_takagi_percent").isEmpty());
                continue;
            }
            QCOMPARE(Field(line, "fault_bay"), QStringLiteral("W1"));
            for (const char* key :
                 {"fault_reactance_km", "fault_takagi_km", "fault_reactance_percent", "fault_takagi_percent"})
                QVERIFY2(std::abs(Field(line, key).toDouble() - c.Km) < 0.05,
                         qPrintable(QStringLiteral("%1 %2: %3").arg(c.Name, key, Field(line, key))));
        }
    }

    // With extended reading the single file opens; a named file and a named missing path get their lines,
    // and a path named twice is read once.
    void namedFilesExtended() {
        const QString missing = fDir.filePath(QStringLiteral("nowhere/rec.cfg"));
        const TRun r =
            Cli({"batch", P("ext/SINGLE.CFF"), missing, P("ext"), "--extended", "--encoding", "utf8"});
        QCOMPARE(r.Code, 0);
        const QList<QJsonObject> lines = JsonLines(r.Out);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(Field(lines[0], "status"), QStringLiteral("ok"));
        QCOMPARE(Field(lines[0], "encoding"), QStringLiteral("UTF-8"));
        QCOMPARE(Field(lines[0], "ft"), QStringLiteral("ASCII"));
        QCOMPARE(Field(lines[1], "path"), missing);
        QCOMPARE(Field(lines[1], "status"), QStringLiteral("refused"));
    }

    // "auto" takes the code page the names read in; a given encoding is kept.
    void encodingAuto() {
        QByteArray cfg = ReadAll(QStringLiteral(WAVELOOK_SAMPLES "/sample.cfg"));
        QStringEncoder dos("IBM866");
        const QByteArray station = dos.encode(QStringLiteral("ПС Северная"));
        cfg.replace("PS 110kV Severnaya", station);
        const QString dir = fDir.filePath(QStringLiteral("dos"));
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(WriteAll(dir + QStringLiteral("/rec.cfg"), cfg));
        QVERIFY(
            QFile::copy(QStringLiteral(WAVELOOK_SAMPLES "/sample.dat"), dir + QStringLiteral("/rec.dat")));
        const QList<QJsonObject> autoLines = JsonLines(Cli({"batch", dir}).Out);
        QCOMPARE(autoLines.size(), 1);
        QCOMPARE(Field(autoLines[0], "encoding"), QStringLiteral("CP866"));
        QCOMPARE(Field(autoLines[0], "station_name"), QStringLiteral("ПС Северная"));
        const QList<QJsonObject> given = JsonLines(Cli({"batch", dir, "--encoding", "windows"}).Out);
        QCOMPARE(Field(given[0], "encoding"), QStringLiteral("Windows"));
    }

    // A worker that hangs is killed at the time limit, one that dies is replaced; both records get their
    // line and the others are read as usual, in order.
    void hangingAndCrashingReaders() {
        const QString dir = fDir.filePath(QStringLiteral("faults"));
        QVERIFY(QDir().mkpath(dir));
        for (const char* name : {"a", "crash", "hang", "z"})
            for (const char* ext : {"cfg", "dat"})
                QVERIFY(QFile::copy(QStringLiteral(WAVELOOK_SAMPLES "/sample.") + ext,
                                    dir + u'/' + name + u'.' + ext));
        // The worker's protocol (NUL-ended paths in, one line each out), answered by the real program
        // except where the name says otherwise.
        const QString worker = fDir.filePath(QStringLiteral("worker.sh"));
        QVERIFY(WriteAll(worker, "#!/bin/bash\n"
                                 "while IFS= read -r -d '' path; do\n"
                                 "  case $path in\n"
                                 "  *hang*) sleep 600 ;;\n"
                                 "  *crash*) kill -SEGV $$ ;;\n"
                                 "  *) printf '%s\\0' \"$path\" | \"$WAVELOOK_CLI\" \"$@\" ;;\n"
                                 "  esac\n"
                                 "done\n"));
        QVERIFY(QFile::setPermissions(worker, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WAVELOOK_BATCH_WORKER"), worker);
        env.insert(QStringLiteral("WAVELOOK_CLI"), QStringLiteral(WAVELOOK_CLI));
        QElapsedTimer timer;
        timer.start();
        const TRun r = Cli({"batch", dir, "--jobs", "2", "--timeout", "2", "--format", "csv"}, env);
        QVERIFY(timer.elapsed() < 60000);
        QCOMPARE(r.Code, 0);
        const QList<QStringList> rows = CsvRows(QString::fromUtf8(r.Out));
        QCOMPARE(rows.size(), 5);
        const qsizetype status = rows[0].indexOf(QStringLiteral("status"));
        QStringList statuses;
        for (const QStringList& row : rows.mid(1)) statuses.append(row[status]);
        QCOMPARE(statuses, (QStringList{"ok", "crashed", "timeout", "ok"}));
        const qsizetype message = rows[0].indexOf(QStringLiteral("message"));
        QVERIFY(rows[2][message].contains(QStringLiteral("сигнал 11")));
        QVERIFY(rows[3][message].contains(QStringLiteral("2 с")));
    }

    // --out replaces the file with the whole result; a file that cannot be written is a failure.
    void outputFile() {
        const QString out = fDir.filePath(QStringLiteral("result.jsonl"));
        QVERIFY(WriteAll(out, "old\n"));
        const TRun r = Cli({"batch", P("good"), "--out", out});
        QCOMPARE(r.Code, 0);
        QVERIFY(r.Out.isEmpty());
        QCOMPARE(JsonLines(ReadAll(out)).size(), 1);
        const TRun denied =
            Cli({"batch", P("good"), "--out", fDir.filePath(QStringLiteral("nowhere/result.csv"))});
        QCOMPARE(denied.Code, 1);
        QVERIFY(!denied.Err.isEmpty());
    }

    void badArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no paths") << QStringList{"batch"};
        QTest::newRow("jobs 0") << QStringList{"batch", ".", "--jobs", "0"};
        QTest::newRow("jobs word") << QStringList{"batch", ".", "--jobs", "two"};
        QTest::newRow("format") << QStringList{"batch", ".", "--format", "xml"};
        QTest::newRow("timeout") << QStringList{"batch", ".", "--timeout", "-1"};
        QTest::newRow("encoding") << QStringList{"batch", ".", "--encoding", "koi8"};
        QTest::newRow("utf8 without extended") << QStringList{"batch", ".", "--encoding", "utf8"};
    }
    void badArguments() {
        QFETCH(QStringList, arguments);
        QCOMPARE(Cli(arguments).Code, 2);
    }
};

QTEST_GUILESS_MAIN(TBatchTest)
#include "tst_batch.moc"
