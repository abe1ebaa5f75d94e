/*
 * Collects the departures that extended reading tolerated, grouped by text with the file lines
 * each was met on, and renders them as report lines with consecutive lines merged into ranges.
 * Also holds the Russian plural chooser and two detectors for minus-like characters, one on
 * decoded text and one on raw bytes.
 */
#include "uRecordReport.h"

#include <algorithm>
#include <cstring>

void TToleranceReport::Add(const QString& Text, std::uint64_t Line) {
    // Linear search by text; new texts go to the end, which keeps the order of first occurrence
    // used by AppendTo.
    auto it = std::find_if(fItems.begin(), fItems.end(), [&](const TItem& i) { return i.Text == Text; });
    if (it == fItems.end()) it = fItems.insert(fItems.end(), TItem{Text, {}});
    if (Line != 0 && (it->Lines.empty() || it->Lines.back() != Line)) it->Lines.push_back(Line);
}

void TToleranceReport::AppendTo(QStringList& Report) const {
    // Runs of consecutive lines as ranges; a long list ends with how many lines there are in all.
    constexpr std::size_t MaxRanges = 8;
    for (const TItem& item : fItems) {
        if (item.Lines.empty()) {
            Report.append(item.Text);
            continue;
        }
        QStringList ranges;
        std::size_t i = 0;
        for (; i < item.Lines.size() && static_cast<std::size_t>(ranges.size()) < MaxRanges;) {
            std::size_t j = i;
            while (j + 1 < item.Lines.size() && item.Lines[j + 1] == item.Lines[j] + 1) ++j;
            ranges.append(j == i ? QString::number(item.Lines[i])
                                 : QStringLiteral("%1–%2").arg(item.Lines[i]).arg(item.Lines[j]));
            i = j + 1;
        }
        QString lines = ranges.join(QStringLiteral(", "));
        // i short of the end means ranges were cut off; the appended total counts all stored
        // lines, not ranges.
        if (i < item.Lines.size()) lines += QStringLiteral("… (всего %1)").arg(item.Lines.size());
        // Singular only for exactly one line; a single range such as 3–5 takes the plural.
        const bool one = item.Lines.size() == 1;
        Report.append((one ? QStringLiteral("Строка ") : QStringLiteral("Строки ")) + lines +
                      QStringLiteral(": ") + item.Text);
    }
}

QString Plural(std::uint64_t N, const QString& One, const QString& Few, const QString& Many) {
    // 11–14 are tested first because they take Many though ending in 1–4: 12 gives Many, 21 One,
    // 23 Few, 25 Many.
    const std::uint64_t tens = N % 100, ones = N % 10;
    const QString& form = tens >= 11 && tens <= 14 ? Many
                          : ones == 1              ? One
                          : ones >= 2 && ones <= 4 ? Few
                                                   : Many;
    return form.contains(QLatin1String("%1")) ? form.arg(N) : QStringLiteral("%1 %2").arg(N).arg(form);
}

bool IsUnicodeMinus(QChar C) {
    return C == QChar(0x2212) || C == QChar(0x2013) || C == QChar(0xFF0D);
}

int UnicodeMinusBytes(const char* Begin, const char* End) {
    const auto n = End - Begin;
    auto is = [&](const char* Bytes, int Length) {
        return n >= Length && std::memcmp(Begin, Bytes, static_cast<std::size_t>(Length)) == 0 ? Length : 0;
    };
    // UTF-8 of U+2212, U+2013 and U+FF0D; windows-1251's en dash; GBK's en dash and fullwidth minus.
    if (int k = is("\xE2\x88\x92", 3) + is("\xE2\x80\x93", 3) + is("\xEF\xBC\x8D", 3)) return k;
    if (int k = is("\xA8\x43", 2) + is("\xA3\xAD", 2)) return k;
    // The length check inside is returns 0 for an empty range.
    return is("\x96", 1);
}
