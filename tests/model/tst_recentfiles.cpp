// The list of recent records in the settings file.

#include "uIniFile.h"
#include "uRecentFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "uTestRegistry.h"

namespace {

// Both files of a record (their content does not matter to the list); the .cfg's path.
QString MakeRecord(const QString& Base) {
    // Creates both files empty. It returns an empty path as soon as either file cannot be created,
    // so a caller that checks the result sees a failed setup instead of a half-made record.
    for (const char* ext : {".cfg", ".dat"}) {
        QFile f(Base + QLatin1String(ext));
        if (!f.open(QIODevice::WriteOnly)) return QString();
    }
    return Base + QStringLiteral(".cfg");
}

// Keeps only the bare file name of each entry, so comparisons do not depend on where the temporary
// folder was made.
QStringList Names(const QList<TRecentFile>& Items) {
    QStringList names;
    for (const TRecentFile& i : Items) names.append(QFileInfo(i.FileName).fileName());
    return names;
}

} // namespace

class TestRecentFiles : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> fDir;

    QString Path(const QString& Name) const { return fDir->filePath(Name); }

private Q_SLOTS:
    // Each test gets its own fresh folder. Replacing the pointer destroys the previous
    // QTemporaryDir, which by default removes that folder and everything in it.
    void init() { fDir = std::make_unique<QTemporaryDir>(); }

    // Ten records go in but only the newest eight stay, newest first, so r1 and r2 fall off the
    // end. Adding r5's other file then moves r5 to the front instead of adding a second entry, and
    // the count stays at eight.
    void orderLimitAndOneEntryPerRecord() {
        TIniFile ini;
        TRecentFiles recent(ini);
        QVERIFY(recent.Items().isEmpty());
        for (int i = 1; i <= 10; ++i)
            recent.Add(MakeRecord(Path(QStringLiteral("r%1").arg(i))), TEncoding::Windows);
        QCOMPARE(Names(recent.Items()), (QStringList{"r10.cfg", "r9.cfg", "r8.cfg", "r7.cfg", "r6.cfg",
                                                     "r5.cfg", "r4.cfg", "r3.cfg"}));
        // The other file of a listed record replaces its entry, with the encoding used this time.
        recent.Add(Path("r5.dat"), TEncoding::CP866);
        const QList<TRecentFile> items = recent.Items();
        QCOMPARE(Names(items), (QStringList{"r5.dat", "r10.cfg", "r9.cfg", "r8.cfg", "r7.cfg", "r6.cfg",
                                            "r4.cfg", "r3.cfg"}));
        QCOMPARE(items[0].Encoding, TEncoding::CP866);
        // The entry keeps the absolute path of the file actually opened (the .dat), not the .cfg
        // of the same record.
        QCOMPARE(items[0].FileName, QFileInfo(Path("r5.dat")).absoluteFilePath());
        QCOMPARE(items[1].Encoding, TEncoding::Windows);
    }

    // A record counts only while both of its files exist. Items still reports a record whose .dat
    // has gone, and the next Add drops it.
    void missingRecordIsDroppedOnTheNextOpen() {
        TIniFile ini;
        TRecentFiles recent(ini);
        recent.Add(MakeRecord(Path("a")), TEncoding::Windows);
        recent.Add(MakeRecord(Path("b")), TEncoding::Windows);
        QVERIFY(QFile::remove(Path("b.dat")));
        // Still listed (the menu shows it disabled) until another record opens.
        QCOMPARE(Names(recent.Items()), (QStringList{"b.cfg", "a.cfg"}));
        QVERIFY(!TRecentFiles::RecordExists(Path("b.cfg")));
        QVERIFY(TRecentFiles::RecordExists(Path("a.cfg")));
        // A path in a folder that does not exist is simply not a record; this is not an error.
        QVERIFY(!TRecentFiles::RecordExists(Path("nowhere/c.cfg")));
        recent.Add(MakeRecord(Path("c")), TEncoding::Windows);
        QCOMPARE(Names(recent.Items()), (QStringList{"c.cfg", "a.cfg"}));
    }

    void roundTripThroughTheSettingsFile() {
        const QString config = Path("Config.ini");
        {
            QFile f(config);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Seeds sections that the recent list must leave untouched, written with CRLF line
            // ends.
            f.write("[frmMain]\r\ncbbCharPage.ItemIndex=1\r\n[AllOscillForm]\r\nAFrameGeight=150\r\n");
        }
        QVERIFY(QDir(fDir->path()).mkpath(QStringLiteral("Записи/Ελλάδα")));
        const QString greek = MakeRecord(Path("Записи/Ελλάδα/rec"));
        const QString russian = MakeRecord(Path("Записи/Подстанция 1"));
        QVERIFY(!greek.isEmpty() && !russian.isEmpty());
        {
            TIniFile ini(config);
            TRecentFiles recent(ini);
            recent.Add(greek, TEncoding::Windows);
            recent.Add(russian, TEncoding::CP866);
            // Writing happens only through UpdateFile. The entries land under File1 and File2,
            // newest first, which the direct reads below check.
            QVERIFY(ini.UpdateFile());
        }
        TIniFile ini(config);
        const QList<TRecentFile> items = TRecentFiles(ini).Items();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0].FileName, russian);
        QCOMPARE(items[0].Encoding, TEncoding::CP866);
        // Greek letters have no place in windows-1251: the store keeps them, read back whole.
        QCOMPARE(items[1].FileName, greek);
        QCOMPARE(items[1].Encoding, TEncoding::Windows);
        QCOMPARE(ini.ReadString(TRecentFiles::Section, "File1", QString()), russian);
        QCOMPARE(ini.ReadString(TRecentFiles::Section, "File2", QString()), greek);
        // The other sections are as they were.
        QCOMPARE(ini.ReadSections(), (QStringList{"frmMain", "AllOscillForm", TRecentFiles::Section}));
        QCOMPARE(ini.ReadSection("frmMain"), QStringList{"cbbCharPage.ItemIndex"});
        QCOMPARE(ini.ReadInteger("AllOscillForm", "AFrameGeight", 0), 150);
    }

    // A file URL is how earlier versions kept a path the file could not hold.
    void pathKeptAsFileUrlReads() {
        // The Greek file name makes the path's percent-encoded URL form differ from the plain
        // path, so the check below can only pass if Items decodes the URL.
        const QString greek = MakeRecord(Path("Ελλάδα"));
        TIniFile ini;
        ini.WriteString(TRecentFiles::Section, "File1",
                        QUrl::fromLocalFile(greek).toString(QUrl::FullyEncoded));
        QCOMPARE(TRecentFiles(ini).Items().value(0).FileName, greek);
    }

    // Two instances of the program on one settings file: each one's records stay in the list, whichever
    // exits last.
    void twoInstancesShareTheList() {
        const QString config = Path("Config.ini");
        // Two stores on the same path stand in for two running instances. Each store adds a
        // different record before either one writes.
        TIniFile first(config), second(config);
        TRecentFiles(first).Add(MakeRecord(Path("a")), TEncoding::Windows);
        TRecentFiles(second).Add(MakeRecord(Path("b")), TEncoding::CP866);
        first.WriteString("frmMain", "Placement.Width", "800");
        // The first store writes before the second. The second store's write still keeps the
        // first's record and the first's window width, and its own record b comes out on top.
        QVERIFY(first.UpdateFile());
        QVERIFY(second.UpdateFile());
        TIniFile ini(config);
        QCOMPARE(Names(TRecentFiles(ini).Items()), (QStringList{"b.cfg", "a.cfg"}));
        QCOMPARE(ini.ReadInteger("frmMain", "Placement.Width", 0), 800);
    }

    // Builds a damaged section by hand. File2 is absent, Encoding1 names an unknown encoding,
    // File3 is the other file of File1's record, and b.cfg was never created.
    void damagedEntriesAreSkipped() {
        TIniFile ini;
        const QString a = MakeRecord(Path("a"));
        const QString section = TRecentFiles::Section;
        ini.WriteString(section, "File1", a);
        ini.WriteString(section, "Encoding1", "KOI8");
        ini.WriteString(section, "File3", Path("a.dat")); // the same record again
        ini.WriteString(section, "File4", Path("b.cfg"));
        ini.WriteString(section, "Encoding4", "cp866");
        const QList<TRecentFile> items = TRecentFiles(ini).Items();
        // The gap at File2 does not end the list, and the duplicate record is skipped. b.cfg is
        // still listed, because reading does not check whether a record's files exist.
        QCOMPARE(Names(items), (QStringList{"a.cfg", "b.cfg"}));
        // An unknown encoding name falls back to Windows, and "cp866" is matched regardless of
        // case.
        QCOMPARE(items[0].Encoding, TEncoding::Windows);
        QCOMPARE(items[1].Encoding, TEncoding::CP866);
    }
};

WAVELOOK_REGISTER_TEST(TestRecentFiles)

#include "tst_recentfiles.moc"
