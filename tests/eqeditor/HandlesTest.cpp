/*
 * Drives the band handles of the equaliser graph with synthetic mouse events and checks the bands,
 * undo history, selection and pixels that result. The fixture owns a plugin and a host for the
 * graph pane; a test adds bands, lets queued messages run so that the pane catches up, then looks
 * up a band's handle and calls its mouse methods directly. On the 901 x 300 graph, 900 pixels
 * across span positions 0 to 1, and 300 pixels down span gains from 1 to -1, which is where the
 * expected values come from. Events on the empty graph go through the add area and the pane
 * instead of a handle.
 */
#include "GraphTestSupport.h"
#include "eq/EQScenesChildren.h"
#include "eqeditor/GraphGeometry.h"

#include <cmath>
#include <limits>
#include <thread>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
constexpr auto left = juce::ModifierKeys::leftButtonModifier;
constexpr auto right = juce::ModifierKeys::rightButtonModifier;
constexpr auto middle = juce::ModifierKeys::middleButtonModifier;

class HandlesTest : public ::testing::Test
{
protected:
    void SetUp() override { TemporaryDataFolders::clear(); }
    void TearDown() override { TemporaryDataFolders::clear(); }

    // Adds a band and runs the message loop for a moment, so that its handle exists by the time
    // handleOf is asked for it. Position runs from 0 to 1 and gain from -1 to 1. The plugin's own
    // add takes the type first, unlike this helper.
    EQSceneBand* add (double position, double gain, int type = bandtype::peak, int target = 0, bool linear = false)
    {
        auto* b = plugin.add (type, position, gain, target, linear);
        pumpMessages (20);
        return b;
    }

    /** A press at the handle's centre, a drag by (dx, dy) and the release, as JUCE delivers them. */
    void drag (EQBandGUIGraphic& h, float dx, float dy, juce::ModifierKeys buttons = left)
    {
        const juce::Point<float> c ((float) h.getWidth() / 2, (float) h.getHeight() / 2);
        h.mouseDown (mouseOn (h, c, c, buttons));
        // The moves reach one third, two thirds and the whole of the distance, each measured from
        // the press point: dx = 90 gives 30, 60 and 90. A handle that summed these offsets would
        // travel 180 pixels instead of 90.
        for (int i = 1; i <= 3; ++i)
            h.mouseDrag (mouseOn (h, c + juce::Point<float> (dx, dy) * (float) i / 3.0f, c, buttons));
        h.mouseUp (mouseOn (h, c + juce::Point<float> (dx, dy), c, buttons));
    }

    // Presses and releases on the same point with no drag event between, so that the gesture
    // counts as a click and not as a move.
    void click (EQBandGUIGraphic& h, juce::ModifierKeys buttons)
    {
        const juce::Point<float> c ((float) h.getWidth() / 2, (float) h.getHeight() / 2);
        h.mouseDown (mouseOn (h, c, c, buttons));
        h.mouseUp (mouseOn (h, c, c, buttons));
    }

    // Declared before the host, which is built from it. Members are destroyed in reverse order, so
    // the host goes while the plugin and its bands still exist.
    GraphPlugin plugin;
    PaneHost host { plugin };
};
} // namespace

