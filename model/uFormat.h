#pragma once
// Number and date-time rules that every layer shares: conversions of texts read from records, rounding,
// and the display formats. One implementation, so the loader, the views and the printouts agree.

#include "uGlobal.h"

#include <QLocale>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// Integer text: leading blanks, an optional sign, decimal digits, nothing else, within 32 bits.
bool TryParseInt(const char* Begin, const char* End, std::int32_t& Value);
// Real text: blanks around, an optional sign, digits with an optional decimal separator and fraction, an
// optional exponent. Out-of-range magnitudes fail; values too small to represent become zero.
bool TryParseReal(const char* Begin, const char* End, char DecimalSeparator, double& Value);

// Raise "'%s' is not a valid integer value" / "'%s' is not a valid floating point value" on failure.
std::int32_t StrToInt(const QString& Text);
double StrToFloat(const QString& Text, QChar DecimalSeparator = QLatin1Char('.'));

// Nearest integer, halves to the even neighbour; nullopt when the value is not finite or beyond 64 bits.
std::optional<std::int64_t> RoundHalfEven(double Value);

// Date-times as days since 1899-12-30; a time of day before that epoch counts backwards from the day.
bool TryEncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second, int MSec,
                       TDateTime& Value);
// Raises the date conversion error for an impossible date or time.
TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second, int MSec);
void DecodeDateTime(TDateTime Value, int& Year, int& Month, int& Day, int& Hour, int& Minute, int& Second,
                    int& MSec);
// The instant in whole milliseconds since 1899-12-30 00:00; exact for every value built from whole ms.
std::int64_t DateTimeToMSecs(TDateTime Value);
TDateTime MSecsToDateTime(std::int64_t MSecs);

// Pattern letters yyyy, yy, mm, dd, hh, nn, ss, zzz; "/" and ":" stand for the given separators.
QString FormatDateTime(const QString& Pattern, TDateTime Value, QChar DateSeparator, QChar TimeSeparator);
// The same with the locale's date and time separators.
QString FormatDateTime(const QString& Pattern, TDateTime Value, const QLocale& Locale = QLocale());

// Up to 15 significant digits, no trailing zeros, scientific notation for very large or small values.
QString FloatToStr(double Value, const QLocale& Locale = QLocale());
// At most Digits significant digits, no trailing zeros, in the general format's notation: the decimal form
// the user reads is rounded at its last kept digit, halves away from zero; negative zero is "0". With a
// Scale larger than the value, the digits are counted from the scale's first one: beside a fundamental of
// 70.7107, a harmonic of 3E-15 is 0.
QString RoundedFloatToStr(double Value, int Digits, const QLocale& Locale = QLocale(), double Scale = 0.0);

// "Округлять показания", program-wide (on by default): readings shown with at most ReadingDigits
// significant digits instead of the float noise of a·x + b. Screen and paper read it alike.
constexpr int ReadingDigits = 6;
bool RoundReadings();
void SetRoundReadings(bool Value);
// A reading written in the general format (the readout's Y, the time labels' values): rounded, or
// FloatToStr when the option is off.
QString ReadingToStr(double Value, const QLocale& Locale = QLocale());
// A reading written with a fixed pattern (the readout's "0.00"): rounded like the one above (its digits
// counted from Scale, see RoundedFloatToStr), or the pattern when the option is off.
QString ReadingToStr(double Value, const QString& Pattern, const QLocale& Locale, double Scale = 0.0);
// A time in ms: rounded to the whole microsecond the row times are kept in (never coarser, for a time of
// seconds keeps its microseconds), or FloatToStr when the option is off.
QString TimeReadingToStr(double Ms, const QLocale& Locale = QLocale());

// Patterns such as "0.00", "#,##0.##", "######0.0##": "0" a forced digit, "#" an optional one, "." the
// decimal separator, "," anywhere in the integer part turns on digit grouping; ";" separates the
// positive, negative and zero sections. The shortest decimal form that reads back as the value is what
// gets rounded, halves away from zero (1.005 gives "1.01"); more than 18 integer digits give the general
// format instead (1e300 is "1E300").
QString FormatFloat(const QString& Pattern, double Value, const QLocale& Locale = QLocale());
