#pragma once

#include "voice/InputChannelManager.h"
#include "voice/OutputChannelManager.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

class AudioStream;
class Event;
class Module;

// An ordered group of at most 256 modules (ids 0-255) that the stream processes
// together. The chain owns its modules, keeps them in a processing order in
// which every module follows the modules of the chain that feed it, and runs
// the modules on a feedback cycle (Z mode) one sample at a time, or module by
// module where a delay on the cycle is longer than the sub-block.
// Used on the thread that builds the graph and, between those calls, on the audio thread.
class Chain
{
public:
    static constexpr int maxModules = 256;

    struct PlanInput;
    struct PlanOutput;

    struct ProcessingState
    {
        int nodeIndex = 0;
        bool active = false; // the module's notifyStartBlockProcess result in this sub-block
        bool zMode = false;  // the module's, kept here for the sub-block loop
        Module* module = nullptr;
        // The module's slices of the plan's tables (see PlanInput, PlanOutput).
        InputChannelManager* inputs = nullptr;
        PlanInput* inputLinks = nullptr;
        PlanOutput* outputLinks = nullptr;
        int firstInput = 0;
        int inputCount = 0;
        int firstOutput = 0;
        int outputCount = 0;
        bool linksValid = false;   // the input links follow the module's current resolution
        bool hasDelayedInputs = false; // some input reads its source one sample late
        bool cachesStart = false;  // the module's start follows its input flags alone
        bool startKnown = false;   // startKey, savedFlags and savedActive hold the last start
        bool savedActive = false;
        bool repeatable = false;   // the module's output repeats while its start is kept (Module::repeatsWhileStartKept)
        bool savedStaticOnly = false; // the last start saw no volatile input and set no volatile output
        // This sub-block: the start kept (or set) static or null inputs and outputs alone.
        bool staticOnly = false;
        // The module ran since its start was last worked out, and heldValue holds what it read and wrote.
        bool ranKept = false;
        // This sub-block the module only passes an input on and is left out:
        // its readers read what that input reads (see leavesToSource).
        bool passThrough = false;
        int savedPassInput = -1; // the module's pass-through input at the last start
        std::uint64_t startKey = 0;   // the input flags of the last start, three bits each
        std::uint64_t savedFlags = 0; // the output flags the last start set, a byte each
    };

    // How one input is aimed at every sub-block start, resolved once.
    struct PlanInput
    {
        float** readPtr = nullptr;     // the module's read pointer (a spare slot when it has none)
        unsigned char* flags = nullptr; // the input record's flags
        // What the input reads: the source's output record (a silent one when
        // it has no source). A source placed after the reader is read as it
        // is; while later sources count as reset, it is reset before the first start.
        const OutputChannelManager::Output* source = nullptr;
        Module* delayedSource = nullptr; // a unit delay's source, else null
        int delayedOutput = 0;
        float* target = nullptr; // where the read pointer was aimed at the last start
        std::uint32_t heldValue = 0; // the first sample the module last read here (bits)
    };

    // How one output is reset at every sub-block start.
    struct PlanOutput
    {
        float** writePtr = nullptr; // the module's write pointer (a spare slot when it has none)
        float* buffer = nullptr;
        OutputChannelManager::Output* record = nullptr;
        unsigned char* flags = nullptr;
        unsigned char lastFlags = 0; // what the module's last start set
        std::uint32_t heldValue = 0; // the first sample the module last wrote here (bits)
    };

    struct ChainNode
    {
        Module* module;
        int moduleId;
    };

    Chain (int chainId, AudioStream& stream);
    ~Chain();
    Chain (const Chain&) = delete;
    Chain& operator= (const Chain&) = delete;

    int getChainId() const { return chainId; }

    // Takes ownership of the module; false (and the module not taken) when the
    // chain is full or the id lies outside 0-255.
    bool addModule (Module* module, int id);
    // Deletes the module with the id; false when there is none.
    bool removeModule (int id);
    // The module with the id, or null.
    Module* getModule (int id) const
    {
        return id >= 0 && id < maxModules ? moduleTable[static_cast<std::size_t> (id)] : nullptr;
    }
    int getModuleCount() const { return static_cast<int> (nodes.size()); }

