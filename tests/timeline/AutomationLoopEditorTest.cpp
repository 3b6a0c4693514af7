/*
 * Drives the automation loop editor and its curve segments with simulated mouse gestures, then
 * checks the nodes, the undo history, the child editors and sometimes the painted pixels. Most
 * tests build a NodeScene and put its editor on the desktop at 500 x 200, so pixels turn into
 * positions and values by plain division. The model changes during the gesture, while the child
 * editors catch up through change messages. That is why messages are pumped between an edit and a
 * check of the editors, or before a press on a dot that has moved. Tests that only need layout or
 * curve points call setSize and work without a display.
 */
#include "TimelineTestSupport.h"

#include "services/MenuSeam.h"
#include "timeline/AutomationLoopGUI.h"
#include "ui/TarvilLook.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
// Keeps the nodes in the order the calls arrive, so a test can ask who was reported last or how
// often. The pointers are compared with those of the scene and not followed.
struct NodeEvents : AutomationLoopListener
{
    void nodeMenu (AutomationNode* n, const juce::MouseEvent&) override { clicked.push_back (n); }
    void nodeDragged (AutomationNode* n) override { dragged.push_back (n); }
    std::vector<AutomationNode*> clicked, dragged;
};

/** A 4-beat loop (quarter-beat snapping: a grid of 1/16) with nodes at (0.1, 0.2), (0.5, 0.8) and
    (0.9, 0.4), edited at 500 x 200: node i sits at (500 p, 200 v). */
struct NodeScene
{
    NodeScene()
    {
        loop.setLength (4.0);
        // addNode takes the value first and the position second: this is value 0.2 at position
        // 0.1, so the dot lies at (50, 40).
        a = loop.addNode (0.2f, 0.1, false, nullptr);
        b = loop.addNode (0.8f, 0.5, false, nullptr);
        c = loop.addNode (0.4f, 0.9, false, nullptr);
        loop.addLoopListener (&events);
        // Built after the nodes, so the three dots and three segments exist as soon as the editor
        // does, without pumping a message.
        editor = std::make_unique<AutomationLoopGUI> (&loop);
    }

    // The editor goes first because it works on the loop. The listener has to be taken off by
    // hand: events is declared after loop and so destroyed before it, which would leave the loop
    // with a dangling pointer.
    ~NodeScene()
    {
        editor.reset();
        loop.removeLoopListener (&events);
    }

    // Holds for an editor of 500 x 200 only. y grows with the value, so value 0.8 lies at y = 160,
    // near the bottom, and a drag upwards lowers the value.
    static juce::Point<float> dotOf (const AutomationNode* n)
    {
        return { (float) (500.0 * n->getPosition()), (float) (200.0 * n->getValue()) };
    }

    AutomationLoop loop;
    AutomationNode *a = nullptr, *b = nullptr, *c = nullptr;
    NodeEvents events;
    std::unique_ptr<AutomationLoopGUI> editor;
};

// The nodes in the loop's own order, so comparing the result with a list checks the order as well
// as the membership.
std::vector<AutomationNode*> nodesOf (AutomationLoop& loop)
{
    std::vector<AutomationNode*> nodes;
    for (int i = 0; i < loop.getNumNodes(); ++i)
        nodes.push_back (loop.getNode (i));
    return nodes;
}

// For a start or line element x1, y1 is the point itself, so this reads back the samples of a
// curve drawn in straight pieces. For a quadratic or cubic element it would be a control point.
std::vector<juce::Point<float>> pointsOf (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    juce::Path::Iterator it (path);
    while (it.next())
        points.push_back ({ it.x1, it.y1 });
    return points;
}

constexpr auto right = juce::ModifierKeys::rightButtonModifier;
} // namespace

TEST (AutomationLoopEditor, OneDotAndOneSegmentPerNodePlacedOnTheLoop)
{
    NodeScene scene;
    // setSize lays out the children at once, so the bounds can be read without a window or a
    // pumped message.
    scene.editor->setSize (500, 200);
    ASSERT_EQ (scene.editor->getNumNodeEditors(), 3);
    ASSERT_EQ (scene.editor->getNumSegmentEditors(), 3);
    // (round (500 x 0.5) - 8, round (200 x 0.8) - 8, 16, 16)
    EXPECT_EQ (scene.editor->getNodeEditor (1)->getBounds(), juce::Rectangle<int> (242, 152, 16, 16));
    // segments span trunc (W p - s) to the next one's, margins included; the last one to W + 2s
    EXPECT_EQ (scene.editor->getSegmentEditor (0)->getBounds(), juce::Rectangle<int> (34, 0, 232, 200));
    // On paper 500 x 0.9 - 16 is 434. The expected 433 shows that the computed figure falls just
    // short and is cut, not rounded. The right edge is 433 + 99 = 532, which is 500 + 2 x 16.
    EXPECT_EQ (scene.editor->getSegmentEditor (2)->getBounds(), juce::Rectangle<int> (433, 0, 99, 200));
    // halfway along a flex curve of 0.5: the chord's middle, y = 0.5 x 120 + 40
    EXPECT_EQ (scene.editor->getSegmentEditor (0)->getHandle(), juce::Rectangle<int> (108, 92, 16, 16));
}

