/*
 * Drives the MIDI learn dialog end to end: a message given to the hub reaches the listening
 * dialog, which remembers it, and confirming turns the last controller into a source plus a
 * connection on the target. Most tests use a small editor window that supplies the history, lock
 * and slot the opened dialog relies on; others build the dialog directly on a hub. Clicks and
 * label updates are asynchronous, so a test has to pump messages or flush the pending update
 * before it checks a result. The learn opener is global state, which the tests that install it set
 * back to null when they finish.
 */
#include "MidiTestSupport.h"
#include "eq/EQScenes.h"
#include "frame/PluginFrame.h"
#include "frame/Product.h"
#include "midi/MidiEditors.h"
#include "modeditor/MidiLearner.h"
#include "object/HistorySource.h"
#include "object/LockSource.h"
#include "object/VEXOHistory.h"
#include "ui/LayoutSlotProvider.h"

#include <thread>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
/** An editor window: a history, a lock, a modal panel, and a control the user asks from. */
struct Window : juce::Component, HistorySource, LockSource, LayoutSlotProvider
{
    Window() : LayoutSlotProvider (nullptr, *this)
    {
        addAndMakeVisible (control);
        setSize (500, 400);
        control.setBounds (10, 10, 100, 24);
        // The window offers itself as the slot, so a dialog asked for from the control finds a
        // panel to open over when it looks upwards through the parents.
        addSlot ("all", this);
    }

    VEXOHistory* getHistory() override { return &history; }
    juce::CriticalSection& getLock() override { return lock; }

    // Gives null when no panel is open and also when the open panel is of another type, so a null
    // result is how the tests see that the dialog has closed.
    MidiModulationConnectionCreator* dialog() const { return dynamic_cast<MidiModulationConnectionCreator*> (getModalComponent()); }

    // Has to stay above the history, which takes its address: members are built in declaration
    // order and destroyed in reverse, so the lock exists for the whole life of the history.
    juce::CriticalSection lock;
    VEXOHistory history { &lock };
    juce::Component control;
};

// Fixture for one learn session. The opener is installed once the graph and window exist, and the
// destructor body clears it before either of them is destroyed, so no later test inherits it.
struct Learning
{
    Learning() { MidiModulationConnectionCreator::install(); }
    ~Learning() { MidiEditors::setLearnOpener (nullptr); }

    MidiModulationConnectionCreator* open (ModulationTarget& target)
    {
        // Sub-item 0 is the one that opens the dialog. The return value is of no use here; the
        // dialog is picked up as the window's modal panel instead.
        graph.hub.getFactory().createSource (0, &target, &window.control);
        return window.dialog();
    }

    void send (const juce::MidiMessage& m) { graph.hub.handleIncomingMessage (m); }

    void pressOk (MidiModulationConnectionCreator* d)
    {
        // JUCE posts a triggered click as a message instead of running it at once, so nothing has
        // happened yet when this call returns.
        d->getOkButton().triggerClick();
        // The condition is never met, so the pump runs to its limit of 50. Waiting for the dialog
        // to close would not do, because some presses are expected to leave it open.
        pumpUntil ([] { return false; }, 50);
    }

    MidiGraph graph;
    Window window;
};

juce::MidiMessage cc (int number, int value = 64) { return juce::MidiMessage::controllerEvent (1, number, value); }
} // namespace

TEST (MidiLearn, AFreshDialogWaitsForInput)
{
    MidiRemoteHub hub;
    MidiLearner learner (&hub);
    EXPECT_EQ (learner.getWidth(), 250);
    EXPECT_EQ (learner.getHeight(), 250);
    EXPECT_EQ (learner.getLabel().getName(), "text");
    EXPECT_EQ (learner.getLabel().getText(), "waiting for input...");
    EXPECT_EQ (learner.getOkButton().getButtonText(), "Ok");
    EXPECT_EQ (learner.getCancelButton().getButtonText(), "Cancel");
    EXPECT_EQ (learner.getAutoAccept().getName(), "auto accept");
    EXPECT_EQ (learner.getAutoAccept().getValue(), 0.0);
    EXPECT_TRUE (learner.isLearning());
    EXPECT_TRUE (hub.getListeners().contains (&learner));

    // The 250 by 250 area has a bottom row 24 high, so the label gets 250 - 24 = 226 rows. Ok
    // takes half the width, 125, a 24 by 24 square sits at the right edge, and Cancel fills the
    // rest: 250 - 125 - 24 = 101.
    learner.resized();
    EXPECT_EQ (learner.getLabel().getBounds(), juce::Rectangle<int> (0, 0, 250, 226));
    EXPECT_EQ (learner.getOkButton().getBounds(), juce::Rectangle<int> (0, 226, 125, 24));
    EXPECT_EQ (learner.getCancelButton().getBounds(), juce::Rectangle<int> (125, 226, 101, 24));
    EXPECT_EQ (learner.getNumChildComponents(), 4);
    EXPECT_EQ (learner.getChildComponent (2)->getBounds(), juce::Rectangle<int> (226, 226, 24, 24));
}

