/*
 * Drives the loop editor, its markers and its regions with simulated mouse gestures and checks the
 * model, the picks reported to listeners, the undo history and the layout. Most tests build a
 * LoopScene and show its editor at 500 x 100. Things are placed with a factor of 499, the last
 * pixel, while mouse positions and drags are divided by 500, so the expected figures differ
 * slightly between the two. Model changes reach the child editors through messages, which have to
 * be pumped before the next gesture takes hold of something that has moved.
 */
#include "TimelineTestSupport.h"

#include "timeline/LoopGUI.h"
#include "ui/TarvilLook.h"

#include <cmath>
#include <vector>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
// Remembers what the loop reports, in order of arrival. Range and position picks share lastSender,
// so it belongs to whichever of them came last.
struct Picks : Loop::Listener
{
    void rangePicked (double start, double end, juce::Component* sender) override
    {
        ranges.push_back ({ start, end });
        lastSender = sender;
    }

    void positionPicked (double position, juce::Component* sender) override
    {
        positions.push_back (position);
        lastSender = sender;
    }

    void markerReleased (Marker* marker, const juce::MouseEvent&) override { released.push_back (marker); }

    std::vector<std::pair<double, double>> ranges;
    std::vector<double> positions;
    std::vector<Marker*> released;
    juce::Component* lastSender = nullptr;
};

/** A 4-beat loop with a marker at 0.2 and a region over 0..0.6, in a 500 x 100 editor. */
struct LoopScene
{
    LoopScene()
    {
        // The loop takes its 4 beats from the sequence. The snapping tests rely on that length.
        loop.setLengthSource (&sequence);
        marker = loop.createMarkerAt (0.2);
        marker->setName ("m");
        region = loop.createRegion (0.0, 0.6);
        region->setName ("first");
        loop.addLoopListener (&picks);
        // Comes after the marker and the region, so their editors are there without a message
        // being pumped.
        editor = std::make_unique<LoopGUI> (&loop);
    }

    // picks is destroyed before the loop, so it has to be taken off the loop's list here. The
    // editor, declared last, goes right after this body and still finds its loop alive.
    ~LoopScene() { loop.removeLoopListener (&picks); }

    // Declared before the loop and so destroyed after it, since the loop holds a pointer to it.
    BeatsSequence sequence { 4.0 };
    Loop loop;
    Marker* marker = nullptr;
    Region* region = nullptr;
    Picks picks;
    std::unique_ptr<LoopGUI> editor;
};

juce::Point<float> at (float x, float y)
{
    return { x, y };
}
} // namespace

TEST (LoopEditor, BuildsOneEditorPerMarkerAndRegionAndPlacesThem)
{
    LoopScene scene;
    scene.editor->setSize (500, 100);

    ASSERT_EQ (scene.editor->getNumMarkerEditors(), 1);
    ASSERT_EQ (scene.editor->getNumRegionEditors(), 1);
    EXPECT_EQ (scene.loop.getEditor(), scene.editor.get());

    // round (499 * 0.2) = 100
    EXPECT_EQ (scene.editor->getMarkerEditor (0)->getBounds(), juce::Rectangle<int> (100, 0, 10, 100));
    auto* regionEditor = scene.editor->getRegionEditor (0);
    // The end is at pixel round (499 x 0.6) = 299, and that pixel belongs to the region, which
    // makes it 300 wide.
    EXPECT_EQ (regionEditor->getBounds(), juce::Rectangle<int> (0, 0, 300, 100));
    EXPECT_TRUE (regionEditor->isFirst);
    // the start marker's line on its left edge, the end marker's (round (499 * 0.6) = 299) on its right
    EXPECT_EQ (regionEditor->getStartMarkerEditor().getBounds(), juce::Rectangle<int> (0, 0, 10, 100));
    // The editor is 10 wide and ends with pixel 299, so its left edge is at 290.
    EXPECT_EQ (regionEditor->getEndMarkerEditor().getBounds(), juce::Rectangle<int> (290, 0, 10, 100));
    // The region's marker editors are children of the loop editor, so their bounds count from its
    // left edge and not from the region's.
    EXPECT_EQ (regionEditor->getStartMarkerEditor().getParentComponent(), scene.editor.get());

    scene.editor.reset();
    EXPECT_EQ (scene.loop.getEditor(), nullptr) << "the loop's link to its editor is cleared";
}

