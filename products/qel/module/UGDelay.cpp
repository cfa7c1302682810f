#include "module/UGDelay.h"

#include "module/ProcessVariant.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

template <bool StaticSignal, bool StaticTime>
void UGDelay::_ProcessDelay (int n)
{
    const float* signal = in[0];
    const float* time = in[1];
    const float staticDelay = delaySamples (time[0]);
    for (int k = 0; k < n; ++k)
        out[k] = step (variant::at<StaticSignal> (signal, k), StaticTime ? staticDelay : delaySamples (time[k]));
    out += n;
    variant::advance<StaticSignal> (in[0], n);
    variant::advance<StaticTime> (in[1], n);
}

bool UGDelay::notifyStartBlockProcess()
{
    startBlock();
    lineClear = false;
    if (! hasLine())
    {
        outputs.setNullBuffer (0);
        blockOp = &UGDelay::processSilence;
        return true;
    }
    blockOp = variant::pick ([] (auto ss, auto st) -> BlockOp {
        return &UGDelay::_ProcessDelay<decltype (ss)::value, decltype (st)::value>;
    }, inputs.isStaticBuffer (0), inputs.isStaticBuffer (1));
    return true;
}

float UGDelay::step (float x, float d)
{
    writeLine (x);
    const float y = interpolator.readMonoWrap (readPosition (d));
    advanceWritePosition();
    return y;
}

void UGDelay::processZ()
{
    if (! hasLine())
        *out++ = 0.0f;
    else
        *out++ = step (*in[0], delaySamples (*in[1])) + variant::kDenormalGuard;
    in[0] += strides[0];
    in[1] += strides[1];
}

// Whether the delays of n times all lie in [shortest, longest] (NaN not).
bool UGDelay::delaysWithin (const float* time, int n, float shortest, float longest) const
{
    using Float4 = Interpolator4::Float4;
    using Int4 = Interpolator4::Int4;
    const float offset = delayOffset, perMs = samplesPerMs;
    Int4 inside = { -1, -1, -1, -1 };
    bool all = true;
    variant::forByFour (
        n,
        [&] (int k) {
            const Float4 d = (offset + variant::load4<false> (time, k)) * perMs;
            inside &= (d >= shortest) & (d <= longest);
        },
        [&] (int k) {
            const float d = (offset + time[k]) * perMs;
            all &= d >= shortest && d <= longest;
        });
    return all && (inside[0] & inside[1] & inside[2] & inside[3]) != 0;
}

// On a feedback run by blocks: when every read of the sub-block lies outside
// the samples the sub-block writes (the delay at least n + 3 samples, for the
// interpolator's reach, and at most the line less that), the outputs are
// read first, as processZ reads them, and the inputs written afterwards.
bool UGDelay::beginZBlock (int n)
{
    if (! hasLine())
        return false;
    const float* time = in[1];
    const int timeStride = strides[1];
    const float shortest = (float) n + 3.0f, longest = lineLength - (float) n - 3.0f;
    if (! delaysWithin (time, timeStride == 0 ? 1 : n, shortest, longest))
        return false;

    // Four samples side by side while positions are whole floats (a line up
    // to 2^24 samples): the write positions start + k with the wrap, the read
    // positions as readPosition finds them for delays in the range checked
    // (p above minus the line, below the line), the reads as readMonoWrap.
    const float start = writePosition;
    int k = 0;
    if (lineLength <= 16777216.0f)
    {
        using Float4 = Interpolator4::Float4;
        const Float4 length = { lineLength, lineLength, lineLength, lineLength };
        const Float4 zero = {}, steps = { 0.0f, 1.0f, 2.0f, 3.0f };
        // The members the loop reads, in locals: its stores to out could
        // otherwise alter them, and it would load them again every round.
        const Interpolator4 reader = interpolator;
        const float offset = delayOffset, perMs = samplesPerMs, size = lineLength;
        float* const dst = out;
        float position = writePosition;
        const auto run = [&] (auto staticTime) {
            for (; k + 4 <= n; k += 4)
            {
                Float4 ms;
                if constexpr (decltype (staticTime)::value)
                    ms = Float4 {} + time[0];
                else
                    std::memcpy (&ms, time + k, sizeof ms);
                const Float4 d = (offset + ms) * perMs;
                Float4 w = position + steps;
                w = (w >= length) ? w - length : w;
                Float4 p = w - d;
                p = (p < zero) ? p + length : p;
                p = ((p >= zero) & (p < length)) ? p : zero;
                const Float4 y = reader.readMonoWrap4 (p) + variant::kDenormalGuard;
                std::memcpy (dst + k, &y, sizeof y);
                // As advanceWritePosition does after the fourth.
                position = w[3] + 1.0f;
                if (position >= size)
                    position -= size;
            }
        };
        if (timeStride == 0)
            run (std::true_type {});
        else
            run (std::false_type {});
        writePosition = position;
    }
    for (; k < n; ++k)
    {
        out[k] = interpolator.readMonoWrap (readPosition (delaySamples (time[k * timeStride]))) + variant::kDenormalGuard;
        advanceWritePosition();
    }
    writePosition = start;
    out += n;
    in[1] += timeStride * n;
    return true;
}

void UGDelay::finishZBlock (int n)
{
    const float* signal = in[0];
    const int signalStride = strides[0];
    if (signalStride == 0)
    {
        for (int k = 0; k < n; ++k)
        {
            writeLine (signal[0]);
            advanceWritePosition();
        }
        return;
    }
    // The write position is a whole number: the samples go in as at most
    // two runs, before and after the end of the line.
    int done = 0;
    while (done < n)
    {
        const int position = (int) writePosition;
        const int count = std::min (n - done, (int) lineLength - position);
        written.copyAndSeeAll (line + position, signal + done, count);
        done += count;
        writePosition += (float) count;
        if (writePosition >= lineLength)
            writePosition -= lineLength;
    }
    in[0] += n;
}

Module* CreateModuleDelay() { return new UGDelay(); }
