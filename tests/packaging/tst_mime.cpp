// The COMTRADE MIME type as a desktop sniffs files with it: the package's definition compiled into a MIME
// database with the system's own types, every form of record recognised by content (a configuration
// file) or by name (a .cff), other files named .cfg left alone.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Comtrade = QStringLiteral("application/x-comtrade");

bool Write(const QString& Path, const QByteArray& Bytes) {
    QFile f(Path);
    return f.open(QIODevice::WriteOnly) && f.write(Bytes) == Bytes.size();
}

QByteArray Read(const QString& Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TMimeTest : public QObject {
    Q_OBJECT

    QTemporaryDir fDir;
    QString Path(const QString& Name) const { return fDir.filePath(QStringLiteral("files/") + Name); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(fDir.isValid());
        // The system's types beside ours, so the sniffing competes with every other type as on a desktop.
        const QString packages = fDir.filePath(QStringLiteral("data/mime/packages"));
        QVERIFY(QDir().mkpath(packages));
        const QString system = QStringLiteral("/usr/share/mime/packages/freedesktop.org.xml");
        if (!QFile::exists(system)) QSKIP("shared-mime-info is not installed");
        QVERIFY(QFile::copy(system, packages + QStringLiteral("/freedesktop.org.xml")));
        QVERIFY(QFile::copy(QStringLiteral(WAVELOOK_MIME_XML), packages + QStringLiteral("/wavelook.xml")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(fDir.filePath(QStringLiteral("data"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(fDir.filePath(QStringLiteral("home"))));
        QProcess update;
        update.start(QStringLiteral("update-mime-database"), {fDir.filePath(QStringLiteral("data/mime"))});
        QVERIFY2(update.waitForFinished(60000), "update-mime-database did not finish");
        // It refuses a malformed definition on stderr yet exits 0.
        QCOMPARE(update.exitCode(), 0);
        QCOMPARE(update.readAllStandardError(), QByteArray());

        QVERIFY(QDir().mkpath(fDir.filePath(QStringLiteral("files"))));
        // Every form the generator writes.
        const QList<QStringList> variants = {
            {"rev1991", "--rev", "1991"},
            {"rev2013", "--rev", "2013"},
            {"binary", "--type", "binary"},
            {"binary32", "--type", "binary32"},
            {"float32", "--type", "float32"},
            {"lenient", "--lenient"},
            {"rates", "--rates", "1000:10,500:20"},
            {"stamps", "--stamps", "100:1"},
            {"many", "--analog", "120", "--digital", "200"},
            {"single", "--cff"},
        };
        for (const QStringList& v : variants) {
            QProcess gen;
            gen.start(QStringLiteral(WAVELOOK_GEN),
                      QStringList{"variant", fDir.filePath("files"), "--name", v[0]} + v.mid(1));
            QVERIFY(gen.waitForFinished(60000));
            QCOMPARE(gen.exitCode(), 0);
        }
        // The bundled sample with LF line ends, with letters in lower case, with a long first line.
        const QByteArray sample = Read(QStringLiteral(WAVELOOK_SAMPLES "/sample.cfg"));
        QVERIFY(!sample.isEmpty());
        QVERIFY(Write(Path("sample.cfg"), sample));
        QVERIFY(Write(Path("lf.cfg"), QByteArray(sample).replace("\r\n", "\n")));
        QVERIFY(Write(Path("lower.cfg"), QByteArray(sample).replace("8A,3D", "8a,3d")));
        QVERIFY(Write(Path("long.cfg"), QByteArray(150, 'S') + ',' + QByteArray(150, 'D') +
                                            sample.mid(sample.indexOf(",1999"))));
        // Counts of four digits (the head alone: sniffing reads no further).
        QVERIFY(Write(Path("wide.cfg"),
                      "Station,Device,1999\r\n1234,1000A,234D\r\n1,IA,A,,A,1,0,0,-1,1,1,1,P\r\n"));
        // Files named .cfg that are no records.
        QVERIFY(Write(Path("ini.cfg"), "[General]\nPort=8080\nName=A,B\n"));
        QVERIFY(Write(Path("csv.cfg"), "a,b,c\r\n1,2A,3\r\n4,5,6\r\n"));
        QVERIFY(Write(Path("words.cfg"), "Station,Device\r\nTT,nnA,nnD\r\n"));
        QVERIFY(Write(Path("empty.cfg"), ""));
        QVERIFY(Write(Path("zeros.cfg"), QByteArray(4096, '\0')));
        // The second line further than a sniffer looks.
        QVERIFY(Write(Path("far.cfg"), QByteArray(600, 'x') + "\r\n11,8A,3D\r\n"));
    }

    void sniff_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("record");
        for (const char* name : {"sample.cfg", "lf.cfg", "lower.cfg", "long.cfg", "rev1991.cfg",
                                 "rev2013.cfg", "binary.cfg", "binary32.cfg", "float32.cfg", "lenient.cfg",
                                 "rates.cfg", "stamps.cfg", "many.cfg", "wide.cfg", "single.cff"})
            QTest::newRow(name) << Path(QLatin1String(name)) << true;
        for (const char* name : {"ini.cfg", "csv.cfg", "words.cfg", "empty.cfg", "zeros.cfg", "far.cfg"})
            QTest::newRow(name) << Path(QLatin1String(name)) << false;
        // Records that nobody on the team wrote, with their own names (upper-case extensions included).
        const QString shared = QStringLiteral(WAVELOOK_SHARED_DATA);
        QDirIterator it(shared, {"*.cfg", "*.CFG", "*.cff", "*.CFF"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QTest::newRow(qPrintable(QDir(shared).relativeFilePath(file))) << file << true;
        }
    }
    void sniff() {
        QFETCH(QString, file);
        QFETCH(bool, record);
        QVERIFY(QFile::exists(file));
        const QString type = QMimeDatabase().mimeTypeForFile(file).name();
        if (record)
            QCOMPARE(type, Comtrade);
        else
            QVERIFY2(type != Comtrade, qPrintable(file));
    }

    // A data file or another name is never claimed: only the configuration or a single file stands for the
    // record.
    void namesOnly() {
        QMimeDatabase db;
        QVERIFY(db.mimeTypeForFile(Path("sample.cfg"), QMimeDatabase::MatchExtension).name() != Comtrade);
        QCOMPARE(db.mimeTypeForFile(QStringLiteral("/nowhere/rec.CFF"), QMimeDatabase::MatchExtension).name(),
                 Comtrade);
        QVERIFY(db.mimeTypeForFile(Path("binary.dat")).name() != Comtrade);
        QVERIFY(db.mimeTypeForName(Comtrade).inherits(QStringLiteral("text/plain")));
    }
};

QTEST_GUILESS_MAIN(TMimeTest)
#include "tst_mime.moc"
