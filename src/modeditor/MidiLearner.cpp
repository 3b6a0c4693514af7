/*
 * Collects incoming MIDI for a dialog and turns it either into the keys of a key range or into a
 * modulation source connected to a target. handleMessage stores the message under a spin lock,
 * advances the atomic step and triggers an async update, which writes the label on the message
 * thread. With a key range set, the step chooses which key the next note sets; otherwise it only
 * tells that something has arrived. The derived creator adds the meaning of "Ok": it reads the
 * stored message back and learns its controller.
 */
#include "modeditor/MidiLearner.h"

#include "midi/MidiEditors.h"
#include "modulation/ModulationTarget.h"
#include "object/LockSource.h"
#include "object/VEXOHistory.h"
#include "ui/LayoutSlotProvider.h"
#include "ui/TarvilLook.h"

namespace pallvenor
{
MidiLearner::MidiLearner (MidiSender* midiSender) : MidiListener (midiSender)
{
    setLearning (true);
    setSize (250, 250);

    addAndMakeVisible (okButton);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (autoAcceptSlider);
    addAndMakeVisible (label);

    okButton.addListener (this);
    cancelButton.addListener (this);
    okButton.setButtonText ("Ok");
    cancelButton.setButtonText ("Cancel");
}

MidiLearner::~MidiLearner()
{
    // Weak references are cleared first, so a note still queued by handleMessage finds no dialog.
    // The pending update is cancelled next, before the members it uses go.
    masterReference.clear();
    cancelPendingUpdate();
    okButton.removeListener (this);
    cancelButton.removeListener (this);
    setLearning (false);
    setSender (nullptr);
}

void MidiLearner::setKeyRange (KeyRange* range)
{
    keyRange = range;
}

juce::MidiMessage MidiLearner::getLastMessage() const
{
    const juce::SpinLock::ScopedLockType sl (messageLock);
    return lastMessage;
}

void MidiLearner::resized()
{
    const int w = getWidth(), h = getHeight();
    const int r = TarvilLook::getInstance()->rowHeight;

    label.setBounds (0, 0, w, h - r);
    okButton.setBounds (0, label.getBottom(), w / 2, r);
    // "Cancel" gives up one square at its right for the toggle: with a width of 250 and a row
    // height of 20, "Ok" gets 125, "Cancel" 105 and the toggle the last 20.
    cancelButton.setBounds (okButton.getRight(), label.getBottom(), w - r - okButton.getWidth(), r);
    autoAcceptSlider.setBounds (cancelButton.getRight(), label.getBottom(), r, r);
}

void MidiLearner::handleMessage (const juce::MidiMessage& message)
{
    if (keyRange.get() != nullptr)
    {
        // A note-on with velocity 0 is a release and is refused here, so letting a key go does not
        // count as a step.
        if (! message.isNoteOn (false))
            return;

        // the range and its listeners live on the message thread
        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        {
            handleKeyRangeNote (message);
        }
        else
        {
            // The note may run after the dialog has closed, so the call holds it weakly and
            // carries its own copy of the message.
            juce::WeakReference<MidiLearner> self (this);
            juce::MessageManager::callAsync ([self, message] {
                if (auto* l = self.get())
                    l->handleKeyRangeNote (message);
            });
        }

        return;
    }

    // The mask drops the channel, so controller changes pass on all sixteen: 0xb3 becomes 0xb0.
    // The size is tested first because the status byte is read directly.
    if (message.getRawDataSize() < 1 || (message.getRawData()[0] & 0xf0) != 0xb0)
        return;

    {
        const juce::SpinLock::ScopedLockType sl (messageLock);
        lastMessage = message;
    }

    ++step;
    triggerAsyncUpdate();

    // triggerClick posts the click instead of running it here, and the message is already stored
    // by then, so buttonClicked reads this controller or a later one.
    if (autoAccept.getValue() >= 0.5)
        okButton.triggerClick();
}

void MidiLearner::handleKeyRangeNote (const juce::MidiMessage& message)
{
    auto* range = keyRange.get();

    if (range == nullptr)
        return;

    {
        const juce::SpinLock::ScopedLockType sl (messageLock);
        lastMessage = message;
    }

    const int k = message.getNoteNumber();

    // The first note is held at or below the current high key: with a high key of 60, a played 72
    // stores 60. From the fourth note on no key is set, though the step keeps counting.
    switch (step.load())
    {
        case 0: range->setLowKey (juce::jmin (k, range->getHighKey())); break;
        case 1: range->setHighKey (k); break;
        case 2: range->setRootKey (k); break;
        default: break;
    }

    ++step;
    triggerAsyncUpdate();
}

void MidiLearner::handleAsyncUpdate()
{
    // Several triggers can merge into one update, so the text follows the current step and not the
    // number of calls.
    const int n = step.load();

    if (n == 0)
    {
        label.setText ("waiting for input...", juce::dontSendNotification);
        return;
    }

    if (keyRange.get() != nullptr)
    {
        if (n == 1)
            label.setText ("press high key...", juce::dontSendNotification);
        else if (n == 2)
            label.setText ("press root key...", juce::dontSendNotification);

        return;
    }

    const auto message = getLastMessage();

    if (message.isController())
    {
        const int number = message.getControllerNumber();
        const auto* name = juce::MidiMessage::getControllerName (number);
        // A controller without a name is shown by number, so number 3 would read "CC:3".
        label.setText (name != nullptr && *name != 0 ? juce::String (name) : "CC:" + juce::String (number),
                       juce::dontSendNotification);
    }
}

void MidiLearner::buttonClicked (juce::Button* button)
{
    if (button == &cancelButton)
        close();
}

void MidiLearner::close()
{
    // Closes only when this dialog is the panel's modal component. It is deleted by that, so a
    // caller must not touch a member afterwards.
    if (auto* provider = LayoutSlotProvider::findLayoutSlotProvider (this))
        if (provider->getModalComponent() == this)
            provider->closeModal();
}

//==============================================================================
MidiModulationConnectionCreator::MidiModulationConnectionCreator (MidiRemoteHub& hubToUse, ModulationTarget* targetToUse)
    : MidiLearner (&hubToUse),
      hub (&hubToUse),
      target (targetToUse)
{
}

void MidiModulationConnectionCreator::buttonClicked (juce::Button* button)
{
    if (button == &getOkButton())
    {
        if (learn())
            close();

        return;
    }

    MidiLearner::buttonClicked (button);
}

// Makes sure the controller has a source, then connects it to the target. The same history goes to
// both steps, so one undo takes back both; with no history they still happen but can't be undone.
// A target that has gone leaves the source learned and still returns true.
bool MidiModulationConnectionCreator::learn()
{
    const auto message = getLastMessage();

    if (! message.isController())
        return false;

    const int number = message.getControllerNumber();
    auto* h = dynamic_cast<MidiRemoteHub*> (hub.get());

    if (h == nullptr)
        return false;

    auto& sources = h->getSources();
    auto* history = VEXOHistory::findFor (this);

    if (history != nullptr)
        history->beginNewTransaction ("learn controller");

    auto* action = new ClassicMidiModulationSources::UndoableControllerLearn (&sources, -1, number);

    if (history != nullptr)
    {
        history->perform (action);
    }
    else
    {
        // Without a history nobody takes the action over, so it is run and deleted here.
        action->perform();
        delete action;
    }

    // Looked up by number and not taken from the action, so a source that existed before is found
    // as well.
    auto* source = sources.findControllerSource (number);

    if (auto* t = dynamic_cast<ModulationTarget*> (target.get()); t != nullptr && source != nullptr)
    {
        const juce::ScopedLock sl (getComponentLock (this));
        t->connectToSource (source, 0, history);
    }

    return true;
}

void MidiModulationConnectionCreator::install()
{
    MidiEditors::setLearnOpener ([] (MidiRemoteHub& h, ModulationTarget* t, juce::Component* component) {
        auto* provider = component != nullptr ? LayoutSlotProvider::findLayoutSlotProvider (component) : nullptr;

        if (provider == nullptr || provider->getHost() == nullptr)
            return;

        auto* dialog = new MidiModulationConnectionCreator (h, t);
        const auto area = provider->getHost()->getLocalBounds();
        // Centres the dialog in the host: in 800 by 600 a dialog of 250 by 250 starts at 400 - 125
        // = 275 and 300 - 125 = 175.
        dialog->setTopLeftPosition (area.getCentre() - juce::Point<int> (dialog->getWidth() / 2, dialog->getHeight() / 2));
        provider->setModalComponent (dialog, &h, area, juce::BorderSize<int> (0));
    });
}
} // namespace pallvenor
