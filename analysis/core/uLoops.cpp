/*
 * Forms fault-loop voltages and currents from a bay's phasors, and derives impedances, the fault
 * type and the fault distance from them. Phase-to-phase loops in LoopValues use voltage and
 * current differences, while earth loops compensate the phase current with K0 times the residual.
 * FirstPickup scans for the first phase current above twice its value at the start. RecordFault
 * takes that instant and compares one period after it against one period before for the fault type
 * and both distance methods. LoopTrajectories samples loop impedances over a range for charts,
 * reading only the slots the loops need.
 */
#include "uLoops.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The phase slots (voltage, current) of a loop's first and second phase.
int FirstPhase(TLoop Loop) {
    // AB and AG give 0, BC and BG give 1, and CA and CG give 2: offsets from bsUa or bsIa.
    return Loop == lpAB || Loop == lpAG ? 0 : Loop == lpBC || Loop == lpBG ? 1 : 2;
}
int SecondPhase(TLoop Loop) {
    // Meaningful only for phase-to-phase loops; CA's second phase is A.
    return Loop == lpAB ? 1 : Loop == lpBC ? 2 : 0;
}
bool EarthLoop(TLoop Loop) {
    return Loop >= lpAG;
}

// The number of rows FirstPickup and LoopTrajectories read at once.
constexpr std::size_t Chunk = 4096;

} // namespace

QString LoopName(TLoop Loop) {
    // The order must match TLoop and the trace kinds from tkZAB.
    static const char* const names[LoopCount] = {"AB", "BC", "CA", "AG", "BG", "CG"};
    return QString::fromLatin1(names[Loop]);
}

std::optional<TLoop> LoopFromName(const QString& Name) {
    for (int l = 0; l < LoopCount; ++l)
        if (LoopName(static_cast<TLoop>(l)).compare(Name.trimmed(), Qt::CaseInsensitive) == 0)
            return static_cast<TLoop>(l);
    return std::nullopt;
}

std::vector<int> LoopSlots(const TBay& Bay, TLoop Loop) {
    const int a = FirstPhase(Loop);
    if (!EarthLoop(Loop)) {
        const int b = SecondPhase(Loop);
        return {bsUa + a, bsUa + b, bsIa + a, bsIa + b};
    }
    if (Bay.Has(bsIn)) return {bsUa + a, bsIa + a, bsIn};
    // Without a residual channel an earth loop reads all three currents, its own phase among them.
    return {bsUa + a, bsIa, bsIb, bsIc};
}

TPhasor K0Of(const TLineData& Line) {
    if (Line.K0) return *Line.K0;
    // K0 = (Z0 − Z1)/(3·Z1), so Z1 = 1j Ω and Z0 = 4j Ω give 3j/3j = 1. The result is zero when
    // neither K0 nor both impedances are given, or when Z1 is zero.
    if (Line.Z1 && Line.Z0 && *Line.Z1 != TPhasor()) return (*Line.Z0 - *Line.Z1) / (3.0 * *Line.Z1);
    return {};
}

std::optional<TLoopValues> LoopValues(const TBayPhasors& At, TLoop Loop, TPhasor K0) {
    auto x = [&At](int Slot) { return At.X[static_cast<std::size_t>(Slot)]; };
    const int a = FirstPhase(Loop);
    const auto ua = x(bsUa + a), ia = x(bsIa + a);
    if (!ua || !ia) return std::nullopt;
    if (!EarthLoop(Loop)) {
        const int b = SecondPhase(Loop);
        const auto ub = x(bsUa + b), ib = x(bsIa + b);
        if (!ub || !ib) return std::nullopt;
        const TPhasor i = *ia - *ib;
        return TLoopValues{*ua - *ub, i, i};
    }
    TPhasor residual;
    // A residual channel the bay has decides alone, even when it has no value at this sample.
    if (At.Given[bsIn]) {
        if (!x(bsIn)) return std::nullopt;
        residual = *x(bsIn);
    } else {
        if (!x(bsIa) || !x(bsIb) || !x(bsIc)) return std::nullopt;
        residual = *x(bsIa) + *x(bsIb) + *x(bsIc);
    }
    return TLoopValues{*ua, *ia, *ia + K0 * residual};
}

