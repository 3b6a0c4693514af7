/*
 * Shows the bands of an EQ graph as draggable handles and turns the mouse gestures on them into
 * parameter changes that can be undone. The pane keeps one handle per listed band and finds it
 * again by that band, while the selection lives in the band list, so handles ask the list whether
 * they are selected. A gesture saves the band's values at the press, works out each drag step from
 * them and commits on release. The handle under the mouse passes its events to the other selected
 * handles; originalComponent tells those that the event was forwarded. Clicks beside the handles
 * reach the pane, which lassos, deselects or adds a band.
 */
#include "eqeditor/EQBandGraphDotPane.h"

#include "eq/EQInstanceList.h"
#include "eq/EQScene.h"
#include "eq/EQScenes.h"
#include "eq/EQScenesChildren.h"
#include "eqeditor/GraphGeometry.h"
#include "eqeditor/SceneWatcher.h"
#include "object/List.h"
#include "object/LockSource.h"
#include "object/VEXOHistory.h"
#include "services/LookSeam.h"
#include "services/MenuSeam.h"
#include "ui/CompPopup.h"
#include "ui/ParameterSlider.h"
#include "ui/SVGIcon.h"
#include "ui/TarvilLook.h"

namespace pallvenor
{
namespace
{
// The side of a handle in pixels at a dot scale of 1.0; update() multiplies it by the scale.
constexpr int handleSide = 30;

juce::Colour accentColour() { return juce::Colour (0xff6c96c4); }
juce::Colour baseColour() { return juce::Colour (0xff525150); }

// Tests the mouse buttons only, so a held Shift, Ctrl or Alt does not count as a press.
bool anyButtonDown (const juce::ModifierKeys& mods)
{
    return mods.isLeftButtonDown() || mods.isRightButtonDown() || mods.isMiddleButtonDown();
}

// The one conversion to whole pixels here: the click test, the drag offsets and the handle centres
// share it, so they agree on what counts as no movement.
int rounded (float v) { return juce::roundToInt (GraphGeometry::limitCoordinate (v)); }

// Judges the net distance from the press, not the path taken: 0.4 pixels each way still rounds to
// 0 and is a click, 1 pixel on either axis is a drag.
bool wasClick (const juce::MouseEvent& e)
{
    return rounded (e.getDistanceFromDragStartX()) == 0 && rounded (e.getDistanceFromDragStartY()) == 0;
}

// Limits the channel index to the five targets, 0 for all channels and 1 to 4 for a single one.
int targetOf (const EQSceneBand& band) { return juce::jlimit (0, 4, band.getChannelIndex()); }

// The switches count single channels from 0, the targets from 1: target 3 reads switch colour 2,
// and target 0 takes the all-channels colour. With an element present, the colour is then passed
// to it together with target - 1, which is -1 for an all-channels band.
juce::Colour colourOfBand (EQScenes* eq, EQSceneBand& band)
{
    const int target = targetOf (band);
    juce::Colour c = ChannelSwitches::getColour (target <= 0 ? ChannelSwitches::all : target - 1);
    if (eq != nullptr)
        eq->getBandColour (c, target - 1, eqOfScene (band.getScene()));
    return c;
}

// Null for a null instance and for one that is not an EQScenes, so callers must test the result.
EQScenes* eqOfInstance (EQInstance* instance) { return dynamic_cast<EQScenes*> (instance); }
} // namespace

//==============================================================================
EQBandGUIGraphic::EQBandGUIGraphic (EQSceneBand* b, EQBandGraphDotPane* p, EQScenes* e)
    : band (b), pane (p), eq (e)
{
    // The handle is painted from a cached image, so a change of colour, type or selection shows
    // only after a repaint(); update() ends with one for this reason.
    setBufferedToImage (true);
    setComponentID ("EQGraphHandle");
    setAlwaysOnTop (true);
    // the move cursor of the system: JUCE's own dragging hand is decoded from an image by code
    // that reads outside its table on Linux
    setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);

    // The scene is remembered apart from the band, because the destructor must still reach it when
    // the band has gone first.
    if (b != nullptr)
    {
        bandWatched = SceneWatcher::broadcastersOf (*b);
        scene = b->getScene();
    }

    // Registration and the destructor's removal both go through allWatched(), so a broadcaster
    // added there is covered on both sides.
    for (auto* w : allWatched())
        w->addChangeListener (this);
    update();
}

EQBandGUIGraphic::~EQBandGUIGraphic()
{
    // a handle rebuilt or closed mid-gesture leaves no band auditioned or retyped behind
    stopMonitoring();
    // a band deleted before its handle (a preset load, a cleared history) must not leave the
    // handle registered with the scene, the selection or the element, which outlive it
    for (auto* w : allWatched())
        w->removeChangeListener (this);
    // A handle deleted under the mouse gets no mouseExit, so the highlight is taken off here. The
    // handle has already left its broadcasters, so the message is for the band's other listeners.
    if (auto* b = band.get(); b != nullptr && b->isFlagged())
    {
        b->setFlagged (false);
        b->sendChangeMessage();
    }
}

// Collects the broadcasters that can still be reached. It is worked out anew at each call from
// weak references, so an owner that has died in the meantime simply drops out of the list.
juce::Array<juce::ChangeBroadcaster*> EQBandGUIGraphic::allWatched() const
{
    juce::Array<juce::ChangeBroadcaster*> out;
    // These are raw pointers gathered from the band at construction, so they are used only while
    // the band is alive.
    if (band.get() != nullptr)
        out.addArray (bandWatched);
    if (auto* s = scene.get())
    {
        out.add (&s->getPowerParameter());
        out.add (&s->getGainScaleParameter());
        juce::Array<Parameter*> switches;
        s->getViewSwitches().getParameters (switches);
        s->getProcessingSwitches().getParameters (switches);
        for (auto* sw : switches)
            out.add (sw);
    }
    // The selection is watched because the ring of a selected handle is part of its cached image.
    if (pane != nullptr && pane->getBandList() != nullptr)
        out.add (&pane->getBandList()->getSelection());
    if (auto* e = eq.get())
        out.add (&e->getDotScaleOption());
    return out;
}

