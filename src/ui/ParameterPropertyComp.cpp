#include "ui/ParameterPropertyComp.h"

#include "parameters/Parameter.h"

namespace pallvenor
{
namespace
{
juce::String longNameOf (Parameter* p)
{
    return p != nullptr ? p->getLongName() : juce::String();
}
} // namespace

ParameterPropertyComp::ParameterPropertyComp (Parameter* parameter)
    : juce::PropertyComponent (longNameOf (parameter), 20),
      slider (parameter, longNameOf (parameter))
{
    if (parameter != nullptr)
        setComponentID (parameter->getDisplayName());

    slider.setComponentID ({});
    addAndMakeVisible (slider);
}

juce::Array<juce::PropertyComponent*> makeParameterRows (const juce::Array<Parameter*>& parameters)
{
    juce::Array<juce::PropertyComponent*> rows;

    for (auto* p : parameters)
        if (p != nullptr)
            rows.add (new ParameterPropertyComp (p));

    return rows;
}
} // namespace pallvenor