std::optional<TPhasor> LoopImpedance(const TLoopValues& Values) {
    // A zero compensated current, or a quotient that overflows, gives nothing rather than an
    // infinite impedance.
    if (Values.IComp == TPhasor()) return std::nullopt;
    const TPhasor z = Values.U / Values.IComp;
    if (!std::isfinite(z.real()) || !std::isfinite(z.imag())) return std::nullopt;
    return z;
}

std::optional<double> ReactanceDistance(TPhasor Z, TPhasor Z1) {
    // This is the fraction of the line: X = 2 Ω against X1 = 8 Ω gives 0.25, or 25 %.
    if (Z1.imag() == 0) return std::nullopt;
    return Z.imag() / Z1.imag();
}

std::optional<double> TakagiDistance(const TLoopValues& Fault, const TLoopValues& PreFault, TPhasor Z1) {
    // Uses the change of loop current from pre-fault, conjugated: m = Im(U·Δ*) / Im(Z1·IComp·Δ*).
    const TPhasor delta = std::conj(Fault.I - PreFault.I);
    const double denominator = (Z1 * Fault.IComp * delta).imag();
    if (denominator == 0) return std::nullopt;
    const double m = (Fault.U * delta).imag() / denominator;
    if (!std::isfinite(m)) return std::nullopt;
    return m;
}

QString TFaultType::Name() const {
    const int phases = int(A) + int(B) + int(C);
    // No phases, or one phase without earth, gives no name.
    if (phases == 0 || (phases == 1 && !Earth)) return {};
    QString name;
    // A and C alone read "CA", as the loop name does; three phases give "ABC".
    if (phases == 2 && A && C)
        name = QStringLiteral("CA");
    else {
        if (A) name += QLatin1Char('A');
        if (B) name += QLatin1Char('B');
        if (C) name += QLatin1Char('C');
    }
    if (Earth) name += QLatin1Char('G');
    return name;
}

std::optional<TLoop> TFaultType::Loop() const {
    const int phases = int(A) + int(B) + int(C);
    if (phases == 1) {
        if (!Earth) return std::nullopt;
        // A single phase with earth takes that phase's earth loop.
        return A ? lpAG : B ? lpBG : lpCG;
    }
    if (phases >= 2) {
        // Two or three phases take a phase-to-phase loop, AB first, so both ABC and ABG use AB.
        if (A && B) return lpAB;
        if (B && C) return lpBC;
        return lpCA;
    }
    return std::nullopt;
}

std::optional<TFaultType> FaultTypeAt(const TBayPhasors& At, const TBayPhasors& PreFault) {
    bool rose[3] = {false, false, false};
    double largest = 0;
    for (int k = 0; k < 3; ++k) {
        const auto& now = At.X[static_cast<std::size_t>(bsIa + k)];
        const auto& before = PreFault.X[static_cast<std::size_t>(bsIa + k)];
        if (!now) continue;
        largest = std::max(largest, std::abs(*now));
        // A phase has risen when its magnitude is more than twice its pre-fault one. Without a
        // pre-fault value it never rises, though it still counts toward largest.
        rose[k] = before && std::abs(*now) > 2 * std::abs(*before);
    }
    if (!rose[0] && !rose[1] && !rose[2]) return std::nullopt;
    std::optional<TPhasor> residual;
    if (At.Given[bsIn])
        residual = At.X[bsIn];
    else if (At.X[bsIa] && At.X[bsIb] && At.X[bsIc])
        residual = *At.X[bsIa] + *At.X[bsIb] + *At.X[bsIc];
    TFaultType type;
    type.A = rose[0];
    type.B = rose[1];
    type.C = rose[2];
    // Earth is involved when the residual exceeds 10 % of the largest phase current: with 500 A,
    // over 50 A. A residual channel with no value here means no earth.
    type.Earth = residual && std::abs(*residual) > 0.1 * largest;
    return type;
}

std::optional<std::size_t> FirstPickup(const TBayReader& Reader, std::size_t From) {
    std::vector<int> slots;
    std::vector<double> limit;
    for (int s = bsIa; s <= bsIc; ++s) {
        const TCurrentCalc* calc = Reader.Calc(s);
        double angle;
        // Each phase's value at From sets its limit; phases with no kernel or no value there are
        // left out.
        const std::optional<double> before = calc ? calc->CalcCurrent1(From, angle) : std::nullopt;
        if (!before) continue;
        slots.push_back(s);
        limit.push_back(2 * *before);
    }
    if (slots.empty()) return std::nullopt;
    std::vector<TPhasor> x;
    for (std::size_t from = From; from < Reader.Rows(); from += Chunk) {
        const std::size_t count = std::min(Chunk, Reader.Rows() - from);
        // The variable first only shrinks, so each later slot looks only before the earliest
        // crossing found so far in the chunk.
        std::size_t first = count;
        for (std::size_t k = 0; k < slots.size(); ++k) {
            Reader.Phasors(slots[k], from, count, x);
            // Compared in the kernel's own units: the factor scales both sides alike.
            for (std::size_t i = 0; i < first; ++i)
                if (std::abs(x[i]) > limit[k] * Reader.Factor(slots[k])) {
                    first = i;
                    break;
                }
        }
        if (first < count) return from + first;
    }
    return std::nullopt;
}

