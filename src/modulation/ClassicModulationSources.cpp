#include "modulation/ClassicModulationSources.h"

#include "object/StoredNumbers.h"
#include "object/XmlHelpers.h"
#include "parameters/ParameterText.h"

#include <cmath>
#include <vector>

namespace pallvenor
{
ClassicModulationSources::ClassicModulationSources (HostParameterTable& hostTable)
    : connections (std::make_unique<ModulationList>()),
      hostSources (std::make_unique<HostModulationSources> (hostTable)),
      midiHub (std::make_unique<MidiRemoteHub>()),
      lfos (std::make_unique<LFOList>()),
      envelopes (std::make_unique<EnvelopeList>()),
      followers (std::make_unique<EnvelopeFollowerModulationSourceList>()),
      table (&hostTable)
{
    info.setModulationList (connections.get());
    info.addProvider (hostSources.get());

    // the envelopes' own controls are modulated within the product's graph
    envelopes->ModulationInfo::assign (info);

    // no menu offers them, but connections a state stores from them are made again
    connections->addStoredSourceList (lfos.get());
    connections->addStoredSourceList (envelopes.get());
    connections->addStoredSourceList (followers.get());
    connections->addStoredSourceList (midiHub.get());

    lfos->addListListener (this);
    followers->addListListener (this);
}

ModulationSource* ClassicModulationSources::getSource (int index) const
{
    const int numLFOs = lfos->getNumSources();

    if (index < 0)
        return nullptr;

    if (index < numLFOs)
        return lfos->getSource (index);

    return envelopes->getSource (index - numLFOs);
}

ClassicModulationSources::~ClassicModulationSources()
{
    lfos->removeListListener (this);
    followers->removeListListener (this);
    cancelPendingUpdate();

    {
        const juce::ScopedLock sl (renderLock);
        numRunningLFOs = numRunningFollowers = 0;
        anyRunning.store (false, std::memory_order_release);
    }

    connections->removeStoredSourceList (lfos.get());
    connections->removeStoredSourceList (envelopes.get());
    connections->removeStoredSourceList (followers.get());
    connections->removeStoredSourceList (midiHub.get());

    // each connection hands its slot back to the placeholder as it goes, so the slots go last
    connections->deleteAllItems (nullptr);
    connections.reset();
    info.release (info);
    hostSources.reset();
    followers.reset();
    lfos.reset();
    envelopes.reset();
    midiHub.reset();
}

void ClassicModulationSources::updateRunningSources()
{
    const juce::ScopedLock sl (renderLock);

    numRunningLFOs = 0;
    for (int k = 0; k < lfos->getNumSources() && numRunningLFOs < maxRunningSources; ++k)
        if (auto* lfo = dynamic_cast<LFO*> (lfos->getSource (k)))
            runningLFOs[(size_t) numRunningLFOs++] = lfo;

    numRunningFollowers = 0;
    for (int k = 0; k < followers->getNumSources() && numRunningFollowers < maxRunningSources; ++k)
        if (auto* f = dynamic_cast<EnvelopeFollowerModulationSource*> (followers->getSource (k)))
            runningFollowers[(size_t) numRunningFollowers++] = f;

    anyRunning.store (numRunningLFOs + numRunningFollowers > 0, std::memory_order_release);
}

void ClassicModulationSources::renderBlock (const float* const* channels, int numChannels, int numSamples, int factor,
                                            const juce::AudioPlayHead* playHead) noexcept
{
    // Nothing reads the free-running beats while nothing runs: a source that joins later starts
    // from where they stood, as it would from any other moment.
    if (! anyRunning.load (std::memory_order_acquire))
        return;

    const juce::ScopedTryLock sl (renderLock);

    if (! sl.isLocked() || numSamples <= 0)
        return;

    factor = juce::jmax (1, factor);

    juce::AudioPlayHead::CurrentPositionInfo position;
    position.bpm = 120.0;
    bool hostBeats = false;

    if (playHead != nullptr)
    {
        if (const auto host = playHead->getPosition())
        {
            if (const auto bpm = host->getBpm(); bpm && std::isfinite (*bpm) && *bpm > 0.0)
                position.bpm = *bpm;

            if (const auto ppq = host->getPpqPosition(); ppq && std::isfinite (*ppq))
            {
                position.ppqPosition = *ppq;
                hostBeats = true;
            }
        }
    }

    // without the host's beats the LFOs run on by themselves at its tempo
    if (! hostBeats)
        position.ppqPosition = freeBeats;

    const double hostRate = sampleRate / (double) factor;

    if (hostRate > 0.0)
        freeBeats = std::fmod (position.ppqPosition + (double) numSamples * position.bpm / (60.0 * hostRate), 1.0e9);

    for (int k = 0; k < numRunningLFOs; ++k)
    {
        auto* lfo = runningLFOs[(size_t) k];
        auto& voice = lfo->getVoiceBuffer();
        auto& mono = lfo->getBuffer();
        const int n = juce::jmin (numSamples * factor, voice.capacity, mono.capacity);

        if (n <= 0)
            continue;

        lfo->getRenderer().render (n, 0, position);
        mono.resize (n);

        for (int i = 0; i < n; ++i)
            mono.data[i] = voice.data[i];
    }

    for (int k = 0; k < numRunningFollowers; ++k)
    {
        auto* follower = runningFollowers[(size_t) k];
        const int room = follower->getBuffer().capacity / factor;

        // a block longer than the room is followed in pieces; the last piece stays in the buffer
        for (int start = 0; start < numSamples && room > 0; start += room)
        {
            const int n = juce::jmin (room, numSamples - start);
            const float* piece[8] = {};
            const int used = juce::jmin (numChannels, 8);

            for (int c = 0; c < used; ++c)
                piece[c] = channels[c] != nullptr ? channels[c] + start : nullptr;

            follower->process (piece, used, n, factor);
        }
    }
}

void ClassicModulationSources::prepareToPlay (double newSampleRate)
{
    const juce::ScopedLock sl (renderLock);
    sampleRate = newSampleRate;
    hostSources->prepareToPlay (sampleRate, 0);
    connections->prepareToPlay (sampleRate, 0);
    envelopes->prepareToPlay (sampleRate, 0);
    lfos->prepareToPlay (sampleRate, 0);
    followers->prepareToPlay (sampleRate, 0);
    midiHub->prepareToPlay (sampleRate);
    updateRunningSources();
}

void ClassicModulationSources::releaseResources()
{
    midiHub->releaseResources();
}

void ClassicModulationSources::readXml (const juce::XmlElement& parent, int mode, juce::UndoManager* history)
{
    const bool present = findXmlChild (parent) != nullptr;
    XmlAble::readXml (parent, mode, history);

    if (present)
        connections->resolvePending (mode, history);
}

namespace
{
constexpr const char* slotValuesTag = "hostslots";
} // namespace

void ClassicModulationSources::writeXmlContent (juce::XmlElement& element, int mode) const
{
    followers->writeXml (element, mode);
    envelopes->writeXml (element, mode);
    lfos->writeXml (element, mode);
    midiHub->writeXml (element, mode);

    for (auto* child : keptChildren)
        element.addChildElement (new juce::XmlElement (*child));

    writeSlotValues (element);
}

void ClassicModulationSources::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    keptChildren.clear();

