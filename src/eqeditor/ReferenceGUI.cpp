/*
 * Shows a referenced instance as a strip with its meter, switches and menus, and also provides a
 * parent chooser, a scene row and an overlay that paints a reference's spectra. A press on the
 * strip either records a slider's value and links it to other instances' parameters when alt is
 * down, or updates the selections; the release then opens menus or switches saturation stages.
 * Reference, owner and instance are held weakly and may go at different times, so methods fetch
 * and test them first. Change messages set timer intervals and cause repaints, and timers drive
 * the moving displays. The instances an alt action reaches depend on the owner's row selection:
 * with fewer than two rows selected it is the whole list.
 */
#include "eqeditor/ReferenceGUI.h"

#include "analysis/AnalyserSettings.h"
#include "analysis/AnalyzerClient.h"
#include "eq/EQInstanceList.h"
#include "eq/EQScene.h"
#include "eq/EQScenes.h"
#include "eq/EQScenesChildren.h"
#include "eq/Meter.h"
#include "eqeditor/ReferenceButtons.h"
#include "eqeditor/ReferenceSupport.h"
#include "object/MuteSolo.h"
#include "object/VEXOHistory.h"
#include "parameters/EnableAbleObject.h"
#include "services/MenuSeam.h"
#include "ui/ColorPickerButton.h"
#include "ui/MuteSoloButtons.h"
#include "ui/NamableObjectLabel.h"
#include "ui/TarvilLook.h"
#include "ui/ToolbarSlider.h"

#include <cmath>

namespace pallvenor
{
// Timer period in milliseconds for a refresh rate in Hz. Without settings it uses 20 Hz, so 50 ms;
// a rate that is not finite or not above 0 also gives 50. 30 Hz gives 33, and 2000 Hz would
// truncate to 0, so the result is held at 1 or more.
int refreshIntervalOf (const AnalyserSettings* settings)
{
    const double rate = settings != nullptr ? settings->getRefreshRate() : 20.0;

    if (! std::isfinite (rate) || rate <= 0.0)
        return 50;

    return juce::jmax (1, (int) (1000.0 / rate));
}

//==============================================================================
MeterGUI::MeterGUI (Meter& m) : meter (&m)
{
    setComponentID ("Meter");
    // Paired with one removeDisplay() in the destructor, as long as the meter still exists by
    // then.
    m.addDisplay();
    m.addChangeListener (this);
    startTimer ((int) m.getRefreshInterval());
}

MeterGUI::~MeterGUI()
{
    if (auto* m = getMeter())
    {
        m->removeChangeListener (this);
        m->removeDisplay();
    }
}

// The stored weak pointer is cast on each use. Once the meter has gone the result is null, and
// paint() then leaves just the background.
Meter* MeterGUI::getMeter() const
{
    return dynamic_cast<Meter*> (meter.get());
}

void MeterGUI::paint (juce::Graphics& g)
{
    auto& look = *TarvilLook::getInstance();
    g.fillAll (look.darkColour);
    auto* m = getMeter();

    if (m == nullptr)
        return;

    const int w = getWidth(), h = getHeight();
    const double peaks[2] { m->getPeak (0), m->getPeak (1) };
    const double highs[2] { m->getHighest (0), m->getHighest (1) };
    // The scale of the horizontal bars ends at 1.2: at 240 pixels a value of 1.0 ends at 200, and
    // 1.2 or more at 240.
    auto length = [w] (double v) { return (float) (w * juce::jlimit (0.0, 1.2, v) / 1.2); };

    if (h < w)
    {
        const float half = h * 0.5f;

        // the second channel on top, the first below
        for (int channel : { 1, 0 })
        {
            const float y = channel == 1 ? 0.0f : half;
            g.setColour (juce::Colours::white.withAlpha (0.2f));
            g.fillRect (0.0f, y, length (highs[channel]), half);
            g.setColour (m->getColour());
            g.fillRect (0.0f, y, length (peaks[channel]), half);
        }

        // The text is rendered into an image kept between paints and redone only when a highest
        // value or the height has changed or there is no valid image yet, so other repaints just
        // draw the image.
        if (highs[0] != textFor[0] || highs[1] != textFor[1] || h != textHeight || ! textImage.isValid())
        {
            textFor[0] = highs[0];
            textFor[1] = highs[1];
            textHeight = h;
            textImage = juce::Image (juce::Image::ARGB, 100, juce::jmax (1, h), true);
            juce::Graphics t (textImage);
            t.setColour (juce::Colours::white);
            t.setFont (look.getScaledFont (half));
            t.drawText (Meter::valueToText (highs[1]), 0, 0, 100, (int) half, juce::Justification::centred, true);
            t.drawText (Meter::valueToText (highs[0]), 0, (int) half, 100, h - (int) half, juce::Justification::centred, true);
        }

        g.drawImageAt (textImage, (w - textImage.getWidth()) / 2, (h - textImage.getHeight()) / 2);
    }
    else
    {
        g.setColour (m->getColour());
        const float half = w * 0.5f;
        // Upright bars are clamped at 1.0, not 1.2, so a peak of 1.0 fills the height; as in the
        // other layout, channel 1 comes first, here on the left.
        const float left = (float) (h * juce::jlimit (0.0, 1.0, peaks[1]));
        const float right = (float) (h * juce::jlimit (0.0, 1.0, peaks[0]));
        g.fillRect (0.0f, h - left, half, left);
        g.fillRect (half, h - right, w - half, right);
    }
}

void MeterGUI::mouseUp (const juce::MouseEvent&)
{
    if (auto* m = getMeter())
        m->reset();

    repaint();
}

void MeterGUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (auto* m = getMeter())
        startTimer ((int) m->getRefreshInterval());

