// The encoding hint: names read with the wrong code page are noticed, names read right are left alone.

#include "uComTradeFile.h"
#include "uEncodingHint.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include "uTestRegistry.h"

namespace {

// Folder of shared real records, given at build time; tests whose files are absent skip
// themselves.
const QString Shared = QStringLiteral(WAVELOOK_SHARED_DATA);

// Turns SuggestEncoding's answer into the text of the hint column: empty when there is none, CP866
// for CP866, and Windows for any other code page.
QString Suggestion(const TCfgFile& Cfg, TEncoding Used) {
    const std::optional<TEncoding> s = SuggestEncoding(Cfg, Used);
    if (!s) return QString();
    return *s == TEncoding::CP866 ? QStringLiteral("CP866") : QStringLiteral("Windows");
}

} // namespace

// Checks SuggestEncoding on real records read with each code page and on names passed through a
// chosen decoding. fDir holds the windows-1251 copy made for one record and lives as long as the
// test object.
class TestEncodingHint : public QObject {
    Q_OBJECT

    QTemporaryDir fDir;

private Q_SLOTS:
    void realRecords_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("hint");
        const struct {
            const char* Name;
            const char* File;
            const char* Right; // the code page the names are written in; "" when they are plain ASCII
        } records[] = {
            {"CP866 relay", "Nazir__COMTRADE/test.cfg", "CP866"},
            {"CP866 relay rewritten in windows-1251", "windows-1251:Nazir__COMTRADE/test.cfg", "Windows"},
            {"meter", "ijlyttle__ieeecomtrade/keating_1999.CFG", ""},
            {"standard's example", "diamondrod__q_comtrade/test_ascii.cfg", ""},
            {"616 channels", "tshort__COMTRADE.jl/1991-ascii-sel.cfg", ""},
        };
        // Each record is read both ways, giving two rows each. The expected hint is the right code
        // page only when the names are not plain ASCII and the other page was used to read them.
        for (const auto& r : records) {
            for (const char* read : {"Windows", "CP866"}) {
                const QString encoding = QString::fromLatin1(read);
                const QString right = QString::fromLatin1(r.Right);
                const QString hint = right.isEmpty() || right == encoding ? QString() : right;
                QTest::addRow("%s, read as %s", r.Name, qPrintable(encoding))
                    << QString::fromUtf8(r.File) << encoding << hint;
            }
        }
    }
    void realRecords() {
        QFETCH(QString, file);
        QFETCH(QString, encoding);
        QFETCH(QString, hint);
        const QString prefix = QStringLiteral("windows-1251:");
        // A windows-1251: prefix asks for the named CP866 record rewritten. Its bytes are decoded
        // as IBM866 and encoded as windows-1251, so the names keep their text in other bytes.
        const bool rewrite = file.startsWith(prefix);
        if (rewrite) file = file.mid(prefix.size());
        QString path = Shared + u'/' + file;
        if (!QFileInfo::exists(path)) QSKIP("the shared records are not here (WAVELOOK_SHARED_DATA)");
        if (rewrite) {
            // The same relay's names as a Windows program would write them.
            QFile in(path);
            QVERIFY(in.open(QIODevice::ReadOnly));
            QStringDecoder decoder("IBM866");
            QStringEncoder encoder("windows-1251");
            path = fDir.filePath(QStringLiteral("cp1251.cfg"));
            // The copy is closed when out leaves this block, so it is complete before LoadCfgFile
            // opens it.
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(encoder.encode(decoder.decode(in.readAll())));
        }
        TEncoding used;
        // Turns the column's text into the code page to read with; an unknown text fails the row.
        QVERIFY(EncodingFromText(encoding, used));
        TCfgFile cfg;
        try {
            LoadCfgFile(path, used, cfg);
        } catch (const Exception& e) {
            // Any load error fails the row with its message, so a hint is checked only on a record
            // that opened.
            QFAIL(qPrintable(e.Message()));
        }
        QCOMPARE(Suggestion(cfg, used), hint);
    }

    void names_data() {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("hint");
        const QStringList russian{"Ток фазы А", "Откл", "Uab"};
        // Latin letters and digits have the same bytes in both code pages, so a mismatch between
        // writing and reading changes nothing and gives no hint.
        QTest::newRow("Latin and digits") << "Line 1" << QStringList{"IA", "UB (kV)"} << "CP866"
                                          << "Windows"
                                          << "";
        // Russian text with № and dashes, read with the page it was written in, must not look
        // wrongly decoded.
        QTest::newRow("Russian with № and dashes read right")
            << "ПС «Южная» №2" << QStringList{"Ток фазы А – ввод", "Uab"} << "Windows"
            << "Windows"
            << "";
        // One non-ASCII symbol with no Cyrillic is not enough for a hint.
        QTest::newRow("one odd symbol and no Cyrillic") << "Line ©" << QStringList{"IA"} << "Windows"
                                                        << "Windows"
                                                        << "";
        // The same names written in one page and read with the other must bring the hint for the
        // page they were written in.
        QTest::newRow("CP866 read as Windows") << "ПС" << russian << "CP866"
                                               << "Windows"
                                               << "CP866";
        QTest::newRow("Windows read as CP866") << "ПС" << russian << "Windows"
                                               << "CP866"
                                               << "Windows";
        // A Russian station name is enough even when every channel name is Latin, and so are two
        // capital letters alone.
        QTest::newRow("only the station in Russian") << "ПС Восточная" << QStringList{"IA", "IB"} << "CP866"
                                                     << "Windows"
                                                     << "CP866";
        QTest::newRow("two capitals only") << "ПС" << QStringList{"IA"} << "CP866"
                                           << "Windows"
                                           << "CP866";
    }
    void names() {
        QFETCH(QString, station);
        QFETCH(QStringList, channels);
        QFETCH(QString, written);
        QFETCH(QString, read);
        QFETCH(QString, hint);
        TEncoding writtenIn, readAs;
        QVERIFY(EncodingFromText(written, writtenIn));
        QVERIFY(EncodingFromText(read, readAs));
        // What the parser gets: the names' bytes decoded with the chosen code page.
        const auto asRead = [&](const QString& Text) -> QString {
            // The bytes come from the page the names were written in. Decoding them with the other
            // page garbles Cyrillic, while ASCII passes through unchanged.
            QStringEncoder encoder(writtenIn == TEncoding::CP866 ? "IBM866" : "windows-1251");
            QStringDecoder decoder(readAs == TEncoding::CP866 ? "IBM866" : "windows-1251");
            return decoder.decode(encoder.encode(Text));
        };
        TCfgFile cfg;
        cfg.station_name = asRead(station);
        for (const QString& c : channels) {
            TDigital d;
            d.ch_id = asRead(c);
            cfg.DigitalChanal.push_back(d);
        }
        // Only the station name and the digital channel names are filled; the rest of cfg stays
        // default.
        QCOMPARE(Suggestion(cfg, readAs), hint);
    }

    void hintText() {
        // The CP866 hint is checked word for word; for Windows, only the part naming the code page
        // is checked.
        QCOMPARE(
            EncodingHint(TEncoding::CP866),
            QStringLiteral("Похоже, названия записаны в кодировке CP866: выберите её в поле «Кодировка» и "
                           "откройте запись снова."));
        QVERIFY(EncodingHint(TEncoding::Windows).contains(QStringLiteral("в кодировке Windows:")));
    }
};

WAVELOOK_REGISTER_TEST(TestEncodingHint)

#include "tst_encodinghint.moc"
