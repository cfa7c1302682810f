#pragma once

#include "core/model/ParameterManager.h"

class ProgramParameters;

#include <atomic>
#include <map>
#include <thread>

class ParameterManagerImpl : public ParameterManager
{
public:
    ParameterManagerImpl (SafeChangeBroadcaster* parameterChangeBroadcaster, ParameterManagerCallback* core,
                          DirtyState* dirtyState);
    ~ParameterManagerImpl() override;

    // The patterns whose current one the per-pattern parameters follow (null: none).
    void setPerPatternValues (const PerPatternValues* values) { perPattern = values; }

    // Test hook (null in use): runs in setValue between storing a changed
    // value and handing it on, where a test makes another thread set it.
    static inline void (*afterValueStored)(int id) = nullptr;

    void enableLinkGroup (int group) override;
    void disableLinkGroup (int group) override;
    void setEngineScalingAndPush (int id, int type, float min, float max) override;

    bool setCounts (int numExposed, int numInternal) override;
    int getNumParameters() const override { return numExposed; }
    int getNumInternalParameters() const override { return numInternal; }
    bool isExposed (int id) const override { return id < numExposed; }
    void setName (int id, const juce::String& name, int number = -1) override;
    void setAltName (int id, const juce::String& name) override;
    void setEngineScaling (int id, int type, float min, float max) override;
    void setDisplayScaling (int id, int type, float min, float max, int decimals, const juce::String& units) override;
    void setInternalPrototype (int id, const InternalParameter& prototype) override;
    bool hasParameter (int id) const override { return id < numTotal; }
    int isMetaParameter (int id) const override;
    void setMetaParameter (int id, int flag) override;
    void setDescription (int id, const juce::String& description) override;
    void addLinkGroup (bool copyOnEnable, const std::vector<int>& members) override;
    juce::String getName (int id) const override;
    juce::String getAltName (int id) const override;
    juce::String getValueText (int id) const override;
    float getHostValue (int id) const override { return getValue (id); }
    int getNumSteps (int id) const override;
    float getValue (int id) const override;
    float getHostDefaultValue (int id) const override { return getDefaultValue (id); }
    const InternalParameter& getInternalDefault (int id) const override;
    const InternalParameter& getInternalValue (int id) const override;
    std::shared_ptr<const InternalParameter> getSharedInternalValue (int id) const override;
    int getInternalVersion (int id) const override;
    void serialiseInternal (int id, juce::MemoryBlock& block) const override;
    std::unique_ptr<InternalParameter> createInternalFromBlock (int id, const juce::MemoryBlock& block) const override;
    void setInternalValue (int id, const InternalParameter& value) override;
    int findParameterByMembership (const Membership& membership) const override;
    Membership getMembership (int id) const override;
    float getDisplayMin (int id) const override;
    float getDisplayMax (int id) const override;
    float getDefaultPlainValue (int id) const override;
    juce::String getUnits (int id) const override;
    juce::String getScalingName (int id) const override;
    float getPlainValue (int id) const override;
    float getEnginePlainValue (int id, float normalised) const override;
    void setPlainValue (int sampleOffset, int id, float plainValue) override;
    void setDefaultValue (int id, float normalised) override;
    void setDefaultStep (int id, int step) override;
    float getDefaultValue (int id) const override;
    bool isAtDefault (int id) const override;
    bool isInternalAtDefault (int id) const override;
    float getValueForText (int id, const juce::String& text) const override;
    void addMembership (int id, const Membership& membership) override;
    void setValue (int sampleOffset, int id, float value) override;
    void beginPatternRead (const PerPatternValues& source, int pattern) override;
    void endPatternRead() override;

    // Hands the values to the effect process again (exposed values at sample
    // offset 0, then internal values), leaving the dirty flag as it was:
    // after engine events were lost. A parameter whose value is no longer the
    // one given (a change since the values were read brought its own events)
    // is left out. Message thread.
    void resendValues (const ProgramParameters& values);

private:
    // The value objects of one internal parameter. The current value is
    // published as a shared pointer (read and replaced only with the atomic
    // shared-pointer operations), so a reader that holds it keeps it alive
    // through any number of replacements. The value replaced last is kept too,
    // for references taken on the message thread just before a change.
    struct InternalValueSlot
    {
        std::unique_ptr<InternalParameter> defaultValue;
        std::shared_ptr<const InternalParameter> value;
        std::shared_ptr<const InternalParameter> retired;
        std::atomic<int> version { 1 };
    };

    struct Parameter
    {
        juce::String name, altName;
        std::atomic<bool> linked { false }; // read by setValue on any thread
        int linkGroup = 0;
        int meta = 0;
        std::atomic<bool> hasValue { false };
        std::atomic<float> value { 0.0f };
        int engineScaling = 0;
        float engineMin = 0.0f, engineMax = 1.0f;
        juce::String units;
        int displayScaling = 0;
        float displayMin = 0.0f, displayMax = 1.0f;
        int decimals = 2;
        float defaultValue = 0.0f;
        std::unique_ptr<InternalValueSlot> internal;
        juce::String description;
    };

    struct LinkGroup
    {
        bool copyOnEnable = false;
        std::vector<int> members;
    };

    Parameter& record (int id) { return *parameters[(size_t) id]; }
    const Parameter& record (int id) const { return *parameters[(size_t) id]; }
    const Parameter* exposedRecord (int id) const;
    Parameter* exposedRecord (int id);

    void commit (int sampleOffset, int id);
    // Marks the program edited, unless this thread is resending values. (A
    // thread id, not a thread_local: the audio thread reaches this, and a
    // thread_local of a loaded plug-in may allocate on a thread's first use.)
    void markDirty();
    void applyToGroup (int group, float value, int sampleOffset);
    int matchStep (int id, const juce::String& text) const;
    // Whether the calling thread reads a pattern's record (see beginPatternRead).
    bool readsPattern() const { return patternReader.load (std::memory_order_relaxed) == std::this_thread::get_id(); }

    SafeChangeBroadcaster* broadcaster;
    std::vector<std::unique_ptr<Parameter>> parameters;
    int numExposed = 0, numInternal = 0, numTotal = 0;
    std::vector<LinkGroup> linkGroups;
    std::map<Membership, int> memberships;
    ParameterManagerCallback* core;
    DirtyState* dirtyState;

    const PerPatternValues* perPattern = nullptr;
    std::atomic<std::thread::id> patternReader {};
    // The thread resending values, if any (see markDirty).
    std::atomic<std::thread::id> resender {};
    const PerPatternValues* patternSource = nullptr;
    int readPattern = 0;
    // The internal values the reader was given, kept until its next read.
    mutable std::map<int, std::shared_ptr<const InternalParameter>> recordValuesRead;
};
