#pragma once
// Bays ("Присоединения"): the channels of one line or transformer side, three phase voltages, three phase
// currents and a residual current, any of them absent, with the line data that fault location needs.
// Found in a record's configuration, corrected by the user and kept in the record's template file.

#include "uComTradeFile.h"
#include "uGlobal.h"

#include <QString>
#include <QStringList>

#include <array>
#include <complex>
#include <optional>
#include <vector>

class TIniFile;

using TPhasor = std::complex<double>;

// The channel places of a bay; bsIn is the residual current 3I0.
enum TBaySlot : int { bsUa, bsUb, bsUc, bsIa, bsIb, bsIc, bsIn };
constexpr int BaySlotCount = 7;
// "Ua", "Ub", "Uc", "Ia", "Ib", "Ic", "3I0".
QString BaySlotName(int Slot);

// Which side of the instrument transformers the values are brought to: as each channel was recorded, or
// all to the primary or all to the secondary side.
enum class TSide { Recorded, Primary, Secondary };

struct TLineData {
    // Kilometres; 0 when not given.
    double Length = 0.0;
    // Whole-line positive- and zero-sequence impedances in ohms.
    std::optional<TPhasor> Z1, Z0;
    // The earth-return factor when the user gives it; else it follows from Z1 and Z0.
    std::optional<TPhasor> K0;
    bool operator==(const TLineData&) const = default;
};

struct TBay {
    QString Name;
    // Index into the record's analog channels by slot; -1 for none.
    std::array<int, BaySlotCount> Chanel{-1, -1, -1, -1, -1, -1, -1};
    TLineData Line;
    TSide Side = TSide::Recorded;
    // The bay's computed traces kept in the template (TraceKey names, in the order they were made).
    QStringList Charts;
    bool operator==(const TBay&) const = default;

    bool Has(int Slot) const { return Chanel[static_cast<std::size_t>(Slot)] >= 0; }
    // Length and Z1 are given, so the distance can be told.
    bool HasLine() const { return Line.Length > 0 && Line.Z1.has_value(); }
};

// What a channel's unit says: a voltage, a current or something else, and the factor to volts or amperes.
enum class TQuantity { Other, Voltage, Current };
struct TUnit {
    TQuantity Kind = TQuantity::Other;
    double Scale = 1.0;
};
// V, kV, MV, mV and A, kA, mA in Latin or Cyrillic letters (prefix k/K/к/К, M/М, m/м), and the unit
// spelled out (volt, amps, ampere, вольт, ампер); any other unit is no voltage or current, at scale 1.
TUnit UnitOf(const QString& uu);

// The factor that brings a channel's values to volts or amperes on Side: its unit's scale, times
// primary/secondory for a channel recorded on the secondary side brought to the primary one (and the
// inverse), and no ratio when either is 0.
double ChannelFactor(const TAnalog& Channel, TSide Side);

// The bay slot a channel takes by its unit (voltage or current) and its phase: from ph (A/B/C, L1/L2/L3,
// R/S/T, Cyrillic А/В/С, N or 0 for the residual), else from its name ("IA", "Ua", "IL1", "3I0"); -1 for a
// channel of no slot.
int ChannelSlot(const TAnalog& Channel);

// The bays of a record as found from its channels: grouped by ccbm (else by the name without its phase
// and quantity letters), phase from ph (A/B/C, L1/L2/L3, R/S/T, Cyrillic А/В/С, N or 0 for the residual)
// or else from the name's last letter, voltage or current from the unit. Reserve channels take no part.
std::vector<TBay> FindBays(const TCfgFile& Cfg);

// The template file's section of the bays.
extern const QString BaysSection;
// The bays kept in Ini, their channels looked up by name in Cfg (a name the record lacks leaves the
// slot empty); nothing when Ini has no bays section.
std::optional<std::vector<TBay>> LoadBays(const TIniFile& Ini, const TCfgFile& Cfg);
// Rewrites the bays section. Raises the store's write error.
void SaveBays(TIniFile& Ini, const TCfgFile& Cfg, const std::vector<TBay>& Bays);
// The record's bays as the program shows them: those kept in its template file (BasePath is the record's
// path without extension), else the ones found. Encoding: the one the record was read with; a template
// written for another one is not read (its names are not the record's).
std::vector<TBay> RecordBays(const TCfgFile& Cfg, const QString& BasePath,
                             std::optional<TEncoding> Encoding = std::nullopt);
