/*
 * Draws the curve between two neighbouring automation nodes and lets its handle bend it. The node,
 * its curve parameter and its value parameter all report to one callback, which re-places this
 * segment and the one before it. updateBounds() derives the bounds and the handle that paint() and
 * hitTest() work from. The mouse handlers change the node and neither lay out nor repaint: a press
 * opens an undoable change, drags fill it and the release commits it.
 */
#include "timeline/LoopSegmentGUI.h"

#include "object/VEXOHistory.h"
#include "services/MenuSeam.h"
#include "timeline/AutomationLoopGUI.h"
#include "timeline/PixelMath.h"
#include "ui/TarvilLook.h"

namespace pallvenor
{
LoopSegmentGUI::LoopSegmentGUI (AutomationNode* n) : node (n)
{
    if (n != nullptr)
    {
        n->addChangeListener (this);
        n->getCurveParameter().addChangeListener (this);
        n->getValueParameter().addChangeListener (this);
    }

    // Sets the cursor at once. There is no parent yet, so updateBounds() returns early and the
    // bounds wait for a call made after the segment has been added to its loop editor.
    changeListenerCallback (nullptr);
}

LoopSegmentGUI::~LoopSegmentGUI()
{
    if (auto* n = node.get())
    {
        n->removeChangeListener (this);
        n->getCurveParameter().removeChangeListener (this);
        n->getValueParameter().removeChangeListener (this);
    }
}

AutomationLoopGUI* LoopSegmentGUI::getLoopEditor() const
{
    return dynamic_cast<AutomationLoopGUI*> (getParentComponent());
}

bool LoopSegmentGUI::isRising() const
{
    auto* n = node.get();
    auto* next = n != nullptr ? n->getNext() : nullptr;
    // The last node counts as rising; equal values do not, but there the height difference is 0
    // and the shape has no effect.
    return next == nullptr || next->getValue() > n->getValue();
}

void LoopSegmentGUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* n = node.get();

    if (n == nullptr)
        return;

    setMouseCursor (n->getMode() == NodeShape::flex ? juce::MouseCursor::UpDownResizeCursor
                                                    : juce::MouseCursor::NormalCursor);

    // the segment before this one ends at this node
    if (auto* editor = getLoopEditor())
        if (auto* before = editor->getSegmentEditor (editor->indexOfSegmentEditor (this) - 1))
            before->updateBounds();

    updateBounds();
}

void LoopSegmentGUI::updateBounds()
{
    auto* n = node.get();
    auto* editor = getLoopEditor();

    if (n == nullptr || editor == nullptr)
        return;

    // The bounds reach one node size past the curve on either side. With W = 400, s = 16 and nodes
    // at 0.25 and 0.5, x is 84 and w is 184 - 84 + 32 = 132, of which the middle 100 pixels carry
    // the curve.
    const int s = editor->getNodeSize();
    const double W = editor->getWidth(), H = editor->getHeight();
    auto* next = n->getNext();
    const auto xOf = [&] (const AutomationNode* m) { return m != nullptr ? pixels::truncated (W * m->getPosition() - s) : (int) W; };

    const int x = xOf (n);
    // a node dragged past its successor (before the list is sorted again) leaves no room
    const int w = juce::jmax (0, pixels::truncated ((double) xOf (next) - x + 2.0 * s));
    setBounds (x, 0, w, (int) H);
    repaint();

    // Values map straight to y, which grows downward, so a larger value lies lower on screen. The
    // handle centres on the curve's halfway point: with H = 100, values 0.2 and 0.6, s = 16 and a
    // shape of 0.5 there, its top is 20 + 20 - 8 = 32.
    const double y0 = H * n->getValue();
    const double dy = next != nullptr ? H * next->getValue() - y0 : 0.0;
    const int w2 = w / 2;
    handle = { w2 - s / 2, pixels::truncated (n->shape (0.5, isRising()) * dy + y0 - s / 2.0), s, s };
    repaint();
}

juce::Path LoopSegmentGUI::getCurvePath() const
{
    return getCurvePath ({ 0, getWidth() });
}

juce::Path LoopSegmentGUI::getCurvePath (juce::Range<int> xs) const
{
    juce::Path path;
    auto* n = node.get();
    auto* editor = getLoopEditor();

    if (n == nullptr)
        return path;

    const int s = editor != nullptr ? editor->getNodeSize() : 16;
    const float h = (float) getHeight();
    const float y0 = (float) n->getValue() * h;
    const float dy = n->getNextValue() * h - y0;
    // A collapsed segment makes this 0 or negative. Both limits below then become 0, so at(),
    // which divides by iw, is not called.
    const int iw = getWidth() - 2 * s;
    const bool rising = isRising();

    const auto at = [&] (int u) { return (float) n->shape ((double) u / iw, rising) * dy + y0; };
    // a column either side, so the stroke runs through the clip's edges
    const int first = juce::jlimit (0, juce::jmax (0, iw), xs.getStart() - s - 1);
    // With s = 16, iw = 1000 and xs from 500 to 600, first is 483 and last 585, so about a hundred
    // columns are evaluated instead of a thousand.
    const int last = juce::jlimit (0, juce::jmax (0, iw), xs.getEnd() - s + 1);

    if (first == 0)
        path.startNewSubPath ((float) s, y0);
    else
        path.startNewSubPath ((float) (s + first), at (first));

    for (int u = first; u < last; ++u)
        path.lineTo ((float) (s + u), at (u));

    if (last >= iw)
        path.lineTo ((float) (s + juce::jmax (0, iw)), (float) n->shape (1.0, rising) * dy + y0);

    return path;
}

