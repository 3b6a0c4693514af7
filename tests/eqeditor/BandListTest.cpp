/*
 * Checks the band list's rows: their layout, the buttons and text entry in a row, and reordering
 * by button or by drag. The fixture fills a scene with three bands; RowsWindow lays out their rows
 * by hand for single-row actions, while BandListWindow uses the real list component for dragging.
 * Actions go in through the mouse or the peer, and results are read from the scene's item order,
 * its processing order, the window's history and the measured sine level. The processing order is
 * the list read backwards, which the reordering tests rely on.
 */
#include "GraphTestSupport.h"
#include "eqeditor/EQBandListGUI.h"
#include "eqeditor/EQEditorsInstall.h"
#include "ui/IconButton.h"
#include "ui/ListComp.h"
#include "ui/DragTestSupport.h"
#include "ui/UiTestSupport.h"

#include <algorithm>
#include <memory>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
/** Rows of the scene's bands side by side, as the band list shows them, with the editor's
    history and lock. */
struct RowsWindow : EditorHost
{
    RowsWindow (EQScene& s, int rowWidth, int rowHeight) : scene (s), w (rowWidth), h (rowHeight)
    {
        rebuild();
    }
    // The rows go first, while the history and lock of the base are still there.
    ~RowsWindow() override { rows.clear(); }

    // Makes the rows afresh in the scene's present order. It does not follow the scene by itself,
    // so after a move the old rows keep their places until a test calls this again.
    void rebuild()
    {
        rows.clear();
        for (int i = 0; i < scene.getNumItems(); ++i)
        {
            auto* band = dynamic_cast<EQSceneBand*> (scene.getItem (i));
            // The unique_ptr owns the new component until its type has been checked; after
            // release() the OwnedArray takes it over and deletes it on the next clear().
            std::unique_ptr<juce::Component> row (band->createItemComponent());
            auto* listRow = dynamic_cast<EQBandListGUI*> (row.get());
            EXPECT_NE (listRow, nullptr);
            row.release();
            rows.add (listRow);
            addAndMakeVisible (listRow);
            listRow->setBounds (i * w, 0, w, h);
        }
        // At least one row's width is kept, so an empty scene does not give a window of zero
        // width. Three bands at 240 pixels make 720.
        setSize (juce::jmax (1, scene.getNumItems()) * w, h);
    }

    // Looks a row up by its band and not by position, so it still finds the right one when the
    // scene's order has changed since the last rebuild. Returns null for a band without a row.
    EQBandListGUI* rowOf (EQSceneBand* band)
    {
        for (auto* r : rows)
            if (r->getBand() == band)
                return r;
        return nullptr;
    }

    EQScene& scene;
    const int w, h;
    juce::OwnedArray<EQBandListGUI> rows;
};

// Holds a plugin with three bands at different positions, and a RowsWindow with its mouse once
// open() has run. Rows act on the same scene that the tests inspect.
class BandListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TemporaryDataFolders::clear();
        // Runs before any band or row is made, as rebuild() expects the bands to hand out
        // EQBandListGUI components.
        installEQEditors();
        // The positions are 0.3, 0.5 and 0.7, so the bands differ in frequency but share their
        // gain.
        for (int i = 0; i < 3; ++i)
            bands.add (plugin.add (bandtype::peak, 0.3 + 0.2 * i, 0.2));
    }
    void TearDown() override
    {
        // Mouse, then window, then folders: the mouse was made from the window, and the rows in it
        // refer to bands of the plugin.
        mouse.reset();
        window.reset();
        TemporaryDataFolders::clear();
    }

    void open (int w = 240, int h = 144)
    {
        // The rows are built even without a display. In that case the function returns early and
        // mouse stays null, so tests that click need the display check first.
        window = std::make_unique<RowsWindow> (plugin.scene(), w, h);
        if (! hasDisplay())
            return;
        const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        juce::Desktop::setMousePosition ({ screen.getRight() - 1, screen.getY() });
        window->setTopLeftPosition ({ 20, 20 });
        window->addToDesktop (0);
        window->setVisible (true);
        ASSERT_TRUE (pumpUntil ([this] { return window->getPeer() != nullptr && window->isShowing(); }));
        mouse = std::make_unique<PeerMouse> (*window);
        pumpMessages (30);
    }

    juce::Point<float> centreIn (juce::Component& c)
    {
        return window->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    }

    void click (juce::Component& c)
    {
        const auto at = centreIn (c);
        mouse->move (at);
        mouse->down (at);
        mouse->up (at);
        pumpMessages (30);
    }

    // Reads the order from the scene and not from the rows, so it shows what an action did to the
    // data even when the rows have not been rebuilt.
    juce::Array<EQSceneBand*> listOrder()
    {
        juce::Array<EQSceneBand*> out;
        for (int i = 0; i < plugin.scene().getNumItems(); ++i)
            out.add (dynamic_cast<EQSceneBand*> (plugin.scene().getItem (i)));
        return out;
    }

    GraphPlugin plugin;
    juce::Array<EQSceneBand*> bands;
    std::unique_ptr<RowsWindow> window;
    std::unique_ptr<PeerMouse> mouse;
};
} // namespace

