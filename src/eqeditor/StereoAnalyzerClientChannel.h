#pragma once

#include "JuceHeader.h"
#include "analysis/AnalyzerClient.h"

#include <vector>

namespace pallvenor
{
class StereoAnalyzerRenderer;

/** Draws one channel view (0 left, 1 right, 2 mid, 3 side) of a stereo analyser's spectra: an
    instant-attack, slowly released spectrum as a hatched area and a held peak line, on a
    logarithmic axis that ends at 22 kHz, with the levels of the followed settings' "center" and
    "range". Message thread only; the renderer it reads may be fed by the audio thread. */
class StereoAnalyzerClientChannel : public AnalyzerClient
{
public:
    /** Follows the renderer's settings; the "enabled" switch starts off. */
    StereoAnalyzerClientChannel (int type, StereoAnalyzerRenderer& renderer, const juce::String& nameSuffix);
    ~StereoAnalyzerClientChannel() override;

    /** "left", "right", "mid", "side"; empty for any other type. */
    static juce::String getViewName (int type);

    /** The axis ends here whatever the sample rate. */
    static constexpr double topFrequency = 22000.0;
    static constexpr float lowestLevel = -3.4028235e38f;

    void setColour (juce::Colour newColour) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    bool isStereoClient() const override { return true; }
    void pushSpectrum (const float* magnitudes, int count) override;
    void paint (juce::Graphics& g, int width, int height, juce::Colour colour) override;

    StereoAnalyzerRenderer* getRenderer() const { return renderer.get(); }

    /** What the last paint worked with, for checks: smoothed bins, column levels in dB, held
        column levels, and the column heights of both. */
    const std::vector<float>& getSmoothed() const noexcept { return smoothed; }
    const std::vector<float>& getColumnLevels() const noexcept { return columns; }
    const std::vector<float>& getPeakLevels() const noexcept { return peaks; }
    const std::vector<float>& getColumnHeights() const noexcept { return columnHeights; }
    const std::vector<float>& getPeakHeights() const noexcept { return peakHeights; }

    /** The column levels for a width and height from the bins pushed so far (paint does this
        before it draws). */
    void computeColumns (int width, int height);

    /** Sets the maker of the model's stereo clients to this class. */
    static void install();

private:
    void clearPeaks();

    juce::WeakReference<StereoAnalyzerRenderer> renderer;
    // Logical sizes follow the bin count and the width; storage only grows.
    std::vector<float> magnitudes, smoothed, binLevels, columns, peaks, columnHeights, peakHeights;
    juce::Image tile;
    juce::uint32 seenPeakResets = 0;
    bool peakResetsSeen = false;

    JUCE_DECLARE_NON_COPYABLE (StereoAnalyzerClientChannel)
};
} // namespace pallvenor
