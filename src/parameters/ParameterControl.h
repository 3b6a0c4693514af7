#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
/** What a parameter's context menu needs of the control it was opened from: the control's
    component, how many parameters it drives, its title and a way to set them all at once as
    the user would. */
class ParameterControl
{
public:
    virtual ~ParameterControl() = default;

    virtual juce::Component& getControlComponent() = 0;
    virtual int getNumControlledParameters() const = 0;
    virtual juce::String getTitleText() const = 0;
    /** Sets every driven parameter as one user action. */
    virtual void setValueOfAll (double value) = 0;

    /** Puts valueAtMiddle (in the main parameter's units) at half of the control's travel, the
        travel skewed towards one end; a value not strictly inside the range makes the travel
        linear again. A control without a travel ignores it. */
    virtual void setSkewFactorFromMidPoint (double valueAtMiddle) { juce::ignoreUnused (valueAtMiddle); }
};
} // namespace pallvenor
