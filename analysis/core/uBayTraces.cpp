/*
 * Names, captions, units and input slots of each computed trace kind, and the per-sample values of
 * those traces from a bay's phasors. TTraceInputs holds the symmetrical components and powers of
 * one sample, formed once, so that ValueOf can serve several kinds from one set. TraceValue forms
 * only what its single kind needs. ComputeBayTraces works out the union of slots and inputs over
 * all requested kinds and reads the record in segments on worker threads. It fills one column per
 * kind, in the order of Kinds.
 */
#include "uBayTraces.h"

#include "uParallel.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>

namespace {

// Indexed by TTraceKind, so the order must match the enum; TraceKey, TraceFromKey and TraceCaption
// all rely on it.
const char* const Keys[TraceKindCount] = {"U1", "U2",  "3U0", "I1",  "I2",  "3I0", "P",
                                          "Q",  "ZAB", "ZBC", "ZCA", "ZAG", "ZBG", "ZCG"};

// Relies on the loop kinds being the last entries of the enum, from tkZAB on.
bool IsLoop(TTraceKind Kind) {
    return Kind >= tkZAB;
}
TLoop LoopOf(TTraceKind Kind) {
    // tkZAB maps to the first TLoop and so on, so the loop kinds must follow TLoop's order AB, BC,
    // CA, AG, BG, CG.
    return static_cast<TLoop>(Kind - tkZAB);
}

// The slots a trace reads.
std::vector<int> TraceSlots(const TBay& Bay, TTraceKind Kind) {
    switch (Kind) {
    case tkU1:
    case tkU2:
    case tk3U0:
        return {bsUa, bsUb, bsUc};
    case tk3I0:
        // With a residual channel, 3I0 reads it alone; otherwise it falls through to the three
        // phase currents it is summed from, as ValueOf does.
        if (Bay.Has(bsIn)) return {bsIn};
        [[fallthrough]];
    case tkI1:
    case tkI2:
        return {bsIa, bsIb, bsIc};
    case tkP:
    case tkQ:
        return {bsUa, bsUb, bsUc, bsIa, bsIb, bsIc};
    default:
        // Earth loops read different slots depending on whether the bay has a residual channel.
        return LoopSlots(Bay, LoopOf(Kind));
    }
}

} // namespace

QString TraceKey(TTraceKind Kind) {
    return QString::fromLatin1(Keys[Kind]);
}

std::optional<TTraceKind> TraceFromKey(const QString& Key) {
    // Ignores case and surrounding blanks, so " zab " gives tkZAB.
    for (int k = 0; k < TraceKindCount; ++k)
        if (Key.trimmed().compare(QLatin1String(Keys[k]), Qt::CaseInsensitive) == 0)
            return static_cast<TTraceKind>(k);
    return std::nullopt;
}

QString TraceCaption(TTraceKind Kind) {
    if (Kind == tkP || Kind == tkQ) return TraceKey(Kind);
    // For example, tkZAB gives "|Z AB|".
    if (IsLoop(Kind)) return QStringLiteral("|Z %1|").arg(LoopName(LoopOf(Kind)));
    return QLatin1Char('|') + TraceKey(Kind) + QLatin1Char('|');
}

QString TraceUnit(TTraceKind Kind) {
    // Relies on the enum order: voltages up to tk3U0, then currents up to tk3I0.
    if (Kind <= tk3U0) return QStringLiteral("В");
    if (Kind <= tk3I0) return QStringLiteral("А");
    if (Kind == tkP) return QStringLiteral("Вт");
    if (Kind == tkQ) return QStringLiteral("вар");
    return QStringLiteral("Ом");
}

TTraceUnit TraceUnitFor(TTraceKind Kind, double LargestAbs) {
    // Prefixes from 10^-3 on, the lowest and highest one usual for each quantity.
    static const char16_t* const prefixes[] = {u"м", u"", u"к", u"М", u"Г"};
    const bool power = Kind == tkP || Kind == tkQ;
    // These are index bounds into prefixes. Loops go from milli (0) to kilo (2), powers from the
    // bare unit (1) to giga (4), and voltages and currents from the bare unit to mega (3).
    const int lowest = IsLoop(Kind) ? 0 : 1, highest = power ? 4 : IsLoop(Kind) ? 2 : 3;
    int k = 1;
    if (std::isfinite(LargestAbs) && LargestAbs > 0)
        k = std::clamp(static_cast<int>(std::floor(std::log10(LargestAbs) / 3)) + 1, lowest, highest);
    const QString prefix = QString::fromUtf16(prefixes[k]);
    // The Divisor is 1000^(k−1) because index 1 is the bare unit: kilo gives 1000 and milli gives
    // 0.001.
    return {prefix + TraceUnit(Kind), std::pow(1000.0, k - 1)};
}

QString TraceName(TTraceKind Kind, const QString& Bay) {
    return TraceCaption(Kind) + QLatin1Char(' ') + Bay;
}

bool TraceAvailable(const TBay& Bay, TTraceKind Kind) {
    for (int s : TraceSlots(Bay, Kind))
        if (!Bay.Has(s)) return false;
    return true;
}

