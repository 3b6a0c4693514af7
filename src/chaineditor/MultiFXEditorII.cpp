/*
 * Stacks a top line, the element's editor and its modulation list, and lays a settings panel over
 * the editor while the element is expanded. A click on the settings button only asks the element
 * to toggle its flag; the view follows in changeListenerCallback, which reads the flag back. All
 * placing is done in resized, which also runs when the modulation list changes its size.
 */
#include "chaineditor/MultiFXEditorII.h"

#include "chain/MultiFXChainElement.h"
#include "chaineditor/ChainModulationList.h"
#include "chaineditor/MultiFXEditor.h"
#include "editor/PresetListGUI.h"
#include "object/PresetList.h"
#include "ui/IconButton.h"
#include "ui/TarvilLook.h"

namespace pallvenor
{
// Takes the clicks on the dimmed area, so the editor underneath cannot be operated while the
// settings are open.
MultiFXEditorII::BackDrop::BackDrop() { setInterceptsMouseClicks (true, false); }

void MultiFXEditorII::BackDrop::paint (juce::Graphics& g) { g.fillAll (TarvilLook::getDarkColour()); }

//==============================================================================
MultiFXEditorII::MultiFXEditorII (MultiFXChainElement& e, juce::Component* ownEditor) : element (&e)
{
    if (auto* presets = e.getPresetList())
    {
        presetBar = std::make_unique<PresetListGUI> (*presets);
        addAndMakeVisible (*presetBar);
    }

    editor.reset (ownEditor != nullptr ? ownEditor : new MultiFXEditor (e));
    addAndMakeVisible (*editor);

    modulationList.reset (createChainModulationList (e));
    addAndMakeVisible (*modulationList);
    modulationList->addComponentListener (this);

    settingsButton = std::make_unique<IconButton> ("gear");
    // The button mirrors the element's flag, so a click must not flip its state by itself.
    settingsButton->setClickingTogglesState (false);
    addAndMakeVisible (*settingsButton);
    settingsButton->addListener (this);

    backdrop = std::make_unique<BackDrop>();
    addChildComponent (*backdrop);
    backdrop->setAlpha (0.8f);

    propertyPanel = std::make_unique<juce::PropertyPanel>();
    addChildComponent (*propertyPanel);

    e.addChangeListener (this);
    // Picks up the flag as it stands, since the element may already be expanded. This comes last
    // because the callback uses the button, the backdrop and the panel without checking them.
    changeListenerCallback (nullptr);
}

MultiFXEditorII::~MultiFXEditorII()
{
    if (auto* e = element.get())
        e->removeChangeListener (this);

    // Both listeners come off while the list and the button still exist; the resets below destroy
    // them.
    modulationList->removeComponentListener (this);
    settingsButton->removeListener (this);

    propertyPanel.reset();
    settingsButton.reset();
    backdrop.reset();
    modulationList.reset();
    editor.reset();
    presetBar.reset();
}

MultiFXChainElement* MultiFXEditorII::getElement() const { return element.get(); }

void MultiFXEditorII::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* e = element.get();

    if (e == nullptr)
        return;

    settingsButton->setToggleState (e->isExpanded(), juce::dontSendNotification);
    const bool on = settingsButton->getToggleState();
    backdrop->setVisible (on);
    propertyPanel->setVisible (on);

    // the element passes on every parameter change: refilling then would drop an edit in
    // progress in the panel and take the keyboard focus at automation rate
    if (on && ! panelFilled)
    {
        propertyPanel->clear();
        e->addPropertiesTo (*propertyPanel);
        propertyPanel->toFront (true);
    }

    // Remembers the state seen last, so closing the panel makes the next opening fill it afresh.
    // For the flags true, true, false, true the panel is filled at the first and the last.
    panelFilled = on;
}

void MultiFXEditorII::buttonClicked (juce::Button* button)
{
    if (button != settingsButton.get())
        return;

    if (auto* e = element.get())
        e->toggleExpanded();
}

void MultiFXEditorII::componentMovedOrResized (juce::Component& c, bool, bool wasResized)
{
    if (&c == modulationList.get() && wasResized)
        resized();
}

void MultiFXEditorII::resized()
{
    const int w = getWidth(), h = getHeight();
    const int lh = TarvilLook::getLineHeight();
    // The list counts for no more than the space below the top line. With h = 200, lh = 20 and a
    // list 250 high this gives 180, which leaves the editor a height of 0 rather than a negative
    // one.
    const int listHeight = juce::jlimit (0, juce::jmax (0, h - lh), modulationList->getHeight());

    settingsButton->setBounds (0, 0, lh, lh);

    if (presetBar != nullptr)
        presetBar->setBounds (lh, 0, w - lh, lh);

    const juce::Rectangle<int> editorArea (0, lh, w, juce::jmax (0, h - lh - listHeight));
    editor->setBounds (editorArea);

    // the list keeps the height it chose; only its place and width come from here
    modulationList->removeComponentListener (this);
    // A new width alone counts as a resize, so with the listener attached this call would enter
    // resized again through componentMovedOrResized.
    modulationList->setBounds (0, editorArea.getBottom(), w, modulationList->getHeight());
    modulationList->addComponentListener (this);

    backdrop->setBounds (editorArea);
    propertyPanel->setBounds (editorArea);
}
} // namespace pallvenor
