#include "uIniFile.h"

#include "uFileRead.h"
#include "uFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <charconv>
#include <cstdint>
#include <limits>

namespace {

QString Key(const QString& Name) {
    return Name.trimmed().toCaseFolded();
}

bool ParseInteger(const QString& Text, int& Value) {
    const QString t = Text.trimmed();
    bool negative = false;
    QStringView digits(t);
    if (!digits.isEmpty() && (digits.front() == QLatin1Char('-') || digits.front() == QLatin1Char('+'))) {
        negative = digits.front() == QLatin1Char('-');
        digits = digits.mid(1);
    }
    int base = 10;
    if (!negative && digits.startsWith(QLatin1Char('$'))) {
        base = 16;
        digits = digits.mid(1);
    } else if (!negative && digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        digits = digits.mid(2);
    }
    if (digits.isEmpty()) return false;
    for (const QChar c : digits)
        if (!(c.isDigit() && c.unicode() < 128) &&
            !(base == 16 && ((c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                             (c >= QLatin1Char('A') && c <= QLatin1Char('F')))))
            return false;
    bool ok = false;
    const qlonglong v = digits.toLongLong(&ok, base);
    if (!ok) return false;
    // Hexadecimal texts name the 32 bits ("$FFFFFFFF" is -1); decimal ones must fit.
    if (base == 16) {
        if (v > 0xFFFFFFFFLL) return false;
        Value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        return true;
    }
    const qlonglong s = negative ? -v : v;
    if (s < std::numeric_limits<std::int32_t>::min() || s > std::numeric_limits<std::int32_t>::max())
        return false;
    Value = static_cast<int>(s);
    return true;
}

// windows-1251 with "?" for every character it lacks (the platform's encoder would write byte 0x1A).
QByteArray EncodeAnsi(QStringView Text) {
    static const QHash<char16_t, char> Upper = [] {
        QHash<char16_t, char> table;
        QStringDecoder decoder("windows-1251");
        for (int b = 0x80; b < 0x100; ++b) {
            const char byte = static_cast<char>(b);
            const QString c = decoder.decode(QByteArrayView(&byte, 1));
            if (c.size() == 1 && c[0] != QChar::ReplacementCharacter) table.insert(c[0].unicode(), byte);
        }
        return table;
    }();
    QByteArray bytes;
    bytes.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char16_t c = Text[i].unicode();
        if (c < 0x80) {
            bytes.append(static_cast<char>(c));
            continue;
        }
        const auto it = Upper.constFind(c);
        bytes.append(it != Upper.constEnd() ? *it : '?');
        // One "?" for a character beyond the 16-bit range, not one per half.
        if (QChar::isHighSurrogate(c) && i + 1 < Text.size() && Text[i + 1].isLowSurrogate()) ++i;
    }
    return bytes;
}

// Why Name cannot be written as a key (or a section name) that reads back as itself; empty when it can.
QString KeyProblem(const QString& Name) {
    const QString n = Name.trimmed();
    if (n.isEmpty()) return QStringLiteral("имя пустое");
    if (n.contains(QLatin1Char('\r')) || n.contains(QLatin1Char('\n')))
        return QStringLiteral("в имени есть перевод строки");
    if (n.front() == QLatin1Char(';')) return QStringLiteral("имя начинается с \";\"");
    if (n.contains(QLatin1Char('='))) return QStringLiteral("в имени есть \"=\"");
    if (n.front() == QLatin1Char('[') && !n.contains(QLatin1Char(']')))
        return QStringLiteral("имя начинается с \"[\", но в нём нет \"]\"");
    return QString();
}

QString SectionProblem(const QString& Name) {
    if (Name.contains(QLatin1Char('\r')) || Name.contains(QLatin1Char('\n')))
        return QStringLiteral("в имени раздела есть перевод строки");
    if (Name.contains(QLatin1Char(']'))) return QStringLiteral("в имени раздела есть \"]\"");
    return QString();
}

} // namespace

void TIniFile::TSection::Reindex() {
    Index.clear();
    for (std::size_t i = 0; i < Items.size(); ++i) Index.insert(Key(Items[i].first), i);
}

TIniFile::TIniFile(const QString& FileName, bool AutoFlush) : fFileName(FileName), fAutoFlush(AutoFlush) {
    Load();
}

void TIniFile::SetFileName(const QString& FileName) {
    fFileName = FileName;
    Load();
}

void TIniFile::Reload() {
    Load();
}

