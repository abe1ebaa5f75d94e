/*
 * Finds a record's files on disk and loads its configuration, either from a .cfg file or from the
 * CFG section of a single .cff file. ReadCffHead scans a .cff line by line and uses ParseCffHeader
 * to recognise section headers. It collects the CFG text and the HDR and INF texts, and stops at
 * the DAT header, whose byte offset and line number become the TDataSection handed to the data
 * reader. LoadCfgFile and LoadCffFile both decode bytes with SplitCfgText in the chosen encoding
 * and pass the lines to ParseCfg, which gives every failure one message prefix. FindRecordFile is
 * the shared lookup: it accepts any letter case of an extension, but only regular files.
 */
#include "uComTradeFile.h"

#include "uFileRead.h"
#include "uRecordReport.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

const QString NoSuchFile = QStringLiteral("Такого файла не существует: ");
const QString CfgPrefix = QStringLiteral("Ошибка загрузки данных из файла конфигурации. ");

[[noreturn]] void ParseRefusal(const QString& Reason) {
    throw Exception(CfgPrefix + QStringLiteral("Ошибка разбора данных. ") + Reason);
}

// Parses a configuration whose first line is line FirstLine of its file. File notes go before what the
// parse tolerated.
void ParseCfg(const QStringList& Lines, bool Extended, TCfgFile& Cfg, int FirstLine = 1,
              const TToleranceReport& FileNotes = {}) {
    bool ok;
    // Exceptions the parser throws are raised again with the configuration prefix, so callers see
    // one form of message whether the parser threw or returned false.
    try {
        ok = Cfg.LoadFromFile(Lines, Extended, FirstLine);
    } catch (const Exception& e) {
        throw Exception(CfgPrefix + e.Message());
    }
    if (!ok) ParseRefusal(Cfg.LastError);
    // Notes gathered before the parse (sibling files, non-standard section headers) are put ahead
    // of what the parser added to Cfg.Tolerated.
    QStringList notes;
    FileNotes.AppendTo(notes);
    Cfg.Tolerated = notes + Cfg.Tolerated;
}

// What the head of a .cff file holds: the configuration section, the header and information texts, and
// where the data section starts.
struct TCffHead {
    // Each flag is set as soon as a header of that type is seen, even when its section turns out
    // empty.
    bool HaveCfg = false, HaveDat = false, HaveHdr = false, HaveInf = false;
    QByteArray Cfg, Hdr, Inf;
    // The file line after the CFG header, so parse messages name lines of the .cff itself.
    int CfgFirstLine = 1;
    std::uint64_t DatFirstLine = 1;
    QString DatFormat; // as the section header names it, when it does
    std::uint64_t DatOffset = 0;
    // Stays UINT64_MAX when the DAT header gives no byte count.
    std::uint64_t DatLength = UINT64_MAX;
    TToleranceReport Notes; // section headers written otherwise than the standard writes them
};

// A section header line such as "--- file type: DAT BINARY: 1234 ---", in any letter case. Writers also
// leave out the colons or put two dashes: Standard tells whether the line is written as the standard has it.
bool ParseCffHeader(QByteArray Line, QString& Type, QString& Format, std::optional<std::uint64_t>& Size,
                    bool& Standard) {
    Line = Line.trimmed();
    // A line of exactly "---" fails the size check; a line of only dashes passes here but is
    // refused below, because nothing is left to start with the key.
    if (!Line.startsWith("--") || !Line.endsWith("--") || Line.size() < 4) return false;
    // The size of at least 6 keeps the leading and trailing runs from being the same dashes; four
    // or more dashes on a side also makes the header non-standard.
    const bool threeDashes = Line.startsWith("---") && Line.endsWith("---") && Line.size() >= 6 &&
                             !Line.startsWith("----") && !Line.endsWith("----");
    while (Line.startsWith('-')) Line.remove(0, 1);
    while (Line.endsWith('-')) Line.chop(1);
    QString inner = QString::fromLatin1(Line).trimmed();
    const QString key = QStringLiteral("file type");
    if (!inner.startsWith(key, Qt::CaseInsensitive)) return false;
    inner = inner.mid(key.size()).trimmed();
    const bool keyColon = inner.startsWith(QLatin1Char(':'));
    if (keyColon) inner = inner.mid(1);
    // The type, a data format, and a byte count after a colon or a blank.
    const qsizetype colon = inner.indexOf(QLatin1Char(':'));
    QStringList words =
        inner.left(colon < 0 ? inner.size() : colon).simplified().split(u' ', Qt::SkipEmptyParts);
    QString size = colon < 0 ? QString() : inner.mid(colon + 1).trimmed();
    // Without a colon, a last word that starts with a digit is the byte count: "DAT BINARY 1234"
    // gives the same result. A single word such as "DAT" is never taken as the count.
    if (colon < 0 && words.size() > 1 && !words.last().isEmpty() && words.last()[0].isDigit())
        size = words.takeLast();
    if (words.isEmpty()) return false;
    Size.reset();
    bool ok = false;
    // A count that is not a number leaves Size empty, but the header is still accepted.
    const qulonglong n = size.toULongLong(&ok);
    if (ok) Size = n;
    // The type is upper-cased so callers compare it with "CFG", "DAT", "HDR" and "INF"; the format
    // stays as written.
    Type = words[0].toUpper();
    Format = words.size() > 1 ? words[1] : QString();
    // Standard requires three dashes, a colon after the key, and the count only after a colon, so
    // "DAT BINARY 1234" is noted as non-standard.
    Standard = threeDashes && keyColon && (size.isEmpty() || colon >= 0);
    return true;
}