TEST_F (HandlesTest, HandlesSitWhereTheirBandsAre)
{
    // A handle is 30 * dotScale pixels wide and centred on its band. The fourth case has its
    // centre at x = 0.5 * 900 = 450 and y = (1 - 0.5) / 2 * 300 = 75; half of 60 is taken off
    // each, giving (420, 45).
    const struct { double position, gain, dotScale; int w, h; juce::Rectangle<int> bounds; } cases[] = {
        { 0.5, 0.0, 1.0, 901, 300, { 435, 135, 30, 30 } },
        { 0.0, 1.0, 1.0, 901, 300, { -15, -15, 30, 30 } },
        { 1.0, -1.0, 1.0, 901, 300, { 885, 285, 30, 30 } },
        { 0.5, 0.5, 2.0, 901, 300, { 420, 45, 60, 60 } },
        { 0.25, -0.5, 1.0, 401, 200, { 85, 135, 30, 30 } },
        { 0.5, 0.0, 0.0, 901, 300, { 450, 150, 0, 0 } },
    };
    auto* band = add (0.5, 0.0);
    for (auto& c : cases)
    {
        // The values are set on the parameters, not by dragging, so the handle has to follow
        // changes that come from elsewhere.
        band->getFrequencyParameter().setValue (c.position);
        band->getGainParameter().setValue (c.gain);
        plugin.eq().getDotScaleOption().setValue (c.dotScale);
        host.setSize (c.w, c.h);
        host.pane->setBounds (host.getLocalBounds());
        pumpMessages (20);
        auto* h = host.handleOf (band);
        ASSERT_NE (h, nullptr);
        EXPECT_EQ (h->getBounds(), c.bounds) << c.position << " " << c.gain << " " << c.dotScale;
        // At scale 0 the handle still exists at its band's point but is empty, and it must not
        // catch the mouse.
        if (c.dotScale == 0.0)
            EXPECT_FALSE (h->hitTest (0, 0));
        else
            EXPECT_TRUE (h->hitTest (h->getWidth() / 2, h->getHeight() / 2));
    }
}

/** Records, at every change of a parameter, whether the editor's lock was held (another thread
    cannot take it then). */
struct LockWitness : ParameterListener
{
    explicit LockWitness (juce::CriticalSection& l) : lock (l) {}
    void parameterChanged (Parameter*, juce::UndoManager*) override
    {
        bool free = false;
        // The lock is re-entrant, so trying it on the calling thread would succeed even while that
        // thread holds it. Only a second thread can tell whether it is taken.
        std::thread probe ([this, &free]
        {
            free = lock.tryEnter();
            if (free)
                lock.exit();
        });
        // Waiting here makes the result ready to read, and keeps the captured local alive for as
        // long as the probe uses it.
        probe.join();
        (free ? unlocked : locked)++;
    }
    juce::CriticalSection& lock;
    int locked = 0, unlocked = 0;
};

TEST_F (HandlesTest, DraggingMovesFrequencyAndGainAsOneUndoStep)
{
    auto* band = add (0.5, 0.0);
    auto* h = host.handleOf (band);
    ASSERT_NE (h, nullptr);

    LockWitness witness (host.lock);
    band->getFrequencyParameter().addParameterListener (&witness);
    drag (*h, 90, -30);
    // Taken off straight after the drag, so that the changes made by undo and redo below are not
    // counted and no pointer to this local stays registered.
    band->getFrequencyParameter().removeParameterListener (&witness);
    EXPECT_GT (witness.locked, 0);
    EXPECT_EQ (witness.unlocked, 0) << "frequency changes by dragging hold the editor's lock";

    // 90 of 900 pixels is 0.1 of the axis, and 30 of 300 pixels upwards is 2 * 30 / 300 = 0.2 of
    // gain.
    EXPECT_NEAR (band->getFrequencyValue(), 0.6, 1e-12);
    EXPECT_NEAR (band->getGainValue(), 0.2, 1e-12);
    EXPECT_EQ (host.history.getUndoDescription(), "drag band");

    // One undo has to bring back both values; if frequency and gain were separate steps, one of
    // them would still be at its dragged value.
    ASSERT_TRUE (host.history.undo());
    EXPECT_EQ (band->getFrequencyValue(), 0.5);
    EXPECT_EQ (band->getGainValue(), 0.0);
    ASSERT_TRUE (host.history.redo());
    EXPECT_NEAR (band->getFrequencyValue(), 0.6, 1e-12);
    EXPECT_NEAR (band->getGainValue(), 0.2, 1e-12);

    // a purely vertical drag leaves the frequency exactly where it was, however often
    pumpMessages (20);
    // Repeated because a rounding error in the frequency, from taking it back off whole pixels,
    // would add up over several drags. The handle is looked up anew each time.
    for (int i = 0; i < 5; ++i)
        drag (*host.handleOf (band), 0, 7);
    EXPECT_NEAR (band->getFrequencyValue(), 0.6, 1e-12);

    // a right-button drag moves the band and opens no menu
    ScriptedMenus menus ({});
    // The press alone must not open the menu, since only what follows shows whether it was a click
    // or a drag.
    drag (*host.handleOf (band), -90, 0, right);
    EXPECT_NEAR (band->getFrequencyValue(), 0.5, 1e-12);
    EXPECT_TRUE (menus.shown.empty());
}

