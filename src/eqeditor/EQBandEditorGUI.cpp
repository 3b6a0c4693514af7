/*
 * Builds the editor row of one equaliser band and applies its actions to the other selected bands.
 * A change of the band, its scene or the selection runs one callback, which attaches the matching
 * parameters of the selected bands to each slider. Delete and mute walk the same selection and use
 * the undo history found from the component. Holding the middle button on frequency, gain or width
 * switches the scene's output band on until release. Menus answer later, so the band is held
 * weakly and looked up again before an answer is applied.
 */
#include "eqeditor/EQBandEditorGUI.h"

#include "eq/EQInstanceList.h"
#include "eq/EQScene.h"
#include "eq/EQSceneBand.h"
#include "eq/EQScenes.h"
#include "object/List.h"
#include "object/LockSource.h"
#include "object/MuteSolo.h"
#include "object/Translate.h"
#include "object/VEXOHistory.h"
#include "services/MenuSeam.h"
#include "ui/BevelOverlayComp.h"
#include "ui/IconButton.h"
#include "ui/MuteSoloButtons.h"
#include "ui/NamableObjectLabel.h"
#include "ui/TarvilLook.h"

namespace pallvenor
{
namespace
{
/** Shows the parameter's icon in place of its title, as the compact controls do. */
void showIcon (ToolbarSlider& slider)
{
    if (auto* p = slider.getParameter())
        slider.setIcon (p->getIconName());
}

/** The menu at the component, its answer given to done while the component lives. */
template <typename Done>
void showMenuAt (juce::Component& at, const juce::PopupMenu& menu, Done done)
{
    // The answer may come after the component has been deleted. With this check, callers can
    // capture their own component in done.
    juce::Component::SafePointer<juce::Component> safe (&at);
    MenuSeam::show (menu, juce::PopupMenu::Options().withTargetComponent (&at),
                    [safe, done] (int id) mutable {
                        if (safe != nullptr)
                            done (id);
                    });
}
} // namespace

//==============================================================================
Parameter* sameParameterOf (EQSceneBand& from, Parameter* changed, EQSceneBand& to)
{
    if (changed == nullptr)
        return nullptr;

    if (&from == &to)
        return changed;

    // Counterparts are found by position, so both bands have to list their parameters in the same
    // order. Index 5 maps to index 5, and gives null if the other list holds only five.
    const int index = from.getParameterList().indexOf (changed);

    if (index >= 0)
        return index < to.getParameterList().getNumParameters() ? to.getParameterList().getParameter (index) : nullptr;

    // the channel is stored beside the list, but a user who retargets a selection means them all
    if (changed == &from.getChannelParameter())
        return &to.getChannelParameter();

    return nullptr;
}

// Returns the selection as it is: empty without an owner list, and without the given band if that
// is not selected. Items of other types are left out.
juce::Array<EQSceneBand*> selectedBandsOf (EQSceneBand& band)
{
    juce::Array<EQSceneBand*> out;

    if (auto* list = band.getOwnerList())
        for (auto* item : list->getSelection())
            if (auto* b = dynamic_cast<EQSceneBand*> (item))
                out.add (b);

    return out;
}

//==============================================================================
DynamicBandThresholdSlider::DynamicBandThresholdSlider (EQSceneBand& b)
    : ToolbarSlider (&b.getDetector().getThresholdParameter()), band (&b)
{
}

void DynamicBandThresholdSlider::mouseUp (const juce::MouseEvent& e)
{
    auto* b = band.get();

    // JUCE passes to mouseUp() the buttons held before the release, so a released right button
    // still counts as down. Other buttons go to the normal slider behaviour.
    if (b == nullptr || ! e.mods.isRightButtonDown())
    {
        ToolbarSlider::mouseUp (e);
        return;
    }

    auto& threshold = b->getDetector().getThresholdParameter();
    juce::PopupMenu menu;
    threshold.addModulationMenu (menu, -1);
    menu.addSeparator();
    // This id shares one menu with the modulation entries and is tested first in the answer, so it
    // has to differ from every id they use.
    menu.addItem (bandedit::detectorItem, "bandpass detector", true, b->hasDetectorBand());

    juce::Component* source = e.eventComponent != nullptr ? e.eventComponent : this;
    juce::Component::SafePointer<juce::Component> safeSource (source);
    juce::WeakReference<EQSceneBand> weakBand (b);

    // Two lifetimes are checked: showMenuAt drops the answer when the slider is gone, and weakBand
    // covers a band that ended before its slider. Id 0 means nothing was chosen.
    showMenuAt (*this, menu, [weakBand, safeSource] (int id) {
        auto* target = weakBand.get();
        if (target == nullptr || id == 0)
            return;

        if (id == bandedit::detectorItem)
            target->updateDetectorBand (! target->hasDetectorBand());
        else
            target->getDetector().getThresholdParameter().handleModulationMenuResult (id, safeSource.getComponent(), -1);
    });
}

DynamicBandRatioSlider::DynamicBandRatioSlider (EQSceneBand& b) : ToolbarSlider (&b.getRatioParameter()), band (&b) {}

void DynamicBandRatioSlider::mouseUp (const juce::MouseEvent& e)
{
    auto* b = band.get();

    if (b == nullptr || ! e.mods.isRightButtonDown())
    {
        ToolbarSlider::mouseUp (e);
        return;
    }

    juce::PopupMenu menu;
    b->getRatioParameter().addModulationMenu (menu, -1);

    // The click may come from a child of the slider, which can vanish before the answer; the
    // handler is then given null as its source.
    juce::Component* source = e.eventComponent != nullptr ? e.eventComponent : this;
    juce::Component::SafePointer<juce::Component> safeSource (source);
    juce::WeakReference<EQSceneBand> weakBand (b);

    // built and answered for the same target index, so the chosen entry is the one shown
    showMenuAt (*this, menu, [weakBand, safeSource] (int id) {
        if (auto* target = weakBand.get())
            target->getRatioParameter().handleModulationMenuResult (id, safeSource.getComponent(), -1);
    });
}

//==============================================================================
SideChainSourceChooser::SideChainSourceChooser (EQSceneBand& b) : band (&b)
{
    setJustificationType (juce::Justification::centred);
    setEditable (false, false);
    b.addChangeListener (this);
    changeListenerCallback (nullptr);
}

SideChainSourceChooser::~SideChainSourceChooser()
{
    if (auto* b = band.get())
        b->removeChangeListener (this);
}

void SideChainSourceChooser::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* b = band.get();
    if (b == nullptr)
        return;

