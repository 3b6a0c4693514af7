#pragma once

#include "JuceHeader.h"
#include "frame/LayoutStore.h"

#include <memory>

namespace pallvenor
{
class OverLayComponent;

/** A mix-in of a window (the host) that offers named slots, areas of the window marked by
    components, and shows one component at a time modally over a slot on a dimmed backdrop. The
    modal component is owned by the layout store; opening it again with the same owner key closes
    it. While it is open the backdrop takes the clicks and the keyboard of the slot, and Escape
    closes it. Message thread only.

    Derive from it after the host's component base (it adds its backdrop to the host), or give it
    a host that outlives it. */
class LayoutSlotProvider : public LayoutSlotProviderBase
{
public:
    /** Dims the slot under the modal component and keeps the mouse and the keyboard from what
        lies below it. */
    class ModalBackdrop : public juce::Component,
                          public juce::ChangeListener,
                          public juce::ComponentListener
    {
    public:
        explicit ModalBackdrop (LayoutSlotProvider& owner);
        ~ModalBackdrop() override;

        juce::Component* getModalComponent() const { return getChildComponent (0); }

        void paint (juce::Graphics& g) override;
        void resized() override;
        /** Escape closes the modal component; no key goes past it. */
        bool keyPressed (const juce::KeyPress& key) override;

        void fadeIn();
        void fadeOut();
        /** A panel given without a size fills the backdrop for as long as it is shown. */
        void setFillsBackdrop (bool shouldFill) noexcept { fills = shouldFill; }

        void changeListenerCallback (juce::ChangeBroadcaster*) override;
        void componentBeingDeleted (juce::Component& component) override;

    private:
        void stopListeningToAnimator();

        LayoutSlotProvider& provider;
        juce::Component::SafePointer<juce::Component> focusBefore;
        bool listeningToAnimator = false;
        bool fills = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModalBackdrop)
    };

    /** The alpha of the backdrop while it is shown. */
    static constexpr float backdropAlpha = 0.9f;

    /** A null store gives the provider one of its own. */
    LayoutSlotProvider (LayoutStore* store, juce::Component& host);
    ~LayoutSlotProvider() override;

    /** Marks the area of component as the slot name; the host itself can be a slot. */
    void addSlot (const juce::String& name, juce::Component* component);
    bool hasSlot (const juce::String& name) const;
    juce::Component* getSlotComponent (const juce::String& name) const;
    const juce::StringArray& getSlotNames() const noexcept { return slotNames; }

    /** Shows component (taking ownership) modally over the named slot, keeping insets free around
        it; nothing for an unknown slot. With the owner key of what is shown, or with no component,
        closes it instead. */
    void showModalInSlot (const juce::String& name, const void* ownerKey, juce::Component* component,
                          juce::BorderSize<int> insets);
    /** The same with a component as owner key; the modal component closes when its owner is
        deleted, so a later object at the same address cannot be taken for it. */
    void showModalInSlot (const juce::String& name, juce::Component& owner, juce::Component* component,
                          juce::BorderSize<int> insets);
    /** What showModalInSlot does, over the given area of the host. */
    void setModalComponent (juce::Component* component, const void* ownerKey, juce::Rectangle<int> slotBounds,
                            juce::BorderSize<int> insets);
    /** Deletes the modal component, if any, and fades the backdrop out. */
    void closeModal();

    juce::Component* getModalComponent() const;
    const void* getModalOwnerKey() const;
    bool isShowingModal() const { return getModalComponent() != nullptr; }

    /** Puts the overlay over the named slot; nothing for an unknown slot. */
    void placeOverlay (OverLayComponentBase& overlay, const juce::String& slotName);
    /** Places every overlay the store keeps for a slot of this provider, and the modal backdrop. */
    void applyStoredLayout();

    ModalBackdrop& getBackdrop() noexcept { return backdrop; }
    LayoutStore* getLayoutStore() const noexcept { return store.get(); }
    juce::Component* getHost() const noexcept { return host.getComponent(); }

    /** A pass-through provider is skipped when components look for theirs. */
    bool isPassThrough() const noexcept { return passThrough; }
    void setPassThrough (bool shouldPass) noexcept { passThrough = shouldPass; }
    /** An exclusive provider closes another source's overlay in a slot instead of hiding it. */
    bool isExclusive() const noexcept { return exclusive; }
    void setExclusive (bool shouldBeExclusive) noexcept { exclusive = shouldBeExclusive; }

    /** The first provider that is not pass-through among component and its parents. */
    static LayoutSlotProvider* findLayoutSlotProvider (juce::Component* component);

    bool hasLayoutSlot (const juce::String& slotName) override { return hasSlot (slotName); }
    void placeInSlot (const juce::String& slotName, OverLayComponentBase& panel) override { placeOverlay (panel, slotName); }
    void layoutMainComponent (juce::Component& mainComponent, juce::BorderSize<int> margins) override;

    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component& component) override;

private:
    friend class OverLayComponent;

    /** Keys that reach the host while a modal component is open stop there, focused or not. */
    struct KeyGuard : public juce::KeyListener
    {
        explicit KeyGuard (LayoutSlotProvider& p) : provider (p) {}
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override;
        LayoutSlotProvider& provider;
    };

    void layOutSlots (juce::Component* only);
    juce::Rectangle<int> boundsInHost (juce::Component& slot) const;
    void watchOwner (juce::Component* owner);
    juce::BorderSize<int> getInsets() const;

    bool passThrough = false;
    juce::Component::SafePointer<juce::Component> host;
    juce::StringArray slotNames;
    juce::HashMap<juce::String, juce::WeakReference<juce::Component>> slots { 101 };
    bool exclusive = false;
    std::unique_ptr<LayoutStore> ownStore;
    juce::WeakReference<LayoutStore> store;
    juce::Component::SafePointer<juce::Component> watchedOwner;
    ModalBackdrop backdrop;
    KeyGuard keyGuard { *this };

    JUCE_DECLARE_WEAK_REFERENCEABLE (LayoutSlotProvider)
    JUCE_DECLARE_NON_COPYABLE (LayoutSlotProvider)
};
} // namespace pallvenor
