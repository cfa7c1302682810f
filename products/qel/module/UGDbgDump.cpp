/*
 * Debug sink that writes 16-bit little-endian mono samples to a WAV file named after the module
 * id. The file is opened at the first sub-block start that succeeds, with a zeroed header as a
 * placeholder. process appends samples and counts them, and the destructor seeks back and writes
 * the real header from that count. The event-set mode decides whether the samples are the scaled
 * input, timing marks or the voice count.
 */
#include "module/UGDbgDump.h"

#include "module/ProcessVariant.h"
#include "voice/AudioStream.h"
#include "voice/VoiceManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// Made up of the RIFF descriptor (12 bytes), the fmt chunk (24) and the data chunk header (8).
constexpr int kHeaderBytes = 44;

void put16 (unsigned char* p, int v)
{
    p[0] = (unsigned char) (v & 0xff);
    p[1] = (unsigned char) ((v >> 8) & 0xff);
}

void put32 (unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (unsigned char) ((v >> (8 * i)) & 0xff);
}

// input x 32767 x gain, truncated; only the low 16 bits are written.
int toSample (float x, float gain)
{
    // x = 1 at gain 1 gives 32767. x = 1.5 gives 49150, which put16 writes as 0xBFFE and which
    // reads back as -16386. NaN and huge values give 0 instead of reaching the int64 cast.
    const float v = x * 32767.0f * gain;
    if (! (std::fabs (v) < 9.0e18f))
        return 0;
    return (int) (std::int64_t) v;
}
} // namespace

UGDbgDump::UGDbgDump()
{
    numInputs = 1;
    numOutputs = 0;
    enabled = true;
    receivesStartProcess = true;
    alwaysEnabled = true;
}

UGDbgDump::~UGDbgDump()
{
    if (file == nullptr)
        return;
    std::fseek (file, 0, SEEK_SET);
    writeHeader();
    std::fclose (file);
}

void UGDbgDump::writeHeader()
{
    // 1000 samples give 2000 data bytes and a RIFF size of 2036.
    const std::uint32_t dataBytes = (std::uint32_t) samplesWritten * 2u;
    unsigned char h[kHeaderBytes];
    std::copy_n ("RIFF", 4, h);
    put32 (h + 4, 36u + dataBytes);
    std::copy_n ("WAVEfmt ", 8, h + 8);
    put32 (h + 16, 16);
    put16 (h + 20, 1);     // PCM
    put16 (h + 22, 1);     // mono
    put32 (h + 24, 44100); // whatever the stream's rate
    // Byte rate and block align for one 16-bit channel at 44100.
    put32 (h + 28, 88200);
    put16 (h + 32, 2);
    put16 (h + 34, 16);
    std::copy_n ("data", 4, h + 36);
    put32 (h + 40, dataBytes);
    std::fwrite (h, 1, kHeaderBytes, file);
}

void UGDbgDump::notifyInit()
{
    inputs.setReadPtr (0, &in0);
}

void UGDbgDump::handleEvent (const Event& e)
{
    if (e.getType() == eventtype::SetValue)
        gain = e.getFloatValue();
    else if (e.getType() == eventtype::SetDebugDumpMode)
        dumpMode = eventreader::getDebugDumpMode (e);
}

bool UGDbgDump::notifyStartProcess()
{
    // The first sample written after each notifyStartProcess is a +10000 mark in both mark modes.
    markPending = true;
    return true;
}

bool UGDbgDump::notifyStartBlockProcess()
{
    stride0 = variant::strideOf (inputs.isStaticBuffer (0));
    if (dumpMode == SubBlockMarks)
        markPending = true;
    if (file != nullptr)
        return true;

    char name[32];
    std::snprintf (name, sizeof name, "dbgdump%i.wav", moduleId);
    file = std::fopen (name, "wb");
    if (file == nullptr)
        return false; // tried again at the next sub-block
    // Reserves the header space; the destructor overwrites it once the data size is known.
    const unsigned char placeholder[kHeaderBytes] = {};
    std::fwrite (placeholder, 1, kHeaderBytes, file);
    return true;
}

void UGDbgDump::writeSample (int value)
{
    unsigned char bytes[2];
    put16 (bytes, value);
    std::fwrite (bytes, 1, 2, file);
}

void UGDbgDump::process (int n)
{
    if (file == nullptr)
        return;
    // Counted from n whether or not the writes succeed.
    samplesWritten += n;
    switch (dumpMode)
    {
        case ProcessMarks:
        case SubBlockMarks:
            for (int k = 0; k < n; ++k)
            {
                writeSample (markPending ? 10000 : -10000);
                markPending = false;
            }
            break;
        case VoiceCount:
        {
            // Without a voice manager there are no voices to count.
            int count = 0;
            if (const auto voices = stream->getVoiceManager())
                if (voices->getMaxPolyphony() > 0)
                    count = voices->getPlayingPolyphony() * 32767 / voices->getMaxPolyphony();
            for (int k = 0; k < n; ++k)
                writeSample (count);
            break;
        }
        default:
            // Input mode and any unlisted mode dump the scaled input.
            for (int k = 0; k < n; ++k)
            {
                writeSample (toSample (*in0, gain));
                in0 += stride0;
            }
            break;
    }
}

Module* CreateModuleDbgDump()
{
    return new UGDbgDump();
}
