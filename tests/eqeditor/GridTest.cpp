/*
 * Checks how the graph's background grid is drawn, labelled and read out under the mouse, along
 * with the pixel and value conversions that go with it. The fixture writes a known frequency list
 * before each test, and the hostile-input test replaces it before building its axis. The drawing
 * tests paint the grid into an image and probe single pixels, against columns and rows worked out
 * in the test itself. The geometry test needs no files: it converts back and forth at the edges,
 * then feeds in degenerate sizes and non-finite values.
 */
#include "GraphTestSupport.h"
#include "eqeditor/GraphGeometry.h"
#include "eqeditor/GritComp.h"

#include <cmath>
#include <limits>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
class GridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TemporaryDataFolders::clear();
        // The entries are out of order, so line positions must not depend on their sequence. 10
        // and 22050 are the two ends of the default axis.
        writeGridList ({ "1000", "100", "22050", "10" });
    }
    void TearDown() override { TemporaryDataFolders::clear(); }
};

// the grid's line colour at full contrast over a transparent image
juce::Colour lineColour (double contrast) { return juce::Colours::white.withMultipliedBrightness (0.75f).withAlpha ((float) contrast); }
} // namespace

TEST_F (GridTest, LabelsReadAsTheUserSeesThem)
{
    const struct { double hz; const char* text; } frequencies[] = {
        { 100, "100hz" }, { 31.5, "31.5hz" }, { 1000, "1000hz" }, { 12500, "12500hz" }, { 22050, "22050hz" }, { 0.125, "0.125hz" },
    };
    for (auto& c : frequencies)
        EXPECT_EQ (GritComp::frequencyLabel (c.hz), c.text);

    // range 15: the upper lines carry 15, 10, 5 dB, the lower label positions -5, -10, -15 dB
    const char* levels[] = { "15.0db", "10.0db", "5.0db", "-5.0db", "-10.0db", "-15.0db" };
    // k counts the six labels downwards in thirds of the range and skips 0 dB: for a range of 15,
    // k = 2 gives 5 and k = 3 gives -5.
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ (GritComp::levelLabel (GritComp::levelOfLabel (k, 15.0)), levels[k]) << k;

    EXPECT_EQ (GritComp::levelLabel (GritComp::levelOfLabel (0, 0.0)), "0.0db");
    // A NaN range has to read as zero, or "nan" would reach the label text.
    EXPECT_EQ (GritComp::levelLabel (GritComp::levelOfLabel (5, std::numeric_limits<double>::quiet_NaN())), "0.0db");
    EXPECT_EQ (GritComp::levelLabel (GritComp::levelOfLabel (3, 24.0)), "-8.0db");
}

TEST_F (GridTest, LinesSitOnTheColumnsTheCurvesUse)
{
    FixedAxis axis;
    ASSERT_EQ (axis.getGridFrequencies().size(), 4);

    for (int w : { 901, 640, 2 })
    {
        GritComp grid (&axis);
        grid.setBounds (0, 0, w, 300);
        grid.setContrast (1.0);

        // independent: column = (W - 1) ln (f / top * ratio) / ln ratio
        const auto column = [w] (double f) { return (int) std::lround ((w - 1) * std::log (f / 22050.0 * 2205.0) / std::log (2205.0)); };
        // For 1000 Hz the formula gives ln 100 / ln 2205, about 0.598, so at width 901 the line
        // falls on column 538 (0.598 * 900, rounded).
        EXPECT_EQ (grid.lineColumnOf (1000), column (1000)) << w;
        EXPECT_EQ (grid.lineColumnOf (22050), w - 1) << "the top is the last column";
        EXPECT_EQ (grid.lineColumnOf (10), 0) << "top / ratio is the first column";
        // At width 2 only the column arithmetic is checked; the pixel probe at column + 3 would
        // lie outside the image.
        if (w < 100)
            continue;
        // Off-axis frequencies give -1 instead of being clamped, which would put a false line on
        // an edge column.
        EXPECT_EQ (grid.lineColumnOf (9), -1) << "below the axis";
        EXPECT_EQ (grid.lineColumnOf (30000), -1) << "above the axis";

        const auto image = paintedImage (grid);
        // below the labels (they end within 5 + label length), a line column is the line colour
        const int y = 280;
        // Row 280 lies between the level line at 250 and the bottom edge, so ink found here comes
        // from a frequency line.
        for (double f : { 10.0, 100.0, 1000.0, 22050.0 })
            EXPECT_TRUE (closeTo (image.getPixelAt (column (f), y), lineColour (1.0), 4)) << f << " at " << w;
        EXPECT_EQ (image.getPixelAt (column (1000) + 3, y).getAlpha(), 0) << "beside the line nothing is drawn";
    }
}

