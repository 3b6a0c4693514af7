#include "ui/RichTextComp.h"

namespace pallvenor
{
RichTextComp::RichTextComp (const juce::AttributedString& t, int width) : text (t)
{
    const int w = juce::jmax (1, width);
    layout.createLayout (text, (float) w);
    setSize (w, juce::jmax (1, (int) std::ceil (layout.getHeight())));
    setInterceptsMouseClicks (false, false);
}

void RichTextComp::paint (juce::Graphics& g)
{
    layout.draw (g, getLocalBounds().toFloat());
}
} // namespace pallvenor
