#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
/** A component under which other components remember their UI state (the frame editor). */
class UIStateSource
{
public:
    virtual ~UIStateSource() = default;

    /** The element that holds one "state" child per remembered component, or null. */
    virtual juce::XmlElement* getUIState() = 0;
};
} // namespace pallvenor
