/*
 * Test double for the plug-in core. FakeProcess implements the ProcessBase hooks and records each
 * call into a Log the test holds through a shared_ptr, so the record outlives any core. The core
 * builds the process through factory(), which also hands back the Renderer the process owns.
 * declareParameters, declareChannels and buildGraph set up three exposed parameters, one internal
 * one, and a graph that routes host inputs through gain or mix modules to the outputs. Gain
 * changes are pushed as events into ProcessBase's eventFifo, aimed at each output module at their
 * sample offset, so audio tests can see them take effect mid-block.
 */
#pragma once

// A small effect process that drives the plug-in core in tests: three exposed
// parameters and one internal one, an engine graph that passes each host input
// to its output through a gain module, and a log of every call the core makes.

#include "core/model/InternalParameter.h"
#include "core/model/IOChannelManager.h"
#include "core/model/KivAudioPlayHead.h"
#include "core/services/EventFifo.h"
#include "core/model/ParameterManager.h"
#include "core/plugin/PluginCore.h"
#include "core/model/ProcessBase.h"
#include "core/model/SectionRegistry.h"
#include "products/qel/voice/EngineTestModules.h"
#include "voice/Renderer.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace fakeprocess
{
// Exposed ids.
enum
{
    gainId = 0,  // linear 0..1 engine, display 0..100 with a long unit
    modeId = 1,  // 4 steps
    levelId = 2, // meta parameter
    // Declared through setInternalPrototype after setCounts (3, 1); the host and editor report
    // only the first three ids as exposed parameters.
    tableId = 3, // internal
};

// Picked per fixture; the aggregate order inputs, outputs, sum, fail is what the fixtures' brace
// initialisers depend on. The defaults match the two-in, two-out layout that declareChannels
// announces.
struct Options
{
    // Sets both the renderer's input count and how many host-in modules buildGraph adds.
    int inputs = 2;
    int outputs = 2;
    // Output 0 plays input 0 plus input 1 (instead of input 0 alone).
    bool sumInputsToFirstOutput = false;
    // declareParameters registers a section under a taken name.
    bool failInDeclare = false;
};

// One note call as the process received it. Note-offs store velocity 0, so on and off calls share
// operator== and tests can compare whole vectors.
struct NoteCall
{
    int position, note, velocity, channel;
    bool operator== (const NoteCall& o) const
    {
        return position == o.position && note == o.note && velocity == o.velocity && channel == o.channel;
    }
};

// Has no operator==, so tests compare its fields one at a time.
struct ControllerCall
{
    int position, controller, channel;
    float value;
};

// Shared by the test and every process built from the same factory, so it keeps recording across
// several cores and after a core is destroyed.
struct Log
{
    juce::StringArray calls; // construction, preset and shutdown calls in order
    std::vector<NoteCall> noteOns, noteOffs;
    std::vector<std::pair<int, int>> allNotesOff; // position, channel
    std::vector<ControllerCall> controllers;
    std::vector<ControllerCall> polyAftertouch; // value holds the pressure, controller the note
    std::vector<std::pair<int, float>> parameters; // id, plain value
    std::vector<juce::String> parsedTexts;
    std::vector<int> commands;
    // Stays -1 until buildGraph runs; the core's first build, before any prepareToPlay, passes 0.
    float buildRate = -1.0f;
    std::vector<std::pair<int, int>> channelConfigurations;
    int blocks = 0;
    // Overwritten on each block, so it shows only the most recent beginBlock.
    bool denormalsOffInBlock = false;
    // Set inside saveSettings from whether the gain's mapping key is already in the settings,
    // which reveals the order of the core's shutdown writes.
    bool mappingsWrittenBeforeSave = false;
    // For each handlePresetLoaded: whether the message thread was held (it
    // runs there, or while another thread holds its lock).
    std::vector<bool> loadsWithMessageThreadHeld;
    // Run by each handlePresetLoaded, when set.
    std::function<void()> onPresetLoaded;
    // Files offered to beforePresetSaved.
    std::vector<juce::File> savedFiles;
};

// A section with nothing to store. Registering it only claims its name in the section registry.
class EmptySection : public Section
{
public:
    explicit EmptySection (const juce::String& name) : Section (name) {}

protected:
    bool write (juce::XmlElement*) override { return true; }
    void read (const juce::XmlElement*) override {}
    void reset() override {}
};

class FakeProcess : public ProcessBase
{
public:
    // Channel counts are set before the core asks for them. The test module types are registered
    // with the renderer before buildGraph adds modules of those types. section and duplicate share
    // one name, so failInDeclare can register a name clash.
    FakeProcess (const ProcessServices& services, std::shared_ptr<Log> sharedLog, Options options)
        : ProcessBase (services), log (std::move (sharedLog)), opts (options), section ("Patterns"),
          duplicate ("Patterns")
    {
        numInputChannels = opts.inputs;
        numOutputChannels = opts.outputs;
        enginetest::registerTestModules (renderer);
    }

    Renderer& getRenderer() { return renderer; }
    // Refers to the renderer's own time info, which the core fills from the host transport each
    // block; tests read it after a render.
    TimeInfo& timeInfo() { return *renderer.getAudioStream()->getTimeInfo(); }
    KivAudioPlayHead* getPlayHead() const { return playHead; }
    EventFifo* getEventFifo() const { return eventFifo; }

    // Every command the core passes on is logged. Only acceptedCommand counts as handled, so the
    // default of -1 declines them all.
    bool handleCommand (int command, int) override
    {
        log->commands.push_back (command);
        return command == acceptedCommand;
    }

    void declareParameters (ParameterManager* manager) override
    {
        log->calls.add ("declareParameters");
        // Three exposed parameters and one internal one; the internal id comes right after the
        // exposed ids.
        manager->setCounts (3, 1);
        manager->setName (gainId, "Gain");
        manager->setEngineScaling (gainId, 1, 0.0f, 1.0f);
        manager->setDisplayScaling (gainId, 1, 0.0f, 100.0f, 2, "percentofthewhole");
        manager->setDefaultValue (gainId, 1.0f);
        manager->setName (modeId, "Mode");
        manager->setEngineScaling (modeId, 6, 0.0f, 3.0f);
        manager->setDisplayScaling (modeId, 6, 0.0f, 3.0f, 0, "");
        manager->setName (levelId, "Level");
        manager->setEngineScaling (levelId, 1, 0.0f, 1.0f);
        manager->setDisplayScaling (levelId, 1, 0.0f, 1.0f, 2, "");
        manager->setMetaParameter (levelId, 1);
        manager->setName (tableId, "Table");
        manager->setInternalPrototype (tableId, FloatParameter (0.25f));
        // Registered on every declaration. With failInDeclare a second section under the same name
        // follows, and the factory test then expects createPluginCore to return null.
        sectionRegistry->addSection (&section);
        if (opts.failInDeclare)
            sectionRegistry->addSection (&duplicate);
    }

    void loadSettings (juce::PropertySet*) override { log->calls.add ("loadSettings"); }

    void declareChannels (IOChannelManager& in, IOChannelManager& out) override
    {
        log->calls.add ("declareChannels");
        in.addChannel ("1", true);
        in.addChannel ("2", true);
        out.addChannel ("1", true);
        out.addChannel ("2", true);
    }

    void buildGraph (float rate) override
    {
        log->calls.add ("buildGraph");
        log->buildRate = rate;
        // Chain ids for the input and output chains. Module i + 1 in each chain belongs to channel
        // i.
        constexpr int pre = -2, post = -1;
        renderer.setInputCount (opts.inputs);
        renderer.setOutputCount (opts.outputs);
        for (int i = 0; i < opts.inputs; ++i)
        {
            // Each host input gets its own host-in module in the input chain, numbered from 1.
            renderer.addModuleToChain (enginetest::hostInType, pre, i + 1);
            renderer.setInputModuleID (i, i + 1, 0);
        }
        for (int o = 0; o < opts.outputs; ++o)
        {
            // With summing, output 0 uses a two-input mix module fed by input modules 1 and 2, so
            // it plays input 0 plus input 1; that needs at least two inputs. Every other output
            // uses a gain module fed by the input module of the same number.
            const bool sum = o == 0 && opts.sumInputsToFirstOutput;
            renderer.addModuleToChain (sum ? enginetest::mix2Type : enginetest::gainType, post, o + 1);
            renderer.connectModules (pre, o + 1, 0, post, o + 1, 0);
            if (sum)
                renderer.connectModules (pre, 2, 0, post, o + 1, 1);
            renderer.setOutputModuleID (o, o + 1, 0);
        }
        renderer.DSPOn();
    }

    void handlePresetLoaded() override
    {
        log->calls.add ("handlePresetLoaded");
        auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        // False as well when no MessageManager exists yet, so a load with no message thread at all
        // reads as not held.
        log->loadsWithMessageThreadHeld.push_back (messageManager != nullptr
                                                   && messageManager->currentThreadHasLockedMessageManager());
        // Lets a test act from inside a preset load, after this load has already been logged.
        if (log->onPresetLoaded)
            log->onPresetLoaded();
    }

    bool beforePresetSaved (const juce::File& file, juce::XmlElement*) override
    {
        log->savedFiles.push_back (file);
        // The file is logged even when the save is vetoed; the result is false only while vetoSave
        // is set.
        return ! vetoSave;
    }

    void setChannelConfiguration (int inputs, int outputs) override
    {
        log->channelConfigurations.push_back ({ inputs, outputs });
    }

    void beginBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override
    {
        ++log->blocks;
        // Read inside the block, so it records whether the core had denormals disabled around the
        // process, not what the caller had.
        log->denormalsOffInBlock = juce::FloatVectorOperations::areDenormalsDisabled();
    }

    void handleNoteOn (int position, int note, juce::uint8 velocity, int channel) override
    {
        log->noteOns.push_back ({ position, note, velocity, channel });
    }

    void handleNoteOff (int position, int note, int channel) override
    {
        // Velocity 0 keeps note-offs comparable through NoteCall's operator==.
        log->noteOffs.push_back ({ position, note, 0, channel });
    }

    void handleAllNotesOff (int position, int channel) override { log->allNotesOff.push_back ({ position, channel }); }

    void handleController (int position, const MidiControllerId& controller, float value) override
    {
        log->controllers.push_back ({ position, controller.controller, controller.channel, value });
    }

    void handlePolyAftertouch (int position, const MidiControllerId& controller, int note, float value) override
    {
        // The note goes into the controller field, as Log documents; the controller number itself
        // is not kept, only its channel.
        log->polyAftertouch.push_back ({ position, note, controller.channel, value });
        juce::ignoreUnused (controller);
    }

    // The gain parameter sets the gain of every output's module at its offset.
    void setParameter (int sampleOffset, int id, float plainValue) override
    {
        // Every parameter call is logged, gain or not, but only gain produces engine events: one
        // per output module, all at the same sample offset.
        log->parameters.push_back ({ id, plainValue });
        if (id == gainId)
            for (int o = 0; o < opts.outputs; ++o)
                eventFifo->push (event::setFloatValue (plainValue).toPost (o + 1).at (sampleOffset));
    }

    void setInternalParameter (int, const InternalParameter&) override {}

    juce::String filterParameterText (int id, const juce::String& text) override
    {
        // Only gain text gets the "~" prefix. The editor's text shows it, while the host's text
        // comes without it.
        return id == gainId ? "~" + text : text;
    }

    bool parseParameterText (int id, const juce::String& text, float& value) override
    {
        // Logs the text as received, so tests can check what the core passed in. Only "full" for
        // gain is accepted; returning false leaves parsing to the core.
        log->parsedTexts.push_back (text);
        if (id == gainId && text == "full")
        {
            value = 1.0f;
            return true;
        }
        return false;
    }

    juce::String getDiscreteValueText (int id, int step) override
    {
        // Mode steps read m0 to m3; every other parameter gets an empty string.
        return id == modeId ? "m" + juce::String (step) : juce::String();
    }

    void saveSettings (juce::PropertySet* settings) override
    {
        log->calls.add ("saveSettings");
        // Looks for the key under which the gain's MIDI mapping is stored, to show whether the
        // core wrote mappings before calling this.
        log->mappingsWrittenBeforeSave = settings->containsKey ("Gain_CC");
    }

    // The command number handleCommand reports as handled; -1 declines all of them.
    int acceptedCommand = -1;
    bool vetoSave = false;

private:
    std::shared_ptr<Log> log;
    Options opts;
    Renderer renderer;
    EmptySection section, duplicate;
};

// Returns the ProcessFactory the core calls. The log and options are captured by value, so every
// process it builds shares one Log. The renderer pointer is taken before the unique_ptr moves into
// CreatedProcess, and it stays valid because the process owns the renderer.
inline PluginCore::ProcessFactory factory (std::shared_ptr<Log> log, Options options = {})
{
    return [log, options] (const ProcessServices& services) {
        auto process = std::make_unique<FakeProcess> (services, log, options);
        auto* renderer = &process->getRenderer();
        return PluginCore::CreatedProcess { std::move (process), renderer };
    };
}
} // namespace fakeprocess
