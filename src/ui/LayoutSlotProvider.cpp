/*
 * Shows panels over named areas of a host component. Each slot name maps to a component, and
 * overlays found in the store under that name are kept on its bounds. One modal panel at a time
 * lives in the store and is shown on this provider's backdrop, which centres or stretches it,
 * fades, and takes the keys. The provider listens to the host, the slots and the panel's opener:
 * moves lead to a new layout, and the opener's deletion closes the panel. Slots must be added
 * before a panel can be shown in them.
 */
#include "ui/LayoutSlotProvider.h"

#include "ui/OverLayComponent.h"
#include "ui/TarvilLook.h"

namespace pallvenor
{
namespace
{
// The desktop's animator is shared by the whole application, so its change messages also arrive
// for animations of other components.
juce::ComponentAnimator& animator()
{
    return juce::Desktop::getInstance().getAnimator();
}
} // namespace

//==============================================================================
LayoutSlotProvider::ModalBackdrop::ModalBackdrop (LayoutSlotProvider& owner) : provider (owner)
{
    // Lets the backdrop take the focus, and with it Escape, when the panel does not want it.
    setWantsKeyboardFocus (true);
    setInterceptsMouseClicks (true, true);
}

LayoutSlotProvider::ModalBackdrop::~ModalBackdrop()
{
    stopListeningToAnimator();
    animator().cancelAnimation (this, false);

    // The store holds the panel and may keep it longer than this backdrop, so the panel must not
    // keep a pointer to it.
    if (auto* modal = getModalComponent())
        modal->removeComponentListener (this);
}

void LayoutSlotProvider::ModalBackdrop::paint (juce::Graphics& g)
{
    g.fillAll (TarvilLook::getInstance()->darkColour);
}

void LayoutSlotProvider::ModalBackdrop::resized()
{
    auto* modal = getModalComponent();

    if (modal == nullptr)
        return;

    // Insets come first and override the panel's own size, then filling, then centring. In a
    // backdrop of 400 by 300, insets of 10 on each side give 380 by 280, while a 200 by 100 panel
    // without insets lands at 100, 100.
    const auto insets = provider.getInsets();

    if (insets.getTop() + insets.getLeft() + insets.getBottom() + insets.getRight() != 0)
        modal->setBounds (insets.subtractedFrom (getLocalBounds()));
    else if (fills)
        modal->setBounds (getLocalBounds());
    else
        modal->setBounds (getLocalBounds().withSizeKeepingCentre (modal->getWidth(), modal->getHeight()));
}

bool LayoutSlotProvider::ModalBackdrop::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
        provider.closeModal();

    // what lies below a modal panel hears no keys
    return true;
}

void LayoutSlotProvider::ModalBackdrop::fadeIn()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    // Focus already inside the backdrop is not recorded, so replacing one panel by another keeps
    // the component that had the focus before the first.
    if (focused != nullptr && focused != this && ! isParentOf (focused))
        focusBefore = focused;

    // A backdrop that is still fading out keeps its current alpha and fades back in from there,
    // without a jump.
    if (! isVisible())
        setAlpha (0.0f);

    setInterceptsMouseClicks (true, true);
    toFront (false);

    if (! listeningToAnimator)
    {
        animator().addChangeListener (this);
        listeningToAnimator = true;
    }

    // also makes it visible
    animator().animateComponent (this, getBounds(), backdropAlpha, 0, false, 1.0, 1.0);

    auto* modal = getModalComponent();

    // Keyboard focus can only be taken by a component that is on screen.
    if (! isShowing())
        return;

    if (modal != nullptr && modal->getWantsKeyboardFocus())
        modal->grabKeyboardFocus();
    else
        grabKeyboardFocus();
}

void LayoutSlotProvider::ModalBackdrop::fadeOut()
{
    if (! isVisible())
        return;

    // the clicks go through at once, not when the fade has ended
    setInterceptsMouseClicks (false, false);

    if (! listeningToAnimator)
    {
        animator().addChangeListener (this);
        listeningToAnimator = true;
    }

    animator().animateComponent (this, getBounds(), 0.0f, 0, false, 1.0, 1.0);

    // The earlier component may have been deleted or hidden in the meantime; the safe pointer and
    // isShowing cover both.
    if (auto* before = focusBefore.getComponent(); before != nullptr && before->isShowing())
        before->grabKeyboardFocus();

    focusBefore = nullptr;
}

