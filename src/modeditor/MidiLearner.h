#pragma once

#include "JuceHeader.h"
#include "midi/KeyRange.h"
#include "midi/MidiRemoteHub.h"
#include "parameters/ParameterKinds.h"
#include "ui/ParameterSlider.h"

#include <atomic>

namespace pallvenor
{
/** A small dialog that listens to MIDI and shows what it last received, with "Ok", "Cancel"
    and an "auto accept" toggle. In controller mode it waits for controller changes; given a key
    range, three played notes set the range's low, high and root key.

    MIDI reaches it on the message thread: its sender hands over what arrives elsewhere. */
class MidiLearner : public MidiListener,
                    public juce::ChangeBroadcaster,
                    public juce::Component,
                    public juce::AsyncUpdater,
                    public juce::Button::Listener
{
public:
    explicit MidiLearner (MidiSender* sender);
    ~MidiLearner() override;

    /** Puts the dialog into key-range mode (null: controller mode), before MIDI arrives. */
    void setKeyRange (KeyRange* range);

    void handleMessage (const juce::MidiMessage& message) override;
    void handleAsyncUpdate() override;
    void buttonClicked (juce::Button* button) override;
    void resized() override;

    /** Closes the dialog through the panel it is shown in; that deletes it. */
    void close();

    juce::MidiMessage getLastMessage() const;
    int getStep() const noexcept { return step.load(); }
    OnOffParameter& getAutoAccept() noexcept { return autoAccept; }
    juce::TextButton& getOkButton() noexcept { return okButton; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }
    juce::Label& getLabel() noexcept { return label; }

private:
    void handleKeyRangeNote (const juce::MidiMessage& message);

    juce::MidiMessage lastMessage;
    mutable juce::SpinLock messageLock;
    OnOffParameter autoAccept { "auto accept", false };
    juce::TextButton okButton { "Ok" };
    juce::TextButton cancelButton { "Cancel" };
    ParameterSlider autoAcceptSlider { &autoAccept };
    juce::Label label { "text", "waiting for input..." };
    juce::WeakReference<KeyRange> keyRange;
    std::atomic<int> step { 0 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiLearner)
    JUCE_DECLARE_NON_COPYABLE (MidiLearner)
};

/** The learn dialog the MIDI hub opens for a target: "Ok" after a controller change makes the
    controller's source (unless it exists) and connects it to the target, as one undo step
    "learn controller". */
class MidiModulationConnectionCreator : public MidiLearner
{
public:
    MidiModulationConnectionCreator (MidiRemoteHub& hub, ModulationTarget* target);

    void buttonClicked (juce::Button* button) override;

    /** Learns the last controller received; false (and the dialog stays) without one or
        without the hub. */
    bool learn();

    /** Makes the hub open this dialog over the editor panel of the component it is asked from. */
    static void install();

private:
    juce::WeakReference<ModulationSourceList> hub;
    juce::WeakReference<ModulationNode> target;

    JUCE_DECLARE_NON_COPYABLE (MidiModulationConnectionCreator)
};
} // namespace pallvenor