TEST (MidiLearn, TheLabelNamesWhatArrived)
{
    MidiRemoteHub hub;
    MidiLearner learner (&hub);

    // JUCE has names for controllers 7 and 10 but returns null for 3 and 102, so the last two rows
    // cover the fallback of "CC:" plus the number.
    const std::pair<int, juce::String> cases[] = { { 7, juce::MidiMessage::getControllerName (7) },
                                                   { 10, juce::MidiMessage::getControllerName (10) },
                                                   { 3, "CC:3" },
                                                   { 102, "CC:102" } };

    for (const auto& [number, text] : cases)
    {
        hub.handleIncomingMessage (cc (number));
        // Runs the pending update at once, without a message loop. It belongs inside the loop
        // because each label has to be checked before the next controller replaces it.
        learner.handleUpdateNowIfNeeded();
        EXPECT_EQ (learner.getLabel().getText(), text) << number;
    }

    // notes and other messages are not controller changes
    hub.handleIncomingMessage (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90));
    hub.handleIncomingMessage (juce::MidiMessage::pitchWheel (1, 300));
    learner.handleUpdateNowIfNeeded();
    // Four controllers make four steps; the note and the pitch wheel neither count nor replace the
    // remembered message, which is still controller 102.
    EXPECT_EQ (learner.getStep(), 4);
    EXPECT_EQ (learner.getLastMessage().getControllerNumber(), 102);
}

TEST (MidiLearn, TheHubsFactoryOpensTheDialogOverTheEditor)
{
    Learning l;
    auto& target = l.graph.makeTarget<VoiceParameter>();
    EXPECT_EQ (l.graph.hub.getFactory().createSource (1, &target, &l.window.control), nullptr);
    EXPECT_EQ (l.window.dialog(), nullptr) << "only the first sub-item opens it";

    // This component has no parent, so the search for a panel ends without a result even though
    // the sub-item is the right one.
    juce::Component loose;
    EXPECT_EQ (l.graph.hub.getFactory().createSource (0, &target, &loose), nullptr);
    EXPECT_EQ (l.window.dialog(), nullptr) << "nothing without a panel above the component";

    auto* d = l.open (target);
    ASSERT_NE (d, nullptr);
    EXPECT_EQ (d->getWidth(), 250);
    EXPECT_EQ (l.window.getModalOwnerKey(), &l.graph.hub);
    // A hub starts with four sources, a count many tests here build on. Still finding 4 shows that
    // opening the dialog adds none.
    EXPECT_EQ (l.graph.hub.getNumSources(), 4) << "the source comes with the confirmation";
}