    juce::String text ("-");

    // A side chain from another instance takes precedence over the external one in the text; a
    // dash stands for neither.
    if (auto* source = b->getSideChainScenes())
        text = source->getName();
    else if (b->hasExternalSideChain())
        text = "external";

    setText (text, juce::dontSendNotification);
}

void SideChainSourceChooser::paint (juce::Graphics& g)
{
    if (auto* look = TarvilLook::getInstance())
        setColour (juce::Label::backgroundColourId, look->darkColour);
    juce::Label::paint (g);
}

juce::PopupMenu SideChainSourceChooser::createMenu()
{
    juce::PopupMenu menu;
    auto* b = band.get();
    if (b == nullptr)
        return menu;

    auto* scene = b->getScene();
    auto* own = scene != nullptr ? dynamic_cast<EQScenes*> (scene->getOwner()) : nullptr;
    auto* current = b->getSideChainScenes();

    // every other instance of the process, whether or not this one is grouped under a parent
    if (own != nullptr)
        if (auto* registry = getEQInstanceList())
        {
            const auto instances = registry->getAllItems();
            bool any = false;

            // Ids are the registry index + 1, since 0 means no choice. With three instances and
            // this one at index 1, the menu offers ids 3 and 1, in that order.
            for (int i = instances.size(); --i >= 0;)
            {
                auto* other = dynamic_cast<EQScenes*> (instances.getUnchecked (i));
                if (other == nullptr || other == own)
                    continue;

                // a source that listens to this instance would close a loop
                const bool loops = other->dependsOn (static_cast<Dependency*> (static_cast<EQInstance*> (own)));
                menu.addItem (i + 1, other->getName(), ! loops, other == current);
                any = true;
            }

            if (any)
                menu.addSeparator();
        }

    // Offered only while there are more inputs than outputs: four in and two out have it, two in
    // and two out do not.
    if (own != nullptr && own->getNumOutputChannels() < own->getNumInputChannels())
    {
        menu.addItem (bandedit::externalItem, "external", true, b->hasExternalSideChain());
        menu.addSeparator();
    }

    menu.addItem (bandedit::detectorChoice, "bandpass detector", true, b->hasDetectorBand());
    menu.addSeparator();
    menu.addItem (bandedit::noneItem, "none", true, current == nullptr && ! b->hasExternalSideChain());
    return menu;
}