void TIniFile::Load() {
    fSections.clear();
    fIndex.clear();
    fModified = false;
    fLastError.clear();
    fLoadError.clear();
    if (fFileName.isEmpty() || !QFileInfo::exists(fFileName)) return;
    QByteArray bytes;
    QString reason;
    if (!ReadRegularFile(fFileName, MaxFileSize, bytes, reason)) {
        fLoadError = QStringLiteral("Файл \"%1\" не прочитан: %2.").arg(fFileName, reason);
        return;
    }
    QStringDecoder decoder("windows-1251");
    Parse(decoder.decode(bytes));
}

void TIniFile::Parse(const QString& Text) {
    TSection* current = nullptr;
    // A line ends at CR, LF or CR LF, as the writes take a line break: a value or name never holds one,
    // so whatever is read can be written back as it is (files from old Mac tools end lines with CR alone).
    const QStringView text(Text);
    for (qsizetype start = 0, end; start <= text.size(); start = end + 1) {
        end = start;
        while (end < text.size() && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n')) ++end;
        const QStringView line = text.mid(start, end - start).trimmed();
        if (line.isEmpty() || line.front() == QLatin1Char(';')) continue;
        const qsizetype close = line.front() == QLatin1Char('[') ? line.indexOf(QLatin1Char(']')) : -1;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // "[Reserve 1]=1" is a key: reserve channels are named in brackets. It is one only when its first "="
        // follows the "]"; "[a=b]=c" is the section "a=b", as a key "[a" could never be written back.
        if (line.front() == QLatin1Char('[') && (close < 0 || eq < close)) {
            const QString name = (close < 0 ? line.mid(1) : line.mid(1, close - 1)).trimmed().toString();
            // A section that appears twice continues the first one.
            const auto it = fIndex.constFind(Key(name));
            current = it != fIndex.constEnd() ? &fSections[*it] : &AddSection(name);
            continue;
        }
        if (current == nullptr || eq <= 0) continue;
        const QString name = line.left(eq).trimmed().toString();
        if (name.isEmpty()) continue;
        const QString k = Key(name);
        // The first of two equal keys is the one read, as Windows reads it.
        if (current->Index.contains(k)) continue;
        current->Index.insert(k, current->Items.size());
        current->Items.emplace_back(name, line.mid(eq + 1).trimmed().toString());
    }
}

void TIniFile::Reindex() {
    fIndex.clear();
    for (std::size_t i = 0; i < fSections.size(); ++i) fIndex.insert(Key(fSections[i].Name), i);
}

const TIniFile::TSection* TIniFile::FindSection(const QString& Section) const {
    const auto it = fIndex.constFind(Key(Section));
    return it == fIndex.constEnd() ? nullptr : &fSections[*it];
}

TIniFile::TSection& TIniFile::AddSection(const QString& Section) {
    const QString k = Key(Section);
    const auto it = fIndex.constFind(k);
    if (it != fIndex.constEnd()) return fSections[*it];
    fIndex.insert(k, fSections.size());
    fSections.push_back(TSection{Section.trimmed(), {}, {}});
    return fSections.back();
}

const QString* TIniFile::FindValue(const QString& Section, const QString& Ident) const {
    const TSection* s = FindSection(Section);
    if (s == nullptr) return nullptr;
    const auto it = s->Index.constFind(Key(Ident));
    return it == s->Index.constEnd() ? nullptr : &s->Items[*it].second;
}

bool TIniFile::Changed() {
    fModified = true;
    return fAutoFlush ? UpdateFile() : true;
}

QString TIniFile::ToText() const {
    QString text;
    for (const TSection& s : fSections) {
        if (!text.isEmpty()) text += QLatin1String("\r\n");
        text += QLatin1Char('[') + s.Name + QLatin1String("]\r\n");
        for (const auto& [name, value] : s.Items)
            text += name + QLatin1Char('=') + value + QLatin1String("\r\n");
    }
    return text;
}

bool TIniFile::UpdateFile() {
    if (fFileName.isEmpty()) {
        fLastError = QStringLiteral("Ошибка записи файла настроек: имя файла не задано.");
        return false;
    }
    // What could not be read is the user's and is not replaced by what little we know.
    if (!fLoadError.isEmpty()) {
        fLastError = fLoadError + QStringLiteral(" Он не будет перезаписан.");
        return false;
    }
    const QByteArray bytes = EncodeAnsi(ToText());
    QSaveFile file(fFileName);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) ok = file.write(bytes) == bytes.size();
    if (ok) ok = file.commit();
    if (!ok) {
        fLastError = QStringLiteral("Ошибка записи файла \"%1\". %2").arg(fFileName, file.errorString());
        file.cancelWriting();
        return false;
    }
    fLastError.clear();
    fModified = false;
    return true;
}

