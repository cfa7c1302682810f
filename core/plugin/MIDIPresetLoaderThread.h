#pragma once

// The thread "preset_loader": loads the program linked to a MIDI program
// change. The block callback marks it busy (and renders nothing while it is),
// stores the program number and wakes it; the thread has the message thread
// load the program and clears the mark once no newer change waits. It also
// fills the cache of linked programs when asked, before it loads the program
// of any change that follows, so that no host call reads the linked files;
// and before each load it has the program's cached copy checked against its
// file, which it reads again when it changed.
//
// Threads: programChange and isBusy on the audio thread (atomics and a
// semaphore post, which takes no lock); start and stop on the message thread or the thread that destroys the
// core, never on the audio thread.

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

#include <semaphore.h>

class MIDIPresetLoaderThread : public juce::Thread
{
public:
    // Posts the load of a program to the message thread and returns at once;
    // the posted work signals the event when it has ended, whether it loaded
    // anything or not. False when nothing could be posted.
    using PostLoad = std::function<bool (int program, const std::shared_ptr<juce::WaitableEvent>& finished)>;

    // Fills the cache of linked programs; stops early when asked.
    using FillCache = std::function<void (const std::function<bool()>& shouldStop)>;

    // Brings the cached copy of one program up to date with its file.
    using CheckProgram = std::function<void (int program)>;

    MIDIPresetLoaderThread (PostLoad postLoad, FillCache fillCache, CheckProgram checkProgram = {});
    ~MIDIPresetLoaderThread() override;

    // A program change arrived: marks the loader busy and wakes it for the
    // program (modulo 128); a change still waiting is replaced. Ignored while
    // the thread is not running, so that nothing stays busy for ever.
    void programChange (int program);
    bool isBusy() const { return busy.load() > 0; }

    // Any thread but the audio thread: the cache is to be filled, on the
    // thread (now, or once it starts).
    void requestFill();

    // Starts the thread when it is not running.
    void start();
    // Tells the thread to exit, releases its wait for a posted load and waits
    // for it at most the given time. A posted load that runs later is the
    // poster's to make harmless.
    void stop (int timeoutMilliseconds);

private:
    void run() override;
    // Waits for the next post of the wake-up semaphore.
    void waitForWakeUp();

    PostLoad postLoad;
    FillCache fillCache;
    CheckProgram checkProgram;
    std::atomic<bool> fillPending { false };
    std::atomic<int> busy { 0 };
    std::atomic<int> pendingProgram { -1 };
    std::atomic<int> currentProgram { 0 };
    // Posted by programChange and stop; the thread waits on it when idle.
    sem_t wakeUp;
    // Shared with the posted work, which may outlive the thread.
    const std::shared_ptr<juce::WaitableEvent> loadFinished = std::make_shared<juce::WaitableEvent>();
};