    repaint();
}

void MeterGUI::timerCallback()
{
    repaint();
}

//==============================================================================
ParentChooser::ParentChooser (EQScenes& e) : element (&e)
{
    setJustificationType (juce::Justification::centred);

    if (auto* registry = getEQInstanceList())
        registry->addChangeListener (this);

    changeListenerCallback (nullptr);
}

ParentChooser::~ParentChooser()
{
    // The constructor goes through getEQInstanceList(), while this asks only for an existing
    // registry, so that closing a chooser during shutdown does not create a new one.
    if (auto* registry = EQInstanceList::getInstanceWithoutCreating())
        registry->removeChangeListener (this);
}

void ParentChooser::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* e = element.get();
    auto* parent = e != nullptr ? e->getParentScenes() : nullptr;
    setText (parent != nullptr ? parent->getName() : juce::String ("-"), juce::dontSendNotification);
}

juce::PopupMenu ParentChooser::createMenu() const
{
    juce::PopupMenu menu;
    auto* e = element.get();
    auto* registry = EQInstanceList::getInstanceWithoutCreating();

    if (e == nullptr || registry == nullptr)
        return menu;

    auto* parent = e->getParentScenes();
    const auto instances = registry->getAllItems();

    // Ids are registry positions plus firstInstanceItem, and the last entry comes first in the
    // menu. The own element is skipped without renumbering, so applyMenuResult() can subtract the
    // offset to get the position.
    for (int i = instances.size(); --i >= 0;)
    {
        auto* other = instances.getUnchecked (i);

        if (other == e)
            continue;

        // an instance that already descends from this one would close a cycle
        menu.addItem (i + firstInstanceItem, other->getName(), ! other->isDescendantOf (e), other == parent);
    }

    menu.addSeparator();
    menu.addItem (noneItem, "none", true, parent == nullptr);
    return menu;
}

void ParentChooser::applyMenuResult (int result)
{
    auto* e = element.get();
    auto* registry = EQInstanceList::getInstanceWithoutCreating();

    if (e == nullptr || result <= 0)
        return;

    // Checked before the offset is subtracted, since this id is not a registry position. A null
    // Uuid is how no parent is stored.
    if (result == noneItem)
    {
        e->setParentId (juce::Uuid::null());
    }
    else if (registry != nullptr)
    {
        auto* chosen = registry->getItem (result - firstInstanceItem);

        // The cycle test from createMenu() is repeated because parents may have changed while the
        // menu was open. If A already descends from B, making A the parent of B would close a loop
        // of ancestors. The qualified call selects EQInstance's own setParent() and skips any
        // override.
        if (chosen != nullptr && chosen != e && ! chosen->isDescendantOf (e))
            e->EQInstance::setParent (chosen);
    }

    changeListenerCallback (nullptr);
}

