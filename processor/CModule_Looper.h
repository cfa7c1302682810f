#pragma once

#include "module/Interpolator4.h"
#include "processor/ModuleRandom.h"
#include "processor/OwnModule.h"
#include "processor/OwnModuleTypes.h"
#include "processor/SequenceTable.h"
#include "voice/FiniteState.h"

#include <cstdint>
#include <vector>

// Note values of the looper's slice lengths.
struct LoopLengthRow
{
    int32_t kind; // 0 straight, 1 dotted, 2 triplet
    float wholeNotes;
    const char* label;
};

inline constexpr int loopLengthRows = 21;
extern const LoopLengthRow LoopLengthTable[loopLengthRows];

// The grain looper: records its stereo input (inputs 0, 1) into two
// five-second ring buffers and, at each step (input 2) that fires, schedules
// a repeat set: a tempo-relative slice of the recent input played a number
// of times with its own pitch, level, direction and fades. Mix modes:
// 0 gate (repeats only), 1 mix (dry + repeats), 2 duck (dry, faded out while
// repeats play). Audio thread; the ten sequences are published from other
// threads. Without capture buffers (no sample rate yet, or allocation
// failed) it passes the dry input in mode 1, is silent otherwise and
// schedules nothing. Samples recorded in one sub-block that are not finite
// are set to 0 at the next, so that no repeat plays them later.
class CModule_Looper : public OwnModule<3, 2>
{
public:
    using IntTable = SequenceTable<int32_t, ownmodule::tableSteps>;
    using FloatTable = SequenceTable<float, ownmodule::tableSteps>;

    // One repeat set.
    struct RepeatEvent
    {
        int32_t countdown = 0;   // samples until the set starts
        float start = 0.0f;      // capture index of the slice's first sample
        float position = 0.0f;   // read position inside the slice
        int32_t repeats = 1;     // 1..32
        int32_t repeatIndex = 0; // repeats completed so far
        float ratio = 1.0f;      // playback rate of the current repeat
        float pitch = 0.0f;      // base pitch, semitones
        float pitchDecay = 0.0f; // semitones per completed repeat
        float sliceLength = 0.0f;
        bool sync = false;       // each repeat lasts the slice length in output samples
        float window = 0.0f;     // output samples of the current repeat (sync)
        int32_t elapsed = 0;     // output samples of the current repeat
        float fadeLength = 0.0f;
        float fadeOutStart = 0.0f;
        float gain = 0.0f;
        float levelDecay = 0.0f; // relative level change per repeat, -1..1
        bool reverse = false;
    };

    // Scheduled sets that are not yet playing; enough for one whole note of
    // the shortest steps.
    static constexpr std::size_t pendingCapacity = 128;

    CModule_Looper();
    ~CModule_Looper() override;
    static Module* create();

    bool notifyStartBlockProcess() override;
    void process(int n) override;
    void sampleRateChangedHandler(float rate) override;
    void handleEvent(const Event& e) override;
    void notifyReset() override;

    IntTable& triggerSequence() { return triggers; }
    IntTable& lengthSequence() { return lengths; }
    IntTable& repeatsSequence() { return repeatCounts; }
    FloatTable& pitchSequence() { return pitches; }
    FloatTable& pitchDecaySequence() { return pitchDecays; }
    IntTable& reverseSequence() { return reverses; }
    IntTable& offsetSequence() { return offsets; }
    FloatTable& levelSequence() { return levels; }
    FloatTable& levelDecaySequence() { return levelDecays; }
    IntTable& syncSequence() { return syncs; }
    void setRandomSource(RandomSource* s) { random.setSource(s); }

    // State for tests and displays (audio thread).
    const std::vector<RepeatEvent>& pendingSets() const { return pending; }
    const RepeatEvent* playingSet() const { return hasActive ? &active : nullptr; }
    float getBufferLength() const { return bufferLength; }
    float getWritePosition() const { return writePosition; }

private:
    bool hasBuffers() const { return leftBuffer != nullptr && rightBuffer != nullptr && bufferLength >= 1.0f; }
    void freeBuffers();
    void scheduleRepeat(int idx);
    void updateFadeOut(RepeatEvent& e, int32_t next) const;
    int32_t nextCountdown() const { return pending.empty() ? -1 : pending.front().countdown; }
    float envelope(const RepeatEvent& e) const;
    void moveDryGain(float& gain, int32_t& ramp) const;
    void endRepeat(int mode);

    float* leftBuffer = nullptr;
    float* rightBuffer = nullptr;
    bool clearedInThisBlock = false;
    finitestate::WriteWatch recorded;
    float bufferLength = 0.0f;
    float writePosition = 0.0f;
    Interpolator4 reader;
    int32_t mixMode = 2;
    int32_t dryRamp = 1; // 0 rising, 1 steady, 2 falling
    float dryGain = 1.0f;
    std::vector<RepeatEvent> pending;
    RepeatEvent active;
    bool hasActive = false;

    IntTable triggers { 0 };
    IntTable lengths { 9 };
    IntTable repeatCounts { 1 };
    FloatTable pitches { 0.0f };
    FloatTable pitchDecays { 0.0f };
    IntTable reverses { 0 };
    IntTable offsets { 0 };
    FloatTable levels { 1.0f };
    FloatTable levelDecays { 0.0f };
    IntTable syncs { 0 };

    bool triggerOn = true;
    float repeatsScale = 1.0f;
    float lengthScale = 1.0f;
    float offsetScale = 1.0f;
    bool reverseOn = true;
    float pitchScale = 1.0f;
    float pitchDecayScale = 1.0f;
    bool syncOn = true;
    float levelScale = 1.0f;
    float levelDecayScale = 1.0f;
    float randomAmounts[10] {};
    bool fade = false;

    // Per process call.
    float sampleRate = 0.0f;
    float tempo = 120.0f;
    int32_t crossfade = 0;
    float dryStep = 0.02f;

    RandomDraws random;
};
