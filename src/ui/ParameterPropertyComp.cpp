/*
 * Builds a property row around a ParameterSlider, with a null parameter giving an empty name.
 */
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

    // The slider took the same ID in its constructor; clearing it leaves the ID to the row.
    slider.setComponentID ({});
    addAndMakeVisible (slider);
}
} // namespace pallvenor