// Reads the sections before the data section, which comes last; the data bytes are not read here.
bool ReadCffHead(int Fd, TCffHead& Head) {
    // The sections before the data are a few kilobytes; a file without a data header within this much is
    // no single-file record.
    constexpr std::uint64_t MaxHead = 64 << 20;
    struct stat st {};
    if (::fstat(Fd, &st) != 0) return false;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // Pending holds the partial line carried from one block to the next; lineStart is needed to
    // turn an index in pending into a file offset.
    QByteArray pending;
    std::uint64_t lineStart = 0;  // file offset of pending's first byte
    std::uint64_t lineNumber = 0; // of the line read last
    QString section;
    // The texts are kept up to a size that a window can show.
    constexpr qsizetype MaxText = 4 << 20;
    // The size is checked before appending, so a text stops growing once it reaches MaxText.
    // ReadRecordTexts relies on that to add its cut note.
    auto keep = [](QByteArray& Text, const QByteArray& Line) {
        if (Text.size() < MaxText) Text += Line + '\n';
    };
    char block[64 * 1024];
    // A read error other than EINTR, or end of file, ends the scan with whatever was collected.
    for (std::uint64_t off = 0; off < std::min(size, MaxHead);) {
        const ssize_t n = ::pread(Fd, block, sizeof block, static_cast<off_t>(off));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        off += static_cast<std::uint64_t>(n);
        pending.append(block, n);
        qsizetype from = 0;
        // Lines still carry any CR. ParseCffHeader trims it, and SplitCfgText and DecodeText treat
        // CR LF as one break.
        for (qsizetype nl; (nl = pending.indexOf('\n', from)) >= 0; from = nl + 1) {
            const QByteArray line = pending.mid(from, nl - from);
            ++lineNumber;
            QString type, format;
            std::optional<std::uint64_t> length;
            bool standard = true;
            if (ParseCffHeader(line, type, format, length, standard)) {
                section = type;
                if (!standard)
                    Head.Notes.Add(QStringLiteral("заголовок раздела записан как «%1»")
                                       .arg(QString::fromLatin1(line.trimmed())),
                                   lineNumber);
                Head.HaveHdr = Head.HaveHdr || type == QLatin1String("HDR");
                Head.HaveInf = Head.HaveInf || type == QLatin1String("INF");
                if (type == QLatin1String("CFG")) {
                    Head.HaveCfg = true;
                    // Clamped because ParseCfg takes an int line number.
                    Head.CfgFirstLine = static_cast<int>(std::min<std::uint64_t>(lineNumber + 1, INT_MAX));
                }
                if (type == QLatin1String("DAT")) {
                    Head.HaveDat = true;
                    Head.DatFormat = format;
                    // The byte after the header's LF. Example: pending starts at file offset 65536
                    // and the LF is at index 10, so the data starts at 65547.
                    Head.DatOffset = lineStart + static_cast<std::uint64_t>(nl + 1);
                    Head.DatFirstLine = lineNumber + 1;
                    if (length) Head.DatLength = *length;
                    return true;
                }
            } else if (section == QLatin1String("CFG")) {
                // Unlike HDR and INF, the configuration text has no cap here, apart from MaxHead.
                Head.Cfg += line + '\n';
            } else if (section == QLatin1String("HDR")) {
                keep(Head.Hdr, line);
            } else if (section == QLatin1String("INF")) {
                keep(Head.Inf, line);
            }
        }
        // Consumed lines are dropped; lineStart advances by the same amount so it keeps matching
        // pending's first byte.
        pending.remove(0, from);
        lineStart += static_cast<std::uint64_t>(from);
    }
    // With no DAT header, a final CFG line without a line break would otherwise be lost. HaveDat
    // stays false, and LoadCffFile refuses that.
    if (section == QLatin1String("CFG")) Head.Cfg += pending;
    return true;
}

