#include "core/plugin/MIDIPresetLoaderThread.h"

#include <cerrno>

namespace
{
constexpr int numPrograms = 128;
}

MIDIPresetLoaderThread::MIDIPresetLoaderThread (PostLoad post, FillCache fill, CheckProgram check)
    : juce::Thread ("preset_loader"), postLoad (std::move (post)), fillCache (std::move (fill)),
      checkProgram (std::move (check))
{
    sem_init (&wakeUp, 0, 0);
}

MIDIPresetLoaderThread::~MIDIPresetLoaderThread()
{
    stop (1000);
    sem_destroy (&wakeUp);
}

void MIDIPresetLoaderThread::programChange (int program)
{
    if (! isThreadRunning())
        return;
    busy.store (1);
    pendingProgram.store (((program % numPrograms) + numPrograms) % numPrograms);
    // Not the thread's own notify(), which locks a mutex.
    sem_post (&wakeUp);
}

void MIDIPresetLoaderThread::requestFill()
{
    fillPending.store (true);
    sem_post (&wakeUp);
}

void MIDIPresetLoaderThread::start()
{
    if (! isThreadRunning())
        startThread();
}

void MIDIPresetLoaderThread::stop (int timeoutMilliseconds)
{
    signalThreadShouldExit();
    sem_post (&wakeUp);
    loadFinished->signal();
    stopThread (timeoutMilliseconds);
}

void MIDIPresetLoaderThread::run()
{
    while (! threadShouldExit())
    {
        if (fillPending.exchange (false) && fillCache)
            fillCache ([this] { return threadShouldExit(); });

        const int program = pendingProgram.exchange (-1);
        currentProgram.store (program);

        if (program >= 0)
        {
            // Reset before the exit test: stop() sets the exit flag first and
            // then signals, so either the test or the wait sees it.
            loadFinished->reset();
            if (threadShouldExit())
                break;
            if (checkProgram)
                checkProgram (program);
            if (postLoad (program, loadFinished))
                loadFinished->wait (-1);
        }

        if (pendingProgram.load() != -1)
            continue;

        busy.store (0);
        // A change that arrived while the mark was being cleared must not be
        // loaded while the block callback renders.
        if (pendingProgram.load() != -1)
        {
            busy.store (1);
            continue;
        }
        waitForWakeUp();
    }
}

void MIDIPresetLoaderThread::waitForWakeUp()
{
    while (sem_wait (&wakeUp) != 0 && errno == EINTR)
    {
    }
}