TEST (AutomationLoopEditor, ANodeMadeAtTheAddressOfADeletedOneGetsLiveEditors)
{
    NodeScene scene;
    scene.editor->setSize (500, 200);
    ASSERT_EQ (scene.editor->getNumNodeEditors(), 3);

    // what a state read can do when the allocator hands the freed block straight back, forced
    auto* b = scene.b;
    // Taken out of the loop before it is destroyed, so the loop does not keep an entry for a dead
    // node.
    ASSERT_TRUE (b->moveToList (nullptr, -1, nullptr));
    // Only the destructor runs here; the memory is not released. The next line builds a new node
    // in the same block, which makes the reuse of the address certain instead of a matter of luck.
    b->~AutomationNode();
    auto* again = new (b) AutomationNode (&scene.loop);
    again->setPosition (0.5, false);
    again->setValue (0.6f);
    // Back at index 1, between a and c. Three nodes at the same three addresses: an editor that
    // compared addresses alone would see no change.
    ASSERT_TRUE (again->moveToList (&scene.loop, 1, nullptr));
    // The removal and the insertion are both done before messages are pumped, so the editor may
    // see just the final list.
    pumpMessages (50);

    ASSERT_EQ (nodesOf (scene.loop), (std::vector<AutomationNode*> { scene.a, again, scene.c }));
    ASSERT_EQ (scene.editor->getNumNodeEditors(), 3);
    ASSERT_EQ (scene.editor->getNumSegmentEditors(), 3);

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        // An editor left over from the destroyed node must not stay in use. Both kinds are
        // checked, as a node has a dot and a segment.
        EXPECT_EQ (scene.editor->getNodeEditor (i)->getNode(), scene.loop.getNode (i));
        EXPECT_EQ (scene.editor->getSegmentEditor (i)->getNode(), scene.loop.getNode (i));
    }
}

TEST (AutomationLoopEditor, ADoubleClickOnTheEmptyEditorAddsANodeAsOneUndoStep)
{
    PALLVENOR_NEEDS_DISPLAY();
    NodeScene scene;
    EditorOnDesktop desk (*scene.editor, 500, 200);

    desk.doubleClick ({ 150, 50 });
    // The loop has the node at once; its editor is only expected after the messages below. Index 1
    // is right because 150 / 500 = 0.3 falls between 0.1 and 0.5.
    ASSERT_EQ (scene.loop.getNumNodes(), 4);
    auto* added = scene.loop.getNode (1);
    EXPECT_NEAR (added->getPosition(), 0.3, 1e-6);
    EXPECT_NEAR (added->getValue(), 0.25, 1e-6);
    EXPECT_EQ (desk.history().getUndoDescription(), "add node");
    pumpMessages (50);
    EXPECT_EQ (scene.editor->getNumNodeEditors(), 4);

    // Undo changes the model directly too, so the editor needs another round of messages before it
    // drops the fourth dot.
    ASSERT_TRUE (desk.history().undo());
    pumpMessages (50);
    EXPECT_EQ (scene.loop.getNumNodes(), 3);
    EXPECT_EQ (scene.editor->getNumNodeEditors(), 3);

    // with the right button the position snaps to the grid: 0.33 of 4 beats is 1.32, nearest 1.25
    desk.doubleClick ({ 165, 50 }, right);
    ASSERT_EQ (scene.loop.getNumNodes(), 4);
    // 1.25 beats of 4 is 0.3125. The value is exact in binary, so it can be compared without a
    // tolerance.
    EXPECT_DOUBLE_EQ (scene.loop.getNode (1)->getPosition(), 0.3125);

    // a full loop adds nothing
    scene.loop.setNodeLimit (4);
    // Emptied so that canUndo below answers for the refused double click alone and not for the
    // node added before it.
    desk.history().clearHistory();
    desk.doubleClick ({ 300, 50 });
    EXPECT_EQ (scene.loop.getNumNodes(), 4);
    EXPECT_FALSE (desk.history().canUndo());
}

TEST (AutomationLoopEditor, AClickOnANodeSelectsOnlyItAndAClickOnTheEmptyEditorDeselectsAll)
{
    PALLVENOR_NEEDS_DISPLAY();
    NodeScene scene;
    EditorOnDesktop desk (*scene.editor, 500, 200);
    auto& selection = scene.loop.getNodeSelection();

    // Selecting a beforehand shows that the click replaces the selection; a click that merely
    // added b would give 2.
    selection.addToSelection (scene.a);
    desk.click (NodeScene::dotOf (scene.b));
    EXPECT_EQ (selection.getNumSelected(), 1);
    EXPECT_TRUE (selection.isSelected (scene.b));
    // One click gives one call, although press and release are separate events.
    ASSERT_EQ (scene.events.clicked.size(), 1u);
    EXPECT_EQ (scene.events.clicked[0], scene.b);

    // The dot's colour shows the selection: b at (250, 160) is drawn in the accent colour, c at
    // (450, 80) stays white.
    const auto image = scene.editor->createComponentSnapshot (scene.editor->getLocalBounds());
    EXPECT_TRUE (closeTo (image.getPixelAt (250, 160), TarvilLook::getInstance()->accentColour));
    EXPECT_TRUE (closeTo (image.getPixelAt (450, 80), juce::Colours::white));

    // A point away from the dots and the curve handles, so the click reaches the loop editor
    // itself.
    desk.click ({ 300, 20 });
    EXPECT_EQ (selection.getNumSelected(), 0);
}

