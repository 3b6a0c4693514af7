#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
class EQScene;
class EQSceneBand;
class EQScenes;
class EQScenesInstanceReference;

/** Where the EQ element's editors plug in: the element, its scene and its references make their
    screen, toolbar and rows through this, and the editor floor installs the makers at start.
    Without a maker nothing is made. */
struct EQEditors
{
    using ScreenMaker = juce::Component* (*) (EQScenes&);
    using ToolbarMaker = juce::Component* (*) (EQScenes&, juce::Component* productSide);
    using ReferenceRowMaker = juce::Component* (*) (EQScenesInstanceReference&);
    using SceneRowMaker = juce::Component* (*) (EQScene&);
    using BandMaker = juce::Component* (*) (EQSceneBand&);

    static void setScreenMaker (ScreenMaker maker) noexcept;
    static void setToolbarMaker (ToolbarMaker maker) noexcept;
    static void setReferenceRowMaker (ReferenceRowMaker maker) noexcept;
    static void setSceneRowMaker (SceneRowMaker maker) noexcept;
    static void setBandMakers (BandMaker rowMaker, BandMaker editorMaker) noexcept;

    /** Each a new component owned by the caller, or null. Message thread. */
    static juce::Component* createScreen (EQScenes& element);
    static juce::Component* createToolbar (EQScenes& element, juce::Component* productSide);
    static juce::Component* createReferenceRow (EQScenesInstanceReference& reference);
    static juce::Component* createSceneRow (EQScene& scene);
    /** A band's row in the band list, and its one-row editor. */
    static juce::Component* createBandRow (EQSceneBand& band);
    static juce::Component* createBandEditor (EQSceneBand& band);
};
} // namespace pallvenor
