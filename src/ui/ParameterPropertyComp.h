#pragma once

#include "JuceHeader.h"
#include "parameters/ParameterEditors.h"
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
} // namespace pallvenor
