#pragma once

#include "JuceHeader.h"
#include "object/Singleton.h"

namespace pallvenor
{
/** The look of the whole editor: its palette and layout metrics, read by every editor. */
class TarvilLook : public juce::LookAndFeel_V3,
                   public juce::DeletedAtShutdown
{
public:
    TarvilLook();
    ~TarvilLook() override;

    const int rowHeight = 24;
    const int unitWidth = 30;
    const int gap = 6;

    const juce::Colour blackColour { 0xff000000 };
    const juce::Colour baseColour { 0xff525150 };
    const juce::Colour darkColour = baseColour.withMultipliedBrightness (0.5f);
    const juce::Colour lightColour = baseColour.withMultipliedBrightness (2.0f);
    const juce::Colour accentColour { 0xff6c96c4 };
    const juce::Colour accentVeilColour = accentColour.withAlpha (0.2f);
    const juce::Colour textColour { 0xffffffff };
    const juce::Colour dimTextColour = textColour.withMultipliedBrightness (0.75f);
    const juce::Colour highlightGreyColour = juce::Colours::grey.withMultipliedBrightness (1.5f);
    const juce::Colour disabledVeilColour = darkColour.withAlpha (0.75f);

    /** Ticked option icons and selected rows. */
    juce::Colour getHighlightColour() const { return accentColour; }
    /** Icons in their normal state. */
    juce::Colour getIconColour() const { return textColour; }
    juce::Colour getWhiteColour() const { return textColour; }
    /** Side of a standard icon, in pixels. */
    int getIconSize() const { return rowHeight; }

    /** The bevelled frame of a rectangle: raised for a positive depth, sunken otherwise; a negative
        corner means 5. */
    void drawBevel (juce::Graphics& g, float x, float y, float w, float h, float depth, float corner) const;

    /** Fills a rounded rectangle in the colour; a negative corner means 5. */
    static void fillRoundedBox (juce::Graphics& g, float x, float y, float w, float h, juce::Colour colour,
                                float corner = -1.0f);

    /** The plain default font for an area of that height (0 means rowHeight): 0.8 of it, at most 12. */
    juce::Font getScaledFont (float height) const;

    /** White text fitted into the area (less 2 pixels each side); a tall narrow area turns it by a
        quarter turn. A negative font height lets the area decide. */
    void drawAreaText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       juce::Justification justification, float minimumHorizontalScale, float fontHeight) const;

    PALLVENOR_DECLARE_SINGLETON (TarvilLook)
};

} // namespace pallvenor