TEST_F (HandlesTest, SelectedHandlesMoveTogetherAndClampAtTheEdges)
{
    auto* a = add (0.2, 0.0);
    auto* b = add (0.5, 0.2);
    auto* c = add (0.8, -0.2);
    auto& selection = host.selection();
    selection.selectOnly (a);
    selection.addToSelection (b);
    selection.addToSelection (c);

    // The drag starts on b but shifts each selected band by the same amount: 45 / 900 = 0.05 in
    // position and 2 * 15 / 300 = 0.1 in gain.
    drag (*host.handleOf (b), 45, -15);
    for (auto [band, f, g] : { std::tuple { a, 0.25, 0.1 }, { b, 0.55, 0.3 }, { c, 0.85, -0.1 } })
    {
        EXPECT_NEAR (band->getFrequencyValue(), f, 1e-12);
        EXPECT_NEAR (band->getGainValue(), g, 1e-12);
    }
    EXPECT_EQ (host.history.getUndoDescription(), "drag band");
    ASSERT_TRUE (host.history.undo());
    EXPECT_NEAR (a->getFrequencyValue(), 0.2, 1e-12);
    EXPECT_NEAR (c->getGainValue(), -0.2, 1e-12);
    // One undo must have covered all three bands. A second "drag band" step on the history would
    // mean that the gesture was split.
    EXPECT_FALSE (host.history.canUndo() && host.history.getUndoDescription() == "drag band");

    // a plain press on an unselected handle selects only it and moves only it
    selection.selectOnly (a);
    // 900 pixels would add 1.0 to a position of 0.8 and take 6 off the gain, so both values have
    // to be clamped.
    drag (*host.handleOf (c), 900, 900);
    EXPECT_EQ (selection.getNumSelected(), 1);
    EXPECT_TRUE (selection.isSelected (c));
    EXPECT_NEAR (a->getFrequencyValue(), 0.2, 1e-12);
    EXPECT_EQ (c->getFrequencyValue(), 1.0) << "beyond the right edge the frequency is the top";
    EXPECT_EQ (c->getGainValue(), -1.0) << "below the graph the gain stays at its limit";
}

TEST_F (HandlesTest, DegenerateSizesGiveNoNaN)
{
    auto* band = add (0.5, 0.3);
    // Width 1 leaves W - 1 = 0 and height 0 leaves no vertical span, so turning pixels into values
    // would divide by zero without a guard.
    for (auto size : { juce::Point<int> (1, 300), juce::Point<int> (901, 0), juce::Point<int> (0, 0), juce::Point<int> (1, 1) })
    {
        host.pane->setSize (size.x, size.y);
        pumpMessages (10);
        auto* h = host.handleOf (band);
        ASSERT_NE (h, nullptr);
        drag (*h, 40, -40);
        EXPECT_TRUE (std::isfinite (band->getFrequencyValue()));
        EXPECT_TRUE (std::isfinite (band->getGainValue()));
        (void) paintedImage (*host.pane);
    }

    // bands at the ends of the axis and the gain range place their handles at finite points
    host.pane->setSize (901, 300);
    for (double v : { 0.0, 1.0 })
    {
        band->getFrequencyParameter().setValue (v);
        band->getGainParameter().setValue (v * 2 - 1);
        pumpMessages (10);
        const auto centre = host.handleOf (band)->getBounds().getCentre();
        // The lowest gain belongs at y = 300, one row below the last pixel, and the highest at y =
        // 0.
        EXPECT_EQ (centre, juce::Point<int> (v == 0 ? 0 : 900, v == 0 ? 300 : 0));
    }
}

