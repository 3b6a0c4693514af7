/*
 * Binds seven sliders to the parameters of one settings object and places them by child order. The
 * settings are held weakly, so a mouse release after their end does nothing. The bar listens to
 * its children's mouse events, which is how a release on a slider reaches mouseUp() here.
 */
#include "eqeditor/AnalyserSetupGUI.h"

#include "analysis/AnalyserSettings.h"
#include "ui/ToolbarSlider.h"

namespace pallvenor
{
AnalyserSetupGUI::AnalyserSetupGUI (AnalyserSettings& s)
    : settings (&s),
      range (std::make_unique<ToolbarSlider> (&s.getRangeParameter())),
      center (std::make_unique<ToolbarSlider> (&s.getCenterParameter())),
      release (std::make_unique<ToolbarSlider> (&s.getReleaseParameter())),
      slope (std::make_unique<ToolbarSlider> (&s.getSlopeParameter())),
      smooth (std::make_unique<ToolbarSlider> (&s.getSmoothParameter())),
      order (std::make_unique<ToolbarSlider> (&s.getOrderParameter(), juce::String(), true)),
      refreshRate (std::make_unique<ToolbarSlider> (&s.getRefreshRateParameter()))
{
    // The order here is the order on screen, because resized() places children by index.
    for (auto* c : { range.get(), center.get(), slope.get(), smooth.get(), release.get(), refreshRate.get(), order.get() })
        addAndMakeVisible (c);

    addMouseListener (this, true);
}

AnalyserSetupGUI::~AnalyserSetupGUI()
{
    removeMouseListener (this);
}

void AnalyserSetupGUI::resized()
{
    const int w = getWidth(), h = getHeight();

    if (h < w)
    {
        // At a width of 705 each part is 100, and the last slider gets 705 - 600 = 105.
        const int part = w / 7;
        const int n = getNumChildComponents();

        for (int i = 0; i < n; ++i)
            getChildComponent (i)->setBounds (i * part, 0, i == n - 1 ? w - i * part : part, h);
    }
    else
    {
        range->setBounds (0, 0, w, h);
        center->setBounds (0, h, w, h);
        release->setBounds (0, 2 * h, w, h);
    }
}

void AnalyserSetupGUI::mouseUp (const juce::MouseEvent& e)
{
    auto* from = e.eventComponent;

    // A release on a component nested inside the release slider counts as well.
    if (from == nullptr || (from != release.get() && ! release->isParentOf (from)))
        return;

    if (auto* s = settings.get())
        s->resetPeakHold();
}
} // namespace pallvenor
