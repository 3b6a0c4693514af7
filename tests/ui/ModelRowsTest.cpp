/*
 * Checks which property rows the analyser and its pre and post taps hand out, by comparing
 * component IDs with the display names of the shared settings' parameters.
 */
#include "UiTestSupport.h"
#include "eq/Polyview.h"
#include "ui/ParameterPropertyComp.h"

#include <gtest/gtest.h>

using namespace pallvenor;

namespace
{
// The rows come as raw pointers that this function takes over: each ID is read before its row is
// deleted, and the caller's pointers dangle afterwards.
juce::StringArray rowIds (juce::Array<juce::PropertyComponent*> rows)
{
    juce::StringArray ids;

    for (auto* r : rows)
    {
        ids.add (r->getComponentID());
        delete r;
    }

    return ids;
}
} // namespace

TEST (ModelRows, AnalyserOffersItsOrderAndEachTapItsRefreshRate)
{
    polyviewIO io;
    auto& settings = io.getAnalyserSettings().getSettings();

    for (auto* tap : { &io.getPre(), &io.getPost() })
    {
        EXPECT_EQ (rowIds (tap->getPropertyComponents()),
                   juce::StringArray (settings.getRefreshRateParameter().getDisplayName()));

        auto& analyser = tap->getAnalyser();
        EXPECT_EQ (analyser.getPropertySectionName(), "Analyzer");

        juce::PropertyPanel panel;
        analyser.addPropertiesTo (panel);
        EXPECT_EQ (panel.getSectionNames(), juce::StringArray ("Analyzer"));
        EXPECT_EQ (rowIds (analyser.getPropertyComponents()), juce::StringArray (settings.getOrderParameter().getDisplayName()));
    }
}