    bool getEnabled() const { return enabled; }
    // Where the on/off flag lives (a chain never moves): modules test it at every sub-block start.
    const bool* getEnabledFlag() const { return &enabled; }
    // Switches the chain on or off; switching off resets and disables every module once.
    void setEnabled (bool on);

    const std::vector<int>& getMatchingChains() const { return matchingChains; }
    void addMatchingChain (int id) { matchingChains.push_back (id); }
    void setUnisonVoiceNumber (int n) { unisonVoiceNumber = n; }
    int getUnisonVoiceNumber() const { return unisonVoiceNumber; }

    void reset();
    void disableAllModules();
    void notifyDSPGraphRecalculated();
    void reconnectBuffers();
    // Disconnects every input of this chain's modules that reads (chainId, moduleId).
    void notifyModuleRemoved (int chainId, int moduleId);
    // A module is going: no output is left to a source any more (its buffer
    // may be freed) until the next start through the plan decides again.
    void forgetPassThroughs();
    bool haveAllVoiceControlModulesVotedChainOff() const;

    // The processing order must be recomputed before the next sub-block.
    void setOrderDirty() { orderDirty = true; }
    bool isOrderDirty() const { return orderDirty; }
    bool hasZModeModules() const { return hasZMode; }
    int getOrderedCount() const { return orderedCount; }
    Module* getOrderedModule (int i) const { return order[static_cast<std::size_t> (i)].module; }

    // Recomputes the processing order when it is dirty; true when it did.
    bool orderModules();
    // True when m1 feeds m2 directly or indirectly inside this chain; (m, m) is
    // true exactly when m lies on a feedback cycle.
    bool doesModule1PrecedeModule2 (Module* m1, Module* m2);
    // Appends every module of this chain that feeds m to the preceding list.
    void addPreceedingModules (Module* m);

    // The sub-block starts: through the plan, or (when the stream's plan is
    // off) module by module through each module's own tables.
    void notifyStartBlockProcess();
    void notifyStartBlockProcessNoZ();
    // Renders a sub-block of n samples (1 to 256).
    void process (int n);

    // Type 2 switches the chain, type 27 clears the module's outputs, any other
    // type goes to the addressed module.
    void handleEvent (const Event& event);

private:
    struct RunPlan;
    // Lays out the plan's tables for the current order (no allocation: the
    // tables hold room for every module added).
    void buildPlan();
    // Resolves the module's inputs when due and aims its links accordingly.
    void refreshLinks (ProcessingState& step, bool zMode);
    template <bool laterSourcesReset>
    void startThroughPlan();
    // Starts the modules from position first on, each through its links
    // (and kept starts where their input flags stay).
    template <bool laterSourcesReset>
    void startSteps (int first);
    // Nothing a start reads changed since the last sub-block: only the
    // pointers are aimed again and the modules that start at every sub-block
    // start; from the first whose output flags change on, startSteps.
    template <bool laterSourcesReset>
    void startKept();
    // A start switched the chain off at position i: the modules after it are
    // not started (flagsChanged: some start before set new output flags).
    void stopStartsAfter (int i, bool flagsChanged);
    // Lays out what process does at each position for the starts just made,
    // and the pointers it may move.
    void buildRunList();
    // A module left out while it holds its last run that nothing but its own
    // start and events can change (no inputs, no buffer shared with a module
    // of the same id in another chain): it needs no place in the run list.
    static bool holdsForGood (const ProcessingState& step);
    // Some output flags differ from the last sub-block's.
    void noteFlagsChanged();
    // The module at the position, just started, passes its input on and may
    // be left out: its one output is read by nothing that runs before the
    // module would, the input reads a source that has run by then, and no
    // module of the same id in another chain writes either buffer.
    bool leavesToSource (const ProcessingState& step, int position, int input) const;
    // Leaves the module out or not, and aims its output's readers
    // accordingly; true when that changed.
    bool decidePassThrough (ProcessingState& step, int position, int input);
    // The other chain holds modules with the same ids in the same order.
    bool sameLayout (const Chain& other) const;
    void clearWalkMarks();
    bool walkPrecedes (Module* m1, Module* m2);
    void processZRun (int first, int end, int n);
    bool processZRunByBlocks (int first, int end, int n);
    bool canRunByBlocks (int first, int end, int breaker) const;
    // The run [first, end)'s plan: the positions that canRunByBlocks accepts
    // as breakers, worked out once per order and input resolution.
    RunPlan& runPlanOf (int first, int end);
    // Lists the inputs of the run [first, end) that read a source at or
    // after them, in the order a run by blocks from the breaker meets them.
    void scheduleDelayedInputs (RunPlan& plan, int breaker);