TEST_F (HandlesTest, WheelStepsChangeQInOneStepAndIgnoreSideways)
{
    auto* band = add (0.5, 0.0);
    auto* h = host.handleOf (band);
    // The width must not reach its limit during the three steps, or the equal-step check below
    // would fail through clamping.
    band->getWidthParameter().setValue (-1.0); // room for three steps either way
    const double q0 = band->getWidthValue();
    juce::MouseWheelDetails up {};
    up.deltaY = 50.0f / 256.0f;
    auto down = up;
    down.deltaY = -up.deltaY;
    juce::MouseWheelDetails sideways {};
    sideways.deltaX = 0.5f;

    const auto at = mouseOn (*h, { 15, 15 });
    h->mouseWheelMove (at, up);
    const double q1 = band->getWidthValue();
    EXPECT_GT (q1, q0);
    h->mouseWheelMove (at, up);
    h->mouseWheelMove (at, up);
    // Each step adds the same amount to the stored width, so three steps make three times the
    // first one.
    EXPECT_NEAR (band->getWidthValue() - q0, 3 * (q1 - q0), 1e-9);
    h->mouseWheelMove (at, sideways);
    EXPECT_NEAR (band->getWidthValue() - q0, 3 * (q1 - q0), 1e-9) << "a sideways scroll changes nothing";

    EXPECT_EQ (host.history.getUndoDescription(), "changeQ");
    ASSERT_TRUE (host.history.undo());
    // Exact equality holds because undo puts the stored value back instead of stepping down three
    // times.
    EXPECT_EQ (band->getWidthValue(), q0) << "successive steps are one undo step";

    // Alt turns the direction, and with "invertQWheel" on Alt turns it back
    h->mouseWheelMove (mouseOn (*h, { 15, 15 }, juce::ModifierKeys::altModifier), up);
    EXPECT_LT (band->getWidthValue(), q0);
    plugin.eq().getInvertQWheelOption().setValue (1.0);
    const double q2 = band->getWidthValue();
    // This event carries no Alt, so the option alone reverses the direction: a downward step now
    // raises the width.
    h->mouseWheelMove (at, down);
    EXPECT_GT (band->getWidthValue(), q2);
}

TEST_F (HandlesTest, DoubleClickOnAHandleRemovesOnlyThatBand)
{
    auto* a = add (0.3, 0.0);
    auto* b = add (0.6, 0.0);
    // Both bands are selected on purpose, so that a removal acting on the selection instead of the
    // clicked handle would show up.
    host.selection().selectOnly (a);
    host.selection().addToSelection (b);
    auto* h = host.handleOf (b);
    const juce::Point<float> c (15, 15);
    h->mouseDown (mouseOn (*h, c, c, left));
    h->mouseUp (mouseOn (*h, c, c, left));
    h->mouseDown (mouseOn (*h, c, c, left, 2));
    h->mouseUp (mouseOn (*h, c, c, left, 2));
    // JUCE reports a double click after the second release, so both full clicks come first, the
    // second one with a click count of 2.
    h->mouseDoubleClick (mouseOn (*h, c, c, left, 2));
    pumpMessages (20);

    EXPECT_EQ (plugin.scene().getNumItems(), 1);
    EXPECT_EQ (plugin.scene().getItem (0), a);
    EXPECT_EQ (host.history.getUndoDescription(), "remove");
    ASSERT_TRUE (host.history.undo());
    EXPECT_EQ (plugin.scene().getNumItems(), 2);
}