TEST (AutomationLoopEditor, TheLassoSelectsTheDotsInsideItShiftAddsAndCtrlToggles)
{
    PALLVENOR_NEEDS_DISPLAY();
    NodeScene scene;
    EditorOnDesktop desk (*scene.editor, 500, 200);
    auto& selection = scene.loop.getNodeSelection();

    // The rectangle holds the dots of a at (50, 40) and b at (250, 160). c at (450, 80) lies to
    // the right of it.
    desk.drag ({ 20, 10 }, { 300, 190 });
    EXPECT_EQ (selection.getNumSelected(), 2);
    EXPECT_TRUE (selection.isSelected (scene.a));
    EXPECT_TRUE (selection.isSelected (scene.b));

    // The left button flag has to be given along with shift, since these modifiers describe the
    // whole state of the mouse and keys.
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    // Surrounds only c, whose 16-pixel dot covers 442 to 458 by 72 to 88. With shift, a and b stay
    // selected.
    desk.drag ({ 420, 50 }, { 480, 110 }, shift);
    EXPECT_EQ (selection.getNumSelected(), 3);

    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    // Covers only a, which was selected and is therefore switched off; b and c remain.
    desk.drag ({ 20, 10 }, { 120, 100 }, ctrl);
    EXPECT_EQ (selection.getNumSelected(), 2);
    EXPECT_FALSE (selection.isSelected (scene.a));

    // a lasso that only partly covers a dot leaves it out
    desk.drag ({ 20, 10 }, { 255, 190 });
    // b's dot reaches from x = 242 to 258 and the lasso ends at 255, so b is left out. Without a
    // modifier the old selection of b and c is replaced by a.
    EXPECT_EQ (selection.getNumSelected(), 1);
    EXPECT_TRUE (selection.isSelected (scene.a));
}

TEST (AutomationLoopEditor, DraggingOneOfThreeSelectedNodesMovesAllAndOneUndoRestoresAll)
{
    PALLVENOR_NEEDS_DISPLAY();
    NodeScene scene;
    EditorOnDesktop desk (*scene.editor, 500, 200);
    // Selected through the model instead of by mouse, because a plain click would select one node
    // and drop the others.
    for (auto* n : { scene.a, scene.b, scene.c })
        scene.loop.getNodeSelection().addToSelection (n);

    // 25 pixels right of 500 and 20 up of 200
    desk.drag ({ 250, 160 }, { 275, 140 });
    struct Expected
    {
        AutomationNode* node;
        double position, value;
    };
    // 25 / 500 = 0.05 is added to each position and 20 / 200 = 0.1 taken off each value: b goes
    // from (0.5, 0.8) to (0.55, 0.7).
    for (const auto& e : { Expected { scene.a, 0.15, 0.1 }, Expected { scene.b, 0.55, 0.7 }, Expected { scene.c, 0.95, 0.3 } })
    {
        EXPECT_NEAR (e.node->getPosition(), e.position, 1e-6);
        EXPECT_NEAR (e.node->getValue(), e.value, 1e-6);
    }
    EXPECT_EQ (scene.loop.getNodeSelection().getNumSelected(), 3) << "a drag keeps the selection";
    EXPECT_FALSE (scene.events.dragged.empty());
    // The listener hears of the node under the mouse last, even though a and c move with it.
    EXPECT_EQ (scene.events.dragged.back(), scene.b);

    EXPECT_EQ (desk.history().getUndoDescription(), "nodes moved");
    ASSERT_TRUE (desk.history().undo());
    // One undo has to bring back three nodes with two figures each, so the whole gesture must sit
    // in a single transaction.
    for (const auto& e : { Expected { scene.a, 0.1, 0.2 }, Expected { scene.b, 0.5, 0.8 }, Expected { scene.c, 0.9, 0.4 } })
    {
        EXPECT_NEAR (e.node->getPosition(), e.position, 1e-6);
        EXPECT_NEAR (e.node->getValue(), e.value, 1e-6);
    }
    EXPECT_FALSE (desk.history().canUndo()) << "one step";
    // Redo is checked on the dragged node and on one that only came along, as both must be part of
    // the recorded step.
    ASSERT_TRUE (desk.history().redo());
    EXPECT_NEAR (scene.b->getPosition(), 0.55, 1e-6);
    EXPECT_NEAR (scene.a->getValue(), 0.1, 1e-6);
}

TEST (AutomationLoopEditor, ANodeStopsAtItsPredecessorButPassesItsSuccessor)
{
    PALLVENOR_NEEDS_DISPLAY();
    NodeScene scene;
    EditorOnDesktop desk (*scene.editor, 500, 200);

    // The mouse asks for position 0, but a stands at 0.1 and b stops there. Its value stays 0.8,
    // so b's dot is now at (50, 160), below a's.
    desk.drag ({ 250, 160 }, { 0, 160 });
    EXPECT_NEAR (scene.b->getPosition(), 0.1, 1e-6);

    // past the last node, with the list's change message delivered mid-drag: the drag goes on
    desk.press ({ 50, 160 });
    // 250 pixels from the press adds 0.5, which puts b at 0.6, still before c.
    desk.moveTo ({ 300, 160 });
    pumpMessages (30);
    // 405 pixels from the press puts b at 0.1 + 0.81 = 0.91, just past c at 0.9, so the list's
    // order changes here. The messages that follow reach the editor while the button is down; if
    // it replaced the dragged dot's editor, the next move would be lost.
    desk.moveTo ({ 455, 160 });
    pumpMessages (30);
    desk.moveTo ({ 460, 160 });
    desk.release ({ 460, 160 });
    // 0.92: the nodes still span less than the loop, which therefore keeps its length
    EXPECT_NEAR (scene.b->getPosition(), 0.92, 1e-6);
    EXPECT_DOUBLE_EQ (scene.loop.getLength(), 4.0);
    // The loop's order is already right, but the child editors are put in the new order by the
    // message.
    pumpMessages (50);
    EXPECT_EQ (nodesOf (scene.loop), (std::vector<AutomationNode*> { scene.a, scene.c, scene.b }));
    ASSERT_EQ (scene.editor->getNumNodeEditors(), 3);
    EXPECT_EQ (scene.editor->getNodeEditor (2)->getNode(), scene.b) << "the editors follow the new order";
    EXPECT_EQ (desk.history().getUndoDescription(), "nodes moved");

    // Takes back the second drag only: b returns to 0.1, where the first one had left it, and the
    // order a, b, c returns with it.
    ASSERT_TRUE (desk.history().undo());
    pumpMessages (50);
    EXPECT_NEAR (scene.b->getPosition(), 0.1, 1e-6);
    EXPECT_EQ (nodesOf (scene.loop), (std::vector<AutomationNode*> { scene.a, scene.b, scene.c }));
    // The second step is the first drag, so b goes from 0.1 back to 0.5.
    ASSERT_TRUE (desk.history().undo());
    EXPECT_NEAR (scene.b->getPosition(), 0.5, 1e-6) << "undo restores the place even though the range moved";
}

