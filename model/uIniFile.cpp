/*
 * Keeps an INI settings file in memory as ordered sections of ordered name/value pairs, read from
 * and written to disk as windows-1251. Names are matched by their trimmed, case-folded form
 * through hash indexes kept beside each list. Every write, key deletion or section erasure is
 * applied at once and noted in a journal. Saving rereads the file under a lock, replays the
 * journal over it and writes the result through a save file, so what another instance wrote
 * meanwhile survives. Characters the encoding or the syntax cannot carry travel as "&#N;"
 * references, and TIniBatch holds back saving over a group of writes.
 */
#include "uIniFile.h"

#include "uFileRead.h"
#include "uFormat.h"
#include "uGlobal.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <charconv>
#include <cstdint>
#include <limits>

namespace {

// The lookup form of a section or key name: "  Chart " and "chart" find the same entry.
QString Key(const QString& Name) {
    return Name.trimmed().toCaseFolded();
}

// Decimal within 32 bits, or hexadecimal after "$" or "0x" with no sign before it. Value is
// written only on success, and blanks inside or a sign with no digits fail.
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
    // isDigit alone would also pass digits of other scripts, so only ASCII digits count, plus the
    // hex letters in base 16.
    for (const QChar c : digits)
        if (!(c.isDigit() && c.unicode() < 128) &&
            !(base == 16 && ((c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                             (c >= QLatin1Char('A') && c <= QLatin1Char('F')))))
            return false;
    bool ok = false;
    // A text too long for 64 bits fails here.
    const qlonglong v = digits.toLongLong(&ok, base);
    if (!ok) return false;
    // Hexadecimal texts name the 32 bits ("$FFFFFFFF" is -1); decimal ones must fit.
    if (base == 16) {
        if (v > 0xFFFFFFFFLL) return false;
        Value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        return true;
    }
    // A sign reaches this point only for decimal text: "-2147483648" fits once negated,
    // "2147483648" does not.
    const qlonglong s = negative ? -v : v;
    if (s < std::numeric_limits<std::int32_t>::min() || s > std::numeric_limits<std::int32_t>::max())
        return false;
    Value = static_cast<int>(s);
    return true;
}

// The characters windows-1251 holds beyond ASCII, from the platform's own table.
const QHash<char16_t, char>& AnsiUpper() {
    // Built once, on first use: each byte 0x80..0xFF the decoder maps to one real character is
    // entered under that character, and bytes it leaves undefined are skipped.
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> t;
        QStringDecoder decoder("windows-1251");
        for (int b = 0x80; b < 0x100; ++b) {
            const char byte = static_cast<char>(b);
            const QString c = decoder.decode(QByteArrayView(&byte, 1));
            if (c.size() == 1 && c[0] != QChar::ReplacementCharacter) t.insert(c[0].unicode(), byte);
        }
        return t;
    }();
    return table;
}

// Characters beyond the 16-bit range are never held, so Escape always writes them as references.
bool HeldByAnsi(char32_t c) {
    return c < 0x80 || (c <= 0xFFFF && AnsiUpper().contains(static_cast<char16_t>(c)));
}

// The characters Escape writes as references, and so the only ones read back from them.
bool Escapable(char32_t c) {
    // A reference to any other character stays literal text on reading: "&#65;" is not turned into
    // "A".
    switch (c) {
    case U'\r':
    case U'\n':
    case U'&':
    case U';':
    case U'=':
    case U'[':
    case U']':
        return true;
    default:
        return QChar::isSpace(c) || !HeldByAnsi(c);
    }
}

// Escaped text holds only ASCII and the characters windows-1251 has.
QByteArray EncodeAnsi(QStringView Text) {
    // Characters under 0x80 are copied as bytes and the rest are looked up; after Escape none is
    // left for the '?' branch.
    const QHash<char16_t, char>& upper = AnsiUpper();
    QByteArray bytes;
    bytes.reserve(Text.size());
    for (const QChar c : Text) {
        const auto it = c.unicode() < 0x80 ? upper.constEnd() : upper.constFind(c.unicode());
        bytes.append(c.unicode() < 0x80       ? static_cast<char>(c.unicode())
                     : it != upper.constEnd() ? *it
                                              : '?');
    }
    return bytes;
}

} // namespace