namespace {

// What the traces of one sample are made of, each formed once for all the traces that need it.
struct TTraceInputs {
    // ValueOf dereferences this without a check, so it must point at phasors that outlive the
    // inputs.
    const TBayPhasors* At = nullptr;
    TPhasor K0;
    // These stay empty when no requested kind needs them; a kind that reads an empty one then gets
    // no value.
    std::optional<TSequence> U, I;
    // Only element 3 is read below, for the three-phase P and Q.
    std::optional<std::array<TPower, 4>> Power;
};

TTraceInputs Inputs(const TBayPhasors& At, TPhasor K0, bool U, bool I, bool Power) {
    TTraceInputs in{&At, K0, std::nullopt, std::nullopt, std::nullopt};
    // Symmetrical is given the first slot of the three-phase group.
    if (U) in.U = Symmetrical(At, bsUa);
    if (I) in.I = Symmetrical(At, bsIa);
    if (Power) in.Power = BayPower(At);
    return in;
}

std::optional<double> ValueOf(TTraceKind Kind, const TTraceInputs& In) {
    const TBayPhasors& at = *In.At;
    switch (Kind) {
    case tkU1:
    case tkU2:
    case tk3U0:
    case tkI1:
    case tkI2: {
        // Kinds up to tk3U0 take the voltage components, and tkI1 and tkI2 the current ones; tk3I0
        // has its own case.
        const std::optional<TSequence>& s = Kind <= tk3U0 ? In.U : In.I;
        if (!s) return std::nullopt;
        // This gives 0 for U1 and I1, 1 for U2 and I2, and 2 for 3U0. The zero-sequence magnitude
        // is tripled, because 3U0 = 3·|X0|.
        const int k = (Kind - tkU1) % 3;
        return k == 0 ? std::abs(s->X1) : k == 1 ? std::abs(s->X2) : 3 * std::abs(s->X0);
    }
    case tk3I0:
        // A residual channel the bay has decides alone: when its sample has no value, the phase
        // sum is not used in its place.
        if (at.Given[bsIn]) return at.X[bsIn] ? std::optional(std::abs(*at.X[bsIn])) : std::nullopt;
        if (!at.X[bsIa] || !at.X[bsIb] || !at.X[bsIc]) return std::nullopt;
        return std::abs(*at.X[bsIa] + *at.X[bsIb] + *at.X[bsIc]);
    case tkP:
    case tkQ:
        if (!In.Power) return std::nullopt;
        return Kind == tkP ? (*In.Power)[3].P : (*In.Power)[3].Q;
    // Loop kinds give |U/IComp| with the given K0, and nothing when a channel has no value or the
    // compensated current is zero.
    default: {
        const std::optional<TLoopValues> values = LoopValues(at, LoopOf(Kind), In.K0);
        if (!values) return std::nullopt;
        const std::optional<TPhasor> z = LoopImpedance(*values);
        return z ? std::optional(std::abs(*z)) : std::nullopt;
    }
    }
}

} // namespace

std::optional<double> TraceValue(TTraceKind Kind, const TBayPhasors& At, TPhasor K0) {
    // Only the components this one kind reads are formed; tk3I0 and the loop kinds need none.
    return ValueOf(Kind,
                   Inputs(At, K0, Kind <= tk3U0, Kind == tkI1 || Kind == tkI2, Kind == tkP || Kind == tkQ));
}

bool ComputeBayTraces(const TBayReader& Reader, const std::vector<TTraceKind>& Kinds, TPhasor K0,
                      std::vector<TColumnBuffer<double>>& Out, const std::function<void()>& Tick,
                      const std::atomic<bool>* Cancel, int Threads) {
    const std::size_t rows = Reader.Rows();
    Out.clear();
    // One buffer of rows entries per kind, so Out[k] belongs to Kinds[k].
    for (std::size_t k = 0; k < Kinds.size(); ++k) Out.emplace_back(rows);
    std::vector<int> slots;
    // The union of slots every kind reads; each is read once per segment for all the kinds.
    for (TTraceKind kind : Kinds)
        for (int s : TraceSlots(Reader.Bay(), kind))
            if (std::find(slots.begin(), slots.end(), s) == slots.end()) slots.push_back(s);
    bool needU = false, needI = false, needPower = false;
    for (TTraceKind kind : Kinds) {
        needU = needU || kind <= tk3U0;
        needI = needI || kind == tkI1 || kind == tkI2;
        needPower = needPower || kind == tkP || kind == tkQ;
    }
    // Segments of 65536 rows are the units of parallel work, and the last one may be shorter. For
    // example, 150000 rows give 3 segments, the last of 18928 rows.
    constexpr std::size_t Segment = 1 << 16;
    const std::size_t segments = (rows + Segment - 1) / Segment;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    RunParallel(
        segments, Threads,
        [&](std::size_t t) {
            // Once cancelled, segments not yet started are skipped and their rows stay as the
            // buffers were made.
            if (Cancel && Cancel->load(std::memory_order_relaxed)) return;
            const std::size_t from = t * Segment, count = std::min(Segment, rows - from);
            // Each segment has its own buffers and phasor set, so workers share only the reader
            // and Out, in which each writes its own rows.
            std::vector<std::vector<TPhasor>> x(BaySlotCount);
            for (int s : slots) Reader.Phasors(s, from, count, x[static_cast<std::size_t>(s)]);
            TBayPhasors at;
            for (int s = 0; s < BaySlotCount; ++s)
                at.Given[static_cast<std::size_t>(s)] = Reader.Bay().Has(s);
            for (std::size_t i = 0; i < count; ++i) {
                for (int s : slots) {
                    const TPhasor v = x[static_cast<std::size_t>(s)][i];
                    // A NaN real part marks a sample with no value.
                    at.X[static_cast<std::size_t>(s)] =
                        std::isnan(v.real()) ? std::nullopt : std::optional(v);
                }
                const TTraceInputs in = Inputs(at, K0, needU, needI, needPower);
                for (std::size_t k = 0; k < Kinds.size(); ++k)
                    Out[k][from + i] = ValueOf(Kinds[k], in).value_or(nan);
            }
        },
        Tick);
    // Checked again after all segments, so a cancel that arrives during the last ones still
    // returns false.
    return !(Cancel && Cancel->load());
}
