#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
/** A block of formatted text laid out once, with balanced line lengths, at a maximum width; the
    component takes the size of the layout. It takes no clicks: it shows, it does not edit. */
class RichTextComp : public juce::Component
{
public:
    RichTextComp (const juce::AttributedString& text, float maximumWidth);

    const juce::AttributedString& getText() const noexcept { return text; }
    const juce::TextLayout& getLayout() const noexcept { return layout; }

    void paint (juce::Graphics& g) override;

private:
    juce::AttributedString text;
    juce::TextLayout layout;

    JUCE_DECLARE_NON_COPYABLE (RichTextComp)
};
} // namespace pallvenor
