/*
 * Derives a channel's spectrum at a sample from the measurement kernel. The window gives N, the
 * order count follows from N and the caller's limit, CalcHarmonics supplies the orders and the
 * mean, and Thd is taken from the result.
 */
#include "uHarmonics.h"

#include <algorithm>
#include <cmath>

std::size_t SpectrumOrders(std::size_t N) {
    // For example, N = 20 gives 9, N = 2 gives 0 and N = 0 gives 0.
    return N < 1 ? 0 : std::min(MaxSpectrumOrder, (N - 1) / 2);
}

std::optional<double> Thd(const std::vector<THarmonic>& Harmonics) {
    if (Harmonics.empty() || Harmonics[0].Value == 0) return std::nullopt;
    double sum = 0;
    // Starts at index 1, because element 0 holds order 1.
    for (std::size_t h = 1; h < Harmonics.size(); ++h) sum += Harmonics[h].Value * Harmonics[h].Value;
    return 100 * std::sqrt(sum) / Harmonics[0].Value;
}

std::optional<TSpectrum> CalcSpectrum(const TCurrentCalc& Calc, std::size_t P, std::size_t Orders) {
    TSpectrum spectrum;
    std::size_t end;
    if (!Calc.Window(P, spectrum.N, end)) return std::nullopt;
    std::size_t orders = SpectrumOrders(spectrum.N);
    if (Orders > 0) orders = std::min(orders, Orders);
    // Two samples a period tell no harmonic at all; the mean and the first order still mean something.
    orders = std::max<std::size_t>(orders, 1);
    std::optional<std::vector<THarmonic>> harmonics = Calc.CalcHarmonics(P, orders, spectrum.Dc);
    if (!harmonics) return std::nullopt;
    spectrum.Harmonics = std::move(*harmonics);
    spectrum.Thd = Thd(spectrum.Harmonics);
    return spectrum;
}
