/*
 * Shows a loop's markers and regions as child editors and turns drags on them back into fractions
 * of the width. The models hold the positions: a drag writes to the model, and its change message
 * brings the editor to the new place. On release the listeners are told first and the undo step is
 * recorded after that, with checks in between because a listener may delete the model or the
 * editor. LoopGUI itself takes no clicks; it listens to the mouse events of its children to pick
 * ranges and positions.
 */
#include "timeline/LoopGUI.h"

#include "object/VEXOHistory.h"
#include "ui/TarvilLook.h"

#include <cmath>

namespace pallvenor
{
namespace
{
// far past any screen, small enough that sums of a few stay inside an int
constexpr double farPixels = 1.0e7;

// Infinity and NaN become 0, and the rest is limited before the conversion, which a value outside
// the int range would break: 1.0e12 comes out as 10000000.
int roundedPixels (double x) noexcept
{
    if (! std::isfinite (x))
        return 0;

    return juce::roundToInt (juce::jlimit (-farPixels, farPixels, x));
}

// The whole horizontal way since the press. Both points are in the coordinates of the same
// component, so the difference holds although the editor moves along under the mouse.
int draggedPixels (const juce::MouseEvent& e) noexcept
{
    return roundedPixels ((double) e.position.x - (double) e.mouseDownPosition.x);
}

const TarvilLook& look()
{
    return *TarvilLook::getInstance();
}
} // namespace

int pixelFor (double fraction, int width) noexcept
{
    return roundedPixels (fraction * (double) width);
}

//==============================================================================
MarkerGUI::MarkerGUI (Marker* m, int offset) : marker (m), lineOffset (offset)
{
    if (m != nullptr)
    {
        m->addChangeListener (this);
        setVisible (m->isVisible());
    }

    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    setRepaintsOnMouseActivity (true);
}

MarkerGUI::~MarkerGUI()
{
    // The marker may have been deleted first, and its list of listeners with it.
    if (auto* m = marker.get())
        m->removeChangeListener (this);
}

void MarkerGUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* m = marker.get();

    if (m == nullptr)
        return;

    setVisible (m->isVisible());
    place();
    setComponentID (m->getName());
}

void MarkerGUI::place()
{
    auto* m = marker.get();
    auto* parent = getParentComponent();

    if (m == nullptr || parent == nullptr)
        return;

    // One is taken off the width so that position 1.0 falls on the last visible column: in a
    // parent 401 wide it is pixel 400, and with an offset of 5 the editor starts at 395. The
    // editor keeps its own y.
    setBounds (pixelFor (m->getPosition(), parent->getWidth() - 1) - lineOffset, getY(), handleWidth, parent->getHeight());
}

void MarkerGUI::mouseDown (const juce::MouseEvent&)
{
    auto* m = marker.get();

    if (m == nullptr)
        return;

    toFront (true);
    // Serves twice: as the origin of the drag and as the old value of the undo step in mouseUp.
    dragStart = m->getPosition();
}

void MarkerGUI::mouseDrag (const juce::MouseEvent& e)
{
    auto* m = marker.get();
    auto* parent = getParentComponent();

    if (m == nullptr || parent == nullptr || parent->getWidth() <= 0)
        return;

    // Set before the move, so the position written next already follows the button held at this
    // moment.
    m->setSnapping (e.mods.isRightButtonDown());
    // Counted from the start of the drag, not from the last event: 80 pixels in a parent 800 wide
    // take a marker from 0.3 to 0.4.
    m->setPosition (draggedPixels (e) / (double) parent->getWidth() + dragStart, true);
}

void MarkerGUI::mouseUp (const juce::MouseEvent& e)
{
    // The marker member dies with the editor, so after each call to the outside this pointer is
    // tested before the marker is.
    juce::Component::SafePointer<MarkerGUI> self (this);

    if (marker == nullptr)
        return;

    if (auto* l = marker->getOwnerLoop())
        l->broadcastMarkerReleased (marker.get(), e);

    // a listener may have taken the marker or this editor away
    if (self == nullptr || marker == nullptr)
        return;

    // Follows the loop's release message, so the listeners of the loop hear of the release before
    // those of the marker do.
    marker->broadcast (1);

    if (self == nullptr || marker == nullptr)
        return;

    auto* history = VEXOHistory::findFor (this);

    if (history == nullptr || ! marker->isUndoableMove())
        return;

    // Two temporary markers carry the old and the new position into the action, which works on the
    // live marker.
    Marker before, after;
    before.setValue (dragStart);
    after.setValue (marker->getPosition());
    history->beginNewTransaction ("marker change");
    history->perform (new CopyableUndoableAction<Marker> (marker.get(), before, after));
}

