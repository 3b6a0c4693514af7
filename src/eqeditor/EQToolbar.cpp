/*
 * Runs the EQ screen's toolbar, whose dry and wet controls and preset bar follow whichever
 * instance is being edited. A change of the reference selection reaches changeListenerCallback(),
 * which asks getCurrentScenes() for the target, rebinds the controls, rebuilds the preset bar and
 * lays everything out again. Clearing and the coloured outline use the same target, so they agree
 * with what the controls show. Button clicks and changes it does not handle itself go on to
 * MultiFxToolbar.
 */
#include "eqeditor/EQToolbar.h"

#include "editor/PresetListGUI.h"
#include "eq/EQScene.h"
#include "eq/EQScenes.h"
#include "eq/EQScenesChildren.h"
#include "eqeditor/InstanceMenu.h"
#include "frame/Product.h"
#include "object/LockSource.h"
#include "object/VEXOHistory.h"
#include "services/MenuSeam.h"
#include "ui/IconButton.h"
#include "ui/ParameterSlider.h"
#include "ui/ToolbarSlider.h"
#include "ui/UIController.h"

namespace pallvenor
{
ReferenceDeselector::ReferenceDeselector (EQScenes& s) : scenes (&s)
{
}

// Reads the state the button has after the click: switched on, the selection stays; switched off,
// it is emptied. EQToolbar listens to that same selection, so a change made here also leads to its
// controls being rebound.
void ReferenceDeselector::buttonClicked (juce::Button* b)
{
    if (auto* s = scenes.get())
        if (! b->getToggleState())
            s->getReferences().getSelection().deselectAll();
}

//==============================================================================
EQToolbar::EQToolbar (EQScenes& s, MultiFxProduct& p) : MultiFxToolbar (p), scenes (&s)
{
    deselector = std::make_unique<ReferenceDeselector> (s);
    s.getReferences().getSelection().addChangeListener (this);
    setComponentID ("GlobalMenu");

    // the scene's power takes the place of the frame's
    if (powerToggle != nullptr)
        removeChildComponent (powerToggle.get());
    powerToggle.reset();
    eqPower = std::make_unique<ToolbarSlider> (&s.getScene().getPowerParameter());
    eqPower->setComponentID ("EQPower");
    addChildComponent (*eqPower);

    clearButton = std::make_unique<IconButton> ("clear");
    clearButton->setComponentID ("EQClearButton");
    addAndMakeVisible (*clearButton);
    gear.setComponentID ("GlobalSettings");
    undoStrip.setComponentID ("History");
    if (dryControl != nullptr)
        dryControl->setComponentID ("DryControl");
    if (wetControl != nullptr)
        wetControl->setComponentID ("WetControl");

    referencesButton = std::make_unique<UIControllButton> ("ReferencesList", false, "references");
    // The true flag includes nested children, so a right click on the inner button reaches
    // mouseUp() as well.
    referencesButton->addMouseListener (this, true);
    referencesButton->setComponentID ("ReferenceButton");
    stripSwitcher = std::make_unique<UIControllerButtonListener> ("EQMasterUI", true);
    // The inner button keeps plain pointers to both listeners, so the destructor has to detach
    // them before it deletes them.
    referencesButton->getButton().addListener (stripSwitcher.get());
    referencesButton->getButton().addListener (deselector.get());
    addAndMakeVisible (*referencesButton);

    bandListButton = std::make_unique<UIControllButton> ("BandList", false, "eqlist");
    bandListButton->setComponentID ("BandListButton");
    bandEditorButton = std::make_unique<UIControllButton> ("SelectedBand", true, "eye");
    bandEditorButton->setComponentID ("ContextEditorButton");
    graphButton = std::make_unique<UIControllButton> ("EQGraph", true, "eqgraph");
    graphButton->setComponentID ("EQGraphToggle");
    linearPhase = std::make_unique<ToolbarSlider> (&s.getLinearPhaseOption());
    analyserButton = std::make_unique<UIControllButton> ("Analyser", true, "graph");
    analyserButton->setComponentID ("AnalyserToggle");
    modulationButton = std::make_unique<UIControllButton> ("ModulationList", false, "lfo");
    modulationButton->setComponentID ("ModulationButton");

    for (juce::Component* c : { (juce::Component*) bandListButton.get(), (juce::Component*) bandEditorButton.get(),
                                (juce::Component*) graphButton.get(), (juce::Component*) linearPhase.get(),
                                (juce::Component*) analyserButton.get(), (juce::Component*) modulationButton.get() })
        addAndMakeVisible (c);

    clearButton->addListener (this);
    // Passing the selection itself takes the rebinding branch, which binds the controls, creates
    // the preset bar and does the first layout. Any other source would go to the base class. It
    // comes last so that resized() finds the buttons already created.
    changeListenerCallback (&s.getReferences().getSelection());
}

EQToolbar::~EQToolbar()
{
    // Detaching needs the scene, so it comes before the weak reference is cleared. Once cleared,
    // getCurrentScenes() returns null and the handlers that need a scene return early.
    if (auto* s = scenes.get())
        s->getReferences().getSelection().removeChangeListener (this);

    scenes = nullptr;
    clearButton->removeListener (this);
    referencesButton->removeMouseListener (this);
    referencesButton->getButton().removeListener (stripSwitcher.get());
    referencesButton->getButton().removeListener (deselector.get());
    stripSwitcher.reset();
    deselector.reset();
    linearPhase.reset();
    graphButton.reset();
    bandEditorButton.reset();
    bandListButton.reset();
    referencesButton.reset();
    analyserButton.reset();
    modulationButton.reset();
    clearButton.reset();
    eqPower.reset();
}

EQScenes* EQToolbar::getCurrentScenes() const
{
    auto* s = scenes.get();

    if (s == nullptr)
        return nullptr;

    // No chosen instance, or one of another type, gives null after the cast, and the own instance
    // stands in. The result is therefore null only when the own instance is gone.
    auto* current = dynamic_cast<EQScenes*> (s->getReferences().getCurrentScenes());
    return current != nullptr ? current : s;
}

void EQToolbar::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* s = scenes.get();