// Takes an id from createMenu(). The fixed entries are tested before an id is read as a registry
// index, so their ids must lie outside 1 to the number of instances.
void SideChainSourceChooser::applyChoice (int id)
{
    auto* b = band.get();
    if (b == nullptr || id == 0)
        return;

    // The detector is a toggle of its own and returns before the source and the external flag are
    // set below.
    if (id == bandedit::detectorChoice)
    {
        b->updateDetectorBand (! b->hasDetectorBand());
        b->sendChangeMessage();
        return;
    }

    if (id == bandedit::noneItem)
    {
        b->setSideChainSource ({});
    }
    else if (id != bandedit::externalItem)
    {
        // the instance is looked up again: the registry may have changed while the menu was open
        auto* registry = getEQInstanceList();
        auto* other = registry != nullptr ? dynamic_cast<EQScenes*> (registry->getItem (id - 1)) : nullptr;
        if (other == nullptr)
            return;
        b->setSideChainSource (other->getName());
    }

    // Reached by none, external and a found instance; the flag becomes true for external alone, so
    // picking either of the others switches it off.
    b->setExternalSideChain (id == bandedit::externalItem);
    b->sendChangeMessage();
}

void SideChainSourceChooser::mouseUp (const juce::MouseEvent&)
{
    // JUCE still sends mouse events to disabled components, so the menu has to be held back here
    // while the band is not dynamic.
    if (band == nullptr || ! isEnabled())
        return;

    showMenuAt (*this, createMenu(), [this] (int id) { applyChoice (id); });
}

//==============================================================================
EQBandControls::EQBandControls (EQSceneBand& b) : band (&b), scene (b.getScene())
{
    // Made here but not added to a parent; the component that derives from this class has to show
    // it and place it.
    chooser = std::make_unique<SideChainSourceChooser> (b);
    chooser->setComponentID ("DynamicKeySource");
}

EQBandControls::~EQBandControls() = default;

void EQBandControls::nameRowParts (AudioItemComp& row)
{
    // Tooltips come from the EQBand translations by number; without a Translate instance they are
    // empty.
    const auto tip = [] (int number) {
        auto* t = Translate::getInstance();
        return t != nullptr ? t->translateNumber ("EQBand", number) : juce::String();
    };

    row.setComponentID ("SelectBandEditor");
    row.getNameLabel().setComponentID ("BandName");
    row.getSoloButton().setComponentID ("BandSolo");
    row.getSoloButton().setTooltip (tip (7));
    row.getMuteButton().setComponentID ("EQBandMuteButton");
    row.getMuteButton().setTooltip (tip (6));
    row.getDeleteButton().setComponentID ("EQBandClearButton");
    row.getDeleteButton().setTooltip (tip (4));
}

EQSceneBand* EQBandControls::getBand() const { return band.get(); }
EQScene* EQBandControls::getScene() const { return scene.get(); }

EQScenes* EQBandControls::getElement() const
{
    if (auto* s = scene.get())
        return dynamic_cast<EQScenes*> (s->getOwner());
    return nullptr;
}

