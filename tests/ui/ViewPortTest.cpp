/*
 * Checks a scrolling container: its layout, its scroll positions, the state it stores, its
 * navigator with a small picture of the content, and its reaction to a real window's mouse.
 * Positions are fractions from 0 to 1 of the content size minus the view size, and the layout
 * turns them into pixel offsets. The plain tests lay out directly or pump messages where work is
 * put off; the window tests put the view on the desktop and send mouse events through it. State is
 * kept in XML under the component ID, so a view must read it before it writes.
 */
#include "PaintChecks.h"
#include "UiTestSupport.h"
#include "object/UIStateSource.h"
#include "parameters/SimpleParameter.h"
#include "ui/ParameterSlider.h"
#include "ui/TarvilLook.h"
#include "ui/ViewPort.h"

#include <gtest/gtest.h>

#include <limits>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
/** Stands for the editor window: remembers UI state in a "uistate" element. */
struct StateHost : EditorHost, UIStateSource
{
    StateHost() { setSize (400, 300); }
    juce::XmlElement* getUIState() override { return &uistate; }

    // Looks through the direct children for the id attribute and returns null if none has it. The
    // element still belongs to uistate, so the pointer is good only while that tree keeps it.
    juce::XmlElement* find (const juce::String& id)
    {
        for (auto* child = uistate.getFirstChildElement(); child != nullptr; child = child->getNextElement())
            if (child->getStringAttribute ("id") == id)
                return child;
        return nullptr;
    }

    juce::XmlElement uistate { "uistate" };
};

// One flat colour makes the expected pixels of a picture of the content easy to work out. Being
// opaque is a promise to cover the whole area, which fillAll keeps.
struct Filled : juce::Component
{
    Filled (int w, int h, juce::Colour c = juce::Colours::red) : colour (c)
    {
        setSize (w, h);
        setOpaque (true);
    }
    void paint (juce::Graphics& g) override { g.fillAll (colour); }
    juce::Colour colour;
};

/** A vertical ViewPort of 200 x 100 around content of the given height, laid out at once. */
std::unique_ptr<ViewPort> makeViewPort (int contentHeight, int orientation = 0, int contentWidth = 200)
{
    auto vp = std::make_unique<ViewPort> (new Filled (contentWidth, contentHeight), orientation);
    vp->setBounds (0, 0, 200, 100);
    vp->updateLayout();
    return vp;
}
} // namespace