void ParentChooser::mouseUp (const juce::MouseEvent&)
{
    juce::Component::SafePointer<ParentChooser> self (this);
    // ids are re-resolved against the registry when the answer comes: the chosen instance must
    // still be there and still not descend from this one
    MenuSeam::show (createMenu(), juce::PopupMenu::Options().withTargetComponent (this),
                    [self] (int result)
                    {
                        if (self != nullptr)
                            self->applyMenuResult (result);
                    });
}

void ParentChooser::paint (juce::Graphics& g)
{
    g.fillAll (TarvilLook::getInstance()->darkColour);
    juce::Label::paint (g);
}

//==============================================================================
namespace
{
// Null stays null, and an instance that is not an EQScenes also gives null, so callers test a
// single result.
EQScenes* elementOf (EQInstance* instance)
{
    return dynamic_cast<EQScenes*> (instance);
}
} // namespace

ReferenceGUI::ReferenceGUI (EQScenesInstanceReference& r)
    : AudioItemComp (r), reference (&r), owner (elementOf (r.getOwner())), instance (elementOf (r.findReferencedScenes()))
{
    setComponentID ("ReferenceGUI");
    setWantsKeyboardFocus (true);

    // The owner comes from the reference and holds the list and its selections; the instance is
    // the one the row refers to, and its controls are built below. Either can be null: without an
    // owner there is no selection to listen to, and without an instance no child control is
    // created.
    if (auto* o = owner.get())
    {
        ownerSettings = &o->getAnalyserSettings().getSettings();
        ownerSettings->addChangeListener (this);
        o->getReferences().getSelection().addChangeListener (this);
    }

    r.addChangeListener (this);

    if (auto* e = instance.get())
    {
        auto& scene = e->getScene();
        saturationSwitch = std::make_unique<ToolbarSlider> (&scene.getSaturationParameter());
        curveBypass = std::make_unique<ToolbarSlider> (&scene.getBypassEqParameter());
        inputSaturation = std::make_unique<ToolbarSlider> (&scene.getInputStage().getMixParameter());
        outputSaturation = std::make_unique<ToolbarSlider> (&scene.getOutputStage().getMixParameter());
        colour = std::make_unique<ColorPickerButton> (static_cast<ColorableObject&> (*e));

        // Mute and solo exist only when the instance has such an object, so later uses of these
        // two buttons test for null.
        if (auto* muteSolo = e->getInstanceMuteSolo())
        {
            muteButton = std::make_unique<MuteButton> (*muteSolo);
            soloButton = std::make_unique<SoloButton> (*muteSolo);
        }

        meter = std::make_unique<MeterGUI> (e->getMeter());
        name = std::make_unique<NamableObjectLabel> (*e);
        name->setJustificationType (juce::Justification::centred);
        lock = std::make_unique<ToolbarSlider> (&e->getLockOption());
        gain = std::make_unique<ToolbarSlider> (&scene.getGainParameter());
        scale = std::make_unique<ToolbarSlider> (&scene.getGainScaleParameter(), "scale");
        bypass = std::make_unique<ToolbarSlider> (&scene.getPowerParameter(), "bypass");
        graphButton = std::make_unique<GraphButton> (r);
        curveButton = std::make_unique<CurveButton> (r);
        parentChooser = std::make_unique<ParentChooser> (*e);
        monitorVolume = std::make_unique<ParameterSlider> (&scene.getListenSwitches().getMsRatioParameter());

        colour->setComponentID ("ColorPicker");
        name->setComponentID ("InstanceName");
        graphButton->setComponentID ("AnalyzerGraphSettings");
        curveButton->setComponentID ("EQCurveSettins");
        monitorVolume->setComponentID ("MonitorVolume");
        if (muteButton != nullptr)
            muteButton->setComponentID ("EQPower");
        parentChooser->setComponentID ("InstanceName");

        for (juce::Component* c : { (juce::Component*) colour.get(), (juce::Component*) name.get(),
                                    (juce::Component*) bypass.get(), (juce::Component*) graphButton.get(),
                                    (juce::Component*) curveButton.get(), (juce::Component*) monitorVolume.get(),
                                    (juce::Component*) gain.get(), (juce::Component*) scale.get(),
                                    (juce::Component*) curveBypass.get(), (juce::Component*) inputSaturation.get(),
                                    (juce::Component*) outputSaturation.get(), (juce::Component*) meter.get(),
                                    (juce::Component*) lock.get() })
            addAndMakeVisible (c);

        // built but not placed: the saturation switch, mute and solo and the parent chooser sit
        // in the strip's menus' reach through their parameters elsewhere
        for (juce::Component* c : { (juce::Component*) saturationSwitch.get(), (juce::Component*) muteButton.get(),
                                    (juce::Component*) soloButton.get(), (juce::Component*) parentChooser.get() })
            if (c != nullptr)
                addChildComponent (c);

        // With true, presses on nested children of these controls also reach mouseDown() and
        // mouseUp() here, with the nested child as the event component. The strip does not listen
        // to controls left out, such as gain and lock.
        for (juce::Component* c : { (juce::Component*) saturationSwitch.get(), (juce::Component*) curveBypass.get(),
                                    (juce::Component*) inputSaturation.get(), (juce::Component*) outputSaturation.get(),
                                    (juce::Component*) colour.get(), (juce::Component*) name.get(),
                                    (juce::Component*) bypass.get(), (juce::Component*) monitorVolume.get(),
                                    (juce::Component*) scale.get() })
            c->addMouseListener (this, true);

        if (soloButton != nullptr)
            soloButton->addMouseListener (this, false);
    }

    updateMeterTiming();
    // Setting the size comes last because it runs resized(), which dereferences the child controls
    // when there is an instance. An existing width is kept, otherwise it is 600; a row height of
    // 20 gives 32 pixels.
    setSize (getWidth() > 0 ? getWidth() : 600, (int) (TarvilLook::getInstance()->rowHeight * 1.6));
}

