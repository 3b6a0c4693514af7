/*
 * Keeps panels findable by slot name through weak references, and keeps the listener lists of one
 * owned main component in step with the registered providers. Registration and setting the main
 * component may come in either order, since each attaches to what the other left. Applying a
 * layout works on any provider, registered or not.
 */
#include "frame/LayoutStore.h"

namespace pallvenor
{
LayoutStore::LayoutStore() = default;

LayoutStore::~LayoutStore()
{
    // Weak references to the store read null before any member is torn down.
    masterReference.clear();

    if (mainComponent != nullptr)
        for (auto* provider : providers)
            mainComponent->removeComponentListener (provider);
}

void LayoutStore::storeComponent (const juce::String& slotName, juce::Component* component)
{
    slots.set (slotName, juce::WeakReference<juce::Component> (component));
}

OverLayComponentBase* LayoutStore::findOverLayComponent (const juce::String& slotName) const
{
    if (! slots.contains (slotName))
        return nullptr;

    return dynamic_cast<OverLayComponentBase*> (slots[slotName].get());
}

void LayoutStore::setMainComponent (juce::Component* component)
{
    if (component == mainComponent.get())
        return;

    // Detached before the old component is deleted, so providers get no deletion callback from it.
    if (mainComponent != nullptr)
        for (auto* provider : providers)
            mainComponent->removeComponentListener (provider);

    mainComponent.reset (component);

    if (mainComponent != nullptr)
        for (auto* provider : providers)
            mainComponent->addComponentListener (provider);
}

void LayoutStore::addLayoutSlotProvider (LayoutSlotProviderBase* provider)
{
    if (provider == nullptr || providers.contains (provider))
        return;

    // Held as a raw pointer and not owned: a provider must be removed before it is destroyed.
    providers.add (provider);

    if (mainComponent != nullptr)
        mainComponent->addComponentListener (provider);
}

void LayoutStore::removeLayoutSlotProvider (LayoutSlotProviderBase* provider)
{
    if (! providers.contains (provider))
        return;

    providers.removeFirstMatchingValue (provider);

    if (mainComponent != nullptr)
        mainComponent->removeComponentListener (provider);
}

void LayoutStore::applyLayoutTo (LayoutSlotProviderBase& provider)
{
    // copied first: placing a panel may change what is stored
    juce::Array<std::pair<juce::String, juce::WeakReference<juce::Component>>> remembered;

    for (juce::HashMap<juce::String, juce::WeakReference<juce::Component>>::Iterator i (slots); i.next();)
        remembered.add ({ i.getKey(), i.getValue() });

    // The weak reference is read at each turn, so a panel deleted by an earlier placement is
    // skipped. Panels come in hash order, not the order stored.
    for (auto& [slotName, component] : remembered)
        if (auto* panel = dynamic_cast<OverLayComponentBase*> (component.get()))
            if (provider.hasLayoutSlot (slotName))
                provider.placeInSlot (slotName, *panel);

    if (mainComponent != nullptr)
        provider.layoutMainComponent (*mainComponent, modal.insets);
}
} // namespace pallvenor