QString TIniFile::Escape(const QString& Text, TPart Part) {
    const qsizetype n = Text.size();
    // Blanks at either end would be trimmed by reading.
    qsizetype lead = 0, trail = n;
    while (lead < n && Text[lead].isSpace()) ++lead;
    while (trail > lead && Text[trail - 1].isSpace()) --trail;
    // Any "]" in a key keeps a leading "[" literal, because Parse then takes the line as a key:
    // "[Reserve 1]" is written as is, "[x" as "&#91;x".
    const bool closed = Text.contains(QLatin1Char(']'));
    QString out;
    out.reserve(n);
    for (qsizetype i = 0; i < n;) {
        char32_t c = Text[i].unicode();
        qsizetype len = 1;
        if (Text[i].isHighSurrogate() && i + 1 < n && Text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(Text[i], Text[i + 1]);
            len = 2;
        }
        // "&" is escaped only before "#", so "A & B" stays plain. CR and LF would end the line,
        // and blanks at the ends are escaped one by one: "a " is written "a&#32;".
        bool escape = i < lead || i >= trail || c == U'\r' || c == U'\n' || !HeldByAnsi(c) ||
                      (c == U'&' && i + 1 < n && Text[i + 1] == QLatin1Char('#'));
        if (Part == ipKey)
            // "=" would end the key; ";" first makes a comment; "[" first without a "]" makes a section.
            escape = escape || c == U'=' || (i == 0 && (c == U';' || (c == U'[' && !closed)));
        else if (Part == ipSection)
            escape = escape || c == U']';
        if (escape)
            out += QStringLiteral("&#%1;").arg(static_cast<quint32>(c));
        else
            out += QStringView(Text).mid(i, len);
        i += len;
    }
    return out;
}

// Turns "&#N;" back into its character when N has 1 to 7 digits, is at most 0x10FFFF and is one
// Escape would write; otherwise the "&" is kept and scanning goes on from the next character.
QString TIniFile::Unescape(QStringView Text) {
    if (!Text.contains(QLatin1String("&#"))) return Text.toString();
    QString out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size();) {
        if (Text[i] == QLatin1Char('&') && i + 1 < Text.size() && Text[i + 1] == QLatin1Char('#')) {
            qsizetype j = i + 2;
            char32_t c = 0;
            // Seven digits suffice for 1114111 and keep c from overflowing.
            while (j < Text.size() && j - i - 2 < 7 && Text[j].unicode() >= '0' && Text[j].unicode() <= '9')
                c = c * 10 + (Text[j++].unicode() - '0');
            if (j > i + 2 && j < Text.size() && Text[j] == QLatin1Char(';') && c <= 0x10FFFF &&
                Escapable(c)) {
                if (QChar::requiresSurrogates(c)) {
                    out += QChar(QChar::highSurrogate(c));
                    out += QChar(QChar::lowSurrogate(c));
                } else {
                    out += QChar(static_cast<char16_t>(c));
                }
                i = j + 1;
                continue;
            }
        }
        out += Text[i++];
    }
    return out;
}

// Erasing an item shifts every later position, so the whole index is rebuilt.
void TIniFile::TSection::Reindex() {
    Index.clear();
    for (std::size_t i = 0; i < Items.size(); ++i) Index.insert(Key(Items[i].first), i);
}

// A read failure is not thrown; it stays in fLoadError and blocks saving.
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

// An empty name or a missing file gives empty contents and success. The old contents are cleared
// first, so a failure leaves them empty.
bool TIniFile::ReadFile(QString& Error) {
    fSections.clear();
    fIndex.clear();
    if (fFileName.isEmpty() || !QFileInfo::exists(fFileName)) return true;
    QByteArray bytes;
    QString reason;
    if (!ReadRegularFile(fFileName, MaxFileSize, bytes, reason)) {
        Error = QStringLiteral("Файл \"%1\" не прочитан: %2.").arg(fFileName, reason);
        return false;
    }
    QStringDecoder decoder("windows-1251");
    Parse(decoder.decode(bytes));
    return true;
}

// Unsaved journal entries are dropped here, so edits not yet written are lost.
void TIniFile::Load() {
    fJournal.clear();
    fLastError.clear();
    fLoadError.clear();
    if (!ReadFile(fLoadError)) {
        fSections.clear();
        fIndex.clear();
    }
}

// Rereads the file and replays the unsaved edits on top of what the disk now holds; the error text
// is dropped.
bool TIniFile::Refresh() {
    QString error;
    return Merge(error);
}

bool TIniFile::Merge(QString& Error) {
    if (!fLoadError.isEmpty()) {
        Error = fLoadError;
        return false;
    }
    // The current contents are set aside so a failed reread can put them back untouched.
    std::vector<TSection> sections = std::move(fSections);
    QHash<QString, std::size_t> index = std::move(fIndex);
    if (!ReadFile(Error)) {
        fSections = std::move(sections);
        fIndex = std::move(index);
        return false;
    }
    // Replaying in call order gives the same result as the original calls; a note that now changes
    // nothing is simply a no-op.
    for (const TChange& change : fJournal) Apply(change);
    return true;
}