TEST (AutomationLoopEditor, TheLastNodeDraggedPastTheEndGrowsTheLoopOnRelease)
{
    PALLVENOR_NEEDS_DISPLAY();
    NodeScene scene;
    EditorOnDesktop desk (*scene.editor, 500, 200);

    desk.press ({ 450, 80 });
    // Goes past the right edge in steps: 480 is still inside, 520 and 550 are not. 100 pixels in
    // all add 0.2 to c's 0.9.
    for (float x : { 480.0f, 520.0f, 550.0f })
        desk.moveTo ({ x, 80 });
    EXPECT_NEAR (scene.c->getPosition(), 1.1, 1e-6) << "unclamped while dragged";
    desk.release ({ 550, 80 });

    // span (1.1 - 0.1) x 1.2 x 4 beats = 4.8; positions rescaled by 4 / 4.8 from the first node
    EXPECT_NEAR (scene.loop.getLength(), 4.8, 1e-5);
    EXPECT_NEAR (scene.c->getPosition(), 1.0 * 4.0 / 4.8, 1e-5);
    // Positions count from the first node after the growth, so a's 0.1 becomes 0. c at 0.8333 of
    // 4.8 beats is still 4 beats after a, just as (1.1 - 0.1) x 4 was before.
    EXPECT_NEAR (scene.a->getPosition(), 0.0, 1e-6);

    // one undo: the loop's old length and every node where it was
    EXPECT_EQ (desk.history().getUndoDescription(), "nodes moved");
    ASSERT_TRUE (desk.history().undo());
    // The length and the positions must come back together: old positions in a loop of 4.8 beats
    // would put the nodes on other beats.
    EXPECT_DOUBLE_EQ (scene.loop.getLength(), 4.0);
    EXPECT_NEAR (scene.a->getPosition(), 0.1, 1e-6);
    EXPECT_NEAR (scene.b->getPosition(), 0.5, 1e-6);
    EXPECT_NEAR (scene.c->getPosition(), 0.9, 1e-6);
    EXPECT_FALSE (desk.history().canUndo());
    ASSERT_TRUE (desk.history().redo());
    EXPECT_NEAR (scene.loop.getLength(), 4.8, 1e-5);
    EXPECT_NEAR (scene.c->getPosition(), 1.0 * 4.0 / 4.8, 1e-5);

    // a loop that may not grow keeps the node inside
    NodeScene fixedLength;
    fixedLength.loop.growable = false;
    EditorOnDesktop desk2 (*fixedLength.editor, 500, 200);
    // The same drag asks for 1.1 again, but the position ends at exactly 1 and the length is left
    // alone.
    desk2.drag ({ 450, 80 }, { 550, 80 });
    EXPECT_DOUBLE_EQ (fixedLength.c->getPosition(), 1.0);
    EXPECT_DOUBLE_EQ (fixedLength.loop.getLength(), 4.0);
}

TEST (AutomationLoopEditor, AFixedNodeStaysInItsOwnRange)
{
    PALLVENOR_NEEDS_DISPLAY();
    NodeScene scene;
    // A fixed node is bounded by the range given here and not by its neighbours: a at 0.1 would
    // otherwise let b go further left than 0.4.
    scene.b->setFixed();
    scene.b->setPositionRange (0.4, 0.6);
    EditorOnDesktop desk (*scene.editor, 500, 200);

    // Asks for 0 and gets the lower bound.
    desk.drag ({ 250, 160 }, { 0, 160 });
    EXPECT_DOUBLE_EQ (scene.b->getPosition(), 0.4);
    // Starts at x = 200, which is 0.4 x 500, where the first drag left the dot. x = 499 asks for
    // 0.998 and gets the upper bound.
    desk.drag ({ 200, 160 }, { 499, 160 });
    EXPECT_DOUBLE_EQ (scene.b->getPosition(), 0.6);
}

TEST (AutomationLoopEditor, ARightButtonDragSnapsToTheGridAndValuesStayInsideTheEditor)
{
    PALLVENOR_NEEDS_DISPLAY();
    NodeScene scene;
    EditorOnDesktop desk (*scene.editor, 500, 200);

    // 0.5 + 20 / 500 = 0.54 of 4 beats: 2.16, nearest quarter 2.25
    desk.drag ({ 250, 160 }, { 270, 160 }, right);
    // 2.25 beats of 4 is 0.5625. The unsnapped position would have been 0.54.
    EXPECT_DOUBLE_EQ (scene.b->getPosition(), 0.5625);
    EXPECT_EQ (desk.history().getUndoDescription(), "nodes moved");

    // The snapped dot now lies at 0.5625 x 500 = 281.25, hence the 281. Far above the editor the
    // value stops at 0.
    desk.drag ({ 281, 160 }, { 281, -5000 });
    EXPECT_DOUBLE_EQ (scene.b->getValue(), 0.0);
    // At value 0 the dot's centre is on the top edge, so the press is at y = 0.
    desk.drag ({ 281, 0 }, { 281, 5000 });
    EXPECT_DOUBLE_EQ (scene.b->getValue(), 1.0);
}

