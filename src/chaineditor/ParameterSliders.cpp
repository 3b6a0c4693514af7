/*
 * Replaces a component's sliders only when the parameters they show differ from the wanted ones in
 * number, identity or order.
 */
#include "chaineditor/ParameterSliders.h"

#include "ui/ToolbarSlider.h"

namespace pallvenor
{
namespace
{
bool shows (const juce::OwnedArray<ToolbarSlider>& sliders, const juce::Array<Parameter*>& parameters)
{
    if (parameters.size() != sliders.size())
        return false;

    // Compared by position, so the same parameters in another order also count as a change.
    for (int i = 0; i < sliders.size(); ++i)
        if (sliders.getUnchecked (i)->getParameter() != parameters.getUnchecked (i))
            return false;

    return true;
}
} // namespace

void updateParameterSliders (juce::Component& parent, juce::OwnedArray<ToolbarSlider>& sliders,
                             const juce::Array<Parameter*>& parameters)
{
    if (shows (sliders, parameters))
        return;

    sliders.clear();

    // made last first, as the other editors of an element make theirs
    juce::Array<ToolbarSlider*> made;

    for (int i = parameters.size(); --i >= 0;)
    {
        auto* slider = new ToolbarSlider (parameters.getUnchecked (i));
        parent.addAndMakeVisible (slider);
        // Inserting at the front undoes the backward loop: three parameters are made as 2, 1, 0
        // and listed as 0, 1, 2.
        made.insert (0, slider);
    }

    // From here the array owns the sliders; the parent only refers to them as children.
    for (auto* slider : made)
        sliders.add (slider);
}
} // namespace pallvenor
