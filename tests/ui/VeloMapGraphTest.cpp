/*
 * Checks a graph on which the user draws the values of a map with the mouse. Strokes are sent as
 * direct mouse events, and the results are read back from the map, from the host's undo history
 * and from a painted image. Menus go to a handler instead of the screen, so a test can read the
 * items and answer for the user.
 */
#include "UiTestSupport.h"
#include "services/MenuSeam.h"
#include "ui/TarvilLook.h"
#include "ui/VeloMapGraph.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);

// The graph is 100 pixels wide and high and the map has 100 steps, so pixel x is step x, and a
// height y stands for 1 - y / 100.
struct GraphTest : ::testing::Test
{
    GraphTest()
    {
        map.setShape ((int) DrawableMap::Shape::ramp);
        graph.setMap (&map);
        graph.setBounds (0, 0, 100, 100);
        host.addAndMakeVisible (graph);
    }

    // The handler is static, and one test installs a lambda that refers to its own locals, so it
    // must not outlive that test.
    ~GraphTest() override { MenuSeam::setHandler ({}); }

    /** Presses at the first point, drags through the others and releases at the last. */
    void stroke (std::initializer_list<juce::Point<float>> points, juce::ModifierKeys mods = left)
    {
        const auto down = *points.begin();
        graph.mouseDown (mouseOn (graph, down, mods));

        // The first point is dragged to as well, so a stroke of one point is a press, a drag on
        // the spot and a release. The list must not be empty.
        for (auto p : points)
            graph.mouseDrag (mouseOn (graph, p, down, mods));

        graph.mouseUp (mouseOn (graph, *(points.end() - 1), down, mods));
    }

    std::vector<double> values() const { return std::vector<double> (map.getValues(), map.getValues() + map.getNumSteps()); }

    EditorHost host;
    DrawableMap map { 100 };
    VeloMapGraph graph;
};

TEST_F (GraphTest, ADragWritesTheLineBetweenMousePositionsAsOneUndoStep)
{
    const auto before = values();
    stroke ({ { 10.0f, 100.0f }, { 50.0f, 0.0f } });

    // The line climbs from 0 at x = 10 to 1 at x = 50, so step 30 gets 20 / 40 = 0.5. The end step
    // 50 is not written and keeps its old value, as checked below.
    for (int k = 0; k < 40; ++k)
        EXPECT_NEAR (map.getValue (10 + k), k / 40.0, 1e-12) << k;

    for (int i : { 0, 9, 50, 99 })
        EXPECT_EQ (map.getValue (i), before[(size_t) i]) << i;

    EXPECT_EQ (host.history.getUndoDescription(), "change map");
    ASSERT_TRUE (host.history.undo());
    EXPECT_EQ (values(), before);
    EXPECT_FALSE (host.history.canUndo());
}

TEST_F (GraphTest, AStrokeRightToLeftAndOutsideTheGraphStaysInside)
{
    // Unclamped, y = -50 would give 1.5 and y = 300 would give -2, and both x positions lie beyond
    // the 100 steps.
    stroke ({ { 150.0f, -50.0f }, { -20.0f, 300.0f } });

    for (double v : values())
        ASSERT_TRUE (v >= 0.0 && v <= 1.0) << v;

    EXPECT_TRUE (host.history.canUndo());
}

TEST_F (GraphTest, ClicksAndUnchangedDragsRecordNothing)
{
    const auto before = values();
    stroke ({ { 30.0f, 20.0f } }); // no horizontal movement: no step of the line
    stroke ({ { 30.0f, 20.0f }, { 30.0f, 80.0f } });
    EXPECT_EQ (values(), before);
    EXPECT_FALSE (host.history.canUndo());

    // drawing what is already there is no change either
    stroke ({ { 0.0f, 100.0f }, { 0.0f, 100.0f } });
    EXPECT_FALSE (host.history.canUndo());
}

