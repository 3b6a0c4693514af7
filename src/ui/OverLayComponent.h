#pragma once

#include "JuceHeader.h"
#include "frame/LayoutSlots.h"
#include "object/Object.h"
#include "ui/IconButton.h"

#include <memory>

namespace pallvenor
{
class LayoutSlotProvider;
class LayoutSlotSource;

/** A panel with a title and a close button that a LayoutSlotSource puts over a named slot. */
class OverLayComponent : public OverLayComponentBase,
                         public juce::Button::Listener,
                         public juce::ChangeListener
{
public:
    /** Takes ownership of content. */
    OverLayComponent (LayoutSlotProvider* provider, juce::Component* content, LayoutSlotSource* source);
    ~OverLayComponent() override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { updateTitle(); }

    /** Tells the source it is no longer shown, and hides. */
    void close();

    LayoutSlotProvider* getProvider() const noexcept;
    LayoutSlotSource* getSource() const noexcept;
    juce::Component* getContent() const noexcept { return content.get(); }
    IconButton& getCloseButton() noexcept { return closeButton; }
    juce::Label& getTitle() noexcept { return title; }

private:
    friend class LayoutSlotProvider;
    void updateTitle();

    juce::WeakReference<LayoutSlotProvider> provider;
    juce::WeakReference<NamedObject> source;
    IconButton closeButton { "x" };
    juce::Label title;
    std::unique_ptr<juce::Component> content;

    JUCE_DECLARE_WEAK_REFERENCEABLE (OverLayComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverLayComponent)
};

/** Something that has a panel to show over a named slot of the nearest LayoutSlotProvider; it
    owns the panel, which it makes on first showing. */
class LayoutSlotSource : public virtual NamedObject
{
public:
    LayoutSlotSource() = default;
    ~LayoutSlotSource() override;

    /** The content of the panel; the caller owns it. */
    virtual juce::Component* createComponent() = 0;
    /** The first name is the slot the panel goes into. */
    virtual juce::StringArray getSlotNames() = 0;

    /** Shows or hides the panel in the slot of the provider found from context. */
    void setShown (juce::Component* context, bool shouldShow);
    void toggle (juce::Component* context);
    bool isShown() const noexcept { return shown; }

    OverLayComponent* getOverlay() const noexcept { return overlay.get(); }

private:
    LayoutSlotProvider* findProvider (juce::Component* context) const;
    void show (juce::Component* context);
    void hide();

    juce::WeakReference<LayoutSlotProvider> provider;
    std::unique_ptr<OverLayComponent> overlay;
    bool shown = false;
};
} // namespace pallvenor
