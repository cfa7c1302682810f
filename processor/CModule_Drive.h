#pragma once

#include "processor/OwnModule.h"

#include <cstdint>
#include <limits>

// The distortion: mode 0 saturates the input times the drive (input 2),
// four times oversampled and soft-clipped by an arctangent curve, with a
// make-up gain; mode 1 is a bitcrusher whose step size falls as the drive
// rises. The filter states of a channel that are not finite (after a NaN or
// infinite input) start from zero at the next sub-block. Audio thread.
class CModule_Drive : public OwnModule<3, 2>
{
public:
    CModule_Drive() { mendStateInProcess(); }
    static Module* create();

    bool notifyStartBlockProcess() override;
    void process(int n) override;
    void handleEvent(const Event& e) override;

    // One sample of the bitcrusher at drive d (exposed for its table).
    static float crush(float v, float d);

private:
    // Once per sub-block: a state that is not finite starts afresh.
    void mendState();
    struct Upsampler
    {
        float P = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f;
    };
    struct Downsampler
    {
        float Q0 = 0.0f, Q1 = 0.0f, Q2 = 0.0f, Q3 = 0.0f, t1 = 0.0f, t2 = 0.0f, t3 = 0.0f, t4 = 0.0f;
    };

    Upsampler upLeft, upRight;
    Downsampler downLeft, downRight;
    int32_t mode = 0;
    // The drive whose make-up gain was worked out last (NaN: none yet).
    float makeUpDrive = std::numeric_limits<float>::quiet_NaN();
    float makeUpGain = 0.0f;
};
