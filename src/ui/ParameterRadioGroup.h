#pragma once

#include "JuceHeader.h"
#include "parameters/ParameterInterfaces.h"

namespace pallvenor
{
/** Switches that a Ctrl-click makes exclusive: Ctrl-switching one on turns the others off,
    Ctrl-switching it off turns them on; without Ctrl they stay independent. Only a user's gesture
    on a switch counts: undo and redo, host automation and restored state never drive the rule.
    Parameters are not owned; the group stops listening to the living ones when it goes. */
class ParameterRadioGroup : public ParameterListener
{
public:
    ParameterRadioGroup() = default;
    ~ParameterRadioGroup() override;

    void addParameter (Parameter* parameter);
    int getNumParameters() const noexcept { return parameters.size(); }

    void parameterChanged (Parameter* changed, juce::UndoManager* history) override;
    void parameterGestureChanged (Parameter* parameter, bool starting) override;

private:
    juce::Array<juce::WeakReference<Parameter>> parameters;
    juce::Array<const Parameter*> inGesture;

    JUCE_DECLARE_NON_COPYABLE (ParameterRadioGroup)
};
} // namespace pallvenor