EQSceneBand* EQBandGUIGraphic::getBand() const { return band.get(); }

// False as well when the band, the pane or its list is gone, so callers need no test of their own.
bool EQBandGUIGraphic::isSelected() const
{
    auto* b = band.get();
    auto* list = pane != nullptr ? pane->getBandList() : nullptr;
    return b != nullptr && list != nullptr && list->getSelection().isSelected (b);
}

VEXOHistory* EQBandGUIGraphic::history() { return VEXOHistory::findFor (this); }

// Brings size, visibility, position and image in line with the band. The size must come before the
// position, since updatePosition() centres the handle by its current width and height.
void EQBandGUIGraphic::update()
{
    auto* b = band.get();
    const double scale = eq != nullptr ? eq->getDotScaleOption().getValue() : 1.0;
    // The scale is held between 0 and 2: 1.5 gives 45 pixels and 5 gives 60. At 0 the handle has
    // no area, which paint() and hitTest() both check for.
    const int side = juce::jmax (0, (int) (juce::jlimit (0.0, 2.0, GraphGeometry::finiteOr (scale, 1.0)) * handleSide));
    setSize (side, side);
    // Hidden handles stay in the pane's list; the lasso skips them by their visibility.
    setVisible (b != nullptr && b->isViewed() && ! b->isDetector());
    updatePosition();
    repaint();
}

// The centre in the parent's pixels, taken from the band's values and not from the handle's
// present bounds. Without a band or a parent it is the origin, which is why updatePosition() tests
// for both first.
juce::Point<int> EQBandGUIGraphic::getTargetCentre() const
{
    auto* b = band.get();
    auto* parent = getParentComponent();
    if (b == nullptr || parent == nullptr)
        return {};

    const GraphGeometry geometry (*parent);
    // With a gain scale of 0 the handle sits at fraction 0, whatever gain the band still holds.
    const double fraction = b->getGainScale() != 0.0 ? b->getGainValue() : 0.0;
    return { rounded ((float) geometry.xAtPosition (b->getFrequencyValue())), rounded ((float) geometry.yAtFraction (fraction)) };
}

void EQBandGUIGraphic::updatePosition()
{
    if (getParentComponent() == nullptr || band == nullptr)
        return;
    const auto c = getTargetCentre();
    // Halves are cut to whole pixels just as JUCE does for an integer rectangle's centre: a 45
    // pixel handle centred on x = 100 starts at 78, and its getCentre() gives 100 again.
    setTopLeftPosition (c.x - getWidth() / 2, c.y - getHeight() / 2);
}

// A square marks a linear phase band, a circle the others. paint() and hitTest() both use this
// path, so the clickable shape follows the drawn one.
juce::Path EQBandGUIGraphic::getOutline() const
{
    juce::Path outline;
    const auto r = getLocalBounds().toFloat();
    if (auto* b = band.get(); b != nullptr && b->isLinearPhase())
        outline.addRectangle (r);
    else
        outline.addEllipse (r);
    return outline;
}

// Only the outline's shape takes the mouse, not the whole square: in a 30 pixel circle the corner
// (0, 0) lies about 21.2 from the centre, some 6 pixels outside the radius of 15, so the click
// goes to whatever is below.
bool EQBandGUIGraphic::hitTest (int x, int y)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return false;
    // one pixel of slack around the outline
    const auto outline = getOutline();
    const juce::Point<float> p ((float) x, (float) y);
    if (outline.contains (p))
        return true;
    juce::Point<float> nearest;
    outline.getNearestPoint (p, nearest);
    return nearest.getDistanceFrom (p) <= 1.0f;
}

