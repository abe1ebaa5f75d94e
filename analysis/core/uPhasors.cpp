/*
 * Turns a bay's channel measurements into phasors and derives sequence components and power from
 * them. TBayReader builds one measurement kernel per slot whose channel exists in both the sample
 * store and the configuration, together with that channel's scale factor. Phasor and At read
 * single samples, while Phasors fills a whole span from the kernel's fundamental parts.
 * Symmetrical and BayPower then work only on the TBayPhasors values that At produces, so a slot
 * without a value stops the calculation rather than counting as zero.
 */
#include "uPhasors.h"

#include "uCmplx.h"

#include <cmath>
#include <limits>

namespace {

// a = e^{j120°}, a² = e^{j240°}.
const TPhasor OpA(-0.5, 0.86602540378443864676);
const TPhasor OpA2(-0.5, -0.86602540378443864676);

} // namespace

TPhasor PhasorOf(double Current1, double Angle) {
    // A zero fundamental has no angle, so it yields the zero phasor rather than a cosine of the
    // marker value.
    if (Angle == NoAngle) return {};
    return {Current1 * std::cos(Angle * DegToRad), Current1 * std::sin(Angle * DegToRad)};
}

TPhasor PhasorFromParts(double A, double B) {
    // The parts are at √2 times the RMS scale, so dividing by √2 gives the same magnitude as
    // PhasorOf. B becomes the real part and A the imaginary part.
    return TPhasor(B, A) / std::sqrt(2.0);
}

std::optional<double> PhasorAngle(TPhasor X) {
    const double a = TCmplxValue::CalcAngle(X.real(), X.imag());
    if (a == TCmplxValue::NoValue) return std::nullopt;
    return a;
}

TBayReader::TBayReader(const TCfgFile& Cfg, const TSampleStore& Store, const TBay& Bay, TSide Side)
    : fBay(Bay), fTime(Store.Time.data()), fRows(Store.Rows()), fFrequency(Cfg.freq) {
    for (int s = 0; s < BaySlotCount; ++s) {
        const auto slot = static_cast<std::size_t>(s);
        fFactor[slot] = 1.0;
        const int c = Bay.Chanel[slot];
        // A channel index missing from either the store or the configuration is set to -1 in the
        // kept bay copy. That slot then has no kernel, keeps factor 1, and reads as not given in
        // At.
        if (c < 0 || static_cast<std::size_t>(c) >= Store.Analog.size() ||
            static_cast<std::size_t>(c) >= Cfg.AnalogChenel.size()) {
            fBay.Chanel[slot] = -1;
            continue;
        }
        fCalc[slot] =
            std::make_unique<TCurrentCalc>(fTime, Store.Analog[static_cast<std::size_t>(c)], Cfg.freq);
        fFactor[slot] = ChannelFactor(Cfg.AnalogChenel[static_cast<std::size_t>(c)], Side);
    }
}

// Returns the window length n of the first slot, in slot order, whose kernel can form a window at
// P. The result is 0 when no slot can.
std::size_t TBayReader::PeriodAt(std::size_t P) const {
    for (const auto& calc : fCalc) {
        std::size_t n, end;
        if (calc && calc->Window(P, n, end)) return n;
    }
    return 0;
}

std::optional<TPhasor> TBayReader::Phasor(int Slot, std::size_t P) const {
    const TCurrentCalc* calc = Calc(Slot);
    if (!calc) return std::nullopt;
    double angle = NoAngle;
    const std::optional<double> rms = calc->CalcCurrent1(P, angle);
    if (!rms) return std::nullopt;
    return PhasorOf(*rms, angle) * Factor(Slot);
}

void TBayReader::Phasors(int Slot, std::size_t From, std::size_t Count, std::vector<TPhasor>& Out) const {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const TCurrentCalc* calc = Calc(Slot);
    if (!calc) {
        // A NaN real part marks "no value" for every sample when the slot has no channel. Callers
        // must test with isnan, not compare with zero.
        Out.assign(Count, TPhasor(nan, 0));
        return;
    }
    std::vector<double> a(Count), b(Count);
    // The kernel slides its sums across [From, From + Count). A NaN cosine part marks a sample
    // without a full window.
    calc->FillFundamental(From, From + Count, a.data(), b.data());
    Out.resize(Count);
    const double factor = Factor(Slot);
    for (std::size_t i = 0; i < Count; ++i)
        Out[i] = std::isnan(a[i]) ? TPhasor(nan, 0) : PhasorFromParts(a[i], b[i]) * factor;
}

TBayPhasors TBayReader::At(std::size_t P) const {
    TBayPhasors at;
    for (int s = 0; s < BaySlotCount; ++s) {
        // Given comes from the bay copy that the constructor corrected, so a slot whose channel
        // index was out of range is reported as absent.
        at.Given[static_cast<std::size_t>(s)] = fBay.Has(s);
        at.X[static_cast<std::size_t>(s)] = Phasor(s, P);
    }
    return at;
}

TSequence Symmetrical(TPhasor Xa, TPhasor Xb, TPhasor Xc) {
    return {(Xa + OpA * Xb + OpA2 * Xc) / 3.0, (Xa + OpA2 * Xb + OpA * Xc) / 3.0, (Xa + Xb + Xc) / 3.0};
}

// First must start three consecutive phase slots A, B, C, because f + 1 and f + 2 are read without
// checks.
std::optional<TSequence> Symmetrical(const TBayPhasors& At, int First) {
    const auto f = static_cast<std::size_t>(First);
    if (!At.X[f] || !At.X[f + 1] || !At.X[f + 2]) return std::nullopt;
    return Symmetrical(*At.X[f], *At.X[f + 1], *At.X[f + 2]);
}

TPower PowerOf(TPhasor U, TPhasor I) {
    const TPhasor s = U * std::conj(I);
    return {s.real(), s.imag(), std::abs(s)};
}

std::optional<std::array<TPower, 4>> BayPower(const TBayPhasors& At) {
    std::array<TPower, 4> power;
    TPhasor total;
    // Requires both the voltage and the current of each of the three phases. One missing phasor
    // returns nothing for all four entries.
    for (int k = 0; k < 3; ++k) {
        const auto& u = At.X[static_cast<std::size_t>(bsUa + k)];
        const auto& i = At.X[static_cast<std::size_t>(bsIa + k)];
        if (!u || !i) return std::nullopt;
        power[static_cast<std::size_t>(k)] = PowerOf(*u, *i);
        // The total S is the magnitude of the summed complex powers, so it is not the sum of the
        // three phase S values when their angles differ.
        total += *u * std::conj(*i);
    }
    power[3] = {total.real(), total.imag(), std::abs(total)};
    return power;
}
