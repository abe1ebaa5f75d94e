/*
 * Converts colours to and from the text of settings files. A colour is written as its name from
 * ColorNames when it has one, and otherwise as '$' and hexadecimal digits. Reading accepts those
 * names in any case, '$' or "0x" hexadecimal, or a plain decimal integer. ParseColorArray and
 * ColorArrayToString apply the same conversions to a separated list, with DefaultPalette as the
 * fallback for empty text.
 */
#include "uColors.h"

#include "uFormat.h"

#include <array>

namespace {

struct TColorName {
    TColor Color;
    const char* Name;
};

// The colour set of the settings files written by earlier versions; names are looked up in this order,
// so a colour with two names would be written with the first.
constexpr std::array<TColorName, 20> ColorNames{{
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
}};

// Green, blue, yellow, azure, lime, purple, maroon, navy, gold, teal.
const TColorArray DefaultPalette{clGreen,  clBlue,   clYellow, 0xFFFFF0, clLime,
                                 clPurple, clMaroon, clNavy,   0x00D7FF, clTeal};

// Accepts one to eight hex digits in either case: "ff" gives 255. Any other character fails and
// leaves Color untouched.
bool TryParseHex(QStringView Digits, TColor& Color) {
    if (Digits.isEmpty() || Digits.size() > 8) return false;
    TColor v = 0;
    for (const QChar c : Digits) {
        const char16_t d = c.toLower().unicode();
        if (d >= '0' && d <= '9')
            v = v * 16 + static_cast<TColor>(d - '0');
        else if (d >= 'a' && d <= 'f')
            v = v * 16 + static_cast<TColor>(d - 'a' + 10);
        else
            return false;
    }
    Color = v;
    return true;
}

} // namespace

// Scans ColorNames in order, so the first name listed for a colour wins.
bool ColorToIdent(TColor Color, QString& Ident) {
    for (const TColorName& n : ColorNames)
        if (n.Color == Color) {
            Ident = QLatin1String(n.Name);
            return true;
        }
    return false;
}

// Names match regardless of case: "CLRED" gives clRed.
bool IdentToColor(const QString& Ident, TColor& Color) {
    for (const TColorName& n : ColorNames)
        if (Ident.compare(QLatin1String(n.Name), Qt::CaseInsensitive) == 0) {
            Color = n.Color;
            return true;
        }
    return false;
}

// A colour with no name is written as '$' and eight upper-case hex digits, so 0xFFFFF0 becomes
// "$00FFFFF0", which TryStringToColor reads back.
QString ColorToString(TColor Color) {
    QString ident;
    if (ColorToIdent(Color, ident)) return ident;
    return QLatin1Char('$') + QStringLiteral("%1").arg(Color, 8, 16, QLatin1Char('0')).toUpper();
}

// Surrounding blanks are trimmed first. A colour name is tried before '$' hex, "0x" hex and
// finally a decimal integer.
bool TryStringToColor(const QString& Text, TColor& Color) {
    const QString t = Text.trimmed();
    if (t.isEmpty()) return false;
    if (IdentToColor(t, Color)) return true;
    if (t.startsWith(QLatin1Char('$'))) return TryParseHex(QStringView(t).mid(1), Color);
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return TryParseHex(QStringView(t).mid(2), Color);
    const QByteArray bytes = t.toLatin1();
    std::int32_t v = 0;
    if (!TryParseInt(bytes.constData(), bytes.constData() + bytes.size(), v)) return false;
    Color = static_cast<TColor>(v);
    return true;
}

const TColorArray& DefaultColorPalette() {
    return DefaultPalette;
}

// Empty Text gives the default palette. Otherwise each non-empty part is appended to what Array
// already holds, and a part that cannot be read becomes clBlue. An empty Sep takes the whole text
// as one part, and text made only of separators leaves Array as it was.
void ParseColorArray(const QString& Text, const QString& Sep, TColorArray& Array) {
    QStringList parts;
    if (!Text.isEmpty()) parts = Sep.isEmpty() ? QStringList{Text} : Text.split(Sep);
    if (parts.isEmpty()) {
        Array = DefaultPalette;
        return;
    }
    for (const QString& part : parts) {
        if (part.isEmpty()) continue;
        TColor c = clBlue;
        if (!TryStringToColor(part, c)) c = clBlue;
        Array.push_back(c);
    }
}

QString ColorArrayToString(const TColorArray& Array, const QString& Sep) {
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(Array.size()));
    for (const TColor c : Array) texts.append(ColorToString(c));
    return StringDynArrToString(texts, Sep);
}

QString StringDynArrToString(const QStringList& StringArr, const QString& Delim) {
    return StringArr.join(Delim);
}
