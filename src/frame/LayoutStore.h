#pragma once

#include "JuceHeader.h"
#include "frame/LayoutSlots.h"

#include <memory>

namespace pallvenor
{
/** A registry of named places into which panels are put, and the owner of the main component
    that layout slot providers lay out. The frame is one. */
class LayoutStore
{
public:
    LayoutStore();
    virtual ~LayoutStore();

    /** Remembers component (weakly) under slotName, replacing an earlier one. */
    void storeComponent (const juce::String& slotName, juce::Component* component);

    /** The component of that slot while it exists and is an OverLayComponent, else null. */
    OverLayComponent* findOverLayComponent (const juce::String& slotName) const;

    /** Takes ownership, deleting the previous main component; registered providers follow it. */
    void setMainComponent (juce::Component* component);
    juce::Component* getMainComponent() const noexcept { return mainComponent.get(); }

    void addLayoutSlotProvider (LayoutSlotProvider* provider);
    void removeLayoutSlotProvider (LayoutSlotProvider* provider);

    /** Places every remembered panel whose slot the provider has, then lays out the main component
        with zero margins. */
    void applyLayoutTo (LayoutSlotProvider& provider);

private:
    juce::HashMap<juce::String, juce::WeakReference<juce::Component>> slots { 101 };
    std::unique_ptr<juce::Component> mainComponent;
    juce::Array<LayoutSlotProvider*> providers;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LayoutStore)
    JUCE_DECLARE_NON_COPYABLE (LayoutStore)
};
} // namespace pallvenor
