/*
 * Tests voice management. A round-robin VoiceManager subclass moves each chain's record between
 * off (0), playing (1) and released (2). A Renderer with four matched dynamic chains, each holding
 * an envelope and a fade-out mixed in the post chain, switches a chain on when a voice is
 * allocated. It switches the chain off once the chain's voice-control modules have ended.
 * Replacing the manager rebuilds the dynamic chains.
 */
#include "module/UGADSR.h"
#include "voice/AudioStream.h"
#include "voice/Renderer.h"
#include "voice/VoiceManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// kPost names the post chain; the other k-named types are module type ids for addModuleToChain,
// and kEnvelopeId and kFadeId are the ids those modules get inside each dynamic chain.
constexpr int kPost = -1;
constexpr int kADSR = 2;
constexpr int kFadeOut = 4;
constexpr int kMixer = 21;
constexpr int kDLFilter = 24;
constexpr int kLevelMeter = 33;
constexpr int kSuperOsc = 35;
constexpr int kEnvelopeId = 5;
constexpr int kFadeId = 6;

// Gives a new note the next chains that are off, in turn.
class RoundRobinVoices : public VoiceManager
{
public:
    using VoiceManager::VoiceManager;

    // Scans at most maxPolyphony chains starting at next, wrapping around, and takes each off
    // chain until unisonCount are taken. pairs gets one (chain, unison index) pair per voice, so
    // it needs 2 * unisonCount slots, and the return is below unisonCount when too few chains are
    // off. For example, with 3 chains all off and next at 0, unison 2 takes chains 0 and 1 and
    // leaves next at 2.
    int allocateVoiceChains (int, int voiceId, int unisonCount, int* pairs) override
    {
        int k = 0;
        for (int tries = 0; tries < maxPolyphony && k < unisonCount; ++tries)
        {
            const int i = next;
            next = (next + 1) % maxPolyphony;
            auto& v = voices[(size_t) i];
            if (v.state != 0)
                continue;
            v.state = 1;
            v.allocatorWord1 = voiceId;
            v.unisonIndex = k;
            pairs[2 * k] = i;
            pairs[2 * k + 1] = k;
            ++k;
        }
        return k;
    }

    // Returns every chain that is not off and whose record holds voiceId, in chain order; chains
    // must have room for maxPolyphony entries.
    int getChainsForVoice (int voiceId, int* chains) override
    {
        int k = 0;
        for (int i = 0; i < maxPolyphony; ++i)
            if (voices[(size_t) i].state != 0 && voices[(size_t) i].allocatorWord1 == voiceId)
                chains[k++] = i;
        return k;
    }

    const Voice& voice (int i) const { return voices[(size_t) i]; }

private:
    // Advances past each chain tried, whether taken or not, so a later note starts after the last
    // chain looked at rather than at chain 0.
    int next = 0;
};

TEST (VoiceManager, RecordsGoOffPlayingReleasedOff)
{
    RoundRobinVoices voices (3);
    EXPECT_EQ (voices.getMaxPolyphony(), 3);
    EXPECT_EQ (voices.getUsedPolyphony(), 3);
    EXPECT_EQ (voices.getPlayingPolyphony(), 0);
    int pairs[10] = {};
    ASSERT_EQ (voices.allocateVoiceChains (60, 7, 2, pairs), 2);
    // Chain 1 is released first and gets stamp 1, then chain 0 gets 2, so the stamps number
    // releases in order.
    voices.setChainReleased (1);
    voices.setChainReleased (0);
    // Released voices count as playing until they are off.
    EXPECT_EQ (voices.getPlayingPolyphony(), 2);
    EXPECT_TRUE (voices.isVoicePlaying (1));
    EXPECT_EQ (voices.voice (1).releaseStamp, 1);
    EXPECT_EQ (voices.voice (0).releaseStamp, 2);

    // Unison slots at or above the new count are freed on released voices only.
    voices.orphanUnisonVoices (1);
    EXPECT_EQ (voices.voice (1).unisonIndex, -1);
    EXPECT_EQ (voices.voice (0).unisonIndex, 0);

    voices.setChainOff (0);
    const auto& off = voices.voice (0);
    EXPECT_EQ (off.state, 0);
    // setChainOff resets every allocator word, the release stamp and the unison index to -1.
    for (int word : { off.allocatorWord1, off.releaseStamp, off.allocatorWord2, off.allocatorWord3, off.unisonIndex })
        EXPECT_EQ (word, -1);
    EXPECT_EQ (voices.getPlayingPolyphony(), 1);
}