// The broadcasters may have gone before the strip, so each is tested on its own. The children are
// owned here, so their mouse listener entries need no removal.
ReferenceGUI::~ReferenceGUI()
{
    if (auto* settings = ownerSettings.get())
        settings->removeChangeListener (this);

    if (auto* o = owner.get())
        o->getReferences().getSelection().removeChangeListener (this);

    if (auto* r = reference.get())
        r->removeChangeListener (this);
}

EQScenesInstanceReference* ReferenceGUI::getReference() const { return reference.get(); }
EQScenes* ReferenceGUI::getInstance() const { return instance.get(); }
EQScenes* ReferenceGUI::getOwnerElement() const { return owner.get(); }

void ReferenceGUI::resized()
{
    const int b = getHeight(), w = getWidth();

    if (instance.get() == nullptr)
        return;

    int x = 0;
    auto place = [&x, b] (juce::Component& c, int width)
    {
        c.setBounds (x, 0, juce::jmax (0, width), b);
        x += juce::jmax (0, width);
    };

    place (*colour, b);
    place (*name, 3 * b);
    place (*bypass, b);
    place (*graphButton, b);
    place (*curveButton, b);
    place (*monitorVolume, b);
    place (*gain, b);
    place (*scale, b);
    place (*curveBypass, b);
    place (*inputSaturation, b);
    place (*outputSaturation, b);
    // The meter takes the free width. The other controls use 14 widths of b, the name counting
    // three: with b = 32 and w = 600 it gets 600 - 448 = 152. A new control must change the 14
    // too.
    place (*meter, w - 14 * b);
    place (*lock, b);
}

void ReferenceGUI::paint (juce::Graphics& g)
{
    g.fillAll (TarvilLook::getInstance()->darkColour);
}

void ReferenceGUI::paintOverChildren (juce::Graphics& g)
{
    AudioItemComp::paintOverChildren (g);
    auto* r = reference.get();

    if (r == nullptr)
        return;

    juce::Path frame;
    frame.addRoundedRectangle (0.0f, 0.0f, (float) getWidth(), (float) getHeight(), 10.0f, 10.0f, true, true, true, true);
    g.setColour (r->getColour().withAlpha (0.2f));
    g.strokePath (frame, juce::PathStrokeType (5.0f));
}

