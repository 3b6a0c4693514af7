/*
 * Draws an automation loop as one dot and one segment editor per node and turns mouse gestures
 * into changes of the nodes. A press opens a gesture on the dots of the editor, a drag moves the
 * pressed node and then the selected and rippled ones by offsets from where the gesture began, and
 * the release commits them together. Nodes and loops are held weakly, so the handlers look them up
 * again before use. Change messages from the loop end in rebuild, which keeps the existing editors
 * where it can, because one of them may be in the middle of a drag.
 */
#include "timeline/AutomationLoopGUI.h"

#include "object/VEXOHistory.h"
#include "timeline/PixelMath.h"
#include "ui/TarvilLook.h"

#include <algorithm>
#include <vector>

namespace pallvenor
{
namespace
{
/** A node's position from one drag, in plain units: the node's range moves during the drag, so a
    normalised record would restore another place. The first perform finds the end in place. */
class NodePositionChange : public juce::UndoableAction
{
public:
    NodePositionChange (AutomationNode& n, double from, double to) : node (&n), start (from), end (to) {}

    bool perform() override { return moveTo (end); }
    bool undo() override { return moveTo (start); }

private:
    // Fails once the node has been deleted; juce::UndoManager drops its whole history when an undo
    // or redo reports false.
    bool moveTo (double position)
    {
        auto* n = node.get();

        if (n == nullptr)
            return false;

        // Lives to the end of the scope, so the recorded number is written with snapping
        // suspended. The false turns clamping off too, as in moveBy, because a drag may have ended
        // past 1.0.
        const Marker::SnapSuspender exact (*n);
        n->setPosition (position, false);
        return true;
    }

    juce::WeakReference<AutomationNode> node;
    double start, end;
};

/** A loop grown to fit its nodes, with the positions it rescaled, so that undoing a drag that
    grew the loop puts the nodes back where they were in beats. The first perform finds it done. */
class LoopFitChange : public juce::UndoableAction
{
public:
    struct Place
    {
        juce::WeakReference<AutomationNode> node;
        double before, after;
    };

    // Reads the new length from the loop itself, so it must be built after the loop has grown.
    LoopFitChange (AutomationLoop& l, double lengthBefore, std::vector<Place> placesToRestore)
        : loop (&l), before (lengthBefore), after (l.getLength()), places (std::move (placesToRestore))
    {
    }

    bool perform() override { return apply (after, false); }
    bool undo() override { return apply (before, true); }

private:
    // The length goes in first and the positions last, so the recorded positions are what remains.
    // If a length of 4 grew to 8, a node recorded at 0.5 before and 0.25 after is at beat 2 both
    // times.
    bool apply (double length, bool toBefore)
    {
        auto* l = loop.get();

        if (l == nullptr)
            return false;

        l->setLength (length);

        for (auto& p : places)
        {
            // Nodes deleted since the change are passed over and the others still get their
            // places.
            if (auto* n = p.node.get())
            {
                const Marker::SnapSuspender exact (*n);
                n->setPosition (toBefore ? p.before : p.after, false);
            }
        }

        return true;
    }

    juce::WeakReference<AutomationLoop> loop;
    double before, after;
    std::vector<Place> places;
};

/** Lets the loop grow to its nodes, recorded in the history when it did. */
void fitLengthToNodes (AutomationLoop& loop, juce::UndoManager* history)
{
    // Must be read before the loop is fitted: it is both the undo value and the test for whether
    // anything grew.
    const double lengthBefore = loop.getLength();
    std::vector<LoopFitChange::Place> places;

    // Both places start out as the present position; the second is overwritten below once the loop
    // has been fitted.
    for (int i = 0; i < loop.getNumNodes(); ++i)
        if (auto* n = loop.getNode (i))
            places.push_back ({ n, n->getPosition(), n->getPosition() });

    loop.fitLengthToNodes();

    if (history == nullptr || loop.getLength() == lengthBefore)
        return;

    for (auto& p : places)
        if (auto* n = p.node.get())
            p.after = n->getPosition();

    // Joins the transaction the caller has open and the UndoManager takes ownership. Actions of
    // one transaction are undone last first, so the length goes back before the node positions of
    // the same drag.
    history->perform (new LoopFitChange (loop, lengthBefore, std::move (places)));
}

constexpr int defaultNodeSize = 16;
} // namespace

//==============================================================================
AutomationNodeGUI::AutomationNodeGUI (AutomationNode* n) : node (n)
{
    setAlwaysOnTop (true);
    setMouseCursor (juce::MouseCursor::CrosshairCursor);

    if (n != nullptr)
    {
        // The dot depends on the node for its position and on the value parameter for its height,
        // so it listens to both. Both registrations are raw pointers and have to be taken back in
        // the destructor.
        n->addChangeListener (this);
        n->getValueParameter().addChangeListener (this);
    }
}

AutomationNodeGUI::~AutomationNodeGUI()
{
    if (auto* n = node.get())
    {
        n->removeChangeListener (this);
        n->getValueParameter().removeChangeListener (this);
    }
}

AutomationLoopGUI* AutomationNodeGUI::getLoopEditor() const
{
    // Null while the dot has no parent or sits in some other component; place, mouseDown and
    // mouseUp then work on this dot alone.
    return dynamic_cast<AutomationLoopGUI*> (getParentComponent());
}

void AutomationNodeGUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* n = node.get();

