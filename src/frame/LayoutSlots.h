#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
/** A panel that can be put into a named layout slot. */
class OverLayComponent : public juce::Component
{
public:
    using juce::Component::Component;
    ~OverLayComponent() override = default;
};

/** A component with named places for panels; it follows the layout store's main component. */
class LayoutSlotProvider : public juce::ComponentListener
{
public:
    ~LayoutSlotProvider() override = default;

    /** True when the provider has a slot of that name. */
    virtual bool hasLayoutSlot (const juce::String& slotName) = 0;

    /** Puts component into the named slot. */
    virtual void placeInSlot (const juce::String& slotName, OverLayComponent& component) = 0;

    /** Lays out the store's main component, keeping margins free around it. */
    virtual void layoutMainComponent (juce::Component& mainComponent, juce::BorderSize<int> margins) = 0;
};
} // namespace pallvenor