void TIniFile::Parse(const QString& Text) {
    TSection* current = nullptr;
    // A line ends at CR, LF or CR LF, as the writes take a line break: a value or name never holds one,
    // so whatever is read can be written back as it is (files from old Mac tools end lines with CR alone).
    const QStringView text(Text);
    // Running to start == size reads a last line without a break; CR LF leaves an empty piece
    // between them, skipped like a blank line.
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
            // A "[" without "]" takes the rest of the line as the name.
            const QString name = Unescape((close < 0 ? line.mid(1) : line.mid(1, close - 1)).trimmed());
            // A section that appears twice continues the first one.
            const auto it = fIndex.constFind(Key(name));
            current = it != fIndex.constEnd() ? &fSections[*it] : &AddSection(name);
            continue;
        }
        // Lines before any section, without "=" or starting with "=" are not kept, so the next
        // save drops them.
        if (current == nullptr || eq <= 0) continue;
        const QString name = Unescape(line.left(eq).trimmed());
        if (name.isEmpty()) continue;
        const QString k = Key(name);
        // The first of two equal keys is the one read, as Windows reads it.
        if (current->Index.contains(k)) continue;
        current->Index.insert(k, current->Items.size());
        // The value is everything after the first "=", so it may hold further "=" signs.
        current->Items.emplace_back(name, Unescape(line.mid(eq + 1).trimmed()));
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

// An existing section is returned under its first spelling. The reference lasts only until another
// section is added, since push_back may move the vector.
TIniFile::TSection& TIniFile::AddSection(const QString& Section) {
    const QString k = Key(Section);
    const auto it = fIndex.constFind(k);
    if (it != fIndex.constEnd()) return fSections[*it];
    fIndex.insert(k, fSections.size());
    fSections.push_back(TSection{Section, {}, {}});
    return fSections.back();
}

// The pointer lasts only until the next change to the contents.
const QString* TIniFile::FindValue(const QString& Section, const QString& Ident) const {
    const TSection* s = FindSection(Section);
    if (s == nullptr) return nullptr;
    const auto it = s->Index.constFind(Key(Ident));
    return it == s->Index.constEnd() ? nullptr : &s->Items[*it].second;
}

// Returns whether the contents changed. A write of the stored value changes nothing, and a
// rewritten key keeps its stored spelling.
bool TIniFile::Apply(const TChange& Change) {
    switch (Change.Kind) {
    case TChange::ckWrite: {
        TSection& s = AddSection(Change.Section);
        const QString k = Key(Change.Ident);
        const auto it = s.Index.constFind(k);
        if (it == s.Index.constEnd()) {
            s.Index.insert(k, s.Items.size());
            s.Items.emplace_back(Change.Ident, Change.Value);
            return true;
        }
        if (s.Items[*it].second == Change.Value) return false;
        s.Items[*it].second = Change.Value;
        return true;
    }
    case TChange::ckDeleteKey: {
        const auto sit = fIndex.constFind(Key(Change.Section));
        if (sit == fIndex.constEnd()) return false;
        TSection& s = fSections[*sit];
        const auto kit = s.Index.constFind(Key(Change.Ident));
        if (kit == s.Index.constEnd()) return false;
        s.Items.erase(s.Items.begin() + static_cast<std::ptrdiff_t>(*kit));
        s.Reindex();
        return true;
    }
    case TChange::ckEraseSection: {
        const auto it = fIndex.constFind(Key(Change.Section));
        if (it == fIndex.constEnd()) return false;
        fSections.erase(fSections.begin() + static_cast<std::ptrdiff_t>(*it));
        Reindex();
        return true;
    }
    }
    return false;
}

void TIniFile::Note(TChange Change) {
    // A value written again replaces its earlier note, so a long run keeps one note per key.
    if (Change.Kind == TChange::ckWrite && !fJournal.empty()) {
        TChange& last = fJournal.back();
        if (last.Kind == TChange::ckWrite && Key(last.Section) == Key(Change.Section) &&
            Key(last.Ident) == Key(Change.Ident)) {
            last.Value = std::move(Change.Value);
            return;
        }
    }
    fJournal.push_back(std::move(Change));
}

// Without auto-flush the change waits in the journal for UpdateFile and success is reported.
bool TIniFile::Changed() {
    return fAutoFlush ? UpdateFile() : true;
}

