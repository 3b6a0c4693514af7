#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
/** A component that groups parameter controls and decides whether they open value pop-ups. */
class ParameterGroup
{
public:
    virtual ~ParameterGroup() = default;
    virtual bool showsParameterPopups() { return false; }

    /** Whether the nearest ancestor group of component wants pop-ups; without a group, no. */
    static bool popupsWantedFor (juce::Component* component)
    {
        for (auto* c = component != nullptr ? component->getParentComponent() : nullptr; c != nullptr;
             c = c->getParentComponent())
            if (auto* group = dynamic_cast<ParameterGroup*> (c))
                return group->showsParameterPopups();

        return false;
    }
};
} // namespace pallvenor