void EQBandGUIGraphic::paint (juce::Graphics& g)
{
    auto* b = band.get();
    const float w = (float) getWidth();
    if (b == nullptr || w <= 0.0f)
        return;

    const auto centre = getLocalBounds().toFloat().getCentre();
    const auto square = [&centre] (float side) { return juce::Rectangle<float> (side, side).withCentre (centre); };
    // Three pixels smaller than the handle, so that the 2 pixel selection ring, which reaches 1
    // pixel beyond this shape, is not cut off at the edge: 30 gives 27, and the ring spans 29.
    const auto inner = square (juce::jmax (0.0f, w - 3.0f));

    // The highlight is painted first and so lies beneath the body and the band's colour.
    if (b->isFlagged())
    {
        g.setColour (accentColour().withAlpha (0.2f));
        g.fillEllipse (inner);
    }

    auto outline = getOutline();
    // The body is scaled as a copy, because the outline is needed at full size further down. At a
    // width of 30 the body is 24 pixels wide.
    auto body = outline;
    body.applyTransform (body.getTransformToScaleToFit (square (0.8f * w), true));
    g.setColour (baseColour().withMultipliedBrightness (0.5f));
    g.fillPath (body);

    auto colour = colourOfBand (eq.get(), *b);
    // The faded colour also serves the selection ring below, so an inactive band stays faint when
    // it is selected.
    if (! b->isActive())
        colour = colour.withMultipliedAlpha (0.3f);

    // Without a current option, an icon name or a usable path, the outline stays a plain circle or
    // square.
    if (auto* option = b->getTypeParameter().getCurrentOption(); option != nullptr && option->iconName.isNotEmpty())
        if (auto* icons = SVGIcon::getInstance())
        {
            auto icon = icons->getIconPath (option->iconName);
            if (! icon.isEmpty())
            {
                icon.applyTransform (icon.getTransformToScaleToFit (square (0.5f * w), true));
                outline.addPath (icon);
            }
        }

    g.setColour (colour);
    // A dynamic band gets only the dashed lines of its shape and icon, 1 pixel on and 2 off, which
    // leaves the dark body in view between them.
    if (b->isDynamic())
    {
        juce::Path dashed;
        const float dashes[] = { 1.0f, 2.0f };
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
        g.strokePath (dashed, juce::PathStrokeType (1.0f));
    }
    else
    {
        // With even-odd winding the icon, lying inside the outline, becomes a hole in the coloured
        // shape, and the dark body drawn before shows through it. Non-zero winding could fill the
        // icon in and hide it.
        outline.setUsingNonZeroWinding (false);
        g.fillPath (outline);
    }

    // Painted last: the ring and the half-transparent accent lie over the finished handle.
    if (isSelected())
    {
        g.setColour (colour);
        if (b->isLinearPhase())
            g.drawRect (inner, 2.0f);
        else
            g.drawEllipse (inner, 2.0f);
        g.setColour (accentColour().withAlpha (0.5f));
        if (b->isLinearPhase())
            g.fillRect (inner);
        else
            g.fillEllipse (inner);
    }
}

//==============================================================================
void EQBandGUIGraphic::mouseEnter (const juce::MouseEvent&)
{
    auto* b = band.get();
    if (b == nullptr)
        return;
    // The message goes out only when the flag really changes, so entering a band that is already
    // highlighted causes no redraw.
    if (! b->isFlagged())
    {
        b->setFlagged (true);
        b->sendChangeMessage();
    }
    if (eq != nullptr && eq->getShowPopUpsOption().getValue() != 0.0)
        showBandPopup (b, this);
}

void EQBandGUIGraphic::mouseExit (const juce::MouseEvent&)
{
    if (auto* b = band.get(); b != nullptr && b->isFlagged())
    {
        b->setFlagged (false);
        b->sendChangeMessage();
    }
    // Leaving a handle must not create the popup just to hide it, so only an existing one is told
    // to start its timer.
    if (auto* popup = CompPopup::getInstanceWithoutCreating())
        popup->startHideTimer (1000);
}

// Switches the audition of this band on or off. It is called at the press and again at each drag
// step with the current modifiers, so repeated calls with the same value must do no harm; the
// flags monitoring and legacyTypeChanged see to that.
void EQBandGUIGraphic::startMonitoring (bool on)
{
    auto* b = band.get();
    auto* s = b != nullptr ? b->getScene() : nullptr;
    if (s == nullptr)
        return;

    // In legacy mode the band itself is turned into a band pass; otherwise the scene's separate
    // output band is used and this band is left as it is.
    const bool legacy = eq != nullptr && eq->getMonitorLegacyModeOption().getValue() != 0.0;
    if (legacy)
    {
        // A band that already is a band pass is not touched and legacyTypeChanged stays false, so
        // there is no type to put back later. mouseDown() must have filled savedType before this
        // runs.
        if (on && ! legacyTypeChanged && b->getTypeIndex() != bandtype::bandPass)
        {
            b->getTypeParameter().setValue (bandtype::bandPass);
            legacyTypeChanged = true;
        }
        // Letting go of Alt during a legacy drag does not bring the old type back; the band stays
        // a band pass until stopMonitoring() restores it.
        monitoring = on || legacyTypeChanged;
        return;
    }

    if (on)
    {
        // the listening band sits where the band is, on its channel
        auto& listen = s->getOutputBand();
        // The three values are copied before the output band is enabled, so it starts at the right
        // place. While it is on, each further call copies them again.
        listen.getFrequencyParameter().setValue (b->getFrequencyValue());
        listen.getWidthParameter().setValue (b->getWidthValue());
        listen.getChannelParameter().setValue (b->getChannelValue());
        // Enabling and disabling happen only when the state changes, so each enable is matched by
        // one disable however many drag steps lie between.
        if (! monitoring)
            s->enableOutputBand();
        monitoring = true;
    }
    else if (monitoring)
    {
        s->disableOutputBand();
        monitoring = false;
    }
}

// Ends either kind of audition. Other than startMonitoring (false), it also undoes the retyping of
// the legacy mode.
void EQBandGUIGraphic::stopMonitoring()
{
    auto* b = band.get();
    if (b == nullptr)
    {
        monitoring = legacyTypeChanged = false;
        return;
    }

    if (legacyTypeChanged)
    {
        // The type goes back first and the width after it, so the width saved at the press is the
        // value that stands. Neither write is given a history.
        b->getTypeParameter().setValue (savedType);
        b->getWidthParameter().setNormalisedValue (savedQ);
        legacyTypeChanged = false;
        monitoring = false;
        return;
    }
    startMonitoring (false);
}

// Works on the bands noted at the press, not on the present selection, so the group stays the same
// during a gesture. Handles are looked up by band each time, so one that was removed meanwhile is
// skipped.
void EQBandGUIGraphic::forEachSelectedOther (const std::function<void (EQBandGUIGraphic&)>& f)
{
    if (pane == nullptr)
        return;
    for (auto& ref : forwarded)
        if (auto* h = pane->findHandle (ref.get()); h != nullptr && h != this)
            f (*h);
}