    if (n == nullptr || n->getLoop() == nullptr)
        return;

    place();
    repaint();
}

void AutomationNodeGUI::place()
{
    auto* n = node.get();
    auto* parent = getParentComponent();

    if (n == nullptr || parent == nullptr)
        return;

    auto* editor = getLoopEditor();
    const int s = editor != nullptr ? editor->getNodeSize() : defaultNodeSize;
    // Half the size is taken off so that the middle of the dot marks the node. In a parent 400
    // wide and 200 high, position 0.25 and value 0.5 with size 16 give x = 100 - 8 = 92 and y =
    // 100 - 8 = 92. Value 0 is at the top edge.
    setBounds (pixels::rounded ((double) parent->getWidth() * n->getPosition()) - s / 2,
               pixels::rounded ((double) parent->getHeight() * n->getValue()) - s / 2, s, s);
}

// Stores the origin that moveBy adds its offsets to and commitGesture compares with, so it has to
// run before either of them.
void AutomationNodeGUI::beginGesture()
{
    if (auto* n = node.get())
    {
        startValue = (float) n->getValue();
        startPosition = n->getPosition();
        n->getValueParameter().beginUndoableChange();
        gestureOpen = true;
    }
}

// The offsets are totals since the press, not steps since the last call, so clamping or snapping
// in one call leaves no error for the next. The result tells whether the value or the position
// setter reported a change.
AutomationNodeGUI::Moved AutomationNodeGUI::moveBy (double dx, double dy, bool snap)
{
    Moved moved;
    auto* n = node.get();
    auto* l = n != nullptr ? n->getLoop() : nullptr;

    if (n == nullptr || l == nullptr)
        return moved;

    n->setSnapping (snap);

    // never left of the node before it; the first node keeps its own minimum
    if (! n->isFixed())
        if (auto* previous = n->getPrevious())
            n->setMinimum (previous->getPosition());

    moved.value = n->setValue (startValue + (float) dy);

    const float newPosition = (float) (startPosition + dx);
    // Clamping is dropped just for a node that isn't fixed, on a growable loop, at 1.0 or beyond:
    // from 0.9, a dx of 0.2 hands 1.1 to the node unclamped, and mouseUp then fits the loop to it.
    const bool clamp = ! (newPosition >= 1.0f && ! n->isFixed() && l->growable);
    moved.position = n->setPosition (newPosition, clamp);
    n->sendChangeMessage();

    // the dot follows the mouse now, not when the change message arrives
    if (moved.value || moved.position)
        place();

    return moved;
}

void AutomationNodeGUI::commitGesture (juce::UndoManager* history)
{
    auto* n = node.get();

    if (n == nullptr || ! gestureOpen)
        return;

    // Closing the gesture first makes a second call do nothing, which mouseUp relies on when it
    // commits this dot and then runs through all of them.
    gestureOpen = false;
    // Called without a history as well, so the change begun on the press is ended in either case.
    n->getValueParameter().commitUndoableChange (history);

    if (history != nullptr && n->getPosition() != startPosition)
        history->perform (new NodePositionChange (*n, startPosition, n->getPosition()));
}

void AutomationNodeGUI::mouseDown (const juce::MouseEvent& e)
{
    auto* n = node.get();
    auto* l = n != nullptr ? n->getLoop() : nullptr;
    auto* editor = getLoopEditor();

    if (n == nullptr || l == nullptr)
        return;

    toFront (true);
    // The result is kept for mouseUp. Pressing a node that is already selected must not drop its
    // fellows yet, since a drag of the whole group may follow.
    selectResult = l->getNodeSelection().addToSelectionOnMouseDown (n, e.mods);

    if (editor != nullptr)
    {
        // Every dot opens a gesture, not just the selected ones, because ripple also moves
        // unselected followers and each needs its own origin.
        for (int i = 0; i < editor->getNumNodeEditors(); ++i)
            editor->getNodeEditor (i)->beginGesture();
    }
    else
    {
        beginGesture();
    }
}