TEST_F (GridTest, LevelLinesAtSixthsOfTheHeight)
{
    FixedAxis axis;
    GritComp grid (&axis);
    grid.setBounds (0, 0, 901, 300);
    grid.setContrast (1.0);
    const auto image = paintedImage (grid);

    // to the right of every label, at a column with no frequency line
    const int x = 800;
    // At this width the frequency lines fall on columns 0, 269, 538 and 900, so column 800 shows
    // level lines alone.
    ASSERT_FALSE (columnInked (image, x + 1) && image.getPixelAt (x + 1, 25).getAlpha() != 0);
    for (int k = 0; k < 6; ++k)
    {
        // Gives rows 0, 50, 100, 150, 200 and 250. The bottom edge, 300, would be outside the
        // image.
        const int y = (int) (300.0f * (float) k / 6.0f);
        EXPECT_TRUE (closeTo (image.getPixelAt (x, y), lineColour (1.0), 4)) << k;
        EXPECT_EQ (image.getPixelAt (x, y + 2).getAlpha(), 0) << k;
    }
}

TEST_F (GridTest, ContrastZeroLeavesOnlyTheBackground)
{
    FixedAxis axis;
    GritComp grid (&axis);
    grid.setBounds (0, 0, 400, 200);
    grid.setContrast (0.0);
    EXPECT_EQ (inkBounds (paintedImage (grid)), juce::Rectangle<int>());

    // an opaque grid keeps its light base fill, and contrast draws over it
    grid.setOpaque (true);
    const auto light = juce::Colour (0xff525150).withMultipliedBrightness (2.0f);
    const auto opaque = paintedImage (grid);
    // Each probe lies where a line runs at higher contrast: the top level line, the fourth one
    // (200 * 3 / 6 = 100) and the column of 22050 Hz.
    for (auto p : { juce::Point<int> (0, 0), juce::Point<int> (200, 100), juce::Point<int> (399, 199) })
        EXPECT_TRUE (closeTo (opaque.getPixelAt (p.x, p.y), light, 1));

    grid.setContrast (std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (grid.getContrast(), 0.0) << "a non-finite contrast is ignored";
    grid.setContrast (7.0);
    EXPECT_EQ (grid.getContrast(), 1.0);
}

TEST_F (GridTest, HostileListsAxesAndSizesDrawNoGarbage)
{
    // Only 1000 is a number inside the axis. The others have no usable logarithm or fall far off
    // the graph.
    writeGridList ({ "0", "-5", "nan", "inf", "1e300", "1e-300", "garbage", "1000" });
    FixedAxis axis;
    GritComp grid (&axis);
    grid.setContrast (1.0);

    // Widths 0 and 1 make W - 1 negative or zero; painting only has to get through them.
    for (auto size : { juce::Point<int> (0, 0), juce::Point<int> (1, 1), juce::Point<int> (0, 300), juce::Point<int> (500, 0), juce::Point<int> (500, 200) })
    {
        grid.setSize (size.x, size.y);
        (void) paintedImage (grid);
    }

    // only 1000 Hz draws a line: below every label and between two level lines, only its column
    // carries ink
    grid.setSize (500, 200);
    auto image = paintedImage (grid);
    juce::Array<int> inked;
    for (int x = 0; x < 500; ++x)
        if (image.getPixelAt (x, 150).getAlpha() != 0)
            inked.add (x);
    EXPECT_EQ (inked, juce::Array<int> { grid.lineColumnOf (1000) });

    // axes without a usable top or ratio draw the level lines only
    for (auto [top, ratio] : { std::pair { -0.5, 2205.0 }, { 22050.0, 1.0 }, { 22050.0, std::nan ("") }, { 0.0, 2205.0 } })
    {
        // A top of zero or below and a NaN ratio leave nothing to take a logarithm of, and a ratio
        // of 1 would divide by ln 1 = 0.
        FixedAxis broken (top, ratio, 15);
        GritComp g (&broken);
        g.setSize (500, 200);
        g.setContrast (1.0);
        EXPECT_EQ (g.lineColumnOf (1000), -1);
        image = paintedImage (g);
        EXPECT_FALSE (image.getPixelAt (250, 190).getAlpha() != 0 && columnInked (image, 250));
    }

    // a grid whose axis went away paints nothing and reads out nothing
    auto gone = std::make_unique<FixedAxis>();
    GritComp orphan (gone.get());
    orphan.setSize (300, 100);
    orphan.setContrast (1.0);
    // The grid now outlives its axis, so painting has to notice the deletion instead of following
    // a stale pointer.
    gone.reset();
    EXPECT_EQ (inkBounds (paintedImage (orphan)), juce::Rectangle<int>());
}

TEST_F (GridTest, ReadOutFollowsTheMouseOverTheGrid)
{
    FixedAxis axis;
    GritComp grid (&axis);
    grid.setBounds (0, 0, 901, 300);
    std::unique_ptr<juce::Component> help (grid.createHelpComponent());
    auto* bar = dynamic_cast<juce::Label*> (help.get());
    ASSERT_NE (bar, nullptr);

    const GraphGeometry geometry (901, 300);
    for (double x : { 0.0, 450.0, 900.0 })
    {
        // Column 450 is the geometric middle of the axis: 10 * sqrt (2205) = 469.6, shown as
        // 470hz. The ends read 10hz and 22050hz.
        help->mouseMove (mouseOn (grid, { (float) x, 100.0f }));
        const double expected = 22050.0 * std::pow (2205.0, x / 900.0) / 2205.0;
        EXPECT_EQ (bar->getText(), juce::String (juce::roundToInt (expected)) + "hz") << x;
        EXPECT_NEAR (geometry.frequencyAtX (axis, x), expected, 1e-9 * expected);
    }
}

TEST (GraphGeometryTest, PixelsAndValuesRoundTripAtTheEdges)
{
    FixedAxis axis;
    for (auto [w, h] : { std::pair { 901, 300 }, { 2, 1 }, { 1920, 1080 }, { 333, 77 } })
    {
        const GraphGeometry g (w, h);
        for (double x : { 0.0, 1.0, (w - 1) / 2.0, (double) (w - 1) })
        {
            EXPECT_NEAR (g.xAtPosition (g.positionAtX (x)), x, 1e-9);
            EXPECT_NEAR (g.xAtFrequency (axis, g.frequencyAtX (axis, x)), x, 1e-6);
        }
        EXPECT_EQ (g.positionAtX (0), 0.0);
        EXPECT_EQ (g.positionAtX (w - 1), 1.0) << "the last column is the top of the axis";
        // Vertically the span is h itself, not h - 1, so y = h is still a valid coordinate. With h
        // = 300, 0 dB sits at 150.
        for (double y : { 0.0, h / 2.0, (double) (h - 1), (double) h })
            EXPECT_NEAR (g.yAtFraction (g.fractionAtY (y)), y, 1e-9);
        EXPECT_EQ (g.fractionAtY (0), 1.0);
        EXPECT_EQ (g.yAtDb (0, 15), h * 0.5);
        EXPECT_EQ (g.yAtDb (15, 15), 0.0);
    }

    // degenerate sizes and values give finite answers
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (auto [w, h] : { std::pair { 0, 0 }, { 1, 0 }, { -5, -5 } })
    {
        const GraphGeometry g (w, h);
        // 1.0e308 is finite, but doubling it overflows, so rejecting non-finite input alone would
        // not keep the results finite.
        for (double v : { nan, inf, -inf, 0.0, 1.0e308 })
        {
            EXPECT_TRUE (std::isfinite (g.positionAtX (v)));
            EXPECT_TRUE (std::isfinite (g.xAtPosition (v)));
            EXPECT_TRUE (std::isfinite (g.fractionAtY (v)));
            EXPECT_TRUE (std::isfinite (g.yAtFraction (v)));
            EXPECT_TRUE (std::isfinite (g.yAtDb (v, 15)));
            EXPECT_TRUE (std::isfinite (g.yAtDb (1, v)));
        }
    }
    const GraphGeometry g (100, 100);
    // y grows downwards, so a level of minus infinity ends at the positive limit.
    EXPECT_EQ (g.yAtDb (-inf, 15), GraphGeometry::coordinateLimit);
    EXPECT_TRUE (std::isfinite (g.yAtDb (nan, 15)));
}