std::optional<std::size_t> PreFaultSample(const TBayReader& Reader) {
    const std::optional<std::size_t> pickup = FirstPickup(Reader);
    if (!pickup) return std::nullopt;
    const std::size_t n = Reader.PeriodAt(*pickup);
    // Needs a full period before pickup; n = 0 means the period is unknown.
    if (n == 0 || *pickup < n) return std::nullopt;
    return *pickup - n;
}

std::vector<std::vector<TTrajectoryPoint>> LoopTrajectories(const TBayReader& Reader,
                                                            const std::vector<TLoop>& Loops, TPhasor K0,
                                                            std::size_t From, std::size_t To,
                                                            std::size_t MaxPoints) {
    std::vector<std::vector<TTrajectoryPoint>> points(Loops.size());
    // Returns empty lists when there is nothing to read; otherwise To is clamped to the last row.
    if (Reader.Rows() == 0 || From > To || From >= Reader.Rows()) return points;
    To = std::min(To, Reader.Rows() - 1);
    const std::size_t span = To - From + 1;
    const std::size_t stride =
        MaxPoints == 0 ? 1 : std::max<std::size_t>(1, (span + MaxPoints - 1) / MaxPoints);
    // Every channel the loops read, each read once for all of them.
    std::vector<int> slots;
    for (TLoop loop : Loops)
        for (int s : LoopSlots(Reader.Bay(), loop))
            if (std::find(slots.begin(), slots.end(), s) == slots.end()) slots.push_back(s);
    TBayPhasors at;
    for (int s = 0; s < BaySlotCount; ++s) at.Given[static_cast<std::size_t>(s)] = Reader.Bay().Has(s);
    // The period in microseconds, 20000 µs at 50 Hz. With frequency 0 only the first point gets a
    // dot.
    const double period = Reader.Frequency() > 0 ? 1e6 / Reader.Frequency() : 0.0;
    const TTimeView time = Reader.Time();
    std::optional<std::int64_t> lastDot;
    auto add = [&](std::size_t Index) {
        TTrajectoryPoint p;
        p.Index = Index;
        // A little short of a period still counts, so rounding never skips a dot.
        if (!lastDot || (period > 0 && static_cast<double>(time.Us(Index) - *lastDot) >= period * 0.999)) {
            p.Dot = true;
            lastDot = time.Us(Index);
        }
        // Index and Dot are shared by all loops, and Z is set per loop.
        for (std::size_t l = 0; l < Loops.size(); ++l) {
            const auto values = LoopValues(at, Loops[l], K0);
            p.Z = values ? LoopImpedance(*values) : std::nullopt;
            points[l].push_back(p);
        }
    };
    for (auto& p : points) p.reserve(span / stride + 2);
    // Stride 1 reads whole chunks through Phasors; larger strides fetch single samples with
    // Phasor.
    if (stride == 1) {
        // Every sample: the kernel's sums slide from one to the next.
        std::vector<std::vector<TPhasor>> x(BaySlotCount);
        for (std::size_t from = From; from <= To; from += Chunk) {
            const std::size_t count = std::min(Chunk, To + 1 - from);
            for (int s : slots) Reader.Phasors(s, from, count, x[static_cast<std::size_t>(s)]);
            for (std::size_t i = 0; i < count; ++i) {
                for (int s : slots) {
                    const TPhasor v = x[static_cast<std::size_t>(s)][i];
                    at.X[static_cast<std::size_t>(s)] =
                        std::isnan(v.real()) ? std::nullopt : std::optional(v);
                }
                add(from + i);
            }
        }
        return points;
    }
    for (std::size_t i = From;; i += stride) {
        // Clamping makes To always the last point, even when the stride steps past it.
        const std::size_t index = std::min(i, To);
        for (int s : slots) at.X[static_cast<std::size_t>(s)] = Reader.Phasor(s, index);
        add(index);
        if (index == To) break;
    }
    return points;
}

