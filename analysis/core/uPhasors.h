#pragma once
// Phasors of a bay's channels at a sample, from the measurement kernel (the RMS of the fundamental and its
// angle, as the readout and the phasor diagram show them), in volts and amperes; their symmetrical
// components and the power they carry.

#include "uBays.h"
#include "uMeasure.h"
#include "uSampleStore.h"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

// X = M·(cos φ + j·sin φ) from the kernel's RMS M and angle φ in degrees; the kernel's NoAngle (a zero
// fundamental) gives 0.
TPhasor PhasorOf(double Current1, double Angle);
// The same phasor from the fundamental's cosine and sine parts A and B (TCurrentCalc::FillFundamental):
// (B + j·A)/√2, without the arc tangent and back.
TPhasor PhasorFromParts(double A, double B);
// Degrees in [0, 360), counter-clockwise; nothing for the zero phasor.
std::optional<double> PhasorAngle(TPhasor X);

// A bay's channels at one sample.
struct TBayPhasors {
    // Whether the bay has a channel in the slot.
    std::array<bool, BaySlotCount> Given{};
    // The phasor; nothing for a slot without channel or where the measurement cannot be formed.
    std::array<std::optional<TPhasor>, BaySlotCount> X;
};

// Reads the phasors of one bay of a record. It keeps the kernel's tables, so a cursor that moves reads
// again cheaply; the record must outlive it.
class TBayReader {
public:
    TBayReader(const TCfgFile& Cfg, const TSampleStore& Store, const TBay& Bay, TSide Side);

    const TBay& Bay() const { return fBay; }
    std::size_t Rows() const { return fRows; }
    TTimeView Time() const { return fTime; }
    // The record's nominal frequency in Hz.
    double Frequency() const { return fFrequency; }
    // The kernel of a slot's channel, nullptr without one.
    const TCurrentCalc* Calc(int Slot) const { return fCalc[static_cast<std::size_t>(Slot)].get(); }
    // The factor to volts or amperes on the reader's side (1 without a channel).
    double Factor(int Slot) const { return fFactor[static_cast<std::size_t>(Slot)]; }
    // Samples per period at P (from the first channel the bay has); 0 when none can be formed.
    std::size_t PeriodAt(std::size_t P) const;

    TBayPhasors At(std::size_t P) const;
    std::optional<TPhasor> Phasor(int Slot, std::size_t P) const;
    // The phasors of a slot's channel for samples [From, From + Count) into Out, sliding the kernel's sums
    // from one sample to the next (equal to Phasor's to rounding); NaN where there is no window or channel.
    void Phasors(int Slot, std::size_t From, std::size_t Count, std::vector<TPhasor>& Out) const;

private:
    TBay fBay;
    TTimeView fTime;
    std::size_t fRows;
    double fFrequency;
    std::array<std::unique_ptr<TCurrentCalc>, BaySlotCount> fCalc;
    std::array<double, BaySlotCount> fFactor{};
};

// Symmetrical components with a = e^{j120°}: X1 = (Xa + a·Xb + a²·Xc)/3, X2 = (Xa + a²·Xb + a·Xc)/3,
// X0 = (Xa + Xb + Xc)/3.
struct TSequence {
    TPhasor X1, X2, X0;
};
TSequence Symmetrical(TPhasor Xa, TPhasor Xb, TPhasor Xc);
// Of the voltages (First = bsUa) or the currents (First = bsIa); nothing when a phase lacks a value.
std::optional<TSequence> Symmetrical(const TBayPhasors& At, int First);

// Power of one phase from RMS phasors: S = U·conj(I), P = Re S, Q = Im S, S = |S|.
struct TPower {
    double P = 0.0, Q = 0.0, S = 0.0;
};
TPower PowerOf(TPhasor U, TPhasor I);
// Phases A, B, C and the three-phase total (the sum of the complex powers); nothing unless all six
// phase channels have values.
std::optional<std::array<TPower, 4>> BayPower(const TBayPhasors& At);