TEST_F (GraphTest, TheRightButtonDrawsNothingAndOffersShapes)
{
    juce::StringArray items;
    MenuSeam::ResultCallback answer;
    MenuSeam::setHandler ([&] (const juce::PopupMenu& menu, MenuSeam::ResultCallback onResult)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (! it.getItem().isSeparator)
                items.add (it.getItem().text + ":" + juce::String (it.getItem().itemID));
        // Kept so that the test can choose an item later, as a user would with the menu open.
        answer = std::move (onResult);
    });

    const auto before = values();
    stroke ({ { 10.0f, 100.0f }, { 90.0f, 0.0f } }, right);
    EXPECT_EQ (values(), before);
    EXPECT_EQ (items.joinIntoString (","), "sine:1,rect:2,ramp:3,flip y:100");
    ASSERT_TRUE (answer != nullptr);

    answer (VeloMapGraph::flipId);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (map.getValue (i), 1.0 - before[(size_t) i]);
    EXPECT_EQ (host.history.getUndoDescription(), "change map");

    // Emptied so that the next check proves this press opened a menu of its own.
    answer = nullptr;
    stroke ({ { 10.0f, 10.0f } }, right);
    ASSERT_TRUE (answer != nullptr);
    answer (0); // dismissed: nothing changes, nothing recorded
    // The one action is still that of the flip.
    EXPECT_EQ (host.history.getNumActionsInCurrentTransaction(), 1);

    stroke ({ { 10.0f, 10.0f } }, right);
    answer ((int) DrawableMap::Shape::rect);
    EXPECT_EQ (map.getValue (49), 0.0);
    EXPECT_EQ (map.getValue (50), 1.0);

    // The first undo takes back the rect shape and the second the flip. The right-button strokes
    // and the dismissed menu added no step between them.
    ASSERT_TRUE (host.history.undo());
    ASSERT_TRUE (host.history.undo());
    EXPECT_EQ (values(), before);
}

TEST_F (GraphTest, PaintsTheCurveFilledBelowWithValueOneOnTop)
{
    // Four steps over 100 pixels are 25 pixels each, so x = 10 falls on a 0 and x = 90 on a 1.
    const double rect[] = { 0.0, 0.0, 1.0, 1.0 };
    map.setValues (rect, 4);
    const auto image = paintedImage (graph);
    auto* look = TarvilLook::getInstance();

    // left half: the value 0 lies on the bottom edge, so the background shows above it
    EXPECT_EQ (image.getPixelAt (10, 50).getRed(), look->darkColour.getRed());
    // right half: filled from the top down
    const auto filled = image.getPixelAt (90, 50);
    EXPECT_NE (filled, image.getPixelAt (10, 50));
    EXPECT_GT (filled.getBlue(), filled.getRed());
}

TEST_F (GraphTest, AGraphWhoseMapIsGoneDoesNothing)
{
    auto other = std::make_unique<DrawableMap> (8);
    graph.setMap (other.get());
    // The graph still refers to the map destroyed here, so the stroke and the painting below must
    // both notice that it is gone.
    other.reset();
    stroke ({ { 10.0f, 10.0f }, { 90.0f, 90.0f } });
    paintedImage (graph);
    EXPECT_FALSE (host.history.canUndo());
    EXPECT_EQ (graph.getMap(), nullptr);
}
} // namespace

TEST (VeloMapGraphStroke, AStrokeOfManyShortDragsWritesEveryStepAlongIt)
{
    // more steps than pixels, as an LFO's wave has: each short drag must meet the next
    EditorHost host;
    DrawableMap map { 512 };
    map.setShape ((int) DrawableMap::Shape::ramp);
    VeloMapGraph graph;
    graph.setMap (&map);
    graph.setBounds (0, 0, 200, 100);
    host.addAndMakeVisible (graph);

    const juce::Point<float> down (0.0f, 0.0f);
    graph.mouseDown (mouseOn (graph, down, left));
    // Three pixels cover 3 * 512 / 200 = 7.68 steps, so the drags meet at fractions of a step,
    // where rounding could leave gaps. The last x is 201, past the right edge, so that step 511 is
    // reached too.
    for (int x = 3; x <= 203; x += 3)
        graph.mouseDrag (mouseOn (graph, { (float) x, 0.0f }, down, left));
    graph.mouseUp (mouseOn (graph, { 200.0f, 0.0f }, down, left));

    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (map.getValue (i), 1.0) << i;
}
