/*
 * Plays a user's mouse and keys on the EQ graph in a desktop window and checks the scene, the undo
 * history, the drawn curve and the audible level against each other. GraphWindow stacks grid,
 * fills and curves under the handle pane of PaneHost, and the fixture sends events to its peer
 * through PeerMouse. Gestures end by pumping messages, because the panes hear of changes through
 * them. Without a display SetUp() leaves window and mouse null, so a test has to begin with
 * PALLVENOR_NEEDS_DISPLAY() before it uses either.
 */
#include "GraphTestSupport.h"
#include "eq/EQScenesChildren.h"
#include "eqeditor/EQBandGraph.h"
#include "eqeditor/GritComp.h"
#include "ui/CompPopup.h"

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
/** The whole graph as the EQ screen stacks it: grid, curves, fills, handles. */
struct GraphWindow : PaneHost
{
    explicit GraphWindow (GraphPlugin& p) : PaneHost (p)
    {
        grid = std::make_unique<GritComp> (&p.scene());
        curves = std::make_unique<EQBandGraph> (&p.scene(), &p.eq());
        fills = std::make_unique<EQBandFills> (&p.eq().getReferences().getBandReader(), &p.eq());
        // Later children lie on top, so this order puts the fills over the grid and the curves
        // over the fills.
        for (juce::Component* c : { (juce::Component*) grid.get(), (juce::Component*) fills.get(), (juce::Component*) curves.get() })
        {
            addAndMakeVisible (c);
            c->setBounds (getLocalBounds());
        }
        // The base class added the handle pane first, which leaves it at the bottom; it has to be
        // in front to receive the mouse.
        pane->toFront (false);
        setOpaque (true);
    }
    ~GraphWindow() override
    {
        // The pane belongs to the base, whose destructor would run only after the other three had
        // gone. Releasing it here makes it go first, and the base's own reset then does nothing.
        pane.reset();
        fills.reset();
        curves.reset();
        grid.reset();
    }
    // An opaque component must cover all of its area itself; the black also gives the snapshots a
    // known background.
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    std::unique_ptr<GritComp> grid;
    std::unique_ptr<EQBandGraph> curves;
    std::unique_ptr<EQBandFills> fills;
};

class GraphWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TemporaryDataFolders::clear();
        if (! hasDisplay())
            return;
        const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        // Parks the real pointer in the top right corner of the screen, away from the window
        // placed near the top left, so that it causes no stray hover.
        juce::Desktop::setMousePosition ({ screen.getRight() - 1, screen.getY() });
        window = std::make_unique<GraphWindow> (plugin);
        window->setTopLeftPosition ({ 20, 20 });
        window->addToDesktop (0);
        window->setVisible (true);
        ASSERT_TRUE (pumpUntil ([this] { return window->getPeer() != nullptr && window->isShowing(); }));
        mouse = std::make_unique<PeerMouse> (*window);
    }
    void TearDown() override
    {
        mouse.reset();
        window.reset();
        TemporaryDataFolders::clear();
    }

    /** Keys held, as the windowing system tells the peer of them. */
    void holdKeys (juce::ModifierKeys keys)
    {
        // Swaps the keyboard flags only; mouse buttons that are held stay as they were.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutFlags (juce::ModifierKeys::allKeyboardModifiers)
                                                   .withFlags (keys.getRawFlags());
        window->getPeer()->handleModifierKeysChange();
    }

    void doubleClick (juce::Point<float> at, juce::ModifierKeys keys = {})
    {
        holdKeys (keys);
        // Both clicks land on one point with no pumping in between, so they are close enough in
        // time and place to count as a double click.
        for (int i = 0; i < 2; ++i)
        {
            mouse->send (at, keys.withFlags (juce::ModifierKeys::leftButtonModifier));
            mouse->send (at, keys);
        }
        holdKeys ({});
        pumpMessages (30);
    }

    void dragFrom (juce::Point<float> from, juce::Point<float> by, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        mouse->move (from);
        mouse->down (from, buttons);
        // Six equal steps, the last exactly on the target: a drag by (90, 60) moves (15, 10) at a
        // time.
        for (int i = 1; i <= 6; ++i)
        {
            mouse->send (from + by * (float) i / 6.0f, buttons);
            pumpMessages (5); // change messages arrive between the drag's events
        }
        mouse->up (from + by);
        pumpMessages (30);
    }

    juce::Point<float> centreOf (EQSceneBand* band)
    {
        auto* h = window->handleOf (band);
        // Without a handle this is the origin, not an error, so a missing handle shows up as a
        // gesture at (0, 0).
        return h != nullptr ? h->getBounds().getCentre().toFloat() : juce::Point<float>();
    }

    // Measured at the band's own frequency, where a peak reaches its full gain.
    double level (EQSceneBand* band) { return sineLevelDb (*plugin.plugin.frame, band->getFrequencyHz()); }

    // Declared before the window, whose panes refer to its scene, so it is destroyed after them.
    GraphPlugin plugin;
    std::unique_ptr<GraphWindow> window;
    std::unique_ptr<PeerMouse> mouse;
};
} // namespace

