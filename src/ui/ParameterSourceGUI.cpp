/*
 * Shows a source's parameters as equal rows of sliders, throwing the whole set away and building
 * it anew at construction and on each change message.
 */
#include "ui/ParameterSourceGUI.h"

#include "ui/ToolbarSlider.h"

namespace pallvenor
{
ParameterSourceGUI::ParameterSourceGUI (ParameterSource& parameterSource) : source (&parameterSource)
{
    parameterSource.addChangeListener (this);
    rebuild();
}

ParameterSourceGUI::~ParameterSourceGUI()
{
    if (auto* s = source.get())
        s->removeChangeListener (this);
}

void ParameterSourceGUI::changeListenerCallback (juce::ChangeBroadcaster*) { rebuild(); }

void ParameterSourceGUI::rebuild()
{
    sliders.clear();

    if (auto* s = source.get())
    {
        // Counting down adds the last parameter first, and resized() stacks in array order.
        for (int i = s->getNumParameters(); --i >= 0;)
        {
            auto* parameter = s->getParameter (i);

            if (parameter == nullptr)
                continue;

            auto* slider = sliders.add (new ToolbarSlider (parameter, {}));
            addAndMakeVisible (slider);
        }
    }

    resized();
}

void ParameterSourceGUI::resized()
{
    // Also keeps the division below from dividing by zero.
    if (sliders.isEmpty())
        return;

    // Whole pixels only: 100 pixels over 3 sliders gives rows of 33.
    const auto rowHeight = getHeight() / sliders.size();

    for (int i = 0; i < sliders.size(); ++i)
        sliders.getUnchecked (i)->setBounds (0, i * rowHeight, getWidth(), rowHeight);
}
} // namespace pallvenor
