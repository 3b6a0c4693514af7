#include "common/TestSupport.h"
#include "eq/EQPluginSupport.h"
#include "eq/EQScenes.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace pallvenor;

namespace
{
/** The element that holds the scene's band elements, searched depth first. */
juce::XmlElement* findBandHolder (juce::XmlElement& element, EQScene& scene)
{
    for (auto* child : element.getChildIterator())
        if (scene.isItemElement (*child))
            return &element;

    for (auto* child : element.getChildIterator())
        if (auto* found = findBandHolder (*child, scene))
            return found;

    return nullptr;
}
} // namespace

/** A hostile state asks for far more bands than a scene holds: the scene reads up to its maximum
    in bounded time, and everything stored after the bands is still read. */
TEST (SceneBandLimit, AHostileStateFillsTheSceneToItsMaximumAndKeepsTheRest)
{
    for (int extra : { EQScene::maxBands - 2, EQScene::maxBands, 100000 })
    {
        SCOPED_TRACE ("band elements " + std::to_string (extra + 2));
        EQScenes source;
        test::addPeak (source, 0.4, false, 0.3);
        test::addPeak (source, 0.2, false, 0.6);
        source.getScene().getGainParameter().setValue (-3.0);
        source.getWetParameter().setValue (0.5);

        juce::XmlElement state ("state");
        source.writeXmlContent (state, readmode::hostState);
        auto* holder = findBandHolder (state, source.getScene());
        ASSERT_NE (holder, nullptr);

        // copies before the first band, so the stored bands and the scene's own settings come last
        const auto* first = holder->getFirstChildElement();
        while (first != nullptr && ! source.getScene().isItemElement (*first))
            first = first->getNextElement();
        ASSERT_NE (first, nullptr);
        const juce::XmlElement band (*first);
        for (int i = 0; i < extra; ++i)
            holder->insertChildElement (new juce::XmlElement (band), 0);

        EQScenes read;
        const auto start = std::chrono::steady_clock::now();
        read.readXmlContent (state, readmode::hostState, nullptr);
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        RecordProperty ("readSeconds", std::to_string (seconds));

        EXPECT_EQ (read.getScene().getNumItems(), juce::jmin (extra + 2, EQScene::maxBands));
        EXPECT_DOUBLE_EQ (read.getScene().getGainParameter().getValue(), -3.0);
        EXPECT_DOUBLE_EQ (read.getWetParameter().getValue(), 0.5);
    }
}

/** Adding by hand stops at the same bound, and a full scene still filters and saves. */
TEST (SceneBandLimit, AddingByHandStopsAtTheMaximum)
{
    EQScenes eq;
    for (int i = 0; i < EQScene::maxBands; ++i)
        ASSERT_NE (test::addPeak (eq, 0.1, false, 0.1 + 0.8 * i / EQScene::maxBands), nullptr);

    EXPECT_EQ (test::addPeak (eq, 0.1, false, 0.5), nullptr);
    EXPECT_EQ (eq.getScene().getNumItems(), EQScene::maxBands);

    juce::XmlElement state ("state");
    eq.writeXmlContent (state, readmode::hostState);
    EQScenes again;
    again.readXmlContent (state, readmode::hostState, nullptr);
    EXPECT_EQ (again.getScene().getNumItems(), EQScene::maxBands);
}
