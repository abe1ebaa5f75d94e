// The INI store behind Config.ini and the template files: any file reads, every value it gives is written
// back by the store's own writes into a new file, and that file reads back to the same sections, keys and
// values, letter for letter. The typed reads and writes of each value agree too.

#include "uFuzzTools.h"
#include "uIniFile.h"

#include <QByteArray>
#include <QFile>

#include <cmath>
#include <cstring>

namespace {

using TSnapshot = QList<QPair<QString, QList<QPair<QString, QString>>>>;

TSnapshot Snapshot(const TIniFile& Ini) {
    TSnapshot s;
    for (const QString& section : Ini.ReadSections()) {
        QList<QPair<QString, QString>> items;
        for (const QString& key : Ini.ReadSection(section))
            items.append({key, Ini.ReadString(section, key, QString())});
        s.append({section, items});
    }
    return s;
}

QString Describe(const TSnapshot& S) {
    QString text;
    for (const auto& [section, items] : S) {
        text += QLatin1Char('[') + section + QLatin1String("]\n");
        for (const auto& [key, value] : items) text += key + QLatin1Char('=') + value + QLatin1Char('\n');
    }
    return text;
}

bool SameBits(double A, double B) {
    return std::memcmp(&A, &B, sizeof A) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const QString path = FuzzWrite(QStringLiteral("Config.ini"), QByteArrayView(Data, qsizetype(Size)));
    const TIniFile ini(path);
    FuzzCheck(ini.LoadError().isEmpty(), "a small regular file was not read", ini.LoadError());
    const TSnapshot read = Snapshot(ini);

    // Every value copied by the store's own writes into a new file.
    const QString copyPath = FuzzDir() + QStringLiteral("/Copy.ini");
    QFile::remove(copyPath);
    {
        TIniFile copy(copyPath);
        for (const auto& [section, items] : read) {
            for (const auto& [key, value] : items) {
                FuzzCheck(copy.WriteString(section, key, value), "a name that was read cannot be written",
                          section + QLatin1String(" / ") + key + QLatin1String(": ") + copy.LastError());
                // The typed reads: what one gives, its write gives back.
                const int sentinel = 0x5eed;
                const int i = ini.ReadInteger(section, key, sentinel);
                if (i != sentinel) {
                    TIniFile scratch;
                    scratch.WriteInteger(QStringLiteral("s"), QStringLiteral("k"), i);
                    FuzzCheck(scratch.ReadInteger(QStringLiteral("s"), QStringLiteral("k"), sentinel + 1) ==
                                  i,
                              "an integer does not read back", value);
                }
                const double f = ini.ReadFloat(section, key, 0.5);
                FuzzCheck(std::isfinite(f), "a real read as no number", value);
                TIniFile scratch;
                scratch.WriteFloat(QStringLiteral("s"), QStringLiteral("k"), f);
                FuzzCheck(SameBits(scratch.ReadFloat(QStringLiteral("s"), QStringLiteral("k"), 0.25), f),
                          "a real does not read back", value);
                (void)ini.ReadBool(section, key, false);
            }
            // A section without keys is kept too.
            if (items.isEmpty()) {
                FuzzCheck(copy.WriteString(section, QStringLiteral("k"), QString()) &&
                              copy.DeleteKey(section, QStringLiteral("k")),
                          "an empty section cannot be written", section);
            }
        }
        FuzzCheck(copy.UpdateFile(), "the copy cannot be written", copy.LastError());
    }
    const TIniFile reread(copyPath);
    const TSnapshot& expected = read;
    const TSnapshot got = Snapshot(reread);
    FuzzCheck(got == expected, "the written file reads back otherwise",
              QStringLiteral("\nexpected:\n") + Describe(expected) + QStringLiteral("got:\n") +
                  Describe(got));
    return 0;
}