QString TIniFile::ReadString(const QString& Section, const QString& Ident, const QString& Default) const {
    const QString* v = FindValue(Section, Ident);
    return v ? *v : Default;
}

int TIniFile::ReadInteger(const QString& Section, const QString& Ident, int Default) const {
    const QString* v = FindValue(Section, Ident);
    int result = Default;
    if (v == nullptr || !ParseInteger(*v, result)) return Default;
    return result;
}

double TIniFile::ReadFloat(const QString& Section, const QString& Ident, double Default) const {
    const QString* v = FindValue(Section, Ident);
    if (v == nullptr) return Default;
    const QByteArray bytes = v->toLatin1();
    double result = 0.0;
    if (TryParseReal(bytes.constData(), bytes.constData() + bytes.size(), '.', result) ||
        TryParseReal(bytes.constData(), bytes.constData() + bytes.size(), ',', result))
        return result;
    return Default;
}

bool TIniFile::ReadBool(const QString& Section, const QString& Ident, bool Default) const {
    const QString* v = FindValue(Section, Ident);
    if (v == nullptr) return Default;
    const QString t = v->trimmed().toUpper();
    if (t == QLatin1String("TRUE") || t == QLatin1String("YES") || t == QLatin1String("Y")) return true;
    if (t == QLatin1String("FALSE") || t == QLatin1String("NO") || t == QLatin1String("N")) return false;
    return Default;
}

bool TIniFile::Refuse(const QString& Name, const QString& Problem) {
    fLastError = QStringLiteral("Имя \"%1\" нельзя записать в файл \"%2\": %3.")
                     .arg(Name, QFileInfo(fFileName).fileName(), Problem);
    return false;
}

bool TIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value) {
    if (const QString problem = SectionProblem(Section); !problem.isEmpty()) return Refuse(Section, problem);
    if (const QString problem = KeyProblem(Ident); !problem.isEmpty()) return Refuse(Ident, problem);
    TSection& s = AddSection(Section);
    const QString k = Key(Ident);
    // What a read gives back: a value is kept trimmed, one line long.
    QString v = Value;
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    v = v.trimmed();
    const auto it = s.Index.constFind(k);
    if (it != s.Index.constEnd()) {
        s.Items[*it].second = v;
    } else {
        s.Index.insert(k, s.Items.size());
        s.Items.emplace_back(Ident.trimmed(), v);
    }
    return Changed();
}

bool TIniFile::WriteInteger(const QString& Section, const QString& Ident, int Value) {
    return WriteString(Section, Ident, QString::number(Value));
}

bool TIniFile::WriteFloat(const QString& Section, const QString& Ident, double Value) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, Value);
    const QString text = ec == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QString();
    return WriteString(Section, Ident, text);
}

bool TIniFile::WriteBool(const QString& Section, const QString& Ident, bool Value) {
    return WriteString(Section, Ident, Value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

bool TIniFile::SectionExists(const QString& Section) const {
    return FindSection(Section) != nullptr;
}

bool TIniFile::ValueExists(const QString& Section, const QString& Ident) const {
    return FindValue(Section, Ident) != nullptr;
}

QStringList TIniFile::ReadSection(const QString& Section) const {
    QStringList keys;
    if (const TSection* s = FindSection(Section))
        for (const auto& item : s->Items) keys.append(item.first);
    return keys;
}

QStringList TIniFile::ReadSections() const {
    QStringList names;
    for (const TSection& s : fSections) names.append(s.Name);
    return names;
}

bool TIniFile::EraseSection(const QString& Section) {
    const auto it = fIndex.constFind(Key(Section));
    if (it == fIndex.constEnd()) return true;
    fSections.erase(fSections.begin() + static_cast<std::ptrdiff_t>(*it));
    Reindex();
    return Changed();
}

bool TIniFile::DeleteKey(const QString& Section, const QString& Ident) {
    const auto sit = fIndex.constFind(Key(Section));
    if (sit == fIndex.constEnd()) return true;
    TSection& s = fSections[*sit];
    const auto kit = s.Index.constFind(Key(Ident));
    if (kit == s.Index.constEnd()) return true;
    s.Items.erase(s.Items.begin() + static_cast<std::ptrdiff_t>(*kit));
    s.Reindex();
    return Changed();
}
