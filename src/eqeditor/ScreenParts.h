#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
class EQScenesChildren;
class ListReadInterface;
class PresetListBase;

/** The toolkit pieces the EQ screen stacks, each new and owned by the caller; null where the
    toolkit offers none. */
namespace screenparts
{
/** The bands as rows from left to right. */
juce::Component* createBandRows (ListReadInterface& bands);
/** The editor of the selected band, "nothing selected" without one. */
juce::Component* createSelectedItemEditor (ListReadInterface& bands);
/** The strips of the references, one per row, filtered by the search box's text. */
juce::Component* createReferenceRows (EQScenesChildren& references);
/** The preset bar of a preset list. */
juce::Component* createPresetBar (PresetListBase& presets);
/** A search box whose text the reference list's filter follows. */
juce::Component* createSearchBox (EQScenesChildren& references);
} // namespace screenparts
} // namespace pallvenor
