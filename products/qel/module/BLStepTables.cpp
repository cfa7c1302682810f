/*
 * Builds the correction tables of a band-limited oscillator from a minimum-phase band-limited step
 * B, sampled 64 times per sample. The step table holds B minus the ideal step, plus the difference
 * to the next entry. The slope table holds the running integral of B minus the ideal ramp. Both
 * accessors read one function-local static, so the first call of either pays for the FFT work.
 */
#include "module/BLStepTables.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace superosc
{
namespace
{
constexpr int kPointsPerSample = 64;
constexpr int kTaps = 72;
constexpr int kLength = kTaps * kPointsPerSample; // 4608
constexpr int kStart = 44;        // B is 0 before 0.6875 samples
constexpr int kSettled = 4576;    // B is 1 from 71.5 samples on
constexpr int kSlopeEnd = 4569;   // slope residuals from here on are 0
constexpr double kCutoff = 0.46;  // of the sample rate

using Complex = std::complex<double>;

// In-place radix-2 transform, so the size must be a power of two. It reorders by bit reversal,
// then combines butterflies of growing length; the inverse divides by n.
void fft (std::vector<Complex>& a, bool inverse)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = 2.0 * M_PI / (double) len * (inverse ? 1.0 : -1.0);
        const Complex wl (std::cos (angle), std::sin (angle));
        for (size_t i = 0; i < n; i += len)
        {
            Complex w (1.0);
            for (size_t j = 0; j < len / 2; ++j)
            {
                const Complex u = a[i + j], v = a[i + j + len / 2] * w;
                a[i + j] = u + v;
                a[i + j + len / 2] = u - v;
                w *= wl;
            }
        }
    }
    if (inverse)
        for (auto& x : a)
            x /= (double) n;
}

// Band-limited unit step B at 64 points per sample: the integral of the
// minimum-phase version (by the real cepstrum) of a 72-sample Blackman-windowed
// sinc with its cut-off at 0.46 of the sample rate.
std::vector<double> bandLimitedStep()
{
    std::vector<double> sinc (kLength + 1);
    for (int n = 0; n <= kLength; ++n)
    {
        // t is in samples, centred on entry 2304 (36 samples), so the sinc peak sits in the middle
        // of the window.
        const double t = (n - kLength / 2.0) / kPointsPerSample;
        const double x = 2.0 * kCutoff * t;
        const double s = t == 0.0 ? 1.0 : std::sin (M_PI * x) / (M_PI * x);
        const double w = 0.42 - 0.5 * std::cos (2.0 * M_PI * n / kLength) + 0.08 * std::cos (4.0 * M_PI * n / kLength);
        sinc[n] = s * w;
    }

    // Zero-padded to 65536 points, a power of two above the 4609 taps.
    const size_t m = 1 << 16;
    std::vector<Complex> spectrum (m);
    for (int n = 0; n <= kLength; ++n)
        spectrum[n] = sinc[n];
    fft (spectrum, false);
    for (auto& x : spectrum)
        x = std::log (std::max (std::abs (x), 1e-12));
    fft (spectrum, true); // real cepstrum
    // Folding the cepstrum gives the minimum-phase log spectrum: positive quefrencies are doubled,
    // negative ones cleared, and 0 and m/2 kept. exp and the inverse transform then turn it into
    // the impulse.
    for (size_t i = 1; i < m / 2; ++i)
        spectrum[i] *= 2.0;
    for (size_t i = m / 2 + 1; i < m; ++i)
        spectrum[i] = 0.0;
    fft (spectrum, false);
    for (auto& x : spectrum)
        x = std::exp (x);
    fft (spectrum, true); // minimum-phase impulse

    // The impulse starts at entry 43, one before kStart. Dividing by the sum of its first 4565
    // samples makes the running sum reach 1 near the end.
    const int shift = kStart - 1;
    const int length = kLength - shift;
    double total = 0.0;
    for (int i = 0; i < length; ++i)
        total += spectrum[i].real();

    std::vector<double> step (kLength + 1, 0.0);
    double sum = 0.0;
    for (int e = shift; e <= kLength; ++e)
    {
        sum += spectrum[e - shift].real() / total;
        step[e] = sum;
    }
    for (int e = 0; e < kStart; ++e)
        step[e] = 0.0;
    for (int e = kSettled; e <= kLength; ++e)
        step[e] = 1.0;
    return step;
}

struct Tables
{
    StepEntry step[kTableEntries];
    float slope[kTableEntries];

    Tables()
    {
        const std::vector<double> b = bandLimitedStep();
        for (int e = 0; e < kLength; ++e)
        {
            const double t = (double) e / kPointsPerSample;
            // The ideal step jumps at 4 samples, entry 256.
            step[e].value = (float) (b[e] - (t >= 4.0 ? 1.0 : 0.0));
            step[e].delta = (float) (b[e + 1] - b[e]);
        }
        // The last entry has no next value, so it is zeroed.
        step[kLength] = { 0.0f, 0.0f };

        double sum = 0.0;
        for (int e = 0; e < kTableEntries; ++e)
        {
            sum += b[e] / kPointsPerSample;
            const double t = (double) e / kPointsPerSample;
            // sum/64 approximates the integral of B, and the ideal ramp rises from 4 samples on.
            slope[e] = e < kSlopeEnd ? (float) (sum - std::max (0.0, t - 4.0)) : 0.0f;
        }
    }
};

const Tables& tables()
{
    static const Tables instance;
    return instance;
}
} // namespace

const StepEntry* _ddstep()
{
    return tables().step;
}

const float* _ddslope()
{
    return tables().slope;
}
} // namespace superosc