std::vector<TTrajectoryPoint> LoopTrajectory(const TBayReader& Reader, TLoop Loop, TPhasor K0,
                                             std::size_t From, std::size_t To, std::size_t MaxPoints) {
    return std::move(LoopTrajectories(Reader, {Loop}, K0, From, To, MaxPoints).front());
}

std::optional<std::size_t> FirstEntry(const std::vector<TTrajectoryPoint>& Points,
                                      const std::function<bool(double R, double X)>& Inside) {
    for (std::size_t k = 0; k < Points.size(); ++k)
        if (Points[k].Z && Inside(Points[k].Z->real(), Points[k].Z->imag())) return k;
    return std::nullopt;
}

bool InsideOutline(const std::vector<QPointF>& Points, double R, double X) {
    bool inside = false;
    for (std::size_t i = 0, j = Points.size() - 1; i < Points.size(); j = i++) {
        const QPointF& a = Points[i];
        const QPointF& b = Points[j];
        // Ray casting: each edge from vertex j to i that a horizontal ray from (R, X) crosses
        // toward larger R flips inside.
        if ((a.y() > X) != (b.y() > X) && R < (b.x() - a.x()) * (X - a.y()) / (b.y() - a.y()) + a.x())
            inside = !inside;
    }
    return inside;
}

TFaultReport RecordFault(const TCfgFile& Cfg, const TSampleStore& Store, const QString& BasePath,
                         std::optional<TEncoding> Encoding) {
    return RecordFault(Cfg, Store, RecordBays(Cfg, BasePath, Encoding));
}

TFaultReport RecordFault(const TCfgFile& Cfg, const TSampleStore& Store, const std::vector<TBay>& Bays) {
    // The first bay with line data is chosen, else the first with any phase current; with neither
    // the report stays not found.
    auto bay = std::find_if(Bays.begin(), Bays.end(), [](const TBay& b) { return b.HasLine(); });
    if (bay == Bays.end())
        bay = std::find_if(Bays.begin(), Bays.end(),
                           [](const TBay& b) { return b.Has(bsIa) || b.Has(bsIb) || b.Has(bsIc); });
    TFaultReport report;
    if (bay == Bays.end()) return report;
    report.Bay = bay->Name;
    const TBayReader reader(Cfg, Store, *bay, bay->Side);
    const std::optional<std::size_t> pickup = FirstPickup(reader);
    if (!pickup) return report;
    const std::size_t n = reader.PeriodAt(*pickup);
    report.Found = true;
    // The fault sample lies one period after pickup, clamped to the last row; with n = 0 it is the
    // pickup itself.
    report.Index = std::min(*pickup + n, reader.Rows() - 1);
    report.TimeMs = Store.Time[report.Index] / 1000.0;
    const bool havePre = n > 0 && *pickup >= n;
    // The pre-fault sample lies one period before pickup when there is room, else it is sample 0
    // and the Takagi method is skipped.
    report.PreFault = havePre ? *pickup - n : 0;
    const TBayPhasors at = reader.At(report.Index);
    const TBayPhasors pre = reader.At(report.PreFault);
    const std::optional<TFaultType> type = FaultTypeAt(at, pre);
    if (!type) return report;
    report.Type = type->Name();
    report.Loop = type->Loop();
    // Distances need a loop and the line's length and Z1.
    if (!report.Loop || !bay->HasLine()) return report;
    const TPhasor k0 = K0Of(bay->Line);
    const TPhasor z1 = *bay->Line.Z1;
    const std::optional<TLoopValues> values = LoopValues(at, *report.Loop, k0);
    if (!values) return report;
    report.Z = LoopImpedance(*values);
    const double length = bay->Line.Length;
    if (report.Z)
        if (const std::optional<double> m = ReactanceDistance(*report.Z, z1)) {
            // Distance in kilometres is m times the line length; the percentage is of the whole
            // line.
            report.ReactanceKm = *m * length;
            report.ReactancePercent = 100 * *m;
        }
    if (havePre)
        if (const std::optional<TLoopValues> before = LoopValues(pre, *report.Loop, k0))
            if (const std::optional<double> m = TakagiDistance(*values, *before, z1)) {
                report.TakagiKm = *m * length;
                report.TakagiPercent = 100 * *m;
            }
    return report;
}