// Prepares a gesture: opens the undoable changes, saves the starting values and gathers the other
// selected handles. It also runs for forwarded presses, so each handle of the group has starting
// values of its own.
void EQBandGUIGraphic::mouseDown (const juce::MouseEvent& e)
{
    auto* b = band.get();
    if (b == nullptr || pane == nullptr)
        return;

    b->getWidthParameter().beginUndoableChange();
    b->getGainParameter().beginUndoableChange();
    b->getFrequencyParameter().beginUndoableChange();
    pressCentre = getBounds().getCentre();
    pressed = true;

    // Must precede startMonitoring(), which may overwrite the type in legacy mode.
    savedType = b->getTypeIndex();
    savedQ = b->getWidthParameter().getNormalisedValue();
    savedFrequency = b->getFrequencyValue();
    savedGain = b->getGainValue();
    startMonitoring (e.mods.isAltDown() || e.mods.isMiddleButtonDown());

    forwarded.clear();
    if (! anyButtonDown (e.mods))
        return;

    // A press on a band that is already selected leaves the selection as it is, so a group can be
    // dragged by one of its members. For the same reason the forwarded presses do not break up the
    // group.
    if (auto* list = pane->getBandList())
        list->getSelection().addToSelectionOnMouseDown (b, e.mods);

    // getEventRelativeTo() keeps originalComponent, so a receiver finds another handle there and
    // forwards nothing; without this test the selected handles would call each other endlessly.
    if (e.originalComponent == this && isSelected())
        for (int i = 0; i < pane->getNumHandles(); ++i)
            if (auto* other = pane->getHandle (i); other != this && other->isSelected() && other->getBand() != nullptr)
            {
                forwarded.add (other->getBand());
                other->mouseDown (e.getEventRelativeTo (other));
            }
}

// Does nothing without a press that began on this handle, with no button held, or while the mouse
// is still at the press point, so a slightly shaky click changes no value.
void EQBandGUIGraphic::mouseDrag (const juce::MouseEvent& e)
{
    auto* b = band.get();
    auto* parent = getParentComponent();
    if (b == nullptr || parent == nullptr || ! pressed || ! anyButtonDown (e.mods) || wasClick (e))
        return;

    // Offsets from the values at the press: a purely vertical drag leaves the frequency exactly
    // where it was (and the other way round), and coming back to the press point restores both.
    const GraphGeometry geometry (*parent);
    const int dx = rounded (e.getDistanceFromDragStartX()), dy = rounded (e.getDistanceFromDragStartY());
    // Limited on the total offset from the press: a saved position of 0.9 moved by 0.2 stops at
    // 1.0, and dragging back by the same way gives 0.9 again. The members of a group therefore
    // regain their spacing after running into an edge.
    const double x01 = juce::jlimit (0.0, 1.0, savedFrequency + geometry.positionAtX (dx));
    // The fraction at y = 0 is subtracted to turn a height into a difference. If fractionAtY()
    // gives 1.0 at 0 and 0.9 at dy, a saved gain of 0.25 becomes 0.15.
    const double fraction = savedGain + geometry.fractionAtY (dy) - geometry.fractionAtY (0);

    // Read anew at each step, so Alt can start the audition in the middle of a drag.
    startMonitoring (e.mods.isAltDown() || e.mods.isMiddleButtonDown());
    // startMonitoring() has just copied the band's frequency from before this step, so the output
    // band is given the new one here and does not lag one step behind.
    if (monitoring && eq != nullptr && eq->getMonitorLegacyModeOption().getValue() == 0.0)
        if (auto* s = b->getScene())
            s->getOutputBand().getFrequencyParameter().setValue (x01);

    if (b->getGainValue() != fraction)
        b->getGainParameter().setValue (fraction);

    if (b->getFrequencyValue() != x01)
    {
        const juce::ScopedLock sl (getComponentLock (this));
        b->getFrequencyParameter().setValue (x01);
    }
    // One message after both writes, so the band's listeners see gain and frequency together.
    b->sendChangeMessage();

    if (e.originalComponent == this && isSelected())
        forEachSelectedOther ([&e] (EQBandGUIGraphic& h) { h.mouseDrag (e.getEventRelativeTo (&h)); });
}

void EQBandGUIGraphic::mouseUp (const juce::MouseEvent& e)
{
    auto* b = band.get();
    if (b == nullptr || ! pressed)
        return;
    // The audition ends before anything is committed, so a legacy band pass is gone again by then.
    pressed = false;
    stopMonitoring();

    if (wasClick (e))
    {
        if (e.originalComponent != this)
            return;
        // In a mouseUp JUCE still reports the button that was just released, which is how the
        // kinds of click are told apart.
        if (e.mods.isRightButtonDown())
        {
            showBandMenu();
        }
        else if (e.mods.isMiddleButtonDown())
        {
            // A middle click mutes or unmutes the band, with Alt it toggles solo.
            if (e.mods.isAltDown())
                b->setSoloed (! b->isSoloed());
            else
                b->setMuted (! b->isMuted());
            b->notifyMuteSolo();
            if (auto* s = b->getScene())
                s->sendChangeMessage();
        }
        return;
    }

    // The handle under the mouse opens a transaction, and forwarded releases commit into the
    // history's current one, so a single undo takes back the drag of the whole group. It must
    // therefore be opened before the release is passed on.
    auto* h = e.originalComponent == this ? VEXOHistory::beginNewTransactionFor (graphundo::dragBand, this) : history();
    b->getGainParameter().commitUndoableChange (h);
    b->getFrequencyParameter().commitUndoableChange (h);

    if (e.originalComponent == this)
        forEachSelectedOther ([&e] (EQBandGUIGraphic& other) { other.mouseUp (e.getEventRelativeTo (&other)); });
    forwarded.clear();
}