void AutomationNodeGUI::mouseDrag (const juce::MouseEvent& e)
{
    auto* n = node.get();
    auto* l = n != nullptr ? n->getLoop() : nullptr;
    auto* editor = getLoopEditor();

    // The editor's size divides the offsets below, so an empty editor ends the drag here.
    if (n == nullptr || l == nullptr || editor == nullptr || editor->getWidth() <= 0 || editor->getHeight() <= 0)
        return;

    // Pixels become fractions of the editor: 40 pixels across an editor 400 wide is a dx of 0.1.
    const double dy = pixels::draggedY (e) / (double) editor->getHeight();
    const double dx = pixels::draggedX (e) / (double) editor->getWidth();
    const bool snap = e.mods.isRightButtonDown();

    const auto moved = moveBy (dx, dy, snap);

    // When the pressed node is held back in both directions, the fellows and followers stay put as
    // well.
    if (! moved.value && ! moved.position)
        return;

    auto& selection = l->getNodeSelection();
    const int own = editor->indexOfNodeEditor (this);

    for (int i = editor->getNumNodeEditors(); --i >= 0;)
    {
        auto* other = editor->getNodeEditor (i);

        if (other != this && other->getNode() != nullptr && selection.isSelected (other->getNode()))
            other->moveBy (dx, dy, snap);
    }

    // Ripple needs a change of position, even for its vertical part. It carries the nodes after
    // this one in editor order; selected ones are left out, since the loop above has already moved
    // them by the full offset.
    if (moved.position && (l->rippleHorizontal || l->rippleVertical))
    {
        const double fx = l->rippleHorizontal ? dx : 0.0;
        const double fy = l->rippleVertical ? dy : 0.0;

        if (fx != 0.0 || fy != 0.0)
        {
            for (int i = own + 1; i < editor->getNumNodeEditors(); ++i)
            {
                auto* follower = editor->getNodeEditor (i);

                // Followers move without snapping, so they keep their spacing: with a dx of 0.1,
                // followers that began at 0.6 and 0.75 are sent to 0.7 and 0.85.
                if (follower->getNode() != nullptr && ! selection.isSelected (follower->getNode()))
                    follower->moveBy (fx, fy, false);
            }
        }
    }

    // Counting down and fetching the entry afresh each time lets a listener take itself off the
    // list during the call.
    for (int i = l->getLoopListeners().size(); --i >= 0;)
        if (auto* listener = l->getLoopListeners()[i])
            listener->nodeDragged (n);

    // A listener may have deleted the node or moved it to another loop, so both are checked again.
    // Sorting comes last because the loops above go by the order of the editors.
    if (node != nullptr && l == n->getLoop())
        l->sortNodes();
}

void AutomationNodeGUI::mouseUp (const juce::MouseEvent& e)
{
    auto* n = node.get();
    auto* l = n != nullptr ? n->getLoop() : nullptr;

    if (n == nullptr || l == nullptr)
        return;

    const bool moved = pixels::moved (e);
    juce::UndoManager* history = nullptr;

    // Finishes the choice put off in mouseDown, for a plain click only; a drag leaves the
    // selection as it was.
    if (selectResult && ! moved)
        l->getNodeSelection().addToSelectionBasedOnModifiers (n, e.mods);

    if (moved)
    {
        // one step for everything the drag moved: the selected fellows and the followers too
        history = e.originalComponent == this ? VEXOHistory::beginNewTransactionFor ("nodes moved", this)
                                              : VEXOHistory::findFor (this);

        if (auto* editor = getLoopEditor())
        {
            commitGesture (history);

            // Comes past this dot again, whose gesture is closed by now, so nothing is recorded
            // twice.
            for (int i = 0; i < editor->getNumNodeEditors(); ++i)
                editor->getNodeEditor (i)->commitGesture (history);
        }
        else
        {
            commitGesture (history);
        }

        for (int i = l->getLoopListeners().size(); --i >= 0;)
            if (auto* listener = l->getLoopListeners()[i])
                listener->nodeDragged (n);
    }
    else
    {
        // A menu choice may delete the node and, with it, this dot. The pointer on the stack is
        // tested first, because reading the node member needs a living dot.
        juce::Component::SafePointer<AutomationNodeGUI> self (this);

        for (int i = l->getLoopListeners().size(); --i >= 0;)
            if (auto* listener = l->getLoopListeners()[i])
                listener->nodeMenu (n, e);

        if (self == nullptr || node == nullptr)
            return;
    }

    // grown within the drag's own step; a click leaves any growing outside the history
    if (l->growable)
        fitLengthToNodes (*l, history);
}

