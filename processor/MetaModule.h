#pragma once

#include "processor/OwnModule.h"
#include "processor/OwnModuleTypes.h"
#include "processor/SequenceTable.h"

#include <cstdint>

// The master grid: seven row levels that ramp to 1 or 0 over 8 ms at each
// master step (input 0), as the grid cell of the row at that step says.
// Audio thread; the grid is published from other threads as one table of
// 7 x 32 values, row after row.
class MetaModule : public OwnModule<1, 7>
{
public:
    static constexpr int rows = 7;
    using Grid = SequenceTable<int32_t, rows * ownmodule::tableSteps>;

    MetaModule() : OwnModule(true) { keepStartWhileInputFlagsStay(); }
    static Module* create();

    void process(int n) override;
    void sampleRateChangedHandler(float rate) override { rampStep = 125.0f / rate; }

    Grid& grid() { return cells; }

private:
    struct RowState
    {
        float level = 0.0f;
        int32_t ramp = 0; // 0 idle, 1 rising to 1, 2 falling to 0
    };

    float rampStep = 0.0f;
    Grid cells { 0 };
    RowState rowState[rows];
};