TEST (LoopEditor, ARightDragOverARegionPicksTheRangeForTheLoopsListeners)
{
    PALLVENOR_NEEDS_DISPLAY();
    LoopScene scene;
    EditorOnDesktop desk (*scene.editor, 500, 100);

    desk.drag (at (150, 5), at (50, 5), juce::ModifierKeys::rightButtonModifier);
    ASSERT_EQ (scene.picks.ranges.size(), 1u);
    // Dragged from right to left, yet start comes before end: 50 / 500 = 0.1 and 150 / 500 = 0.3.
    EXPECT_NEAR (scene.picks.ranges[0].first, 0.1, 1e-6);
    EXPECT_NEAR (scene.picks.ranges[0].second, 0.3, 1e-6);
    // The press lands on the region's editor, but the sender reported is the loop editor.
    EXPECT_EQ (scene.picks.lastSender, scene.editor.get());
    EXPECT_FALSE (scene.editor->isRangeActive());
    EXPECT_FLOAT_EQ (scene.region->getStart(), 0.0f) << "a right drag does not move the region";
}

TEST (LoopEditor, APickedRangeIsCutToTheLoop)
{
    PALLVENOR_NEEDS_DISPLAY();
    LoopScene scene;
    EditorOnDesktop desk (*scene.editor, 500, 100);

    // The pixels dragged from and to, and the range that should be reported.
    struct Case
    {
        float from, to;
        double start, end;
    };

    // 700 / 500 = 1.4 is cut to 1 and -100 / 500 = -0.2 to 0. The last case, 0.4 to 0.44, lies
    // inside and shows that a picked range is not snapped to the quarter beats.
    for (const auto& c : { Case { 250, 700, 0.5, 1.0 }, Case { 250, -100, 0.0, 0.5 }, Case { 200, 220, 0.4, 0.44 } })
    {
        scene.picks.ranges.clear();
        desk.drag (at (c.from, 5), at (c.to, 5), juce::ModifierKeys::rightButtonModifier);
        ASSERT_EQ (scene.picks.ranges.size(), 1u) << c.from << " to " << c.to;
        EXPECT_NEAR (scene.picks.ranges[0].first, c.start, 1e-6) << c.from << " to " << c.to;
        EXPECT_NEAR (scene.picks.ranges[0].second, c.end, 1e-6) << c.from << " to " << c.to;
    }

    // a right click that does not move picks nothing
    scene.picks.ranges.clear();
    // Without movement there is no range at all, not one of length 0.
    desk.click (at (250, 5), juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (scene.picks.ranges.empty());
}

TEST (LoopEditor, TheRangeIsDrawnWhileItIsDragged)
{
    PALLVENOR_NEEDS_DISPLAY();
    LoopScene scene;
    EditorOnDesktop desk (*scene.editor, 500, 100);

    desk.press (at (250, 5), juce::ModifierKeys::rightButtonModifier);
    desk.moveTo (at (200, 5), juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (scene.editor->isRangeActive());
    // The range is put in order while dragging as well, although the mouse went from 250 down to
    // 200.
    EXPECT_EQ (scene.editor->getRangeInPixels(), juce::Range<int> (200, 250));

    const auto image = scene.editor->createComponentSnapshot (scene.editor->getLocalBounds());
    EXPECT_TRUE (closeTo (image.getPixelAt (200, 50), juce::Colours::white));
    // The end of the range is exclusive, so its last column is 249. Both edges are white, while
    // column 225 between them is not.
    EXPECT_TRUE (closeTo (image.getPixelAt (249, 50), juce::Colours::white));
    EXPECT_FALSE (closeTo (image.getPixelAt (225, 50), juce::Colours::white));
    // Ends the gesture, so the button is not still held when the scene is taken down.
    desk.release (at (200, 5));
}

TEST (LoopEditor, ADoubleClickOnAMarkerPicksThePositionUnderTheMouse)
{
    PALLVENOR_NEEDS_DISPLAY();
    LoopScene scene;
    EditorOnDesktop desk (*scene.editor, 500, 100);

    // measured across the loop editor, not inside the 10-pixel marker editor
    desk.doubleClick (at (105, 50));
    ASSERT_EQ (scene.picks.positions.size(), 1u);
    // 105 / 500 = 0.21. Measured inside the marker's editor, which starts at x = 100, it would
    // have been 5 / 10 = 0.5.
    EXPECT_NEAR (scene.picks.positions[0], 0.21, 1e-6);
    // The marker stays where it was: a double click reports a position and does not move anything.
    EXPECT_DOUBLE_EQ (scene.marker->getPosition(), 0.2);
}

TEST (LoopEditor, OnlyTheTopStripOfTheFirstRegionAndTheBottomStripOfOthersTakeTheMouse)
{
    LoopScene scene;
    // The second argument is the length, so this region covers 0.7 to 0.9, and x = 400 below falls
    // inside it.
    auto* second = scene.loop.createRegion (0.7, 0.2);
    scene.editor->setSize (500, 100);
    scene.editor->setVisible (true);
    // Called directly instead of waiting for the loop's change message.
    scene.editor->rebuild();
    ASSERT_EQ (scene.editor->getNumRegionEditors(), 2);
    auto* first = scene.editor->getRegionEditor (0);
    auto* other = scene.editor->getRegionEditor (1);
    ASSERT_EQ (other->getRegion(), second);

    EXPECT_EQ (scene.editor->getComponentAt (150, 5), first);
    EXPECT_EQ (scene.editor->getComponentAt (150, 9), first);
    // The strip is 10 pixels deep: y = 9 still belongs to it and y = 10 does not.
    EXPECT_NE (scene.editor->getComponentAt (150, 10), first);
    // Nothing takes the mouse here, not even the loop editor itself, so a click passes through to
    // whatever lies behind.
    EXPECT_EQ (scene.editor->getComponentAt (150, 95), nullptr);
    EXPECT_EQ (scene.editor->getComponentAt (400, 95), other);
    EXPECT_EQ (scene.editor->getComponentAt (400, 90), nullptr);
    EXPECT_EQ (scene.editor->getComponentAt (400, 5), nullptr);
    // The marker is inside the first region but takes the mouse at mid-height, where the region
    // does not.
    EXPECT_EQ (scene.editor->getComponentAt (105, 50), scene.editor->getMarkerEditor (0));
}

TEST (LoopEditor, DraggingARegionKeepsItsLengthAndOneUndoPutsItBack)
{
    PALLVENOR_NEEDS_DISPLAY();
    LoopScene scene;
    EditorOnDesktop desk (*scene.editor, 500, 100);

    desk.drag (at (150, 5), at (200, 5));
    EXPECT_NEAR (scene.region->getStart(), 0.1, 1e-6);
    EXPECT_NEAR (scene.region->getLength(), 0.6, 1e-6);
    // The region's editor has to move before the second drag, which takes hold of it at its new
    // place.
    pumpMessages (50);
    // round (499 x 0.1) = 50.
    EXPECT_EQ (scene.editor->getRegionEditor (0)->getX(), 50);

    // far right: it stops at the end of the loop, still as long
    desk.drag (at (200, 5), at (480, 5));
    // 280 pixels ask for 0.1 + 0.56 = 0.66. With a length of 0.6 the start can be at most 0.4.
    EXPECT_NEAR (scene.region->getStart(), 0.4, 1e-6);
    EXPECT_NEAR (scene.region->getLength(), 0.6, 1e-6);

    EXPECT_EQ (desk.history().getUndoDescription(), "region change");
    // Each drag is a step of its own: the first undo leads back to 0.1, the second to 0.
    ASSERT_TRUE (desk.history().undo());
    EXPECT_NEAR (scene.region->getStart(), 0.1, 1e-6);
    EXPECT_NEAR (scene.region->getLength(), 0.6, 1e-6);
    ASSERT_TRUE (desk.history().undo());
    EXPECT_NEAR (scene.region->getStart(), 0.0, 1e-6);
    EXPECT_NEAR (scene.region->getLength(), 0.6, 1e-6);
    EXPECT_EQ (scene.region->getName(), "first") << "undo keeps the name";
}

TEST (LoopEditor, ADisabledRegionIsNotDraggedAndHidesItsMarkers)
{
    PALLVENOR_NEEDS_DISPLAY();
    LoopScene scene;
    EditorOnDesktop desk (*scene.editor, 500, 100);

    scene.region->setEnabled (false);
    // The editor learns through a message that its region was disabled.
    pumpMessages (50);
    auto* regionEditor = scene.editor->getRegionEditor (0);
    EXPECT_FALSE (regionEditor->isEnabled());
    EXPECT_FALSE (regionEditor->getStartMarkerEditor().isVisible());
    EXPECT_FALSE (regionEditor->getEndMarkerEditor().isVisible());

    // The same gesture moves an enabled region by 0.1. Here it must neither move it nor leave an
    // undo step.
    desk.drag (at (150, 5), at (200, 5));
    EXPECT_FLOAT_EQ (scene.region->getStart(), 0.0f);
    EXPECT_FALSE (desk.history().canUndo());
}

TEST (LoopEditor, DraggingAMarkerMovesItByThePixelsAndWithTheRightButtonSnapsToTheGrid)
{
    PALLVENOR_NEEDS_DISPLAY();
    LoopScene scene;
    EditorOnDesktop desk (*scene.editor, 500, 100);

    // 32 pixels of 500: 0.2 + 0.064
    desk.drag (at (105, 50), at (137, 50));
    EXPECT_NEAR (scene.marker->getPosition(), 0.264, 1e-9);
    EXPECT_EQ (desk.history().getUndoDescription(), "marker change");
    ASSERT_TRUE (desk.history().undo());
    EXPECT_NEAR (scene.marker->getPosition(), 0.2, 1e-9);
    // Moves the marker's editor back under the mouse. It would otherwise still be near round (499
    // x 0.264) = 132, and the press at 105 would miss it.
    pumpMessages (50);

    // snapped to the quarter beats of 4 beats: 0.264 of the loop is 1.056 beats, the nearest is 1
    desk.drag (at (105, 50), at (137, 50), juce::ModifierKeys::rightButtonModifier);
    // 1 beat of 4 is exactly 0.25.
    EXPECT_DOUBLE_EQ (scene.marker->getPosition(), 0.25);
    ASSERT_TRUE (desk.history().undo());
    EXPECT_NEAR (scene.marker->getPosition(), 0.2, 1e-9) << "undo restores the exact position, unsnapped";

    ASSERT_FALSE (scene.picks.released.empty());
    // The release is reported after a drag too, with the marker that was held.
    EXPECT_EQ (scene.picks.released.back(), scene.marker);
}

TEST (LoopEditor, AClickOnAMarkerAddsAnUndoStepThatChangesNothing)
{
    PALLVENOR_NEEDS_DISPLAY();
    LoopScene scene;
    EditorOnDesktop desk (*scene.editor, 500, 100);

    desk.click (at (105, 50));
    // The step is recorded although the marker was not moved, so undoing it succeeds and leaves
    // the position at 0.2.
    EXPECT_TRUE (desk.history().canUndo());
    EXPECT_EQ (desk.history().getUndoDescription(), "marker change");
    EXPECT_DOUBLE_EQ (scene.marker->getPosition(), 0.2);
    ASSERT_TRUE (desk.history().undo());
    EXPECT_DOUBLE_EQ (scene.marker->getPosition(), 0.2);
    EXPECT_EQ (scene.picks.released.size(), 1u);

    // a marker that does not record its moves adds none
    scene.marker->setUndoable (false);
    // Takes away the earlier steps, so canUndo speaks for the next drag alone.
    desk.history().clearHistory();
    desk.drag (at (105, 50), at (125, 50));
    // 20 / 500 = 0.04. The marker still moves; only the record is left out.
    EXPECT_NEAR (scene.marker->getPosition(), 0.24, 1e-9);
    EXPECT_FALSE (desk.history().canUndo());
}

TEST (LoopEditor, ARegionsEndMarkerHasItsLineOnTheRightEdge)
{
    LoopScene scene;
    scene.editor->setSize (500, 100);
    const auto accent = TarvilLook::getInstance()->accentColour;
    auto& start = scene.editor->getRegionEditor (0)->getStartMarkerEditor();
    auto& end = scene.editor->getRegionEditor (0)->getEndMarkerEditor();

    // The marker's editor is painted by itself, so the parts it leaves free have alpha 0 and can
    // be told from painted ones.
    const auto startImage = paintedImage (start);
    const auto endImage = paintedImage (end);
    EXPECT_TRUE (closeTo (startImage.getPixelAt (0, 30), accent));
    // The line of a start marker is in column 0 and that of an end marker in column 9. Checking
    // the opposite column as well shows that there is just one line.
    EXPECT_EQ (startImage.getPixelAt (9, 30).getAlpha(), 0);
    EXPECT_TRUE (closeTo (endImage.getPixelAt (9, 30), accent));
    EXPECT_EQ (endImage.getPixelAt (0, 30).getAlpha(), 0);
    // the square at the bottom
    EXPECT_TRUE (closeTo (endImage.getPixelAt (4, 95), accent));
}

TEST (LoopEditor, ARegionsHighlightFadesAway)
{
    LoopScene scene;
    scene.editor->setSize (500, 100);
    // Set on the region; the editor keeps a highlight of its own, which is what is read below.
    scene.region->setHighlight (1.0f);
    pumpMessages (50);
    auto* regionEditor = scene.editor->getRegionEditor (0);
    EXPECT_GT (regionEditor->getHighlight(), 0.0f);
    // The region was given 1, but the editor shows at most half of that by now.
    EXPECT_LE (regionEditor->getHighlight(), 0.5f);
    // Waits until the value is exactly 0 and gives up after 3000, so a fade that only comes close
    // to 0 would fail.
    EXPECT_TRUE (pumpUntil ([regionEditor] { return regionEditor->getHighlight() == 0.0f; }, 3000));
}

TEST (LoopEditor, EditorsWhoseModelIsGoneDoNothing)
{
    PALLVENOR_NEEDS_DISPLAY();
    auto sequence = std::make_unique<BeatsSequence> (4.0);
    auto loop = std::make_unique<Loop>();
    loop->setLengthSource (sequence.get());
    loop->createMarkerAt (0.2);
    loop->createRegion (0.0, 0.6);
    // Belongs to this test and not to the loop, so it is still alive after the loop has been
    // deleted.
    Marker outside;
    outside.setPosition (0.8, true);
    loop->addMarker (&outside);
    Picks picks;
    loop->addLoopListener (&picks);

    LoopGUI editor (loop.get());
    EditorOnDesktop desk (editor, 500, 100);
    ASSERT_EQ (editor.getNumMarkerEditors(), 2);

    // The listener need not be taken off, because the loop goes before it. Messages are pumped
    // only after the gestures, so these can still meet the old child editors.
    loop.reset();
    desk.drag (at (105, 50), at (150, 50));
    desk.drag (at (150, 5), at (250, 5));
    desk.drag (at (150, 5), at (50, 5), juce::ModifierKeys::rightButtonModifier);
    desk.doubleClick (at (105, 50));
    pumpMessages (50);
    EXPECT_TRUE (picks.ranges.empty());
    EXPECT_TRUE (picks.positions.empty());
    EXPECT_FALSE (desk.history().canUndo());
    // The marker that survived must not be changed through an editor whose loop is gone.
    EXPECT_DOUBLE_EQ (outside.getPosition(), 0.8);

    editor.setSize (1, 100);
    editor.resized();
    (void) editor.createComponentSnapshot (editor.getLocalBounds());
    editor.setLoop (nullptr);
    // Giving the editor no loop drops the child editors at once.
    EXPECT_EQ (editor.getNumMarkerEditors(), 0);
}

TEST (LoopEditor, AMarkerDeletedBehindItsEditorIsLetGo)
{
    PALLVENOR_NEEDS_DISPLAY();
    Loop loop;
    auto outside = std::make_unique<Marker>();
    outside->setPosition (0.5, true);
    loop.addMarker (outside.get());
    LoopGUI editor (&loop);
    EditorOnDesktop desk (editor, 500, 100);
    ASSERT_EQ (editor.getNumMarkerEditors(), 1);
    auto* markerEditor = editor.getMarkerEditor (0);

    outside.reset();
    // The link is cleared by the deletion itself, before a message is pumped. The child editor is
    // still there but no longer refers to the marker.
    EXPECT_EQ (markerEditor->getMarker(), nullptr);
    // Takes hold where the marker's editor still stands, near 499 x 0.5. Without a marker nothing
    // may be recorded.
    desk.drag (at (252, 50), at (300, 50));
    EXPECT_FALSE (desk.history().canUndo());
    pumpMessages (50);
    EXPECT_EQ (editor.getNumMarkerEditors(), 0) << "the loop's change message rebuilds without it";
}

TEST (LoopEditor, PlacingSurvivesExtremeSizesAndPositions)
{
    LoopScene scene;

    // At width 0 the last pixel would be -1, which is why a marker may lie at -1 but no further
    // left.
    for (int w : { 0, 1, 2, 100000 })
    {
        scene.editor->setSize (w, 100);
        auto* m = scene.editor->getMarkerEditor (0);
        EXPECT_GE (m->getX(), -1) << w;
        EXPECT_LE (m->getX(), juce::jmax (0, w)) << w;
        auto* r = scene.editor->getRegionEditor (0);
        EXPECT_GE (r->getWidth(), 0) << w;
        EXPECT_LE (r->getRight(), juce::jmax (0, w)) << w;
        (void) scene.editor->createComponentSnapshot ({ 0, 0, juce::jmax (1, juce::jmin (w, 500)), 100 });
    }

    // a stored position far outside the loop (damaged data) still gives an int pixel
    scene.marker->setValue (1.0e300);
    // The width changes from 100000, so the markers are placed again, now with the huge position.
    scene.editor->setSize (500, 100);
    EXPECT_LE (std::abs (scene.editor->getMarkerEditor (0)->getX()), 20000000);
    // Converting NaN or a number beyond the range of int is undefined in C++, so both cases need a
    // definite answer: 0 for NaN and a limit of 10000000 to either side.
    EXPECT_EQ (pixelFor (std::nan (""), 500), 0);
    EXPECT_EQ (pixelFor (-1.0e300, 500), -10000000);
}

TEST (LoopEditor, AChangeMessageOfTheLoopDuringADragLeavesTheDragGoing)
{
    PALLVENOR_NEEDS_DISPLAY();
    LoopScene scene;
    EditorOnDesktop desk (*scene.editor, 500, 100);
    // Kept to see below whether the same object is still in use after the message.
    auto* markerEditor = scene.editor->getMarkerEditor (0);

    desk.press (at (105, 50));
    desk.moveTo (at (115, 50));
    // Sent by hand, although no marker was added or removed, and delivered while the button is
    // down. Replacing the child editors now would cut the drag short.
    scene.loop.sendChangeMessage();
    pumpMessages (50);
    EXPECT_EQ (scene.editor->getMarkerEditor (0), markerEditor) << "nothing came or went: the editors stay";
    desk.moveTo (at (130, 50));
    desk.release (at (130, 50));
    // 25 pixels from the press are 0.05. The distance covered before the message counts as well,
    // and the gesture remains a single step.
    EXPECT_NEAR (scene.marker->getPosition(), 0.25, 1e-9);
    EXPECT_EQ (desk.history().getUndoDescription(), "marker change");

    // a new marker does rebuild
    scene.loop.createMarkerAt (0.7);
    // The same message as before, but now the list of markers has grown, so the editors no longer
    // match it.
    scene.loop.sendChangeMessage();
    pumpMessages (50);
    EXPECT_EQ (scene.editor->getNumMarkerEditors(), 2);
}