TEST (MidiLearn, AutoAcceptLearnsTheFirstControllerInOneUndoStep)
{
    Learning l;
    auto& target = l.graph.makeTarget<VoiceParameter>();
    auto* d = l.open (target);
    ASSERT_NE (d, nullptr);
    // Must be set before the controller is sent, since the first one to arrive then confirms and
    // closes the dialog without a click. From there on d is not used again.
    d->getAutoAccept().setValue (1.0);

    l.send (cc (1, 100));
    ASSERT_TRUE (pumpUntil ([&] { return l.window.dialog() == nullptr; }));

    auto& sources = l.graph.hub.getSources();
    auto* source = sources.findControllerSource (1);
    ASSERT_NE (source, nullptr);
    EXPECT_EQ (source->getName(), juce::String (juce::MidiMessage::getControllerName (1)));
    ASSERT_EQ (target.getConnections().size(), 1);
    auto* connection = midiConnection (target.getConnections()[0]);
    ASSERT_NE (connection, nullptr);
    EXPECT_EQ (connection->getSource(), source);
    EXPECT_EQ (l.window.history.getUndoDescription(), "learn controller");

    // the next move of the controller reaches the connection
    connection->getOwnMap().setMode (VeloMap::Mode::curve);
    l.send (cc (1, 30));
    EXPECT_EQ (connection->getVoiceConstantValue(), (float) connection->getOwnMap().getTable()[30]);

    // A single undo takes away both the connection and the source, back to the four initial ones.
    // That nothing is left to undo proves the two were recorded as one step.
    ASSERT_TRUE (l.window.history.undo());
    EXPECT_EQ (sources.findControllerSource (1), nullptr);
    EXPECT_EQ (l.graph.hub.getNumSources(), 4);
    EXPECT_TRUE (target.getConnections().isEmpty());
    EXPECT_FALSE (l.window.history.canUndo());

    ASSERT_TRUE (l.window.history.redo());
    // Looked up afresh, because the undo took the earlier source out of the list and the pointers
    // from before it can't be relied on.
    auto* again = sources.findControllerSource (1);
    ASSERT_NE (again, nullptr);
    ASSERT_EQ (target.getConnections().size(), 1);
    EXPECT_EQ (target.getConnections()[0]->getSource(), again) << "the redone connection finds its source in the list";
    EXPECT_TRUE (target.getConnections()[0]->isBound());
}

TEST (MidiLearn, OkLearnsTheLastControllerReceived)
{
    Learning l;
    auto& target = l.graph.makeTarget<VoiceParameter>();
    auto* d = l.open (target);
    ASSERT_NE (d, nullptr);

    // nothing yet, then only a note: the dialog stays and nothing is made
    l.pressOk (d);
    ASSERT_EQ (l.window.dialog(), d);
    l.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90));
    l.pressOk (d);
    ASSERT_EQ (l.window.dialog(), d);
    EXPECT_EQ (l.graph.hub.getNumSources(), 4);
    EXPECT_FALSE (l.window.history.canUndo());

    l.send (cc (7));
    l.send (cc (10));
    l.pressOk (d);
    EXPECT_EQ (l.window.dialog(), nullptr);
    // Controller 7 arrived first and was replaced by 10 before the press, so only 10 gets a
    // source. Its id is "cc" followed by the number.
    EXPECT_EQ (l.graph.hub.getSources().findControllerSource (7), nullptr);
    ASSERT_NE (l.graph.hub.getSources().findControllerSource (10), nullptr);
    ASSERT_EQ (target.getConnections().size(), 1);
    EXPECT_EQ (target.getConnections()[0]->getSourceIdText(), "cc10");
}

TEST (MidiLearn, ALearnedNumberIsConnectedWithoutASecondSource)
{
    Learning l;
    // Created before any learning and outside the history, so the hub already holds 4 + 1 = 5
    // sources and no undo step covers this one.
    auto* existing = l.graph.hub.getSources().getOrCreateControllerSource (11);
    auto& first = l.graph.makeTarget<VoiceParameter>();
    auto& second = l.graph.makeTarget<VoiceParameter>();

    for (auto* target : { &first, &second })
    {
        auto* d = l.open (*target);
        ASSERT_NE (d, nullptr);
        l.send (cc (11));
        l.pressOk (d);
        EXPECT_EQ (l.window.dialog(), nullptr);
    }

    // Still 5 after two learns of number 11: each added a connection and reused the source found
    // under that number.
    EXPECT_EQ (l.graph.hub.getNumSources(), 5);
    EXPECT_EQ (first.getConnections()[0]->getSource(), existing);
    EXPECT_EQ (second.getConnections()[0]->getSource(), existing);

    // undoing the second learn takes its connection, never the source that was there before
    ASSERT_TRUE (l.window.history.undo());
    EXPECT_TRUE (second.getConnections().isEmpty());
    EXPECT_EQ (l.graph.hub.getSources().findControllerSource (11), existing);
    EXPECT_EQ (first.getConnections().size(), 1);
}