// A height of 60 gives six lines of r = 10. The last cell of a divided line takes what integer
// division leaves over: at width 203 the fifths are 40 and the last is 43, the thirds are 67 and
// the last is 69. At width 7 the name shrinks to 0 and the delete button starts at 10, outside the
// row.
TEST_F (BandListTest, LayoutFollowsTheSixLinesOfTheRow)
{
    EQBandListGUI row (*bands[0]);

    for (int w : { 200, 203, 7 })
    {
        SCOPED_TRACE (w);
        row.setSize (w, 60);
        const int r = 10;
        // A missing child records a failure and gives an empty rectangle, so the remaining cells
        // are still compared.
        auto at = [&] (const char* id) {
            auto* c = row.findChildWithID (id);
            EXPECT_NE (c, nullptr) << id;
            return c != nullptr ? c->getBounds() : juce::Rectangle<int>();
        };
        using R = juce::Rectangle<int>;
        EXPECT_EQ (at ("EQBandMovePrev"), R (0, 0, 5, r));
        EXPECT_EQ (at ("EQBandMoveNext"), R (5, 0, 5, r));
        EXPECT_EQ (row.getNameLabel().getBounds(), R (r, 0, std::max (0, w - 2 * r), r));
        EXPECT_EQ (at ("EQBandClearButton"), R (r + std::max (0, w - 2 * r), 0, r, r));
        EXPECT_EQ (at ("EQBandMuteButton"), R (0, r, w / 5, r));
        EXPECT_EQ (at ("BandSolo"), R (w / 5, r, w / 5, r));
        EXPECT_EQ (at ("BandTypeControl"), R (2 * (w / 5), r, w / 5, r));
        EXPECT_EQ (at ("BandChannel"), R (3 * (w / 5), r, w / 5, r));
        EXPECT_EQ (at ("LinearPhaseSwitch"), R (4 * (w / 5), r, w - 4 * (w / 5), r));
        EXPECT_EQ (at ("BandFrequency"), R (0, 2 * r, w / 3, r));
        EXPECT_EQ (at ("BandGain"), R (w / 3, 2 * r, w / 3, r));
        EXPECT_EQ (at ("BandWidth"), R (2 * (w / 3), 2 * r, w - 2 * (w / 3), r));
        EXPECT_EQ (at ("DynamicKeySource"), R (2 * (w / 4), 4 * r, w / 4, r));
        EXPECT_EQ (at ("DynamicBypass"), R (3 * (w / 4), 4 * r, w - 3 * (w / 4), r));
        EXPECT_EQ (at ("Attack"), R (0, 5 * r, w / 3, r));
        EXPECT_EQ (at ("Release"), R (w / 3, 5 * r, w / 3, r));
        EXPECT_EQ (at ("MakeupGain"), R (2 * (w / 3), 5 * r, w - 2 * (w / 3), r));
    }
}

TEST_F (BandListTest, BandsMakeTheirRowsAndEditors)
{
    std::unique_ptr<juce::Component> row (bands[0]->createItemComponent());
    std::unique_ptr<juce::Component> editor (bands[0]->createBandEditor());
    EXPECT_NE (dynamic_cast<EQBandListGUI*> (row.get()), nullptr);
    EXPECT_NE (dynamic_cast<EQBandEditorGUI*> (editor.get()), nullptr);
}

