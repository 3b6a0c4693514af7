#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
class Preset;
class PresetListBase;

/** An object whose current state can be taken as a preset (the product, chain elements,
    references, envelopes). */
class PresetSource
{
public:
    virtual ~PresetSource() = default;

    /** A new preset of the current state written in the given read mode; the caller owns it.
        list is the preset list that asks, or null. */
    virtual Preset* createPreset (PresetListBase* list, int mode) = 0;

    /** A word naming the kind of preset; empty unless a source has one of its own. */
    virtual juce::String getPresetKind() { return {}; }
};
} // namespace pallvenor
