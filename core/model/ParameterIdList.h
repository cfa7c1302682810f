#pragma once

// The parameter ids of one widget, built in one expression:
// ParameterIdList (12).add (30).add (12).

#include <vector>

class ParameterIdList
{
public:
    ParameterIdList() = default;
    explicit ParameterIdList (int firstId) { ids.push_back (firstId); }

    ParameterIdList& add (int id)
    {
        ids.push_back (id);
        return *this;
    }

    const std::vector<int>& getIds() const { return ids; }
    bool isEmpty() const { return ids.empty(); }

    // The list of a widget without parameters.
    static const ParameterIdList& none()
    {
        static const ParameterIdList emptyList;
        return emptyList;
    }

private:
    std::vector<int> ids;
};
