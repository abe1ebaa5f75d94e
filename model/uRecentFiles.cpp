#include "uRecentFiles.h"

#include "uIniFile.h"

#include <QFileInfo>
#include <QUrl>

const QString TRecentFiles::Section = QStringLiteral("RecentFiles");

namespace {

QString FileKey(int Index) {
    return QStringLiteral("File%1").arg(Index + 1);
}

QString EncodingKey(int Index) {
    return QStringLiteral("Encoding%1").arg(Index + 1);
}

// The record a file belongs to: its folder and name without the extension.
QString RecordOf(const QString& FileName) {
    const QFileInfo info(FileName);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName();
}

// Earlier versions kept a path the file could not hold as a file URL; paths are absolute, so a stored text
// starting with "file:" is one of those.
QString PathOf(const QString& Stored) {
    if (Stored.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QUrl::fromEncoded(Stored.toLatin1()).toLocalFile();
    return Stored;
}

} // namespace

QList<TRecentFile> TRecentFiles::Items() const {
    fIniFile.Refresh();
    QList<TRecentFile> items;
    QStringList records;
    for (int i = 0; i < MaxCount; ++i) {
        const QString file = PathOf(fIniFile.ReadString(Section, FileKey(i), QString()));
        if (file.isEmpty() || records.contains(RecordOf(file))) continue;
        TRecentFile item;
        item.FileName = file;
        if (!EncodingFromText(fIniFile.ReadString(Section, EncodingKey(i), QString()), item.Encoding, true))
            item.Encoding = TEncoding::Windows;
        records.append(RecordOf(file));
        items.append(item);
    }
    return items;
}

void TRecentFiles::Add(const QString& FileName, TEncoding Encoding) {
    const QString file = QFileInfo(FileName).absoluteFilePath();
    const QString record = RecordOf(file);
    QList<TRecentFile> items{{file, Encoding}};
    for (const TRecentFile& item : Items())
        if (items.size() < MaxCount && RecordOf(item.FileName) != record && RecordExists(item.FileName))
            items.append(item);
    Write(items);
}

bool TRecentFiles::RecordExists(const QString& FileName) {
    try {
        QString base;
        // A .cff single file is a record too (extended reading opens it).
        return ChekFile(FileName, base) || !FindCffFile(FileName, base).isEmpty();
    } catch (const Exception&) {
        return false;
    }
}

void TRecentFiles::Write(const QList<TRecentFile>& Items) {
    // Rewritten key by key, so the section keeps its place in the file.
    for (int i = 0; i < MaxCount; ++i) {
        if (i < Items.size()) {
            fIniFile.WriteString(Section, FileKey(i), Items[i].FileName);
            fIniFile.WriteString(Section, EncodingKey(i), EncodingText(Items[i].Encoding));
        } else {
            fIniFile.DeleteKey(Section, FileKey(i));
            fIniFile.DeleteKey(Section, EncodingKey(i));
        }
    }
    fIniFile.UpdateFile();
}