void AutomationNodeGUI::mouseDoubleClick (const juce::MouseEvent&)
{
    auto* n = node.get();

    // pinned nodes hold their model's shape (a map's ends, an envelope's start)
    if (n == nullptr || n->getLoop() == nullptr || n->isFixed())
        return;

    // Opened before the node is moved, so the removal is an undo step of its own. If the move
    // fails although there is a history, the node is not deleted.
    auto* history = VEXOHistory::beginNewTransactionFor ("remove node", this);

    // without a history there is no trash to keep it for an undo: it goes for good
    if (! n->moveToTrash (history))
        if (history == nullptr)
            delete n;
}

void AutomationNodeGUI::paint (juce::Graphics& g)
{
    auto* n = node.get();

    if (n == nullptr)
        return;

    g.setColour (n->isSelected() ? TarvilLook::getInstance()->accentColour : juce::Colours::white);
    g.fillEllipse (getLocalBounds().toFloat());
}

//==============================================================================
AutomationLoopGUI::AutomationLoopGUI (AutomationLoop* l) : loop (l)
{
    // A LassoComponent needs a parent before beginLasso; it is added hidden and shows itself once
    // it is dragged.
    addChildComponent (lasso);
    lasso.setAlwaysOnTop (true);

    if (l != nullptr)
    {
        l->addChangeListener (this);
        l->getNodeSelection().addChangeListener (this);
    }

    // During construction the virtual createSegmentEditor resolves to this class's version, even
    // for a derived editor.
    rebuild();
}

AutomationLoopGUI::~AutomationLoopGUI()
{
    // An AsyncUpdater must not be destroyed with an update still pending.
    cancelPendingUpdate();

    if (auto* l = loop.get())
    {
        l->removeChangeListener (this);
        l->getNodeSelection().removeChangeListener (this);
    }

    // Children call back into their parent as they leave it, so they are deleted while this editor
    // is still whole.
    segmentEditors.clear();
    nodeEditors.clear();
}

int AutomationLoopGUI::getNodeSize() const noexcept
{
    auto* l = loop.get();
    return l != nullptr && l->handleMargin > 0 ? l->handleMargin : defaultNodeSize;
}

void AutomationLoopGUI::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* l = loop.get();

    // Selection changes need new colours but no new layout. A message from elsewhere, or one
    // arriving after the loop has gone, goes on to rebuild, which then clears the editors.
    if (l != nullptr && source == &l->getNodeSelection())
    {
        // the colours follow the shared selection
        for (auto* c : getChildren())
            c->repaint();

        return;
    }

    rebuild();
}

LoopSegmentGUI* AutomationLoopGUI::createSegmentEditor (AutomationNode* n)
{
    auto* l = loop.get();
    // Owns the loop's component until its type is known: one that isn't a LoopSegmentGUI is
    // deleted on return and the default editor takes its place. The caller owns the result.
    std::unique_ptr<juce::Component> made (l != nullptr ? l->createSegmentEditor (n) : nullptr);

    if (auto* segment = dynamic_cast<LoopSegmentGUI*> (made.get()))
    {
        made.release();
        return segment;
    }

    return new LoopSegmentGUI (n);
}