void EQBandGUIGraphic::mouseDoubleClick (const juce::MouseEvent& e)
{
    auto* b = band.get();
    if (b == nullptr || ! e.mods.isLeftButtonDown() || ! wasClick (e))
        return;

    auto* h = VEXOHistory::beginNewTransactionFor (graphundo::remove, this);
    // The lock is held while the band leaves its scene. The history given to moveToTrash() was
    // opened as a transaction of its own just before.
    const juce::ScopedLock sl (getComponentLock (this));
    b->moveToTrash (h);
}

void EQBandGUIGraphic::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    auto* b = band.get();
    // a sideways scroll says nothing about Q
    if (b == nullptr || wheel.deltaY == 0.0f || ! std::isfinite (wheel.deltaY))
        return;

    auto& q = b->getWidthParameter();
    // Alt and the option cancel each other out: the direction is inverted when exactly one of them
    // is on.
    const bool inverted = e.mods.isAltDown() != (eq != nullptr && eq->getInvertQWheelOption().getValue() > 0);
    const double direction = wheel.deltaY > 0 ? 1.0 : -1.0;
    // Keeps only the keys and mouse buttons that choose a step size, so other raw flags cannot
    // influence the choice.
    const int codes = e.mods.getRawFlags() & (stepmodifier::keys | stepmodifier::mouseButtons);
    const double step = q.getStepSize (codes, true);
    // Only the sign of the wheel counts, not its speed. With a step of 0.01, scrolling up adds
    // 0.02, and subtracts 0.02 when inverted.
    const double newQ = q.getValue() + step * direction * 2.0 * (inverted ? -1.0 : 1.0);

    auto* h = history();
    // A new transaction begins only if the current one has another name, so a run of wheel moves,
    // and the same move on the other selected bands, is undone in one go.
    if (h != nullptr && h->getCurrentTransactionName() != graphundo::changeQ)
        h->beginNewTransaction (graphundo::changeQ);

    const juce::ScopedLock sl (getComponentLock (this));
    q.setValue (newQ, h);

    // The wheel has no press, so the group is the selection of the moment. Each band moves from
    // its own Q by its own step.
    if (e.originalComponent == this && isSelected() && pane != nullptr)
        for (int i = 0; i < pane->getNumHandles(); ++i)
            if (auto* other = pane->getHandle (i); other != this && other->isSelected())
                other->mouseWheelMove (e.getEventRelativeTo (other), wheel);
}

