#include "core/plugin/MIDIPresetLoaderThread.h"

namespace
{
constexpr int numPrograms = 128;
}

MIDIPresetLoaderThread::MIDIPresetLoaderThread (PostLoad post) : juce::Thread ("preset_loader"), postLoad (std::move (post))
{
}

MIDIPresetLoaderThread::~MIDIPresetLoaderThread() { stop (1000); }

void MIDIPresetLoaderThread::programChange (int program)
{
    if (! isThreadRunning())
        return;
    busy.store (1);
    pendingProgram.store (((program % numPrograms) + numPrograms) % numPrograms);
    notify();
}

void MIDIPresetLoaderThread::start()
{
    if (! isThreadRunning())
        startThread();
}

void MIDIPresetLoaderThread::stop (int timeoutMilliseconds)
{
    signalThreadShouldExit();
    loadFinished->signal();
    stopThread (timeoutMilliseconds);
}

void MIDIPresetLoaderThread::run()
{
    while (! threadShouldExit())
    {
        const int program = pendingProgram.exchange (-1);
        currentProgram.store (program);

        if (program >= 0)
        {
            // Reset before the exit test: stop() sets the exit flag first and
            // then signals, so either the test or the wait sees it.
            loadFinished->reset();
            if (threadShouldExit())
                break;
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
        wait (-1);
    }
}