    if (s == nullptr || source != &s->getReferences().getSelection())
    {
        MultiFxToolbar::changeListenerCallback (source);
        return;
    }

    // Cannot be null here: the own instance was just found to exist and is the fallback.
    auto* current = getCurrentScenes();

    if (auto* dry = dynamic_cast<ParameterSlider*> (dryControl.get()))
        dry->setParameter (&current->getDryParameter());
    if (auto* wet = dynamic_cast<ParameterSlider*> (wetControl.get()))
        wet->setParameter (&current->getWetParameter());

    if (presetBar != nullptr)
        removeChildComponent (presetBar.get());
    presetBar.reset();

    // An instance without a preset list gets no bar. resized() still keeps the bar's width free,
    // so the buttons to its right do not move.
    if (auto* presets = current->getPresetList())
    {
        presetBar = std::make_unique<PresetListGUI> (*presets);
        addAndMakeVisible (*presetBar);
    }

    resized();
    // The outline drawn by paintOverChildren() depends on the edited instance, so it has to be
    // refreshed too.
    repaint();
}

void EQToolbar::resized()
{
    const int w = getWidth();
    const int a = getHeight();
    int x = 0;
    auto place = [&x, a] (juce::Component* c, int width)
    {
        if (c != nullptr)
            c->setBounds (x, 0, juce::jmax (0, width), a);
        x += juce::jmax (0, width);
    };

    // With w = 1000 and a = 30, the four squares from gear to clear end at 120, the preset bar
    // takes 400 and ends at 520, and the seven buttons after it end at 730.
    place (&gear, a);
    place (dryControl.get(), a);
    place (wetControl.get(), a);
    place (clearButton.get(), a);
    place (presetBar.get(), (int) (w / 2.5));
    place (bandListButton.get(), a);
    place (bandEditorButton.get(), a);
    place (graphButton.get(), a);
    place (analyserButton.get(), a);
    place (referencesButton.get(), a);
    place (modulationButton.get(), a);
    place (linearPhase.get(), a);
    // Continuing with those numbers, the undo strip gets 1000 - 60 - 730 = 210 pixels and ends at
    // 940, where the help switch starts. On a narrow toolbar the width stops at 0 instead of going
    // negative.
    const int stripWidth = juce::jmax (0, w - 2 * a - x);
    undoStrip.setBounds (x, 0, stripWidth, a);
    x += stripWidth;

    if (helpToggle != nullptr)
        helpToggle->setBounds (x, 0, a, a);
}

void EQToolbar::paintOverChildren (juce::Graphics& g)
{
    auto* s = scenes.get();
    auto* current = getCurrentScenes();

    if (s == nullptr || current == nullptr || current == s)
        return;

    // Without a preset bar the outline ends after the four squares: gear, dry, wet and clear.
    const float right = presetBar != nullptr ? (float) presetBar->getRight() : (float) (4 * getHeight());
    juce::Path frameOutline;
    frameOutline.addRoundedRectangle (0.0f, 0.0f, right, (float) getHeight(), 10.0f, 10.0f, true, true, true, true);
    g.setColour (current->getColour().withAlpha (0.2f));
    // The stroke is centred on the path, so at the left, top and bottom edges only its inner 5
    // pixels lie within the toolbar.
    g.strokePath (frameOutline, juce::PathStrokeType (10.0f, juce::PathStrokeType::mitered));
}

void EQToolbar::mouseUp (const juce::MouseEvent& e)
{
    auto* s = scenes.get();

    // The toolbar's own mouse events arrive here too; only those from the references button or a
    // component inside it open the menu.
    if (s == nullptr || ! e.mods.isPopupMenu() || referencesButton == nullptr
        || (e.eventComponent != referencesButton.get() && ! referencesButton->isParentOf (e.eventComponent)))
        return;

    // The callback holds a copy of the shared pointer, which keeps the menu object alive until the
    // choice is applied.
    auto menu = std::make_shared<InstanceMenu> (*s);
    MenuSeam::show (menu->getMenu(), juce::PopupMenu::Options().withTargetComponent (referencesButton.get()),
                    [menu] (int result) { menu->apply (result); });
}

void EQToolbar::buttonClicked (juce::Button* b)
{
    if (b == clearButton.get())
    {
        clearBands();
        return;
    }

    MultiFxToolbar::buttonClicked (b);
}

void EQToolbar::clearBands()
{
    auto* current = getCurrentScenes();
    auto* history = VEXOHistory::findFor (clearButton.get());

    // without a history the bands could not come back: nothing is cleared
    if (current == nullptr || history == nullptr)
        return;

    history->beginNewTransaction ("clear list");
    // Same order as in ReferencesPane::clearMix(): the component lock first, then the instance's
    // own. Taking them the other way round could deadlock against a thread that follows this
    // order.
    const juce::ScopedLock sl (getComponentLock (this));
    const juce::ScopedLock eqLock (current->getLock());
    current->getScene().deleteAllItems (history);
}
} // namespace pallvenor
