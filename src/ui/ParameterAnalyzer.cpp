#include "ui/ParameterAnalyzer.h"

namespace pallvenor
{
ParameterAnalyzer::ParameterAnalyzer (Parameter* parameter)
    : slider (parameter, {}, true)
{
    slider.disablePopups();
    addAndMakeVisible (slider);
}

void ParameterAnalyzer::resized()
{
    slider.setBounds (getLocalBounds());
}
} // namespace pallvenor
