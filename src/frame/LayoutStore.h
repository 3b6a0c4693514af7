#pragma once

#include "JuceHeader.h"
#include "frame/LayoutSlots.h"

#include <memory>

namespace pallvenor
{
/** A registry of named places into which panels are put, and the owner of the main component
    that layout slot providers lay out: the component shown modally over one slot, with who
    opened it and the insets around it. The frame is one. */
class LayoutStore
{
public:
    LayoutStore();
    virtual ~LayoutStore();

    /** Remembers component (weakly) under slotName, replacing an earlier one. */
    void storeComponent (const juce::String& slotName, juce::Component* component);

    /** The component of that slot while it exists and is an OverLayComponentBase, else null. */
    OverLayComponentBase* findOverLayComponent (const juce::String& slotName) const;

    /** Takes ownership, deleting the previous main component; registered providers follow it. */
    void setMainComponent (juce::Component* component);
    juce::Component* getMainComponent() const noexcept { return mainComponent.get(); }

    /** Who opened the main component, over which slot, and what it keeps free around it. The key
        is only compared, never followed. */
    struct ModalState
    {
        const void* ownerKey = nullptr;
        juce::String slotName;
        juce::BorderSize<int> insets;
    };

    ModalState& getModalState() noexcept { return modal; }
    const ModalState& getModalState() const noexcept { return modal; }

    void addLayoutSlotProvider (LayoutSlotProviderBase* provider);
    void removeLayoutSlotProvider (LayoutSlotProviderBase* provider);

    /** Places every remembered panel whose slot the provider has, then lays out the main component
        with the modal insets (zero unless a modal panel asked for some). */
    void applyLayoutTo (LayoutSlotProviderBase& provider);

private:
    juce::HashMap<juce::String, juce::WeakReference<juce::Component>> slots { 101 };
    std::unique_ptr<juce::Component> mainComponent;
    juce::Array<LayoutSlotProviderBase*> providers;
    ModalState modal;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LayoutStore)
    JUCE_DECLARE_NON_COPYABLE (LayoutStore)
};
} // namespace pallvenor
