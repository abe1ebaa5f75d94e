// wavelook-cli as a user runs it: its JSON on success, one line of the program's message on failure.

#include "uCliRun.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <sys/stat.h>

namespace {

// Runs the wavelook-cli commands info, measure, render, phasors and zone through Cli and checks
// the returned Out, Err and Code against the expected JSON shape, exit status or exact message. In
// these cases status 0 comes with JSON on Out, status 1 with one message line on Err, and status 2
// with rejected arguments. The helpers sort JSON keys so comparisons ignore order, count PDF
// pages, find the box of non-white pixels, and write a small synthetic record. Each slot with a
// _data twin runs once per row that twin adds. Most cases read the sample record in Sample; others
// build their records in a QTemporaryDir or with the WAVELOOK_GEN program.
const QString Sample = QStringLiteral(WAVELOOK_SAMPLES "/sample.cfg");

// Returns the object's keys sorted, so they can be compared with a Sorted list regardless of the
// order the JSON was written in.
QStringList Keys(const QJsonObject& o) {
    QStringList k = o.keys();
    k.sort();
    return k;
}

// Takes the list by value and sorts that copy, so a brace-initialised expected list can be written
// in any order.
QStringList Sorted(QStringList l) {
    l.sort();
    return l;
}

// Returns -1 when the file cannot be opened, so a comparison with a page count fails instead of
// passing on zero.
int CountPdfPages(const QString& File) {
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    // Matches each "/Type /Page" object but not "/Type /Pages", the page tree node, because the
    // next character must not be 's'; whitespace between the two names is allowed.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    // Latin-1 maps every byte to one character, so the binary parts of the PDF cannot break the
    // conversion or shift the match.
    return static_cast<int>(QString::fromLatin1(f.readAll()).count(page));
}

// The box of the pixels that are not white within Area of Image.
QRect InkBox(const QImage& Image, const QRect& Area) {
    // Starts from the opposite extremes so the first non-white pixel sets all four edges; if none
    // is found left stays above right.
    int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
    // QRect bottom() and right() are inclusive, so these loops visit every pixel of Area, e.g. a
    // 60-row area from top 142 scans rows 142 to 201.
    for (int y = Area.top(); y <= Area.bottom(); ++y)
        for (int x = Area.left(); x <= Area.right(); ++x)
            if (Image.pixel(x, y) != qRgb(255, 255, 255)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // An area with no ink yields a null QRect, which the callers test with isNull or which fails
    // contains().
    return left > right ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// A record of 20 rows at 1000 Hz with the given nominal frequency and analog channels (name, raw value of
// every row); the trigger at the first row.
QString WriteRecord(const QTemporaryDir& Dir, const QByteArray& Freq,
                    const QList<QPair<QByteArray, int>>& Channels) {
    // Returns an empty string if either file cannot be opened; otherwise both files are closed
    // when the QFile objects go out of scope at the return.
    QFile cfg(Dir.filePath("rec.cfg"));
    if (!cfg.open(QIODevice::WriteOnly)) return {};
    // The second line gives the channel total and the analog count as the same number with no
    // digital channels, e.g. two channels give "2,2A,0D".
    QByteArray text = "St,Dev,1999\n" + QByteArray::number(Channels.size()) + "," +
                      QByteArray::number(Channels.size()) + "A,0D\n";
    for (int i = 0; i < Channels.size(); ++i)
        text += QByteArray::number(i + 1) + "," + Channels[i].first + ",,,A,0.5,0,0,-9999,9999,1,1,P\n";
    // One sampling rate of 1000 Hz ending at row 20, equal first and trigger times, and ASCII
    // data.
    text += Freq + "\n1\n1000,20\n01/02/2024,00:00:00.000\n01/02/2024,00:00:00.000\nASCII\n";
    cfg.write(text);
    QFile dat(Dir.filePath("rec.dat"));
    if (!dat.open(QIODevice::WriteOnly)) return {};
    for (int r = 0; r < 20; ++r) {
        // Each row starts with its 1-based number and a time stamp of r*1000, so row r=3 reads
        // "4,3000" followed by every channel's constant raw value, e.g. ",10,-4".
        QByteArray row = QByteArray::number(r + 1) + "," + QByteArray::number(r * 1000);
        for (const auto& c : Channels) row += "," + QByteArray::number(c.second);
        dat.write(row + "\n");
    }
    // Returns the .cfg path, which the phasors tests pass to the command.
    return cfg.fileName();
}

} // namespace

// The private slots are the QTest cases; a slot named X_data fills the table that slot X reads
// with QFETCH, and X runs once per row.
class TestCli : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void infoWithData() {
        // --data makes info also report the rows, times and per-channel statistics besides the
        // configuration fields.
        const TRun r = Cli({"info", Sample, "--data"});
        // Err is compared first so that a failure shows the program's message rather than only a
        // wrong exit status.
        QCOMPARE(r.Err, QByteArray());
        QCOMPARE(r.Code, 0);
        QJsonParseError error;
        // The parse error is checked separately because an invalid document would otherwise give
        // an empty object and a less clear key mismatch.
        const QJsonObject o = QJsonDocument::fromJson(r.Out, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // The key names, including their spellings, are part of the output format and are compared
        // exactly.
        QCOMPARE(Keys(o), Sorted({"station_name",
                                  "rec_dev_id",
                                  "rev_year",
                                  "TT",
                                  "a",
                                  "D",
                                  "freq",
                                  "nrates",
                                  "samp",
                                  "endsamp",
                                  "ft",
                                  "timemult",
                                  "dt_First",
                                  "dt_Trigger",
                                  "dt_First_text",
                                  "dt_Trigger_text",
                                  "AnalogChenel",
                                  "DigitalChanal",
                                  "rows",
                                  "time_us",
                                  "analog_stats",
                                  "digital_stats"}));
        QCOMPARE(o["rev_year"].toInt(), 1999);
        QCOMPARE(o["dt_Trigger_text"].toString(), QStringLiteral("2024-03-15 10:22:31.500"));
        // Every configured sample row must have been read, so the row count equals the last sample
        // number.
        QCOMPARE(o["rows"].toInt(), o["endsamp"].toInt());
        QCOMPARE(o["time_us"]["first"].toInt(), -100000); // trigger 100 ms after the first sample
        const QJsonObject a0 = o["AnalogChenel"].toArray().first().toObject();
        QCOMPARE(Keys(a0), Sorted({"An", "ch_id", "ph", "ccbm", "uu", "a", "b", "skew", "min", "max",
                                   "primary", "secondory", "PS", "ReservChanel"}));
        const QJsonObject d0 = o["DigitalChanal"].toArray().first().toObject();
        QCOMPARE(Keys(d0), Sorted({"Dn", "ch_id", "ph", "ccbm", "y", "ReservChanel"}));
        const QJsonObject s0 = o["analog_stats"].toArray().first().toObject();
        QCOMPARE(Keys(s0), Sorted({"points", "gaps", "min", "max", "sum"}));
        // One statistics entry per analog channel and one per digital channel, in the counts the
        // configuration declares.
        QCOMPARE(o["analog_stats"].toArray().size(), o["a"].toInt());
        QCOMPARE(o["digital_stats"].toArray().size(), o["D"].toInt());
        // Pickup, trip and breaker open each change state during the fault.
        for (const QJsonValue& d : o["digital_stats"].toArray()) QVERIFY(d["changes"].toInt() >= 1);
    }

    // Each row gives a --time in milliseconds and the sample index the command must pick.
    void measure_data() {
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("index");
        // The sample is 2000 Hz with the trigger 100 ms after the first row.
        QTest::newRow("trigger") << "0" << 200;
        // 0.25 ms is exactly between rows 200 (0 ms) and 201 (0.5 ms); the tie goes to the earlier
        // row.
        QTest::newRow("halfway takes the earlier") << "0.25" << 200;
        QTest::newRow("just past halfway") << "0.2501" << 201;
        // Times outside the record clamp to its first and last rows; 899 is the last index, so the
        // sample has 900 rows.
        QTest::newRow("before the record") << "-5000" << 0;
        QTest::newRow("after the record") << "1e6" << 899;
    }
    void measure() {
        QFETCH(QString, time);
        QFETCH(int, index);
        // measure takes the time relative to the trigger, as the expected time_ms shows.
        const TRun r = Cli({"measure", Sample, "--time", time});
        QCOMPARE(r.Err, QByteArray());
        const QJsonObject o = QJsonDocument::fromJson(r.Out).object();
        QCOMPARE(Keys(o), Sorted({"index", "time_ms", "channels"}));
        QCOMPARE(o["index"].toInt(), index);
        // time_ms is the chosen row's time relative to the trigger: at 2000 Hz each row is 0.5 ms,
        // so index 201 gives 0.5 and index 0 gives -100.
        QCOMPARE(o["time_ms"].toDouble(), (index - 200) * 0.5);
        const QJsonArray channels = o["channels"].toArray();
        // All eight analog channels of the sample are measured, in record order, so channel 0 is
        // IA.
        QCOMPARE(channels.size(), 8);
        const QJsonObject ia = channels[0].toObject();
        QCOMPARE(Keys(ia), Sorted({"ch_id", "value", "gap", "rms1", "rms2", "rms3", "rms5", "angle"}));
        QCOMPARE(ia["ch_id"].toString(), QStringLiteral("IA"));
        // A 50 Hz fundamental dominates every phase current; the last sample's window runs past the end.
        if (index == 899)
            QVERIFY(ia["rms1"].isNull() || ia["rms1"].toDouble() >= 0);
        else
            QVERIFY(ia["rms1"].toDouble() > 10 * ia["rms2"].toDouble());
    }

    void failures_data() {
        // A null QByteArray leaves rec.cfg unwritten, while an empty QString message means nothing
        // may appear on Err.
        QTest::addColumn<QByteArray>("cfg"); // written as rec.cfg beside an empty rec.dat, or null for none
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("code");
        // A one-channel configuration whose nrates line is 0 with one sample row; without --data
        // it loads, with --data building the time axis fails.
        const QByteArray nrates0("St,Dev,1999\n1,1A,0D\n1,I,,,A,1,0,0,-9,9\n50\n0\n1000,1\n"
                                 "01/02/2024,00:00:00.000\n01/02/2024,00:00:00.000\nASCII\n");
        QTest::newRow("no cfg")
            << QByteArray() << QStringList{}
            << "Ошибка открытия файла. Файла с таким именем и расширение .dat или .cfg не "
               "существует."
            << 1;
        // The check that nrates is 1 happens only when the rows are read, hence the two rows with
        // and without --data.
        QTest::newRow("nrates 0 with data")
            << nrates0 << QStringList{"--data"} << "Ошибка создания оси времени. nrates не равен одному" << 1;
        // Status 0 with an empty expected message: info without --data reports the configuration
        // despite nrates being 0.
        QTest::newRow("nrates 0 without data") << nrates0 << QStringList{} << QString() << 0;
        // Replacing the nrates line with 1 lets the time axis be built, so the empty rec.dat then
        // fails on its missing row; the message ends after "Номер строки: " because the row has no
        // text.
        QTest::newRow("missing rows")
            << QByteArray(nrates0).replace("\n0\n", "\n1\n") << QStringList{"--data"}
            << "Длина строки данных не соответствует кол-ву каналов. Номер строки: " << 1;
    }
    void failures() {
        QFETCH(QByteArray, cfg);
        QFETCH(QStringList, extra);
        QFETCH(QString, message);
        QFETCH(int, code);
        QTemporaryDir dir;
        // An empty rec.dat is written in every row, so the "no cfg" row is missing only the
        // configuration.
        QFile dat(dir.filePath("rec.dat"));
        QVERIFY(dat.open(QIODevice::WriteOnly));
        dat.close();
        if (!cfg.isNull()) {
            QFile f(dir.filePath("rec.cfg"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(cfg);
        }
        // The command is given the .dat path, so finding the .cfg beside it is part of what is
        // tested.
        const TRun r = Cli(QStringList{"info", dir.filePath("rec.dat")} + extra);
        QCOMPARE(r.Code, code);
        // Err must be the message plus exactly one line break, or nothing at all when no message
        // is expected.
        QCOMPARE(QString::fromUtf8(r.Err), message.isEmpty() ? QString() : message + u'\n');
        // A failing run must not print partial JSON on Out.
        if (code != 0) QVERIFY(r.Out.isEmpty());
    }

    void hostileFiles_data() {
        // "file" writes the given bytes; the bytes are ignored for the other two kinds.
        QTest::addColumn<QString>("cfgKind"); // "zero": a link to /dev/zero, "fifo": a link to a FIFO
        QTest::addColumn<QString>("datKind");
        // Rows for a .dat written as a plain file; the configuration declares three rows.
        QTest::addColumn<QByteArray>("dat");
        QTest::addColumn<QString>("message");
        const QString noRecord =
            QStringLiteral("Ошибка открытия файла. Файла с таким именем и расширение .dat "
                           "или .cfg не существует.");
        // A link to a device or a FIFO must be reported as if no record existed, and the run must
        // end with status 1.
        QTest::newRow(".cfg links to /dev/zero") << "zero"
                                                 << "file" << QByteArray("1,0,1\n") << noRecord;
        QTest::newRow(".cfg links to a FIFO") << "fifo"
                                              << "file" << QByteArray("1,0,1\n") << noRecord;
        QTest::newRow(".dat links to /dev/zero") << "file"
                                                 << "zero" << QByteArray() << noRecord;
        QTest::newRow(".dat links to a FIFO") << "file"
                                              << "fifo" << QByteArray() << noRecord;
        // A 1 MiB data file of one unbroken line; the message quotes only the first 100 characters
        // of it.
        QTest::newRow("no line break in the .dat")
            << "file"
            << "file" << QByteArray(1 << 20, '7')
            << "Длина строки данных не соответствует кол-ву каналов. Номер строки: " + QString(100, u'7');
        // Rows ended by a bare CR, a CRLF and a final CR; the expected message names row 3.
        QTest::newRow("mixed line ends")
            << "file"
            << "file" << QByteArray("1,0,1\r2,0,1\r\n3,0,1\r") << "Ошибка разбора строки данных: 3";
    }
    void hostileFiles() {
        QFETCH(QString, cfgKind);
        QFETCH(QString, datKind);
        QFETCH(QByteArray, dat);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // Builds one file of the pair and returns false on any failure, so the QVERIFY calls below
        // stop the case early.
        const auto make = [&](const QString& Kind, const QString& Path, const QByteArray& Bytes) {
            if (Kind == u"zero") return QFile::link(QStringLiteral("/dev/zero"), Path);
            // mkfifo creates the pipe at Path + ".pipe" with mode 0600, and Path becomes a
            // symbolic link to it, so the command sees a link, not the FIFO itself.
            if (Kind == u"fifo")
                return ::mkfifo(QFile::encodeName(Path + ".pipe").constData(), 0600) == 0 &&
                       QFile::link(Path + ".pipe", Path);
            QFile f(Path);
            return f.open(QIODevice::WriteOnly) && f.write(Bytes) == Bytes.size();
        };
        // The .cfg contents are used only when cfgKind is "file"; this configuration declares one
        // analog channel and three rows.
        QVERIFY(make(cfgKind, dir.filePath("rec.cfg"),
                     "St,Dev,1999\n1,1A,0D\n1,I,,,A,1,0,0,-9,9\n50\n1\n1000,3\n"
                     "01/02/2024,00:00:00.000\n01/02/2024,00:00:00.000\nASCII\n"));
        QVERIFY(make(datKind, dir.filePath("rec.dat"), dat));
        // The record is opened through each of its two files in turn, and both must give the same
        // status and message.
        for (const char* picked : {"rec.cfg", "rec.dat"}) {
            const TRun r = Cli({"info", dir.filePath(picked), "--data"});
            QCOMPARE(r.Code, 1);
            QCOMPARE(QString::fromUtf8(r.Err), message + u'\n');
            QVERIFY(r.Out.isEmpty());
        }
    }

    void render_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("pages");
        // The real record is taken from the shared data directory; render skips the row when it is
        // not there.
        const QString shared = QStringLiteral(WAVELOOK_SHARED_DATA);
        QTest::newRow("pdf") << Sample << "s.pdf" << QStringList{} << 1;
        // A PNG run that sets a heading, two label ranges, the four margins and a width of 900.
        QTest::newRow("png with heading, labels, margins")
            << Sample << "s.png"
            << QStringList{"--caption", "--labels", "-20:30.3,40:60", "--margins", "10,12,10,12",
                           "--width",   "900"}
            << 1;
        // 24 analog charts of 100 pixels and the strips of 592 digital channels, twice their screen size
        // on the page.
        QTest::newRow("real record, pdf") << shared + "/tshort__COMTRADE.jl/1991-ascii-sel.cfg"
                                          << "sel.pdf" << QStringList{"--caption", "--labels", "10:50"} << 7;
    }
    void render() {
        QFETCH(QString, record);
        QFETCH(QString, out);
        QFETCH(QStringList, extra);
        QFETCH(int, pages);
        // Also applies to rows using Sample, which is expected to exist.
        if (!QFileInfo::exists(record)) QSKIP("the shared records are not here (WAVELOOK_SHARED_DATA)");
        QTemporaryDir dir;
        const QString target = dir.filePath(out);
        const TRun r = Cli(QStringList{"render", record, "--out", target} + extra);
        QCOMPARE(r.Err, QByteArray());
        QCOMPARE(r.Code, 0);
        const QJsonObject o = QJsonDocument::fromJson(r.Out).object();
        // A PDF or PNG run prints only the page count and the list of written files.
        QCOMPARE(Keys(o), Sorted({"pages", "files"}));
        QCOMPARE(o["pages"].toInt(), pages);
        QStringList files;
        for (const QJsonValue& f : o["files"].toArray()) files.append(f.toString());
        if (out.endsWith(".pdf")) {
            // A PDF run writes one file at the given path, and its page objects must match the
            // reported count.
            QCOMPARE(files, QStringList{target});
            QCOMPARE(CountPdfPages(target), pages);
            return;
        }
        // One PNG per page, "-k" before the extension; A4 at 300 dpi.
        QCOMPARE(files.size(), pages);
        // The first page's name puts "-1" before the extension, e.g. s.png becomes s-1.png.
        QCOMPARE(files[0], dir.filePath("s-1.png"));
        const QImage page(files[0]);
        // 210 by 297 mm at 300 dpi rounds to 2479 by 3508 dots.
        QCOMPARE(page.size(), QSize(2479, 3508));
        // Nothing outside the printable area (10 and 12 mm margins: 118 and 142 dots).
        const QRect printable(118, 142, 2479 - 236, 3508 - 284);
        const QRect ink = InkBox(page, page.rect());
        QVERIFY(printable.contains(ink));
        // The ink must also reach the left edge of the printable area, so the content is not
        // merely inside it but placed from the margin.
        QCOMPARE(ink.left(), printable.left());
        // The heading's two lines sit centred over the printable area, above the label strips.
        const QRect heading = InkBox(page, QRect(printable.left(), printable.top(), printable.width(), 60));
        QVERIFY(!heading.isNull());
        // The printable centre is (118 + 2360) / 2 = 1239, and the heading's midpoint may be at
        // most 3 dots from it.
        QVERIFY(qAbs((heading.left() + heading.right()) / 2 - printable.center().x()) <= 3);
    }

    // The layout of the sample record (currents in A, voltages in kV) in the three range modes: which charts
    // share a range, each range the lowest and highest values of its group.
    void renderLayout_data() {
        // The --scale value passed to render.
        QTest::addColumn<QString>("scale");
        // Charts sharing a group number must have equal ranges; the ranges themselves are checked
        // against the channel statistics.
        QTest::addColumn<QList<int>>("groups"); // of the eight analog charts
        QTest::newRow("common") << "common" << QList<int>{0, 0, 0, 0, 0, 0, 0, 0};
        QTest::newRow("units") << "units" << QList<int>{0, 0, 0, 0, 1, 1, 1, 1};
        QTest::newRow("channel") << "channel" << QList<int>{0, 1, 2, 3, 4, 5, 6, 7};
    }
    void renderLayout() {
        QFETCH(QString, scale);
        QFETCH(QList<int>, groups);
        QTemporaryDir dir;
        const QString out = dir.filePath("layout.json");
        // A .json output makes render write the chart layout, both to the file and to Out.
        const TRun r = Cli({"render", Sample, "--out", out, "--scale", scale, "--labels", "-20:30"});
        QCOMPARE(r.Err, QByteArray());
        QCOMPARE(r.Code, 0);
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The written file and the printed JSON must be the same object.
        QCOMPARE(QJsonDocument::fromJson(file.readAll()).object(), QJsonDocument::fromJson(r.Out).object());
        const QJsonObject o = QJsonDocument::fromJson(r.Out).object();
        QCOMPARE(Keys(o), Sorted({"pages", "charts"}));
        const QJsonArray charts = o["charts"].toArray();
        QStringList kinds;
        QList<QPair<double, double>> ranges;
        // Starts at -1 so the first chart's top, which is at least 0, passes the ordering check.
        int y = -1;
        for (const QJsonValue& v : charts) {
            const QJsonObject c = v.toObject();
            QCOMPARE(Keys(c), Sorted({"kind", "ch_id", "visible", "page", "rect", "y_min", "y_max"}));
            kinds.append(c["kind"].toString());
            const QJsonArray rect = c["rect"].toArray();
            // One under another on the page, each the printable width wide (A4 at 300 dpi, 3 mm margins).
            QCOMPARE(c["page"].toInt(), 1);
            // Each chart starts at or below the bottom of the previous one, so no two charts
            // overlap vertically.
            QVERIFY(rect[1].toInt() >= y);
            y = rect[1].toInt() + rect[3].toInt();
            // 40 + 2399 + 40 = 2479: the same gap on both sides of the page width.
            QCOMPARE(rect[0].toInt(), 40);
            QCOMPARE(rect[2].toInt(), 2399);
            if (kinds.last() == "analog") {
                // A frame of 100 pixels less its handle, scaled from the 1200-pixel chart to the page.
                QCOMPARE(rect[3].toInt(), 196);
                ranges.append({c["y_min"].toDouble(), c["y_max"].toDouble()});
            } else {
                // Only analog charts have a value range; the label, digital and time charts give
                // null.
                QVERIFY(c["y_min"].isNull() && c["y_max"].isNull());
            }
        }
        // One label strip, the eight analog charts, three digital charts and the time axis, in
        // that order.
        QCOMPARE(kinds, QStringList({"label", "analog", "analog", "analog", "analog", "analog", "analog",
                                     "analog", "analog", "digital", "digital", "digital", "time"}));
        QCOMPARE(charts[1].toObject()["ch_id"].toString(), QStringLiteral("IA"));
        // The time axis, the thirteenth chart, belongs to no channel.
        QVERIFY(charts[12].toObject()["ch_id"].isNull());
        // Checks every pair, so charts sharing a group have identical ranges, including a chart
        // compared with itself.
        for (qsizetype i = 0; i < ranges.size(); ++i)
            for (qsizetype j = 0; j < ranges.size(); ++j)
                if (groups[i] == groups[j]) QCOMPARE(ranges[i], ranges[j]);
        // In a group of its own a chart spans its own values; with them all, the record's.
        const QJsonObject info = QJsonDocument::fromJson(Cli({"info", Sample, "--data"}).Out).object();
        const QJsonArray stats = info["analog_stats"].toArray();
        for (qsizetype i = 0; i < ranges.size(); ++i) {
            // Sentinels far outside any value, replaced by the first group member's min and max.
            double lo = 1e300, hi = -1e300;
            for (qsizetype j = 0; j < ranges.size(); ++j)
                if (groups[j] == groups[i]) {
                    lo = std::min(lo, stats[j].toObject()["min"].toDouble());
                    hi = std::max(hi, stats[j].toObject()["max"].toDouble());
                }
            // For "channel" each group has one chart, so the range is that channel's own min and
            // max; for "common" every chart gets the record-wide extremes.
            QCOMPARE(ranges[i], qMakePair(lo, hi));
        }
    }

    // The record's template as the window applies it: its computed chart is drawn after the record's
    // channels, hidden channels are printed as the print dialog prints them; --no-template skips it.
    void renderAppliesTheTemplate() {
        QTemporaryDir dir;
        const QString base = dir.filePath("rec");
        // The record is copied under the base name rec so that rec.cve, written next to it,
        // belongs to the same record.
        for (const QString& ext : {QStringLiteral(".cfg"), QStringLiteral(".dat")})
            QVERIFY(QFile::copy(QStringLiteral(WAVELOOK_SAMPLES "/sample") + ext, base + ext));
        QFile cve(base + ".cve");
        QVERIFY(cve.open(QIODevice::WriteOnly));
        // The template adds a chart Sum computed from IA and IB, and its AView section lists only
        // IA and Sum, so IB is the only listed source left out.
        cve.write(
            "[ChartCreate]\r\nChart_Sum=Sum\r\n[Sum]\r\nSourceChartName=IA,IB\r\n"
            "ChartInfoStr=Sum@S1+S2@@\r\nuu=A\r\nmin=-100000\r\nmax=100000\r\n[AView]\r\nIA=1\r\nSum=1\r\n");
        cve.close();
        // Runs render with the given extra arguments and returns the name and visible flag of each
        // analog chart in layout order; each call overwrites l.json.
        auto analog = [&](const QStringList& Extra) {
            const TRun r = Cli(QStringList{"render", base + ".cfg", "--out", dir.filePath("l.json")} + Extra);
            QList<QPair<QString, bool>> names;
            for (const QJsonValue& v : QJsonDocument::fromJson(r.Out).object()["charts"].toArray())
                if (v.toObject()["kind"] == "analog")
                    names.append({v.toObject()["ch_id"].toString(), v.toObject()["visible"].toBool()});
            return names;
        };
        const auto applied = analog({});
        // The eight record channels plus the computed chart.
        QCOMPARE(applied.size(), 9);
        QCOMPARE(applied.last(), qMakePair(QStringLiteral("Sum"), true));
        QCOMPARE(applied.first(), qMakePair(QStringLiteral("IA"), true));
        // IB is still laid out but marked not visible, as it is not listed in AView.
        QCOMPARE(applied[1], qMakePair(QStringLiteral("IB"), false));
        const auto skipped = analog({"--no-template"});
        // Without the template there is no computed chart and nothing is hidden.
        QCOMPARE(skipped.size(), 8);
        for (const auto& [name, visible] : skipped) QVERIFY(visible);
    }

    void renderFailures_data() {
        // REC and OUT are whole-argument placeholders, replaced before the run.
        QTest::addColumn<QStringList>("arguments"); // after "render"; REC is the sample, OUT a new file
        QTest::addColumn<int>("code");
        // Empty for status 2, where only the usage text is checked.
        QTest::addColumn<QString>("message"); // for status 1
        // Status 2 rows are rejected while the arguments are read, before the record is opened.
        QTest::newRow("no output") << QStringList{"REC"} << 2 << QString();
        QTest::newRow("output neither pdf nor png") << QStringList{"REC", "--out", "x.txt"} << 2 << QString();
        QTest::newRow("width too small")
            << QStringList{"REC", "--out", "OUT", "--width", "10"} << 2 << QString();
        QTest::newRow("width not a number")
            << QStringList{"REC", "--out", "OUT", "--width", "wide"} << 2 << QString();
        QTest::newRow("three margins")
            << QStringList{"REC", "--out", "OUT", "--margins", "1,2,3"} << 2 << QString();
        QTest::newRow("margin over 300")
            << QStringList{"REC", "--out", "OUT", "--margins", "1,2,3,301"} << 2 << QString();
        QTest::newRow("label with three ends")
            << QStringList{"REC", "--out", "OUT", "--labels", "1:2:3"} << 2 << QString();
        QTest::newRow("label not numbers")
            << QStringList{"REC", "--out", "OUT", "--labels", "a:b"} << 2 << QString();
        // Seven ranges parse, but the program refuses more than six with a status 1 message.
        QTest::newRow("seven labels")
            << QStringList{"REC", "--out", "OUT", "--labels", "1:2,1:2,1:2,1:2,1:2,1:2,1:2"} << 1
            << "Временных меток может быть не более 6.";
        // 110 + 110 mm of horizontal margin exceeds the 210 mm width of A4, so nothing is left to
        // print.
        QTest::newRow("margins leave no room")
            << QStringList{"REC", "--out", "OUT", "--margins", "110,10,110,10"} << 1
            << "Поля не оставляют на странице места для печати.";
        QTest::newRow("no record") << QStringList{"/nonexistent-folder/rec.cfg", "--out", "OUT"} << 1
                                   << "Такого файла не существует: /nonexistent-folder/rec.cfg";
        QTest::newRow("output cannot be written")
            << QStringList{"REC", "--out", "/nonexistent-folder/x.pdf"} << 1
            << "Не удалось записать файл «/nonexistent-folder/x.pdf».";
    }
    void renderFailures() {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // The anchors replace only an argument that is exactly REC or OUT, leaving options like
        // "--out" untouched.
        arguments.replaceInStrings(QRegularExpression("^REC$"), Sample);
        arguments.replaceInStrings(QRegularExpression("^OUT$"), dir.filePath("out.pdf"));
        const TRun r = Cli(QStringList{"render"} + arguments);
        QCOMPARE(r.Code, code);
        QVERIFY(r.Out.isEmpty());
        // Status 1 gives the program's message on one line; status 2 prints usage text that names
        // the render command.
        if (code == 1) QCOMPARE(QString::fromUtf8(r.Err), message + u'\n');
        if (code == 2) QVERIFY(r.Err.contains("wavelook-cli render"));
        // No failing run may leave an output file behind, including rows that never name OUT.
        QVERIFY(!QFile::exists(dir.filePath("out.pdf")));
    }

    void encoding() {
        // A CP866 name reads as Cyrillic only with the matching encoding.
        QTemporaryDir dir;
        QFile f(dir.filePath("rec.cfg"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A configuration with no channels and zero rows whose station name is two non-ASCII
        // bytes; the expected name below is the one the chosen encoding must produce.
        f.write("\x8f\xe1,Dev,1999\n0,0A,0D\n50\n1\n1000,0\n01/02/2024,00:00:00.000\n01/02/"
                "2024,00:00:00.000\nASCII\n");
        f.close();
        QFile dat(dir.filePath("rec.dat"));
        QVERIFY(dat.open(QIODevice::WriteOnly));
        dat.close();
        // With --data and no rows, time_us is null rather than an object with first and last.
        const TRun r = Cli({"info", dir.filePath("rec.cfg"), "--encoding", "cp866", "--data"});
        QCOMPARE(r.Code, 0);
        const QJsonObject o = QJsonDocument::fromJson(r.Out).object();
        QCOMPARE(o["station_name"].toString(), QStringLiteral("Пс"));
        QVERIFY(o["time_us"].isNull());
        // An encoding name the command rejects gives status 2, like any bad argument.
        QCOMPARE(Cli({"info", dir.filePath("rec.cfg"), "--encoding", "koi8"}).Code, 2);
        // A --time that is not a number is rejected as an argument.
        QCOMPARE(Cli({"measure", dir.filePath("rec.cfg"), "--time", "x"}).Code, 2);
        // A well-formed request on a record without rows fails with status 1 and its own message.
        const TRun empty = Cli({"measure", dir.filePath("rec.cfg"), "--time", "0"});
        QCOMPARE(empty.Code, 1);
        QCOMPARE(QString::fromUtf8(empty.Err), QStringLiteral("В записи нет ни одного отсчёта.\n"));
    }
    // The diagram's rows at a time, through the same measurement as "measure".
    void phasors() {
        // The measurement at the same time is the reference the phasor rows must reproduce.
        const TRun m = Cli({"measure", Sample, "--time", "12"});
        const QJsonArray measured = QJsonDocument::fromJson(m.Out).object()["channels"].toArray();
        const TRun r = Cli({"phasors", Sample, "--time", "12"});
        QCOMPARE(r.Err, QByteArray());
        QCOMPARE(r.Code, 0);
        const QJsonObject o = QJsonDocument::fromJson(r.Out).object();
        QCOMPARE(Keys(o), Sorted({"index", "time_ms", "time_text", "mode", "reference", "scale", "rows"}));
        // 12 ms after the trigger at 2000 Hz: 200 + 12 / 0.5 = 224.
        QCOMPARE(o["index"].toInt(), 224);
        QCOMPARE(o["time_text"].toString(), QStringLiteral("T=12.0"));
        QCOMPARE(o["mode"].toString(), QStringLiteral("rms"));
        QVERIFY(o["reference"].isNull());
        const QJsonArray rows = o["rows"].toArray();
        // One phasor row per measured channel, in the same order.
        QCOMPARE(rows.size(), measured.size());
        double largest = 0;
        for (int i = 0; i < rows.size(); ++i) {
            const QJsonObject row = rows[i].toObject();
            QCOMPARE(Keys(row), Sorted({"ch_id", "value", "angle", "text", "tip"}));
            QCOMPARE(row["ch_id"], measured[i]["ch_id"]);
            // In the default rms mode a row's value is the first-harmonic RMS from measure.
            QCOMPARE(row["value"].toDouble(), measured[i]["rms1"].toDouble());
            QCOMPARE(row["angle"].toDouble(), measured[i]["angle"].toDouble());
            // The angle is in degrees, as the -180..180 check below shows, and is multiplied by
            // π/180 for cos and sin; QCOMPARE compares doubles fuzzily.
            const double v = row["value"].toDouble(), a = row["angle"].toDouble() * 0.017453292519943295;
            QCOMPARE(row["tip"][0].toDouble(), v * std::cos(a));
            QCOMPARE(row["tip"][1].toDouble(), v * std::sin(a));
            QVERIFY(row["text"].toString().contains(QStringLiteral("∠")));
            largest = std::max(largest, v);
        }
        // The diagram scale is the largest value among the rows.
        QCOMPARE(o["scale"].toDouble(), largest);

        // A reference and the -180..180 mode; the instantaneous values.
        const TRun ref =
            Cli({"phasors", Sample, "--time", "12", "--ref", "IB", "--angles", "180", "--instant"});
        QCOMPARE(ref.Code, 0);
        const QJsonObject p = QJsonDocument::fromJson(ref.Out).object();
        QCOMPARE(p["reference"].toString(), QStringLiteral("IB"));
        QCOMPARE(p["mode"].toString(), QStringLiteral("instant"));
        const QJsonArray prow = p["rows"].toArray();
        // Row 1 is IB, the reference, so its angle is 0.
        QCOMPARE(prow[1]["angle"].toDouble(), 0.0);
        QVERIFY(prow[1]["text"].toString().endsWith(QStringLiteral("∠0°")));
        for (int i = 0; i < prow.size(); ++i) {
            // In instant mode a row's value is the sampled value measure reports.
            QCOMPARE(prow[i]["value"].toDouble(), measured[i]["value"].toDouble());
            const double a = prow[i]["angle"].toDouble();
            // The lower bound is excluded: -180 would be given as 180.
            QVERIFY(a > -180 && a <= 180);
        }
    }

    // No measurement (nominal frequency 0): no value, angle or tip in the RMS mode; the sample and nothing
    // else in the instantaneous mode; the scale is the smallest positive double.
    void phasorsWithoutMeasurement() {
        QTemporaryDir dir;
        // Nominal frequency 0 with two constant channels, raw 10 and -4, which read as 5 and -2.
        const QString rec = WriteRecord(dir, "0", {{"I1", 10}, {"I2", -4}});
        // 3 ms at 1000 Hz is a row inside the 20-row record; every row holds the same values.
        const TRun rms = Cli({"phasors", rec, "--time", "3"});
        QCOMPARE(rms.Code, 0);
        const QJsonObject o = QJsonDocument::fromJson(rms.Out).object();
        // With no row contributing a value the scale is denorm_min, not zero.
        QCOMPARE(o["scale"].toDouble(), std::numeric_limits<double>::denorm_min());
        const QJsonObject row = o["rows"][0].toObject();
        QVERIFY(row["value"].isNull() && row["angle"].isNull() && row["tip"].isNull());
        QCOMPARE(row["text"].toString(), QStringLiteral("-"));
        const QJsonObject inst =
            QJsonDocument::fromJson(Cli({"phasors", rec, "--time", "3", "--instant"}).Out).object();
        QCOMPARE(inst["rows"][1]["value"].toDouble(), -2.0);
        QVERIFY(inst["rows"][1]["angle"].isNull() && inst["rows"][1]["tip"].isNull());
        // Text for a value without an angle: the value with its unit, then "∠-".
        QCOMPARE(inst["rows"][1]["text"].toString(), QStringLiteral("-2 A∠-"));
        // The scale is the largest magnitude among the instant values: |5| beats |-2|.
        QCOMPARE(inst["scale"].toDouble(), 5.0);
    }

    void phasorsFailures_data() {
        // "mixed" has one ordinary channel and one with a bracketed name; "missing" names a .cfg
        // that is never written.
        QTest::addColumn<QString>("record"); // "sample", "reserve" (only reserve channels), "missing"
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("code");
        QTest::newRow("unknown reference")
            << "sample" << QStringList{"--ref", "Ix"} << "Нет канала с именем Ix" << 1;
        // The reference is matched case-sensitively, so "ia" does not find IA.
        QTest::newRow("reference matches exactly")
            << "sample" << QStringList{"--ref", "ia"} << "Нет канала с именем ia" << 1;
        // A bracketed channel is not among the shown channels, so it cannot be the reference.
        QTest::newRow("reserve channel is not shown")
            << "mixed" << QStringList{"--ref", "[R]"} << "Нет канала с именем [R]" << 1;
        QTest::newRow("no shown channel") << "reserve" << QStringList{} << "Не выбрано не одного канала" << 1;
        // The error for no shown channel is reported before the reference is looked up.
        QTest::newRow("no shown channel before the reference")
            << "reserve" << QStringList{"--ref", "Ix"} << "Не выбрано не одного канала" << 1;
        // A record that cannot be loaded is reported before the reference; the message goes on
        // with the path.
        QTest::newRow("load error first")
            << "missing" << QStringList{"--ref", "Ix"} << "Такого файла не существует: " << 1;
        // 90 is not an accepted --angles value, so the run stops with status 2.
        QTest::newRow("bad angle mode") << "sample" << QStringList{"--angles", "90"} << QString() << 2;
    }
    void phasorsFailures() {
        QFETCH(QString, record);
        QFETCH(QStringList, extra);
        QFETCH(QString, message);
        QFETCH(int, code);
        QTemporaryDir dir;
        QString file = Sample;
        if (record == "reserve") file = WriteRecord(dir, "50", {{"[R]", 1}, {"[S]", 2}});
        if (record == "mixed") file = WriteRecord(dir, "50", {{"I1", 1}, {"[R]", 2}});
        if (record == "missing") file = dir.filePath("none.cfg");
        const TRun r = Cli(QStringList{"phasors", file, "--time", "0"} + extra);
        QCOMPARE(r.Code, code);
        // One line of the program's message; a message ending in ": " goes on with the file's path.
        const QString err = QString::fromUtf8(r.Err);
        // For a message ending in ": " only the start and a single line break are checked, as the
        // path after it varies.
        if (code == 1 && message.endsWith(QLatin1String(": ")))
            QVERIFY2(err.startsWith(message) && err.count(u'\n') == 1, r.Err.constData());
        else if (code == 1)
            QCOMPARE(err, message + u'\n');
        QVERIFY(r.Out.isEmpty());
        // Runs in every row: phasors without --time is refused as an argument error.
        QCOMPARE(Cli({"phasors", Sample}).Code, 2); // --time is required
    }

    void zone() {
        // zone reads no record; it computes a characteristic from the given settings.
        const TRun r = Cli({"zone", "--type", "circle", "--zwork", "10"});
        QCOMPARE(r.Err, QByteArray());
        const QJsonObject o = QJsonDocument::fromJson(r.Out).object();
        QCOMPARE(Keys(o), Sorted({"type", "points", "release", "scale"}));
        QCOMPARE(o["type"].toString(), QStringLiteral("circle"));
        // The work and release outlines have the same number of points.
        QCOMPARE(o["points"].toArray().size(), 3591);
        QCOMPARE(o["release"].toArray().size(), 3591);
        QCOMPARE(o["scale"].toDouble(), std::sqrt(200.0));
        const QJsonArray p900 = o["release"][900].toArray();
        // For this circle, release point 900 lies on a radius of 10.5 around the origin.
        QVERIFY(std::abs(std::hypot(p900[0].toDouble(), p900[1].toDouble()) - 10.5) < 1e-12);
        // A polygon from --rpr, --fpr and --xy; only its first point and the height of point 900
        // are checked.
        const QJsonObject poly =
            QJsonDocument::fromJson(
                Cli({"zone", "--type", "polygon", "--rpr", "10", "--fpr", "60", "--xy", "5"}).Out)
                .object();
        QCOMPARE(poly["points"][0][0].toDouble(), 10.0);
        QCOMPARE(poly["points"][0][1].toDouble(), 0.0);
        QVERIFY(std::abs(poly["points"][900][1].toDouble() - 5) < 1e-12);
        // An ellipse from only --zwork fails in the computation with status 1 and a message.
        const TRun failed = Cli({"zone", "--type", "ellipse", "--zwork", "10"});
        QCOMPARE(failed.Code, 1);
        QCOMPARE(QString::fromUtf8(failed.Err),
                 QStringLiteral("Ошибка вычисления характеристики: деление на ноль.\n"));
        QVERIFY(failed.Out.isEmpty());
        // An unknown --type, a missing --type, a record argument and a --k of "1,5" are each
        // refused as arguments.
        QCOMPARE(Cli({"zone", "--type", "square"}).Code, 2);
        QCOMPARE(Cli({"zone", "--zwork", "1"}).Code, 2);
        QCOMPARE(Cli({"zone", Sample, "--type", "circle"}).Code, 2);
        QCOMPARE(Cli({"zone", "--type", "circle", "--k", "1,5"}).Code, 2);
    }

    void extendedReading() {
        // A BINARY record of revision 2013 with two rates, as a .cfg/.dat pair and as one .cff file.
        QTemporaryDir dir;
        // Binary data and configuration, revision 2013, rates 1000 Hz to row 10 and 4000 Hz to row
        // 30, with two analog and three digital channels.
        const QStringList common = {"--type",  "binary",          "--ft",     "binary", "--rev",     "2013",
                                    "--rates", "1000:10,4000:30", "--analog", "2",      "--digital", "3"};
        // The generator is run once for a .cfg/.dat pair named rec and once for a single
        // single.cff.
        for (const QStringList& args :
             {QStringList{"--name", "rec"}, QStringList{"--name", "single", "--cff"}}) {
            QProcess gen;
            gen.start(QStringLiteral(WAVELOOK_GEN), QStringList{"variant", dir.path()} + args + common);
            // Waits up to 60 s; a generator that fails or times out ends the case.
            QVERIFY(gen.waitForFinished(60000) && gen.exitCode() == 0);
        }
        const QString rec = dir.filePath("rec.cfg");
        // Without --extended a revision 2013 record is refused with status 1.
        const TRun refused = Cli({"info", rec, "--data"});
        QCOMPARE(refused.Code, 1);
        QCOMPARE(QString::fromUtf8(refused.Err),
                 QStringLiteral("Ошибка загрузки данных из файла конфигурации. Ошибка разбора данных. "
                                "Потдерживается только стандарт COMTRADE 1999\n"));
        // The pair and the .cff must read the same with --extended.
        for (const QString& file : {rec, dir.filePath("single.cff")}) {
            const TRun r = Cli({"info", file, "--extended", "--data"});
            QCOMPARE(r.Err, QByteArray());
            QCOMPARE(r.Code, 0);
            const QJsonObject o = QJsonDocument::fromJson(r.Out).object();
            QCOMPARE(o["rev_year"].toInt(), 2013);
            QCOMPARE(o["ft"].toString(), QStringLiteral("binary"));
            // endsamp is the last row of the final rate, 30, not the row count of one rate.
            QCOMPARE(o["endsamp"].toInt(), 30);
            const QJsonArray rates = o["rates"].toArray();
            QCOMPARE(rates.size(), 2);
            QCOMPARE(rates[1].toObject()["samp"].toDouble(), 4000.0);
            QCOMPARE(rates[1].toObject()["endsamp"].toInt(), 30);
            QCOMPARE(o["rows"].toInt(), 30);
            QCOMPARE(o["tolerated"].toArray(), QJsonArray()); // read as written
            // 10 rows 1 ms apart, then 20 rows 0.25 ms apart; the trigger 100 ms after the first.
            QCOMPARE(o["time_us"]["first"].toInt(), -100000);
            // First row at -100000 µs; rows 1 to 10 advance 9 ms, then 20 rows 0.25 ms each:
            // -100000 + 9000 + 5000 = -86000.
            QCOMPARE(o["time_us"]["last"].toInt(), 9000 + 20 * 250 - 100000);
        }
        // What extended reading tolerates is reported: the configuration's part, and with --data the rows'.
        QProcess gen;
        // A 20-row record whose channel total carries a letter and whose data holds blank lines.
        gen.start(QStringLiteral(WAVELOOK_GEN), {"variant", dir.path(), "--name", "odd", "--rows", "20",
                                                 "--total-letter", "--blank-lines"});
        QVERIFY(gen.waitForFinished(60000) && gen.exitCode() == 0);
        const QString total = QStringLiteral("Строка 2: количество каналов записано как «23A»");
        // Without --data only the configuration's tolerance is listed.
        const TRun cfgOnly = Cli({"info", dir.filePath("odd.cfg"), "--extended"});
        QCOMPARE(QJsonDocument::fromJson(cfgOnly.Out).object()["tolerated"].toArray(), QJsonArray({total}));
        const TRun withRows = Cli({"info", dir.filePath("odd.cfg"), "--extended", "--data"});
        QCOMPARE(QJsonDocument::fromJson(withRows.Out).object()["tolerated"].toArray(),
                 QJsonArray({total, QStringLiteral("Пропущено 19 пустых строк в файле данных")}));
        // Without --extended the output has no tolerated key at all.
        QVERIFY(!QJsonDocument::fromJson(Cli({"info", Sample}).Out).object().contains("tolerated"));

        // Between the 4 kHz rows 12 (-90250 µs) and 13 (-90000 µs).
        const TRun m = Cli({"measure", rec, "--extended", "--time", "-90.1"});
        QCOMPARE(m.Code, 0);
        const QJsonObject at = QJsonDocument::fromJson(m.Out).object();
        QCOMPARE(at["index"].toInt(), 13);
        QCOMPARE(at["time_ms"].toDouble(), -90.0);

        // A command that opens the record through the document reads it so too.
        QCOMPARE(Cli({"render", rec, "--out", dir.filePath("rec.png")}).Code, 1);
        const TRun render =
            Cli({"render", dir.filePath("single.cff"), "--extended", "--out", dir.filePath("rec.png")});
        QCOMPARE(render.Err, QByteArray());
        QCOMPARE(render.Code, 0);
        // A PNG run writes its first page under the "-1" name.
        QVERIFY(QFileInfo::exists(dir.filePath("rec-1.png")));

        // The encodings of extended reading need it.
        QCOMPARE(Cli({"info", rec, "--encoding", "utf8"}).Code, 2);
        QCOMPARE(Cli({"info", rec, "--extended", "--encoding", "utf8"}).Code, 0);
        // gbk and latin1 are likewise accepted with --extended, for measure as well as info.
        QCOMPARE(Cli({"measure", rec, "--time", "0", "--extended", "--encoding", "gbk"}).Code, 0);
        QCOMPARE(Cli({"info", rec, "--extended", "--encoding", "latin1"}).Code, 0);
    }
};

// Creates a QCoreApplication, with no GUI application, and runs every private slot of TestCli.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
