/*
 * Draws a map of values as a filled curve and edits it with mouse strokes or a menu. mouseDown
 * copies the values, strokes and the flip write straight into the map under its lock, and
 * recordIfChanged compares the result with that copy to make one undo step. The map is held
 * weakly, so it is checked for null before use. Change messages sent after an edit bring the
 * repaint through changeListenerCallback.
 */
#include "ui/VeloMapGraph.h"

#include "object/VEXOHistory.h"
#include "services/MenuSeam.h"
#include "ui/TarvilLook.h"

namespace pallvenor
{
VeloMapGraph::~VeloMapGraph()
{
    if (auto* m = map.get())
        m->removeChangeListener (this);
}

void VeloMapGraph::setMap (DrawableMap* newMap)
{
    if (auto* old = map.get())
        old->removeChangeListener (this);

    map = newMap;

    if (newMap != nullptr)
        newMap->addChangeListener (this);

    repaint();
}

void VeloMapGraph::paint (juce::Graphics& g)
{
    auto* look = TarvilLook::getInstance();
    g.fillAll (look->darkColour);

    auto* m = map.get();
    const int width = getWidth();

    if (m == nullptr || width <= 0)
        return;

    const auto height = (float) getHeight();
    juce::Path curve;
    {
        const juce::ScopedLock sl (m->getLock());
        const int n = m->getNumSteps();
        curve.startNewSubPath (0.0f, (float) (1.0 - m->getValue (0)) * height);

        for (int x = 1; x < width; ++x)
        {
            // With 128 steps and a width of 100, x = 50 reads step 63 (0.5 * 127, truncated).
            const int index = (int) ((double) x / width * (n - 1));
            curve.lineTo ((float) x, (float) (1.0 - m->getValue (index)) * height);
        }
    }

    // The copy is closed along the bottom for the fill; the curve itself stays open, so its
    // outline has no edges at the sides.
    juce::Path filled (curve);
    filled.lineTo ((float) width, height);
    filled.lineTo (0.0f, height);
    filled.closeSubPath();

    g.setColour (look->accentColour.withAlpha (0.5f));
    g.fillPath (filled);
    g.setColour (look->accentColour);
    g.strokePath (curve, juce::PathStrokeType (1.0f));
}

void VeloMapGraph::mouseDown (const juce::MouseEvent& event)
{
    lastPosition = event.getPosition();

    // Taken for the right button as well, since the menu's edit is compared with it.
    if (auto* m = map.get())
        snapshot = m->copyValues();
    else
        snapshot.clear();

    mouseDrag (event);
}

void VeloMapGraph::mouseDrag (const juce::MouseEvent& event)
{
    if (! event.mods.isLeftButtonDown())
        return;

    drawLine (lastPosition, event.getPosition());
    lastPosition = event.getPosition();
}

void VeloMapGraph::drawLine (juce::Point<int> from, juce::Point<int> to)
{
    auto* m = map.get();
    const int width = getWidth(), height = getHeight();

    if (m == nullptr || width <= 0 || height <= 0)
        return;

    // Sorted by x so that a leftward drag gives a positive step count too.
    const auto left = from.x <= to.x ? from : to;
    const auto right = from.x <= to.x ? to : from;

    {
        const juce::ScopedLock sl (m->getLock());
        const int n = m->getNumSteps();
        // both ends from their own pixel: a stroke made of many short drags then leaves no step
        // between them unwritten
        const int first = (int) ((juce::int64) left.x * n / width);
        // At width 200 with 128 steps, a line from x 50 to x 100 gives first = 32 and 32 steps, so
        // 32 to 63 are written and a drag going on from x 100 starts at 64.
        const int steps = (int) ((juce::int64) right.x * n / width) - first;

        for (int k = 0; k < steps; ++k)
        {
            // Halfway from y 20 to y 60 at height 100 this gives 1 - (0.2 + 0.2) = 0.6. A pointer
            // outside the graph is allowed: index and value are clamped when written.
            const double v = 1.0 - ((double) k / steps * (right.y - left.y) / height + (double) left.y / height);
            m->setValue (juce::jlimit (0, n - 1, first + k), juce::jlimit (0.0, 1.0, v));
        }

        if (steps <= 0)
            return;
    }

    m->sendChangeMessage();
}

void VeloMapGraph::mouseUp (const juce::MouseEvent& event)
{
    if (! event.mods.isRightButtonDown())
    {
        recordIfChanged();
        return;
    }

    juce::PopupMenu menu;
    menu.addItem ((int) DrawableMap::Shape::sine, "sine");
    menu.addItem ((int) DrawableMap::Shape::rect, "rect");
    menu.addItem ((int) DrawableMap::Shape::ramp, "ramp");
    menu.addSeparator();
    menu.addItem (flipId, "flip y");

    // The menu answers later, when the graph may already be deleted, so the callback holds it
    // weakly.
    juce::Component::SafePointer<VeloMapGraph> safe (this);
    MenuSeam::show (menu, juce::PopupMenu::Options().withTargetComponent (this), [safe] (int result)
    {
        if (auto* graph = safe.getComponent())
        {
            graph->applyMenuResult (result);
            graph->recordIfChanged();
        }
    });
}

void VeloMapGraph::applyMenuResult (int result)
{
    auto* m = map.get();

    if (m == nullptr)
        return;

    if (result == flipId)
    {
        {
            const juce::ScopedLock sl (m->getLock());

            for (int i = 0; i < m->getNumSteps(); ++i)
                m->setValue (i, 1.0 - m->getValue (i));
        }

        m->sendChangeMessage();
        return;
    }

    m->setShape (result);
}

void VeloMapGraph::recordIfChanged()
{
    auto* m = map.get();

    if (m == nullptr)
        return;

    auto current = m->copyValues();

    if (current == snapshot)
        return;

    // The snapshot moves on to the new values, so a second call without a further edit records
    // nothing.
    auto before = std::move (snapshot);
    snapshot = current;

    // without a history the change is applied (it already is) and forgotten
    VEXOHistory::beginNewTransactionFor ("change map", this);
    VEXOHistory::performFor (new DrawableMap::UndoableChange (*m, std::move (before), std::move (current)), this);
}

} // namespace pallvenor
