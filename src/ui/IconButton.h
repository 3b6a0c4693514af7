#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
/** The small square button of the editors: a named icon on a rounded box with the look's bevel,
    coloured by its toggle state. A connected-edges value below 0 makes it flat (no bevel), and
    exactly -1 also dims it. Owners listen to it as to any button. */
class IconButton : public juce::ShapeButton,
                   public juce::Button::Listener
{
public:
    explicit IconButton (const juce::String& iconName, int unused = 0);
    ~IconButton() override;

    void setIcon (const juce::String& name);
    const juce::String& getIconName() const noexcept { return iconName; }

    /** An inactive button is drawn faded, takes no clicks and is disabled. */
    void setActive (bool shouldBeActive);

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;

    void buttonStateChanged (juce::Button*) override;
    /** Also when the state changes without telling the listeners. */
    void buttonStateChanged() override;
    void buttonClicked (juce::Button*) override {}

    /** The icon colour for the normal, over and down states, as the button paints them now. */
    juce::Colour getNormalColour() const noexcept { return normalColour; }
    juce::Colour getOverColour() const noexcept { return overColour; }
    juce::Colour getDownColour() const noexcept { return downColour; }

private:
    void refreshColours();

    juce::String iconName;
    juce::Colour normalColour, overColour, downColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};
} // namespace pallvenor
