/*
 * FakeCore implements ParameterManagerCallback with plain public members. Process calls append to
 * calls or internalCalls. The text queries answer from stepTexts or from a fixed format, so tests
 * can set up texts beforehand and inspect afterwards what was sent.
 */
#pragma once

// Stands in for the plug-in core in parameter tests: records what reaches the
// effect process and gives the step texts of stepped parameters.

#include "core/model/InternalParameter.h"
#include "core/model/ParameterManager.h"

#include <map>
#include <vector>

struct ProcessCall
{
    int id;
    int sampleOffset;
    float plain;
};

class FakeCore : public ParameterManagerCallback
{
public:
    void setProcessParameter (int id, int sampleOffset, float plain) override
    {
        calls.push_back ({ id, sampleOffset, plain });
    }

    void setProcessInternalParameter (int id, const InternalParameter& value) override
    {
        internalCalls.push_back (id);
        lastInternal = &value;
    }

    juce::String getDiscreteValueText (int id, int step) override
    {
        const auto it = stepTexts.find (id);
        // Gives empty text when no texts are set for the id, or when the step lies outside 0 to
        // size minus 1.
        return it != stepTexts.end() && juce::isPositiveAndBelow (step, it->second.size()) ? it->second[step]
                                                                                          : juce::String();
    }

    juce::String getContinuousValueText (int id, float value) override
    {
        // Gives a recognisable text with one decimal place, such as c3:0.5 for id 3 and value 0.5.
        return "c" + juce::String (id) + ":" + juce::String (value, 1);
    }

    std::vector<ProcessCall> calls;
    std::vector<int> internalCalls;
    const InternalParameter* lastInternal = nullptr;
    std::map<int, juce::StringArray> stepTexts;
};

