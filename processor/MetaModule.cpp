#include "processor/MetaModule.h"

Module* MetaModule::create()
{
    return new MetaModule();
}

void MetaModule::process(int n)
{
    for (int i = 0; i < n; ++i)
    {
        const int step = triggeredStep(read(0));
        if (step >= 0)
        {
            const auto& g = cells.current();
            for (int k = 0; k < rows; ++k)
                rowState[k].ramp = g[(size_t) (k * ownmodule::tableSteps + step)] != 0 ? 1 : 2;
        }
        for (int k = 0; k < rows; ++k)
        {
            RowState& row = rowState[k];
            if (row.ramp == 1)
            {
                row.level += rampStep;
                if (row.level >= 1.0f)
                {
                    row.level = 1.0f;
                    row.ramp = 0;
                }
            }
            else if (row.ramp == 2)
            {
                row.level -= rampStep;
                if (row.level <= 0.0f)
                {
                    row.level = 0.0f;
                    row.ramp = 0;
                }
            }
            write(k, row.level);
        }
    }
}