TEST_F (HandlesTest, DoubleClickOnTheEmptyGraphAddsTheAreasType)
{
    // The columns 30, 450 and 870 fall in the left, middle and right areas. In the middle, the
    // height picks between band pass near the top, peak and notch near the bottom; at the sides,
    // the upper half gives a shelf and the lower half a pass filter, whose slope Alt changes. The
    // last two cases sit on the outermost pixels.
    const struct { int x, y; bool alt; int type; } cases[] = {
        { 450, 75, false, bandtype::peak },      { 450, 10, false, bandtype::bandPass }, { 450, 290, false, bandtype::notch },
        { 30, 50, false, bandtype::lowShelf },   { 30, 250, false, bandtype::highPass }, { 30, 250, true, bandtype::highPass18dB },
        { 870, 50, false, bandtype::highShelf }, { 870, 250, false, bandtype::lowPass }, { 870, 250, true, bandtype::lowPass6dB },
        { 0, 299, false, bandtype::highPass },   { 900, 0, false, bandtype::highShelf },
    };
    auto& area = host.pane->getAddArea();
    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + "," + juce::String (c.y) + (c.alt ? " alt" : ""));
        const int before = plugin.scene().getNumItems();
        // the event reaches the add area from the area under the mouse
        auto* child = area.getComponentAt (c.x, c.y);
        ASSERT_NE (child, nullptr);
        // Mouse events carry coordinates relative to the component they are sent from, so the
        // point is converted from the add area to the child.
        const auto local = child->getLocalPoint (&area, juce::Point<int> (c.x, c.y)).toFloat();
        const auto mods = juce::ModifierKeys (left | (c.alt ? juce::ModifierKeys::altModifier : 0));
        child->mouseDown (mouseOn (*child, local, local, mods, 2));
        host.pane->mouseUp (mouseOn (*child, local, local, mods, 2));
        // The double click comes after the press and release, so the selection they leave behind
        // must not replace the new band's: it has to end up as the only one selected.
        area.mouseDoubleClick (mouseOn (*child, local, local, mods, 2));
        pumpMessages (20);

        ASSERT_EQ (plugin.scene().getNumItems(), before + 1);
        auto* band = plugin.scene().getTypedItems().getLast();
        EXPECT_EQ (band->getTypeIndex(), c.type);
        // The band lands exactly under the mouse. For (450, 75) that is position 0.5 and gain 1 -
        // 2 * 75 / 300 = 0.5.
        EXPECT_NEAR (band->getFrequencyValue(), c.x / 900.0, 1e-12);
        EXPECT_NEAR (band->getGainValue(), juce::jlimit (-1.0, 1.0, 1.0 - 2.0 * c.y / 300.0), 1e-12);
        EXPECT_EQ (host.history.getUndoDescription(), "add band");
        EXPECT_EQ (host.selection().getNumSelected(), 1);
        EXPECT_TRUE (host.selection().isSelected (band));
    }

    // the add is its own undo step, never merged into the drag before it
    auto* band = plugin.scene().getTypedItems().getFirst();
    drag (*host.handleOf (band), 10, 10);
    // The menu entry is found by its value and not by a fixed index, so reordering the type
    // options does not break the test.
    int lowShelfOption = -1;
    {
        BandTypeParameter types;
        for (int i = 0; i < types.getOptions().size(); ++i)
            if ((int) types.getOptions()[i]->value == bandtype::lowShelf)
                lowShelfOption = i;
    }
    // Menu item ids start at 1 because JUCE returns 0 for a dismissed menu. If the type were not
    // found, -1 + 1 = 0 would choose nothing and the checks below would fail.
    ScriptedMenus menus ({ 1 + lowShelfOption });
    host.pane->mouseDown (mouseOn (area, { 500, 100 }, { 500, 100 }, right));
    host.pane->mouseUp (mouseOn (area, { 500, 100 }, { 500, 100 }, right));
    pumpMessages (20);
    EXPECT_EQ (plugin.scene().getTypedItems().getLast()->getTypeIndex(), bandtype::lowShelf);
    EXPECT_EQ (host.history.getUndoDescription(), "add band");
    const int n = plugin.scene().getNumItems();
    // Undoing the add must leave the earlier drag on the history as the next step to undo.
    ASSERT_TRUE (host.history.undo());
    EXPECT_EQ (plugin.scene().getNumItems(), n - 1);
    EXPECT_EQ (host.history.getUndoDescription(), "drag band");
}

