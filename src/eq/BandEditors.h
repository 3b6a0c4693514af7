#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
class EQSceneBand;

/** Where the band's editors plug in: a band makes its list row and its one-row editor through
    these, and the editor floor installs the makers at start. Without a maker nothing is made. */
struct BandEditors
{
    using Maker = juce::Component* (*) (EQSceneBand&);

    static void setMakers (Maker rowMaker, Maker editorMaker) noexcept;

    /** A new row for the band list (owned by the caller), or null. */
    static juce::Component* createRow (EQSceneBand& band);
    /** A new editor of the band (owned by the caller), or null. */
    static juce::Component* createEditor (EQSceneBand& band);
};
} // namespace pallvenor