TEST (ViewPorts, LayoutPlacesTheContentByFractionsOfItsRange)
{
    struct Case
    {
        const char* what;
        int orientation, contentW, contentH;
        double position;
        juce::Rectangle<int> content, vbar, hbar;
    };

    // A needed bar takes 24 pixels, so tall content becomes 200 - 24 = 176 wide. Half way, the
    // offset is 0.5 * (1000 - 100) = 450; sideways it is 0.25 * (1000 - 200) = 200.
    const Case cases[] = {
        { "content smaller than the view: no offset, no bar", 0, 200, 50, 0.7, { 0, 0, 200, 50 }, { 200, 0, 0, 100 }, {} },
        { "tall content at the top", 0, 200, 1000, 0.0, { 0, 0, 176, 1000 }, { 176, 0, 24, 100 }, {} },
        { "tall content half way", 0, 200, 1000, 0.5, { 0, -450, 176, 1000 }, { 176, 0, 24, 100 }, {} },
        { "tall content at the end", 0, 200, 1000, 1.0, { 0, -900, 176, 1000 }, { 176, 0, 24, 100 }, {} },
        { "wide content scrolled sideways", 1, 1000, 100, 0.25, { -200, 0, 1000, 76 }, {}, { 0, 76, 200, 24 } },
        { "narrow content sideways: nothing to scroll", 1, 150, 100, 1.0, { 0, 0, 150, 100 }, {}, { 0, 100, 200, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto vp = makeViewPort (c.contentH, c.orientation, c.contentW);
        vp->setScrollPosition (c.position);
        vp->updateLayout(); // once more: the content's new size changes the range

        EXPECT_EQ (vp->getContentComponent()->getBounds(), c.content);
        // Visibility follows the orientation alone. A bar with nothing to scroll stays visible but
        // has no thickness, as in the first case, where it sits at x = 200 with width 0.
        EXPECT_EQ (vp->getVerticalBar().isVisible(), c.orientation == 0);
        EXPECT_EQ (vp->getHorizontalBar().isVisible(), c.orientation == 1);

        if (c.orientation == 0)
            EXPECT_EQ (vp->getVerticalBar().getBounds(), c.vbar);
        else
            EXPECT_EQ (vp->getHorizontalBar().getBounds(), c.hbar);

        EXPECT_EQ (-vp->getContentComponent()->getY(), vp->getScrollOffsetY());
        EXPECT_EQ (-vp->getContentComponent()->getX(), vp->getScrollOffsetX());
    }
}

TEST (ViewPorts, APositionKeepsItsProportionWhenTheContentGrows)
{
    auto vp = makeViewPort (1000);
    vp->setScrollY (0.5);
    EXPECT_EQ (vp->getScrollOffsetY(), 450);

    // The fraction is what stays fixed, not the pixel offset: 0.5 * (2000 - 100) = 950 after 0.5 *
    // (1000 - 100) = 450.
    vp->getContentComponent()->setSize (176, 2000);
    pumpMessages (20);

    EXPECT_DOUBLE_EQ (vp->getScrollY(), 0.5);
    EXPECT_EQ (vp->getScrollOffsetY(), 950);
    EXPECT_EQ (vp->getContentComponent()->getY(), -950);
}

TEST (ViewPorts, PositionsAreClampedAndNonFiniteOnesIgnored)
{
    struct Case
    {
        double set, expected;
    };

    // Finite values beyond the range go to the nearer end, however large, while infinities and NaN
    // leave the old position. The old one is 0.4, which is neither end, so an ignored value can be
    // told from a clamped one.
    const Case cases[] = {
        { -1.0, 0.0 },
        { 2.0, 1.0 },
        { 0.25, 0.25 },
        { 1.0e300, 1.0 },
        { -std::numeric_limits<double>::infinity(), 0.4 },
        { std::numeric_limits<double>::quiet_NaN(), 0.4 },
        { std::numeric_limits<double>::infinity(), 0.4 },
    };

    for (const auto& c : cases)
    {
        auto vp = makeViewPort (1000);
        vp->setScrollY (0.4);
        vp->setScrollY (c.set);
        EXPECT_DOUBLE_EQ (vp->getScrollY(), c.expected) << c.set;

        // This view scrolls vertically, yet it holds its sideways fraction by the same rules.
        vp->setScrollX (0.4);
        vp->setScrollX (c.set);
        EXPECT_DOUBLE_EQ (vp->getScrollX(), c.expected) << c.set;
    }
}

TEST (ViewPorts, ThePositionsLiveInTheUIStateUnderTheComponentID)
{
    StateHost host;
    auto vp = makeViewPort (1000);
    vp->setComponentID ("bands");
    host.addAndMakeVisible (*vp);

    auto* state = host.find ("bands");
    ASSERT_NE (state, nullptr) << "reading the state makes the element";

    vp->setScrollY (0.75);
    EXPECT_DOUBLE_EQ (state->getDoubleAttribute ("scrollPositionY"), 0.75);
    EXPECT_DOUBLE_EQ (state->getDoubleAttribute ("scrollPositionX"), 0.0);
    // The fallback of -1 tells a stored 0 from an attribute that was never written.
    EXPECT_EQ (state->getIntAttribute ("maxHeight", -1), 0);

    // the same value again writes nothing
    state->setAttribute ("scrollPositionY", "untouched");
    vp->setScrollY (0.75);
    EXPECT_EQ (state->getStringAttribute ("scrollPositionY"), "untouched");

    // Storing the limit writes the position as well, which is why the marker is gone and 0.75 is
    // back below.
    vp->setMaxHeight (80);
    EXPECT_EQ (state->getIntAttribute ("maxHeight"), 80);
    EXPECT_DOUBLE_EQ (state->getDoubleAttribute ("scrollPositionY"), 0.75);

    // a second ViewPort with the same ID comes back where the first was
    StateHost second;
    // Assigning an XmlElement copies the whole tree, so the second host shares nothing with the
    // first.
    second.uistate = host.uistate;
    auto again = makeViewPort (1000);
    again->setComponentID ("bands");
    second.addAndMakeVisible (*again);
    pumpMessages (20);

    EXPECT_TRUE (again->hasRestoredUIState());
    EXPECT_DOUBLE_EQ (again->getScrollY(), 0.75);
    EXPECT_EQ (again->getMaxHeight(), 80);
    EXPECT_EQ (again->getPreferredHeight(), 80) << "the stored limit caps the height";
    EXPECT_EQ (again->getHeight(), 80);
    EXPECT_FALSE (again->getEdgeResizer().isVisible()) << "the edge shows only after setMaxHeight";
}

TEST (ViewPorts, WithoutAnIDOrASourceNothingIsStored)
{
    StateHost host;
    auto vp = makeViewPort (1000);
    host.addAndMakeVisible (*vp);
    vp->setScrollY (0.5);
    EXPECT_DOUBLE_EQ (vp->getScrollY(), 0.5);
    EXPECT_EQ (host.uistate.getNumChildElements(), 0);

    // The other half of the rule: an ID but no parent that could supply a state.
    auto loose = makeViewPort (1000);
    loose->setComponentID ("loose");
    loose->setScrollY (0.5);
    EXPECT_DOUBLE_EQ (loose->getScrollY(), 0.5);
    EXPECT_FALSE (loose->hasRestoredUIState());
}

TEST (ViewPorts, AViewPortSizedAfterItWasParentedStillReadsItsStateBeforeWritingIt)
{
    StateHost host;
    auto* stored = host.uistate.createNewChildElement ("state");
    stored->setAttribute ("id", "late");
    stored->setAttribute ("scrollPositionY", 0.6);

    ViewPort vp (new Filled (200, 1000), 0);
    vp.setComponentID ("late");
    host.addAndMakeVisible (vp); // no size yet: nothing read
    EXPECT_FALSE (vp.hasRestoredUIState());

    // The first real size triggers the reading. If the view stored its own position first, the 0.6
    // would be overwritten with 0 and lost.
    vp.setBounds (0, 0, 200, 100);
    EXPECT_TRUE (vp.hasRestoredUIState());
    EXPECT_DOUBLE_EQ (vp.getScrollY(), 0.6);
    EXPECT_DOUBLE_EQ (host.find ("late")->getDoubleAttribute ("scrollPositionY"), 0.6);
}

TEST (ViewPorts, HostileStoredValuesAreClampedOrIgnored)
{
    struct Case
    {
        const char* x;
        const char* y;
        const char* maxHeight;
        double expectedX, expectedY;
        int expectedMax;
    };

    // A number must fill the whole text: "0.3abc", "12px" and "0x10" count as absent and give 0,
    // while surrounding blanks and a plus sign are accepted. Fractions of a height are cut off, so
    // 90.9 becomes 90. 2147483648 is one more than a 32-bit int holds and has to end at the limit,
    // not wrap to a negative height.
    const Case cases[] = {
        { "-5", "7", "-3", 0.0, 1.0, 0 },
        { "1e300", "-1e300", "1e12", 1.0, 0.0, ViewPort::maxHeightLimit },
        { "nan", "inf", "-inf", 0.0, 0.0, 0 },
        { "0.3abc", "", "12px", 0.0, 0.0, 0 },
        { "  0.25 ", "+0.5", "90.9", 0.25, 0.5, 90 },
        { "1e-400", "0x10", "2147483648", 0.0, 0.0, ViewPort::maxHeightLimit },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + " " + c.y + " " + c.maxHeight);
        StateHost host;
        auto* stored = host.uistate.createNewChildElement ("state");
        stored->setAttribute ("id", "v");
        stored->setAttribute ("scrollPositionX", c.x);
        stored->setAttribute ("scrollPositionY", c.y);
        stored->setAttribute ("maxHeight", c.maxHeight);

        auto vp = makeViewPort (1000);
        vp->setComponentID ("v");
        host.addAndMakeVisible (*vp);
        pumpMessages (10);

        EXPECT_DOUBLE_EQ (vp->getScrollX(), c.expectedX);
        EXPECT_DOUBLE_EQ (vp->getScrollY(), c.expectedY);
        EXPECT_EQ (vp->getMaxHeight(), c.expectedMax);
        EXPECT_GE (vp->getHeight(), 0);
        EXPECT_LE (vp->getContentComponent()->getY(), 0);
        // The content must reach the bottom of the view, or its own end if it is shorter, so no
        // stored position can leave a gap below it.
        EXPECT_GE (vp->getContentComponent()->getBottom(), juce::jmin (vp->getHeight(), 1000));
    }
}

TEST (ViewPorts, TheNavigatorMarksTheVisiblePartAndVeilsTheRest)
{
    auto vp = makeViewPort (1000);
    vp->setScrollY (0.5);
    auto& bar = vp->getVerticalBar();
    auto& navigator = bar.getNavigator();
    // The two buttons take 24 pixels each from the bar's 100, which leaves 52 for the navigator.
    EXPECT_EQ (navigator.getBounds(), juce::Rectangle<int> (0, 24, 24, 52));
    EXPECT_EQ (bar.getFirstButton().getBounds(), juce::Rectangle<int> (0, 0, 24, 24));
    EXPECT_EQ (bar.getSecondButton().getBounds(), juce::Rectangle<int> (0, 76, 24, 24));
    EXPECT_EQ (bar.getFirstButton().getIconName(), "top");
    EXPECT_EQ (bar.getSecondButton().getIconName(), "bottom");
    EXPECT_EQ (vp->getHorizontalBar().getFirstButton().getIconName(), "left");
    EXPECT_EQ (vp->getHorizontalBar().getSecondButton().getIconName(), "right");

    // offset 450 of 1000 in 52 pixels; 100 of 1000 tall; 200 of 176 wide
    EXPECT_EQ (navigator.getThumbArea(), juce::Rectangle<int> (0, 23, 27, 5));

    pumpMessages (20);
    ASSERT_TRUE (navigator.getSnapshot().isValid());
    EXPECT_EQ (navigator.getSnapshot().getBounds(), juce::Rectangle<int> (0, 0, 176, 1000));

    const auto image = paintedImage (navigator);
    const auto& look = *TarvilLook::getInstance();
    // The thumb covers rows 23 to 27, so rows 45 and 5 lie in the veiled parts below and above it,
    // and row 25 inside it.
    EXPECT_TRUE (closeTo (image.getPixelAt (12, 45), over (juce::Colours::red, look.disabledVeilColour), 3));
    EXPECT_TRUE (closeTo (image.getPixelAt (12, 5), over (juce::Colours::red, look.disabledVeilColour), 3));
    EXPECT_GT (image.getPixelAt (12, 25).getBrightness(), 0.8f) << "the thumb is nearly white";
}

TEST (ViewPorts, ALongListIsSnapshottedScaledDown)
{
    auto vp = makeViewPort (240000);
    pumpMessages (20);
    const auto& snapshot = vp->getVerticalBar().getNavigator().getSnapshot();
    ASSERT_TRUE (snapshot.isValid());
    EXPECT_LE (snapshot.getHeight(), ViewPortNavigator::maxSnapshotExtent);
    // Scaling may round down by one pixel, but a much smaller picture would waste the room
    // allowed.
    EXPECT_GE (snapshot.getHeight(), ViewPortNavigator::maxSnapshotExtent - 1);
}

TEST (ViewPorts, ArrowsOfAnEmptyContentDoNothing)
{
    // A plain component has no size, so there is no content length by which a step of pixels could
    // become a fraction. The click must still leave a plain 0.
    ViewPort vp (new juce::Component(), 0);
    vp.setBounds (0, 0, 200, 100);
    vp.getVerticalBar().buttonClicked (&vp.getVerticalBar().getSecondButton());
    EXPECT_DOUBLE_EQ (vp.getScrollY(), 0.0);
}

//==============================================================================
namespace
{
/** A ViewPort of 200 x 100 at the top left of a window, around 2000 pixels of content with a
    value slider at its top. */
struct ViewPortWindow
{
    ViewPortWindow()
    {
        auto* content = new Filled (200, 2000);
        slider = std::make_unique<ParameterSlider> (&gain);
        content->addAndMakeVisible (*slider);
        slider->setBounds (0, 0, 100, 20);
        viewPort = std::make_unique<ViewPort> (content, 0);
        viewPort->setBounds (0, 0, 200, 100);
        root.addAndMakeVisible (*viewPort);
        root.setBounds (100, 100, 400, 300);
        root.addToDesktop (0);
        root.setVisible (true);
        pumpMessages (50);
        // Made last, when the window is on the desktop and its first messages have been handled.
        mouse = std::make_unique<PeerMouse> (root);
    }

    ~ViewPortWindow()
    {
        // Undoes the constructor in reverse: the mouse was built on the window while it was on the
        // desktop, so it goes before the window leaves.
        mouse.reset();
        root.removeFromDesktop();
    }

    void click (juce::Component& c, juce::Point<int> local)
    {
        // The mouse takes positions relative to the window, so a point inside any component has to
        // be converted first.
        const auto at = root.getLocalPoint (&c, local).toFloat();
        mouse->move (at);
        mouse->down (at);
        mouse->up (at);
        pumpMessages (20);
    }

    // Members are destroyed from the bottom up, so the slider goes before the gain it points to,
    // and the view port before the window that shows it.
    StateHost root;
    SimpleParameter gain { "gain", 0.0, 10.0, 5.0 };
    std::unique_ptr<ParameterSlider> slider;
    std::unique_ptr<ViewPort> viewPort;
    std::unique_ptr<PeerMouse> mouse;
};
} // namespace

TEST (ViewPortWindows, TheArrowsStepByTwentyContentPixels)
{
    // Has to stand before the scene, whose constructor already puts a window on the desktop.
    PALLVENOR_NEEDS_DISPLAY();
    ViewPortWindow w;
    auto& bar = w.viewPort->getVerticalBar();

    w.click (bar.getSecondButton(), { 12, 12 });
    // One click adds 20 / 2000 = 0.01. The divisor is the whole content height, whereas the wheel
    // test below divides by the range of 1900.
    EXPECT_NEAR (w.viewPort->getScrollY(), 0.01, 1e-12);
    w.click (bar.getSecondButton(), { 12, 12 });
    EXPECT_NEAR (w.viewPort->getScrollY(), 0.02, 1e-12);
    w.click (bar.getFirstButton(), { 12, 12 });
    EXPECT_NEAR (w.viewPort->getScrollY(), 0.01, 1e-12);
    w.click (bar.getFirstButton(), { 12, 12 });
    // One click more than is needed to get back to the top, so the position must stop at 0.
    w.click (bar.getFirstButton(), { 12, 12 });
    EXPECT_DOUBLE_EQ (w.viewPort->getScrollY(), 0.0);
}

TEST (ViewPortWindows, OneWheelTurnOverTheContentScrollsOnceByPixels)
{
    PALLVENOR_NEEDS_DISPLAY();
    ViewPortWindow w;
    const double range = 2000 - 100;

    // over the content, away from the slider
    w.mouse->move ({ 50.0f, 60.0f });
    w.mouse->wheel ({ 50.0f, 60.0f }, -0.2f);
    pumpMessages (20);
    // A turn handled by both the content and a parent would move twice this distance.
    EXPECT_NEAR (w.viewPort->getScrollY(), 0.2 * ViewPort::wheelPixelsPerUnit / range, 1e-6)
        << "a notch moves some rows, not the whole list, and only once";

    // over the navigator itself, the same step
    w.mouse->move ({ 188.0f, 50.0f });
    w.mouse->wheel ({ 188.0f, 50.0f }, -0.2f);
    pumpMessages (20);
    EXPECT_NEAR (w.viewPort->getScrollY(), 2 * 0.2 * ViewPort::wheelPixelsPerUnit / range, 1e-6);

    // A turn far larger than the way back to the top, which must end exactly at 0.
    w.mouse->wheel ({ 188.0f, 50.0f }, 100.0f);
    pumpMessages (20);
    EXPECT_DOUBLE_EQ (w.viewPort->getScrollY(), 0.0);
}

TEST (ViewPortWindows, AWheelTurnOverASliderMovesTheSliderNotTheList)
{
    PALLVENOR_NEEDS_DISPLAY();
    ViewPortWindow w;
    const double before = w.gain.getValue();

    // The slider covers the top 20 pixels of the content, so y = 10 hits it while the list is
    // unscrolled.
    w.mouse->move ({ 50.0f, 10.0f });
    w.mouse->wheel ({ 50.0f, 10.0f }, -0.2f);
    pumpMessages (20);

    EXPECT_DOUBLE_EQ (w.viewPort->getScrollY(), 0.0);
    EXPECT_NE (w.gain.getValue(), before);
}

TEST (ViewPortWindows, PressingTheNavigatorJumpsAndDraggingItScrollsFromThere)
{
    PALLVENOR_NEEDS_DISPLAY();
    ViewPortWindow w;
    auto& navigator = w.viewPort->getVerticalBar().getNavigator();
    const auto origin = w.root.getLocalPoint (&navigator, juce::Point<int> (12, 26)).toFloat();

    w.mouse->move (origin);
    w.mouse->down (origin);
    // The press lands on row 26 of 52, so the position jumps to 0.5 before any movement.
    EXPECT_DOUBLE_EQ (w.viewPort->getScrollY(), 26.0 / 52.0);

    // five navigator pixels stand for 5 * 2000 / 52 content pixels of a range of 1900
    w.mouse->send (origin + juce::Point<float> (0.0f, 5.0f), juce::ModifierKeys::leftButtonModifier);
    EXPECT_NEAR (w.viewPort->getScrollY(), 0.5 + 5.0 * 2000.0 / 52.0 / 1900.0, 1e-9);

    // Measured from the press and not from the previous move: two pixels above the origin give
    // about 0.5 - 0.0405 = 0.4595, whatever the drag did in between.
    w.mouse->send (origin + juce::Point<float> (0.0f, -2.0f), juce::ModifierKeys::leftButtonModifier);
    EXPECT_NEAR (w.viewPort->getScrollY(), 0.5 - 2.0 * 2000.0 / 52.0 / 1900.0, 1e-9);

    w.mouse->up (origin + juce::Point<float> (0.0f, -2.0f));
    pumpMessages (20);
    EXPECT_EQ (w.viewPort->getContentComponent()->getY(), -w.viewPort->getScrollOffsetY());
}

TEST (ViewPortWindows, DraggingTheBottomEdgeSetsAStoredHeightLimit)
{
    PALLVENOR_NEEDS_DISPLAY();
    ViewPortWindow w;
    w.viewPort->setComponentID ("limited");
    // The scene had already sized the view before it got an ID. Setting equal bounds again would
    // not count as a resize, so the height differs by one.
    w.viewPort->setBounds (0, 0, 200, 101); // read the (empty) state
    w.viewPort->setMaxHeight (100);
    pumpMessages (20);
    auto& edge = w.viewPort->getEdgeResizer();
    ASSERT_TRUE (edge.isVisible());
    // The edge takes the lowest 6 of the 100 pixels, and the bar ends above it at 94.
    EXPECT_EQ (edge.getBounds(), juce::Rectangle<int> (0, 94, 200, 6));
    EXPECT_EQ (w.viewPort->getVerticalBar().getHeight(), 94);

    const auto from = w.root.getLocalPoint (&edge, juce::Point<int> (100, 3)).toFloat();
    w.mouse->move (from);
    w.mouse->down (from);
    // Each move gives the distance from the press, so the limit ends at 100 + 50 = 150. Adding
    // every distance to the current limit would give 100 + 10 + 20 + 30 + 40 + 50 = 250.
    for (int i = 1; i <= 5; ++i)
        w.mouse->send (from + juce::Point<float> (0.0f, 10.0f * (float) i), juce::ModifierKeys::leftButtonModifier);
    w.mouse->up (from + juce::Point<float> (0.0f, 50.0f));
    pumpMessages (20);

    EXPECT_EQ (w.viewPort->getMaxHeight(), 150);
    EXPECT_EQ (w.viewPort->getHeight(), 150);
    EXPECT_EQ (w.root.find ("limited")->getIntAttribute ("maxHeight"), 150);
    EXPECT_TRUE (edge.isVisible());
}