// The reason for a failed open is dropped; callers report any failure as a missing file.
bool ReadCffHead(const QString& FilePath, TCffHead& Head) {
    QString reason;
    const int fd = OpenRegularFile(FilePath, reason);
    if (fd < 0) return false;
    const bool read = ReadCffHead(fd, Head);
    ::close(fd);
    return read;
}

} // namespace

// Names accepted only with extended reading fail without it. For example, "utf8" with Extended
// false returns false and leaves Encoding untouched.
bool EncodingFromText(const QString& Text, TEncoding& Encoding, bool Extended) {
    auto is = [&Text](const char* Name) {
        return Text.compare(QLatin1String(Name), Qt::CaseInsensitive) == 0;
    };
    if (is("Windows"))
        Encoding = TEncoding::Windows;
    else if (is("CP866"))
        Encoding = TEncoding::CP866;
    else if (Extended && (is("UTF-8") || is("utf8")))
        Encoding = TEncoding::UTF8;
    else if (Extended && is("GBK"))
        Encoding = TEncoding::GBK;
    else if (Extended && (is("ISO-8859-1") || is("latin1")))
        Encoding = TEncoding::Latin1;
    else
        return false;
    return true;
}

QString EncodingText(TEncoding Encoding) {
    switch (Encoding) {
    case TEncoding::CP866:
        return QStringLiteral("CP866");
    case TEncoding::UTF8:
        return QStringLiteral("UTF-8");
    case TEncoding::GBK:
        return QStringLiteral("GBK");
    case TEncoding::Latin1:
        return QStringLiteral("ISO-8859-1");
    default:
        return QStringLiteral("Windows");
    }
}

// These are the names given to QStringDecoder; the Windows encoding means windows-1251.
const char* EncodingName(TEncoding Encoding) {
    switch (Encoding) {
    case TEncoding::CP866:
        return "IBM866";
    case TEncoding::UTF8:
        return "UTF-8";
    case TEncoding::GBK:
        return "GBK";
    case TEncoding::Latin1:
        return "ISO-8859-1";
    default:
        return "windows-1251";
    }
}

// Example for "rec" and "Cfg": try rec.cfg, then rec.CFG, then any listed name matching "rec.Cfg"
// case-insensitively, such as rec.cFg.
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
    // A bare file name keeps no directory: "rec.cfg" gives "rec", while "./rec.cfg" gives "./rec".
    BasePath = dir == QLatin1String(".") && !FilePath.startsWith(QLatin1String("./"))
                   ? stem
                   : dir + QLatin1Char('/') + stem;
    return !FindRecordFile(BasePath, QStringLiteral("dat")).isEmpty() &&
           !FindRecordFile(BasePath, QStringLiteral("cfg")).isEmpty();
}