// Four dynamic chains of one layout: an envelope with voice control (id 5)
// and a fade-out (id 6), all mixed in the post chain.
struct VoiceRig
{
    VoiceRig()
    {
        // The manager is installed first so that the four dynamic chains exist before chains 1 ..
        // 3 are matched to chain 0; modules later added to chain 0 then appear in every chain, as
        // getModule (1, kEnvelopeId) shows.
        renderer.setVoiceManager (voices);
        for (int other = 1; other < 4; ++other)
            renderer.setMatchedChains (0, other);
        renderer.addModuleToChain (kADSR, 0, kEnvelopeId);
        renderer.addModuleToChain (kFadeOut, 0, kFadeId);
        renderer.addModuleToChain (kMixer, kPost, 1);
        for (int g = 0; g < 4; ++g)
        {
            // Chain g's envelope feeds mixer input g and its fade-out feeds input 4 + g, so each
            // chain has its own two mixer inputs.
            renderer.connectModules (g, kEnvelopeId, 0, kPost, 1, g);
            renderer.connectModules (g, kFadeId, 0, kPost, 1, 4 + g);
        }
        renderer.setOutputCount (1);
        renderer.setOutputModuleID (0, 1, 0);
        renderer.setSampleRate (48000.0f);
        renderer.DSPOn();
        render (1, { event::setAttack (1.0f).toAllDynamicChains (kEnvelopeId),
                     event::setDecay (1.0f).toAllDynamicChains (kEnvelopeId),
                     event::setSustain (0.5f).toAllDynamicChains (kEnvelopeId),
                     event::setRelease (2.0f).toAllDynamicChains (kEnvelopeId),
                     event::controlVoice (true).toAllDynamicChains (kEnvelopeId),
                     event::setRelease (1.0f).toAllDynamicChains (kFadeId) });
    }

    void render (int n, std::vector<Event> events = {})
    {
        std::vector<float> out ((size_t) n);
        float* outs[1] = { out.data() };
        // The one buffer serves as both input and output.
        renderer.processBuffer (outs, outs, n, events, false);
    }

    bool chainOn (int g) { return renderer.getAudioStream()->getChain (g)->getEnabled(); }

    // Declared before renderer, so it is constructed first and destroyed after renderer.
    std::shared_ptr<RoundRobinVoices> voices = std::make_shared<RoundRobinVoices> (4);
    Renderer renderer;
};

TEST (VoiceManagement, InstallingAManagerMakesOneEmptySwitchedOffChainPerVoice)
{
    Renderer renderer;
    EXPECT_EQ (renderer.getAudioStream()->getNumDynamicChains(), 0);
    renderer.setVoiceManager (std::make_shared<RoundRobinVoices> (8));
    AudioStream& stream = *renderer.getAudioStream();
    ASSERT_EQ (stream.getNumDynamicChains(), 8);
    for (int g = 0; g < 8; ++g)
    {
        EXPECT_FALSE (stream.getChain (g)->getEnabled());
        EXPECT_EQ (stream.getChain (g)->getModuleCount(), 0);
    }
}

