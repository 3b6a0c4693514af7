#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
/** A formatted text laid out at a fixed width; the component is as tall as the laid-out text. */
class RichTextComp : public juce::Component
{
public:
    RichTextComp (const juce::AttributedString& text, int width);
    void paint (juce::Graphics& g) override;

    const juce::AttributedString& getText() const noexcept { return text; }

private:
    juce::AttributedString text;
    juce::TextLayout layout;
};
} // namespace pallvenor
