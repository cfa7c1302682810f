#include "module/UGPhasorTempo.h"

#include "voice/AudioStream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// std::fmin without the library call: the smaller of two numbers, the
// other when one is NaN.
inline double smallerOf (double a, double b)
{
    if (a != a)
        return b;
    if (b != b)
        return a;
    return a < b ? a : b;
}

// Writes p + j r for j = 0 .. c - 1, all multiples of one unit u below the
// top of p's binade (see advancePhase). Adding 8 r to the one eight places earlier
// gives each exactly: four pairs of doubles step along at once.
inline void writeSteps (double p, double r, float* out, int c)
{
    int j = 0;
#if defined(__SSE2__)
    if (c >= 8)
    {
        __m128d a = _mm_set_pd (p + r, p), b = _mm_set_pd (p + 3.0 * r, p + 2.0 * r);
        __m128d d = _mm_set_pd (p + 5.0 * r, p + 4.0 * r), e = _mm_set_pd (p + 7.0 * r, p + 6.0 * r);
        const __m128d step = _mm_set1_pd (8.0 * r);
        for (; j + 8 <= c; j += 8)
        {
            _mm_storeu_ps (out + j, _mm_movelh_ps (_mm_cvtpd_ps (a), _mm_cvtpd_ps (b)));
            _mm_storeu_ps (out + j + 4, _mm_movelh_ps (_mm_cvtpd_ps (d), _mm_cvtpd_ps (e)));
            a = _mm_add_pd (a, step);
            b = _mm_add_pd (b, step);
            d = _mm_add_pd (d, step);
            e = _mm_add_pd (e, step);
        }
    }
#endif
    for (; j < c; ++j)
        out[j] = (float) (p + j * r);
}

// The phase ramp itself, inlined where the module runs it.
inline void advancePhase (double& phase, double increment, float* out, int n)
{
    double p = phase;
    int k = 0;
    while (k < n)
    {
        // Inside p's binade [top / 2, top), top <= 1, sums are rounded to
        // multiples of its unit u: p + increment rounds to p + r, r the
        // increment rounded to a multiple of u, unless the increment lies
        // halfway between two (then the rounding depends on p). So while
        // p + c r stays below top, the c steps give p + j r exactly, and
        // need not wait for one another.
        if (p > 0x1p-900 && p < 1.0 && increment > 0.0)
        {
            // top and u straight from p's exponent bits (both normal here).
            std::uint64_t bits;
            std::memcpy (&bits, &p, sizeof bits);
            const std::uint64_t biased = (bits >> 52) + 1; // the exponent of top, biased
            const std::uint64_t topBits = biased << 52, unitBits = (biased - 53) << 52;
            double top, u;
            std::memcpy (&top, &topBits, sizeof top);
            std::memcpy (&u, &unitBits, sizeof u);
            const double r = (p + increment) - p;
            if (r > 0.0 && std::fabs (increment - r) != 0.5 * u)
            {
                // Mostly the whole rest stays in the binade; else as many
                // steps as do.
                int c = n - k;
                if (! (p + c * r < top))
                {
                    c = (int) smallerOf ((double) c, std::floor ((top - p) / r));
                    while (c > 0 && ! (p + c * r < top))
                        --c;
                }
                writeSteps (p, r, out + k, c);
                p += c * r;
                k += c;
                if (k == n)
                    break;
            }
        }
        out[k++] = (float) p;
        p += increment;
        if (p >= 1.0)
            p -= 1.0;
    }
    phase = p;
}
} // namespace

UGPhasorTempo::UGPhasorTempo()
{
    numInputs = 0;
    numOutputs = 2;
    receivesStartProcess = true;
    receivesSampleRate = true;
}

void UGPhasorTempo::notifyInit()
{
    outputs.setWritePtr (0, &outPhase);
    outputs.setWritePtr (1, &outIncrement);
}

bool UGPhasorTempo::notifyStartProcess()
{
    if (syncMode == syncmode::ResyncEveryBlock && stream->getTimeInfo()->playing)
        resyncPending = true;
    samplesIntoBlock = 0;
    return true;
}

bool UGPhasorTempo::notifyStartBlockProcess()
{
    const TimeInfo& time = *stream->getTimeInfo();
    const float sampleRate = stream->getSampleRate();
    // The period and the increment follow the settings, the rate and the
    // tempo alone: worked out again only when one of them changed.
    if (! (numerator == incrementNumerator && denominator == incrementDenominator && sampleRate == incrementRate
           && time.tempo == incrementTempo))
    {
        incrementNumerator = numerator;
        incrementDenominator = denominator;
        incrementRate = sampleRate;
        incrementTempo = time.tempo;
        periodQuarters = 4.0 * numerator / denominator;
        const double samplesPerQuarter = (double) sampleRate * 60.0 / time.tempo;
        increment = smallerOf (1.0 / (periodQuarters * samplesPerQuarter), 0.5);
    }

    if (resyncPending || (time.playing && ! wasPlaying))
        followSongPosition (periodQuarters);
    wasPlaying = time.playing;

    outputs.setVolatileBuffer (0);
    outputs.setStaticBuffer (1);
    samplesIntoBlock += stream->getSamplesInCurrentBlock();
    return true;
}

inline void UGPhasorTempo::followSongPosition (double periodQuarters)
{
    const TimeInfo& time = *stream->getTimeInfo();
    const double sampleRate = stream->getSampleRate();
    const double position = time.ppqPosition + samplesIntoBlock * (double) time.tempo / (60.0 * sampleRate);

    // Whole periods before the position, as the quotient rounded to float and
    // truncated; a quotient outside the int range (or NaN) counts as INT_MIN.
    const float quotient = (float) (position / periodQuarters);
    int periods = std::numeric_limits<int>::min();
    if (quotient >= -2147483648.0f && quotient < 2147483648.0f)
        periods = (int) quotient;

    double remainder = position - periodQuarters * periods;
    if (! (remainder > 0.0))
        remainder = 0.0;
    if (remainder >= periodQuarters)
        remainder = periodQuarters;
    double target = remainder / periodQuarters;
    // A remainder of a whole period is the start of the next one; the phase
    // stays below 1 for readers that index tables with it.
    if (target >= 1.0)
        target = 0.0;

    const float drift = (float) std::fabs (phase - target);
    if (drift >= 0.03125f || (syncMode != syncmode::ResyncEveryBlock && resyncPending))
        phase = target;
    resyncPending = false;
}

void UGPhasorTempo::process (int n)
{
    outputs.processStaticBuffer (1, (float) increment);
    advancePhase (phase, increment, outPhase, n);
    outPhase += n;
}

void UGPhasorTempo::advance (double& phase, double increment, float* out, int n)
{
    advancePhase (phase, increment, out, n);
}

void UGPhasorTempo::handleEvent (const Event& e)
{
    switch (e.getType())
    {
        case eventtype::SetNumerator:
        {
            const int value = std::max (1, eventreader::getNumerator (e)); // a period needs a positive length
            resyncPending = resyncPending || value != numerator;
            numerator = value;
            break;
        }
        case eventtype::SetDenominator:
        {
            const int value = std::max (1, eventreader::getDenominator (e));
            resyncPending = resyncPending || value != denominator;
            denominator = value;
            break;
        }
        case eventtype::SetSyncMode:
        {
            const int value = eventreader::getSyncMode (e);
            resyncPending = resyncPending || (value == syncmode::ResyncEveryBlock && syncMode != syncmode::ResyncEveryBlock);
            syncMode = value;
            break;
        }
        default:
            break;
    }
}

Module* CreateModulePhasorTempo() { return new UGPhasorTempo(); }
