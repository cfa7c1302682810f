#pragma once

// MIDI learn. While learning is on, a pressed parameter widget picks its
// parameter instead of editing it; the audio thread reports every controller
// it sees (captureSource), and the 30 ms check on the message thread maps the
// picked parameter to the last reported controller. Each further controller
// moved while learning maps the picked parameter again.

#include "core/services/ChangeDetector.h"
#include "core/model/MidiModMatrix.h"

#include <atomic>

// What the editor's widgets use of MIDI learn.
class MidiControlConfig
{
public:
    virtual ~MidiControlConfig() = default;
    virtual MidiModSource sourceForParameter (int parameter) = 0;
    virtual MidiModSource sourceForTarget (const MidiModTarget& target) = 0;
    virtual bool isLearning() = 0;
    virtual void learnParameter (int parameter) = 0;
    virtual void learnTarget (const MidiModTarget& target) = 0;
};

class MidiModMatrixButler : public ChangeDetector, public MidiControlConfig
{
public:
    explicit MidiModMatrixButler (MidiModMatrix* mapping);
    ~MidiModMatrixButler() override;

    // Learn completion, on the message thread.
    void changed() override;

    MidiModSource sourceForParameter (int parameter) override;
    MidiModSource sourceForTarget (const MidiModTarget& target) override;
    bool isLearning() override { return learning.load(); }
    // Picks the parameter; while learning it loses its controller at once.
    void learnParameter (int parameter) override;
    void learnTarget (const MidiModTarget& target) override;

    void setLearning (bool on) { learning.store (on); }

    // Audio thread, for every controller message: while learning, remembers the
    // controller and raises the change flag. Returns whether the flag was
    // already raised; false when learning is off.
    bool captureSource (const MidiModSource& source);

private:
    MidiModMatrix* mapping;
    std::atomic<int> lastNumber { -1 };
    int learnMode = 0; // 0 nothing picked, 1 a parameter, 2 a target
    int pickedParameter = 0;
    MidiModTarget pickedTarget;
    std::atomic<bool> learning { false };
};
