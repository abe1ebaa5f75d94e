// wavelook-cli formula and template as a user runs them: the JSON of a computed chart and of a record
// opened with its template file, the messages, and what bad input ends in.

#include "uCliRun.h"

#include <QDir>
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

// Row r of channel A is A(r) = 10 - r % 21 (10 down to -10), of B is 3; 1000 Hz, 50 Hz, A limited to ±10.
int A(int Row) {
    // With a period of 21 rows, 100 rows span four whole cycles and 16 rows of a fifth.
    return 10 - Row % 21;
}

// Writes a COMTRADE pair: a .cfg with two analog and two digital channels at 1000 Hz, and an ASCII
// .dat of Rows samples. B's raw 6 times its multiplier 0.5 is 3. The digital name " Key (1) "
// keeps its blanks for the template tests.
void WriteRecord(const QString& Base, int Rows) {
    QFile cfg(Base + ".cfg");
    QVERIFY(cfg.open(QIODevice::WriteOnly));
    cfg.write("St,Dev,1999\n4,2A,2D\n1,A,a,,A,1,0,0,-10,10,1,1,P\n2,B,b,,V,0.5,0,0,-99999,99999,1,1,S\n"
              "1, Key (1) ,,,0\n2,Trip,,,0\n50\n1\n1000," +
              QByteArray::number(Rows) +
              "\n15/03/2024,10:22:31.400000\n15/03/2024,10:22:31.500000\nASCII\n1\n");
    QFile dat(Base + ".dat");
    QVERIFY(dat.open(QIODevice::WriteOnly));
    for (int r = 0; r < Rows; ++r)
        dat.write(QByteArray::number(r + 1) + ",0," + QByteArray::number(A(r)) + ",6,0,1\n");
}

// QVERIFY in these helpers only returns from the helper; the calling test goes on and fails at its
// later checks.
void WriteFile(const QString& Name, const QByteArray& Bytes) {
    QFile f(Name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
}

// Any element that is not a string becomes an empty string, so a wrong type shows up as a mismatch
// in the compare.
QStringList Strings(const QJsonValue& Array) {
    QStringList s;
    for (const QJsonValue& v : Array.toArray()) s.append(v.toString());
    return s;
}

} // namespace

class TestCliFormulas : public QObject {
    Q_OBJECT

    QTemporaryDir fDir;
    QString fRecord;

private Q_SLOTS:
    void initTestCase() {
        // fRecord has no extension; tests add ".cfg", and WriteRecord adds ".cfg" and ".dat".
        fRecord = fDir.filePath("rec");
        WriteRecord(fRecord, 100);
    }

    void formulaValues() {
        const TRun r =
            Cli({"formula", fRecord + ".cfg", "--sources", "A,B", "--value", " S1 - S2 * 2 ", "--name", "X"});
        QCOMPARE(r.Err, QByteArray());
        QCOMPARE(r.Code, 0);
        const QJsonObject o = r.Json();
        QCOMPARE(o["name"].toString(), QString("X"));
        QVERIFY(o["created"].toBool());
        QVERIFY(o["messages"].toArray().isEmpty());
        QCOMPARE(o["points"].toInt(), 100);
        // The new channel takes source 1's limits: -10 … 10; B is 6 · 0.5 = 3.
        const QJsonArray values = o["values"].toArray();
        QCOMPARE(values.size(), 100);
        int gaps = 0;
        for (int i = 0; i < 100; ++i) {
            // Rows fall outside A's -10 limit when A - 6 < -10, that is when r % 21 ≥ 15: six rows
            // in each of the four whole cycles, plus row 99, so 25 gaps.
            const int v = A(i) - 6;
            if (v < -10) {
                QVERIFY(values[i].isNull());
                ++gaps;
            } else {
                QCOMPARE(values[i].toDouble(), double(v));
            }
        }
        QCOMPARE(o["gaps"].toInt(), gaps);
        QVERIFY(gaps > 0);
        // Angles hold one entry per point even without --angle.
        QCOMPARE(o["angles"].toArray().size(), 100);
    }

