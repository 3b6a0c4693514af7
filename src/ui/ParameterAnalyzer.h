#pragma once

#include "JuceHeader.h"
#include "ui/ParameterSlider.h"

namespace pallvenor
{
/** What the help bar shows for a parameter slider: a slider of its own for the parameter, which
    never opens pop-ups. */
class ParameterAnalyzer : public juce::Component
{
public:
    explicit ParameterAnalyzer (Parameter* parameter);
    void resized() override;

    ParameterSlider& getSlider() noexcept { return slider; }

private:
    ParameterSlider slider;
};
} // namespace pallvenor
