#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
class EQScenesChildren;
class ListItemFilter;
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
/** A filter of references by name, owned by the caller. */
ListItemFilter* createReferenceFilter();
/** The rows follow the filter, the filter the search box's text (and the other way round). */
void connectSearch (juce::Component* searchBox, juce::Component* rows, ListItemFilter& filter);
void disconnectSearch (juce::Component* searchBox, juce::Component* rows, ListItemFilter& filter);
} // namespace screenparts
} // namespace pallvenor