// Registers with three broadcasters; stopListening() must mirror the list, or a broadcaster keeps
// a pointer to a deleted listener.
void EQBandControls::startListening (juce::ChangeListener& listener)
{
    if (auto* b = band.get())
        b->addChangeListener (&listener);

    if (auto* s = scene.get())
    {
        s->addChangeListener (&listener);
        s->getSelection().addChangeListener (&listener);
    }
}

void EQBandControls::stopListening (juce::ChangeListener& listener)
{
    if (auto* b = band.get())
        b->removeChangeListener (&listener);

    if (auto* s = scene.get())
    {
        s->removeChangeListener (&listener);
        s->getSelection().removeChangeListener (&listener);
    }
}

void EQBandControls::refreshChooser()
{
    if (auto* b = band.get())
        chooser->setEnabled (b->isDynamic());
}

void EQBandControls::bindToSelection (juce::Component& owner)
{
    auto* b = band.get();
    if (b == nullptr)
        return;

    const auto selected = selectedBandsOf (*b);

    // Only direct children are visited, so a slider nested deeper would not follow the selection.
    for (int i = owner.getNumChildComponents(); --i >= 0;)
    {
        auto* slider = dynamic_cast<ParameterSlider*> (owner.getChildComponent (i));
        if (slider == nullptr)
            continue;

        // Detached first, because this runs on each change and bands that left the selection must
        // not stay attached.
        slider->detachExtraParameters();
        auto* own = slider->getParameter();

        // attachParameter() is also handed null where a band has no counterpart, and the slider's
        // own parameter when this band is itself selected.
        for (int k = selected.size(); --k >= 0;)
            slider->attachParameter (sameParameterOf (*b, own, *selected.getUnchecked (k)));
    }
}

void EQBandControls::strokeOutline (juce::Graphics& g, juce::Component& owner, float thickness)
{
    if (band == nullptr)
        return;

    juce::Colour colour = juce::Colours::white;
    if (auto* element = getElement())
        colour = element->getColour();

    // The stroke is centred on the component's edge, so with clipping about half the thickness
    // shows: 5 of 10 pixels.
    g.setColour (colour.withAlpha (0.2f));
    g.drawRoundedRectangle (owner.getLocalBounds().toFloat(), 10.0f, thickness);
}

//==============================================================================
EQBandEditorGUI::EQBandEditorGUI (EQSceneBand& b) : AudioItemComp (b), EQBandControls (b)
{
    frequency = std::make_unique<ToolbarSlider> (&b.getFrequencyParameter(), juce::String(), true);
    gain = std::make_unique<ToolbarSlider> (&b.getGainParameter(), juce::String(), true);
    width = std::make_unique<ToolbarSlider> (&b.getWidthParameter(), juce::String(), true);
    type = std::make_unique<ToolbarSlider> (&b.getTypeParameter());
    linearPhase = std::make_unique<ToolbarSlider> (&b.getLinearPhaseParameter());
    channel = std::make_unique<ToolbarSlider> (&b.getChannelParameter());
    overlay = std::make_unique<BevelOverlayComp>();
    bypass = std::make_unique<ToolbarSlider> (&b.getBypassDynamicsParameter());
    threshold = std::make_unique<DynamicBandThresholdSlider> (b);
    ratio = std::make_unique<DynamicBandRatioSlider> (b);
    attack = std::make_unique<ToolbarSlider> (&b.getDetector().getAttackParameter());
    release = std::make_unique<ToolbarSlider> (&b.getDetector().getReleaseParameter());
    range = std::make_unique<ToolbarSlider> (&b.getRangeParameter());

    for (auto* s : { type.get(), linearPhase.get(), channel.get(), bypass.get(), (ToolbarSlider*) threshold.get(),
                     (ToolbarSlider*) ratio.get(), attack.get(), release.get(), range.get() })
        showIcon (*s);

    for (juce::Component* c : { (juce::Component*) frequency.get(), (juce::Component*) gain.get(),
                                (juce::Component*) width.get(), (juce::Component*) type.get(),
                                (juce::Component*) linearPhase.get(), (juce::Component*) channel.get(),
                                (juce::Component*) overlay.get(), (juce::Component*) bypass.get(),
                                (juce::Component*) threshold.get(), (juce::Component*) ratio.get(),
                                (juce::Component*) attack.get(), (juce::Component*) release.get(),
                                (juce::Component*) range.get(), (juce::Component*) chooser.get() })
        addAndMakeVisible (c);

    // Covers the whole row, so it has to let the mouse through to the controls beneath.
    overlay->setAlwaysOnTop (true);
    overlay->setInterceptsMouseClicks (false, false);

    // Lets mouseDown() and mouseUp() here see middle-button presses on these three sliders.
    for (auto* s : { frequency.get(), width.get(), gain.get() })
        s->addMouseListener (this, true);

    startListening (*this);

    nameRowParts (*this);

    frequency->setComponentID ("BandFrequency");
    gain->setComponentID ("BandGain");
    width->setComponentID ("BandWidth");
    linearPhase->setComponentID ("LinearPhaseSwitch");
    channel->setComponentID ("BandChannel");
    type->setComponentID ("BandTypeControl");
    bypass->setComponentID ("DynamicBypass");
    threshold->setComponentID ("BandDynamicThreshold");
    ratio->setComponentID ("BandDynamicRatio");
    attack->setComponentID ("Attack");
    release->setComponentID ("Release");
    range->setComponentID ("MakeupGain");

    // Triggers resized(), which dereferences the child controls, so it has to follow their
    // creation.
    setSize (4 * TarvilLook::getLineHeight(), 5 * TarvilLook::getLineHeight());
    setWantsKeyboardFocus (false);
    // First binding to the current selection; it finds the sliders only once they are children.
    changeListenerCallback (nullptr);
}

