#pragma once
// Colours as the settings file and the template files keep them: 32-bit values 00BBGGRR (red in the
// lowest byte), written as a standard colour name or "$" + eight hexadecimal digits.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

using TColor = std::uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;

using TColorArray = std::vector<TColor>;

// The standard name of a colour ("clRed"), or false when the colour has none.
bool ColorToIdent(TColor Color, QString& Ident);
// A standard name, compared case-insensitively.
bool IdentToColor(const QString& Ident, TColor& Color);

// The name when the colour has one, else "$" + eight upper-case hexadecimal digits.
QString ColorToString(TColor Color);
// A name, a decimal number (negative ones keep their 32 bits) or "$" / "0x" hexadecimal; blanks around
// are ignored. False for anything else.
bool TryStringToColor(const QString& Text, TColor& Color);

// The ten colours used for a palette whose stored text is empty.
const TColorArray& DefaultColorPalette();

// Appends the colours of Text, split at Sep, to Array. Text without parts gives the default palette;
// empty parts are skipped; an unreadable part gives blue.
void ParseColorArray(const QString& Text, const QString& Sep, TColorArray& Array);
// Colour texts joined with Sep (a palette's stored text with "|").
QString ColorArrayToString(const TColorArray& Array, const QString& Sep = QStringLiteral("|"));

// The elements in order, each followed by Delim, then the last Delim removed; no elements give "".
QString StringDynArrToString(const QStringList& StringArr, const QString& Delim);
