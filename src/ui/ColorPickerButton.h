#pragma once

#include "JuceHeader.h"
#include "object/ColorableObject.h"

#include <memory>

namespace pallvenor
{
/** A colour swatch. A right click opens a colour selector in a pop-up; while it moves, every
    registered colour listener takes the new colour. For a colourable object the swatch follows the
    object, and the object's colour changes as one undo step "change colour" per opening of the
    selector, in the history found above the swatch. */
class ColorPickerButton : public juce::Component,
                          public juce::ChangeListener,
                          public juce::SettableTooltipClient
{
public:
    explicit ColorPickerButton (juce::Colour colour);
    explicit ColorPickerButton (ColorableObject& object);
    ~ColorPickerButton() override;

    /** Not owned; a listener that goes away is dropped. */
    void addColourListener (ColorListener* listener);

    juce::ColourSelector& getSelector() noexcept { return *selector; }
    juce::Colour getCurrentColour() const { return selector->getCurrentColour(); }

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    void applyColour (juce::Colour colour);

    std::unique_ptr<juce::ColourSelector> selector;
    juce::Array<juce::WeakReference<ColorListener>> colourListeners;
    juce::WeakReference<ColoredObject> object;
    juce::ChangeBroadcaster* objectBroadcaster = nullptr;
    bool stepOpen = false;

    JUCE_DECLARE_NON_COPYABLE (ColorPickerButton)
};
} // namespace pallvenor
