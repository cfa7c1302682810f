#pragma once

// The table of every parameter of the effect: host-visible (exposed) ids
// 0..E-1 with a normalised value, internal ids E..E+I-1 whose values are
// InternalParameter objects. Declared once by the effect process; afterwards
// the single place where a changed value is stored, handed to the effect
// process and announced (dirty mark and parameter-change flag). It never
// tells the host.
//
// setValue may run on any thread, the audio thread included: it takes no lock
// and allocates nothing. setInternalValue allocates and runs on the message
// thread, or on the host's thread during a state restore; readers on other
// threads share ownership of the value they read (getSharedInternalValue).

#include "core/model/Membership.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class InternalParameter;
class PerPatternValues;
class SafeChangeBroadcaster;
class DirtyState;

class ParameterConfiguration
{
public:
    virtual ~ParameterConfiguration() = default;
    virtual void enableLinkGroup (int group) = 0;
    virtual void disableLinkGroup (int group) = 0;
    // setEngineScaling, then commits the current value at sample offset 0.
    virtual void setEngineScalingAndPush (int id, int type, float min, float max) = 0;
};

class ParameterManager : public ParameterConfiguration
{
public:
    virtual bool setCounts (int numExposed, int numInternal) = 0;
    virtual int getNumParameters() const = 0;
    virtual int getNumInternalParameters() const = 0;
    virtual bool isExposed (int id) const = 0;
    // number >= 0 is appended to the name in decimal digits; -1 means none.
    virtual void setName (int id, const juce::String& name, int number = -1) = 0;
    virtual void setAltName (int id, const juce::String& name) = 0;
    virtual void setEngineScaling (int id, int type, float min, float max) = 0;
    virtual void setDisplayScaling (int id, int type, float min, float max, int decimals, const juce::String& units) = 0;
    virtual void setInternalPrototype (int id, const InternalParameter& prototype) = 0;
    virtual bool hasParameter (int id) const = 0;
    virtual int isMetaParameter (int id) const = 0;
    virtual void setMetaParameter (int id, int flag) = 0;
    virtual void setDescription (int id, const juce::String& description) = 0;
    virtual void addLinkGroup (bool copyOnEnable, const std::vector<int>& members) = 0;
    virtual juce::String getName (int id) const = 0;
    virtual juce::String getAltName (int id) const = 0;
    virtual juce::String getValueText (int id) const = 0;
    virtual float getHostValue (int id) const = 0;
    virtual int getNumSteps (int id) const = 0;
    virtual float getValue (int id) const = 0;
    virtual float getHostDefaultValue (int id) const = 0;
    // References to objects the manager keeps. A value reference stays valid
    // until the second setInternalValue of the id after it was taken: for the
    // message thread, which is also the thread that replaces values.
    virtual const InternalParameter& getInternalDefault (int id) const = 0;
    virtual const InternalParameter& getInternalValue (int id) const = 0;
    // The current value, kept alive for as long as the caller holds it: for
    // every thread other than the message thread (a host saving its state
    // while the editor changes patterns). Not for the audio thread: it may lock.
    virtual std::shared_ptr<const InternalParameter> getSharedInternalValue (int id) const = 0;
    virtual int getInternalVersion (int id) const = 0;
    virtual void serialiseInternal (int id, juce::MemoryBlock& block) const = 0;
    // A clone of the id's default that has read the block.
    virtual std::unique_ptr<InternalParameter> createInternalFromBlock (int id, const juce::MemoryBlock& block) const = 0;
    virtual void setInternalValue (int id, const InternalParameter& value) = 0;
    // The mapped id, or -1.
    virtual int findParameterByMembership (const Membership& membership) const = 0;
    // Throws std::runtime_error "No parameter found with that membership".
    virtual Membership getMembership (int id) const = 0;
    virtual float getDisplayMin (int id) const = 0;
    virtual float getDisplayMax (int id) const = 0;
    virtual float getDefaultPlainValue (int id) const = 0;
    virtual juce::String getUnits (int id) const = 0;
    virtual juce::String getScalingName (int id) const = 0;
    virtual float getPlainValue (int id) const = 0;
    // The plain value the effect process would receive for a normalised value
    // (engine scaling); 0 for an id without one.
    virtual float getEnginePlainValue (int id, float normalised) const = 0;
    virtual void setPlainValue (int sampleOffset, int id, float plainValue) = 0;
    virtual void setDefaultValue (int id, float normalised) = 0;
    virtual void setDefaultStep (int id, int step) = 0;
    virtual float getDefaultValue (int id) const = 0;
    virtual bool isAtDefault (int id) const = 0;
    virtual bool isInternalAtDefault (int id) const = 0;
    virtual float getValueForText (int id, const juce::String& text) const = 0;
    virtual void addMembership (int id, const Membership& membership) = 0;
    virtual void setValue (int sampleOffset, int id, float value) = 0;

    // From beginPatternRead until endPatternRead, the calling thread reads
    // the values kept per pattern as the pattern's record holds them (an
    // edit's undo reference belongs to one pattern; the parameters follow a
    // selection only with its delivery). Other threads read the parameters.
    // One thread at a time; the values read stay valid until the next
    // beginPatternRead.
    virtual void beginPatternRead (const PerPatternValues& source, int pattern)
    {
        juce::ignoreUnused (source, pattern);
    }
    virtual void endPatternRead() {}
};

// What the parameter manager needs of the plug-in core: the hand-over of
// changed values to the effect process, and the process's texts for stepped
// and described parameters. The plug-in core implements it (the text
// operations share their names and meaning with GetParameterValue's).
class ParameterManagerCallback
{
public:
    virtual ~ParameterManagerCallback() = default;
    // Hands a plain value in the engine range to the effect process.
    virtual void setProcessParameter (int id, int sampleOffset, float plainValue) = 0;
    virtual void setProcessInternalParameter (int id, const InternalParameter& value) = 0;
    virtual juce::String getDiscreteValueText (int id, int step) = 0;
    virtual juce::String getContinuousValueText (int id, float value) = 0;
};

class ParameterManagerImpl;

// A new, empty parameter table. None of the three objects is owned; all must
// outlive the manager.
std::unique_ptr<ParameterManagerImpl> createParameterManager (SafeChangeBroadcaster* parameterChangeBroadcaster,
                                                              ParameterManagerCallback* core,
                                                              DirtyState* dirtyState);

// The names of the exposed ids in id order (the MIDI mapping keys are made from them).
juce::StringArray getExposedParameterNames (const ParameterManager& manager);