//==============================================================================
void EQBandGUIGraphic::showBandMenu()
{
    auto* b = band.get();
    if (b == nullptr || pane == nullptr)
        return;

    juce::PopupMenu menu;
    // Without a provider the result is empty and the item appears without an icon.
    auto icon = [] (const char* name) -> std::unique_ptr<juce::Drawable>
    {
        if (auto* provider = LookSeam::getProvider())
            return provider->createIcon (name, LookSeam::IconTint::normal);
        return {};
    };
    menu.addItem (juce::PopupMenu::Item ("remove").setID (bandmenu::remove).setImage (icon ("delete")));
    menu.addItem (juce::PopupMenu::Item ("duplicate").setID (bandmenu::duplicate).setImage (icon ("duplicate")));
    menu.addItem (juce::PopupMenu::Item ("mirror").setID (bandmenu::mirror).setImage (icon ("mirrorY")));
    menu.addItem (juce::PopupMenu::Item ("enabled").setID (bandmenu::enabled).setTicked (! b->isMuted()).setImage (icon ("power")));
    menu.addSectionHeader ("filter type");
    // Each list of options gets its own range of ids above its offset; the answer below finds the
    // right parameter by the range, so the offsets must stay in ascending order and far enough
    // apart.
    b->getTypeParameter().addOptionsToMenu (menu, bandmenu::typeOffset);
    menu.addSectionHeader ("filter kind");
    b->getLinearPhaseParameter().addOptionsToMenu (menu, bandmenu::kindOffset);
    menu.addSectionHeader ("target channel");
    b->getChannelParameter().addOptionsToMenu (menu, bandmenu::channelOffset);
    menu.addSectionHeader ("track");

    // instances are named by id, so the answer reaches the instance the user saw even when the
    // registry changed while the menu was open
    juce::PopupMenu moveTo, copyTo;
    // The position in this array is the number added to the menu ids, so an id is added for every
    // instance, the band's own included.
    juce::Array<juce::Uuid> ids;
    auto* own = eqOfScene (b->getScene());
    if (auto* registry = getEQInstanceList())
        for (auto* instance : registry->getAllItems())
        {
            const int index = ids.size();
            ids.add (instance->getId());
            const bool isOwn = own != nullptr && static_cast<EQInstance*> (own) == instance;
            // Moving to the band's own instance is greyed out, while copying to it is allowed; the
            // tick marks it in both menus. Copy ids count up from copyOffset and are only told
            // from move ids while the index is below the distance to moveOffset.
            moveTo.addItem (bandmenu::moveOffset + index, instance->getName(), ! isOwn, isOwn);
            copyTo.addItem (bandmenu::copyOffset + index, instance->getName(), true, isOwn);
        }
    menu.addSubMenu ("move to", moveTo);
    menu.addSubMenu ("copy to", copyTo);

    // The answer may come after this handle was rebuilt, so the callback holds only the pane and
    // the band, both by references that turn null, and a copy of the ids.
    juce::Component::SafePointer<EQBandGraphDotPane> safePane (pane.getComponent());
    juce::WeakReference<EQSceneBand> clicked (b);
    MenuSeam::show (menu, juce::PopupMenu::Options().withMousePosition(), [safePane, clicked, ids] (int id)
    {
        // An id of 0 means the menu was closed without a choice.
        auto* p = safePane.getComponent();
        if (p == nullptr || id <= 0)
            return;

        // Copied into an array of its own, because removing or moving bands can change the
        // selection while the loops below run. The command applies to the selected bands, and to
        // the clicked one if none is selected.
        juce::Array<EQSceneBand*> selected;
        if (auto* list = p->getBandList())
            for (auto* item : list->getSelection().getItemArray())
                if (auto* sb = dynamic_cast<EQSceneBand*> (item))
                    selected.add (sb);
        if (selected.isEmpty() && clicked != nullptr)
            selected.add (clicked.get());

        // Called only in the branches that write to the history, so a toggle of "enabled" leaves
        // no empty transaction behind.
        const auto begin = [p] (const char* name) { return VEXOHistory::beginNewTransactionFor (name, p); };
        const juce::ScopedLock sl (getComponentLock (p));

        if (id == bandmenu::remove)
        {
            auto* h = begin (graphundo::remove);
            for (int i = selected.size(); --i >= 0;)
                selected.getUnchecked (i)->moveToTrash (h);
        }
        else if (id == bandmenu::duplicate)
        {
            auto* h = begin (graphundo::duplicate);
            for (int i = selected.size(); --i >= 0;)
                selected.getUnchecked (i)->duplicateInto (nullptr, h);
        }
        else if (id == bandmenu::mirror)
        {
            auto* h = begin (graphundo::mirror);
            // Changes the sign of each gain: 0.4 becomes -0.4, and 0 stays where it is.
            for (auto* sb : selected)
                sb->getGainParameter().setValue (-sb->getGainValue(), h);
        }
        else if (id == bandmenu::enabled)
        {
            for (auto* sb : selected)
            {
                // Each band flips its own state, so a mixed selection stays mixed.
                sb->setMuted (! sb->isMuted());
                sb->notifyMuteSolo();
            }
        }
        else if (id > bandmenu::typeOffset && id < bandmenu::kindOffset)
        {
            auto* h = begin (graphundo::changeType);
            for (auto* sb : selected)
                sb->getTypeParameter().selectOption (id, bandmenu::typeOffset, h);
        }
        else if (id > bandmenu::kindOffset && id < bandmenu::channelOffset)
        {
            auto* h = begin (graphundo::changeKind);
            for (auto* sb : selected)
                sb->getLinearPhaseParameter().selectOption (id, bandmenu::kindOffset, h);
        }
        else if (id > bandmenu::channelOffset && id < bandmenu::copyOffset)
        {
            auto* h = begin (graphundo::changeChannel);
            for (auto* sb : selected)
                sb->getChannelParameter().selectOption (id, bandmenu::channelOffset, h);
        }
        else if (id >= bandmenu::copyOffset)
        {
            const bool move = id >= bandmenu::moveOffset;
            const int index = id - (move ? bandmenu::moveOffset : bandmenu::copyOffset);
            // The registry is asked again, since it may have changed while the menu was open. An
            // instance that has gone is not found by its id, and the command ends without opening
            // a transaction.
            auto* registry = getEQInstanceList();
            auto* target = registry != nullptr && juce::isPositiveAndBelow (index, ids.size())
                               ? eqOfInstance (registry->findById (ids.getReference (index))) : nullptr;
            if (target == nullptr)
                return;
            if (move && static_cast<EQInstance*> (eqOfScene (selected.getFirst()->getScene())) == static_cast<EQInstance*> (target))
                return;

            auto* h = begin (move ? graphundo::moveBand : graphundo::copyBand);
            // the other instance's bands change under its own lock too
            const juce::ScopedLock targetLock (target->getLock());
            for (auto* sb : selected)
            {
                // The peak at 0, 0 is only a starting point, which copyFrom() then overwrites with
                // the source's settings. Both steps use the same history, so one undo removes the
                // copy.
                if (auto* copy = target->getScene().addBand (0.0, 0.0, h, bandtype::peak))
                    copy->XmlAble::copyFrom (*sb, h, readmode::preset);
                if (move)
                    sb->moveToTrash (h);
            }
        }
    });
}

//==============================================================================
EQPopup::EQPopup (EQSceneBand* b, juce::Component* h) : band (b), handle (h)
{
    // The order here is the order of the rows: gain, frequency, width. A null band gives an empty
    // popup of the same size.
    if (b != nullptr)
        for (Parameter* p : { (Parameter*) &b->getGainParameter(), (Parameter*) &b->getFrequencyParameter(), (Parameter*) &b->getWidthParameter() })
            addAndMakeVisible (sliders.add (new ParameterSlider (p, {}, true)));

    // Three rows, one for each slider above; a further slider needs a further row here.
    const int line = TarvilLook::getInstance()->rowHeight;
    setSize (100, 3 * line);
}

EQPopup::~EQPopup() = default;

EQSceneBand* EQPopup::getBand() const { return band.get(); }

void EQPopup::resized()
{
    const int line = TarvilLook::getInstance()->rowHeight;
    for (int i = 0; i < sliders.size(); ++i)
        sliders[i]->setBounds (0, i * line, getWidth(), line);
}

void showBandPopup (EQSceneBand* band, juce::Component* handle)
{
    if (band == nullptr || handle == nullptr)
        return;
    auto* popup = CompPopup::getInstance();
    // If this band is already shown, null is passed instead of new content, so its sliders are not
    // rebuilt while the mouse moves in and out of the handle.
    if (auto* shown = dynamic_cast<EQPopup*> (popup->getContent()); shown != nullptr && shown->getBand() == band)
        popup->showFor (nullptr, handle);
    else
        popup->showFor (new EQPopup (band, handle), handle);
}