void LayoutSlotProvider::ModalBackdrop::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Both tests are needed: the message may concern another component, and a fade-in can still be
    // at alpha 0 when it arrives. The backdrop is hidden once its own fade-out has finished.
    if (getAlpha() <= 0.0f && ! animator().isAnimating (this))
    {
        setVisible (false);
        stopListeningToAnimator();
    }
}

void LayoutSlotProvider::ModalBackdrop::componentBeingDeleted (juce::Component& component)
{
    // A component that is no longer the current panel can go without closing the backdrop.
    if (&component != getModalComponent())
        return;

    // With its panel being destroyed the backdrop disappears at once instead of fading.
    animator().cancelAnimation (this, false);
    stopListeningToAnimator();
    setVisible (false);

    if (auto* before = focusBefore.getComponent(); before != nullptr && before->isShowing())
        before->grabKeyboardFocus();

    focusBefore = nullptr;
}

void LayoutSlotProvider::ModalBackdrop::stopListeningToAnimator()
{
    if (listeningToAnimator)
        animator().removeChangeListener (this);

    listeningToAnimator = false;
}

//==============================================================================
LayoutSlotProvider::LayoutSlotProvider (LayoutStore* layoutStore, juce::Component& hostComponent)
    : host (&hostComponent),
      ownStore (layoutStore == nullptr ? std::make_unique<LayoutStore>() : nullptr),
      store (layoutStore != nullptr ? layoutStore : ownStore.get()),
      backdrop (*this)
{
    // The backdrop is added hidden and stays so until fadeIn. The host also gets the key guard,
    // since the focus may sit in a part of the host outside the backdrop.
    hostComponent.addComponentListener (this);
    hostComponent.addKeyListener (&keyGuard);
    hostComponent.addChildComponent (backdrop);
}

bool LayoutSlotProvider::KeyGuard::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Visibility is tested as well, because the panel comes from the store and may be on show
    // through another provider. While this backdrop is up, keys that reach the host are swallowed
    // and Escape closes the panel.
    if (! provider.isShowingModal() || ! provider.backdrop.isVisible())
        return false;

    return provider.backdrop.keyPressed (key);
}

LayoutSlotProvider::~LayoutSlotProvider()
{
    // a modal panel belongs to the window that shows it
    if (auto* s = store.get(); s != nullptr && s->getMainComponent() != nullptr
                               && s->getMainComponent() == backdrop.getModalComponent())
        closeModal();

    // Runs while the slots are still known; an owner that is also a slot keeps its registration
    // until the loop below removes it.
    watchOwner (nullptr);

    if (auto* s = store.get())
        s->removeLayoutSlotProvider (this);

    if (auto* h = host.getComponent())
    {
        h->removeComponentListener (this);
        h->removeKeyListener (&keyGuard);
    }

    for (juce::HashMap<juce::String, juce::WeakReference<juce::Component>>::Iterator i (slots); i.next();)
        if (auto* slot = i.getValue().get())
            slot->removeComponentListener (this);

    masterReference.clear();
}

LayoutSlotProvider* LayoutSlotProvider::findLayoutSlotProvider (juce::Component* component)
{
    // The search starts at the component itself, so a component that is a provider finds itself
    // unless it is pass-through.
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (auto* provider = dynamic_cast<LayoutSlotProvider*> (c))
            if (! provider->isPassThrough())
                return provider;

    return nullptr;
}

void LayoutSlotProvider::addSlot (const juce::String& name, juce::Component* component)
{
    if (component == nullptr || name.isEmpty())
        return;

    component->addComponentListener (this);
    slotNames.addIfNotAlreadyThere (name);
    slots.set (name, juce::WeakReference<juce::Component> (component));

    // The host as a slot spans everything, so the backdrop takes its size and every slot is laid
    // out; another slot is laid out alone.
    if (component == host.getComponent())
    {
        backdrop.setBounds (component->getLocalBounds());
        layOutSlots (nullptr);
    }
    else
    {
        layOutSlots (component);
    }
}

bool LayoutSlotProvider::hasSlot (const juce::String& name) const
{
    return getSlotComponent (name) != nullptr;
}