TEST (AutomationLoopEditor, ADoubleClickOnANodeRemovesItAsOneUndoStep)
{
    PALLVENOR_NEEDS_DISPLAY();
    NodeScene scene;
    EditorOnDesktop desk (*scene.editor, 500, 200);

    // The first click of the pair already selects the node, but the history must still show the
    // removal as its step.
    desk.doubleClick ({ 250, 160 });
    EXPECT_EQ (nodesOf (scene.loop), (std::vector<AutomationNode*> { scene.a, scene.c }));
    EXPECT_EQ (desk.history().getUndoDescription(), "remove node");
    pumpMessages (50);
    EXPECT_EQ (scene.editor->getNumNodeEditors(), 2);

    // Undo puts the same node object back, not a copy: scene.b is used again below and compared by
    // address.
    ASSERT_TRUE (desk.history().undo());
    pumpMessages (50);
    EXPECT_EQ (scene.loop.getNumNodes(), 3);
    EXPECT_EQ (scene.editor->getNumNodeEditors(), 3);

    // a pinned node holds its model's shape: it stays, and nothing is recorded
    scene.b->setFixed();
    // Cleared so that a step recorded by the refused removal would show up in canUndo.
    desk.history().clearHistory();
    desk.doubleClick ({ 250, 160 });
    EXPECT_EQ (nodesOf (scene.loop), (std::vector<AutomationNode*> { scene.a, scene.b, scene.c }));
    EXPECT_FALSE (desk.history().canUndo());
}

TEST (AutomationLoopEditor, EditorsWhoseLoopOrNodeIsGoneDoNothing)
{
    PALLVENOR_NEEDS_DISPLAY();
    auto loop = std::make_unique<AutomationLoop>();
    loop->addNode (0.2f, 0.1, false, nullptr);
    loop->addNode (0.8f, 0.5, false, nullptr);
    // The editor is given a plain pointer and outlives the loop in this test, so it has to find
    // out for itself that the loop is gone.
    AutomationLoopGUI editor (loop.get());
    EditorOnDesktop desk (editor, 500, 200);
    ASSERT_EQ (editor.getNumNodeEditors(), 2);

    // The test pumps no messages between this line and the gestures, so they can reach child
    // editors that were built for nodes now deleted.
    loop.reset();
    // The gestures go where things used to be: b's dot at (250, 160), empty space at (150, 50), a
    // lasso across both dots, and a right click on the first curve's handle at (150, 100).
    desk.drag ({ 250, 160 }, { 300, 100 });
    desk.doubleClick ({ 250, 160 });
    desk.doubleClick ({ 150, 50 });
    desk.drag ({ 20, 10 }, { 300, 190 });
    desk.click ({ 150, 100 }, right);
    pumpMessages (50);
    EXPECT_FALSE (desk.history().canUndo());
    // Layout and painting must also cope without a loop, here at the smallest sizes.
    editor.setSize (1, 1);
    editor.setSize (0, 0);
    (void) editor.createComponentSnapshot ({ 0, 0, 1, 1 });
    EXPECT_EQ (editor.getLoop(), nullptr);
}

TEST (AutomationLoopEditor, CoordinatesSurviveExtremeSizes)
{
    PALLVENOR_NEEDS_DISPLAY();
    for (int w : { 1, 2, 100000 })
    {
        NodeScene scene;
        EditorOnDesktop desk (*scene.editor, w, 200);

        for (int i = 0; i < 3; ++i)
        {
            // The dot keeps its 16 pixels even in an editor one pixel wide, while a segment may
            // shrink but must not get a negative width.
            const auto b = scene.editor->getNodeEditor (i)->getBounds();
            EXPECT_EQ (b.getWidth(), 16) << w;
            EXPECT_GE (scene.editor->getSegmentEditor (i)->getWidth(), 0) << w;
        }

        // at one pixel every pixel dragged is a whole loop; nothing turns to NaN
        desk.drag ({ 0, 160 }, { 1, 150 });
        // The drag may move nodes a long way at this scale. Where they end up is not checked, only
        // that the figures stay finite.
        for (auto* n : nodesOf (scene.loop))
        {
            EXPECT_TRUE (std::isfinite (n->getPosition())) << w;
            EXPECT_TRUE (std::isfinite (n->getValue())) << w;
        }

        // Half a pixel into an editor of width 1 is position 0.5, so the fraction matters here.
        desk.doubleClick ({ 0.5f, 100 });
        for (auto* n : nodesOf (scene.loop))
            EXPECT_TRUE (std::isfinite (n->getPosition())) << w;
    }
}

//==============================================================================
TEST (LoopSegmentEditor, LinearAndHalfwayFlexCurvesAreStraightLines)
{
    // Curve points can be asked for without a window. In the segment's own coordinates the curve
    // starts at its 16-pixel margin: from (16, 40) it runs 200 pixels to the right, to y = 160.
    NodeScene scene;
    scene.editor->setSize (500, 200);
    auto* segment = scene.editor->getSegmentEditor (0);

    for (auto mode : { NodeShape::linear, NodeShape::flex })
    {
        // The path is worked out from the node's present mode at the time of the call, so no
        // message has to be pumped after setMode.
        scene.a->setMode (mode);
        const auto points = pointsOf (segment->getCurvePath());
        // Two points would pass the test for a straight line trivially, so the curve must really
        // be sampled.
        ASSERT_GT (points.size(), 10u);
        const auto first = points.front(), last = points.back();
        EXPECT_FLOAT_EQ (first.x, 16.0f);
        EXPECT_FLOAT_EQ (first.y, 40.0f);
        EXPECT_FLOAT_EQ (last.y, 160.0f);

        // The expected y lies on the chord between the first and last points: at x = 116, halfway,
        // it is 40 + 0.5 x 120 = 100.
        for (const auto& p : points)
            EXPECT_NEAR (p.y, first.y + (p.x - first.x) / (last.x - first.x) * (last.y - first.y), 1e-3) << (int) mode;
    }

    // an exponential rise bends away from the chord
    scene.a->setMode (NodeShape::exponential);
    const auto points = pointsOf (segment->getCurvePath());
    // The middle sample lies near x = 116, where the chord is at about y = 100. More than 5 pixels
    // away rules out a rounding difference.
    const auto middle = points[points.size() / 2];
    EXPECT_GT (std::abs (middle.y - (40.0f + (middle.x - 16.0f) / 200.0f * 120.0f)), 5.0f);
}

