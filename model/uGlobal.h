#pragma once
// The recording model: what a COMTRADE configuration file says about one record.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <limits>
#include <vector>

// A failure that carries the Russian message shown to the user.
class Exception : public std::exception {
public:
    explicit Exception(QString Message);
    const QString& Message() const { return fMessage; }
    const char* what() const noexcept override { return fUtf8.constData(); }

private:
    QString fMessage;
    QByteArray fUtf8;
};

// A failure whose message was already shown, or an operation the user cancelled: report nothing.
class EAbort : public Exception {
public:
    EAbort() : Exception(QString()) {}
};

// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

enum class TPS : std::uint8_t { P, S };

struct TAnalog {
    std::uint32_t An = 0;
    QString ch_id;
    QString ph;
    QString ccbm;
    QString uu;
    double a = 0.0;
    double b = 0.0;
    double skew = 0.0;
    std::int32_t min = 0;
    std::int32_t max = 0;
    double primary = 1.0;
    double secondory = 1.0;
    TPS PS = TPS::P;
    bool ReservChanel = false;
    // Extended reading: the valid range as the file writes it when that is a real number (min and max then
    // hold it rounded inwards, for whole raw values); NaN when min and max are the range.
    double RealMin = std::numeric_limits<double>::quiet_NaN();
    double RealMax = std::numeric_limits<double>::quiet_NaN();
};

struct TDigital {
    std::uint32_t Dn = 0;
    QString ch_id;
    QString ph;
    QString ccbm;
    bool y = false;
    bool ReservChanel = false;
};

// Data file types of extended reading: text rows, or rows of 16-bit, 32-bit or 32-bit real values.
enum class TDataType : std::uint8_t { ASCII, BINARY, BINARY32, FLOAT32 };

// One sampling-rate line: samples per second up to the sample numbered endsamp.
struct TRate {
    double samp = 0.0;
    std::uint32_t endsamp = 0;
};

class TCfgFile {
public:
    QString LastError;
    QString station_name;
    QString rec_dev_id;
    std::uint16_t rev_year = 0;
    std::uint32_t TT = 0;
    std::uint16_t a = 0;
    std::uint16_t D = 0;
    std::vector<TAnalog> AnalogChenel;
    std::vector<TDigital> DigitalChanal;
    double freq = 0.0;
    std::uint16_t nrates = 0;
    double samp = 0.0;
    std::uint32_t endsamp = 0;
    TDateTime dt_First = 0.0;
    TDateTime dt_Trigger = 0.0;
    QString ft;
    double timemult = 1.0;

    // Filled by extended reading only, which reads the revisions 1991 to 2013 as written in practice.
    bool Extended = false;
    // Every rate line in file order (with nrates 0 the one line that follows); samp and endsamp above
    // are the first rate and the last endsamp.
    std::vector<TRate> rates;
    TDataType DataType = TDataType::ASCII;
    // Microseconds from the first sample to the trigger, from the whole fractions the dates give.
    std::int64_t TriggerOffsetUs = 0;
    // The 2013 revision's time code, local code, time quality and leap second lines, kept as written.
    QString time_code, local_code, tmq_code, leapsec;
    // The reading report: one line per departure from the format that extended reading tolerated, in the
    // order met (the files, the configuration, the data rows); empty for a record read as written.
    QStringList Tolerated;

    // Fills the record from the lines of a configuration file. A format refusal returns false with the
    // reason in LastError; a malformed value raises Exception. Reals use "." as the decimal separator.
    // Extended: the lenient reading of every revision; ft and rev_year are then kept as written, and what
    // was tolerated is added to Tolerated with line numbers counted from FirstLine (the number of List's
    // first line in its file).
    bool LoadFromFile(const QStringList& List, bool Extended = false, int FirstLine = 1);

private:
    bool LoadExtended(QStringList List, int FirstLine);
};

// Reads one "dd/mm/yyyy,hh:mm:ss.ssssss" line (month first when the second number exceeds 12).
TDateTime ParseCfgDateTime(const QString& Line);

// True for a reserve channel: a name in square brackets.
bool IsReserveName(const QString& ch_id);
// A digital channel is drawn as a strip unless its name, without surrounding blanks, starts with "[" and
// ends with "]"; the data rows may hold any number for a channel without one.
bool HasDigitalStrip(const QString& ch_id);

// Separator helpers shared by every reader of our text records. A missing separator gives an empty first
// part and leaves the rest whole.
bool StrContains(const QString& Text, QChar Sep);
QString TextBefore(const QString& Text, QChar Sep);
QString TextAfter(const QString& Text, QChar Sep);
void CutFirstToken(QString& Text, QChar Sep, QString& Token);