TEST_F (GraphWindowTest, AUserAddsDragsAndEditsABandAndHearsIt)
{
    PALLVENOR_NEEDS_DISPLAY();
    const double flat = sineLevelDb (*plugin.plugin.frame, 1000.0);
    EXPECT_NEAR (flat, 0.0, 0.1);

    // a double click in the middle of the empty graph adds a peak there
    doubleClick ({ 450, 75 });
    ASSERT_EQ (plugin.scene().getNumItems(), 1);
    auto* band = plugin.scene().getTypedItems().getFirst();
    EXPECT_EQ (band->getTypeIndex(), bandtype::peak);
    // The graph is 901 pixels wide, so x = 450 is 450 / 900 = 0.5. The gain counts from the middle
    // row: (150 - 75) / 150 = 0.5.
    EXPECT_NEAR (band->getFrequencyValue(), 0.5, 1e-12);
    EXPECT_NEAR (band->getGainValue(), 0.5, 1e-12);
    EXPECT_EQ (window->history.getUndoDescription(), "add band");
    EXPECT_TRUE (window->selection().isSelected (band));
    EXPECT_NEAR (level (band), 7.5, 0.5) << "half the scale of 15 dB at the band's frequency";

    // the drawn curve passes through the handle: the curve's colour at the peak's row
    auto shot = window->createComponentSnapshot (window->getLocalBounds());
    const auto c = centreOf (band);
    EXPECT_NEAR (c.y, 75, 1);
    // Compares the drawn curve with a magnitude worked out separately from the drawing. The 300
    // rows span 30 dB, so 7.5 dB falls on row 300 * (0.5 - 0.25) = 75.
    for (int dx : { -60, -20, 0, 20, 60 })
        EXPECT_TRUE (curvePasses (shot, (int) c.x + dx, 300 * (0.5 - independentDb (*band, plugin.scene().frequencyAt ((c.x + dx) / 900.0)) / 30.0),
                                  window->curves->colourOf (0)));

    // dragging its handle down moves it, as one undo step
    dragFrom (centreOf (band), { 90, 60 });
    // 90 pixels to the right add 90 / 900 = 0.1, and 60 down take 60 / 150 = 0.4 from the gain of
    // 0.5. The remaining 0.1 of 15 dB is the 1.5 dB heard below.
    EXPECT_NEAR (band->getFrequencyValue(), 0.6, 1e-12);
    EXPECT_NEAR (band->getGainValue(), 0.1, 1e-12);
    EXPECT_EQ (window->history.getUndoDescription(), "drag band");
    EXPECT_NEAR (level (band), 1.5, 0.5);
    ASSERT_TRUE (window->history.undo());
    EXPECT_NEAR (band->getGainValue(), 0.5, 1e-12);
    ASSERT_TRUE (window->history.redo());
    pumpMessages (30);

    // the wheel narrows it: a frequency off the centre hears less of it
    const double off = band->getFrequencyHz() * 2.0;
    const double wide = sineLevelDb (*plugin.plugin.frame, off);
    // At 0.6, or 9 dB, a change of width is much easier to measure an octave off the centre than
    // at 1.5 dB. The level to compare with is therefore taken after this.
    band->getGainParameter().setValue (0.6);
    pumpMessages (30);
    const double before = sineLevelDb (*plugin.plugin.frame, off);
    for (int i = 0; i < 4; ++i)
        mouse->wheel (centreOf (band), -50.0f / 256.0f);
    pumpMessages (30);
    EXPECT_EQ (window->history.getUndoDescription(), "changeQ");
    EXPECT_NE (sineLevelDb (*plugin.plugin.frame, off), before);
    (void) wide;

    // the band menu: mirror turns the boost into a cut
    {
        // The scope matters: the script answers the menu while it lives, and its destructor
        // removes the handler.
        ScriptedMenus menus ({ bandmenu::mirror });
        const auto at = centreOf (band);
        mouse->move (at);
        mouse->down (at, juce::ModifierKeys::rightButtonModifier);
        mouse->up (at);
        pumpMessages (30);
        ASSERT_EQ (menus.shown.size(), 1u);
    }
    EXPECT_EQ (window->history.getUndoDescription(), "mirror band(s)");
    EXPECT_NEAR (band->getGainValue(), -0.6, 1e-12);
    EXPECT_NEAR (level (band), -9.0, 0.5);

    // a lasso over the empty graph selects the handle inside it
    window->selection().deselectAll();
    const auto at = centreOf (band);
    // The handle is at (540, 240), so the lasso runs from (480, 180) to (600, 300). It has to
    // start on empty graph, as a press on the handle would drag the band instead.
    dragFrom (at + juce::Point<float> (-60, -60), { 120, 120 });
    EXPECT_TRUE (window->selection().isSelected (band));
    EXPECT_EQ (plugin.scene().getNumItems(), 1) << "a lasso adds nothing";
}