TEST (LoopSegmentEditor, APaintedPartOfAWideSegmentIsBuiltOverItsColumnsOnly)
{
    NodeScene scene;
    scene.a->setMode (NodeShape::exponential);
    // Nodes at 0.1 and 0.5 are now 40000 pixels apart, which gives the full curve more than 40000
    // points.
    scene.editor->setSize (100000, 200);
    auto* segment = scene.editor->getSegmentEditor (0);
    const auto full = pointsOf (segment->getCurvePath());
    ASSERT_GT (full.size(), 40000u);

    // One range begins before the segment, one lies inside it and one runs past its end, so both
    // ends of the clipping are tried.
    for (const auto xs : { juce::Range<int> (-50, 30), juce::Range<int> (20000, 20100), juce::Range<int> (39990, 60000) })
    {
        SCOPED_TRACE (xs.getStart());
        const auto part = pointsOf (segment->getCurvePath (xs));
        ASSERT_FALSE (part.empty());
        // The cost follows the columns asked for and not the width of the segment: 100 columns may
        // give at most 104 points, the 4 being room for the ends.
        EXPECT_LE (part.size(), (size_t) juce::jmin (xs.getLength(), segment->getWidth()) + 4);
        // The part has to cover what is asked for, apart from the margins where there is no curve:
        // the range from -50 only needs to start by x = 16.
        EXPECT_LE (part.front().x, (float) juce::jmax (16, xs.getStart()));
        EXPECT_GE (part.back().x, (float) juce::jmin (xs.getEnd(), segment->getWidth() - 16) - 1.0f);

        // the same points as the whole curve
        for (const auto& p : part)
        {
            // Looked up by exact x, so a part must sample the very same columns as the whole
            // curve. Samples shifted by a fraction would make the line flicker between partial
            // repaints.
            const auto same = std::find_if (full.begin(), full.end(), [&] (auto q) { return q.x == p.x; });
            ASSERT_NE (same, full.end());
            EXPECT_FLOAT_EQ (same->y, p.y);
        }
    }
}

TEST (LoopSegmentEditor, TheLastSegmentIsFlatAndReachesPastTheRightEdge)
{
    NodeScene scene;
    scene.editor->setSize (500, 200);
    // c has no following node to lead to, so its value 0.4 is held to the end: 0.4 x 200 = 80
    // throughout.
    auto* segment = scene.editor->getSegmentEditor (2);
    const auto points = pointsOf (segment->getCurvePath());
    ASSERT_FALSE (points.empty());

    for (const auto& p : points)
        EXPECT_FLOAT_EQ (p.y, 80.0f);

    // The segment starts at x = 433, so the last point is at 516 - 433 = 83 in its own
    // coordinates.
    EXPECT_FLOAT_EQ ((float) segment->getX() + points.back().x, 500.0f + 16.0f);
}

TEST (LoopSegmentEditor, OnlyTheHandleTakesTheMouseSoADoubleClickOnTheCurveAddsANode)
{
    PALLVENOR_NEEDS_DISPLAY();
    NodeScene scene;
    EditorOnDesktop desk (*scene.editor, 500, 200);
    auto* segment = scene.editor->getSegmentEditor (0);

    // The handle's centre: halfway between the dots at x = 50 and 250, and halfway between y = 40
    // and 160.
    EXPECT_EQ (scene.editor->getComponentAt (150, 100), segment);
    // on the curve a quarter of the way along, away from the handle
    EXPECT_EQ (scene.editor->getComponentAt (100, 70), scene.editor.get());
    // The point (100, 70) is on the curve but inside the segment's bounds too. If the segment took
    // the click there, no node could be added along a curve.
    desk.doubleClick ({ 100, 70 });
    EXPECT_EQ (scene.loop.getNumNodes(), 4);
}

TEST (LoopSegmentEditor, DraggingTheHandleBendsTheCurveAgainstTheDirectionOfTheSegment)
{
    PALLVENOR_NEEDS_DISPLAY();
    NodeScene scene;
    EditorOnDesktop desk (*scene.editor, 500, 200);

    // a rising segment (0.2 to 0.8): up by 20 of 200 lowers the curve by 0.1
    desk.drag ({ 150, 100 }, { 150, 80 });
    // 20 / 200 = 0.1 comes off the starting curve of 0.5.
    EXPECT_NEAR (scene.a->getCurve(), 0.4, 1e-9);
    EXPECT_EQ (desk.history().getUndoDescription(), "change curve");
    // Also puts the handle back at (150, 100), where the last drag of this test takes hold of it
    // again.
    ASSERT_TRUE (desk.history().undo());
    EXPECT_NEAR (scene.a->getCurve(), 0.5, 1e-9);

    // a falling one (0.8 to 0.4): up raises it; handle at trunc (116 - 8) + 234, 0.5 x -80 + 160 - 8
    pumpMessages (30);
    // getHandle is in the segment's coordinates, so its left edge, 250 - 16 = 234, is added. The
    // centre comes out at (350, 120), halfway between b's dot and c's.
    const auto handle = scene.editor->getSegmentEditor (1)->getHandle().translated (234, 0).getCentre().toFloat();
    // The right button bends the curve just as the left one does.
    desk.drag (handle, handle - juce::Point<float> (0, 20), right);
    EXPECT_NEAR (scene.b->getCurve(), 0.6, 1e-9);

    // never out of its range
    desk.drag ({ 150, 100 }, { 150, -3000 });
    // 3100 pixels up would take 15.5 off the curve; it stops at 0.01 instead of reaching 0 or
    // below.
    EXPECT_NEAR (scene.a->getCurve(), 0.01, 1e-9);
}