void ReferenceGUI::updateMeterTiming()
{
    if (meter != nullptr)
        meter->startTimer (refreshIntervalOf (ownerSettings.get()));
}

void ReferenceGUI::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    updateMeterTiming();
    auto* r = reference.get();
    auto* o = owner.get();

    if (r == nullptr || o == nullptr)
        return;

    auto& list = o->getReferences();

    // Each strip removes just its own reference, so the followers leave the choices strip by
    // strip; references in a mode other than 1 stay chosen.
    if (source == &list.getSelection() && list.getSelection().getNumSelected() == 0)
    {
        // an emptied row selection takes the references that follow it out of the choices
        if (r->getAnalyserMode() == 1)
            list.getAnalyserSelection().remove (r);

        if (r->getCurveMode() == 1)
            list.getCurveSelection().remove (r);
    }

    repaint();
}

void ReferenceGUI::selectWithModifiers (const juce::ModifierKeys& mods)
{
    auto* r = reference.get();
    auto* o = owner.get();

    if (r == nullptr || o == nullptr)
        return;

    auto& list = o->getReferences();
    auto& rows = list.getSelection();

    if (mods.isShiftDown())
        rows.addToSelection (r);
    else if (mods.isCommandDown())
    {
        if (rows.isSelected (r))
            rows.deselect (r);
        else
            rows.addToSelection (r);
    }
    else
        rows.selectOnly (r);

    // Repeats the row gesture on a drawing selection, so that a reference in mode 1 is chosen
    // along with its row. It is used below just for the drawings whose mode is 1; the others stay
    // as they are.
    auto choose = [&mods, r] (ReferenceSelection& selection)
    {
        if (mods.isShiftDown())
            selection.add (r);
        else if (mods.isCommandDown())
            selection.toggle (r);
        else
        {
            selection.clear();
            selection.add (r);
        }
    };

    if (r->getAnalyserMode() == 1)
        choose (list.getAnalyserSelection());

    if (r->getCurveMode() == 1)
        choose (list.getCurveSelection());
}

// c can be a nested part of a slider, so parents are checked as well. Gain, monitor volume and
// lock are not in the list, so mouseDown() does not link them.
bool ReferenceGUI::isLinkedSlider (juce::Component* c) const
{
    for (auto* s : { saturationSwitch.get(), curveBypass.get(), inputSaturation.get(), outputSaturation.get(),
                     bypass.get(), scale.get() })
        if (s != nullptr && (c == s || s->isParentOf (c)))
            return true;

    return false;
}

// The references an action applies to. Without alt, or without an owner, it is just this row's, or
// none if that has gone. With alt and at least two rows selected it is the selected ones, so this
// row is in only if it is selected too; with fewer, it is the whole list.
juce::Array<EQScenesInstanceReference*> ReferenceGUI::concernedReferences (bool alt) const
{
    juce::Array<EQScenesInstanceReference*> result;
    auto* r = reference.get();
    auto* o = owner.get();

    if (! alt || o == nullptr)
    {
        if (r != nullptr)
            result.add (r);
        return result;
    }

    auto& list = o->getReferences();
    const bool fewSelected = list.getSelection().getNumSelected() < 2;

    for (auto* each : list.getTypedItems())
        if (fewSelected || each->isSelected())
            result.add (each);

    return result;
}

