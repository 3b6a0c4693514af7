#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
class AnalyserReference;
class AnalyzerClient;
class StereoAnalyzerRenderer;
class polyview;
class polyviewIO;

/** Where the analyser displays plug in: the model makes its spectrum clients, reference rows and
    views through these, and the editors install the makers. Without a maker nothing is made.
    Everything made is owned by the caller. */
struct AnalyserDisplays
{
    using StereoClientMaker = AnalyzerClient* (*) (int type, StereoAnalyzerRenderer& renderer, const juce::String& nameSuffix);
    using ReferenceRowMaker = juce::Component* (*) (AnalyserReference& reference);
    using ViewMaker = juce::Component* (*) (polyview& view);
    using TapsViewMaker = juce::Component* (*) (polyviewIO& taps);

    static void setStereoClientMaker (StereoClientMaker maker) noexcept;
    static void setReferenceRowMaker (ReferenceRowMaker maker) noexcept;
    static void setViewMaker (ViewMaker maker) noexcept;
    static void setTapsViewMaker (TapsViewMaker maker) noexcept;

    /** A client of one channel view (0 left, 1 right, 2 mid, 3 side) of a renderer. */
    static AnalyzerClient* createStereoClient (int type, StereoAnalyzerRenderer& renderer, const juce::String& nameSuffix);
    static juce::Component* createReferenceRow (AnalyserReference& reference);
    static juce::Component* createView (polyview& view);
    static juce::Component* createTapsView (polyviewIO& taps);
};
} // namespace pallvenor