TEST (LoopSegmentEditor, ARightClickOnTheHandleOffersTheShapesAndMirrorsTheValues)
{
    PALLVENOR_NEEDS_DISPLAY();
    NodeScene scene;
    EditorOnDesktop desk (*scene.editor, 500, 200);

    std::vector<std::tuple<int, juce::String, bool>> items;
    // The handler below reads this by reference, so changing it later chooses another item for the
    // next menu.
    int answer = LoopSegmentGUI::mirrorItem;
    int shown = 0;
    // Answers in place of a real menu, which would wait for the user. It copies the items first
    // and then calls back at once with the chosen item.
    MenuSeam::setHandler ([&] (const juce::PopupMenu& menu, MenuSeam::ResultCallback done)
    {
        ++shown;
        items.clear();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (! it.getItem().isSeparator)
                items.emplace_back (it.getItem().itemID, it.getItem().text, it.getItem().isTicked);
        done (answer);
    });

    desk.click ({ 150, 100 }, right);
    pumpMessages (30);
    ASSERT_EQ (shown, 1);
    ASSERT_EQ (items.size(), 5u);
    EXPECT_EQ (items[0], std::make_tuple (1, juce::String ("linear"), false));
    EXPECT_EQ (items[1], std::make_tuple (2, juce::String ("exponential"), false));
    // Flex is ticked because a new node has that mode; nothing in this test has set it.
    EXPECT_EQ (items[2], std::make_tuple (3, juce::String ("flex"), true));
    EXPECT_EQ (items[3], std::make_tuple (4, juce::String ("sine"), false));
    EXPECT_EQ (items[4], std::make_tuple (5, juce::String ("mirror y"), false));

    // Each value v becomes 1 - v: 0.2, 0.8 and 0.4 turn into 0.8, 0.2 and 0.6. c changes too,
    // although it does not belong to the clicked segment.
    EXPECT_NEAR (scene.a->getValue(), 0.8, 1e-6);
    EXPECT_NEAR (scene.b->getValue(), 0.2, 1e-6);
    EXPECT_NEAR (scene.c->getValue(), 0.6, 1e-6);
    EXPECT_EQ (desk.history().getUndoDescription(), "mirror y");
    ASSERT_TRUE (desk.history().undo());
    EXPECT_NEAR (scene.a->getValue(), 0.2, 1e-6);
    EXPECT_NEAR (scene.b->getValue(), 0.8, 1e-6);
    EXPECT_NEAR (scene.c->getValue(), 0.4, 1e-6);
    pumpMessages (30);

    answer = LoopSegmentGUI::linearItem;
    // Worked out from the segment's bounds, as getHandle alone is relative to the segment.
    const auto handle = scene.editor->getSegmentEditor (0)->getBounds().getPosition() + scene.editor->getSegmentEditor (0)->getHandle().getCentre();
    desk.click (handle.toFloat(), right);
    pumpMessages (30);
    EXPECT_EQ (scene.a->getMode(), NodeShape::linear);
    // The items were copied before the answer was given, so the ticks show the state before linear
    // was chosen.
    EXPECT_EQ (std::get<2> (items[2]), true) << "flex was ticked when the menu opened";

    // a right drag bends and shows nothing
    shown = 0;
    scene.a->setMode (NodeShape::flex);
    pumpMessages (30);
    const auto h2 = scene.editor->getSegmentEditor (0)->getBounds().getPosition() + scene.editor->getSegmentEditor (0)->getHandle().getCentre();
    // The right button has two uses on the handle: without movement it opens the menu, with
    // movement it bends the curve.
    desk.drag (h2.toFloat(), h2.toFloat() + juce::Point<float> (0, 10), right);
    pumpMessages (30);
    EXPECT_EQ (shown, 0);
    // The handler holds references to locals of this test and must not stay installed after they
    // are gone.
    MenuSeam::setHandler ({});
}

TEST (LoopSegmentEditor, TheLoopsOwnSegmentEditorsAreMadeThroughTheInstalledMaker)
{
    installTimelineEditors();
    AutomationLoop loop;
    auto* n = loop.addNode (0.5f, 0.5, false, nullptr);
    // The loop returns a plain pointer and the caller owns the component, hence the unique_ptr.
    std::unique_ptr<juce::Component> made (loop.createSegmentEditor (n));
    ASSERT_NE (dynamic_cast<LoopSegmentGUI*> (made.get()), nullptr);
    EXPECT_EQ (static_cast<LoopSegmentGUI*> (made.get())->getNode(), n);
    made.reset();
    // The maker is set on the class and not on one loop, so it would stay in force for the tests
    // that run afterwards.
    AutomationLoop::setSegmentEditorMaker (nullptr);
}