// Makes one slider drive the parameter at the same table position in several instances: if p is
// entry 7 here, entry 7 of each linked table is attached. This relies on the instances listing
// their parameters in the same order.
void ReferenceGUI::linkSlider (ParameterSlider& slider, bool alt)
{
    auto* e = instance.get();
    auto* p = slider.getParameter();

    if (e == nullptr || p == nullptr)
        return;

    const auto own = e->getParameters();
    const int index = own.indexOf (p);
    slider.setParameter (p);

    if (! alt || index < 0)
        return;

    auto* o = owner.get();

    if (o == nullptr)
        return;

    auto& list = o->getReferences();
    const bool fewSelected = list.getSelection().getNumSelected() <= 1;
    const auto all = list.getTypedItems();

    for (int i = all.size(); --i >= 0;)
    {
        auto* each = all.getUnchecked (i);

        if (! fewSelected && ! each->isSelected())
            continue;

        if (auto* other = elementOf (each->findReferencedScenes()))
        {
            const auto theirs = other->getParameters();

            // another instance's table may be shorter: nothing to link there
            if (other != e && juce::isPositiveAndBelow (index, theirs.size()))
                slider.attachParameter (theirs.getUnchecked (index));
        }
    }
}

void ReferenceGUI::mouseDown (const juce::MouseEvent& e)
{
    auto* c = e.eventComponent;

    if (isLinkedSlider (c))
    {
        // Events can come from a child of the slider, so the walk goes up from c until it meets a
        // ParameterSlider, and stops at the strip.
        auto* slider = dynamic_cast<ParameterSlider*> (c);
        for (auto* p = c; slider == nullptr && p != nullptr && p != this; p = p->getParentComponent())
            slider = dynamic_cast<ParameterSlider*> (p);

        if (slider != nullptr)
        {
            // Kept for mouseUp(), which compares it with the value at release when the curve
            // switch was clicked with the right button.
            if (auto* p = slider->getParameter())
                valueAtPress = p->getValue();

            linkSlider (*slider, e.mods.isAltDown());
        }

        return;
    }

    if (c != this && c != nullptr && c->getParentComponent() != this && ! isParentOf (c))
        return;

    // Outside a reference list the press changes no selection and is not passed to the base class.
    if (! sitsInReferenceList (*this))
        return;

    auto* r = reference.get();
    auto* o = owner.get();

    if (r != nullptr && o != nullptr && (c == this || ! isLinkedSlider (c)))
    {
        auto& list = o->getReferences();
        const bool adds = e.mods.isShiftDown() || e.mods.isCommandDown();

        // Without shift or command the other references are dropped and r is left as the sole
        // choice. Presses on listened children such as the name come here too, but only a press on
        // the strip itself changes the rows.
        auto reselect = [r, adds] (ReferenceSelection& selection)
        {
            selection.remove (r);
            if (! adds)
                selection.clear();
            selection.add (r);
        };

        if (r->getAnalyserMode() == 1)
            reselect (list.getAnalyserSelection());
        if (r->getCurveMode() == 1)
            reselect (list.getCurveSelection());

        if (c == this)
            selectWithModifiers (e.mods);
    }

    if (c == this)
        AudioItemComp::mouseDown (e);
}

void ReferenceGUI::showSaturationMenu (bool input, bool alt)
{
    auto* e = instance.get();

    if (e == nullptr)
        return;

    auto& stage = input ? e->getScene().getInputStage() : e->getScene().getOutputStage();
    juce::PopupMenu menu;
    stage.getTypeParameter().addOptionsToMenu (menu, saturationOptionOffset);

    juce::Component::SafePointer<ReferenceGUI> self (this);
    auto* anchor = input ? (juce::Component*) inputSaturation.get() : (juce::Component*) outputSaturation.get();
    MenuSeam::show (menu, juce::PopupMenu::Options().withTargetComponent (anchor),
                    [self, input, alt] (int result)
                    {
                        if (self == nullptr || result <= saturationOptionOffset)
                            return;

                        // One transaction is opened ahead of the loop, so the type changes of
                        // several instances belong to one undo step. The references are worked out
                        // at answer time, from the rows selected then, while alt is the state at
                        // the click.
                        auto* history = VEXOHistory::beginNewTransactionFor ("change saturation", self.getComponent());

                        for (auto* r : self->concernedReferences (alt))
                            if (auto* other = elementOf (r->findReferencedScenes()))
                            {
                                auto& s = input ? other->getScene().getInputStage() : other->getScene().getOutputStage();
                                s.getTypeParameter().selectOption (result, saturationOptionOffset, history);
                            }
                    });
}