TEST (VoiceManagement, EnvelopeReleasesItsVoiceAndSwitchesItsChainOff)
{
    VoiceRig rig;
    rig.render (16, { event::allocateVoice (60, 11), event::setGate (true).toVoice (11, kEnvelopeId) });
    ASSERT_TRUE (rig.chainOn (0));
    EXPECT_FALSE (rig.chainOn (1));
    EXPECT_EQ (rig.voices->voice (0).state, 1);
    rig.render (256);

    rig.render (16, { event::setGate (false).toVoice (11, kEnvelopeId) });
    // releaseNote once, at the sub-block start after the change.
    EXPECT_EQ (rig.voices->voice (0).state, 2);
    EXPECT_EQ (rig.voices->voice (0).releaseStamp, 1);
    EXPECT_EQ (rig.renderer.getPlayingPolyphony(), 1);
    EXPECT_TRUE (rig.chainOn (0));

    rig.render (96); // the 96-sample release ends in this block ...
    EXPECT_TRUE (rig.chainOn (0));
    rig.render (16); // ... and the chain goes off at the next sub-block start.
    EXPECT_FALSE (rig.chainOn (0));
    EXPECT_EQ (rig.voices->voice (0).state, 0);
    EXPECT_EQ (rig.renderer.getPlayingPolyphony(), 0);

    // The next note takes the next chain and starts it from silence.
    rig.render (16, { event::allocateVoice (62, 12), event::setGate (true).toVoice (12, kEnvelopeId) });
    EXPECT_TRUE (rig.chainOn (1));
    EXPECT_EQ (static_cast<UGADSR*> (rig.renderer.getModule (1, kEnvelopeId))->getStage(), UGADSR::Attack);
}

TEST (VoiceManagement, ChainStaysOnWhileAnotherVoiceControlModuleHasNotVotedOff)
{
    VoiceRig rig;
    // Switching voice control on for the fade-out as well gives the chain two modules that must
    // both end before it goes off.
    rig.render (16, { event::controlVoice (true).toAllDynamicChains (kFadeId), event::allocateVoice (60, 11),
                      event::setGate (true).toVoice (11, kEnvelopeId), event::setGate (true).toVoice (11, kFadeId) });
    rig.render (256, { event::setGate (false).toVoice (11, kEnvelopeId) });
    rig.render (256);
    // The envelope has ended, but the fade-out is still gated, so the chain and its voice stay on.
    EXPECT_EQ (static_cast<UGADSR*> (rig.renderer.getModule (0, kEnvelopeId))->getStage(), UGADSR::Off);
    EXPECT_TRUE (rig.chainOn (0));
    EXPECT_EQ (rig.renderer.getPlayingPolyphony(), 1);

    rig.render (256, { event::setGate (false).toVoice (11, kFadeId) });
    rig.render (16);
    EXPECT_FALSE (rig.chainOn (0));
    EXPECT_EQ (rig.renderer.getPlayingPolyphony(), 0);
}

TEST (VoiceManagement, ReplacingTheManagerForgetsTheModulesOfTheOldChains)
{
    VoiceRig rig;
    // Modules the stream keeps in its own lists: start of process, sample
    // rate, always enabled.
    for (const int type : { kDLFilter, kSuperOsc, kLevelMeter })
        rig.renderer.addModuleToChain (type, 0, 10 + type);
    rig.render (16, { event::allocateVoice (60, 11) });

    // The new manager has 2 chains where the old one had 4, and none of its voices is allocated,
    // so the render after the rebuild has nothing playing.
    rig.renderer.setVoiceManager (std::make_shared<RoundRobinVoices> (2));
    EXPECT_EQ (rig.renderer.getAudioStream()->getNumDynamicChains(), 2);
    rig.renderer.setSampleRate (44100.0f);
    rig.renderer.setOutputModuleID (0, 1, 0); // a graph rebuild over the new chains
    rig.render (512);
    EXPECT_EQ (rig.renderer.getPlayingPolyphony(), 0);
}
} // namespace
