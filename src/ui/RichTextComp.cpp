#include "ui/RichTextComp.h"

namespace pallvenor
{
RichTextComp::RichTextComp (const juce::AttributedString& t, float maximumWidth) : text (t)
{
    // a width that is no number lays out nothing rather than something unbounded
    const auto width = std::isfinite (maximumWidth) ? juce::jmax (0.0f, maximumWidth) : 0.0f;
    layout.createLayoutWithBalancedLineLengths (text, width, 10000000.0f);
    setSize ((int) layout.getWidth(), (int) layout.getHeight());
    setInterceptsMouseClicks (false, false);
}

void RichTextComp::paint (juce::Graphics& g)
{
    layout.draw (g, getLocalBounds().toFloat());
}
} // namespace pallvenor
