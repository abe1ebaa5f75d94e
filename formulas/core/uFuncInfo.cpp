/*
 * Converts function definitions between TFuncInfo and a one-line form with '@' between its fields.
 * It also handles lists of such lines: lookup by name, a three-way merge, and joining to or
 * splitting from text. A list's text can be encoded as the hex of its UTF-8 bytes XORed cyclically
 * with FuncListKey, and decoded back.
 */
#include "uFuncInfo.h"

#include "uGlobal.h"

#include <QStringDecoder>

#include <cstring>

// The trimmed lines are joined with single spaces, so "a\r\n  b" becomes "a b".
QString MemoToLine(const QString& Text) {
    if (Text.isEmpty()) return QString();
    QStringList lines = FuncListLines(Text);
    for (QString& line : lines) line = line.trimmed();
    return lines.join(QLatin1Char(' '));
}

QString FuncInfoToLine(const TFuncInfo& Info) {
    const QChar at(QLatin1Char('@'));
    return Info.FuncName + at + Info.FormulaValue + at + Info.FormulaAngle + at + Info.FormulaDescription;
}

// The fields are split in the order FuncInfoToLine joined them; the description takes whatever
// follows the third '@'.
TFuncInfo LineToFuncInfo(const QString& Line) {
    const QChar at(QLatin1Char('@'));
    TFuncInfo info;
    info.FuncName = TextBefore(Line, at);
    QString rest = TextAfter(Line, at);
    info.FormulaValue = TextBefore(rest, at);
    rest = TextAfter(rest, at);
    info.FormulaAngle = TextBefore(rest, at);
    info.FormulaDescription = TextAfter(rest, at);
    return info;
}

QString FuncNameOf(const QString& Line) {
    return TextBefore(Line, QLatin1Char('@'));
}

// Returns the first line with that name, or -1 if there is none.
qsizetype FindFunc(const QStringList& List, const QString& Name) {
    for (qsizetype i = 0; i < List.size(); ++i)
        if (FuncNameOf(List[i]) == Name) return i;
    return -1;
}

// Theirs is the starting point. Names in Base that are missing from Mine are removed; then each
// line of Mine that is not found verbatim in Base replaces the line of the same name or is
// appended. For example, Base {A@1}, Mine {A@2} and Theirs {A@1, B@3} merge to {A@2, B@3}.
QStringList MergeFuncLists(const QStringList& Base, const QStringList& Mine, const QStringList& Theirs) {
    QStringList result = Theirs;
    for (const QString& line : Base) {
        const QString name = FuncNameOf(line);
        if (FindFunc(Mine, name) < 0)
            if (const qsizetype i = FindFunc(result, name); i >= 0) result.removeAt(i);
    }
    for (const QString& line : Mine) {
        if (Base.contains(line)) continue;
        const qsizetype i = FindFunc(result, FuncNameOf(line));
        if (i >= 0)
            result[i] = line;
        else
            result.append(line);
    }
    return result;
}

// Every line, the last included, ends with CRLF; FuncListLines drops the resulting trailing empty
// line.
QString FuncListText(const QStringList& List) {
    QString text;
    for (const QString& line : List) text += line + QLatin1String("\r\n");
    return text;
}

// CRLF, a lone CR and LF all split lines. Only one trailing empty line is removed, so empty lines
// in the middle stay.
QStringList FuncListLines(const QString& Text) {
    QString text = Text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Each byte is XORed with the key byte at its index modulo the key length. XOR undoes itself, so
// UnscrambleFuncList repeats the same loop.
QString ScrambleFuncList(const QString& Text) {
    QByteArray bytes = Text.toUtf8();
    const std::size_t keyLength = std::strlen(FuncListKey);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ FuncListKey[static_cast<std::size_t>(i) % keyLength]);
    return QString::fromLatin1(bytes.toHex());
}

std::optional<QString> UnscrambleFuncList(const QString& Hex) {
    // Odd lengths and non-hex characters are rejected before decoding, so only text made entirely
    // of hex digit pairs is decoded.
    if (Hex.size() % 2 != 0) return std::nullopt;
    for (const QChar c : Hex) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return std::nullopt;
    }
    QByteArray bytes = QByteArray::fromHex(Hex.toLatin1());
    const std::size_t keyLength = std::strlen(FuncListKey);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ FuncListKey[static_cast<std::size_t>(i) % keyLength]);
    // A text that starts with U+FEFF keeps it: the decoder would take it for a byte-order mark and drop it.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    // Bytes that are not valid UTF-8 after the XOR yield nullopt instead of a text with
    // replacement characters.
    if (utf8.hasError()) return std::nullopt;
    return text;
}