juce::Component* LayoutSlotProvider::getSlotComponent (const juce::String& name) const
{
    // Slots are held weakly, so one whose component has been deleted counts as missing.
    return slots.contains (name) ? slots[name].get() : nullptr;
}

juce::Rectangle<int> LayoutSlotProvider::boundsInHost (juce::Component& slot) const
{
    auto* h = host.getComponent();

    if (h == nullptr || &slot == h)
        return slot.getLocalBounds();

    // Converts through any nesting: a 100 by 50 slot at 20, 30 inside a panel at 10, 0 of the host
    // gives 30, 30 with the same size.
    return h->getLocalArea (&slot, slot.getLocalBounds());
}

juce::BorderSize<int> LayoutSlotProvider::getInsets() const
{
    auto* s = store.get();
    return s != nullptr ? s->getModalState().insets : juce::BorderSize<int>();
}

void LayoutSlotProvider::layOutSlots (juce::Component* only)
{
    auto* s = store.get();

    if (s == nullptr)
        return;

    s->addLayoutSlotProvider (this);

    for (auto& name : slotNames)
    {
        auto* slot = getSlotComponent (name);

        if (slot == nullptr || (only != nullptr && slot != only))
            continue;

        if (auto* overlay = s->findOverLayComponent (name))
        {
            // The overlay need not share a parent with the slot, so the slot's area is converted
            // to the overlay's parent.
            if (auto* parent = overlay->getParentComponent())
                overlay->setBounds (parent->getLocalArea (slot, slot->getLocalBounds()));

            overlay->toFront (false);
        }

        if (name == s->getModalState().slotName)
            backdrop.setBounds (boundsInHost (*slot));
    }
}

void LayoutSlotProvider::showModalInSlot (const juce::String& name, const void* ownerKey, juce::Component* component,
                                          juce::BorderSize<int> insets)
{
    auto* slot = getSlotComponent (name);

    // Ownership of the component passes with the call, even when the slot is unknown.
    if (slot == nullptr)
    {
        // taken, so not leaked
        std::unique_ptr<juce::Component> unused (component);
        return;
    }

    setModalComponent (component, ownerKey, boundsInHost (*slot), insets);

    // The name is stored after the call because setModalComponent clears it, and only if a panel
    // is up, since the call may have closed one. layOutSlots uses it to keep the backdrop on the
    // slot.
    if (auto* s = store.get(); s != nullptr && isShowingModal())
        s->getModalState().slotName = name;
}

void LayoutSlotProvider::showModalInSlot (const juce::String& name, juce::Component& owner, juce::Component* component,
                                          juce::BorderSize<int> insets)
{
    showModalInSlot (name, static_cast<const void*> (&owner), component, insets);

    // The same call may have closed the panel, so the owner is watched only when the panel now
    // showing is its own. It must come last, as setModalComponent ends the previous watch.
    if (isShowingModal() && getModalOwnerKey() == &owner)
        watchOwner (&owner);
}

void LayoutSlotProvider::setModalComponent (juce::Component* component, const void* ownerKey,
                                            juce::Rectangle<int> slotBounds, juce::BorderSize<int> insets)
{
    // Held here so that every early return deletes it; release hands it over.
    std::unique_ptr<juce::Component> given (component);
    auto* s = store.get();

    if (s == nullptr)
        return;

    auto& modal = s->getModalState();
    auto* stored = s->getMainComponent();
    modal.slotName.clear();

    // The owner key makes the call a toggle. If A opened a panel, a second call from A closes it
    // even when it brings a new component, while a call from B with a component replaces it. A
    // null component closes in either case.
    const bool close = ownerKey == modal.ownerKey ? (stored != nullptr || given == nullptr) : given == nullptr;

    modal.ownerKey = nullptr;
    modal.insets = insets;
    watchOwner (nullptr);

    if (close)
    {
        // The store already owns this component, so given must let go of it or it would be deleted
        // twice.
        if (given.get() == stored)
            given.release();

        // a component given with a closing call goes with given, at the end of this scope
        s->setMainComponent (nullptr);
        backdrop.fadeOut();
        return;
    }

    // A panel already in the store stays there and merely gets the new owner key and insets.
    if (given.get() == stored)
        given.release();
    else
        s->setMainComponent (given.release());

    modal.ownerKey = ownerKey;
    auto* shown = s->getMainComponent();
    shown->addComponentListener (&backdrop);

    // Empty bounds leave the backdrop where it is.
    if (! slotBounds.isEmpty())
        backdrop.setBounds (slotBounds);

    // Read before the panel is laid out, because resized gives it a size: a panel that arrives
    // with a width or height of 0 fills the backdrop.
    backdrop.setFillsBackdrop (shown->getWidth() < 1 || shown->getHeight() < 1);
    backdrop.addAndMakeVisible (shown);
    // Called directly, since the backdrop's bounds may not have changed and were set before the
    // panel became its child.
    backdrop.resized();
    backdrop.fadeIn();
}