EQBandEditorGUI::~EQBandEditorGUI()
{
    // The output band belongs to the scene and would stay enabled after the editor has gone.
    if (listening)
        listen (false);

    stopListening (*this);

    for (auto* s : { frequency.get(), width.get(), gain.get() })
        s->removeMouseListener (this);

    overlay.reset();
    chooser.reset();
}

// Runs for the band, the scene and the selection alike; the source is ignored and everything is
// bound anew.
void EQBandEditorGUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (band == nullptr)
        return;

    refreshChooser();
    bindToSelection (*this);
    repaint();
}

void EQBandEditorGUI::rowButtonClicked (juce::Button* button)
{
    if (button == &getDeleteButton())
        deleteSelected();
    else if (button == &getMuteButton())
        muteSelected();
    else
        AudioItemComp::rowButtonClicked (button);
}

void EQBandEditorGUI::deleteSelected()
{
    auto* b = band.get();
    auto* history = VEXOHistory::findFor (this);

    // without a history nothing could bring the bands back
    if (b == nullptr || history == nullptr)
        return;

    // One transaction for all the bands, so a single undo brings them back together.
    history->beginNewTransaction (bandedit::deleteBands);

    // Collected before anything is removed, since a removal may change the selection. The weak
    // references skip a band that ended along with an earlier one.
    juce::Array<juce::WeakReference<EQSceneBand>> going;
    for (auto* selected : selectedBandsOf (*b))
        going.add (selected);
    // An empty selection leaves the button acting on its own band.
    if (going.isEmpty())
        going.add (b);

    // Held over the whole loop, so other code taking this lock does not see a half-finished
    // removal.
    const juce::ScopedLock sl (getComponentLock (this));

    for (int i = going.size(); --i >= 0;)
        if (auto* g = going.getReference (i).get())
            g->moveToTrash (history);
}

void EQBandEditorGUI::muteSelected()
{
    auto* b = band.get();
    if (b == nullptr)
        return;

    auto selected = selectedBandsOf (*b);
    if (selected.size() > 1 && ! selected.contains (b))
        selected.add (b);

    // the button has toggled the band already, recording its old state in the same transaction,
    // so undo brings back each band's own former state
    const bool muted = b->isMuted();
    auto* history = VEXOHistory::findFor (&getMuteButton());
    const juce::ScopedLock sl (getComponentLock (this));

    for (int i = selected.size(); --i >= 0;)
    {
        auto* other = selected.getUnchecked (i);
        // Bands already in the target state are passed over and get no undo step. If this band was
        // just muted, a second is unmuted and a third muted, only the second is changed, and undo
        // leaves the third muted.
        if (other == b || other->isMuted() == muted)
            continue;

        if (history != nullptr)
            history->perform (new UndoAbleMutoSoloChange (other, muted));
        else
            other->setMuted (muted);
    }
}

