#include "GraphTestSupport.h"
#include "eq/EQScenesChildren.h"
#include "eqeditor/EQBandGraph.h"
#include "eqeditor/GraphGeometry.h"

#include <cmath>
#include <limits>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
class CurvesTest : public ::testing::Test
{
protected:
    void SetUp() override { TemporaryDataFolders::clear(); }
    void TearDown() override { TemporaryDataFolders::clear(); }

    /** The expected row of the summed response of bands at column x of a W x H graph: the
        scene's axis and scale computed here from the axis' definition. */
    double expectedRow (const juce::Array<EQSceneBand*>& bands, int x, int w, int h)
    {
        auto& s = plugin.scene();
        const double hz = s.getTopFrequency() * std::pow (s.getFrequencyRatio(), (double) x / (w - 1) - 1.0);
        double dB = 0;
        for (auto* b : bands)
            dB += independentDb (*b, hz);
        return h * (0.5 - dB / (2.0 * s.getLevelRange()));
    }

    GraphPlugin plugin;
};
} // namespace

TEST_F (CurvesTest, TheDrawnCurveIsTheBandsTrueResponse)
{
    const struct { int type; double gain; double position; } bands[] = {
        { bandtype::peak, 0.4, 0.5 },        { bandtype::peak, -0.8, 0.3 },      { bandtype::lowShelf, 0.5, 0.4 },
        { bandtype::highShelf, -0.5, 0.6 },  { bandtype::bandPass, 0.0, 0.5 },   { bandtype::lowPass, 0.0, 0.7 },
        { bandtype::highPass, 0.0, 0.3 },    { bandtype::notch, 0.0, 0.5 },      { bandtype::gain, 0.3, 0.5 },
        { bandtype::highPass18dB, 0.0, 0.4 }, { bandtype::highPass6dB, 0.0, 0.4 }, { bandtype::lowPass6dB, 0.0, 0.6 },
    };
    constexpr int w = 901, h = 300;

    for (int target : { 0, 3, 4 })
        for (bool linear : { false, true })
            for (auto& c : bands)
            {
                SCOPED_TRACE (juce::String ("type ") + juce::String (c.type) + " target " + juce::String (target)
                              + (linear ? " linear" : " minimum"));
                auto* band = plugin.add (c.type, c.position, c.gain, target, linear);
                ASSERT_NE (band, nullptr);
                ASSERT_EQ (band->getTypeIndex(), c.type);

                EQBandGraph graph (&plugin.scene());
                graph.setBounds (0, 0, w, h);
                const auto image = paintedImage (graph);
                const auto colour = graph.colourOf (target);

                int checked = 0;
                for (int i = 0; i < 50; ++i)
                {
                    const int x = (int) std::lround (i * (w - 1) / 49.0);
                    const double y = expectedRow ({ band }, x, w, h);
                    if (y < 1 || y > h - 2)
                        continue; // off the graph, or drawn on the edge
                    if (target != 0 && std::abs (y - h / 2.0) < 2.5)
                        continue; // under the all-channels line, which blends with it
                    EXPECT_TRUE (curvePasses (image, x, y, colour));
                    ++checked;
                }
                EXPECT_GE (checked, target == 0 ? 10 : 5);
                plugin.remove (band);
            }
}

TEST_F (CurvesTest, APeakReachesItsGainAtItsFrequency)
{
    // independent of any design: a peak of +6 dB is +6 dB at its centre
    auto* band = plugin.add (bandtype::peak, 0.5, 6.0 / 15.0);
    ASSERT_NE (band, nullptr);
    EQBandGraph graph (&plugin.scene());
    graph.setBounds (0, 0, 901, 300);
    const auto image = paintedImage (graph);

    auto& s = plugin.scene();
    const double position = 1.0 + std::log (band->getFrequencyHz() / s.getTopFrequency()) / std::log (s.getFrequencyRatio());
    const int x = (int) std::lround (position * 900);
    EXPECT_NEAR (curveRowIn (image, x, graph.colourOf (0)), 300 * (0.5 - 6.0 / 30.0), 1.0);
    EXPECT_NEAR (independentDb (*band, band->getFrequencyHz()), 6.0, 0.01);
}

