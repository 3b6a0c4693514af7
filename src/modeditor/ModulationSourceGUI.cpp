/*
 * Draws and handles the one-line rows of modulation sources: a general row, and rows for LFOs,
 * envelope followers and flexible envelopes built on it. The general row highlights its source's
 * connections while the mouse is over it, starts a drag that carries the source, and removes the
 * source together with its connections as one undo step. The special rows call layOutHead() for
 * the shared controls and fill the remaining width with sliders or a small envelope drawing.
 * Sources are held weakly, so handlers look the source up again before they use it.
 */
#include "modeditor/ModulationSourceGUI.h"
#include "ui/DragCursor.h"

#include "modulation/EnvelopeFollower.h"
#include "modulation/FlexibleEnvelope.h"
#include "modulation/LFO.h"
#include "modulation/ModulationSource.h"
#include "object/ContextEditorSource.h"
#include "object/LockSource.h"
#include "object/VEXOHistory.h"
#include "services/MenuSeam.h"
#include "ui/AudioDragAndDropContainer.h"
#include "ui/ParameterSlider.h"
#include "ui/TarvilLook.h"

#include <cmath>

namespace pallvenor
{
namespace
{
// A distance that rounds to 0 is a click; from one pixel on the gesture counts as a drag.
bool notMoved (const juce::MouseEvent& e) { return juce::roundToInt (e.getDistanceFromDragStart()) == 0; }

juce::Colour accent()
{
    auto* look = TarvilLook::getInstance();
    return look != nullptr ? look->accentColour : juce::Colour (0xff6c96c4);
}

/** Carries the enter and exit of the row's children to the row, so that hovering any control of
    the row keeps its source highlighted. */
struct ChildHover : juce::MouseListener
{
    explicit ChildHover (juce::Component& r) : row (r) {}
    // Events of the row itself are left out, since the row already receives them directly and
    // would handle them twice.
    void mouseEnter (const juce::MouseEvent& e) override { if (e.eventComponent != &row) row.mouseEnter (e); }
    void mouseExit (const juce::MouseEvent& e) override { if (e.eventComponent != &row) row.mouseExit (e); }
    juce::Component& row;
};
} // namespace

//==============================================================================
ModulationSourceGUI::ModulationSourceGUI (ModulationSource& s)
    : AudioItemCompLight (s),
      source (&s),
      icon (std::make_unique<IconButton> (s.getIconName())),
      power (std::make_unique<MuteButton> (s))
{
    // A single click does not edit the name, a double click does; that leaves a simple press on
    // the name free for dragging the row.
    getNameLabel().setEditable (false, true);
    setMouseCursor (draggingHandCursor());
    setRepaintsOnMouseActivity (true);
    getNameLabel().setRepaintsOnMouseActivity (true);

    addAndMakeVisible (*icon);
    // The power and delete buttons start hidden. layOutHead() shows them, so a plain row, which
    // does not call it, has neither.
    addChildComponent (*power);
    getDeleteButton().setVisible (false);
    icon->addListener (this);

    auto* hover = new ChildHover (*this);
    childHover.reset (hover);
    // The true includes nested children. The listener is owned by childHover and has to be
    // unregistered before that is destroyed, which the destructor does first.
    addMouseListener (hover, true);
}

ModulationSourceGUI::~ModulationSourceGUI()
{
    removeMouseListener (childHover.get());
    icon->removeListener (this);

    // A row deleted under the mouse gets no mouseExit, so its highlight is cleared here. If the
    // mouse is elsewhere the highlight may belong to another row and is left as it is.
    if (auto* s = source.get())
        if (s->isAnyConnectionHighlighted() && isMouseOver (true))
            s->setConnectionsHighlighted (false);
}

ModulationSource* ModulationSourceGUI::getSource() const
{
    return source.get();
}

void ModulationSourceGUI::removeSourceWithConnections()
{
    auto* s = source.get();
    // The menu greys out its item for such a source, but the delete button comes here without that
    // check.
    if (s == nullptr || ! s->canBeDeleted())
        return;

    auto* history = VEXOHistory::findFor (this);
    if (history == nullptr)
        return;

    const juce::ScopedLock sl (getComponentLock (this));
    // Everything after this falls into one transaction, so a single undo brings back the source
    // and its connections. The highlight is cleared while the connections can still be reached
    // through the source, and the source itself goes last.
    history->beginNewTransaction ("remove modulation source");
    s->setConnectionsHighlighted (false);
    s->removeConnectionsUndoable (history);
    s->moveToTrash (history);
}

//==============================================================================
void ModulationSourceGUI::mouseEnter (const juce::MouseEvent&)
{
    if (auto* s = source.get())
        s->setConnectionsHighlighted (true);
}

void ModulationSourceGUI::mouseExit (const juce::MouseEvent&)
{
    // Moving from the row onto one of its own controls also sends an exit; the highlight stays
    // until the mouse has left both the row and its children.
    if (isMouseOver (true))
        return;

    if (auto* s = source.get())
        s->setConnectionsHighlighted (false);
}

bool ModulationSourceGUI::isFromOwnSlider (const juce::MouseEvent& e) const
{
    return isOnSlider (e);
}

void ModulationSourceGUI::mouseDown (const juce::MouseEvent& e)
{
    dragStarted = false;
    AudioItemCompLight::mouseDown (e);
}

void ModulationSourceGUI::mouseDrag (const juce::MouseEvent& e)
{
    // dragging one of the row's value sliders changes that value instead
    if (dragStarted || notMoved (e) || isFromOwnSlider (e))
        return;

    auto* s = source.get();
    if (s == nullptr)
        return;

    auto& state = AudioDragAndDropContainer::getDragState();
    {
        // The shared drag state is reset and filled under its lock, so that nobody taking the lock
        // sees it half filled. The inner scope releases the lock before the drag starts.
        const juce::ScopedLock sl (state.getLock());
        state.reset();
        state.setHistory (VEXOHistory::findFor (this));
        state.setModifiers (e.mods);
        state.setSourceComponent (this);
        state.addDraggedItem (s);
    }

    // If the drag is not started the flag stays false and the next mouse move tries again.
    dragStarted = AudioDragAndDropContainer::startDraggingComponent (this);
}

void ModulationSourceGUI::mouseUp (const juce::MouseEvent& e)
{
    const bool fromRow = e.eventComponent == this || e.eventComponent == &getNameLabel();
    // Kept in a local because the flag is cleared for the next gesture before the test below needs
    // it.
    const bool wasDrag = dragStarted;
    dragStarted = false;

    AudioItemCompLight::mouseUp (e);

    // The menu opens for a popup click that did not move and was made on the row or its name, not
    // on another child.
    if (wasDrag || ! fromRow || ! notMoved (e) || ! e.mods.isPopupMenu())
        return;

    auto* s = source.get();
    if (s == nullptr)
        return;

    juce::PopupMenu menu;
    menu.addItem (1, "remove", s->canBeDeleted());

    juce::WeakReference<ModulationSourceGUI> self (this);
    MenuSeam::show (menu, juce::PopupMenu::Options().withTargetComponent (this), [self] (int chosen)
    {
        // the row, or its source, may have gone while the menu was open
        if (chosen == 1 && self != nullptr)
            self->removeSourceWithConnections();
    });
}

void ModulationSourceGUI::paint (juce::Graphics& g)
{
    if (source.get() != nullptr)
        AudioItemCompLight::paint (g);
}

void ModulationSourceGUI::paintOverChildren (juce::Graphics& g)
{
    auto* s = source.get();
    // Painted over the children, so the tint covers the sliders and buttons as well.
    if (s != nullptr && s->isAnyConnectionHighlighted())
        TarvilLook::fillRoundedBox (g, 0.0f, 0.0f, (float) getWidth(), (float) getHeight(), accent().withAlpha (0.3f), 5.0f);
}

// Places icon, power button and name from the left and the delete button at the right edge, and
// returns the x where free space begins. With a height of 20 and a unitWidth of 30 the name is 60
// wide and the result is 100. Callers must keep the last h pixels free for the delete button.
int ModulationSourceGUI::layOutHead()
{
    const int h = getHeight();
    auto* look = TarvilLook::getInstance();
    const int nameWidth = 2 * (look != nullptr ? look->unitWidth : 30);

    icon->setBounds (0, 0, h, h);
    power->setVisible (true);
    power->setBounds (h, 0, h, h);
    getNameLabel().setBounds (2 * h, 0, nameWidth, h);
    getDeleteButton().setVisible (true);
    getDeleteButton().setBounds (getWidth() - h, 0, h, h);
    return 2 * h + nameWidth;
}

void ModulationSourceGUI::layOutHeadAndSliders (juce::Component& first, juce::Component& second, juce::Component& third)
{
    const int w = getWidth(), h = getHeight();
    const int r = layOutHead();
    // In a row 400 wide and 20 high with a head of 100, 280 pixels remain and e is 93. The sliders
    // start at 100, 193 and 286, and the third is 94 wide because it takes the remainder of the
    // division. A row too narrow gives widths of 0, not negative ones.
    const int e = juce::jmax (0, (w - h - r) / 3);

    first.setBounds (r, 0, e, h);
    second.setBounds (r + e, 0, e, h);
    third.setBounds (r + 2 * e, 0, juce::jmax (0, w - h - (r + 2 * e)), h);
}

void ModulationSourceGUI::resized()
{
    const int h = getHeight();
    icon->setBounds (0, 0, h, h);
    getNameLabel().setBounds (h, 0, juce::jmax (0, getWidth() - h), h);
    // Empty bounds keep these two out of the plain row even if something makes them visible.
    power->setBounds ({});
    getDeleteButton().setBounds ({});
}

void ModulationSourceGUI::buttonClicked (juce::Button* button)
{
    if (button != icon.get())
        return;

    // The cast gives null both for a source that has gone and for one without a context editor;
    // the click then does nothing.
    if (auto* editorSource = dynamic_cast<ContextEditorSource*> (source.get()))
        editorSource->bringToFrontFrom (this);
}

void ModulationSourceGUI::rowButtonClicked (juce::Button* button)
{
    // a source never goes without its connections
    if (button == &getDeleteButton())
        removeSourceWithConnections();
    else
        AudioItemCompLight::rowButtonClicked (button);
}

//==============================================================================
LFOInlineGUI::LFOInlineGUI (LFO& lfo)
    : ModulationSourceGUI (lfo),
      tempo (std::make_unique<ToolbarSlider> (&lfo.getTempo(), juce::String())),
      freq (std::make_unique<ToolbarSlider> (&lfo.getFreq(), juce::String(), true)),
      phase (std::make_unique<ToolbarSlider> (&lfo.getPhaseMarker(), "phase"))
{
    addAndMakeVisible (*tempo);
    addAndMakeVisible (*freq);
    addAndMakeVisible (*phase);
}

LFOInlineGUI::~LFOInlineGUI() = default;

void LFOInlineGUI::resized() { layOutHeadAndSliders (*tempo, *freq, *phase); }

//==============================================================================
EnvelopeFollowerModulationSourceInlineUI::EnvelopeFollowerModulationSourceInlineUI (EnvelopeFollowerModulationSource& f)
    : ModulationSourceGUI (f),
      gain (std::make_unique<ToolbarSlider> (&f.getGain())),
      attack (std::make_unique<ToolbarSlider> (&f.getAttack())),
      release (std::make_unique<ToolbarSlider> (&f.getRelease()))
{
    addAndMakeVisible (*attack);
    addAndMakeVisible (*release);
    addAndMakeVisible (*gain);
}

EnvelopeFollowerModulationSourceInlineUI::~EnvelopeFollowerModulationSourceInlineUI() = default;

// The order on screen is set by these arguments, not by the order in which the sliders were added.
void EnvelopeFollowerModulationSourceInlineUI::resized() { layOutHeadAndSliders (*attack, *release, *gain); }

//==============================================================================
FlexibleEnvelopeOverViewUI::FlexibleEnvelopeOverViewUI (FlexibleEnvelope& e)
    : envelope (&e)
{
    e.addChangeListener (this);
    // Working out the outline takes a step for each pixel column, so the drawing is kept as an
    // image until the component is repainted.
    setBufferedToImage (true);
    // Clicks fall through to the row behind, so the drawing can be used to drag the source or open
    // its menu.
    setInterceptsMouseClicks (false, false);
}

FlexibleEnvelopeOverViewUI::~FlexibleEnvelopeOverViewUI()
{
    if (auto* e = getEnvelope())
        e->removeChangeListener (this);
}

FlexibleEnvelope* FlexibleEnvelopeOverViewUI::getEnvelope() const
{
    return dynamic_cast<FlexibleEnvelope*> (envelope.get());
}

// Builds the filled shape in three steps: turn the segments into timed pieces, sample the level
// once per pixel column, then stretch the curve and close it along the bottom. The path is empty
// when there is no envelope, no area or no segment, and paint() then draws nothing.
juce::Path FlexibleEnvelopeOverViewUI::makeOutline (int w, int h) const
{
    juce::Path path;
    auto* e = getEnvelope();
    if (e == nullptr || w <= 0 || h <= 0)
        return path;

    const int n = e->getNumSegments();
    if (n <= 0)
        return path;

    struct Piece { double start, duration, from, to; FlexibleEnvelopeSegment* segment; };
    juce::Array<Piece> pieces;
    double total = 0.0;

    for (int i = 0; i < n; ++i)
    {
        auto* s = e->getSegment (i);
        if (s == nullptr)
            continue;

        const double duration = juce::jmax (0.0, s->getLength() * s->getTime().getValue());
        // Values count downwards, so 0 is the top. A value of 0.25 with a volume of 0.8 starts at
        // 0.75 * 0.8 = 0.6. A piece ends where the next segment starts, which joins the curve;
        // without a next segment it ends at 1 - value, with no volume applied.
        const double from = (1.0 - s->getValue()) * s->getVol().getValue();
        double to = 1.0 - s->getValue();
        if (auto* next = dynamic_cast<FlexibleEnvelopeSegment*> (s->getNext()))
            to = (1.0 - next->getValue()) * next->getVol().getValue();

        // An infinite duration counts as 0, so one bad segment cannot spoil the total and every
        // start after it.
        pieces.add ({ total, std::isfinite (duration) ? duration : 0.0, from, to, s });
        total += pieces.getLast().duration;
    }

    if (pieces.isEmpty())
        return path;

    auto levelAt = [] (const Piece& p, double t)
    {
        // x is the elapsed share of the piece; a piece of no length is taken at its end, which
        // also avoids dividing by zero. Going from 1.0 to 0.4 with a shape result of 0.5 gives 1.0
        // - 0.5 * 0.6 = 0.7.
        const double x = p.duration > 0.0 ? juce::jlimit (0.0, 1.0, (t - p.start) / p.duration) : 1.0;
        return p.from - p.segment->shape (x, p.to > p.from) * (p.from - p.to);
    };

    path.startNewSubPath (0.0f, (float) (h - h * pieces.getFirst().from));

    // an envelope of no length is drawn flat at its first level
    if (total > 0.0 && std::isfinite (total))
    {
        int k = 0;
        for (int i = 0; i < w; ++i)
        {
            const double t = (double) i * total / (double) w;
            // Time only grows along the columns, so k moves forward and one pass is enough. With
            // pieces of 0.5 and 1.5 on 100 columns, column 25 is at t = 0.5 and is the first to
            // use the second piece. The bound on k holds the last piece for any t beyond its end.
            while (k + 1 < pieces.size() && t >= pieces[k].start + pieces[k].duration)
                ++k;

            path.lineTo ((float) i, (float) (int) (h - h * levelAt (pieces.getReference (k), t)));
        }
    }
    else
    {
        path.lineTo ((float) w, (float) (h - h * pieces.getFirst().from));
    }

    const auto box = path.getBounds();
    // a flat outline keeps its height: scaling would divide by zero
    if (box.getWidth() > 0.0f && box.getHeight() > 0.0f)
        path.applyTransform (path.getTransformToScaleToFit (0.0f, 0.0f, (float) w, (float) h, false));

    // The bottom corners are added after scaling, or they would count towards the bounds and
    // change the stretch.
    path.lineTo ((float) w, (float) h);
    path.lineTo (0.0f, (float) h);
    path.closeSubPath();
    return path;
}

void FlexibleEnvelopeOverViewUI::paint (juce::Graphics& g)
{
    const auto outline = makeOutline (getWidth(), getHeight());
    if (outline.isEmpty())
        return;

    auto* look = TarvilLook::getInstance();
    const auto white = look != nullptr ? look->getWhiteColour() : juce::Colours::white;
    g.setColour (white);
    g.strokePath (outline, juce::PathStrokeType (1.0f));
    g.setColour (white.withAlpha (0.5f));
    g.fillPath (outline);
}

//==============================================================================
EnvelopeSegmentModulationsGUIHorz::EnvelopeSegmentModulationsGUIHorz (FlexibleEnvelope& e)
    : ModulationSourceGUI (e),
      envelope (&e),
      overview (std::make_unique<FlexibleEnvelopeOverViewUI> (e))
{
    // The overview has to exist before rebuildSliders(), which ends in resized() and sets its
    // bounds.
    addAndMakeVisible (*overview);
    rebuildSliders();
}

EnvelopeSegmentModulationsGUIHorz::~EnvelopeSegmentModulationsGUIHorz() = default;

FlexibleEnvelope* EnvelopeSegmentModulationsGUIHorz::getEnvelope() const
{
    return dynamic_cast<FlexibleEnvelope*> (envelope.get());
}

void EnvelopeSegmentModulationsGUIHorz::rebuildSliders()
{
    segments.clear();
    builtFlags.clear();
    sliders.clear();
    juce::Array<FlexibleEnvelopeSegment*> made;

    if (auto* e = getEnvelope())
        for (int i = 0; i < e->getNumSegments(); ++i)
        {
            auto* s = e->getSegment (i);
            if (s == nullptr)
                continue;

            // Segment and flags are noted even when neither flag is set and no slider is made;
            // otherwise switching a flag on later would go unnoticed. A segment with both flags
            // gets two sliders, time before volume.
            made.add (s);
            builtFlags.add (s->isTimeInMacro());
            builtFlags.add (s->isVolumeInMacro());

            if (s->isTimeInMacro())
                addAndMakeVisible (sliders.add (new ToolbarSlider (&s->getTime(), s->getName())));
            if (s->isVolumeInMacro())
                addAndMakeVisible (sliders.add (new ToolbarSlider (&s->getVol(), s->getName())));
        }

    segments.set (made);
    // The number of sliders may have changed while the row's size has not, so the layout is run by
    // hand.
    resized();
}

void EnvelopeSegmentModulationsGUIHorz::itemOrSelectionChanged (juce::ChangeBroadcaster* changed)
{
    ModulationSourceGUI::itemOrSelectionChanged (changed);

    // the sliders stay while the segments and their macro flags are those they were made for
    juce::Array<FlexibleEnvelopeSegment*> now;
    juce::Array<bool> nowFlags;
    // Must collect segments and flags in the same order as rebuildSliders(), two flags per
    // segment, or the comparison below would fail on unchanged data.
    if (auto* e = getEnvelope())
        for (int i = 0; i < e->getNumSegments(); ++i)
            if (auto* s = e->getSegment (i))
            {
                now.add (s);
                nowFlags.add (s->isTimeInMacro());
                nowFlags.add (s->isVolumeInMacro());
            }

    // Rebuilding deletes the sliders, even one being dragged, so it waits for a real difference.
    if (! segments.matches (now) || nowFlags != builtFlags)
        rebuildSliders();
}

void EnvelopeSegmentModulationsGUIHorz::resized()
{
    const int w = getWidth(), h = getHeight();
    int x = layOutHead();

    for (auto* s : sliders)
    {
        s->setBounds (x, 0, h, h);
        x += h;
    }

    // In a row 400 wide and 20 high with a head of 100 and three sliders, x ends at 160 and 220
    // pixels remain before the delete button; the overview becomes 176 by 16, centred. With too
    // many sliders the width drops to 0 and no outline is drawn.
    const juce::Rectangle<int> area (x, 0, juce::jmax (0, w - h - x), h);
    overview->setBounds (area.withSizeKeepingCentre ((int) (area.getWidth() * 0.8), (int) (area.getHeight() * 0.8)));
}
} // namespace pallvenor
