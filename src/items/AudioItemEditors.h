#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
class AudioItem;

/** Where the item editors plug in: an audio item makes its list row through this, and the UI
    installs the maker at start. Without a maker nothing is made. */
struct AudioItemEditors
{
    using ComponentMaker = juce::Component* (*) (AudioItem&);

    static void setComponentMaker (ComponentMaker maker) noexcept;

    /** A new row component for the item (owned by the caller), or null. */
    static juce::Component* createComponent (AudioItem& item);
};
} // namespace pallvenor