// Sections are set apart by a blank line, lines end in CR LF, and every name and value is escaped
// so that Parse reads the same contents back.
QString TIniFile::ToText() const {
    QString text;
    for (const TSection& s : fSections) {
        if (!text.isEmpty()) text += QLatin1String("\r\n");
        text += QLatin1Char('[') + Escape(s.Name, ipSection) + QLatin1String("]\r\n");
        for (const auto& [name, value] : s.Items)
            text += Escape(name, ipKey) + QLatin1Char('=') + Escape(value, ipValue) + QLatin1String("\r\n");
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
    // Another instance of the program may write the same file: between reading it and renaming the new one
    // over it, it waits. A lock that cannot be had (a folder without write access) is no reason to give up:
    // the write then says what is wrong.
    QLockFile lock(fFileName + QStringLiteral(".lock"));
    // A lock older than ten seconds counts as left behind by a crashed instance; the wait is at
    // most five seconds. The lock is released when it goes out of scope.
    lock.setStaleLockTime(10000);
    lock.tryLock(5000);
    QString error;
    if (!Merge(error)) {
        fLastError = error + QStringLiteral(" Он не будет перезаписан.");
        return false;
    }
    const QByteArray bytes = EncodeAnsi(ToText());
    // QSaveFile writes a temporary file and renames it on commit, so a failed write leaves the old
    // file whole.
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
    // The journal is cleared only after a successful write, so a later save replays it again.
    fJournal.clear();
    return true;
}

QString TIniFile::ReadString(const QString& Section, const QString& Ident, const QString& Default) const {
    const QString* v = FindValue(Section, Ident);
    // Default only for a missing key; an empty value reads as empty.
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
    // Characters outside Latin-1 become '?' and fail. Both separators are tried, so "1,5" reads
    // 1.5.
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
    // Only the words count: "1" or "0" gives Default.
    const QString t = v->trimmed().toUpper();
    if (t == QLatin1String("TRUE") || t == QLatin1String("YES") || t == QLatin1String("Y")) return true;
    if (t == QLatin1String("FALSE") || t == QLatin1String("NO") || t == QLatin1String("N")) return false;
    return Default;
}

bool TIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value) {
    // An empty name could not be read back, as Parse skips it.
    if (Ident.isEmpty()) {
        fLastError =
            QStringLiteral("Пустое имя нельзя записать в файл \"%1\".").arg(QFileInfo(fFileName).fileName());
        return false;
    }
    TChange change{TChange::ckWrite, Section, Ident, Value};
    // An unchanged value neither notes nor saves.
    if (!Apply(change)) return true;
    Note(std::move(change));
    return Changed();
}

bool TIniFile::WriteInteger(const QString& Section, const QString& Ident, int Value) {
    return WriteString(Section, Ident, QString::number(Value));
}

bool TIniFile::WriteFloat(const QString& Section, const QString& Ident, double Value) {
    char buffer[64];
    // The shortest text that reads back as the same double, with "." whatever the locale.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, Value);
    const QString text = ec == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QString();
    return WriteString(Section, Ident, text);
}

bool TIniFile::WriteBool(const QString& Section, const QString& Ident, bool Value) {
    // The words ReadBool accepts.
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
    // Names in stored order and spelling.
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
    TChange change{TChange::ckEraseSection, Section, QString(), QString()};
    // An absent section is success with nothing noted.
    if (!Apply(change)) return true;
    Note(std::move(change));
    return Changed();
}

bool TIniFile::DeleteKey(const QString& Section, const QString& Ident) {
    TChange change{TChange::ckDeleteKey, Section, Ident, QString()};
    if (!Apply(change)) return true;
    Note(std::move(change));
    return Changed();
}

// For an auto-flushing file, a file without unsaved changes is reloaded first and saving is held
// off, so the writes only fill the journal until Commit.
TIniBatch::TIniBatch(TIniFile* Ini) : fIni(Ini), fAutoFlush(Ini->AutoFlush()) {
    if (!fAutoFlush) return;
    fReloaded = !Ini->Modified();
    if (fReloaded) Ini->Reload();
    Ini->SetAutoFlush(false);
}

TIniBatch::~TIniBatch() {
    // Without Commit, auto-flush comes back without a save; when the batch reloaded, it reloads
    // again and its writes are dropped.
    if (!fAutoFlush || fCommitted) return;
    fIni->SetAutoFlush(true);
    if (fReloaded) fIni->Reload();
}

void TIniBatch::Check(bool Ok) const {
    if (Ok) return;
    throw Exception(fIni->LastError().isEmpty() ? QStringLiteral("Ошибка записи файла шаблона.")
                                                : fIni->LastError());
}

void TIniBatch::Commit() {
    // Set first, so a throwing Check leaves the destructor with nothing to undo. For a file that
    // does not auto-flush, Commit does nothing and the caller saves.
    fCommitted = true;
    if (!fAutoFlush) return;
    fIni->SetAutoFlush(true);
    Check(fIni->UpdateFile());
}
