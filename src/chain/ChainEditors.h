#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
class MultiFXChainElement;

/** Where the chain elements' editors plug in: an element makes its context editor, its compact
    chain panel and its chain tile through these, and the editor floor installs the makers at
    start. Without a maker nothing is made. */
struct ChainEditors
{
    using ElementEditorMaker = juce::Component* (*) (MultiFXChainElement&);

    static void setContextEditorMaker (ElementEditorMaker maker) noexcept;
    static void setChainPanelMaker (ElementEditorMaker maker) noexcept;
    static void setTileMaker (ElementEditorMaker maker) noexcept;

    /** Each a new component owned by the caller, or null. Message thread. */
    static juce::Component* createContextEditor (MultiFXChainElement& element);
    static juce::Component* createChainPanel (MultiFXChainElement& element);
    static juce::Component* createTile (MultiFXChainElement& element);
};
} // namespace pallvenor