TEST (MidiLearn, CancellingChangesNothing)
{
    Learning l;
    auto& target = l.graph.makeTarget<VoiceParameter>();
    auto* d = l.open (target);
    ASSERT_NE (d, nullptr);
    // A controller has been received by the time of the cancel, so the test shows that receiving
    // alone commits nothing; that takes a confirmation.
    l.send (cc (5));
    d->getCancelButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return l.window.dialog() == nullptr; }));

    EXPECT_EQ (l.graph.hub.getNumSources(), 4);
    EXPECT_TRUE (target.getConnections().isEmpty());
    EXPECT_FALSE (l.window.history.canUndo());
    EXPECT_EQ (l.graph.hub.getListeners().size(), 0) << "the closed dialog stopped listening";

    // a controller after the dialog went reaches no one and nothing breaks
    l.send (cc (5));
}

TEST (MidiLearn, AGoneTargetLeavesTheSourceLearnedAndAGoneHubLearnsNothing)
{
    Learning l;
    l.graph.makeTarget<VoiceParameter>();
    auto* d = l.open (*l.graph.targets.back());
    ASSERT_NE (d, nullptr);
    l.send (cc (2));
    // Destroys the target while the dialog is still open on it. Confirming must cope with that:
    // the source for controller 2 is made, and the connection is left out.
    l.graph.targets.clear();
    l.pressOk (d);
    EXPECT_NE (l.graph.hub.getSources().findControllerSource (2), nullptr);
    EXPECT_EQ (l.graph.list.getAllConnections().size(), 0);

    // without a history the learn is made at once and stays
    auto hub = std::make_unique<MidiRemoteHub>();
    auto& target = l.graph.makeTarget<VoiceParameter>();
    {
        // Built directly, outside any window, so there is no history to be found above it. The
        // learn then takes effect immediately and outlasts the dialog, which goes at the end of
        // this block.
        MidiModulationConnectionCreator loose (*hub, &target);
        hub->handleIncomingMessage (cc (4));
        EXPECT_TRUE (loose.learn());
        EXPECT_NE (hub->getSources().findControllerSource (4), nullptr);
    }

    MidiModulationConnectionCreator orphan (*hub, &target);
    // Received while the hub still exists, so the refusal below comes from the missing hub and not
    // from a dialog that has heard nothing.
    hub->handleIncomingMessage (cc (6));
    hub.reset();
    EXPECT_FALSE (orphan.learn());
    EXPECT_EQ (orphan.getSender(), nullptr);
}

TEST (MidiLearn, ThreeNotesSetTheKeyRange)
{
    MidiRemoteHub hub;
    // Declared before the learner, which is handed its address, so that it is destroyed after the
    // learner.
    KeyRange range;
    MidiLearner learner (&hub);
    learner.setKeyRange (&range);

    hub.handleIncomingMessage (cc (1));
    // A note-on with velocity 0 counts as a note-off in MIDI, so it must not be taken for the low
    // key. With a key range set, controllers don't advance the steps either.
    hub.handleIncomingMessage (juce::MidiMessage::noteOn (1, 50, (juce::uint8) 0));
    learner.handleUpdateNowIfNeeded();
    EXPECT_EQ (learner.getStep(), 0);
    EXPECT_EQ (learner.getLabel().getText(), "waiting for input...");

    // Each row holds the key pressed, then the low, high and root keys and the label expected
    // after it. Key 40 sets low, 90 sets high and 52 sets root; the fourth press, 20, changes
    // nothing.
    const std::tuple<int, int, int, int, const char*> steps[] = {
        { 40, 40, 127, 60, "press high key..." },
        { 90, 40, 90, 60, "press root key..." },
        { 52, 40, 90, 52, "press root key..." },
        { 20, 40, 90, 52, "press root key..." },
    };

    for (const auto& [key, low, high, root, text] : steps)
    {
        hub.handleIncomingMessage (juce::MidiMessage::noteOn (1, key, (juce::uint8) 80));
        learner.handleUpdateNowIfNeeded();
        EXPECT_EQ (range.getLowKey(), low) << key;
        EXPECT_EQ (range.getHighKey(), high) << key;
        EXPECT_EQ (range.getRootKey(), root) << key;
        EXPECT_EQ (learner.getLabel().getText(), text) << key;
    }

    // Key 64 lies 12 semitones above the learned root 52, one octave, which doubles the pitch:
    // 2^(12/12) = 2.
    EXPECT_NEAR (range.getPitchRatio (64), 2.0, 1e-12);
}