    const juce::String lfoTag = LFOList::getStaticXmlTypeName();
    const juce::String followerTag = EnvelopeFollowerModulationSourceList::getStaticXmlTypeName();
    const juce::String envelopeTag = EnvelopeList::getStaticXmlTypeName();
    const juce::String midiTag = ClassicMidiModulationSources::getStaticXmlTypeName();

    for (auto* child : element.getChildIterator())
        if (! child->hasTagName (slotValuesTag) && ! child->hasTagName (lfoTag) && ! child->hasTagName (followerTag)
            && ! child->hasTagName (envelopeTag) && ! child->hasTagName (midiTag))
            keptChildren.add (new juce::XmlElement (*child));

    // each list finds its own element; a list the element does not hold keeps its sources
    midiHub->readXml (element, mode, history);
    envelopes->readXml (element, mode, history);
    lfos->readXml (element, mode, history);
    followers->readXml (element, mode, history);

    // Presets leave the host's automation alone; a host state sets every slot.
    if (mode == readmode::hostState)
        readSlotValues (findChildExact (element, slotValuesTag));
}

void ClassicModulationSources::writeSlotValues (juce::XmlElement& element) const
{
    // Only free slots away from 0 are written, and no element when there are none, so a state
    // or preset in which the host moved no free slot reads as it did before slots were stored.
    // A connected slot's value is its parameter's, which comes back with the connection.
    juce::XmlElement* slots = nullptr;

    for (int k = 0; k < hostSources->getNumSources(); ++k)
        if (auto* source = hostSources->getHostSource (k); source != nullptr && ! source->hasConnections())
            if (const double v = source->getPlaceholder().getValue(); v != 0.0)
            {
                if (slots == nullptr)
                    slots = element.createNewChildElement (slotValuesTag);

                auto* slot = slots->createNewChildElement ("slot");
                slot->setAttribute ("index", k);
                setStoredNumber (*slot, "value", v);
            }
}

void ClassicModulationSources::readSlotValues (const juce::XmlElement* slots)
{
    // A slot the element does not name, or every slot when there is no element, was at 0.
    std::vector<double> values ((size_t) hostSources->getNumSources(), 0.0);

    for (auto* slot = slots != nullptr ? slots->getFirstChildElement() : nullptr; slot != nullptr; slot = slot->getNextElement())
    {
        if (slot->getTagName() != "slot")
            continue;

        const auto index = parametertext::readNumber (slot->getStringAttribute ("index"));
        const auto value = parametertext::readNumber (slot->getStringAttribute ("value"));

        if (index && value && *index >= 0.0 && *index < (double) values.size() && *index == std::floor (*index))
            values[(size_t) *index] = juce::jlimit (0.0, 1.0, *value);
    }

    for (int k = 0; k < hostSources->getNumSources(); ++k)
        if (auto* source = hostSources->getHostSource (k))
            if (source->getPlaceholder().getValue() != values[(size_t) k])
                source->getPlaceholder().setValue (values[(size_t) k]);
}
} // namespace pallvenor