// Unlike the delete button of the band editor, the one in a row ignores the selection. All three
// bands are selected here to show this.
TEST_F (BandListTest, TrashDeletesOnlyTheRowsBandAndUndoBringsItBack)
{
    PALLVENOR_NEEDS_DISPLAY();
    open();
    auto& selection = plugin.scene().getSelection();
    for (auto* b : bands)
        selection.addToSelection (b);
    window->history.clearHistory();

    click (window->rowOf (bands[1])->getDeleteButton());
    EXPECT_EQ (listOrder(), (juce::Array<EQSceneBand*> { bands[0], bands[2] }));
    EXPECT_EQ (plugin.scene().getProcessOrder().size(), 2);
    EXPECT_EQ (window->history.getUndoDescription(), "delete band");

    window->history.undo();
    // The band has to return to the middle of the list as the same object, since the comparison is
    // by pointer and by order.
    EXPECT_EQ (listOrder(), bands);
    EXPECT_EQ (plugin.scene().getProcessOrder().size(), 3);
    EXPECT_FALSE (window->history.canUndo());
}

// Checks a move in three places: the list order, the processing order and the sound. The two bands
// sit at the same frequency and are chosen so that swapping them changes the level.
TEST_F (BandListTest, MoveButtonsReorderTheProcessingAndTheEndsStay)
{
    PALLVENOR_NEEDS_DISPLAY();

    // two stages whose order is heard: a boost, and a cut that acts only above its threshold on its own input
    auto& scene = plugin.scene();
    // Takes item 0 each time because the list shrinks with every removal. The pointers in bands
    // are dropped right after, since those bands are gone from the scene.
    while (scene.getNumItems() > 0)
        plugin.remove (dynamic_cast<EQSceneBand*> (scene.getItem (0)));
    bands.clear();
    auto* boost = plugin.add (bandtype::peak, 0.5, 0.8);  // +12 dB
    auto* cut = plugin.add (bandtype::peak, 0.5, -0.8);   // -12 dB, dynamic
    cut->updateDetectorBand (false);
    cut->getRatioParameter().setValue (1.0);
    cut->getDetector().getThresholdParameter().setValue (-6.0);
    bands.addArray ({ boost, cut });
    open();

    // the road runs the list from its last band to its first
    auto reversed = [] (juce::Array<EQSceneBand*> a) {
        std::reverse (a.begin(), a.end());
        return a;
    };
    ASSERT_EQ (scene.getProcessOrder(), reversed (listOrder()));
    const double hz = boost->getFrequencyHz();
    const double before = sineLevelDb (*plugin.plugin.frame, hz);
    window->history.clearHistory();

    // Before the click the list is boost, cut, so the cut is processed first and hears the plain
    // input. Afterwards the boost comes first and the cut's detector gets a signal about 12 dB
    // louder, measured against its threshold of -6.
    click (window->rowOf (boost)->getMoveNextButton());
    EXPECT_EQ (listOrder(), (juce::Array<EQSceneBand*> { cut, boost }));
    EXPECT_EQ (scene.getProcessOrder(), reversed (listOrder()));
    EXPECT_EQ (window->history.getUndoDescription(), "move band");

    // the cut now hears the other side of the boost: the level moves by several dB
    const double after = sineLevelDb (*plugin.plugin.frame, hz);
    EXPECT_GT (std::abs (after - before), 3.0) << before << " " << after;

    window->history.undo();
    EXPECT_EQ (listOrder(), (juce::Array<EQSceneBand*> { boost, cut }));
    EXPECT_EQ (scene.getProcessOrder(), reversed (listOrder()));
    EXPECT_NEAR (sineLevelDb (*plugin.plugin.frame, hz), before, 0.3);

    // the first row's previous and the last row's next change nothing
    window->rebuild();
    window->history.clearHistory();
    click (window->rowOf (boost)->getMovePreviousButton());
    click (window->rowOf (cut)->getMoveNextButton());
    EXPECT_EQ (listOrder(), (juce::Array<EQSceneBand*> { boost, cut }));
    EXPECT_FALSE (window->history.canUndo());

    // Moving the cut back by one gives the same order as moving the boost forward did, so the
    // level must match the one measured after that first move.
    click (window->rowOf (cut)->getMovePreviousButton());
    EXPECT_EQ (listOrder(), (juce::Array<EQSceneBand*> { cut, boost }));
    EXPECT_NEAR (sineLevelDb (*plugin.plugin.frame, hz), after, 0.3);
}

