/*
 * Shows a controller source's mode as the text of a single button and changes it through a popup
 * menu. A click opens the menu asynchronously, its result goes to applyModeMenuResult(), and
 * showMode() then copies the source's mode back to the button. Change messages from the source
 * take that last step too. The source is looked up anew at each step, because it may be deleted
 * while the editor or its menu is open.
 */
#include "modeditor/ControllerModulationSourceEditor.h"

#include "midi/MidiRemoteHub.h"
#include "services/MenuSeam.h"

namespace pallvenor
{
ControllerModulationSourceEditor::ControllerModulationSourceEditor (ControllerModulationSource& s)
    : source (&s)
{
    addAndMakeVisible (modeButton);
    modeButton.addListener (this);
    s.addChangeListener (this);
    showMode();
}

ControllerModulationSourceEditor::~ControllerModulationSourceEditor()
{
    modeButton.removeListener (this);

    if (auto* s = source.get())
        s->removeChangeListener (this);
}

ControllerModulationSource* ControllerModulationSourceEditor::getSource() const
{
    return dynamic_cast<ControllerModulationSource*> (source.get());
}

void ControllerModulationSourceEditor::resized()
{
    modeButton.setBounds (getLocalBounds());
}

void ControllerModulationSourceEditor::showMode()
{
    auto* s = getSource();

    if (s == nullptr)
        return;

    const juce::String text (s->getEncoderMode() == ControllerModulationSource::encoder ? "encoder controller"
                                                                                        : "absolute controller");

    // Change messages can arrive for other reasons than the mode, so an unchanged text causes no
    // repaint.
    if (modeButton.getButtonText() != text)
    {
        modeButton.setButtonText (text);
        modeButton.repaint();
    }
}

void ControllerModulationSourceEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    showMode();
}

juce::PopupMenu ControllerModulationSourceEditor::createModeMenu() const
{
    auto* s = getSource();
    // Without a source, -1 matches neither mode and no item is ticked.
    const int mode = s != nullptr ? s->getEncoderMode() : -1;

    juce::PopupMenu menu;
    menu.addItem (absoluteId, "absolute controller", true, mode == ControllerModulationSource::absolute);
    menu.addItem (encoderId, "encoder controller", true, mode == ControllerModulationSource::encoder);
    return menu;
}

void ControllerModulationSourceEditor::applyModeMenuResult (int id)
{
    auto* s = getSource();

    if (s == nullptr || (id != absoluteId && id != encoderId))
        return;

    // Menu ids are the modes plus one, since 0 means the menu was dismissed: encoderId 2 becomes
    // mode 1.
    s->setEncoderMode (id - 1);
    // Setting the mode sends no change message, so the button is updated here.
    showMode();
}

void ControllerModulationSourceEditor::buttonClicked (juce::Button* button)
{
    if (button != &modeButton || getSource() == nullptr)
        return;

    MenuSeam::show (createModeMenu(), juce::PopupMenu::Options().withMousePosition(),
                    [self = juce::Component::SafePointer<ControllerModulationSourceEditor> (this)] (int id)
                    {
                        // the editor (and with it the source's context) may have gone meanwhile
                        if (auto* editor = self.getComponent())
                            editor->applyModeMenuResult (id);
                    });
}
} // namespace pallvenor