//==============================================================================
void EQAddAreaPane::AreaComp::paint (juce::Graphics& g)
{
    // Shades the area under the mouse and leaves the others fully transparent.
    if (isMouseOver())
        g.fillAll (juce::Colours::black.withAlpha (0.05f));
}

EQAddAreaPane::EQAddAreaPane (EQScene* s, EQScenes* e, EQBandGraphDotPane& p) : scene (s), eq (e), pane (p)
{
    // transparent but for the hovered area: a cached image would only add a full-size
    // composite to every repaint of the graph
    static constexpr int types[numAreas][2] = {
        { bandtype::lowShelf, bandtype::lowShelf },   { bandtype::highPass, bandtype::highPass18dB },
        { bandtype::bandPass, bandtype::bandPass },   { -1, -1 },
        { bandtype::notch, bandtype::notch },         { bandtype::highShelf, bandtype::highShelf },
        { bandtype::lowPass, bandtype::lowPass6dB },
    };
    // The areas are later addressed by index, so the place of a row in the table decides which
    // area gets its types. Rows and indices must be changed together.
    for (auto& t : types)
    {
        auto* area = areas.add (new AreaComp());
        area->type = t[0];
        area->altType = t[1];
        addAndMakeVisible (area);
        // The areas cover this component and receive the mouse themselves; as a listener it still
        // gets their double clicks.
        area->addMouseListener (this, false);
    }
}

EQAddAreaPane::~EQAddAreaPane()
{
    for (auto* a : areas)
        a->removeMouseListener (this);
}

void EQAddAreaPane::resized()
{
    const int w = getWidth(), h = getHeight();
    if (w < 1 || h < 1)
        return;
    // The side columns take a tenth of the width, the strips 15 percent of the height. At 400 x
    // 200 this gives b = 40 and a = 30, leaving a middle of 320 x 140 at (40, 30).
    const int b = (int) (0.1 * w), a = (int) (0.15 * h);
    areas[leftTop]->setBounds (0, 0, b, h / 2);
    // The lower part takes what the upper leaves, so an odd height has no gap: 201 is split into
    // 100 and 101.
    areas[leftBottom]->setBounds (0, h / 2, b, h - h / 2);
    areas[topStrip]->setBounds (b, 0, w - 2 * b, a);
    areas[middle]->setBounds (b, a, w - 2 * b, h - 2 * a);
    areas[bottomStrip]->setBounds (b, h - a, w - 2 * b, a);
    areas[rightTop]->setBounds (w - b, 0, b, h / 2);
    areas[rightBottom]->setBounds (w - b, h / 2, b, h - h / 2);
}

// The middle is not searched; a point there, or outside every area, gives -1, the same value the
// table holds for the middle.
int EQAddAreaPane::getAreaType (juce::Point<int> position, bool alt) const
{
    for (int index : { leftBottom, rightBottom, rightTop, leftTop, bottomStrip, topStrip })
        if (areas[index]->getBounds().contains (position))
            return alt ? areas[index]->altType : areas[index]->type;
    return -1;
}

void EQAddAreaPane::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (! event.mods.isLeftButtonDown())
        return;
    // The event comes from one of the areas and carries its coordinates, so it is converted before
    // the position is looked up.
    const auto e = event.getEventRelativeTo (this);
    const auto position = e.getPosition();
    pane.addBandAt (position, getAreaType (position, e.mods.isAltDown()), e.mods);
}

//==============================================================================
EQBandGraphDotPane::EQBandGraphDotPane (EQScene* s, EQScenes* e)
    : scene (s), eq (e != nullptr ? e : eqOfScene (s))
{
    // With an element the handles show the bands of its reader, otherwise those of the scene,
    // which is a band list itself.
    if (auto* owner = eq.get())
        bandList = &owner->getReferences().getBandReader();
    else
        bandList = static_cast<ListReadInterface*> (s);

    // Not cached as a whole: the handles cache themselves, and the pane draws nothing of its own.
    addArea = std::make_unique<EQAddAreaPane> (s, eq.get(), *this);
    addAndMakeVisible (*addArea);
    // Listening to nested children as well brings presses on the single areas to the pane, so a
    // lasso can start anywhere beside the handles.
    addArea->addMouseListener (this, true);
    addChildComponent (lasso);

    if (s != nullptr)
        s->addChangeListener (this);
    // When the scene is itself the list, it has been registered just above.
    if (auto* l = bandList.get(); l != nullptr && l != static_cast<ListReadInterface*> (s))
        l->addChangeListener (this);
    // Comes last, because each new handle asks the pane for its band list while it registers.
    rebuildHandles();
}

EQBandGraphDotPane::~EQBandGraphDotPane()
{
    if (auto* s = scene.get())
        s->removeChangeListener (this);
    if (auto* l = bandList.get())
        l->removeChangeListener (this);
    addArea->removeMouseListener (this);
    // The handles go while the pane is still complete: their destructors ask it for the band list
    // in order to leave the selection.
    handles.clear();
    addArea.reset();
}

ListReadInterface* EQBandGraphDotPane::getBandList() const { return bandList.get(); }
EQScene* EQBandGraphDotPane::getScene() const { return scene.get(); }
EQScenes* EQBandGraphDotPane::getEQ() const { return eq.get(); }

// New bands go to the scene of the element's current instance, which may be another one than the
// pane was built for. The pane's own scene is the fallback when there is no such instance.
EQScene* EQBandGraphDotPane::getTargetScene() const
{
    if (auto* owner = eq.get())
        if (auto* current = eqOfInstance (owner->getReferences().getCurrentScenes()))
            return &current->getScene();
    return scene.get();
}