// Types through the window's peer, as a user would, and looks at the parameter afterwards. Text
// that gives no finite number must leave the value alone and add no undo step.
TEST_F (BandListTest, TypedTextEditsAValueInPlaceAndHostileTextKeepsIt)
{
    PALLVENOR_NEEDS_DISPLAY();
    open();
    auto* row = window->rowOf (bands[0]);
    auto* slider = dynamic_cast<ParameterSlider*> (row->findChildWithID ("MakeupGain"));
    ASSERT_NE (slider, nullptr);
    auto& range = bands[0]->getRangeParameter();
    // Starts from a value other than the 0.0 that bands[1] is expected to have, so a fall back to
    // zero would be noticed. The history is cleared after this set.
    range.setValue (2.5);
    pumpMessages (30);
    window->history.clearHistory();

    // Two quick clicks open the slider's text field. Selecting its text first makes the typed
    // characters replace the old value. Returns false if no field opens or if it does not close
    // after the return key, which the callers assert on.
    auto type = [&] (const juce::String& text) {
        const auto at = centreIn (*slider);
        mouse->move (at);
        for (int i = 0; i < 2; ++i)
        {
            mouse->down (at);
            mouse->up (at);
        }
        pumpMessages (30);
        auto* editor = slider->getCurrentTextEditor();
        if (editor == nullptr)
            return false;
        editor->selectAll();
        auto& peer = *window->getPeer();
        for (auto ch : text)
            peer.handleKeyPress (juce::KeyPress ((int) ch, {}, ch));
        peer.handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        return pumpUntil ([&] { return slider->getCurrentTextEditor() == nullptr; });
    };

    // Beyond plain words, the list has values that parse as numbers but are not finite: 1e400 and
    // -1e999 exceed the largest double, about 1.8e308.
    for (const juce::String hostile : { "nan", "inf", "-1e999", "abc", "", "--1", "1e400" })
    {
        SCOPED_TRACE (hostile);
        ASSERT_TRUE (type (hostile));
        EXPECT_DOUBLE_EQ (range.getValue(), 2.5);
    }
    EXPECT_FALSE (window->history.canUndo());

    // A valid number by the same route must be stored, which shows that the cases above were
    // refused and not merely never delivered.
    ASSERT_TRUE (type ("-7.25"));
    EXPECT_DOUBLE_EQ (range.getValue(), -7.25);
    window->history.undo();
    EXPECT_DOUBLE_EQ (range.getValue(), 2.5);
    EXPECT_DOUBLE_EQ (bands[1]->getRangeParameter().getValue(), 0.0) << "a row edits its own band only";
}

// The row learns of a parameter change through messages, so each check waits for a pump. The ratio
// goes up and down again to show that the chooser follows both ways.
TEST_F (BandListTest, KeySourceIsEnabledOnlyForADynamicBandAtTheNextChange)
{
    EQBandListGUI row (*bands[0]);
    EXPECT_FALSE (row.getChooser().isEnabled());
    bands[0]->getRatioParameter().setValue (0.5);
    pumpMessages (30);
    EXPECT_TRUE (row.getChooser().isEnabled());
    bands[0]->getRatioParameter().setValue (0.0);
    pumpMessages (30);
    EXPECT_FALSE (row.getChooser().isEnabled());
}

TEST_F (BandListTest, RowOutlineIsStrokedFiveWideInTheElementsColour)
{
    plugin.eq().setColour (juce::Colours::red);
    EQBandListGUI row (*bands[0]);
    row.setSize (240, 144);
    // A stroke 5 wide centred on the edge reaches 2.5 pixels inwards. Row 1 is therefore fully
    // covered, and row 6 lies well clear of it.
    const auto image = paintedImage (row);
    // half the stroke lies inside the edge: two pixels at the top, nothing red five rows further in
    const auto edge = image.getPixelAt (120, 1);
    EXPECT_GT (edge.getRed(), edge.getGreen() + 10) << edge.toDisplayString (true);
    const auto inside = image.getPixelAt (120, 6);
    EXPECT_FALSE (inside.getRed() > inside.getGreen() + 10 && inside.getAlpha() > 0) << inside.toDisplayString (true);
}

