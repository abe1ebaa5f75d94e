#pragma once
// The reading report: what extended reading had to tolerate in a record's files, said to the user line by
// line ("Строка 2: количество каналов записано как «7A»"). A record read as written has an empty report.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Collects the departures met in one file. The same departure on several lines of the file is one line of
// the report that names them all, so a file with a thousand odd lines gives a readable report.
class TToleranceReport {
public:
    // A departure on the file's line Line (numbered from 1); 0 for the file as a whole.
    void Add(const QString& Text, std::uint64_t Line = 0);
    bool IsEmpty() const { return fItems.empty(); }
    // The report lines in the order the departures were first met: "Строка 3: …", "Строки 3–5, 9: …" or
    // the text alone for a whole file.
    void AppendTo(QStringList& Report) const;

private:
    struct TItem {
        QString Text;
        std::vector<std::uint64_t> Lines;
    };
    std::vector<TItem> fItems;
};

// N with the word form Russian puts after it: One for 1, 21…, Few for 2–4, 22–24…, Many otherwise. A form
// holding %1 takes N there; otherwise N comes first.
QString Plural(std::uint64_t N, const QString& One, const QString& Few, const QString& Many);

// The unicode characters that texts copied from documents put where a minus sign belongs: U+2212 MINUS
// SIGN, U+2013 EN DASH and U+FF0D FULLWIDTH HYPHEN-MINUS.
bool IsUnicodeMinus(QChar C);

// The length of the byte sequence that writes such a minus at Begin in one of the encodings we read
// (UTF-8, windows-1251, GBK); 0 when Begin holds none.
int UnicodeMinusBytes(const char* Begin, const char* End);
