/*
 * A source lazily makes one panel, wraps its content in an OverLayComponent and puts it into a
 * slot of the provider found from a context component. The source's shown flag leads and the
 * panel's visibility follows it. Closing runs back from the panel into the source, which may
 * delete the panel, so the panel checks a weak reference to itself before it goes on.
 */
#include "ui/OverLayComponent.h"

#include "ui/LayoutSlotProvider.h"
#include "ui/TarvilLook.h"

namespace pallvenor
{
OverLayComponent::OverLayComponent (LayoutSlotProvider* p, juce::Component* c, LayoutSlotSource* s)
    : provider (p), source (s), content (c)
{
    addAndMakeVisible (closeButton);
    addAndMakeVisible (title);
    closeButton.addListener (this);

    if (content != nullptr)
        addAndMakeVisible (*content);

    if (s != nullptr)
        s->addChangeListener (this);

    updateTitle();
}

OverLayComponent::~OverLayComponent()
{
    closeButton.removeListener (this);

    if (auto* s = source.get())
        s->removeChangeListener (this);

    // Cleared here so that weak references read null before the members are destroyed.
    masterReference.clear();
}

LayoutSlotProvider* OverLayComponent::getProvider() const noexcept
{
    return provider.get();
}

LayoutSlotSource* OverLayComponent::getSource() const noexcept
{
    return dynamic_cast<LayoutSlotSource*> (source.get());
}

void OverLayComponent::updateTitle()
{
    if (auto* s = source.get())
        title.setText (s->getName(), juce::dontSendNotification);
}

void OverLayComponent::resized()
{
    // Title and button share one row: at width 200 and row height 20 the title gets 180 and the
    // button starts at 180. The limits keep sizes from going negative in a tiny panel.
    const int s = TarvilLook::getInstance()->rowHeight;
    title.setBounds (0, 0, juce::jmax (0, getWidth() - s), s);
    closeButton.setBounds (title.getRight(), 0, s, s);

    if (content != nullptr)
        content->setBounds (0, title.getBottom(), getWidth(), juce::jmax (0, getHeight() - title.getBottom()));
}

void OverLayComponent::paint (juce::Graphics& g)
{
    g.fillAll (TarvilLook::getInstance()->darkColour);
}

void OverLayComponent::buttonClicked (juce::Button*)
{
    auto* s = getSource();

    if (s == nullptr)
        return;

    // the source may delete this panel on the way
    juce::WeakReference<OverLayComponent> self (this);
    s->toggle (content.get());

    // Needed when the source finds no provider: it then changes only its flag, and the panel must
    // follow it here.
    if (self != nullptr && getSource() != nullptr)
        setVisible (getSource()->isShown());
}

void OverLayComponent::close()
{
    juce::WeakReference<OverLayComponent> self (this);

    if (auto* s = getSource())
        s->setShown (content.get(), false);

    if (self != nullptr)
        setVisible (false);
}

//==============================================================================
LayoutSlotSource::~LayoutSlotSource()
{
    // The panel's destructor unregisters from this source, so it runs while the NamedObject base
    // is still alive.
    overlay.reset();
}

LayoutSlotProvider* LayoutSlotSource::findProvider (juce::Component* context) const
{
    if (auto* found = LayoutSlotProvider::findLayoutSlotProvider (context))
        return found;

    // A context outside any provider falls back on the one the panel was made for.
    return overlay != nullptr ? overlay->getProvider() : nullptr;
}

void LayoutSlotSource::setShown (juce::Component* context, bool shouldShow)
{
    // Set even when no provider is found, so isShown tells what was last asked for.
    shown = shouldShow;
    auto* p = findProvider (context);

    if (p == nullptr)
        return;

    provider = p;

    // Made once and then reused. If createComponent returns null, nothing is shown and the next
    // call tries again.
    if (overlay == nullptr)
        if (auto* content = createComponent())
            overlay = std::make_unique<OverLayComponent> (p, content, this);

    if (shown)
        show (context);
    else
        hide();
}

void LayoutSlotSource::show (juce::Component* context)
{
    auto* p = findProvider (context);
    auto* store = p != nullptr ? p->getLayoutStore() : nullptr;
    // An empty array yields an empty string here, which the check below turns away.
    const auto slotName = getSlotNames()[0];

    if (store == nullptr || overlay == nullptr || slotName.isEmpty())
        return;

    if (auto* other = dynamic_cast<OverLayComponent*> (store->findOverLayComponent (slotName));
        other != nullptr && other != overlay.get())
    {
        // Closing also clears the other source's shown flag; hiding leaves that flag set.
        if (p->isExclusive())
            other->close();
        else
            other->setVisible (false);
    }

    store->storeComponent (slotName, overlay.get());
    p->placeOverlay (*overlay, slotName);
    overlay->setVisible (shown);
}

void LayoutSlotSource::hide()
{
    if (overlay != nullptr && overlay->isVisible())
        overlay->setVisible (false);
}

void LayoutSlotSource::toggle (juce::Component* context)
{
    auto* p = findProvider (context);
    // An exclusive provider turns every toggle into a show; otherwise the flag flips.
    setShown (context, (p != nullptr && p->isExclusive()) || ! shown);
}
} // namespace pallvenor
