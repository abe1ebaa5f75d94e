#include "uComTradeFile.h"

#include "uFileRead.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

const QString NoSuchFile = QStringLiteral("Такого файла не существует: ");

} // namespace

bool EncodingFromText(const QString& Text, TEncoding& Encoding) {
    if (Text.compare(QLatin1String("Windows"), Qt::CaseInsensitive) == 0)
        Encoding = TEncoding::Windows;
    else if (Text.compare(QLatin1String("CP866"), Qt::CaseInsensitive) == 0)
        Encoding = TEncoding::CP866;
    else
        return false;
    return true;
}

QString FindRecordFile(const QString& BasePath, const QString& Extension) {
    // Only regular files count: a link to a device or a FIFO is no record file, whatever its name.
    const QString exact = BasePath + QLatin1Char('.') + Extension.toLower();
    if (IsRegularFile(exact)) return exact;
    const QString upper = BasePath + QLatin1Char('.') + Extension.toUpper();
    if (IsRegularFile(upper)) return upper;
    const QFileInfo base(BasePath);
    const QString wanted = base.fileName() + QLatin1Char('.') + Extension;
    const QDir dir = base.dir();
    // The listing names links whatever they point to.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        if (name.compare(wanted, Qt::CaseInsensitive) == 0 && name.startsWith(base.fileName()) &&
            IsRegularFile(dir.filePath(name)))
            return dir.filePath(name);
    return QString();
}

bool ChekFile(const QString& FilePath, QString& BasePath) {
    const QFileInfo info(FilePath);
    if (!info.exists()) throw Exception(NoSuchFile + FilePath);
    const QString dir = info.path();
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? name : name.left(dot);
    BasePath = dir == QLatin1String(".") && !FilePath.startsWith(QLatin1String("./"))
                   ? stem
                   : dir + QLatin1Char('/') + stem;
    return !FindRecordFile(BasePath, QStringLiteral("dat")).isEmpty() &&
           !FindRecordFile(BasePath, QStringLiteral("cfg")).isEmpty();
}

QStringList SplitCfgText(const QByteArray& Bytes, TEncoding Encoding) {
    QStringDecoder decoder(Encoding == TEncoding::CP866 ? "IBM866" : "windows-1251");
    QString text = decoder.decode(Bytes);
    text.remove(QChar(0));
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
            start = i + 1;
        }
    }
    if (start < n) lines.append(text.mid(start));
    return lines;
}

void LoadCfgFile(const QString& FilePath, TEncoding Encoding, TCfgFile& Cfg) {
    // Accept the .cfg whatever the case of its extension.
    QString path = FilePath;
    if (!IsRegularFile(path)) {
        const QFileInfo info(FilePath);
        const QString found = FindRecordFile(info.path() + QLatin1Char('/') + info.completeBaseName(),
                                             info.suffix().isEmpty() ? QStringLiteral("cfg") : info.suffix());
        if (found.isEmpty()) throw Exception(NoSuchFile + FilePath);
        path = found;
    }
    // A configuration file is a few kilobytes; anything huge is not one and must not exhaust memory.
    constexpr std::int64_t MaxCfgSize = 64 << 20;
    QByteArray bytes;
    QString reason;
    if (!ReadRegularFile(path, MaxCfgSize, bytes, reason)) throw Exception(NoSuchFile + FilePath);
    const QStringList lines = SplitCfgText(bytes, Encoding);
    const QString prefix = QStringLiteral("Ошибка загрузки данных из файла конфигурации. ");
    bool ok;
    try {
        ok = Cfg.LoadFromFile(lines);
    } catch (const Exception& e) {
        throw Exception(prefix + e.Message());
    }
    if (!ok) throw Exception(prefix + QStringLiteral("Ошибка разбора данных. ") + Cfg.LastError);
}
