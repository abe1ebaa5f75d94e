#pragma once
// The harmonic spectrum of a channel at a sample, by the measurement kernel's own sums: orders 1 … H with
// their RMS values and angles, the window's mean and the total harmonic distortion.

#include "uMeasure.h"

#include <cstddef>
#include <optional>
#include <vector>

// Orders at most: beyond this a window of many samples says little more about a power system.
constexpr std::size_t MaxSpectrumOrder = 50;

// The highest order a window of N samples tells: ⌊(N − 1)/2⌋, at most MaxSpectrumOrder.
std::size_t SpectrumOrders(std::size_t N);

struct TSpectrum {
    // Samples per period.
    std::size_t N = 0;
    // The mean of the window.
    double Dc = 0.0;
    // Orders 1 … H in the channel's units; Angle is the kernel's NoAngle for a zero order.
    std::vector<THarmonic> Harmonics;
    // 100·√(Σ_{h≥2} value_h²)/value_1; nothing when the first order is 0.
    std::optional<double> Thd;
};

// Orders 1 … min(Orders, SpectrumOrders(N)) at P (all of them when Orders is 0); nothing when the
// measurement cannot be formed.
std::optional<TSpectrum> CalcSpectrum(const TCurrentCalc& Calc, std::size_t P, std::size_t Orders = 0);
// THD of the orders 2 … H against order 1.
std::optional<double> Thd(const std::vector<THarmonic>& Harmonics);
