/*
 * Checks the zoom arithmetic by calling Zoomed directly, first without a Zoomer, then inside one,
 * and at last in a whole view port at extreme sizes. Zoomed keeps a factor, a maximum and an
 * offset for each axis. The offset setters are followed by applyZoom(), which clamps the values
 * and places the content, while zoomBy() on a Zoomed with a Zoomer places it at once. The last
 * test covers the outline component RectComp.
 */
#include "ZoomTestSupport.h"

#include <cmath>

using namespace pallvenor;
using namespace pallvenor::test;

TEST (Zoomed, WithoutAZoomerItStoresFactorsAndOffsetsButDoesNotMove)
{
    juce::Component parent, content;
    parent.setSize (400, 200);
    // The parent is a plain component and not a Zoomer, so having a parent is not enough to make
    // the content move.
    parent.addAndMakeVisible (content);
    content.setBounds (0, 0, 400, 200);

    Zoomed zoomed (content);
    zoomed.setMaxZoomX (200.0f);
    zoomed.setMaxZoomY (1.0f);
    zoomed.zoomBy (2.0f, 1.0f, 100, 50);

    EXPECT_FLOAT_EQ (zoomed.getZoomX(), 2.0f);
    // Doubling about x = 100 needs 100 more pixels to the left of the anchor, hence -100 / 400 =
    // -0.25. The tolerance of 0.005 is 2 pixels of 400.
    EXPECT_NEAR (zoomed.getOffsetX(), -100.0f / 400.0f, 0.005f);
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 400, 200));

    const auto before = content.getBounds();
    zoomed.mouseDown (mouseOn (content, { 100.0f, 50.0f }, juce::ModifierKeys::middleButtonModifier));
    // Moves the mouse 60 pixels to the left with the panning button, which would shift the content
    // if a Zoomer were set.
    zoomed.mouseDrag (mouseOn (content, { 40.0f, 50.0f }, { 100.0f, 50.0f }, juce::ModifierKeys::middleButtonModifier));
    zoomed.mouseUp (mouseOn (content, { 40.0f, 50.0f }, { 100.0f, 50.0f }));
    EXPECT_EQ (content.getBounds(), before) << "no panning without a Zoomer";
}

TEST (Zoomed, MaximaAreRefusedWhenNotFiniteAndAnnouncedWhenChanged)
{
    juce::Component content;
    Zoomed zoomed (content);
    // Until a maximum is set neither axis can zoom, so a new Zoomed leaves its content's size
    // alone.
    EXPECT_FALSE (zoomed.isZoomableX());
    EXPECT_FALSE (zoomed.isZoomableY());

    MessageCounter messages (zoomed);
    zoomed.setMaxZoomX (200.0f);
    EXPECT_EQ (messages.delivered(), 1);
    zoomed.setMaxZoomX (200.0f);
    EXPECT_EQ (messages.delivered(), 1) << "unchanged";

    // NaN needs its own case because every ordered comparison with it is false, so a simple range
    // check can let it through. The finite -1 is refused as well.
    for (const float bad : { std::nanf (""), INFINITY, -INFINITY, -1.0f })
    {
        zoomed.setMaxZoomX (bad);
        EXPECT_EQ (zoomed.getMaxZoomX(), 200.0f);
    }

    // A refused value must not be announced either, so the count is still that of the first
    // change.
    EXPECT_EQ (messages.delivered(), 1);

    EXPECT_TRUE (zoomed.isZoomableX());
}

TEST (Zoomed, AnAxisThatCannotZoomKeepsItsFactorAtOne)
{
    // a factor of 0 here would divide by zero on the next step
    Zoomer zoomer;
    zoomer.setSize (400, 200);
    juce::Component content;
    content.setSize (300, 100);
    Zoomed zoomed (content);
    // Only the horizontal axis gets a maximum; the vertical one keeps its default and is the fixed
    // axis of this test.
    zoomed.setMaxZoomX (10.0f);
    zoomer.setZoomed (&zoomed);

    for (int i = 0; i < 5; ++i)
        zoomed.zoomBy (1.5f, 1.5f, 10, 10);

    EXPECT_EQ (zoomed.getZoomY(), 1.0f);
    EXPECT_TRUE (std::isfinite (zoomed.getOffsetY()));
    EXPECT_EQ (content.getY(), 0);
    EXPECT_EQ (content.getHeight(), 100) << "a fixed axis keeps the content's own height";
    // The zoomable axis starts from the Zoomer's width of 400 and not from the content's own 300:
    // 1.5 to the fifth is 7.59375, so the width is about 3037.5 before rounding.
    EXPECT_EQ (content.getWidth(), juce::roundToInt (400.0 * std::pow (1.5, 5)));
}