void MarkerGUI::paint (juce::Graphics& g)
{
    auto* m = marker.get();

    if (m == nullptr)
        return;

    const auto accent = look().accentColour;

    if (isMouseOverOrDragging())
    {
        g.setColour (accent.withAlpha (0.05f));
        g.fillAll();
    }

    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    g.setColour (accent);
    // The one-pixel line stands at the offset that place subtracted, so it falls exactly on the
    // marker's position.
    g.fillRect (lineOffset, 0, 1, getHeight());
    // A square handle as wide as the editor, at its bottom: 16 wide and 200 high, it starts at y
    // 184.
    g.fillRect (0, getHeight() - getWidth(), getWidth(), getWidth());
    look().drawAreaText (g, m->getName(), juce::Rectangle<int> (0, getHeight() - 10, getWidth(), 10).toFloat(),
                         juce::Justification::centred, 1.0f, -1.0f);
}

//==============================================================================
RegionGUI::RegionGUI (Region* r, LoopGUI* editor)
    : region (r),
      loopEditor (editor),
      startMarkerEditor (r != nullptr ? r->getStartMarker() : nullptr),
      endMarkerEditor (r != nullptr ? r->getEndMarker() : nullptr)
{
    if (r != nullptr)
    {
        setEnabled (r->isEnabled());
        r->addChangeListener (this);
    }

    // The two handles are members of this editor but children of the loop editor, so they are
    // placed across the whole loop and aren't cut off at the region's edges.
    for (auto* m : { (MarkerGUI*) &startMarkerEditor, (MarkerGUI*) &endMarkerEditor })
    {
        m->setAlwaysOnTop (true);

        if (editor != nullptr)
            editor->addChildComponent (m);

        m->setVisible (isEnabled());
    }

    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::LeftEdgeResizeCursor);
    setRepaintsOnMouseActivity (true);
}

RegionGUI::~RegionGUI()
{
    stopTimer();

    // Takes the handles out of the loop editor, which holds them as children without owning them.
    for (auto* m : { (MarkerGUI*) &startMarkerEditor, (MarkerGUI*) &endMarkerEditor })
        if (auto* parent = m->getParentComponent())
            parent->removeChildComponent (m);

    if (auto* r = region.get())
        r->removeChangeListener (this);
}

void RegionGUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* r = region.get();

    if (r == nullptr)
        return;

    // Starts a flash at half the region's highlight. The timer takes 0.05 off every 30 ms, so a
    // highlight of 1.0 starts at 0.5 and fades in about ten ticks, or 300 ms.
    highlight = r->getHighlight() * 0.5f;

    if (highlight > 0.0f)
        startTimer (30);

    place();
    setComponentID (r->getName());
    setEnabled (r->isEnabled());
}

void RegionGUI::timerCallback()
{
    highlight -= 0.05f;

    if (highlight <= 0.0f)
    {
        // Stops at exactly zero, since paint uses the value as an alpha.
        highlight = 0.0f;
        stopTimer();
    }

    repaint();
}

void RegionGUI::place()
{
    auto* r = region.get();

    if (r == nullptr || loopEditor == nullptr)
        return;

    const int w = loopEditor->getWidth();
    const double start = r->getStartMarker()->getPosition();
    const double end = r->getEndMarker()->getPosition();
    // The width comes from the length of the region, not from its end: from 0.25 to 0.75 in a loop
    // editor 800 wide, x is 200 and the width 400.
    setBounds (pixelFor (start, w), getY(), pixelFor (end - start, w), loopEditor->getHeight());
    // The handles belong to the loop editor, so moving this component doesn't carry them along;
    // they are placed separately.
    startMarkerEditor.place();
    endMarkerEditor.place();
}

void RegionGUI::mouseDown (const juce::MouseEvent&)
{
    auto* r = region.get();

    if (r == nullptr || ! isEnabled())
        return;

    grabKeyboardFocus();
    toFront (true);
    dragStart = (float) r->getStartMarker()->getPosition();
}

void RegionGUI::mouseDrag (const juce::MouseEvent& e)
{
    auto* r = region.get();

    if (r == nullptr || ! isEnabled() || ! e.mods.isLeftButtonDown() || loopEditor == nullptr || loopEditor->getWidth() <= 0)
        return;

    // Passes the start the region should have, counted from the press: 80 pixels in an editor 800
    // wide with a start of 0.2 ask for 0.3.
    r->dragTo ((float) ((double) draggedPixels (e) / loopEditor->getWidth() + dragStart));
}

