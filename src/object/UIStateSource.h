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

    /** The child "state" of the UI-state element whose "id" is id; made and appended when there
        is none. Null when this source has no UI-state element. */
    juce::XmlElement* getStateElement (const juce::String& id);

    /** The nearest ancestor of component (its parent first) that is a UIStateSource, or null. */
    static UIStateSource* findFor (const juce::Component* component);

    /** getStateElement of the source found for component; null when there is none. */
    static juce::XmlElement* getStateElementFor (const juce::Component* component, const juce::String& id);
};
} // namespace pallvenor