    int chainId;
    AudioStream* stream;
    int orderedCount = 0;
    std::vector<ProcessingState> order;
    bool enabled = false;
    int unisonVoiceNumber = 0;
    bool orderDirty = false;
    std::vector<Module*> visited;
    std::vector<ChainNode> nodes;
    std::vector<Module*> preceding;
    std::vector<int> matchingChains;
    std::vector<int> newOrder;
    std::vector<Module*> moduleTable;
    bool hasZMode = false;
    // The plan: every ordered module's inputs and outputs, in order, in two
    // flat tables that the sub-block start walks.
    std::vector<PlanInput> planInputs;
    std::vector<PlanOutput> planOutputs;
    int planInputRoom = 0;  // inputs and outputs of every module added
    int planOutputRoom = 0;
    OutputChannelManager::Output silentOutput; // what an input without a source reads
    float* spareReadPtr = nullptr;
    float* spareWritePtr = nullptr;
    unsigned linkedResolutions = 0; // the stream's count of input resolutions after the last plan start
    // The positions of the modules whose start is not kept (worked out at every start).
    std::vector<int> liveSteps;
    int liveCount = 0;
    // The last sub-block started every module through the plan, and kept
    // starts may stand while the stream's count of plan changes stays.
    bool planCurrent = false;
    bool keptLaterSourcesReset = false;
    unsigned seenPlanChanges = 0;
    // What process does, in order, after a start through the plan: run the
    // modules at positions [first, end), advance a module's outputs, leave
    // out a module that would write what its outputs hold, or run the Z-mode
    // positions [first, end).
    enum class RunKind : std::uint8_t
    {
        process,
        null,
        held,
        zRun
    };
    struct RunEntry
    {
        Module* module = nullptr;
        ProcessingState* step = nullptr;
        RunKind kind = RunKind::process;
        int first = 0;
        int end = 0;
    };
    std::vector<RunEntry> runList;
    int runCount = 0;
    // The modules by position, for the entries that run [first, end).
    std::vector<Module*> runModules;
    // The pointers that the run list's modules may move while rendering,
    // with where the start aims them: what startKept aims again. A module
    // left out while it holds its last run puts its pointers back itself
    // when it does run (runAndHold), so none of its pointers is listed.
    struct Aim
    {
        float** pointer;
        float* target;
    };
    std::vector<Aim> aims;
    int aimCount = 0;
    bool runListValid = false; // the list follows the last start
    bool runListStale = false; // a module may leave the list, or must come back to it
    // Copies of feedback sources one sample late, for runs by blocks.
    static constexpr int maxDelayedInputs = 4;
    std::vector<float> delayedCopies;
    // What canRunByBlocks answers depends only on the order and the resolved
    // inputs: kept for the last few runs, forgotten when either changes (a
    // new order, or any input resolution in the stream).
    // With the inputs that read a source one sample late, in the order the
    // run by blocks meets them, for the breaker last used.
    struct DelayedInput
    {
        int position;       // of the reading module
        float** readPtr;
        const Module* source;
        int output;
    };
    struct RunPlan
    {
        int first = -1;
        int end = -1;
        std::bitset<maxModules> breakers;
        int scheduledBreaker = -1;
        int delayedCount = 0;
        std::array<DelayedInput, maxDelayedInputs> delayed {};
    };
    static constexpr int maxRunPlans = 8;
    std::array<RunPlan, maxRunPlans> runPlans;
    int runPlanCount = 0;
    int nextRunPlan = 0;
    unsigned planInputResolutions = 0; // the stream's count when the plans were made
};
