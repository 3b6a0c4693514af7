#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
/** What the layout store knows of a panel that can be put into a named layout slot; the toolkit's
    OverLayComponent is one. */
class OverLayComponentBase : public juce::Component
{
public:
    using juce::Component::Component;
    ~OverLayComponentBase() override = default;
};

/** What the layout store asks of a component with named places for panels; the toolkit's
    LayoutSlotProvider is one. It follows the store's main component, the one shown modally. */
class LayoutSlotProviderBase : public juce::ComponentListener
{
public:
    ~LayoutSlotProviderBase() override = default;

    /** True when the provider has a slot of that name. */
    virtual bool hasLayoutSlot (const juce::String& slotName) = 0;

    /** Puts component into the named slot. */
    virtual void placeInSlot (const juce::String& slotName, OverLayComponentBase& component) = 0;

    /** Lays out the store's main component, keeping margins free around it. */
    virtual void layoutMainComponent (juce::Component& mainComponent, juce::BorderSize<int> margins) = 0;
};
} // namespace pallvenor
