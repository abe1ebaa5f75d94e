#pragma once
// The fault loops of a bay: their impedances with the earth-return factor k0, the fault location by the
// reactance and the Takagi methods, the fault type, the pickup, the impedance trajectory over a time
// span, and a record's fault told in one call.

#include "uPhasors.h"

#include <QPointF>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

enum TLoop : int { lpAB, lpBC, lpCA, lpAG, lpBG, lpCG };
constexpr int LoopCount = 6;
// "AB", "BC", "CA", "AG", "BG", "CG".
QString LoopName(TLoop Loop);
std::optional<TLoop> LoopFromName(const QString& Name);
// The slots a loop reads: a phase-to-phase loop its two voltages and currents; an earth loop its voltage,
// its current and the residual channel, or without one the three phase currents.
std::vector<int> LoopSlots(const TBay& Bay, TLoop Loop);

// k0 as given, else (Z0 − Z1)/(3·Z1) from the line's impedances, else 0.
TPhasor K0Of(const TLineData& Line);

// One loop at a sample: U the loop voltage (Ua − Ub, or Ua), I the loop current without compensation
// (Ia − Ib, or Ia) and IComp with it (Ia + k0·3I0 for an earth loop, I for a phase-to-phase one); 3I0 is
// the residual channel when the bay has one, else Ia + Ib + Ic.
struct TLoopValues {
    TPhasor U, I, IComp;
};
// Nothing when one of the loop's channels has no value.
std::optional<TLoopValues> LoopValues(const TBayPhasors& At, TLoop Loop, TPhasor K0);
// U / IComp in ohms; nothing when the current is zero.
std::optional<TPhasor> LoopImpedance(const TLoopValues& Values);

// The per-unit distance m: reactance method Im Z_loop / Im Z1 (Z1 of the whole line).
std::optional<double> ReactanceDistance(TPhasor Z, TPhasor Z1);
// Takagi with the pre-fault loop values: ΔI = I − I_pre, m = Im(U·conj ΔI) / Im(Z1·IComp·conj ΔI).
std::optional<double> TakagiDistance(const TLoopValues& Fault, const TLoopValues& PreFault, TPhasor Z1);

// The fault type at a sample: the phases whose current rose above twice its pre-fault RMS, with earth
// when |3I0| exceeds a tenth of the largest phase current. A hint for the user, never used by the numbers.
struct TFaultType {
    bool A = false, B = false, C = false, Earth = false;
    // "AG", "BC", "BCG", "ABC" …; empty when no loop is closed.
    QString Name() const;
    // The loop to measure: the earth loop of a single phase, the first phase-to-phase loop of two or three.
    std::optional<TLoop> Loop() const;
};
std::optional<TFaultType> FaultTypeAt(const TBayPhasors& At, const TBayPhasors& PreFault);

// The first sample from From on whose phase current (any of the bay's) rose above twice its value at
// sample From; nothing when none does.
std::optional<std::size_t> FirstPickup(const TBayReader& Reader, std::size_t From = 0);
// The pre-fault sample: one period before the first pickup; nothing without a pickup or a period before it.
std::optional<std::size_t> PreFaultSample(const TBayReader& Reader);

// The impedance trajectory of a loop over the samples [From, To]: at most about MaxPoints samples (every
// sample when the span holds fewer), a dot at the first point of every period.
struct TTrajectoryPoint {
    std::size_t Index = 0;
    std::optional<TPhasor> Z;
    bool Dot = false;
};
std::vector<TTrajectoryPoint> LoopTrajectory(const TBayReader& Reader, TLoop Loop, TPhasor K0,
                                             std::size_t From, std::size_t To, std::size_t MaxPoints = 0);
// The trajectories of several loops over the same samples, each channel read once for all.
std::vector<std::vector<TTrajectoryPoint>> LoopTrajectories(const TBayReader& Reader,
                                                            const std::vector<TLoop>& Loops, TPhasor K0,
                                                            std::size_t From, std::size_t To,
                                                            std::size_t MaxPoints = 0);
// The first point of a trajectory inside a characteristic; nothing when none is.
std::optional<std::size_t> FirstEntry(const std::vector<TTrajectoryPoint>& Points,
                                      const std::function<bool(double R, double X)>& Inside);

// Whether (R, X) lies inside the closed outline through Points (the last joined to the first), by the
// even-odd rule: the characteristic as drawn (its points ray by ray) or the outline of the user's table.
bool InsideOutline(const std::vector<QPointF>& Points, double R, double X);

// A record's fault as batch work tells it: in the first bay with line data (length and Z1) of the
// record's bays (RecordBays), else in the first bay with a phase current, at one period after the first
// pickup, with the pre-fault sample one period before it: the fault type, its loop and, with line data,
// the loop impedance and the distance by both methods.
struct TFaultReport {
    // Empty when the record has no bay with a phase current.
    QString Bay;
    // A pickup was found; the rest is empty otherwise.
    bool Found = false;
    std::size_t Index = 0;
    double TimeMs = 0.0;
    std::size_t PreFault = 0;
    QString Type;
    std::optional<TLoop> Loop;
    std::optional<TPhasor> Z;
    std::optional<double> ReactanceKm, ReactancePercent, TakagiKm, TakagiPercent;
};
// Encoding: the one the record was read with (RecordBays).
TFaultReport RecordFault(const TCfgFile& Cfg, const TSampleStore& Store, const QString& BasePath,
                         std::optional<TEncoding> Encoding = std::nullopt);
// The same for given bays.
TFaultReport RecordFault(const TCfgFile& Cfg, const TSampleStore& Store, const std::vector<TBay>& Bays);