TEST_F (HandlesTest, TheLassoSelectsHandlesWhoseCentreSquareItHolds)
{
    auto* a = add (0.2, 0.0);  // centre (180, 150)
    auto* b = add (0.5, 0.0);  // (450, 150)
    auto* c = add (0.8, 0.5);  // (720, 75)
    auto& area = host.pane->getAddArea();
    auto* child = &area.getArea (EQAddAreaPane::middle);

    // Corners are given in the pane's coordinates, where the handle centres are known, and
    // converted to the child that the events come from. The left button is added to whichever
    // modifiers are passed in.
    const auto lasso = [&] (juce::Point<int> from, juce::Point<int> to, juce::ModifierKeys keys)
    {
        const auto f = child->getLocalPoint (host.pane.get(), from).toFloat();
        const auto t = child->getLocalPoint (host.pane.get(), to).toFloat();
        const auto mods = keys.withFlags (left);
        host.pane->mouseDown (mouseOn (*child, f, f, mods));
        host.pane->mouseDrag (mouseOn (*child, t, f, mods));
        host.pane->mouseUp (mouseOn (*child, t, f, mods));
    };

    lasso ({ 100, 100 }, { 500, 200 }, {});
    EXPECT_TRUE (host.selection().isSelected (a));
    EXPECT_TRUE (host.selection().isSelected (b));
    EXPECT_FALSE (host.selection().isSelected (c));

    // the 4 x 4 square at the centre must lie inside entirely
    lasso ({ 100, 100 }, { 451, 200 }, {});
    // The square around b spans x = 448 to 452, so a lasso ending at 451 cuts it by one pixel and
    // one ending at 452 just holds it.
    EXPECT_FALSE (host.selection().isSelected (b));
    lasso ({ 100, 100 }, { 452, 200 }, {});
    EXPECT_TRUE (host.selection().isSelected (b));

    // shift adds, ctrl toggles
    lasso ({ 700, 50 }, { 750, 100 }, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (host.selection().getNumSelected(), 3);
    // This lasso holds b, centred at y = 150, but not c at y = 75. Only b is toggled, and a keeps
    // its selection although it lies outside.
    lasso ({ 400, 100 }, { 750, 200 }, juce::ModifierKeys::ctrlModifier);
    EXPECT_TRUE (host.selection().isSelected (a));
    EXPECT_FALSE (host.selection().isSelected (b));

    // a plain click on the empty graph clears the selection
    host.pane->mouseDown (mouseOn (*child, { 5, 5 }, { 5, 5 }, left));
    host.pane->mouseUp (mouseOn (*child, { 5, 5 }, { 5, 5 }, left));
    EXPECT_EQ (host.selection().getNumSelected(), 0);
}

TEST_F (HandlesTest, AltOrTheMiddleButtonAuditionsTheBand)
{
    auto* band = add (0.4, 0.3, bandtype::peak, 2);
    auto& listen = plugin.scene().getOutputBand();
    // The listening band is silent at rest. It sounds only between press and release, and takes
    // over the band's frequency and channel.
    ASSERT_TRUE (listen.isMuted());
    auto* h = host.handleOf (band);
    const juce::Point<float> c (15, 15);

    for (auto mods : { juce::ModifierKeys (left | juce::ModifierKeys::altModifier), juce::ModifierKeys (middle) })
    {
        h->mouseDown (mouseOn (*h, c, c, mods));
        EXPECT_FALSE (listen.isMuted());
        EXPECT_EQ (listen.getFrequencyValue(), band->getFrequencyValue());
        EXPECT_EQ (listen.getChannelIndex(), 2);
        // Dragging during the audition also moves the band, by 0.1 for each pass of this loop, so
        // the second pass starts from 0.5.
        h->mouseDrag (mouseOn (*h, c + juce::Point<float> (90, 0), c, mods));
        EXPECT_EQ (listen.getFrequencyValue(), band->getFrequencyValue()) << "the listening band follows the drag";
        h->mouseUp (mouseOn (*h, c + juce::Point<float> (90, 0), c, mods));
        EXPECT_TRUE (listen.isMuted());
        pumpMessages (10);
        // The handle is fetched again after the messages have run, instead of relying on the
        // pointer from before the drag.
        h = host.handleOf (band);
    }

    // in the legacy mode the band itself turns into a band pass, and comes back on release or
    // when its handle goes away mid-gesture
    plugin.eq().getMonitorLegacyModeOption().setValue (1.0);
    // The width is kept for comparison, because going to a band pass and back must not leave a
    // changed width behind.
    const double q = band->getWidthValue();
    h->mouseDown (mouseOn (*h, c, c, juce::ModifierKeys (left | juce::ModifierKeys::altModifier)));
    EXPECT_EQ (band->getTypeIndex(), bandtype::bandPass);
    h->mouseUp (mouseOn (*h, c, c, juce::ModifierKeys (left | juce::ModifierKeys::altModifier)));
    EXPECT_EQ (band->getTypeIndex(), bandtype::peak);
    EXPECT_EQ (band->getWidthValue(), q);

    h->mouseDown (mouseOn (*h, c, c, juce::ModifierKeys (middle)));
    EXPECT_EQ (band->getTypeIndex(), bandtype::bandPass);
    // Destroys the pane and its handles while the button is still down. The handle has to restore
    // the band's type as it goes, since no release will reach it; h must not be used after this.
    host.pane.reset();
    EXPECT_EQ (band->getTypeIndex(), bandtype::peak);
}

TEST_F (HandlesTest, MiddleClicksMuteAndSolo)
{
    auto* band = add (0.4, 0.3);
    click (*host.handleOf (band), middle);
    EXPECT_TRUE (band->isMuted());
    click (*host.handleOf (band), middle);
    EXPECT_FALSE (band->isMuted());
    // With Alt held, the same click solos the band instead of muting it.
    click (*host.handleOf (band), juce::ModifierKeys (middle | juce::ModifierKeys::altModifier));
    EXPECT_TRUE (band->isSoloed());
}

TEST_F (HandlesTest, HandlesPaintTheirBandsKindAndSelection)
{
    // The two bands differ in position and in the linear flag, which decides between a round and a
    // square handle.
    auto* minimum = add (0.3, 0.0, bandtype::peak, 1, false);
    auto* linear = add (0.7, 0.0, bandtype::peak, 1, true);
    host.selection().deselectAll();
    pumpMessages (20);

    juce::Colour colour;
    // The colour is handed back through the first argument. Index 0 is the colour of bands added
    // with target 1.
    plugin.eq().getBandColour (colour, 0, &plugin.eq());

    auto* hm = host.handleOf (minimum);
    auto* hl = host.handleOf (linear);
    // Painted before anything is selected, so that the round handle can be compared with its
    // selected look below.
    auto m = paintedImage (*hm), l = paintedImage (*hl);
    EXPECT_EQ (m.getPixelAt (0, 0).getAlpha(), 0) << "a circle leaves the corner empty";
    EXPECT_TRUE (closeTo (l.getPixelAt (0, 0), colour, 8)) << "a square fills it in the channel colour";
    EXPECT_TRUE (closeTo (m.getPixelAt (15, 1), colour, 40)) << "the rim is the channel colour";

    host.selection().selectOnly (minimum);
    pumpMessages (20);
    const auto selected = paintedImage (*hm);
    EXPECT_FALSE (sameImages (selected, m)) << "the selection draws the accent ring";
    const auto accent = juce::Colour (0xff6c96c4);
    const auto inside = selected.getPixelAt (6, 15);
    // The + 1 turns the comparison of whole numbers into "no further away": inside the ring, blue
    // may stay equally distant from the accent but must not move away from it.
    EXPECT_LT (std::abs (inside.getBlue() - accent.getBlue()), std::abs (m.getPixelAt (6, 15).getBlue() - accent.getBlue()) + 1);
}

TEST_F (HandlesTest, AHandleWhoseBandWentFirstHearsNothingAfterwards)
{
    auto* first = add (0.4, 0.2);
    add (0.7, -0.2);
    ASSERT_NE (host.handleOf (first), nullptr);

    // deleted outright, as a preset load or a cleared history does: the handles go later
    plugin.scene().deleteAllItems (nullptr);
    // Gives the pane time to drop the handles of the deleted bands. No undo manager was passed, so
    // nothing keeps those bands alive.
    pumpMessages (20);

    // the scene, its switches and the element outlive the handles and keep broadcasting
    for (double on : { 0.0, 1.0, 0.0, 1.0 })
    {
        // The values alternate so that each round after the first is a real change and gets
        // broadcast. A handle still registered as a listener would then be called after its band
        // is gone.
        plugin.scene().getPowerParameter().setValue (on);
        plugin.scene().getGainScaleParameter().setValue (on);
        plugin.eq().getDotScaleOption().setValue (1.0 + on);
        pumpMessages (5);
    }
    EXPECT_EQ (plugin.scene().getNumItems(), 0);
}
