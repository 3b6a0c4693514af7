/*
 * Sends simulated wheel, drag and click input to a complete zoom view and checks that three things
 * agree: the content's bounds, the factors and offsets kept in Zoomed, and the navigator's
 * rectangle. The Zoomer is 400 by 200 pixels, so the expected numbers follow by hand: at zoom z
 * the content is 400 * z wide, its x is the offset times 400, and the rectangle is 400 / z wide at
 * -x / z. Tests that read the rectangle after a gesture first run the message loop or call
 * update(). Mouse positions are given in the Zoomer's or the navigator's own coordinates.
 */
#include "ZoomTestSupport.h"

#include "services/ModifierSeam.h"
#include "ui/DragCursor.h"

#include <cmath>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
/** Where, in the Zoomer, a fraction of the content's width lies. */
float screenXOf (const juce::Component& content, double fraction)
{
    // Fraction 0 is the content's left edge and 1 its right edge. With x = -300 and a width of
    // 800, fraction 0.75 gives -300 + 600 = 300.
    return (float) (content.getX() + fraction * content.getWidth());
}
} // namespace

TEST (ZoomWindow, EachWheelNotchKeepsTheContentPointUnderTheMouse)
{
    PALLVENOR_NEEDS_DISPLAY();
    ZoomWindow w;
    auto& content = w.sheet;
    ASSERT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 400, 200));

    // Kept apart from the code under test and multiplied in the same float steps, so it can be
    // compared closely even after many notches.
    float expectedZoom = 1.0f;

    // The zoom is not reset between the three positions: each one goes on from the factor and
    // offset the last one left.
    for (const float mouseX : { 130.0f, 377.0f, 12.0f })
    {
        for (int step = 0; step < 12; ++step)
        {
            // Must be taken before the wheel step, because the step changes both the content's x
            // and its width.
            const double fraction = (mouseX - content.getX()) / (double) content.getWidth();
            w.wheel (w.inZoomer (mouseX, 80.0f), notch);
            // A notch multiplies the factor and does not add to it; the product is capped at 200,
            // the horizontal maximum.
            expectedZoom = juce::jmin (200.0f, expectedZoom * (1.0f + notch));

            EXPECT_FLOAT_EQ (w.zoomed.getZoomX(), expectedZoom);
            EXPECT_EQ (w.zoomed.getZoomY(), 1.0f) << "the vertical maximum is 1";
            EXPECT_EQ (content.getWidth(), juce::roundToInt (400.0 * expectedZoom));
            EXPECT_EQ (content.getHeight(), 200);
            // within the pixel rounding of the offset, the width and the anchor
            EXPECT_NEAR (screenXOf (content, fraction), mouseX, 2.0f) << "notch " << step << " at " << mouseX;
            // Together with the next check: the content must cover the view from 0 to 400 at any
            // zoom, even where that limits how well the anchor can be kept.
            EXPECT_LE (content.getX(), 0);
            EXPECT_GE (content.getRight(), 400) << "no gap on the right";
        }
    }

    // notches back out stop at 1, where the content fills the view again
    for (int step = 0; step < 200 && w.zoomed.getZoomX() > 1.0f; ++step)
        w.wheel (w.inZoomer (200.0f, 80.0f), -notch);

    // Compared exactly: the last step has to land on 1 itself, not near it. The loop gives up
    // after 200 notches, so a zoom that sticks above 1 fails here.
    EXPECT_EQ (w.zoomed.getZoomX(), 1.0f);
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 400, 200));
}