namespace
{
/** The band list as the EQ screen shows it: the scene's bands as rows from left to right in a
    window that carries drags, with the editor's history and lock. */
struct BandListWindow : EditorHost, AudioDragAndDropContainer
{
    explicit BandListWindow (EQScene& scene)
    {
        // The row extent is set before the width is read, because the list's width follows from
        // its rows. The second setBounds keeps that width and changes just the height.
        list = std::make_unique<ListComp> (&scene, ListComp::horizontal);
        list->setRowExtent (240);
        addAndMakeVisible (*list);
        list->setBounds (0, 0, list->getWidth(), 144);
        setSize (juce::jmax (240, list->getWidth()), 144);
    }
    // The list goes while the history, the lock and the drag container are still alive.
    ~BandListWindow() override { list.reset(); }

    EQBandListGUI& row (int index)
    {
        auto* r = dynamic_cast<EQBandListGUI*> (list->getRow (index));
        EXPECT_NE (r, nullptr) << "no row " << index;
        return *r;
    }

    std::unique_ptr<ListComp> list;
};
} // namespace

// Drags the first row behind the last and expects the same kind of change that the move buttons
// make, as a single step. It uses its own window, so the fixture's window and mouse stay unset.
TEST_F (BandListTest, DraggingARowReordersTheBandsAndTheirProcessingAsOneUndoStep)
{
    PALLVENOR_NEEDS_DISPLAY();

    // two stages whose order is heard, and a third band that stays where it is
    auto& scene = plugin.scene();
    auto* boost = bands[0];
    auto* cut = bands[1];
    boost->getGainParameter().setValue (0.8);
    boost->getFrequencyParameter().setValue (0.5);
    cut->getGainParameter().setValue (-0.8);
    cut->getFrequencyParameter().setValue (0.5);
    cut->updateDetectorBand (false);
    cut->getRatioParameter().setValue (1.0);
    cut->getDetector().getThresholdParameter().setValue (-6.0);
    // With a gain of zero the third band does not colour the sound, so the change in level comes
    // from the order of the other two.
    bands[2]->getGainParameter().setValue (0.0);

    BandListWindow listWindow (scene);
    DesktopContainer desk (listWindow, listWindow.getWidth(), listWindow.getHeight());
    ASSERT_EQ (listWindow.list->getNumShownItems(), 3);

    const double hz = boost->getFrequencyHz();
    const double before = sineLevelDb (*plugin.plugin.frame, hz);

    // the boost's row, by its name, onto the lower half of the last row: it goes after that band
    auto& target = listWindow.row (2);
    // Rows report their drop zone in their own coordinates, while the pointer works in the
    // window's, hence the conversion.
    const auto to = listWindow.getLocalPoint (&target, target.getDropAfterZone().bounds.getCentre()).toFloat();
    desk.pressAndMove (desk.centreOf (listWindow.row (0).getNameLabel()), to);
    // Checked while the button is still down, because interest in a drag lasts only until the
    // drop.
    EXPECT_TRUE (target.isInterested());
    desk.release (to);
    EXPECT_TRUE (dragEnds (listWindow));

    // The list goes from boost, cut, third to cut, third, boost. Read backwards, the boost now
    // runs first and the cut last, so the cut's detector hears the boosted signal.
    EXPECT_EQ (listOrder(), (juce::Array<EQSceneBand*> { cut, bands[2], boost }));
    auto roadOrder = scene.getProcessOrder();
    EXPECT_EQ (roadOrder, (juce::Array<EQSceneBand*> { boost, bands[2], cut })) << "the road runs the list from its end";
    const double after = sineLevelDb (*plugin.plugin.frame, hz);
    EXPECT_GT (std::abs (after - before), 3.0) << before << " " << after;

    // One undo must restore list, processing order and level together; the level is measured again
    // because the list order alone would not show the processing.
    ASSERT_TRUE (listWindow.history.undo());
    EXPECT_EQ (listOrder(), bands);
    EXPECT_FALSE (listWindow.history.canUndo()) << "one step";
    EXPECT_NEAR (sineLevelDb (*plugin.plugin.frame, hz), before, 0.3);
}