void LayoutSlotProvider::closeModal()
{
    auto* s = store.get();

    if (s == nullptr)
        return;

    watchOwner (nullptr);
    s->getModalState().ownerKey = nullptr;
    s->getModalState().slotName.clear();
    s->setMainComponent (nullptr);
    backdrop.fadeOut();
}

juce::Component* LayoutSlotProvider::getModalComponent() const
{
    auto* s = store.get();
    return s != nullptr ? s->getMainComponent() : nullptr;
}

const void* LayoutSlotProvider::getModalOwnerKey() const
{
    auto* s = store.get();
    // A key counts only while the store has a panel.
    return s != nullptr && s->getMainComponent() != nullptr ? s->getModalState().ownerKey : nullptr;
}

void LayoutSlotProvider::watchOwner (juce::Component* owner)
{
    if (auto* previous = watchedOwner.getComponent(); previous != nullptr && previous != owner)
    {
        // The host, the slots and the opener share one listener, this provider. Removing it from
        // an opener that is also the host or a slot would stop that component's moves from being
        // followed.
        bool isSlot = previous == host.getComponent();

        for (auto& name : slotNames)
            isSlot = isSlot || getSlotComponent (name) == previous;

        // still heard as a slot
        if (! isSlot)
            previous->removeComponentListener (this);
    }

    watchedOwner = owner;

    if (owner != nullptr)
        owner->addComponentListener (this);
}

void LayoutSlotProvider::placeOverlay (OverLayComponentBase& overlay, const juce::String& slotName)
{
    auto* slot = getSlotComponent (slotName);

    if (slot == nullptr)
        return;

    if (auto* panel = dynamic_cast<OverLayComponent*> (&overlay))
        panel->provider = this;

    // a slot at the top of the window keeps the panel inside it
    auto* parent = slot == host.getComponent() || slot->getParentComponent() == nullptr ? slot
                                                                                      : slot->getParentComponent();

    // Added without being shown; visibility is not changed here.
    if (overlay.getParentComponent() != parent)
        parent->addChildComponent (overlay);

    overlay.setBounds (parent->getLocalArea (slot, slot->getLocalBounds()));
    overlay.toFront (false);
}

void LayoutSlotProvider::applyStoredLayout()
{
    if (auto* s = store.get())
        s->applyLayoutTo (*this);

    // Runs second, so the bounds are worked out for the overlays the store has after applying its
    // layout.
    layOutSlots (nullptr);
}

void LayoutSlotProvider::layoutMainComponent (juce::Component& mainComponent, juce::BorderSize<int>)
{
    // The insets argument is not used; the backdrop reads them from the store. A component outside
    // this backdrop is left as it is.
    if (mainComponent.getParentComponent() == &backdrop)
        backdrop.resized();
}

void LayoutSlotProvider::componentMovedOrResized (juce::Component& component, bool, bool)
{
    if (&component == host.getComponent())
    {
        // The backdrop first covers the whole host, then layOutSlots narrows it to the slot of an
        // open panel, so the order matters.
        backdrop.setBounds (component.getLocalBounds());
        layOutSlots (nullptr);
        return;
    }

    // A watched opener that is not a slot also reports here and matches nothing.
    for (auto& name : slotNames)
        if (getSlotComponent (name) == &component)
        {
            layOutSlots (&component);
            return;
        }
}

void LayoutSlotProvider::componentBeingDeleted (juce::Component& component)
{
    // a panel whose opener is gone closes with it
    if (&component == watchedOwner.getComponent())
    {
        // Cleared first, so that closeModal does not try to remove a listener from a component
        // that is being destroyed.
        watchedOwner = nullptr;
        closeModal();
    }
}
} // namespace pallvenor
