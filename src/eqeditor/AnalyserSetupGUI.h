#pragma once

#include "JuceHeader.h"

#include <memory>

namespace pallvenor
{
class AnalyserSettings;
class ToolbarSlider;

/** The bar of analyser settings: range, center, release, slope, smooth, "DFT size" and refresh
    rate of one settings object, each a toolbar slider whose drags are undoable steps. Releasing
    the mouse on the release slider restarts the displays' peak lines. */
class AnalyserSetupGUI : public juce::Component
{
public:
    explicit AnalyserSetupGUI (AnalyserSettings& settings);
    ~AnalyserSetupGUI() override;

    /** Wider than high: seven equal parts side by side, the last takes what the division
        leaves. Otherwise range, center and release stacked, each as high as the bar. */
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent& e) override;

    ToolbarSlider& getRangeSlider() noexcept       { return *range; }
    ToolbarSlider& getCenterSlider() noexcept      { return *center; }
    ToolbarSlider& getReleaseSlider() noexcept     { return *release; }
    ToolbarSlider& getSlopeSlider() noexcept       { return *slope; }
    ToolbarSlider& getSmoothSlider() noexcept      { return *smooth; }
    ToolbarSlider& getOrderSlider() noexcept       { return *order; }
    ToolbarSlider& getRefreshRateSlider() noexcept { return *refreshRate; }

private:
    juce::WeakReference<AnalyserSettings> settings;
    std::unique_ptr<ToolbarSlider> range, center, release, slope, smooth, order, refreshRate;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnalyserSetupGUI)
};
} // namespace pallvenor
