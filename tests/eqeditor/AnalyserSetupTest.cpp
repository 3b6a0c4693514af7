/*
 * Checks how the analyser's settings bar lays out its sliders, which parameter each one edits and
 * how mouse actions reach the settings. Layout and the peak restart are tested on a bar without a
 * window. The drag test puts the bar on the desktop inside a host, sends mouse input through the
 * host's window and uses the host's history to undo and redo, so it is skipped where there is no
 * display.
 */
#include "GraphTestSupport.h"
#include "analysis/AnalyserSettings.h"
#include "eqeditor/AnalyserSetupGUI.h"
#include "ui/ToolbarSlider.h"

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
struct BarHost : EditorHost
{
    BarHost()
    {
        setSize (700, 24);
        addAndMakeVisible (bar);
        bar.setBounds (getLocalBounds());
    }
    AnalyserSettings settings;
    // Holds on to settings and must therefore be declared after it, so that it is built later and
    // destroyed earlier.
    AnalyserSetupGUI bar { settings };
};
} // namespace

TEST (AnalyserSetup, SevenEqualPartsTheLastTakesTheRest)
{
    AnalyserSettings settings;
    AnalyserSetupGUI bar (settings);

    // child order: range, center, slope, smooth, release, refresh rate, order
    const Parameter* expected[] = { &settings.getRangeParameter(), &settings.getCenterParameter(), &settings.getSlopeParameter(),
                                    &settings.getSmoothParameter(), &settings.getReleaseParameter(),
                                    &settings.getRefreshRateParameter(), &settings.getOrderParameter() };
    // The loop below indexes seven children, so a different count has to end the test here.
    ASSERT_EQ (bar.getNumChildComponents(), 7);
    for (int i = 0; i < 7; ++i)
    {
        auto* slider = dynamic_cast<ToolbarSlider*> (bar.getChildComponent (i));
        ASSERT_NE (slider, nullptr);
        EXPECT_EQ (slider->getParameter(), expected[i]) << i;
    }
    EXPECT_EQ (bar.getOrderSlider().getParameter()->getLongName(), "DFT size");
    EXPECT_EQ (bar.getRefreshRateSlider().getParameter()->getLongName(), "analyser refresh rate");

    // 700 divides evenly; 703 gives six parts of 100 and a last one of 103; 8 gives six of 1 and a
    // last one of 2.
    for (int w : { 700, 703, 8 })
    {
        bar.setBounds (0, 0, w, 5);
        for (int i = 0; i < 7; ++i)
        {
            const auto b = bar.getChildComponent (i)->getBounds();
            EXPECT_EQ (b, juce::Rectangle<int> (i * (w / 7), 0, i == 6 ? w - 6 * (w / 7) : w / 7, 5)) << w << " " << i;
        }
    }
    bar.setBounds (0, 0, 703, 24);
    EXPECT_EQ (bar.getChildComponent (6)->getWidth(), 103);

    // as high as wide or higher: range, center and release stacked, the others stay
    const auto slopeBefore = bar.getSlopeSlider().getBounds();
    bar.setBounds (0, 0, 40, 40);
    // The stacked sliders each take the full size of the bar, so center and release start at 40
    // and 80, below the bar's own height.
    EXPECT_EQ (bar.getRangeSlider().getBounds(), juce::Rectangle<int> (0, 0, 40, 40));
    EXPECT_EQ (bar.getCenterSlider().getBounds(), juce::Rectangle<int> (0, 40, 40, 40));
    EXPECT_EQ (bar.getReleaseSlider().getBounds(), juce::Rectangle<int> (0, 80, 40, 40));
    // Slope still has its place from the 703 by 24 layout, because the stacked layout does not
    // touch it.
    EXPECT_EQ (bar.getSlopeSlider().getBounds(), slopeBefore);
}

TEST (AnalyserSetup, OnlyReleasingTheReleaseSliderRestartsThePeaks)
{
    AnalyserSettings settings;
    AnalyserSetupGUI bar (settings);
    bar.setBounds (0, 0, 700, 24);

    for (int i = 0; i < bar.getNumChildComponents(); ++i)
    {
        auto* slider = bar.getChildComponent (i);
        const auto before = settings.getPeakHoldResets();
        // The event goes straight to the bar's own handler with a slider as its source, so no
        // window is needed and the bar has to tell the sliders apart.
        bar.mouseUp (mouseOn (*slider, { 3, 3 }));
        const bool isRelease = slider == &bar.getReleaseSlider();
        EXPECT_EQ (settings.getPeakHoldResets(), before + (isRelease ? 1u : 0u)) << i;
    }
}

TEST (AnalyserSetup, DraggingASliderChangesTheSettingAsOneUndoStep)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display";

    BarHost host;
    host.setTopLeftPosition ({ 20, 20 });
    host.addToDesktop (0);
    host.setVisible (true);
    ASSERT_TRUE (pumpUntil ([&host] { return host.getPeer() != nullptr && host.isShowing(); }));
    PeerMouse mouse (host);

    struct Case { ToolbarSlider* slider; Parameter* parameter; };
    for (auto c : { Case { &host.bar.getCenterSlider(), &host.settings.getCenterParameter() },
                    Case { &host.bar.getRangeSlider(), &host.settings.getRangeParameter() },
                    Case { &host.bar.getSlopeSlider(), &host.settings.getSlopeParameter() } })
    {
        const double before = c.parameter->getValue();
        // The bar fills the host from its top left corner, so slider bounds within the bar are
        // also host coordinates, which the mouse expects.
        const auto at = c.slider->getBounds().getCentre().toFloat();
        mouse.move (at);
        mouse.down (at);
        // Ten moves upwards with the left button held. Without the modifier they would be plain
        // moves and not a drag.
        for (int dy = 2; dy <= 20; dy += 2)
            mouse.send (at.translated (0, (float) -dy), juce::ModifierKeys::leftButtonModifier);
        mouse.up (at.translated (0, -20));
        test::pumpMessages (20);

        EXPECT_NE (c.parameter->getValue(), before) << c.parameter->getName();
        // A single undo must bring back the value from before the press, which fails if the moves
        // were recorded as separate steps.
        ASSERT_TRUE (host.history.undo()) << c.parameter->getName();
        EXPECT_EQ (c.parameter->getValue(), before) << c.parameter->getName();
        ASSERT_TRUE (host.history.redo());
        EXPECT_NE (c.parameter->getValue(), before);
    }

    // a press and release on the release slider restarts the peak lines
    const auto resets = host.settings.getPeakHoldResets();
    mouse.click (host.bar.getReleaseSlider().getBounds().getCentre().toFloat());
    EXPECT_EQ (host.settings.getPeakHoldResets(), resets + 1);
    host.removeFromDesktop();
}