TEST (Zoomed, AContentNoWiderThanTheZoomerSitsAtTheLeft)
{
    Zoomer zoomer;
    zoomer.setSize (400, 200);
    juce::Component content;
    content.setSize (100, 50);
    Zoomed zoomed (content);
    zoomer.setZoomed (&zoomed);

    // Taken as it stands, -0.5 would put the content at x = -200, wholly out of view. With no
    // maximum set it keeps its 100 by 50 pixels, and being smaller than the view it is held at 0.
    zoomed.setOffsetX (-0.5f);
    zoomed.setOffsetY (-0.5f);
    zoomed.applyZoom();
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 100, 50));
}

TEST (Zoomed, OffsetsClampIntoTheRangeThatLeavesNoGap)
{
    Zoomer zoomer;
    zoomer.setSize (400, 200);
    juce::Component content;
    Zoomed zoomed (content);
    zoomed.setMaxZoomX (200.0f);
    zoomed.setMaxZoomY (200.0f);
    zoomer.setZoomed (&zoomed);
    // Factors 3 and 2 make the content 1200 by 400, so x may run from -800 to 0 and y from -200 to
    // 0.
    zoomed.setZoomX (3.0f);
    zoomed.setZoomY (2.0f);

    struct Case
    {
        float offsetX, offsetY;
        juce::Point<int> expected;
    };

    // The second case lies inside the range and is kept: -1 * 400 = -400 and -0.5 * 200 = -100.
    // The last one would not fit an int, so the clamp has to come before the conversion to pixels.
    for (const auto& c : { Case { 0.5f, 0.5f, { 0, 0 } }, Case { -1.0f, -0.5f, { -400, -100 } },
                           Case { -5.0f, -5.0f, { -800, -200 } }, Case { -1.0e30f, 1.0e30f, { -800, 0 } } })
    {
        zoomed.setOffsetX (c.offsetX);
        zoomed.setOffsetY (c.offsetY);
        zoomed.applyZoom();
        EXPECT_EQ (content.getPosition(), c.expected) << c.offsetX << ", " << c.offsetY;
        EXPECT_EQ (content.getWidth(), 1200);
        EXPECT_EQ (content.getHeight(), 400);
    }
}

TEST (Zoomed, AnchorsAtTheContentsEdgesStayPut)
{
    Zoomer zoomer;
    zoomer.setSize (400, 200);
    juce::Component content;
    Zoomed zoomed (content);
    zoomed.setMaxZoomX (200.0f);
    zoomed.setMaxZoomY (1.0f);
    zoomer.setZoomed (&zoomed);

    // By plain scaling, the one pixel to the right of 399 would grow to 8 and the right end would
    // land at 407. It has to stay at 400, so the last pixel counts as the end itself.
    zoomed.zoomBy (8.0f, 1.0f, 399, 0);
    EXPECT_EQ (content.getRight(), 400) << "the right end stays at the right";
    // The content shrinks from 3200 to 1600 pixels. Anchored at 0, its right end would fall short
    // of 400, and the clamp must close that gap.
    zoomed.zoomBy (0.5f, 1.0f, 0, 0);
    EXPECT_EQ (content.getRight(), 400);
    // Goes back to a factor of 1, so the left edge is tested from the full view and not from the
    // position reached above.
    zoomed.resetZoom();
    zoomed.zoomBy (8.0f, 1.0f, 0, 0);
    EXPECT_EQ (content.getX(), 0);
}

/** Every width from a single pixel, every zoom up to absurd maxima: coordinates stay integers
    that fit, offsets stay finite, the navigator's rectangle stays inside the navigator, and the
    ruler's layout stays sane. */