void ReferenceGUI::switchSaturation (bool input, bool alt)
{
    auto* e = instance.get();

    if (e == nullptr)
        return;

    auto& clicked = input ? e->getScene().getInputStage() : e->getScene().getOutputStage();
    // Decided once from the clicked stage and then given to the others, so they end up alike
    // instead of each flipping: if the clicked stage is not muted and another one is, both end
    // muted.
    const bool nowMuted = ! clicked.isMuted();
    auto* history = VEXOHistory::beginNewTransactionFor ("change saturation", this);

    for (auto* r : concernedReferences (alt))
        if (auto* other = elementOf (r->findReferencedScenes()))
        {
            auto& s = input ? other->getScene().getInputStage() : other->getScene().getOutputStage();
            auto* muting = new UndoAbleMutoSoloChange (&s, nowMuted);
            // The mix parameter is enabled exactly when the stage is not muted; both changes go
            // into the same transaction, so that undo brings them back together.
            auto* enabling = new UndoableEnablement (&s.getMixParameter(), ! nowMuted);

            // The history keeps the actions it performs, so they are deleted here only on the path
            // without one, where the change cannot be undone.
            if (history != nullptr)
            {
                history->perform (muting);
                history->perform (enabling);
            }
            else
            {
                muting->perform();
                enabling->perform();
                delete muting;
                delete enabling;
            }
        }
}

void ReferenceGUI::showCurveSwitches()
{
    auto* e = instance.get();

    if (e == nullptr)
        return;

    const int a = TarvilLook::getInstance()->rowHeight;
    auto switches = std::make_shared<ChannelSwitcherGUI> (e->getScene().getViewSwitches(), juce::String());
    switches->setSize (5 * a, a);
    juce::PopupMenu menu;
    menu.addSectionHeader ("audible curves");
    menu.addCustomItem (audibleCurvesItem, *switches, 5 * a, a, false);
    menu.addSeparator();
    menu.addItem (okItem, "ok");
    // The empty callback exists for its captured pointer: the menu refers to the component without
    // owning it, and the capture keeps it alive until the callback is dropped. The ok item is
    // there to close the menu, as clicks on the switches do not.
    MenuSeam::show (menu, juce::PopupMenu::Options().withTargetComponent (curveBypass.get()),
                    [switches] (int) {});
}

void ReferenceGUI::showListenSwitches()
{
    auto* e = instance.get();

    if (e == nullptr)
        return;

    const int a = TarvilLook::getInstance()->rowHeight;
    auto switches = std::make_shared<ChannelSwitcherGUI> (e->getScene().getListenSwitches(), juce::String());
    switches->setSize (5 * a, a);
    juce::PopupMenu menu;
    menu.addSectionHeader ("listen to channel");
    menu.addCustomItem (listenItem, *switches, 5 * a, a, false);
    MenuSeam::show (menu, juce::PopupMenu::Options().withTargetComponent (monitorVolume.get()),
                    [switches] (int) {});
}

void ReferenceGUI::mouseUp (const juce::MouseEvent& e)
{
    auto* c = e.eventComponent;
    const bool alt = e.mods.isAltDown();

    // True for the control itself and for nested parts of it; null targets never match, which
    // covers a strip built without an instance.
    auto within = [c] (juce::Component* target) { return target != nullptr && (c == target || target->isParentOf (c)); };

    if (within (inputSaturation.get()) || within (outputSaturation.get()))
    {
        const bool input = within (inputSaturation.get());

        // The popup click is tested first. The middle button, or alt with shift, switches the
        // stage; in the second case alt is passed on as well, so the switch reaches all concerned
        // references. A plain left click does nothing here.
        if (e.mods.isPopupMenu())
            showSaturationMenu (input, alt);
        else if (e.mods.isMiddleButtonDown() || (alt && e.mods.isShiftDown()))
            switchSaturation (input, alt);

        return;
    }

    if (within (curveBypass.get()) && e.mods.isPopupMenu())
    {
        // a right press must not have switched the curve: put back only that value
        if (auto* p = curveBypass->getParameter())
            if (p->getValue() != valueAtPress)
                p->setValue (valueAtPress);

        showCurveSwitches();
        return;
    }

    if (within (monitorVolume.get()) && e.mods.isPopupMenu())
    {
        showListenSwitches();
        return;
    }

    // the strip's own area in a list: the row's menu
    if (c == this && sitsInReferenceList (*this))
        AudioItemComp::mouseUp (e);
}