TEST (AutomationLoopEditor, WithoutAnUndoHistoryNodesAreStillAddedMovedAndRemoved)
{
    PALLVENOR_NEEDS_DISPLAY();
    NodeScene scene;
    auto& editor = *scene.editor;
    // Put on the desktop by hand, without EditorOnDesktop, which would bring the undo history this
    // test has to do without.
    editor.setBounds (100, 100, 500, 200);
    editor.addToDesktop (0);
    editor.setVisible (true);
    pumpMessages (50);
    {
        // The inner block ends the life of the mouse before the editor is taken off the desktop.
        PeerMouse mouse (editor);
        const auto press = [&] (juce::Point<float> p)
        {
            mouse.move (p);
            mouse.down (p);
        };

        press ({ 250, 160 });
        mouse.send ({ 275, 140 }, juce::ModifierKeys::leftButtonModifier);
        mouse.up ({ 275, 140 });
        EXPECT_NEAR (scene.b->getPosition(), 0.55, 1e-6);
        pumpMessages (30);

        // Moves the clock on, so the next press is not counted together with the previous one as a
        // double click.
        mouse.time += 1000;
        // Two presses and releases at the same spot make the double click, here on empty space,
        // which adds a node.
        for (int i = 0; i < 2; ++i)
        {
            press ({ 150, 50 });
            mouse.up ({ 150, 50 });
        }
        EXPECT_EQ (scene.loop.getNumNodes(), 4);
        pumpMessages (30);

        mouse.time += 1000;
        for (int i = 0; i < 2; ++i)
        {
            // b was dragged from (250, 160) to (275, 140), so this pair lands on its dot and
            // removes it.
            press ({ 275, 140 });
            mouse.up ({ 275, 140 });
        }
        EXPECT_EQ (scene.loop.getNumNodes(), 3);
        pumpMessages (30);
        EXPECT_EQ (editor.getNumNodeEditors(), 3);
    }
    editor.removeFromDesktop();
}

TEST (AutomationLoopEditor, WithTheFollowFlagsTheLaterNodesMoveAlongAndUndoWithTheDrag)
{
    PALLVENOR_NEEDS_DISPLAY();
    // The two flags of the loop, and where b should be after a has been dragged.
    struct Case
    {
        bool horizontal, vertical;
        double bPosition, bValue;
    };

    // node a dragged 25 pixels right and 20 up: b follows in the flagged directions only
    for (const auto& c : { Case { true, false, 0.55, 0.8 }, Case { false, true, 0.5, 0.7 }, Case { true, true, 0.55, 0.7 },
                           Case { false, false, 0.5, 0.8 } })
    {
        // A fresh scene for each case, as the flags and the moved nodes would otherwise carry
        // over.
        NodeScene scene;
        scene.loop.rippleHorizontal = c.horizontal;
        scene.loop.rippleVertical = c.vertical;
        EditorOnDesktop desk (*scene.editor, 500, 200);

        desk.drag ({ 50, 40 }, { 75, 20 });
        EXPECT_NEAR (scene.a->getPosition(), 0.15, 1e-6);
        EXPECT_NEAR (scene.a->getValue(), 0.1, 1e-6);
        // With the horizontal flag b gets a's 0.05 as well: 0.5 becomes 0.55. With the vertical
        // one its value loses 0.1: 0.8 becomes 0.7.
        EXPECT_NEAR (scene.b->getPosition(), c.bPosition, 1e-6) << c.horizontal << c.vertical;
        EXPECT_NEAR (scene.b->getValue(), c.bValue, 1e-6) << c.horizontal << c.vertical;

        // The nodes that followed must be in the same step as a, or they would be left behind
        // here.
        ASSERT_TRUE (desk.history().undo());
        EXPECT_NEAR (scene.a->getPosition(), 0.1, 1e-6);
        EXPECT_NEAR (scene.b->getPosition(), 0.5, 1e-6);
        EXPECT_NEAR (scene.b->getValue(), 0.8, 1e-6);
        EXPECT_NEAR (scene.c->getPosition(), 0.9, 1e-6);
        EXPECT_FALSE (desk.history().canUndo());
    }
}

TEST (LoopSegmentEditor, PaintsTheAreaUnderTheCurveAndAHandleMarkByShape)
{
    NodeScene scene;
    scene.editor->setSize (500, 200);
    scene.editor->setVisible (true);
    // The editor's bare ground, against which the tinted and untinted pixels are compared.
    const auto background = TarvilLook::getInstance()->baseColour.withMultipliedBrightness (0.5f);

    auto image = scene.editor->createComponentSnapshot (scene.editor->getLocalBounds());
    EXPECT_TRUE (closeTo (image.getPixelAt (300, 5), background));
    // below the rising curve of the first segment, at x = 150 the curve is at y = 100
    EXPECT_TRUE (closeTo (image.getPixelAt (150, 190), over (background, juce::Colours::white.withAlpha (0.3f)), 4));
    // Above the curve nothing is filled. Both this point and the one below the curve keep clear of
    // the handle, which covers y 92 to 108.
    EXPECT_TRUE (closeTo (image.getPixelAt (150, 60), background));

    // the mark: a filled circle for the flex shape, an outline for the others (side 0.8 x 16 from the handle's corner)
    const auto centre = juce::Point<int> (34 + 108 + 6, 92 + 6);
    // Three pixels above the middle is inside the filled circle but in the hollow of an outline,
    // so this one pixel tells the two marks apart.
    EXPECT_TRUE (closeTo (image.getPixelAt (centre.x, centre.y - 3), juce::Colours::white, 8));
    scene.a->setMode (NodeShape::linear);
    // A snapshot is a finished image, so the new mode only shows in a new one.
    image = scene.editor->createComponentSnapshot (scene.editor->getLocalBounds());
    EXPECT_FALSE (closeTo (image.getPixelAt (centre.x, centre.y - 3), juce::Colours::white, 40));
}
