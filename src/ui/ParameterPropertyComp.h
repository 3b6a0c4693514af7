#pragma once

#include "JuceHeader.h"
#include "ui/ParameterSlider.h"

namespace pallvenor
{
/** A property-panel row for one parameter: its long name as the label, a slider as the editor. */
class ParameterPropertyComp : public juce::PropertyComponent
{
public:
    explicit ParameterPropertyComp (Parameter* parameter);

    /** The slider follows its parameter by itself. */
    void refresh() override {}

    ParameterSlider& getSlider() noexcept { return slider; }

private:
    ParameterSlider slider;
};

/** One row per parameter (none for a null entry); the caller owns them until a panel takes them. */
juce::Array<juce::PropertyComponent*> makeParameterRows (const juce::Array<Parameter*>& parameters);
} // namespace pallvenor