// Takes the cheapest of three ways: the same nodes in the same order are only laid out, the same
// nodes in another order have their editors rearranged, and anything else replaces all editors.
void AutomationLoopGUI::rebuild()
{
    auto* l = loop.get();
    juce::Array<AutomationNode*> nodes;

    if (l != nullptr)
        for (int i = 0; i < l->getNumNodes(); ++i)
            nodes.add (l->getNode (i));

    // A node deleted and another made at its address (freed blocks come straight back) looks
    // like the one shown; its editors, which hold the old one weakly, would be left dead.
    bool stale = nodeEditors.size() != segmentEditors.size();

    for (int i = 0; i < nodeEditors.size() && ! stale; ++i)
        stale = nodeEditors.getUnchecked (i)->getNode() == nullptr || segmentEditors.getUnchecked (i)->getNode() == nullptr;

    if (! stale && nodes == shownNodes)
    {
        relayout();
        return;
    }

    // the same nodes in a new order (a drag passed a neighbour): the editors are kept, so the
    // one under the mouse lives on through the drag
    auto sortedNew = nodes, sortedShown = shownNodes;
    // The sorted copies compare the two sets of nodes by address, whatever their order.
    std::sort (sortedNew.begin(), sortedNew.end());
    std::sort (sortedShown.begin(), sortedShown.end());

    if (! stale && sortedNew == sortedShown && nodeEditors.size() == nodes.size() && segmentEditors.size() == nodes.size())
    {
        juce::Array<AutomationNodeGUI*> dots;
        juce::Array<LoopSegmentGUI*> segments;

        for (auto* n : nodes)
        {
            // The old index of a node finds both its editors, since the two arrays run in step
            // with shownNodes. Going from A, B, C to A, C, B picks the editors 0, 2, 1.
            const int i = shownNodes.indexOf (n);
            dots.add (nodeEditors.getUnchecked (i));
            segments.add (segmentEditors.getUnchecked (i));
        }

        for (int i = 0; i < nodes.size(); ++i)
        {
            // The false keeps the replaced editor alive: halfway through, one editor stands in two
            // slots and another in none, and only the finished loop has each one back once.
            nodeEditors.set (i, dots.getUnchecked (i), false);
            segmentEditors.set (i, segments.getUnchecked (i), false);
        }

        shownNodes = nodes;
        relayout();
        return;
    }

    shownNodes = nodes;
    segmentEditors.clear();
    nodeEditors.clear();

    for (auto* n : nodes)
    {
        auto* segment = segmentEditors.add (createSegmentEditor (n));
        addAndMakeVisible (segment);
        auto* dot = nodeEditors.add (new AutomationNodeGUI (n));
        addAndMakeVisible (dot);
    }

    relayout();
}

void AutomationLoopGUI::relayout()
{
    // Without a size there is nothing to place against; resized comes back here when there is one.
    if (getWidth() >= 1 && getHeight() >= 1)
    {
        for (auto* segment : segmentEditors)
            segment->updateBounds();

        for (auto* dot : nodeEditors)
            dot->place();
    }

    repaint();
}

AutomationNodeGUI* AutomationLoopGUI::getNodeEditorFor (const AutomationNode* n) const noexcept
{
    for (auto* dot : nodeEditors)
        if (dot->getNode() == n)
            return dot;

    return nullptr;
}

void AutomationLoopGUI::mouseDown (const juce::MouseEvent& e)
{
    if (loop == nullptr || ! e.mods.isLeftButtonDown())
        return;

    // Only a left press starts a lasso, so the drag and the release ask this flag before they
    // touch it.
    lassoActive = true;
    lasso.beginLasso (e, this);
}

void AutomationLoopGUI::mouseDrag (const juce::MouseEvent& e)
{
    if (lassoActive && loop != nullptr)
        lasso.dragLasso (e);
}

void AutomationLoopGUI::mouseUp (const juce::MouseEvent& e)
{
    if (lassoActive)
    {
        lassoActive = false;
        lasso.endLasso();
    }

    // A click on the empty background clears the selection, while a release after a drag keeps
    // what the lasso caught.
    if (auto* l = loop.get(); l != nullptr && ! pixels::moved (e))
        l->getNodeSelection().deselectAll();
}

void AutomationLoopGUI::mouseDoubleClick (const juce::MouseEvent& e)
{
    auto* l = loop.get();

    if (l == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return;

    // The reverse of AutomationNodeGUI::place: a double-click at x 100, y 100 in an editor of 400
    // by 200 gives position 0.25 and value 0.5.
    l->addNode ((float) (e.position.y / getHeight()), e.position.x / (double) getWidth(), e.mods.isRightButtonDown(),
                VEXOHistory::findFor (this));
}

void AutomationLoopGUI::paint (juce::Graphics& g)
{
    g.fillAll (TarvilLook::getInstance()->baseColour.withMultipliedBrightness (0.5f));
}

void AutomationLoopGUI::findLassoItemsInArea (juce::Array<AutomationNode*>& results, const juce::Rectangle<int>& area)
{
    // A dot counts only when it lies wholly inside the lasso; touching its edge is not enough.
    for (auto* dot : nodeEditors)
        if (auto* n = dot->getNode(); n != nullptr && area.contains (dot->getBounds()))
            results.add (n);
}

juce::SelectedItemSet<AutomationNode*>& AutomationLoopGUI::getLassoSelection()
{
    auto* l = loop.get();
    // A reference has to be returned even when the loop is gone, so the editor's own set serves
    // then.
    return l != nullptr ? l->getNodeSelection() : noSelection;
}

//==============================================================================
void installTimelineEditors()
{
    // Set on the class, so it applies to automation loops in general. Whoever asks for the
    // component owns it, as createSegmentEditor above does.
    AutomationLoop::setSegmentEditorMaker ([] (AutomationLoop&, AutomationNode& n) -> juce::Component*
                                           { return new LoopSegmentGUI (&n); });
}

} // namespace pallvenor