TEST (MidiLearn, ControllersSentFromAnotherThreadReachTheDialogOnTheMessageThread)
{
    MidiRemoteHub hub;
    MidiLearner learner (&hub);
    learner.getAutoAccept().setValue (1.0f);
    int clicks = 0;
    bool offThread = false;

    struct Clicks : juce::Button::Listener
    {
        std::function<void()> f;
        void buttonClicked (juce::Button*) override { f(); }
    } counter;
    counter.f = [&] {
        ++clicks;
        offThread = offThread || ! juce::MessageManager::existsAndIsCurrentThread();
    };
    // With auto accept on, every controller clicks Ok, so the click count tells how many were
    // handled. The callback is assigned before this registration because calling an empty
    // std::function throws.
    learner.getOkButton().addListener (&counter);

    std::thread sender ([&] {
        for (int k = 0; k < 2000; ++k)
            hub.deliverToListeners (cc (k % 120));
    });

    // Joining without pumping means all 2000 messages have been sent while the message loop has
    // not run, so any step counted by now would have been made on the sender's thread.
    sender.join();
    EXPECT_EQ (learner.getStep(), 0) << "nothing reaches the dialog off the message thread";
    // Both counts must reach 2000, so messages queued in a burst may not be merged or lost on the
    // way.
    ASSERT_TRUE (pumpUntil ([&] { return learner.getStep() >= 2000 && clicks >= 2000; }));
    learner.handleUpdateNowIfNeeded();
    // The last message sent is also the last one handled: 1999 = 16 * 120 + 79, so controller 79.
    EXPECT_EQ (learner.getLastMessage().getControllerNumber(), 1999 % 120);
    EXPECT_FALSE (offThread);
    // The counter is declared after the learner and is destroyed first, so it has to be
    // unregistered while both are alive.
    learner.getOkButton().removeListener (&counter);

    // what is still on its way when the sender goes is dropped
    {
        auto gone = std::make_unique<MidiRemoteHub>();
        MidiLearner late (gone.get());
        std::thread t ([&] { gone->deliverToListeners (cc (3)); });
        t.join();
        // The thread has finished with the hub, but its message is still waiting. Deleting the hub
        // before pumping is what puts the delivery after the sender's end.
        gone.reset();
        pumpMessages (50);
        EXPECT_EQ (late.getStep(), 0);
    }
}

TEST (MidiLearn, ALearnedControllerComesBackWithTheProductsState)
{
    MidiEditors::setLearnOpener (nullptr);
    MidiModulationConnectionCreator::install();

    auto frame = std::make_unique<MultiFxFrame>();
    auto* product = new ModulatableMultiFxProduct (*frame, new EQScenes::Factory());
    auto& hub = product->getModulationSources().getMidiHub();
    auto& wet = product->getRoot().getWetParameter();

    Window window;
    hub.getFactory().createSource (0, &wet, &window.control);
    auto* d = window.dialog();
    ASSERT_NE (d, nullptr);
    hub.handleIncomingMessage (cc (74));
    d->getOkButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return window.dialog() == nullptr; }));
    ASSERT_EQ (wet.getConnections().size(), 1);

    std::unique_ptr<juce::XmlElement> state (frame->createStateXml());
    // A second frame and product take the state, so whatever is found below must have come from
    // the stored data and not from objects still alive in the first.
    auto restoredFrame = std::make_unique<MultiFxFrame>();
    auto* restored = new ModulatableMultiFxProduct (*restoredFrame, new EQScenes::Factory());
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (*state, chunk);
    restoredFrame->setStateInformation (chunk.getData(), (int) chunk.getSize());

    auto* source = restored->getModulationSources().getMidiHub().getSources().findControllerSource (74);
    ASSERT_NE (source, nullptr);
    auto& restoredWet = restored->getRoot().getWetParameter();
    ASSERT_EQ (restoredWet.getConnections().size(), 1);
    // Compares with the source in the restored product's own hub, which shows that the connection
    // was bound again by its id.
    EXPECT_EQ (restoredWet.getConnections()[0]->getSource(), source);
    EXPECT_NE (midiConnection (restoredWet.getConnections()[0]), nullptr);

    MidiEditors::setLearnOpener (nullptr);
}
