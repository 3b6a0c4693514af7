/*
 * Listens to its switches and, when one changes within a gesture while Ctrl is held without Shift,
 * writes the opposite state to the others. Gesture messages must arrive before the change, since
 * they fill the list that parameterChanged consults.
 */
#include "ui/ParameterRadioGroup.h"

#include "parameters/Parameter.h"
#include "services/ModifierSeam.h"

namespace pallvenor
{
ParameterRadioGroup::~ParameterRadioGroup()
{
    for (auto& p : parameters)
        if (auto* alive = p.get())
            alive->removeParameterListener (this);
}

void ParameterRadioGroup::addParameter (Parameter* parameter)
{
    if (parameter == nullptr)
        return;

    parameters.add (parameter);
    parameter->addParameterListener (this);
}

void ParameterRadioGroup::parameterGestureChanged (Parameter* parameter, bool starting)
{
    if (starting)
        inGesture.addIfNotAlreadyThere (parameter);
    else
        inGesture.removeAllInstancesOf (parameter);
}

void ParameterRadioGroup::parameterChanged (Parameter* changed, juce::UndoManager* history)
{
    // Ctrl+Z holds Ctrl too: an undo must not switch the others again
    if (changed == nullptr || ! inGesture.contains (changed) || (history != nullptr && history->isPerformingUndoRedo()))
        return;

    // The state for the others: a switch now at 1 gives 0, and one now at 0 gives 1.
    const double newState = changed->getValue() == 0.0 ? 1.0 : 0.0;
    const auto mods = ModifierSeam::getCurrentModifiersRealtime();

    if (! mods.isCtrlDown() || mods.isShiftDown())
        return;

    for (int i = parameters.size(); --i >= 0;)
    {
        auto* other = parameters.getReference (i).get();

        if (other == nullptr || other == changed)
            continue;

        // The group stops listening during its own write, so this change does not come back and
        // drive the rule again. The history passed in is handed on with the write.
        other->removeParameterListener (this);
        other->setValue (newState, history);
        other->addParameterListener (this);
    }
}
} // namespace pallvenor