TEST_F (CurvesTest, ChannelCurvesHoldTheAllChannelBandsAndFollowEveryChange)
{
    EQBandGraph graph (&plugin.scene());
    graph.setBounds (0, 0, 901, 300);
    const auto left = graph.colourOf (1), all = graph.colourOf (0);
    ASSERT_NE (left.getARGB(), all.getARGB());

    // no bands: one flat all-channels line at mid-height, nothing in the left colour
    auto image = paintedImage (graph);
    EXPECT_NEAR (curveRowIn (image, 450, all), 150, 1.0);
    EXPECT_EQ (curveRowIn (image, 100, left), -1);

    auto* shared = plugin.add (bandtype::peak, 0.5, 6.0 / 15.0, 0);
    auto* own = plugin.add (bandtype::peak, 0.5, 3.0 / 15.0, 1);
    pumpMessages (50);
    image = paintedImage (graph);
    const double position = 1.0 + std::log (shared->getFrequencyHz() / 22000.0) / std::log (plugin.scene().getFrequencyRatio());
    const int x = (int) std::lround (position * 900);
    EXPECT_NEAR (curveRowIn (image, x, all), 90, 1.0);
    EXPECT_NEAR (curveRowIn (image, x, left), 60, 1.0) << "the left curve adds the all-channels band";

    // a change of a band reaches the buffered graph through its messages
    shared->getGainParameter().setValue (0.0);
    pumpMessages (50);
    image = paintedImage (graph);
    EXPECT_NEAR (curveRowIn (image, x, all), 150, 1.0);
    EXPECT_NEAR (curveRowIn (image, x, left), 120, 1.0);

    // the last left band gone, the left curve goes too
    plugin.remove (own);
    pumpMessages (50);
    image = paintedImage (graph);
    EXPECT_EQ (curveRowIn (image, 100, left), -1);
}

TEST_F (CurvesTest, DynamicBandsDrawADashedCurve)
{
    auto* fixed = plugin.add (bandtype::peak, 0.3, 0.2, 0);
    auto* dynamic = plugin.add (bandtype::peak, 0.7, 0.6, 0);
    ASSERT_TRUE (fixed != nullptr && dynamic != nullptr);
    dynamic->getRatioParameter().setValue (0.5);
    ASSERT_TRUE (dynamic->isDynamic());

    EQBandGraph graph (&plugin.scene());
    graph.setBounds (0, 0, 901, 300);
    const auto image = paintedImage (graph);

    // the static curve leaves the dynamic band out: flat at the dynamic band's centre
    const double position = 1.0 + std::log (dynamic->getFrequencyHz() / 22000.0) / std::log (plugin.scene().getFrequencyRatio());
    const int x = (int) std::lround (position * 900);
    EXPECT_NEAR (curveRowIn (image, x, graph.colourOf (0)), 150, 1.5);

    // the dashed curve: some columns around the dynamic peak carry ink above the static line,
    // others (the gaps) carry none
    int inked = 0, gaps = 0;
    for (int c = x - 20; c <= x + 20; ++c)
    {
        bool any = false;
        for (int y = 0; y < 120; ++y)
            any = any || image.getPixelAt (c, y).getAlpha() > 10;
        (any ? inked : gaps)++;
    }
    EXPECT_GT (inked, 0);
    EXPECT_GT (gaps, 0);

    // with its dynamics bypassed it is a static band: the static curve rises at its centre
    dynamic->getBypassDynamicsParameter().setValue (1.0);
    pumpMessages (50);
    EXPECT_LT (curveRowIn (paintedImage (graph), x, graph.colourOf (0)), 100);
}

TEST_F (CurvesTest, HostileSizesAndValuesDrawWithoutFault)
{
    auto* low = plugin.add (bandtype::peak, 0.0, 1.0);
    auto* high = plugin.add (bandtype::highShelf, 1.0, -1.0, 2);
    auto* cut = plugin.add (bandtype::highPass18dB, 1.0, 0.0, 3);
    ASSERT_TRUE (low != nullptr && high != nullptr && cut != nullptr);
    low->getWidthParameter().setValue (2.0);
    high->getWidthParameter().setValue (-2.0);
    high->getRangeParameter().setValue (50.0);

    EQBandGraph graph (&plugin.scene());
    for (auto size : { juce::Point<int> (0, 0), juce::Point<int> (1, 300), juce::Point<int> (2, 1), juce::Point<int> (901, 0), juce::Point<int> (4000, 2) })
    {
        graph.setSize (size.x, size.y);
        (void) paintedImage (graph);
    }

    // a scale of 0 makes every curve the mid line
    plugin.scene().getGainScaleParameter().setValue (0.0);
    graph.setSize (300, 100);
    EXPECT_NO_FATAL_FAILURE ((void) paintedImage (graph));

    // non-finite values never reach a band
    const double nan = std::numeric_limits<double>::quiet_NaN();
    low->getGainParameter().setValue (nan);
    low->getFrequencyParameter().setValue (std::numeric_limits<double>::infinity());
    EXPECT_TRUE (std::isfinite (low->getGainValue()));
    EXPECT_TRUE (std::isfinite (low->getFrequencyValue()));
}