void RegionGUI::mouseUp (const juce::MouseEvent& e)
{
    juce::Component::SafePointer<RegionGUI> self (this);

    if (region == nullptr)
        return;

    // A release without horizontal movement sends no message to the region's listeners.
    if (draggedPixels (e) != 0)
    {
        region->broadcast (1);

        if (self == nullptr || region == nullptr)
            return;
    }

    if (! isEnabled())
        return;

    auto* history = VEXOHistory::findFor (this);

    if (history == nullptr)
        return;

    // The old state is put together from the start kept at the press and the present name and
    // length, so undoing brings back the start and leaves the length as it is now.
    Region before, after;
    before.setName (region->getName());
    before.setStart (dragStart, false);
    before.setLength (region->getLength(), false);
    after.copyFrom (*region);
    history->beginNewTransaction ("region change");
    history->perform (new CopyableUndoableAction<Region> (region.get(), before, after));
}

bool RegionGUI::hitTest (int, int y)
{
    // Only the strip takes the mouse; the rest of the region lets it through to whatever lies
    // below. The first region has its strip at the top and the others at the bottom, as in paint.
    return isFirst ? y < stripHeight : y > getHeight() - stripHeight;
}

void RegionGUI::enablementChanged()
{
    // A component also counts as disabled while a parent is, so the handles disappear then too.
    const bool shown = isEnabled();
    startMarkerEditor.setVisible (shown);
    endMarkerEditor.setVisible (shown);
    repaint();
}

void RegionGUI::paint (juce::Graphics& g)
{
    auto* r = region.get();

    if (r == nullptr)
        return;

    const auto accent = look().accentColour;
    const int stripY = isFirst ? 0 : getHeight() - stripHeight;

    // While the mouse is over an enabled region, the hover tint replaces the fading highlight
    // instead of mixing with it.
    if (isMouseOverOrDragging() && isEnabled())
        g.setColour (juce::Colours::black.withAlpha (0.05f));
    else
        g.setColour (accent.withAlpha (highlight));

    g.fillAll();
    g.setColour (isEnabled() ? accent : accent.withAlpha (0.5f));
    g.fillRect (0, stripY, getWidth(), stripHeight);

    // The name gets the room between the two handles: 200 wide with handles of 20 leaves 160. A
    // region too narrow for that goes unnamed.
    const int nameWidth = getWidth() - startMarkerEditor.getWidth() - endMarkerEditor.getWidth();

    if (nameWidth > 0)
    {
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font ((float) stripHeight));
        g.drawFittedText (r->getName(), startMarkerEditor.getWidth(), stripY, nameWidth, stripHeight,
                          juce::Justification::centred, 1, 1.0f);
    }

    // Only the first listener of the loop may add to the picture, and it paints over the strip and
    // the name.
    if (auto* l = r->getOwnerLoop(); l != nullptr && ! l->getLoopListeners().isEmpty())
        if (auto* first = l->getLoopListeners().getFirst())
            first->paintRegion (r, g, getLocalBounds());
}

//==============================================================================
LoopGUI::LoopGUI (Loop* l)
{
    // Clicks pass through this component but still reach its children; the mouse handlers below
    // are fed by the listeners that rebuild registers.
    setInterceptsMouseClicks (false, true);
    setLoop (l);
}

LoopGUI::~LoopGUI()
{
    // Also unregisters from the loop, so it keeps no pointer to this editor.
    setLoop (nullptr);
    markerEditors.clear();
    regionEditors.clear();
}

void LoopGUI::setLoop (Loop* newLoop)
{
    // once the loop is gone, letting go still clears its editors
    if (newLoop != nullptr && newLoop == loop.get())
        return;

    if (auto* old = loop.get())
    {
        old->removeChangeListener (this);

        // Another editor may have taken over the loop meanwhile, and its registration must stay.
        if (old->getEditor() == this)
            old->setEditor (nullptr);
    }

    loop = newLoop;

    if (newLoop != nullptr)
    {
        newLoop->setEditor (this);
        newLoop->addChangeListener (this);
    }

    rebuild();
}

void LoopGUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* l = loop.get();

    // Compares the shown markers and regions with the loop's, one by one and by address. If they
    // are the same, a new layout is enough, and an editor that is being dragged isn't deleted
    // under the mouse.
    if (l != nullptr && l->getNumMarkers() == shownMarkers.size() && l->getNumRegions() == shownRegions.size())
    {
        bool same = true;

        for (int i = 0; same && i < shownMarkers.size(); ++i)
            same = l->getMarker (i) == shownMarkers.getUnchecked (i);

        for (int i = 0; same && i < shownRegions.size(); ++i)
            same = l->getRegion (i) == shownRegions.getUnchecked (i);

        if (same)
        {
            resized();
            return;
        }
    }

    rebuild();
}