//==============================================================================
EQSceneComp::EQSceneComp (EQScene& s) : scene (&s)
{
    name = std::make_unique<NamableObjectLabel> (s);
    addAndMakeVisible (*name);
    addAndMakeVisible (duplicate);
    duplicate.addListener (this);
    // setSize() runs resized(), which uses name, so the label has to exist by now.
    setSize (3 * TarvilLook::getInstance()->unitWidth, TarvilLook::getInstance()->rowHeight);
}

EQSceneComp::~EQSceneComp()
{
    duplicate.removeListener (this);
}

void EQSceneComp::resized()
{
    const int a = TarvilLook::getInstance()->rowHeight;
    const int w = getWidth();
    // A column of width a stays free between name and button: with w = 100 and a = 20 the name
    // ends at 60 and the button starts at 80.
    name->setBounds (0, 0, juce::jmax (0, w - 2 * a), a);
    duplicate.setBounds (juce::jmax (0, w - a), 0, a, a);
}

void EQSceneComp::mouseDown (const juce::MouseEvent&)
{
    if (auto* s = scene.get())
        s->selectOnlyInList();
}

void EQSceneComp::buttonClicked (juce::Button* b)
{
    // what duplicating a scene means is not settled: the button opens its step and changes nothing
    if (b == &duplicate)
        VEXOHistory::beginNewTransactionFor ("duplicate scene", this);
}

//==============================================================================
EQSceneReferenceGUI::EQSceneReferenceGUI (EQScenesInstanceReference& r, AnalyserSettings* s)
    : reference (&r), settings (s)
{
    setInterceptsMouseClicks (false, false);
    r.addChangeListener (this);

    if (s != nullptr)
        s->addChangeListener (this);

    // The first call starts the repaint timer when there are settings, the second fetches the
    // clients. Without settings the first call falls through to the rebuild, which leaves the list
    // empty, and no timer starts.
    changeListenerCallback (s);
    changeListenerCallback (&r);
}

EQSceneReferenceGUI::~EQSceneReferenceGUI()
{
    if (auto* r = reference.get())
        r->removeChangeListener (this);

    if (auto* s = settings.get())
        s->removeChangeListener (this);
}

EQScenesInstanceReference* EQSceneReferenceGUI::getReference() const
{
    return reference.get();
}

int EQSceneReferenceGUI::getNumClients() const
{
    const juce::ScopedLock sl (lock);
    return clients.size();
}

void EQSceneReferenceGUI::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    const juce::ScopedLock sl (lock);

    // Two sources share this callback. A change of the settings only resets the timer; a change of
    // the reference rebuilds the client list from scratch, so clients it no longer has are
    // dropped.
    if (source != nullptr && source == settings.get())
    {
        interval = refreshIntervalOf (settings.get());
        startTimer (interval);
        return;
    }

    clients.clear();
    auto* r = reference.get();

    if (r == nullptr || settings.get() == nullptr)
        return;

    for (auto* client : r->getGraphClients())
    {
        client->setColour (r->getColour());
        clients.add (client);
    }

    // Hands the settings to the new clients. It takes the lock a second time on the same thread,
    // which a JUCE CriticalSection allows.
    resized();
}

void EQSceneReferenceGUI::paint (juce::Graphics& g)
{
    const juce::ScopedLock sl (lock);

    if (settings.get() == nullptr)
        return;

    // Clients are held weakly, so one deleted since the last rebuild is skipped.
    for (auto& c : clients)
        if (auto* client = c.get())
            client->paint (g, getWidth(), getHeight(), client->getColour());
}

void EQSceneReferenceGUI::resized()
{
    const juce::ScopedLock sl (lock);

    for (int i = clients.size(); --i >= 0;)
        if (auto* client = clients.getReference (i).get())
            if (client->getSettings() != settings.get())
                client->setSettings (settings.get());
}

void EQSceneReferenceGUI::timerCallback()
{
    repaint();
}
} // namespace pallvenor
