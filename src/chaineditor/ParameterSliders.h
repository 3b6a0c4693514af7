#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
class Parameter;
class ToolbarSlider;

/** Keeps one slider per parameter, in parameter order, as visible children of parent. Elements
    pass on every value change of their parameters and a slider being dragged has to outlive
    them, so new sliders are made only when the parameters themselves change. */
void updateParameterSliders (juce::Component& parent, juce::OwnedArray<ToolbarSlider>& sliders,
                             const juce::Array<Parameter*>& parameters);
} // namespace pallvenor