// Example: "a\r\nb\rc\n" gives a, b, c; "a\n\nb" gives a, an empty line, then b. NULs are removed
// before splitting.
QStringList SplitCfgText(const QByteArray& Bytes, TEncoding Encoding) {
    // A byte-order mark (UTF-8) is dropped by the decoder.
    QStringDecoder decoder(EncodingName(Encoding));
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

// A complete .cfg/.dat pair is preferred over a .cff of the same name, and gives an empty result.
QString FindCffFile(const QString& FilePath, const QString& BasePath) {
    if (QFileInfo(FilePath).suffix().compare(QLatin1String("cff"), Qt::CaseInsensitive) == 0 &&
        IsRegularFile(FilePath))
        return FilePath;
    if (!FindRecordFile(BasePath, QStringLiteral("cfg")).isEmpty() &&
        !FindRecordFile(BasePath, QStringLiteral("dat")).isEmpty())
        return QString();
    return FindRecordFile(BasePath, QStringLiteral("cff"));
}

void LoadCfgFile(const QString& FilePath, const TLoadOptions& Options, TCfgFile& Cfg) {
    // Accept the .cfg whatever the case of its extension.
    QString path = FilePath;
    // When the exact path is not a regular file, the same name with another letter case of the
    // extension is tried. No suffix means "cfg".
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
    // Any read failure, a file over MaxCfgSize included, is reported as a missing file; the reason
    // is not shown.
    if (!ReadRegularFile(path, MaxCfgSize, bytes, reason)) throw Exception(NoSuchFile + FilePath);
    TToleranceReport notes;
    // With extended reading, a .cff beside the .cfg is noted, naming which files were read.
    if (Options.Extended) {
        const QFileInfo info(path);
        const QString cff =
            FindRecordFile(info.path() + QLatin1Char('/') + info.completeBaseName(), QStringLiteral("cff"));
        if (!cff.isEmpty())
            notes.Add(QStringLiteral("Рядом есть и файл %1; прочитаны %2 и .dat")
                          .arg(QFileInfo(cff).fileName(), info.fileName()));
    }
    ParseCfg(SplitCfgText(bytes, Options.Encoding), Options.Extended, Cfg, 1, notes);
}

namespace {

// A record's text for reading: decoded, without NUL characters, with line breaks as LF.
QString DecodeText(const QByteArray& Bytes, TEncoding Encoding) {
    QStringDecoder decoder(EncodingName(Encoding));
    QString text = decoder.decode(Bytes);
    text.remove(QChar(0));
    // CR LF is replaced before lone CR, so "a\r\nb\rc" becomes "a\nb\nc" with no doubled breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// The same cap that ReadCffHead keeps for a text, so a text reaching this size was cut there.
constexpr qsizetype MaxRecordText = 4 << 20;
const QString TextCut = QStringLiteral("\n… (текст длиннее 4 МБ; показано начало)");

} // namespace

TRecordTexts ReadRecordTexts(const QString& BasePath, const QString& CffPath, TEncoding Encoding) {
    TRecordTexts texts;
    if (!CffPath.isEmpty()) {
        TCffHead head;
        // An unreadable .cff gives no texts at all.
        if (!ReadCffHead(CffPath, head)) return texts;
        const auto text = [&](const QByteArray& Bytes) {
            return DecodeText(Bytes, Encoding) + (Bytes.size() >= MaxRecordText ? TextCut : QString());
        };
        if (head.HaveHdr) texts.Hdr = text(head.Hdr), texts.HdrFile = CffPath;
        if (head.HaveInf) texts.Inf = text(head.Inf), texts.InfFile = CffPath;
        return texts;
    }
    // Both extensions go through one loop binding the text and file fields. The file name is set
    // even when reading fails, and the text then says why.
    for (const auto& [extension, text, file] :
         {std::tuple{"hdr", &texts.Hdr, &texts.HdrFile}, std::tuple{"inf", &texts.Inf, &texts.InfFile}}) {
        const QString path = FindRecordFile(BasePath, QLatin1String(extension));
        if (path.isEmpty()) continue;
        *file = path;
        QByteArray bytes;
        QString reason;
        *text = ReadRegularFile(path, MaxRecordText, bytes, reason)
                    ? DecodeText(bytes, Encoding)
                    : QStringLiteral("Файл %1 не прочитан: %2.").arg(QFileInfo(path).fileName(), reason);
    }
    return texts;
}

void LoadCffFile(const QString& FilePath, const TLoadOptions& Options, TCfgFile& Cfg, TDataSection& Data) {
    TCffHead head;
    if (!ReadCffHead(FilePath, head)) throw Exception(NoSuchFile + FilePath);
    // The CFG section is required before parsing. The DAT section is checked only after the parse,
    // so configuration errors are reported first.
    if (!head.HaveCfg) ParseRefusal(QStringLiteral("В файле нет раздела конфигурации (CFG)"));
    TToleranceReport notes;
    const QFileInfo info(FilePath);
    const QString base = info.path() + QLatin1Char('/') + info.completeBaseName();
    const QString cfg = FindRecordFile(base, QStringLiteral("cfg"));
    // A complete .cfg/.dat pair beside the .cff is noted, since FindCffFile would have chosen the
    // pair.
    if (!cfg.isEmpty() && !FindRecordFile(base, QStringLiteral("dat")).isEmpty())
        notes.Add(QStringLiteral("Рядом есть и файлы %1 и .dat; прочитан %2")
                      .arg(QFileInfo(cfg).fileName(), info.fileName()));
    QStringList headerNotes;
    head.Notes.AppendTo(headerNotes);
    for (const QString& n : headerNotes) notes.Add(n);
    ParseCfg(SplitCfgText(head.Cfg, Options.Encoding), Options.Extended, Cfg, head.CfgFirstLine, notes);
    if (!head.HaveDat) ParseRefusal(QStringLiteral("В файле нет раздела данных (DAT)"));
    // A header without a format skips this check; the comparison ignores letter case.
    if (!head.DatFormat.isEmpty() && head.DatFormat.compare(Cfg.ft, Qt::CaseInsensitive) != 0)
        ParseRefusal(QStringLiteral("Тип раздела данных (%1) не совпадает с указанным в конфигурации (%2)")
                         .arg(head.DatFormat, Cfg.ft));
    Data.Offset = head.DatOffset;
    Data.FirstLine = head.DatFirstLine;
    // A text section runs to the end of the file; a binary one is as long as its header says.
    Data.Length = Cfg.DataType == TDataType::ASCII ? UINT64_MAX : head.DatLength;
}