void LoopGUI::rebuild()
{
    // The editors go first and the lists are filled anew from the loop, so without a loop
    // everything is left empty.
    markerEditors.clear();
    regionEditors.clear();
    shownMarkers.clear();
    shownRegions.clear();

    auto* l = loop.get();

    if (l == nullptr)
        return;

    for (int i = 0; i < l->getNumMarkers(); ++i)
        shownMarkers.add (l->getMarker (i));

    for (int i = 0; i < l->getNumRegions(); ++i)
        shownRegions.add (l->getRegion (i));

    for (int i = 0; i < l->getNumMarkers(); ++i)
    {
        auto* editor = markerEditors.add (new MarkerGUI (l->getMarker (i)));
        addAndMakeVisible (editor);
        // Has to follow addAndMakeVisible, which would otherwise show a hidden marker.
        editor->setVisible (l->getMarker (i)->isVisible());
        // The true also brings in events from components inside the marker editor; for a region,
        // only its own are wanted.
        editor->addMouseListener (this, true);
    }

    for (int i = 0; i < l->getNumRegions(); ++i)
    {
        auto* editor = regionEditors.add (new RegionGUI (l->getRegion (i), this));
        addAndMakeVisible (editor);
        editor->addMouseListener (this, false);
    }

    resized();
}

void LoopGUI::resized()
{
    for (int i = markerEditors.size(); --i >= 0;)
        markerEditors.getUnchecked (i)->place();

    for (int i = regionEditors.size(); --i >= 0;)
    {
        auto* editor = regionEditors.getUnchecked (i);
        // Renewed at each layout, because a region's place in the list decides on which edge its
        // strip is painted and hit.
        editor->isFirst = i == 0;
        editor->place();
    }
}

// The events come from the marker and region editors; they are measured here in this editor's
// own coordinates, so a pick means the same wherever on the loop it was made.
void LoopGUI::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        // The event is in the coordinates of the child it came from, so the start has to be
        // converted. The width in mouseDrag is a difference and needs no conversion.
        rangeStart = roundedPixels (e.getEventRelativeTo (this).mouseDownPosition.x);
        rangeWidth = 0;
    }
}

void LoopGUI::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        // Set by a drag only, so a mere right click selects no range. The width turns negative
        // when the mouse goes left of the start.
        rangeActive = true;
        rangeWidth = draggedPixels (e);
        repaint();
    }
}

void LoopGUI::mouseUp (const juce::MouseEvent&)
{
    if (rangeWidth == 0 || ! rangeActive)
        return;

    rangeActive = false;
    // Puts a range drawn to the left the right way round: a start of 300 and a width of -100
    // become a start of 200 and a width of 100.
    const auto picked = getRangeInPixels();
    rangeStart = picked.getStart();
    rangeWidth = picked.getLength();
    repaint();

    const double w = getWidth();

    if (loop == nullptr || ! (w > 0.0))
        return;

    // Cut to the loop when the mouse left the editor: 400 wide, a start of 200 and a width of 300
    // give 0.5 to 1.0 instead of 1.25. The width is a double, so these aren't integer divisions.
    const double start = juce::jmax (rangeStart / w, 0.0);
    const double end = juce::jmin (rangeWidth / w + rangeStart / w, 1.0);
    rangeSelected ((float) start, (float) end);
}

void LoopGUI::mouseDoubleClick (const juce::MouseEvent& e)
{
    auto* l = loop.get();

    if (l == nullptr || getWidth() <= 0)
        return;

    const double x = e.getEventRelativeTo (this).position.x;
    // A child may reach beyond the edge of this editor, as a marker at position 0 does by its line
    // offset, so the fraction is limited.
    l->broadcastPosition (juce::jlimit (0.0, 1.0, x / getWidth()), this);
}

juce::Range<int> LoopGUI::getRangeInPixels() const noexcept
{
    return rangeWidth < 0 ? juce::Range<int> (rangeStart + rangeWidth, rangeStart)
                          : juce::Range<int> (rangeStart, rangeStart + rangeWidth);
}

// Drawn after the children, which would otherwise cover the frame. It vanishes at the repaint in
// mouseUp, once the range is no longer active.
void LoopGUI::paintOverChildren (juce::Graphics& g)
{
    if (! rangeActive)
        return;

    const auto r = getRangeInPixels();
    g.setColour (juce::Colours::white);
    g.drawRect (r.getStart(), 0, r.getLength(), getHeight(), 1);
}

void LoopGUI::rangeSelected (float start, float end)
{
    if (auto* l = loop.get())
        l->broadcastRange (start, end, this);
}

} // namespace pallvenor