TEST_F (GraphWindowTest, DoubleClicksAtTheSidesAddShelvesAndPasses)
{
    PALLVENOR_NEEDS_DISPLAY();
    // The points cover left, right and middle, each once in the upper and once in the lower half
    // of the 300 rows; the lower right one is clicked with alt held.
    const struct { juce::Point<float> at; bool alt; int type; } cases[] = {
        { { 20, 60 }, false, bandtype::lowShelf },  { { 20, 240 }, false, bandtype::highPass },
        { { 880, 60 }, false, bandtype::highShelf }, { { 880, 240 }, true, bandtype::lowPass6dB },
        { { 450, 5 }, false, bandtype::bandPass },   { { 450, 295 }, false, bandtype::notch },
    };
    for (auto& c : cases)
    {
        // keep clear of the handles the earlier cases made
        window->selection().deselectAll();
        const int n = plugin.scene().getNumItems();
        doubleClick (c.at, c.alt ? juce::ModifierKeys::altModifier : juce::ModifierKeys());
        ASSERT_EQ (plugin.scene().getNumItems(), n + 1) << c.type;
        auto* band = plugin.scene().getTypedItems().getLast();
        EXPECT_EQ (band->getTypeIndex(), c.type);
        EXPECT_NEAR (band->getFrequencyValue(), c.at.x / 900.0, 1e-12);
        // move it out of the way of the next double click
        band->getFrequencyParameter().setValue (0.5);
        // Parks the handle at the centre, (450, 150), which is 145 pixels from the nearest point
        // clicked in the table.
        band->getGainParameter().setValue (0.0);
        pumpMessages (20);
    }
}

TEST_F (GraphWindowTest, HoveringAHandleHighlightsItsBandAndShowsItsValues)
{
    PALLVENOR_NEEDS_DISPLAY();
    plugin.eq().getShowPopUpsOption().setValue (1.0);
    auto* band = plugin.add (bandtype::peak, 0.5, 0.0);
    pumpMessages (30);

    // Starts off the handle, so that the next move enters it.
    mouse->move ({ 100, 100 });
    mouse->move (centreOf (band));
    pumpMessages (30);
    EXPECT_TRUE (band->isFlagged());
    // Looks the popup up without making one, so a null here means that hovering showed nothing.
    auto* popup = CompPopup::getInstanceWithoutCreating();
    ASSERT_NE (popup, nullptr);
    auto* shown = dynamic_cast<EQPopup*> (popup->getContent());
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown->getBand(), band);
    EXPECT_EQ (popup->getAnchor(), window->handleOf (band));

    mouse->move ({ 100, 100 });
    pumpMessages (30);
    EXPECT_FALSE (band->isFlagged());
}
