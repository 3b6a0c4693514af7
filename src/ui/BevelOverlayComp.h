#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
/** Paints the look's raised frame over whatever lies beneath; clicks pass through it. */
class BevelOverlayComp : public juce::Component
{
public:
    BevelOverlayComp();
    void paintOverChildren (juce::Graphics& g) override;
};
} // namespace pallvenor