TEST (Zoomed, CoordinatesSurviveExtremeZoomAtEveryWidth)
{
    struct Zoom
    {
        float maxZoom, factor;
    };

    // At a width of 1 the anchors width / 2 and width - 1 both become 0, which leaves no length to
    // divide by if the code uses width - 1.
    const int widths[] = { 1, 2, 3, 7, 400, 1921, 16000 };
    // Pairs of a maximum and a factor per step: no zoom, normal steps, a factor far above its
    // maximum, values that overflow a float when multiplied, and a factor of 0, which must not
    // collapse the content.
    const Zoom zooms[] = { { 1.0f, 1.0f }, { 200.0f, 1.5f }, { 200.0f, 200.0f }, { 200.0f, 1.0e9f },
                           { 1.0e6f, 1.0e6f }, { 1.0e30f, 1.0e30f }, { FLT_MAX, INFINITY }, { 200.0f, 0.0f } };

    TarvilLook::getInstance();

    for (const int width : widths)
        for (const auto& z : zooms)
        {
            // The order of these objects matters: they are destroyed in reverse, so the view goes
            // before the Zoomed and the Sheet it shows.
            AutomationLoop loop;
            loop.setLength (4.0);
            Sheet sheet (loop);
            Zoomed zoomed (sheet);
            ZoomerViewPort view;
            view.setLookAndFeel (TarvilLook::getInstance());
            zoomed.setMaxZoomX (z.maxZoom);
            zoomed.setMaxZoomY (z.maxZoom);
            view.setZoomed (&zoomed);
            // The extra 24 pixels are the navigator's height, so the Zoomer is a square and both
            // axes meet the same extremes.
            view.setBounds (0, 0, width, 24 + width);

            // The zoom builds up over the four anchors, as the view is not reset in between. The
            // last anchor lies outside the view.
            for (const int anchor : { 0, width / 2, width - 1, width * 3 })
            {
                zoomed.zoomBy (z.factor, z.factor, anchor, anchor);
                view.update();

                for (auto* c : { (juce::Component*) &sheet, (juce::Component*) &view.getNavigator().getRect() })
                {
                    const auto b = c->getBounds();
                    EXPECT_GE (b.getWidth(), 0);
                    // Up to 2 to the power of 24 a float holds every integer exactly, so bounds
                    // within it survive the trip through float arithmetic.
                    EXPECT_LE (b.getWidth(), 1 << 24);
                    // Widened first, because std::abs of the smallest int overflows.
                    EXPECT_LE (std::abs ((long long) b.getX()), 1LL << 24);
                }

                const auto c = sheet.getBounds();
                const auto where = ::testing::Message() << "width " << width << ", max " << z.maxZoom << ", factor "
                                                        << z.factor << ", anchor " << anchor;
                EXPECT_GE (c.getWidth(), width) << where;
                EXPECT_LE (c.getX(), 0) << where;
                EXPECT_GE (c.getRight(), width) << where << ": no gap";
                EXPECT_TRUE (std::isfinite (zoomed.getOffsetX()) && std::isfinite (zoomed.getOffsetY())) << where;
                EXPECT_TRUE (std::isfinite (zoomed.getZoomX()) && zoomed.getZoomX() >= 1.0f) << where;

                const auto r = view.getNavigator().getRect().getBounds();
                EXPECT_GE (r.getX(), 0) << where;
                EXPECT_LE (r.getRight(), width) << where;

                // the rectangle written back gives a factor within the allowed range
                view.getNavigator().getRect().applyToZoomer();
                EXPECT_GE (zoomed.getZoomX(), 1.0f) << where;
                EXPECT_LE (zoomed.getZoomX(), juce::jmax (1.0f, z.maxZoom)) << where;
                EXPECT_TRUE (std::isfinite (zoomed.getOffsetX())) << where;

                const auto shown = TimeRulerGUI::layout ((float) sheet.ruler.getWidth(), 10.0f, 4.0f, 2.0f, 0.0f,
                                                         (float) width);
                for (const auto& tick : shown.ticks)
                    EXPECT_TRUE (tick.x >= 0 && tick.x < sheet.ruler.getWidth() && std::isfinite (tick.top)) << where;

                // Limits the painted image to 300 by 300 pixels; at a width of 16000 a full one
                // would cost far too much memory and time.
                const int shot = juce::jmin (width, 300);
                EXPECT_TRUE (paintInto (shot, shot, [&] (juce::Graphics& g) {
                                 view.paintEntireComponent (g, false);
                             }).isValid());
            }

            view.setLookAndFeel (nullptr);
        }
}

TEST (RectComp, PaintsABlackOutlineOfItsBounds)
{
    RectComp band;
    band.setSize (20, 10);
    const auto image = paintedImage (band);
    EXPECT_TRUE (closeTo (image.getPixelAt (0, 0), juce::Colours::black));
    EXPECT_TRUE (closeTo (image.getPixelAt (19, 5), juce::Colours::black));
    EXPECT_TRUE (closeTo (image.getPixelAt (10, 9), juce::Colours::black));
    // The inside stays fully transparent, so the content can be seen through the band. The three
    // points above lie on the outermost pixels, which puts the line inside the bounds.
    EXPECT_EQ (image.getPixelAt (10, 5).getAlpha(), 0);
    // Both start as true, so a false afterwards can only come from the call, which writes through
    // its references.
    bool self = true, children = true;
    band.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self) << "it must not take the content's mouse events";
}
