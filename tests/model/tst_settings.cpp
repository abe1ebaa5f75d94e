// The INI store and the colour texts of the settings file.

#include "uColors.h"
#include "uIniFile.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include "uTestFiles.h"
#include "uTestRegistry.h"

#include <csignal>
#include <cstring>
#include <random>
#include <sys/resource.h>
#include <unistd.h>

// Lets TColorArray be used as a QTest data column.
Q_DECLARE_METATYPE(TColorArray)

namespace {

// Encodes expected text in windows-1251, the same way the store writes the file, so byte searches
// against the file can match.
QByteArray Cp1251(const QString& Text) {
    QStringEncoder e("windows-1251");
    return e.encode(Text);
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Colour values keep red in the low byte (clRed is 0x0000FF). Names are matched regardless of
    // case and with surrounding blanks trimmed. Hex is accepted after "$" or "0x", and decimal
    // numbers are taken as a 32-bit pattern. For example, -16777201 is -0x00FFFFF1, which as 32
    // bits is 0xFF00000F. Nine hex digits, or 4294967296 (2^32), do not fit in 32 bits and are
    // refused.
    void colorFromText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<uint>("color");
        QTest::newRow("name") << "clRed" << true << uint(0x0000FF);
        QTest::newRow("name, other case") << "CLMONEYGREEN" << true << uint(0xC0DCC0);
        QTest::newRow("name with blanks") << " clNavy " << true << uint(0x800000);
        QTest::newRow("$hex") << "$00FF0000" << true << uint(0xFF0000);
        QTest::newRow("$hex lower case") << "$00d7ff" << true << uint(0x00D7FF);
        QTest::newRow("0x hex") << "0x808000" << true << uint(0x808000);
        QTest::newRow("decimal") << "255" << true << uint(0x0000FF);
        QTest::newRow("negative decimal keeps its bits") << "-16777201" << true << uint(0xFF00000F);
        QTest::newRow("unknown name") << "nonsense" << false << 0u;
        QTest::newRow("empty") << "" << false << 0u;
        QTest::newRow("bare $") << "$" << false << 0u;
        QTest::newRow("nine hex digits") << "$100000000" << false << 0u;
        QTest::newRow("bad hex digit") << "$00GG00" << false << 0u;
        QTest::newRow("decimal beyond 32 bits") << "4294967296" << false << 0u;
    }
    void colorFromText() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(uint, color);
        // The starting value differs from every expected colour, so a parse that returns true
        // without storing a value fails the comparison.
        TColor c = 0x12345678;
        QCOMPARE(TryStringToColor(text, c), ok);
        if (ok) QCOMPARE(c, TColor(color));
    }

    // A colour that has a cl name is written as that name. Any other colour is written as "$" with
    // eight hex digits, keeping the high byte. Each text must then parse back to the same value.
    void colorToText_data() {
        QTest::addColumn<uint>("color");
        QTest::addColumn<QString>("text");
        QTest::newRow("green") << uint(0x008000) << "clGreen";
        QTest::newRow("black") << uint(0x000000) << "clBlack";
        QTest::newRow("med gray") << uint(0xA4A0A0) << "clMedGray";
        QTest::newRow("azure") << uint(0xFFFFF0) << "$00FFFFF0";
        QTest::newRow("gold") << uint(0x00D7FF) << "$0000D7FF";
        QTest::newRow("high byte") << uint(0x1FFFFFFF) << "$1FFFFFFF";
    }
    void colorToText() {
        QFETCH(uint, color);
        QFETCH(QString, text);
        QCOMPARE(ColorToString(color), text);
        TColor back = 0;
        QVERIFY(TryStringToColor(text, back));
        QCOMPARE(back, TColor(color));
    }

    // Empty parts are skipped, so "|||" gives an empty array. An entirely empty text gives the
    // default palette instead. In the first row, four parts yield three colours: the unrecognised
    // name still takes a slot, and "$00FF0000" is clBlue.
    void parseColorArray_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TColorArray>("colors");
        QTest::newRow("names, nonsense, empty part, $hex")
            << "clRed|nonsense||$00FF0000" << TColorArray{clRed, clBlue, clBlue};
        QTest::newRow("only separators") << "|||" << TColorArray{};
        QTest::newRow("empty text") << "" << DefaultColorPalette();
        QTest::newRow("one decimal") << "32768" << TColorArray{clGreen};
    }
    void parseColorArray() {
        QFETCH(QString, text);
        QFETCH(TColorArray, colors);
        TColorArray a;
        ParseColorArray(text, QStringLiteral("|"), a);
        QCOMPARE(a, colors);
    }

    // The default palette's text mixes names with "$" hex for the two colours that have no name
    // (azure and gold), and it parses back to the same palette.
    void defaultPaletteText() {
        const QString text = QStringLiteral(
            "clGreen|clBlue|clYellow|$00FFFFF0|clLime|clPurple|clMaroon|clNavy|$0000D7FF|clTeal");
        QCOMPARE(ColorArrayToString(DefaultColorPalette()), text);
        TColorArray back;
        ParseColorArray(text, QStringLiteral("|"), back);
        QCOMPARE(back, DefaultColorPalette());
        // An empty array joins to a null string, not to a separator.
        QCOMPARE(ColorArrayToString({}), QString());
    }

    // Items are joined with the delimiter and nothing is trimmed. Empty items keep their place, as
    // in "x, , y".
    void stringDynArrToString_data() {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("delim");
        QTest::addColumn<QString>("text");
        QTest::newRow("three") << QStringList{"a", "b", "c"} << ";"
                               << "a;b;c";
        QTest::newRow("one") << QStringList{"a"} << ";"
                             << "a";
        QTest::newRow("none") << QStringList{} << ";"
                              << "";
        QTest::newRow("longer delimiter") << QStringList{"x", "", "y"} << ", "
                                          << "x, , y";
    }
    void stringDynArrToString() {
        QFETCH(QStringList, items);
        QFETCH(QString, delim);
        QFETCH(QString, text);
        QCOMPARE(StringDynArrToString(items, delim), text);
    }

    // Checks several rules at once: section and key lookups ignore case, keys keep insertion
    // order, and the file is windows-1251. Writes set Modified, and a successful UpdateFile clears
    // it.
    void iniRoundTrip() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString name = dir.filePath(QStringLiteral("Config.ini"));
        {
            TIniFile ini(name);
            // A missing key returns the default, even before anything is written.
            QCOMPARE(ini.ReadString("frmMain", "cbbCharPage.ItemIndex", "none"), QString("none"));
            ini.WriteString("Шаблоны", "Фазы", "Ia Ib Ic");
            ini.WriteInteger("frmMain", "cbbCharPage.ItemIndex", 1);
            ini.WriteString("frmMain", "Zeta", "z");
            ini.WriteString("frmMain", "Alpha", "a");
            // Matches "frmMain"/"Zeta" regardless of case. The value becomes "z2", but the stored
            // spellings stay "frmMain" and "Zeta", as the reads below show.
            ini.WriteString("FRMMAIN", "ZETA", "z2"); // same key, first spelling kept
            QVERIFY(ini.Modified());
            QVERIFY2(ini.UpdateFile(), qPrintable(ini.LastError()));
            QVERIFY(!ini.Modified());
        }
        const QByteArray bytes = ReadAll(name);
        QVERIFY(bytes.contains(Cp1251(QStringLiteral("[Шаблоны]\r\nФазы=Ia Ib Ic\r\n"))));
        // Finding no UTF-8 bytes for the Cyrillic name proves the file was not written as UTF-8.
        QVERIFY(!bytes.contains(QStringLiteral("Шаблоны").toUtf8()));

        TIniFile ini(name);
        QCOMPARE(ini.ReadSections(), QStringList({"Шаблоны", "frmMain"}));
        // "Zeta" was written before "Alpha" and is listed first, so keys are not sorted.
        QCOMPARE(ini.ReadSection("FrmMain"), QStringList({"cbbCharPage.ItemIndex", "Zeta", "Alpha"}));
        QCOMPARE(ini.ReadString("шаблоны", "ФАЗЫ", ""), QString("Ia Ib Ic"));
        QCOMPARE(ini.ReadInteger("frmmain", "CBBCHARPAGE.ITEMINDEX", 0), 1);
        QCOMPARE(ini.ReadString("frmMain", "zeta", ""), QString("z2"));
        QVERIFY(ini.SectionExists("FRMMAIN"));
        QVERIFY(ini.ValueExists("frmMain", "alpha"));
        QVERIFY(!ini.ValueExists("frmMain", "beta"));
        QVERIFY(!ini.ValueExists("other", "alpha"));

        // A delete matches the key regardless of case, and leaves the other keys in their order.
        ini.DeleteKey("frmMain", "ZETA");
        QCOMPARE(ini.ReadSection("frmMain"), QStringList({"cbbCharPage.ItemIndex", "Alpha"}));
        QCOMPARE(ini.ReadString("frmMain", "Alpha", ""), QString("a"));
        ini.EraseSection("шаблоны");
        QVERIFY(!ini.SectionExists("Шаблоны"));
        QCOMPARE(ini.ReadSections(), QStringList({"frmMain"}));
    }

    // A file written by hand or by an earlier version: comments, blanks, "\n" or "\r\n", repeated names.
    void iniParsesHandWrittenFile() {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("x.ini"));
        QVERIFY(WriteAll(name, Cp1251(QStringLiteral("; comment\r\n  [ A ]  \r\n key one = value  one \n"
                                                     ";k=hidden\r\nnot a pair\r\n=no name\r\nK=1\r\n"
                                                     "KEY ONE=second\r\n[b]\r\nx=\r\n[a]\r\ny=Ж\r\n"))));
        TIniFile ini(name);
        QCOMPARE(ini.ReadSections(), QStringList({"A", "b"}));
        QCOMPARE(ini.ReadSection("a"), QStringList({"key one", "K", "y"}));
        QCOMPARE(ini.ReadString("a", "Key One", ""), QString("value  one"));
        QCOMPARE(ini.ReadString("A", "y", ""), QString("Ж"));
        QVERIFY(ini.ValueExists("b", "x"));
        // "x=" stores an empty value, which is read back instead of the default.
        QCOMPARE(ini.ReadString("b", "x", "default"), QString());
    }

    // Every name and value reads back as written. What the file cannot hold as it stands is a character
    // reference; names it can hold are written as they always were (reserve channels in brackets too).
    void iniNames_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // A null line marks a write that must fail. Otherwise it is the exact text expected in the
        // windows-1251 file.
        QTest::addColumn<QString>("line"); // as the file holds it; null: the write is refused
        QTest::newRow("bracketed key") << "AView"
                                       << "[Reserve 1]"
                                       << "1"
                                       << "[Reserve 1]=1";
        // Inside a key, brackets, ";" and "=" are left as they are. Only the first "=" of a line
        // separates key from value, and a line is a comment only when ";" comes first.
        QTest::newRow("brackets and semicolon inside") << "DView"
                                                       << "Trip [1];(A)"
                                                       << "a;b=c [d]"
                                                       << "Trip [1];(A)=a;b=c [d]";
        QTest::newRow("windows-1251") << "Шаблоны"
                                      << "Фазы"
                                      << "Ua|Ub|"
                                      << "Фазы=Ua|Ub|";
        // Characters outside windows-1251 become decimal references to the whole code point. For
        // example, the emoji becomes &#128512;, not two surrogates. "€" fits in windows-1251, so
        // it is written as is.
        QTest::newRow("outside windows-1251")
            << "AView" << QString::fromUtf8("Uα😀€") << QString::fromUtf8("中文")
            << "U&#945;&#128512;€=&#20013;&#25991;";
        // Leading and trailing blanks and tabs, which reading would trim, are escaped. Blanks
        // inside the text would be written plainly.
        QTest::newRow("blanks around") << "AView"
                                       << "  Ia "
                                       << " 1\t"
                                       << "&#32;&#32;Ia&#32;=&#32;1&#9;";
        QTest::newRow("blank only") << "AView"
                                    << " "
                                    << " "
                                    << "&#32;=&#32;";
        // Only a leading ";" is escaped, because only there would it turn the line into a comment.
        QTest::newRow("leading semicolon") << "AView"
                                           << ";x"
                                           << ";"
                                           << "&#59;x=;";
        // An "=" in a key would end the key early, so it is escaped. In a value it is kept as is.
        QTest::newRow("equals sign") << "AView"
                                     << "Z=U/I"
                                     << "="
                                     << "Z&#61;U/I==";
        QTest::newRow("line breaks") << "AView"
                                     << "a\nb"
                                     << "c\r\nd"
                                     << "a&#10;b=c&#13;&#10;d";
        // "[abc=x]" would read as a section, because its first "=" comes before "]", so the "[" is
        // escaped. "[Reserve 1]=1" has its "]" first and stays a plain key.
        QTest::newRow("opening bracket only") << "AView"
                                              << "[abc"
                                              << "x]"
                                              << "&#91;abc=x]";
        // Text that would read as a reference gets its "&" escaped as &#38;. An "&" that cannot
        // start a reference ("& #") stays plain.
        QTest::newRow("text like a reference") << "AView"
                                               << "&#65;"
                                               << "&#945; & #"
                                               << "&#38;#65;=&#38;#945; & #";
        // In a section name, "]" would end the name early and a line break would split the line,
        // so both are escaped.
        QTest::newRow("closing bracket in section") << "a]b"
                                                    << "k"
                                                    << "v"
                                                    << "[a&#93;b]";
        QTest::newRow("line break in section") << "a\nb"
                                               << "k"
                                               << "v"
                                               << "[a&#10;b]";
        QTest::newRow("empty key") << "AView"
                                   << ""
                                   << "1" << QString();
    }
    void iniNames() {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, line);
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("rec.cve"));
        // The second argument makes each write reach the file at once (see iniAutoFlush), so the
        // bytes can be read right after WriteString.
        TIniFile ini(name, true);
        QVERIFY(ini.WriteString("AView", "first", "1"));
        QCOMPARE(ini.WriteString(section, key, value), !line.isNull());
        if (line.isNull()) {
            // A refused write sets an error naming the file and leaves the store as it was.
            QVERIFY(ini.LastError().contains(QStringLiteral("нельзя записать в файл \"rec.cve\"")));
            QCOMPARE(ini.ReadSections(), QStringList({"AView"}));
            QCOMPARE(ini.ReadSection("AView"), QStringList({"first"}));
            return;
        }
        // The next key stays in its section.
        QVERIFY(ini.WriteString(section, "next", "2"));
        const QByteArray bytes = ReadAll(name);
        QVERIFY2(bytes.contains(Cp1251(line)), bytes.constData());
        // No "?" in the file means no character was replaced by the encoder's substitute.
        QVERIFY(!bytes.contains('?'));
        TIniFile back(name);
        QCOMPARE(back.ReadSections(),
                 section == u"AView" ? QStringList({"AView"}) : QStringList({"AView", section}));
        const QStringList keys = back.ReadSection(section);
        // Only the last two keys are compared, because when the section is "AView" its list also
        // holds "first".
        QCOMPARE(keys.mid(keys.size() - 2), QStringList({key, "next"}));
        QCOMPARE(back.ReadString(section, key, "?"), value);
        QCOMPARE(back.ReadString(section, "next", ""), QString("2"));
    }

    // Files written before the references existed, or by hand, read as they always did: only a reference
    // to a character the writer escapes is one.
    void iniPlainTextIsNoReference() {
        // Only a reference to a character the writer escapes is decoded. &#65; ("A") and &#1046;
        // ("Ж") fit in windows-1251 and are never escaped, so they stay literal. The hex form, the
        // empty form and the unterminated form stay literal too. &#945; (α) and &#61; ("=") are
        // decoded. &#1234567890; is beyond Unicode and stays literal.
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("x.ini"));
        QVERIFY(WriteAll(name, Cp1251(QStringLiteral("[a]\r\nR&D=&#65;&#1046;&#x3b1;&#;&#12\r\n"
                                                     "k=&#945;&#61;&#1234567890;\r\n"))));
        const TIniFile ini(name);
        QCOMPARE(ini.ReadSection("a"), QStringList({"R&D", "k"}));
        QCOMPARE(ini.ReadString("a", "R&D", ""), QString("&#65;&#1046;&#x3b1;&#;&#12"));
        QCOMPARE(ini.ReadString("a", "k", ""), QString::fromUtf8("α=&#1234567890;"));
    }

    // Every name a record can give, in any encoding extended reading offers, survives the file: decoded
    // from random bytes, written, read back.
    void iniKeepsEveryName() {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("rec.cve"));
        // The fixed seed makes every run produce the same names.
        std::mt19937 random(2024);
        QStringList names;
        // The store treats names that differ only in case or surrounding blanks as one, so such
        // repeats are left out of the expected list.
        QSet<QString> folded; // names equal but for case or blanks around are one to the store
        for (const char* encoding : {"windows-1251", "IBM866", "UTF-8", "GBK", "ISO-8859-1"}) {
            QStringDecoder decoder(encoding);
            for (int n = 0; n < 200; ++n) {
                QByteArray bytes;
                const int size = 1 + static_cast<int>(random() % 12);
                for (int i = 0; i < size; ++i) {
                    // A field of a configuration line: no comma, no line break.
                    char c;
                    // Leaves out commas and line breaks, as a configuration line's field would.
                    do c = static_cast<char>(random() % 256);
                    while (c == ',' || c == '\n' || c == '\r');
                    bytes.append(c);
                }
                // Undecodable bytes become replacement characters, and control characters pass
                // through; all of them must survive the file.
                const QString text = decoder.decode(bytes);
                if (!text.isEmpty() && !folded.contains(text.trimmed().toCaseFolded())) {
                    folded.insert(text.trimmed().toCaseFolded());
                    names.append(text);
                }
            }
        }
        {
            TIniFile ini(name);
            for (const QString& n : names) QVERIFY2(ini.WriteString(n, n, n), qPrintable(ini.LastError()));
            QVERIFY(ini.UpdateFile());
        }
        const TIniFile back(name);
        // Sections come back in the order they were written.
        QCOMPARE(back.ReadSections(), names);
        for (const QString& n : names) {
            QCOMPARE(back.ReadSection(n), QStringList({n}));
            QCOMPARE(back.ReadString(n, n, QString()), n);
        }
    }

    // Two instances of the program on one file: each writes only what it changed, over what the other wrote
    // meanwhile, whichever writes last; what both changed is the last writer's.
    void iniTwoStoresOnOneFile() {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("Config.ini"));
        QVERIFY(WriteAll(name,
                         "[frmCustomSeries]\r\nFuncList=old\r\n[ATemplateLst]\r\nOld=Ua|\r\nGone=Ub|\r\n"
                         "[frmMain]\r\nPlacement.Width=640\r\n"));
        TIniFile first(name), second(name);
        QVERIFY(first.WriteString("frmCustomSeries", "FuncList", "mine"));
        // Writing a value equal to what the file holds is not a change. So the first store,
        // writing last, does not overwrite the second's 800.
        QVERIFY(first.WriteString("frmMain", "Placement.Width", "640")); // unchanged: not the first's
        QVERIFY(first.DeleteKey("ATemplateLst", "Gone"));
        QVERIFY(second.WriteString("ATemplateLst", "New", "Ia|"));
        QVERIFY(second.WriteString("frmMain", "Placement.Width", "800"));
        // Erasing a section that does not exist still succeeds.
        QVERIFY(second.EraseSection("RecentFiles")); // absent: nothing to do
        QVERIFY(second.UpdateFile());
        QVERIFY(first.UpdateFile());
        // The first store sees the file as written, and takes up the second's changes on its next write.
        QCOMPARE(first.ReadSection("ATemplateLst"), QStringList({"Old", "New"}));
        const TIniFile back(name);
        QCOMPARE(back.ReadString("frmCustomSeries", "FuncList", ""), QString("mine"));
        QCOMPARE(back.ReadSection("ATemplateLst"), QStringList({"Old", "New"}));
        QCOMPARE(back.ReadInteger("frmMain", "Placement.Width", 0), 800);
        // Refresh shows the other's writes without writing.
        QVERIFY(second.WriteString("frmMain", "Placement.Height", "480"));
        // Refresh rereads the file but keeps the store's own unwritten change. Modified stays set,
        // and the file does not get Height.
        QVERIFY(second.Refresh());
        QCOMPARE(second.ReadString("frmCustomSeries", "FuncList", ""), QString("mine"));
        QCOMPARE(second.ReadString("frmMain", "Placement.Height", ""), QString("480"));
        QVERIFY(second.Modified());
        QCOMPARE(TIniFile(name).ReadString("frmMain", "Placement.Height", "none"), QString("none"));
        // A file that became unreadable meanwhile is not written over.
        QVERIFY(QFile::remove(name));
        // A folder now sits at the file's path, so the file cannot be read. UpdateFile refuses to
        // write, and the change stays pending.
        QVERIFY(QDir(dir.path()).mkdir("Config.ini"));
        QVERIFY(!second.UpdateFile());
        QVERIFY(second.LastError().contains("не будет перезаписан"));
        QVERIFY(second.Modified());
    }

    // Files as other tools (and broken disks) write them: what is read must be what a write gives back.
    void iniLines_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("read"); // "[section]key=value" for each value, one line each
        // A lone CR ends a line, as CRLF and LF do.
        QTest::newRow("CR line ends") << QByteArray("[a]\rx=1\r\ry=2\r") << "[a]x=1\n[a]y=2\n";
        QTest::newRow("mixed line ends")
            << QByteArray("[a]\r\nx=1\ny=2\r[b]\rz=3") << "[a]x=1\n[a]y=2\n[b]z=3\n";
        QTest::newRow("bracketed key") << QByteArray("[a]\n[Reserve 1]=1\n") << "[a][Reserve 1]=1\n";
        // A line whose first "=" comes before its "]" is a section, not the unwritable key "[x".
        QTest::newRow("equals inside brackets") << QByteArray("[a]\n[x=1]=2\ny=3\n") << "[x=1]y=3\n";
        QTest::newRow("equals before a later bracket")
            << QByteArray("[a]\n[I[C=1f 1]=1\nk=v\n") << "[I[C=1f 1]k=v\n";
    }
    void iniLines() {
        QFETCH(QByteArray, file);
        QFETCH(QString, read);
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("Config.ini"));
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(file) == file.size());
        f.close();
        // Turns a store into one line per value, so two stores compare as text.
        const auto describe = [](const TIniFile& Ini) {
            QString text;
            for (const QString& section : Ini.ReadSections())
                for (const QString& key : Ini.ReadSection(section))
                    text += "[" + section + "]" + key + "=" + Ini.ReadString(section, key, "?") + "\n";
            return text;
        };
        const TIniFile ini(name);
        QCOMPARE(describe(ini), read);
        // Every name read is one the store can write, and the copy reads the same.
        const QString copyName = dir.filePath(QStringLiteral("Copy.ini"));
        {
            // Writing every value read into a fresh store proves that each parsed name is
            // writable. WriteString fails on names it cannot write, such as an empty key.
            TIniFile copy(copyName);
            for (const QString& section : ini.ReadSections())
                for (const QString& key : ini.ReadSection(section))
                    QVERIFY2(copy.WriteString(section, key, ini.ReadString(section, key, "")),
                             qPrintable(copy.LastError()));
            QVERIFY(copy.UpdateFile());
        }
        QCOMPARE(describe(TIniFile(copyName)), read);
    }

    // A missing file, a folder and an empty name all give an empty store that returns every
    // default.
    void iniMissingOrUnreadable_data() {
        QTest::addColumn<QString>("relative");
        QTest::newRow("missing file") << "none.ini";
        QTest::newRow("a folder") << ".";
        QTest::newRow("no name") << "";
    }
    void iniMissingOrUnreadable() {
        QFETCH(QString, relative);
        QTemporaryDir dir;
        TIniFile ini(relative.isEmpty() ? QString() : dir.filePath(relative));
        QVERIFY(ini.ReadSections().isEmpty());
        QCOMPARE(ini.ReadString("s", "k", "d"), QString("d"));
        QCOMPARE(ini.ReadInteger("s", "k", 7), 7);
        QCOMPARE(ini.ReadFloat("s", "k", 0.25), 0.25);
        QCOMPARE(ini.ReadBool("s", "k", true), true);
    }

    // "TRUE"/"YES"/"Y" and "FALSE"/"NO"/"N" are matched regardless of case and with blanks
    // trimmed. Any other text, including "1", "0", "on" and the empty string, returns the default.
    void iniBool_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("defaultValue");
        QTest::addColumn<bool>("value");
        for (const char* t : {"TRUE", "true", "Yes", "y", " Y "}) {
            QTest::addRow("%s, default false", t) << t << false << true;
        }
        for (const char* t : {"FALSE", "false", "No", "n"}) {
            QTest::addRow("%s, default true", t) << t << true << false;
        }
        for (const char* t : {"1", "0", "on", ""}) {
            QTest::addRow("'%s' keeps default true", t) << t << true << true;
            QTest::addRow("'%s' keeps default false", t) << t << false << false;
        }
    }
    void iniBool() {
        QFETCH(QString, text);
        QFETCH(bool, defaultValue);
        QFETCH(bool, value);
        TIniFile ini;
        ini.WriteString("s", "k", text);
        QCOMPARE(ini.ReadBool("s", "k", defaultValue), value);
    }

    // WriteBool writes "TRUE" or "FALSE", which ReadBool reads back.
    void iniBoolWritesWhatReadsBack() {
        TIniFile ini;
        ini.WriteBool("s", "on", true);
        ini.WriteBool("s", "off", false);
        QCOMPARE(ini.ReadString("s", "on", ""), QString("TRUE"));
        QCOMPARE(ini.ReadString("s", "off", ""), QString("FALSE"));
        QCOMPARE(ini.ReadBool("s", "on", false), true);
        QCOMPARE(ini.ReadBool("s", "off", true), false);
    }

    // The text is the shortest one that reads back to the same double, always with a dot. For
    // example, 1/3 needs 16 digits, and 113/310 needs 17.
    void iniFloat_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("half") << 0.5 << "0.5";
        QTest::newRow("tenth") << 0.1 << "0.1";
        QTest::newRow("third") << 1.0 / 3 << "0.3333333333333333";
        QTest::newRow("ratio of heights") << 113.0 / 310 << "0.36451612903225805";
        QTest::newRow("negative") << -2.25 << "-2.25";
        QTest::newRow("whole") << 100.0 << "100";
        QTest::newRow("huge") << 1.7976931348623157e308 << "1.7976931348623157e+308";
        QTest::newRow("tiny") << 2.2250738585072014e-308 << "2.2250738585072014e-308";
    }
    void iniFloat() {
        QFETCH(double, value);
        QFETCH(QString, text);
        // The user's regional settings must not reach the file.
        const QLocale saved;
        // A Russian default locale would use a comma as the decimal separator, so the written text
        // would show it if the locale leaked in.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        TIniFile ini;
        ini.WriteFloat("s", "k", value);
        // Restored before any comparison, so a failed QCOMPARE returning early cannot leave the
        // Russian locale set for later tests.
        QLocale::setDefault(saved);
        QCOMPARE(ini.ReadString("s", "k", ""), text);
        const double back = ini.ReadFloat("s", "k", -1);
        // Compares bits instead of values, so any rounding on the way back fails.
        QCOMPARE(std::memcmp(&back, &value, sizeof back), 0);
    }

    // A comma is accepted as the separator and surrounding blanks are trimmed. Junk, two
    // separators or an empty text return the default of -1.
    void iniFloatReadsCommaAndRefusesJunk_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("comma") << "0,5" << 0.5;
        QTest::newRow("blanks") << " 12.5 " << 12.5;
        QTest::newRow("junk") << "half" << -1.0;
        QTest::newRow("two separators") << "1.5,5" << -1.0;
        QTest::newRow("empty") << "" << -1.0;
    }
    void iniFloatReadsCommaAndRefusesJunk() {
        QFETCH(QString, text);
        QFETCH(double, value);
        TIniFile ini;
        ini.WriteString("s", "k", text);
        QCOMPARE(ini.ReadFloat("s", "k", -1), value);
    }

    // "$" hex is accepted, and "$FFFFFFFF" wraps to -1. A real number, a value beyond int range or
    // text returns the default of -7.
    void iniInteger_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("decimal") << "150" << 150;
        QTest::newRow("negative") << "-12" << -12;
        QTest::newRow("$hex") << "$FF" << 255;
        QTest::newRow("all bits") << "$FFFFFFFF" << -1;
        QTest::newRow("real") << "1.5" << -7;
        QTest::newRow("beyond 32 bits") << "2147483648" << -7;
        QTest::newRow("text") << "abc" << -7;
    }
    void iniInteger() {
        QFETCH(QString, text);
        QFETCH(int, value);
        TIniFile ini;
        ini.WriteString("s", "k", text);
        QCOMPARE(ini.ReadInteger("s", "k", -7), value);
    }

    // Template files rely on every write reaching the file at once.
    void iniAutoFlush() {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("rec.cve"));
        // With auto-flush on, each write, delete and erase reaches the file at once, so Modified
        // never stays set.
        TIniFile ini(name, true);
        QVERIFY(ini.WriteString("AView", "Ia", "1"));
        QCOMPARE(TIniFile(name).ReadString("AView", "Ia", ""), QString("1"));
        QVERIFY(ini.DeleteKey("AView", "Ia"));
        QVERIFY(!TIniFile(name).ValueExists("AView", "Ia"));
        QVERIFY(ini.WriteInteger("DView", "Count", 3));
        QVERIFY(ini.EraseSection("AView"));
        QCOMPARE(TIniFile(name).ReadSections(), QStringList({"DView"}));
        QVERIFY(!ini.Modified());
    }

    void iniFailedWriteKeepsOldFile_data() {
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::newRow("unwritable folder") << true;
        QTest::newRow("no room for the file") << false;
    }
    void iniFailedWriteKeepsOldFile() {
        QFETCH(bool, readOnlyFolder);
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("Config.ini"));
        const QByteArray old = "[frmMain]\r\nWidth=640\r\n";
        QVERIFY(WriteAll(name, old));

        TIniFile ini(name);
        // The 64 KiB value makes the new file larger than the size limit below, so the write fails
        // part-way.
        QVERIFY(ini.WriteString("AllOscillForm", "Big", QString(64 * 1024, QLatin1Char('x'))));
        bool ok = true;
        if (readOnlyFolder) {
            // The superuser ignores folder permissions, so the write would succeed and the test
            // would prove nothing.
            if (geteuid() == 0) QSKIP("folder permissions do not stop the superuser");
            // With read and execute but no write permission, no file can be created or replaced in
            // the folder.
            QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
            ok = ini.UpdateFile();
            // Write permission is restored before any check, so the retry below can write and
            // QTemporaryDir can remove the folder.
            QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        } else {
            // A size limit fails the write part-way, as a full disk does.
            rlimit saved{};
            getrlimit(RLIMIT_FSIZE, &saved);
            // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending
            // the process.
            const auto handler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = saved;
            // 4096 bytes is well below the 64 KiB value.
            small.rlim_cur = 4096;
            setrlimit(RLIMIT_FSIZE, &small);
            ok = ini.UpdateFile();
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, handler);
        }
        QVERIFY(!ok);
        QVERIFY(ini.LastError().startsWith(QStringLiteral("Ошибка записи файла")));
        QVERIFY(ini.LastError().contains(name));
        QVERIFY(ini.Modified());
        QCOMPARE(ReadAll(name), old);
        // No stray file is left beside the settings file after the failure.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"Config.ini"}));
        // Nothing was lost: the next write succeeds with every value.
        QVERIFY(ini.UpdateFile());
        QCOMPARE(TIniFile(name).ReadString("AllOscillForm", "Big", "").size(), 64 * 1024);
        QCOMPARE(TIniFile(name).ReadInteger("frmMain", "Width", 0), 640);
    }
};

WAVELOOK_REGISTER_TEST(TestSettings)

#include "tst_settings.moc"