TEST_F (CurvesTest, FillsShadeEachBandInItsColourOrHatch)
{
    auto* band = plugin.add (bandtype::peak, 0.5, 6.0 / 15.0, 0);
    ASSERT_NE (band, nullptr);
    EQBandFills fills (&plugin.eq().getReferences().getBandReader(), &plugin.eq());
    fills.setBounds (0, 0, 901, 300);
    ASSERT_EQ (fills.getNumFills(), 2) << "the band and the final band";
    bool clicksOnSelf = true, clicksOnChildren = true;
    fills.getInterceptsMouseClicks (clicksOnSelf, clicksOnChildren);
    EXPECT_FALSE (clicksOnSelf || clicksOnChildren) << "the fills take no clicks";

    const double position = 1.0 + std::log (band->getFrequencyHz() / 22000.0) / std::log (plugin.scene().getFrequencyRatio());
    const int x = (int) std::lround (position * 900);

    // between the curve (row 90) and the 0 dB line (row 150): the band's colour at alpha 0.15
    EQBandGraph graph (&plugin.scene());
    const auto colour = graph.colourOf (0);
    auto image = paintedImage (fills);
    EXPECT_TRUE (closeTo (image.getPixelAt (x, 120), colour.withMultipliedAlpha (0.15f), 3));
    EXPECT_EQ (image.getPixelAt (x, 60).getAlpha(), 0) << "above the curve nothing";

    // highlighted x 1.5; the scene off 0.05
    band->setFlagged (true);
    band->sendChangeMessage();
    pumpMessages (50);
    image = paintedImage (fills);
    EXPECT_TRUE (closeTo (image.getPixelAt (x, 120), colour.withMultipliedAlpha (0.225f), 3));
    band->setFlagged (false);
    plugin.scene().getPowerParameter().setValue (0.0);
    pumpMessages (50);
    image = paintedImage (fills);
    EXPECT_TRUE (closeTo (image.getPixelAt (x, 120), colour.withMultipliedAlpha (0.05f), 3));

    // a dynamic band animates; bypassing its dynamics stops that; the fills are one cached image
    band->getRatioParameter().setValue (0.5);
    pumpMessages (50);
    fills.rebuild();
    EQBandFill* fill = nullptr;
    for (int i = 0; i < fills.getNumFills(); ++i)
        if (fills.getFill (i)->getBand() == band)
            fill = fills.getFill (i);
    ASSERT_NE (fill, nullptr);
    EXPECT_TRUE (fill->isAnimating());
    band->getBypassDynamicsParameter().setValue (1.0);
    pumpMessages (50);
    EXPECT_FALSE (fill->isAnimating());
    EXPECT_NE (fills.getCachedComponentImage(), nullptr);
}

TEST (HatchTileTest, EachChannelHasItsPattern)
{
    const auto c = juce::Colours::red;
    const auto mid = EQBandFill::createHatchTile (2, c), side = EQBandFill::createHatchTile (3, c);
    const auto left = EQBandFill::createHatchTile (0, c), right = EQBandFill::createHatchTile (1, c);
    const auto plain = EQBandFill::createHatchTile (7, c);
    const auto lineAlpha = 250, fillAlpha = (int) (0.8f * 255);

    // mid: vertical lines at x = 0, 5, 10; side: the same across
    for (int y = 1; y < 9; ++y)
    {
        EXPECT_GT (mid.getPixelAt (5, y).getAlpha(), lineAlpha - 10);
        EXPECT_NEAR (mid.getPixelAt (2, y).getAlpha(), fillAlpha, 2);
        EXPECT_GT (side.getPixelAt (y, 5).getAlpha(), lineAlpha - 10);
        EXPECT_NEAR (side.getPixelAt (y, 2).getAlpha(), fillAlpha, 2);
    }
    // left falls to the right down the diagonal, right rises
    EXPECT_GT (left.getPixelAt (5, 5).getAlpha(), lineAlpha - 10);
    EXPECT_NEAR (left.getPixelAt (7, 2).getAlpha(), fillAlpha, 2);
    EXPECT_GT (right.getPixelAt (5, 4).getAlpha(), lineAlpha - 40);
    EXPECT_NEAR (right.getPixelAt (2, 2).getAlpha(), fillAlpha, 2);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_NEAR (plain.getPixelAt (x, y).getAlpha(), fillAlpha, 2);
}

TEST_F (CurvesTest, ChannelFillsCarryTheirHatchAnchoredAtTheOrigin)
{
    auto* band = plugin.add (bandtype::lowShelf, 0.5, 0.8, 3);
    ASSERT_NE (band, nullptr);
    EQBandFills fills (&plugin.eq().getReferences().getBandReader(), &plugin.eq());
    fills.setBounds (0, 0, 901, 300);
    const auto image = paintedImage (fills);

    // far left the shelf is at +12 dB: the fill spans rows 30..150; mid's hatch is vertical lines
    // every 5 pixels over a lighter ground
    const int y = 100;
    for (int x = 20; x < 60; x += 5)
    {
        EXPECT_GT (image.getPixelAt (x, y).getAlpha(), image.getPixelAt (x + 2, y).getAlpha() + 3) << x;
        EXPECT_GT (image.getPixelAt (x + 2, y).getAlpha(), 0) << x;
    }
    EXPECT_EQ (image.getPixelAt (30, 10).getAlpha(), 0) << "above the shelf nothing";
}