    void formulaAngleAndSummary() {
        // The value is B on every row, so min and max are 3 and the sum over 100 rows is 300.
        const TRun r = Cli({"formula", fRecord + ".cfg", "--sources", "B", "--value", "D1 * 0 + S1",
                            "--angle", "Right('S1', 200) + 0.5", "--summary"});
        QCOMPARE(r.Code, 0);
        const QJsonObject o = r.Json();
        QVERIFY(o["created"].toBool());
        QCOMPARE(o["value_min"].toDouble(), 3.0);
        QCOMPARE(o["value_max"].toDouble(), 3.0);
        QCOMPARE(o["value_sum"].toDouble(), 300.0);
        // With --summary the per-row arrays are left out.
        QVERIFY(!o.contains("values") && !o.contains("angles"));
        const TRun full = Cli({"formula", fRecord + ".cfg", "--sources", "B", "--value", "S1", "--angle",
                               "Right('S1', 200) + 0.5"});
        // Every angle comes out as 3.5.
        for (const QJsonValue& a : full.Json()["angles"].toArray()) QCOMPARE(a.toDouble(), 3.5);
    }

    void formulaFailures_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("points");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("box then not created")
            << "Sqrt(-1)" << 0
            << QStringList({"Нельзя взять корень из отрицательного числа.", "График не создан."});
        // A is 10 down to 0 on rows 0 to 10, so 11 points are kept before row 11 fails.
        QTest::newRow("part way") << "Sqrt(S1)" << 11
                                  << QStringList({"Нельзя взять корень из отрицательного числа.",
                                                  "График не создан."});
        // Syntax and name errors stop the formula before any row, as one message with its cause
        // after a line break.
        QTest::newRow("syntax error")
            << "S1 +" << 0
            << QStringList(
                   {"График не создан.\nСинтаксическая ошибка в позиции 5: ожидается число, строка, имя "
                    "или \"(\"."});
        QTest::newRow("empty slot") << "S2" << 0
                                    << QStringList({"График не создан.\nИсходный график 2 не задан."});
        QTest::newRow("ZF with nine arguments")
            << "ZF(D1, D1, 0, D1, 0, D1, 0, 0.5, 0.1)" << 0
            << QStringList({"График не создан.\nНеизвестное имя \"ZF\"."});
        QTest::newRow("control character")
            << QString("S1") + QChar(1) << 0
            << QStringList({"График не создан.\nСинтаксическая ошибка в позиции 3: недопустимый управляющий "
                            "символ с кодом 1."});
    }
    void formulaFailures() {
        QFETCH(QString, value);
        QFETCH(int, points);
        QFETCH(QStringList, messages);
        // Row 11 is the first with a negative A.
        const TRun r = Cli({"formula", fRecord + ".cfg", "--sources", "A,", "--value", value});
        QCOMPARE(r.Code, 0);
        const QJsonObject o = r.Json();
        QVERIFY(!o["created"].toBool());
        QCOMPARE(Strings(o["messages"]), messages);
        QCOMPARE(o["points"].toInt(), points);
        // The values array holds exactly the points computed before the stop.
        QCOMPARE(o["values"].toArray().size(), points);
        QVERIFY(o["angles"].toArray().isEmpty());
    }

    void deepNestingIsBounded() {
        // Deep, yet within the length a formula may have.
        const QString value = QString(30000, '(') + "S1" + QString(30000, ')');
        const TRun r = Cli({"formula", fRecord + ".cfg", "--sources", "A", "--value", value, "--summary"});
        QCOMPARE(r.Code, 0);
        const QStringList messages = Strings(r.Json()["messages"]);
        QCOMPARE(messages.size(), 2);
        QVERIFY(messages[0].contains("256"));
        QCOMPARE(messages[1], QString("График не создан."));
    }

    void formulaArguments() {
        // An unknown source ends in code 1, the message on stderr and nothing on stdout.
        const TRun unknown = Cli({"formula", fRecord + ".cfg", "--sources", "A,Nope", "--value", "S1"});
        QCOMPARE(unknown.Code, 1);
        QCOMPARE(QString::fromUtf8(unknown.Err),
                 QStringLiteral("Графика с именем Nopeнет в открытой осцилограмме.\n"));
        QVERIFY(unknown.Out.isEmpty());
        // No value, no sources, an empty first slot, and --value given to template are argument
        // errors, code 2. A trailing empty slot, as in "A,", is accepted.
        QCOMPARE(Cli({"formula", fRecord + ".cfg", "--sources", "A"}).Code, 2);
        QCOMPARE(Cli({"formula", fRecord + ".cfg", "--value", "S1"}).Code, 2);
        QCOMPARE(Cli({"formula", fRecord + ".cfg", "--sources", ",A", "--value", "S1"}).Code, 2);
        QCOMPARE(Cli({"template", fRecord + ".cfg", "--value", "S1"}).Code, 2);
        // Sources are found as the template file finds them: a name padded with blanks too.
        const TRun padded =
            Cli({"formula", fRecord + ".cfg", "--sources", " B ", "--value", "S1", "--summary"});
        QCOMPARE(padded.Code, 0);
        QCOMPARE(padded.Json()["value_sum"].toDouble(), 300.0);
        // A name the dialog would refuse to save is refused here too.
        const TRun refused =
            Cli({"formula", fRecord + ".cfg", "--sources", "A", "--value", "S1", "--name", "a,b"});
        QCOMPARE(refused.Code, 1);
        QCOMPARE(QString::fromUtf8(refused.Err),
                 QStringLiteral("Имя графика не может содержать символы \"@\" и \",\".\n"));
    }

    void templateOfARecord() {
        QTemporaryDir dir;
        const QString base = dir.filePath("t");
        WriteRecord(base, 60);
        // Chart_Lost has no section, so it is not created. Neg takes Twice = 2A as its source, so
        // Sqrt fails on row 11 after 11 points. Twice stays within -100 to 100 (2A ≥ -20), so all
        // 60 rows are kept. AView shows only Twice, and DView shows Key (1).
        WriteFile(base + ".cve",
                  "[ChartCreate]\r\nChart_Twice=Twice\r\nChart_Lost=Lost\r\nChart_Neg=Neg\r\n"
                  "[Twice]\r\nSourceChartName=A,B\r\nChartInfoStr=Twice@S1*2@@\r\nmin=-100\r\nmax=100\r\n"
                  "[Neg]\r\nSourceChartName=Twice\r\nChartInfoStr=Neg@Sqrt(S1)@@\r\nmax=100\r\n"
                  "[AView]\r\nTwice=1\r\n[DView]\r\nKey (1)=1\r\n");
        const TRun r = Cli({"template", base + ".cfg"});
        QCOMPARE(r.Err, QByteArray());
        QCOMPARE(r.Code, 0);
        const QJsonObject o = r.Json();
        // Compact JSON also compares key order, which QJsonObject keeps alphabetical.
        QCOMPARE(QJsonDocument(o["analog"].toArray()).toJson(QJsonDocument::Compact),
                 QByteArray(R"([{"ch_id":"A","computed":false,"visible":false},)"
                            R"({"ch_id":"B","computed":false,"visible":false},)"
                            R"({"ch_id":"Twice","computed":true,"visible":true}])"));
        QCOMPARE(QJsonDocument(o["digital"].toArray()).toJson(QJsonDocument::Compact),
                 QByteArray(R"([{"ch_id":" Key (1) ","visible":true},{"ch_id":"Trip","visible":false}])"));
        QCOMPARE(QJsonDocument(o["computed"].toArray()).toJson(QJsonDocument::Compact),
                 QByteArray(R"([{"created":true,"name":"Twice","points":60},)"
                            R"({"created":false,"name":"Neg","points":11}])"));
        QCOMPARE(Strings(o["messages"]),
                 QStringList({"График Chart_Lost не создан", "Нельзя взять корень из отрицательного числа.",
                              "График не создан."}));
    }

    // A template written for another encoding is neither applied nor changed; the messages say why.
    void templateOfAnotherEncoding() {
        QTemporaryDir dir;
        const QString base = dir.filePath("t");
        WriteRecord(base, 60);
        // The file declares CP866. With --encoding windows it is skipped whole: no chart, and B=1
        // is ignored, so A keeps its default visible. Under cp866, AView then hides A.
        const QByteArray file =
            "[ChartCreate]\r\nChart_Twice=Twice\r\n[Twice]\r\nSourceChartName=A\r\n"
            "ChartInfoStr=Twice@S1*2@@\r\n[AView]\r\nB=1\r\n[Record]\r\nEncoding=CP866\r\n";
        WriteFile(base + ".cve", file);
        const TRun r = Cli({"template", base + ".cfg", "--encoding", "windows"});
        QCOMPARE(r.Code, 0);
        const QJsonObject o = r.Json();
        QVERIFY(o["computed"].toArray().isEmpty());
        QCOMPARE(o["analog"].toArray().size(), 2);
        QVERIFY(o["analog"][0]["visible"].toBool());
        const QStringList messages = Strings(o["messages"]);
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0].contains("записан для кодировки CP866"));
        const TRun own = Cli({"template", base + ".cfg", "--encoding", "cp866"});
        QCOMPARE(own.Json()["computed"].toArray().size(), 1);
        QVERIFY(!own.Json()["analog"][0]["visible"].toBool());
    }

    void templateOfARealRecord() {
        // A relay's record in code page 866 with blank-padded Cyrillic names, copied beside a template.
        const QString source = QStringLiteral(WAVELOOK_SHARED_DATA "/Nazir__COMTRADE/test");
        // WAVELOOK_SHARED_DATA may lack the record, so the test is skipped rather than failed.
        if (!QFile::exists(source + ".cfg")) QSKIP("shared records are missing");
        QTemporaryDir dir;
        const QString base = dir.filePath("test");
        QVERIFY(QFile::copy(source + ".cfg", base + ".cfg"));
        QVERIFY(QFile::copy(source + ".dat", base + ".dat"));
        // The template is written in windows-1251 with no Encoding key, while the record is read
        // as cp866. Names must match across both encodings, and the DView name without blanks must
        // match the padded channel.
        QStringEncoder cp1251("windows-1251");
        const QByteArray text = cp1251.encode(
            QStringLiteral("[ChartCreate]\r\nChart_I0=I0\r\n[I0]\r\nSourceChartName=Ia,Iв,Ic\r\n"
                           "ChartInfoStr=I0@S1+S2+S3@@\r\nmin=-99999\r\nmax=99999\r\n"
                           "[DView]\r\nГазовая защита=1\r\n"));
        WriteFile(base + ".cve", text);
        const TRun r = Cli({"template", base + ".cfg", "--encoding", "cp866"});
        QCOMPARE(r.Code, 0);
        const QJsonObject o = r.Json();
        QVERIFY(Strings(o["messages"]).isEmpty());
        QCOMPARE(o["computed"].toArray().size(), 1);
        QVERIFY(o["computed"][0]["created"].toBool());
        // The computed chart has one point per sample of the relay's record.
        QCOMPARE(o["computed"][0]["points"].toInt(), 6000);
        QStringList visible;
        for (const QJsonValue& d : o["digital"].toArray())
            if (d["visible"].toBool()) visible.append(d["ch_id"].toString());
        QCOMPARE(visible, QStringList({QStringLiteral(" Газовая защита      ")}));
    }

    void junkTemplateEndsInMessages() {
        // Megabytes of anything: binary noise, NUL bytes, endless chart lines; the command ends, bounded.
        QTemporaryDir dir;
        const QString base = dir.filePath("j");
        WriteRecord(base, 30);
        QByteArray junk;
        // The length 6 keeps the NUL byte the literal would otherwise end at.
        for (int i = 0; i < 200000; ++i)
            junk += QByteArray("\0\xff[=]\x01", 6) + QByteArray::number(i) + "\r\n";
        junk += "[ChartCreate]\r\n";
        // Only Chart_1 gets a section ([S1]), and its source S1 is not a record channel. Chart_0
        // and Charts 2 to 63 have no section.
        for (int i = 0; i < 100000; ++i)
            junk += "Chart_" + QByteArray::number(i) + "=S" + QByteArray::number(i) + "\r\n";
        junk += "[S1]\r\nSourceChartName=S1\r\nChartInfoStr=S1@S1@@\r\n";
        WriteFile(base + ".cve", junk);
        const TRun r = Cli({"template", base + ".cfg"});
        QCOMPARE(r.Code, 0);
        const QStringList messages = Strings(r.Json()["messages"]);
        // 65 = one line reporting the 100000 charts, plus one message for each of the 64 restored.
        QCOMPARE(messages.size(), 65);
        QCOMPARE(messages[0],
                 QString("В файле шаблона 100000 графиков; восстанавливаются только первые 64."));
        QCOMPARE(messages[1], QString("График Chart_0 не создан"));
        QCOMPARE(messages[2], QString("Графика с именем S1нет в открытой осцилограмме."));
    }
};

QTEST_GUILESS_MAIN(TestCliFormulas)
#include "tst_cli_formulas.moc"
