#pragma once

#include "modulation/EnvelopeFollower.h"
#include "modulation/FlexibleEnvelope.h"
#include "midi/MidiRemoteHub.h"
#include "modulation/HostModulation.h"
#include "modulation/LFO.h"
#include "modulation/ModulationInfo.h"
#include "modulation/ModulationList.h"
#include "object/XmlAble.h"

#include <array>
#include <atomic>
#include <memory>

namespace pallvenor
{
/** The product's whole modulation set: the connection list, the host automation sources, the
    MIDI hub, the LFOs, the flexible envelopes, the envelope followers and the info that every target of the
    product receives, so that each parameter's menu offers the host slots. Seen as a source list
    it offers the LFOs followed by the envelopes.

    Stored as one element "classicmodulationsources" in the product's content: the follower list,
    the envelope list, the LFO list and the MIDI hub, in that order. Connections travel
    with their targets and the host sources are fixed, so neither is written here. What the host
    last gave each free slot is: a child "hostslots" with one "slot" ("index" in the list,
    "value") for every free slot whose value is not 0, read back from a host state only (a slot
    not named is at 0). Whatever else the
    element holds is kept as it was read and written back unchanged. */
class ClassicModulationSources : public ModulationSourceList,
                                 public XmlAble,
                                 private ListListener,
                                 private juce::AsyncUpdater
{
public:
    PALLVENOR_XMLABLE_TYPE ("ClassicModulationSources")

    /** The host sources take their slots at the end of the table. */
    explicit ClassicModulationSources (HostParameterTable& table);
    ~ClassicModulationSources() override;

    int getNumSources() const override { return lfos->getNumSources() + envelopes->getNumSources(); }
    /** The LFOs first, then the envelopes; null past them. */
    ModulationSource* getSource (int index) const override;
    ModulationSource* createSourceFromXml (const juce::XmlElement&, juce::UndoManager*) override { return nullptr; }

    ModulationList& getModulationList() noexcept { return *connections; }
    const ModulationInfo& getInfo() const noexcept { return info; }
    HostModulationSources& getHostSources() noexcept { return *hostSources; }
    LFOList& getLFOs() noexcept { return *lfos; }
    EnvelopeList& getEnvelopes() noexcept { return *envelopes; }
    EnvelopeFollowerModulationSourceList& getFollowers() noexcept { return *followers; }
    MidiRemoteHub& getMidiHub() noexcept { return *midiHub; }

    /** Every source list and the connection list take the rate (the oversampled rate of the
        product's root). */
    void prepareToPlay (double sampleRate);

    /** The most LFOs, and the most followers, that run per block; any beyond are left silent. */
    static constexpr int maxRunningSources = 64;

    /** Audio thread, before the product processes a block: every LFO renders the block from the
        host's beat position (running on by itself at the host's tempo, or 120 bpm, where the
        host gives none) into the buffers its connections read, and every envelope follower
        follows the block's input. factor: samples the sources run per input sample (the root's
        oversampling). Runs without allocating or waiting; while the message thread changes the
        source lists at this very moment, the sources keep the previous block's values. Only the
        room the sources were prepared with is rendered. */
    void renderBlock (const float* const* channels, int numChannels, int numSamples, int factor,
                      const juce::AudioPlayHead* playHead) noexcept;
    double getSampleRate() const noexcept { return sampleRate; }
    void releaseResources();

    /** Reads the element when it is there, then lets every connection still waiting for its
        source try again. Without the element nothing changes. */
    void readXml (const juce::XmlElement& parent, int mode, juce::UndoManager* history) override;
    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

    /** The children read from the element that this build keeps without reading, for writing
        them back. */
    const juce::OwnedArray<juce::XmlElement>& getKeptChildren() const noexcept { return keptChildren; }

private:
    // A source leaves the running ones before it can go; a new one joins them once its list
    // has prepared it, from the message loop (or at the next prepare).
    void itemAdded (List*, ListItem*) override { triggerAsyncUpdate(); }
    void itemRemoved (List*, ListItem*) override { updateRunningSources(); }
    void handleAsyncUpdate() override { updateRunningSources(); }
    /** Takes the lists' sources into the arrays the audio thread walks, under the render lock. */
    void updateRunningSources();

    void writeSlotValues (juce::XmlElement& element) const;
    void readSlotValues (const juce::XmlElement* slots);

    std::unique_ptr<ModulationList> connections;
    std::unique_ptr<HostModulationSources> hostSources;
    std::unique_ptr<MidiRemoteHub> midiHub;
    std::unique_ptr<LFOList> lfos;
    std::unique_ptr<EnvelopeList> envelopes;
    std::unique_ptr<EnvelopeFollowerModulationSourceList> followers;
    ModulationInfo info;
    juce::WeakReference<HostParameterTable> table;
    juce::OwnedArray<juce::XmlElement> keptChildren;
    double sampleRate = 0.0;

    juce::CriticalSection renderLock;
    std::array<LFO*, (size_t) maxRunningSources> runningLFOs {};
    std::array<EnvelopeFollowerModulationSource*, (size_t) maxRunningSources> runningFollowers {};
    int numRunningLFOs = 0, numRunningFollowers = 0;
    // read by the audio thread without the lock: with nothing running a block costs one load
    std::atomic<bool> anyRunning { false };
    double freeBeats = 0.0;

    JUCE_DECLARE_NON_COPYABLE (ClassicModulationSources)
};
} // namespace pallvenor