void EQBandEditorGUI::listen (bool on)
{
    auto* b = band.get();
    auto* s = scene.get();
    // Set before the checks below, so the flag follows the mouse button even when the band or
    // scene has gone.
    listening = on;

    if (b == nullptr || s == nullptr)
        return;

    if (on)
    {
        // the listening band sits where the band is, on its channel
        auto& out = s->getOutputBand();
        // Copied once at the press and before enabling, so the output band starts in the right
        // place; nothing here updates it while it is on.
        out.getFrequencyParameter().setValue (b->getFrequencyValue());
        out.getWidthParameter().setValue (b->getWidthValue());
        out.getChannelParameter().setValue (b->getChannelValue());
        s->enableOutputBand();
    }
    else
    {
        s->disableOutputBand();
    }
}

void EQBandEditorGUI::mouseDown (const juce::MouseEvent& e)
{
    const bool fromValue = e.eventComponent == frequency.get() || e.eventComponent == gain.get()
                           || e.eventComponent == width.get();
    if (fromValue && e.mods.isMiddleButtonDown() && ! listening)
        listen (true);

    // the row's press arms its drag; on the editor it selects nothing
    if (! fromValue && ! isOnSlider (e))
        AudioItemComp::mouseDown (e);
}

void EQBandEditorGUI::mouseUp (const juce::MouseEvent& e)
{
    const bool fromValue = e.eventComponent == frequency.get() || e.eventComponent == gain.get()
                           || e.eventComponent == width.get();
    // The released middle button is still set in mods here. The flag limits this to a listening
    // that mouseDown() started.
    if (fromValue && e.mods.isMiddleButtonDown() && listening)
        listen (false);
}

void EQBandEditorGUI::resized()
{
    AudioItemComp::resized(); // the drop zones

    const int w = getWidth(), h = getHeight();
    // Twelve cells of width c follow the label, and four square buttons take 4 * h. At 1000 by 20,
    // c = 960 / 16 = 60 and the label gets 1000 - 80 - 720 = 200.
    const int c = juce::jmax (0, (w - 2 * h) / 16);

    getMuteButton().setBounds (0, 0, h, h);
    getSoloButton().setBounds (h, 0, h, h);

    // The label also takes what the division leaves: at a width of 1010, c stays 60 and the label
    // grows to 210. A row narrower than 2 * h makes both 0.
    const int labelWidth = juce::jmax (0, w - 4 * h - 12 * c);
    getNameLabel().setBounds (2 * h, 0, labelWidth, h);

    int x = 2 * h + labelWidth;
    for (juce::Component* cell : { (juce::Component*) frequency.get(), (juce::Component*) gain.get(),
                                   (juce::Component*) width.get(), (juce::Component*) type.get(),
                                   (juce::Component*) channel.get(), (juce::Component*) threshold.get(),
                                   (juce::Component*) ratio.get(), (juce::Component*) attack.get(),
                                   (juce::Component*) release.get(), (juce::Component*) chooser.get(),
                                   (juce::Component*) bypass.get(), (juce::Component*) range.get() })
    {
        cell->setBounds (x, 0, c, h);
        x += c;
    }

    linearPhase->setBounds (x, 0, h, h);
    getDeleteButton().setBounds (x + h, 0, h, h);
    overlay->setBounds (getLocalBounds());
}

void EQBandEditorGUI::paintOverChildren (juce::Graphics& g)
{
    // The base class paints first, so the outline lies over its marks as well as over the
    // children.
    AudioItemComp::paintOverChildren (g);
    strokeOutline (g, *this, 10.0f);
}
} // namespace pallvenor