void EQBandGraphDotPane::resized()
{
    addArea->setBounds (getLocalBounds());
}

EQBandGUIGraphic* EQBandGraphDotPane::findHandle (const EQSceneBand* b) const
{
    if (b != nullptr)
        for (auto* h : handles)
            if (h->getBand() == b)
                return h;
    return nullptr;
}

void EQBandGraphDotPane::rebuildHandles()
{
    // Holds no null, since items that are not bands are left out. A handle whose band has been
    // deleted returns null, is therefore not found here and is removed below.
    juce::Array<EQSceneBand*> bands;
    if (auto* l = bandList.get())
        for (int i = l->getNumItems(); --i >= 0;)
            if (auto* b = dynamic_cast<EQSceneBand*> (l->getItem (i)))
                bands.add (b);

    // handles of bands still listed live on, so a gesture survives the list's messages
    for (int i = handles.size(); --i >= 0;)
        if (! bands.contains (handles.getUnchecked (i)->getBand()))
            handles.remove (i);

    // Only bands without a handle get one, so calling this again with an unchanged list creates
    // nothing.
    for (auto* b : bands)
        if (findHandle (b) == nullptr)
        {
            auto* h = handles.add (new EQBandGUIGraphic (b, this, eq.get()));
            addChildComponent (h);
            // The update() in the handle's constructor ran without a parent and could not place
            // it. Now it has one, so this call sets the position, and shows the handle if its band
            // is to be seen.
            h->update();
        }
    repaint();
}

EQSceneBand* EQBandGraphDotPane::addBandAt (juce::Point<int> position, int type, juce::ModifierKeys mods)
{
    auto* target = getTargetScene();
    if (target == nullptr)
        return nullptr;

    const GraphGeometry geometry (*this);
    // A point outside the pane still gives a valid band: the position is held to 0 to 1 and the
    // gain fraction to -1 to 1.
    const double x01 = juce::jlimit (0.0, 1.0, geometry.positionAtX (position.x));
    const double fraction = juce::jlimit (-1.0, 1.0, geometry.fractionAtY (position.y));

    auto* history = VEXOHistory::beginNewTransactionFor (graphundo::addBand, this);
    EQSceneBand* band = nullptr;
    {
        // The lock covers only the insertion and is released before the selection changes and
        // tells its listeners.
        const juce::ScopedLock sl (getComponentLock (this));
        band = target->addBand (x01, fraction, history, type);
    }

    if (band != nullptr)
        if (auto* l = bandList.get())
        {
            // Shift adds the new band to the selection, Ctrl toggles it, and without either it
            // becomes the only one selected.
            auto& selection = l->getSelection();
            if (mods.isShiftDown())
                selection.addToSelection (band);
            else if (mods.isCtrlDown())
            {
                if (selection.isSelected (band))
                    selection.deselect (band);
                else
                    selection.addToSelection (band);
            }
            else
                selection.selectOnly (band);
        }
    return band;
}

// Runs for presses on the pane and for those it hears from the add areas, hence the conversion of
// the event.
void EQBandGraphDotPane::mouseDown (const juce::MouseEvent& e)
{
    lassoing = true;
    lasso.beginLasso (e.getEventRelativeTo (this), this);
}

void EQBandGraphDotPane::mouseDrag (const juce::MouseEvent& e)
{
    if (lassoing)
        lasso.dragLasso (e.getEventRelativeTo (this));
}

void EQBandGraphDotPane::mouseUp (const juce::MouseEvent& event)
{
    const auto e = event.getEventRelativeTo (this);
    // The lasso is ended before the click test, so a press without movement also closes the lasso
    // it began.
    if (lassoing)
    {
        lasso.endLasso();
        lassoing = false;
    }
    if (! wasClick (e))
        return;

    if (e.mods.isRightButtonDown())
    {
        const auto position = e.getPosition();
        // The type is chosen later, when the pane may be gone, so the callback holds a safe
        // pointer and a copy of the position.
        juce::Component::SafePointer<EQBandGraphDotPane> self (this);
        typeChooser.chooseType ([self, position] (int type)
        {
            // A negative type adds nothing. The empty modifiers make the new band the only one
            // selected, whatever keys were held at the click.
            if (auto* p = self.getComponent(); p != nullptr && type >= 0)
                p->addBandAt (position, type, {});
        });
        return;
    }

    // A click beside the handles clears the selection; after a drag this point is not reached, so
    // the lasso's choice stands.
    if (auto* l = bandList.get())
        l->getSelection().deselectAll();
}

// A band is caught when the 4 x 4 square at its centre lies wholly inside the lasso: with a centre
// at (100, 50) the lasso must cover 98 to 102 and 48 to 52. Touching the rim of a handle is not
// enough.
void EQBandGraphDotPane::findLassoItemsInArea (juce::Array<ListItem*>& results, const juce::Rectangle<int>& area)
{
    for (auto* h : handles)
        if (h->isVisible() && h->getBand() != nullptr
            && area.contains (juce::Rectangle<int> (4, 4).withCentre (h->getBounds().getCentre())))
            results.add (h->getBand());
}

juce::SelectedItemSet<ListItem*>& EQBandGraphDotPane::getLassoSelection()
{
    if (auto* l = bandList.get())
        return l->getSelection();
    // A reference has to be returned even when the list is gone; this shared set then takes the
    // lasso's choice and is tied to no band list.
    static juce::SelectedItemSet<ListItem*> none;
    return none;
}
} // namespace pallvenor