bool LoopSegmentGUI::hitTest (int x, int y)
{
    // Neighbouring segments overlap by two node sizes, so clicks beside the handle must fall
    // through to what lies beneath.
    return handle.contains (x, y);
}

void LoopSegmentGUI::paint (juce::Graphics& g)
{
    auto* n = node.get();

    if (n == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto& look = *TarvilLook::getInstance();
    const auto colour = n->isSelected() ? look.accentColour : juce::Colours::white;
    const auto clip = g.getClipBounds();
    auto curve = getCurvePath ({ clip.getX(), clip.getRight() });

    auto area = curve;
    // The outline runs from the curve's end down to the bottom edge, back to the curve's left end
    // and up, so a partial curve fills just its own columns.
    const auto end = area.getCurrentPosition();
    area.lineTo (end.x, (float) getHeight());
    area.lineTo (curve.getBounds().getX(), (float) getHeight());
    area.closeSubPath();
    g.setColour (colour.withAlpha (0.3f));
    g.fillPath (area);

    g.setColour (colour);
    g.strokePath (curve, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    if (auto* editor = getLoopEditor())
    {
        const float side = 0.8f * (float) editor->getNodeSize();
        const juce::Rectangle<float> mark ((float) handle.getX(), (float) handle.getY(), side, side);

        if (n->getMode() == NodeShape::flex)
            g.fillEllipse (mark);
        else
            g.drawEllipse (mark, 1.0f);
    }
}

void LoopSegmentGUI::mouseDown (const juce::MouseEvent& e)
{
    auto* n = node.get();

    if (n == nullptr)
        return;

    lastMouseY = pixels::rounded (e.position.y);
    n->getCurveParameter().beginUndoableChange();

    if (auto* l = n->getLoop())
        selectResult = l->getNodeSelection().addToSelectionOnMouseDown (n, e.mods);
}

void LoopSegmentGUI::mouseDrag (const juce::MouseEvent& e)
{
    auto* n = node.get();

    if (n == nullptr || getHeight() <= 0)
        return;

    // The sign makes the drag follow the slope's direction. At height 200, moving up 20 pixels
    // adds 0.1 to the curve if the next value is smaller; otherwise, the last node included, it
    // subtracts 0.1.
    double sign = -1.0;

    if (auto* next = n->getNext())
        sign = next->getValue() < n->getValue() ? 1.0 : -1.0;

    const int y = pixels::rounded (e.position.y);
    const double curve = n->getCurve() + (lastMouseY - y) * sign / getHeight();
    lastMouseY = y;
    n->setCurve (curve);
}

void LoopSegmentGUI::mouseUp (const juce::MouseEvent& e)
{
    auto* n = node.get();

    if (n == nullptr)
        return;

    // A drag is committed as one undo transaction and returns, leaving out the selection change
    // and the menu that belong to a click.
    if (pixels::moved (e))
    {
        auto* history = VEXOHistory::beginNewTransactionFor ("change curve", this);
        n->getCurveParameter().commitUndoableChange (history);
        return;
    }

    if (selectResult)
        if (auto* l = n->getLoop())
            l->getNodeSelection().addToSelectionBasedOnModifiers (n, e.mods);

    if (e.mods.isRightButtonDown())
        showShapeMenu();
}

void LoopSegmentGUI::showShapeMenu()
{
    auto* n = node.get();

    if (n == nullptr)
        return;

    const auto mode = n->getMode();
    juce::PopupMenu menu;
    menu.addItem (linearItem, "linear", true, mode == NodeShape::linear);
    menu.addItem (exponentialItem, "exponential", true, mode == NodeShape::exponential);
    menu.addItem (flexItem, "flex", true, mode == NodeShape::flex);
    menu.addItem (sineItem, "sine", true, mode == NodeShape::sine);
    menu.addSeparator();
    menu.addItem (mirrorItem, "mirror y", true, false);

    // the answer comes later: the segment or its node may be gone by then
    juce::Component::SafePointer<LoopSegmentGUI> self (this);
    MenuSeam::show (menu, juce::PopupMenu::Options().withTargetComponent (this), [self] (int chosen)
    {
        if (self == nullptr || self->node == nullptr || chosen == 0)
            return;

        // The ids from linearItem to sineItem must stay contiguous and in NodeShape's order, as
        // the shape is found by subtraction: flexItem is 3, giving 2.
        if (chosen >= linearItem && chosen <= sineItem)
            self->node->setMode ((NodeShape) (chosen - linearItem));
        else if (chosen == mirrorItem)
            self->mirrorValues();
    });
}

void LoopSegmentGUI::mirrorValues()
{
    auto* n = node.get();
    auto* l = n != nullptr ? n->getLoop() : nullptr;

    if (l == nullptr)
        return;

    // One transaction covers every node of the loop, not just this segment's, so the mirroring is
    // undone as a whole.
    auto* history = VEXOHistory::beginNewTransactionFor ("mirror y", this);

    for (int i = l->getNumNodes(); --i >= 0;)
    {
        if (auto* each = l->getNode (i))
        {
            auto& value = each->getValueParameter();
            value.beginUndoableChange();
            value.setNormalisedValue (1.0 - value.getNormalisedValue());
            value.commitUndoableChange (history);
        }
    }
}

} // namespace pallvenor
