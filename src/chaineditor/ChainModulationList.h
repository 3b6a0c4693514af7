#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
class MultiFXChainElement;

/** A new list of the modulation connections of the element's parameters (owned by the caller):
    a stack of rows that sets its own height, 0 while there are none. */
juce::Component* createChainModulationList (MultiFXChainElement& element);
} // namespace pallvenor