TEST (ZoomWindow, AWheelStepBelowOneClampsAndShiftWheelChangesNothingOnAnAxisThatCannotZoom)
{
    PALLVENOR_NEEDS_DISPLAY();
    ZoomWindow w;
    // Two counters, because the Zoomer and the Zoomed announce different things: the first a
    // changed factor, the second also a wheel step that changed nothing.
    MessageCounter fromZoomer (w.zoomer());
    MessageCounter fromZoomed (w.zoomed);

    // A step of 1 multiplies the factor by 1 + 1 = 2. The mouse at 300 is over 0.75 of the
    // content, which lies 600 pixels into the new width of 800, so x becomes 300 - 600 = -300.
    w.wheel (w.inZoomer (300.0f, 50.0f), 1.0f);
    ASSERT_FLOAT_EQ (w.zoomed.getZoomX(), 2.0f);
    EXPECT_EQ (w.sheet.getBounds(), juce::Rectangle<int> (-300, 0, 800, 200));
    EXPECT_EQ (fromZoomer.delivered(), 1);

    // a big step out: the factor stops at 1 and the content fills the width at x = 0
    w.wheel (w.inZoomer (300.0f, 50.0f), -0.9f);
    // Unclamped, the factor would be 2 * (1 - 0.9) = 0.2 and the content 80 pixels wide.
    EXPECT_EQ (w.zoomed.getZoomX(), 1.0f);
    EXPECT_EQ (w.sheet.getBounds(), juce::Rectangle<int> (0, 0, 400, 200));

    const int zoomerBefore = fromZoomer.delivered();
    const int zoomedBefore = fromZoomed.delivered();
    EXPECT_EQ (zoomerBefore, 2) << "one for each step that changed a factor";

    // Shift turns the wheel to the vertical axis, whose maximum is 1, so neither the factors nor
    // the bounds may change.
    w.wheel (w.inZoomer (300.0f, 50.0f), notch, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (w.zoomed.getZoomX(), 1.0f);
    EXPECT_EQ (w.zoomed.getZoomY(), 1.0f);
    EXPECT_EQ (w.sheet.getBounds(), juce::Rectangle<int> (0, 0, 400, 200));
    EXPECT_EQ (fromZoomer.delivered(), zoomerBefore) << "zoomBy sent nothing";
    // A message from the Zoomed is therefore no proof that the zoom changed; a listener that cares
    // has to compare the factors.
    EXPECT_EQ (fromZoomed.delivered(), zoomedBefore + 1) << "the wheel step itself is announced";

    // a step further out than 1 changes nothing either
    w.wheel (w.inZoomer (300.0f, 50.0f), -notch);
    EXPECT_EQ (fromZoomer.delivered(), zoomerBefore);
}

TEST (ZoomWindow, TheWheelOverANestedChildZoomsAboutThatPoint)
{
    PALLVENOR_NEEDS_DISPLAY();
    ZoomWindow w;

    // 195 is on the ruler along the content's bottom
    w.wheel (w.inZoomer (100.0f, 195.0f), 1.0f);
    // The event arrives at the ruler, a child of the content, and must have the same effect as one
    // on the content itself. The anchor is 100 / 400 = 0.25 of the width, so x becomes 100 - 0.25
    // * 800 = -100.
    EXPECT_FLOAT_EQ (w.zoomed.getZoomX(), 2.0f);
    EXPECT_EQ (w.sheet.getX(), -100);
    EXPECT_EQ (w.sheet.ruler.getWidth(), 800) << "the ruler stretches with the content";
}

TEST (ZoomWindow, MiddleButtonDraggingPansWithinTheContent)
{
    PALLVENOR_NEEDS_DISPLAY();
    ZoomWindow w;
    // Doubling about the middle puts the content at 200 - 400 = -200, which leaves 200 pixels of
    // room to pan on either side.
    w.wheel (w.inZoomer (200.0f, 50.0f), 1.0f);
    ASSERT_EQ (w.sheet.getBounds(), juce::Rectangle<int> (-200, 0, 800, 200));

    // The mouse goes 50 pixels left and 30 down. Only the 50 count, since the content is exactly
    // as high as the view.
    w.drag (w.inZoomer (200.0f, 100.0f), w.inZoomer (150.0f, 130.0f), juce::ModifierKeys::middleButtonModifier);
    EXPECT_EQ (w.sheet.getBounds(), juce::Rectangle<int> (-250, 0, 800, 200)) << "no vertical room to pan";
    // Offsets are measured in widths of the Zoomer, not of the content: -250 / 400 = -0.625.
    EXPECT_FLOAT_EQ (w.zoomed.getOffsetX(), -250.0f / 400.0f);
    EXPECT_EQ (w.zoomed.getOffsetY(), 0.0f);
    EXPECT_FLOAT_EQ (w.zoomed.getZoomX(), 2.0f) << "panning does not zoom";

    // far beyond either end the content stops at its edge
    w.drag (w.inZoomer (100.0f, 100.0f), w.inZoomer (390.0f, 100.0f), juce::ModifierKeys::middleButtonModifier);
    // The drag of 290 pixels would take x from -250 to 40; it is held at 0.
    EXPECT_EQ (w.sheet.getX(), 0);
    // Two drags are needed to pass the far end: the first moves 390 pixels, to -390, and the
    // second is stopped at 400 - 800 = -400.
    w.drag (w.inZoomer (390.0f, 100.0f), w.inZoomer (0.0f, 100.0f), juce::ModifierKeys::middleButtonModifier);
    w.drag (w.inZoomer (390.0f, 100.0f), w.inZoomer (0.0f, 100.0f), juce::ModifierKeys::middleButtonModifier);
    EXPECT_EQ (w.sheet.getX(), -400);
    // The lowest offset is 1 - zoom, here 1 - 2 = -1.
    EXPECT_FLOAT_EQ (w.zoomed.getOffsetX(), -1.0f);

    // the left button alone does nothing
    w.drag (w.inZoomer (100.0f, 100.0f), w.inZoomer (300.0f, 100.0f), juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (w.sheet.getX(), -400);
}

TEST (ZoomWindow, SpaceAndTheLeftButtonShowTheHandButDoNotPan)
{
    PALLVENOR_NEEDS_DISPLAY();
    ZoomWindow w;
    w.wheel (w.inZoomer (200.0f, 50.0f), 1.0f);
    const auto before = w.sheet.getBounds();

    // Stays in scope to the end of the test, so the space key still counts as held when the button
    // is released.
    const ModifierSeam::ScopedKeysDown space (juce::Array<int> { juce::KeyPress::spaceKey });
    // The final false leaves the button down, so the cursor can be read in the middle of the drag;
    // w.up() below ends the gesture.
    w.drag (w.inZoomer (200.0f, 100.0f), w.inZoomer (120.0f, 100.0f), juce::ModifierKeys::leftButtonModifier, {}, 8, false);
    EXPECT_EQ (w.sheet.getMouseCursor(), draggingHandCursor());
    EXPECT_EQ (w.sheet.getBounds(), before);

    w.up (w.inZoomer (120.0f, 100.0f));
    // The release alone takes the hand away, even with the space key still held.
    EXPECT_EQ (w.sheet.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST (ZoomWindow, TheContentsOwnCursorSurvivesClicksAndComesBackAfterAPan)
{
    PALLVENOR_NEEDS_DISPLAY();
    ZoomWindow w;
    w.wheel (w.inZoomer (200.0f, 50.0f), 1.0f);
    const juce::MouseCursor own (juce::MouseCursor::CrosshairCursor);
    // Set before any drag, so the content has a cursor of its own that a pan must remember and put
    // back.
    w.sheet.setMouseCursor (own);

    // A complete drag with its release: without the space key the left button must not touch the
    // cursor at any point.
    w.drag (w.inZoomer (200.0f, 100.0f), w.inZoomer (190.0f, 100.0f), juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (w.sheet.getMouseCursor(), own) << "a click that does not pan leaves it";

    w.drag (w.inZoomer (200.0f, 100.0f), w.inZoomer (150.0f, 100.0f), juce::ModifierKeys::middleButtonModifier, {}, 8, false);
    EXPECT_EQ (w.sheet.getMouseCursor(), draggingHandCursor());
    w.up (w.inZoomer (150.0f, 100.0f));
    // What returns is the cursor from before the pan, not the normal one; restoring a fixed cursor
    // would fail here.
    EXPECT_EQ (w.sheet.getMouseCursor(), own);
}

TEST (ZoomWindow, TheNavigatorRectangleShowsTheSafeHand)
{
    PALLVENOR_NEEDS_DISPLAY();
    ZoomWindow w;
    auto& r = w.rect();
    // The event is handed straight to the rectangle, with no button pressed, since it is its
    // mouseMove that has to set the cursor.
    r.mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                   0.0f, &r, &r, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 0, false));
    EXPECT_EQ (r.getMouseCursor(), draggingHandCursor());
}

TEST (ZoomWindow, CtrlAndTheMiddleButtonDrawARubberBandThatGoesOnReleaseWithoutZooming)
{
    PALLVENOR_NEEDS_DISPLAY();
    ZoomWindow w;
    w.wheel (w.inZoomer (200.0f, 50.0f), 1.0f);
    const auto before = w.sheet.getBounds();
    auto& band = w.zoomed.getRubberBand();

    w.drag (w.inZoomer (250.0f, 120.0f), w.inZoomer (170.0f, 40.0f), juce::ModifierKeys::middleButtonModifier,
            juce::ModifierKeys::ctrlModifier, 8, false);
    // While it is being drawn the band is a child of the content, so its bounds are in the
    // content's coordinates and not the Zoomer's.
    EXPECT_EQ (band.getParentComponent(), &w.sheet);
    EXPECT_TRUE (band.isVisible());
    // in content coordinates: the content starts at -200
    EXPECT_EQ (band.getBounds(), juce::Rectangle<int> (370, 40, 80, 80));
    EXPECT_EQ (w.sheet.getBounds(), before) << "the band does not pan";

    w.up (w.inZoomer (170.0f, 40.0f));
    // The band is taken out of the content as well as hidden, so no extra child stays behind after
    // the gesture.
    EXPECT_EQ (band.getParentComponent(), nullptr);
    EXPECT_FALSE (band.isVisible());
    EXPECT_EQ (w.sheet.getBounds(), before);
    EXPECT_FLOAT_EQ (w.zoomed.getZoomX(), 2.0f) << "the band does not zoom";
}

TEST (ZoomWindow, TheNavigatorRectangleFollowsWheelAndPanning)
{
    PALLVENOR_NEEDS_DISPLAY();
    ZoomWindow w;
    // The navigator takes the top 24 pixels and the Zoomer the 200 below it.
    EXPECT_EQ (w.navigator().getBounds(), juce::Rectangle<int> (0, 0, 400, 24));
    EXPECT_EQ (w.zoomer().getBounds(), juce::Rectangle<int> (0, 24, 400, 200));
    EXPECT_TRUE (w.rect().isVisible());
    EXPECT_EQ (w.rect().getBounds(), juce::Rectangle<int> (0, 0, 400, 24));
    // In the order top, left, bottom, right: 5 pixels at either side can be grabbed to resize, and
    // none above or below.
    EXPECT_EQ (w.rect().getBorderThickness(), juce::BorderSize<int> (0, 5, 0, 5)) << "edges only across";

    w.wheel (w.inZoomer (100.0f, 50.0f), 1.0f);
    w.drag (w.inZoomer (200.0f, 100.0f), w.inZoomer (160.0f, 100.0f), juce::ModifierKeys::middleButtonModifier);
    // Runs the message loop, so that updates posted by the wheel and the drag can arrive before
    // the rectangle is read.
    pumpMessages (50);

    const auto c = w.sheet.getBounds();
    ASSERT_EQ (c, juce::Rectangle<int> (-140, 0, 800, 200));
    // The view starts 140 pixels into a content 800 wide: 140 / 800 * 400 = 70. It shows half of
    // the content, so the rectangle is 200 wide.
    EXPECT_EQ (w.rect().getBounds(), juce::Rectangle<int> (70, 0, 200, 24));
}

TEST (ZoomWindow, DraggingTheRectangleScrollsTheContent)
{
    PALLVENOR_NEEDS_DISPLAY();
    ZoomWindow w;
    // A step of 3 gives a factor of 4, and with the mouse at 0 the left edge stays where it is.
    // The rectangle is then 400 / 4 = 100 wide.
    w.wheel (w.inZoomer (0.0f, 50.0f), 3.0f);
    pumpMessages (50);
    ASSERT_EQ (w.sheet.getBounds(), juce::Rectangle<int> (0, 0, 1600, 200));
    ASSERT_EQ (w.rect().getBounds(), juce::Rectangle<int> (0, 0, 100, 24));

    // Grabbed in the middle, clear of the 5 pixel edges, so the drag moves the rectangle by 60 and
    // does not resize it.
    w.drag (w.inNavigator (50.0f, 12.0f), w.inNavigator (110.0f, 12.0f), juce::ModifierKeys::leftButtonModifier);
    pumpMessages (50);
    EXPECT_EQ (w.rect().getBounds(), juce::Rectangle<int> (60, 0, 100, 24));
    EXPECT_FLOAT_EQ (w.zoomed.getZoomX(), 4.0f);
    // One navigator pixel stands for 4 content pixels at this zoom: the offset is -0.6 and x is
    // -0.6 * 400 = -240.
    EXPECT_FLOAT_EQ (w.zoomed.getOffsetX(), -60.0f / 400.0f * 4.0f);
    EXPECT_EQ (w.sheet.getBounds(), juce::Rectangle<int> (-240, 0, 1600, 200));

    // beyond the right end it stops at the navigator's edge, and the content at its own
    w.drag (w.inNavigator (110.0f, 12.0f), w.inNavigator (600.0f, 30.0f), juce::ModifierKeys::leftButtonModifier);
    pumpMessages (50);
    // The drag asks for 490 pixels, from 60 to 550, but the rectangle stops at 400 - 100 = 300.
    // The content then lies at -300 * 4 = -1200, which is also its own limit, 400 - 1600.
    EXPECT_EQ (w.rect().getBounds(), juce::Rectangle<int> (300, 0, 100, 24));
    EXPECT_EQ (w.sheet.getBounds(), juce::Rectangle<int> (-1200, 0, 1600, 200));
}

TEST (ZoomWindow, ResizingTheRectangleAtAnEdgeZooms)
{
    PALLVENOR_NEEDS_DISPLAY();
    ZoomWindow w;
    w.wheel (w.inZoomer (0.0f, 50.0f), 1.0f);
    pumpMessages (50);
    ASSERT_EQ (w.rect().getBounds(), juce::Rectangle<int> (0, 0, 200, 24));

    // the right edge pulled in to 100 pixels: four times the view
    w.drag (w.inNavigator (198.0f, 12.0f), w.inNavigator (98.0f, 12.0f), juce::ModifierKeys::leftButtonModifier);
    pumpMessages (50);
    // The grab at 198 is within the 5 pixels of the right edge. That edge follows the mouse 100
    // pixels to the left while the left edge stays at 0.
    EXPECT_EQ (w.rect().getBounds(), juce::Rectangle<int> (0, 0, 100, 24));
    EXPECT_FLOAT_EQ (w.zoomed.getZoomX(), 4.0f);
    EXPECT_EQ (w.sheet.getBounds(), juce::Rectangle<int> (0, 0, 1600, 200));

    // pulled past the other edge it stops at the narrowest the maximum allows: 400 / 200
    w.drag (w.inNavigator (98.0f, 12.0f), w.inNavigator (-300.0f, 12.0f), juce::ModifierKeys::leftButtonModifier);
    pumpMessages (50);
    EXPECT_EQ (w.rect().getWidth(), 2);
    EXPECT_GE (w.rect().getX(), 0);
    EXPECT_FLOAT_EQ (w.zoomed.getZoomX(), 200.0f);
    EXPECT_EQ (w.sheet.getWidth(), 80000);

    // and the left edge pulled out past the navigator stops at its full width
    w.rect().setBounds (150, 0, 100, 24);
    w.drag (w.inNavigator (152.0f, 12.0f), w.inNavigator (-500.0f, 12.0f), juce::ModifierKeys::leftButtonModifier);
    pumpMessages (50);
    // These checks give limits and no exact bounds: the rectangle stays inside the navigator, and
    // the factor does not fall below 1.
    EXPECT_LE (w.rect().getWidth(), 400);
    EXPECT_GE (w.rect().getX(), 0);
    EXPECT_LE (w.rect().getRight(), 400);
    EXPECT_GE (w.zoomed.getZoomX(), 1.0f);
}

TEST (ZoomWindow, RightDraggingTheRectangleUpZoomsInAboutTheMouse)
{
    PALLVENOR_NEEDS_DISPLAY();
    ZoomWindow w;
    // each of the 8 steps moves 2.5 pixels up: a factor of 1.025 each
    w.drag (w.inNavigator (100.0f, 20.0f), w.inNavigator (100.0f, 0.0f), juce::ModifierKeys::rightButtonModifier);
    pumpMessages (50);

    float expected = 1.0f;
    int lastY = 20;
    for (int i = 1; i <= 8; ++i)
    {
        // The cast drops the half pixels, so y runs 17, 15, 12, 10, 7, 5, 2, 0. The steps are 3
        // and 2 pixels by turns, the factors 1.03 and 1.02, and the product is about 1.218.
        const int y = (int) (20.0f - 20.0f * (float) i / 8.0f);
        expected *= 1.0f + (float) (lastY - y) / 100.0f;
        lastY = y;
    }

    EXPECT_NEAR (w.zoomed.getZoomX(), expected, 1.0e-4f);
    EXPECT_EQ (w.zoomed.getZoomY(), 1.0f);
    // About 400 / 1.218 = 328 pixels, give or take the rounding to a whole one.
    EXPECT_NEAR (w.rect().getWidth(), 400.0f / expected, 1.0f);
    // the anchor is the mouse's place in the content, a quarter of its width: it stays under the
    // mouse but for a pixel of rounding per step
    EXPECT_NEAR (screenXOf (w.sheet, 0.25), 100.0f, 8.0f);
}

TEST (ZoomWindow, ADoubleClickOnTheRectangleResetsBothAxesAndAClickBesideItCentresIt)
{
    PALLVENOR_NEEDS_DISPLAY();
    ZoomWindow w;
    w.wheel (w.inZoomer (0.0f, 50.0f), 3.0f);
    pumpMessages (50);
    ASSERT_EQ (w.rect().getBounds(), juce::Rectangle<int> (0, 0, 100, 24));

    // a click beside the rectangle centres it there
    w.mouse->click (w.inNavigator (250.0f, 12.0f));
    pumpMessages (50);
    EXPECT_EQ (w.rect().getBounds(), juce::Rectangle<int> (200, 0, 100, 24));
    EXPECT_EQ (w.sheet.getX(), -800);

    // near the end it stays inside
    w.mouse->click (w.inNavigator (395.0f, 12.0f));
    pumpMessages (50);
    EXPECT_EQ (w.rect().getBounds(), juce::Rectangle<int> (300, 0, 100, 24));

    // Two clicks at one spot make the double click. The spot lies inside the rectangle, which
    // covers 300 to 400.
    w.mouse->click (w.inNavigator (350.0f, 12.0f));
    w.mouse->click (w.inNavigator (350.0f, 12.0f));
    pumpMessages (50);
    EXPECT_EQ (w.zoomed.getZoomX(), 1.0f);
    EXPECT_EQ (w.zoomed.getZoomY(), 1.0f);
    EXPECT_EQ (w.zoomed.getOffsetX(), 0.0f);
    EXPECT_EQ (w.zoomed.getOffsetY(), 0.0f);
    EXPECT_EQ (w.sheet.getBounds(), juce::Rectangle<int> (0, 0, 400, 200));
    EXPECT_EQ (w.rect().getBounds(), juce::Rectangle<int> (0, 0, 400, 24));
}

TEST (ZoomWindow, TheNavigatorDimsWhatIsNotVisible)
{
    PALLVENOR_NEEDS_DISPLAY();
    ZoomWindow w;
    w.wheel (w.inZoomer (0.0f, 50.0f), 1.0f);
    pumpMessages (50);
    ASSERT_EQ (w.rect().getBounds(), juce::Rectangle<int> (0, 0, 200, 24));

    const auto image = paintInto (400, 24, [&] (juce::Graphics& g) { w.navigator().paintEntireComponent (g, false); },
                                  juce::Colours::white);
    // The expected grey is worked out as half-transparent black laid over the white that the image
    // starts with.
    const auto dimmed = over (juce::Colours::white, juce::Colours::black.withAlpha (0.5f));
    EXPECT_TRUE (closeTo (image.getPixelAt (300, 12), dimmed));
    EXPECT_TRUE (closeTo (image.getPixelAt (399, 0), dimmed));
    // inside: the rectangle's shaded box in shades of the base colour
    const auto inside = image.getPixelAt (100, 12);
    // The wide tolerance of 20 asks for a clear difference: the inside may be neither dimmed nor
    // left as bare background.
    EXPECT_FALSE (closeTo (inside, dimmed, 20));
    EXPECT_FALSE (closeTo (inside, juce::Colours::white, 20));
}

TEST (ZoomWindow, AnotherZoomedStartsUnzoomedAndADeletedOneLeavesTheViewEmpty)
{
    PALLVENOR_NEEDS_DISPLAY();
    ZoomWindow w;
    // Zooms the first content, so that a factor wrongly carried over to the next one would show.
    w.wheel (w.inZoomer (100.0f, 50.0f), 1.0f);

    // Declared before the Sheet that is built on it, so it is destroyed after it.
    AutomationLoop otherLoop;
    auto other = std::make_unique<Sheet> (otherLoop);
    auto otherZoomed = std::make_unique<Zoomed> (*other);
    otherZoomed->setMaxZoomX (200.0f);
    otherZoomed->setMaxZoomY (1.0f);

    w.view.setZoomed (otherZoomed.get());
    // The old content has to leave the Zoomer and its Zoomed has to lose the link; otherwise two
    // contents would share one view.
    EXPECT_EQ (w.sheet.getParentComponent(), nullptr);
    EXPECT_EQ (w.zoomed.getZoomer(), nullptr);
    EXPECT_EQ (other->getParentComponent(), &w.zoomer());
    EXPECT_EQ (otherZoomed->getZoomX(), 1.0f) << "no zoom carried over from the last editor";
    EXPECT_EQ (other->getBounds(), juce::Rectangle<int> (0, 0, 400, 200));

    // The Zoomed goes while it is still shown. It must clear the Zoomer's pointer and take its
    // content out, or the next wheel step would use a deleted object.
    otherZoomed.reset();
    EXPECT_EQ (w.zoomer().getZoomed(), nullptr);
    EXPECT_EQ (other->getParentComponent(), nullptr);
    w.view.update();
    EXPECT_FALSE (w.rect().isVisible());
    // There is nothing to compare here: the step only has to pass over an empty view without a
    // crash.
    w.wheel (w.inZoomer (100.0f, 50.0f), 1.0f);
}
