#include "chain/MultiFXChainElement.h"

#include "chain/MultiFXChain.h"
#include "object/PresetList.h"
#include "modulation/ModulationConnection.h"
#include "modulation/ModulationTarget.h"
#include "object/Translate.h"
#include "parameters/ParameterEditors.h"

#include <algorithm>
#include <cmath>

namespace pallvenor
{
namespace
{
void fillPairs (SSE2Buffer& dst, const float* first, const float* second, int n) noexcept
{
    pair* d = dst.getData();
    for (int k = 0; k < n; ++k)
        d[k] = makePair ((double) first[k], (double) second[k]);
}

void copyPairs (pair* dst, const pair* src, int n) noexcept
{
    std::copy (src, src + n, dst);
}

/** Grows a buffer's storage to at least n frames, keeping its size (contents are not kept). */
void reserveFrames (SSE2Buffer& b, int n)
{
    if (b.getCapacity() < n)
    {
        const int size = b.getSize();
        b.setSize (n);
        b.clear();
        b.setSize (std::min (size, n));
    }
}
} // namespace

//==============================================================================
MultiFXChainElement::MultiFXChainElement (int count)
    : stateCount (std::max (0, count))
{
    parameters.setName ("parameters");

    renderers.add (new MultiOverSampler::Renderer (&realtimeOversampler));
    realtimeOversampler.setName ("realtime oversampling");
    offlineOversampler.setName ("offline oversampling");
    offlineOversampler.setSyncSource (&realtimeOversampler);

    auto* texts = Translate::getInstance();
    dry = std::make_unique<PercentageParameter> ("dry", 0.0, 0.0, 1.0);
    dry->setLongName ("dry through");
    dry->setHelpText (texts->translate ("shared", "dryThrough"));
    dry->setIconName ("dry");
    wet = std::make_unique<PercentageParameter> ("wet", 1.0, 0.0, 1.0);
    wet->setLongName ("wet through");
    wet->setHelpText (texts->translate ("shared", "wetThrough"));
    wet->setIconName ("wet");
    mono.setLongName ("signal is mono");
    mono.setHelpText (texts->translate ("shared", "signalIsMono"));
    mono.addParameterListener (&layoutWatcher);
    offlineOversampler.getSyncParameter().addParameterListener (&layoutWatcher);

    // Both oversamplers size the buffers for their factor; only the active one's latency counts.
    realtimeOversampler.addListener (this);
    offlineOversampler.addListener (this);

    nonRealtime = true;
    setChannelCounts (2, 2);
    setNonRealtime (false);
}

MultiFXChainElement::~MultiFXChainElement()
{
    masterReference.clear();
    if (presetList != nullptr)
        presetList->removeListener (this);
    presetList.reset();
    mono.removeParameterListener (&layoutWatcher);
    offlineOversampler.getSyncParameter().removeParameterListener (&layoutWatcher);
    realtimeOversampler.removeListener (this);
    offlineOversampler.removeListener (this);
    renderers.clear();
}

//==============================================================================
void MultiFXChainElement::LayoutWatcher::parameterChanged (Parameter* changed, juce::UndoManager*)
{
    if (changed == &owner.mono)
        owner.channelLayoutChanged();
    else
        owner.activeOversamplerMayHaveChanged();
}

void MultiFXChainElement::activeOversamplerMayHaveChanged()
{
    {
        const RoadLock rl (*this);
        auto& inForce = getActiveOversampler();
        for (auto* r : renderers)
            r->bindTo (&inForce);
        inForce.announce();
        latencyChanged();
    }
}

//==============================================================================
void MultiFXChainElement::prepareToPlay (double newSampleRate, int blockSize)
{
    if (auto* chain = getOwner())
    {
        auto* factory = dynamic_cast<MultiFXChainElementFactory*> (getFactory());
        if (chain->isRestricted() && (factory == nullptr || ! factory->isAllowedInRestrictedChain()) && ! isMuted())
            setMuted (true);
    }

    sampleRate = std::isfinite (newSampleRate) && newSampleRate > 0.0 ? newSampleRate : 0.0;
    maxBlockSize = std::max ({ maxBlockSize, blockSize, 1 });
    prepareOffsetsAndState();

    const bool restricted = getOwner() != nullptr && getOwner()->isRestricted();
    for (int i = modulationTargets.size(); --i >= 0;)
        modulationTargets.getUnchecked (i)->setRestricted (restricted);

    for (auto* p : allParameters())
        p->prepareModulation (maxBlockSize);
    for (auto* t : modulationTargets)
        t->prepareModulation (maxBlockSize);

    reconfigure();

    const RoadLock rl (*this);
    // A prepare starts from silence, whether or not the oversampling changed.
    for (auto* r : renderers)
        r->configure (r->getSettings());
    dryDelay.setLength (dryDelay.getSize());
    dryWasOff = true;
}

juce::Array<Parameter*> MultiFXChainElement::allParameters()
{
    juce::Array<Parameter*> all;
    all.add (&mono, dry.get(), wet.get());
    for (int i = 0; i < parameters.getNumParameters(); ++i)
        if (auto* p = parameters.getParameter (i))
            all.add (p);
    return all;
}

void MultiFXChainElement::prepareOffsetsAndState()
{
    const int n = parameters.getNumParameters();
    if ((int) offsets.size() < n)
        offsets.resize ((size_t) n);

    state.setSize (stateCount);
    for (int i = 0; i < n; ++i)
    {
        auto* p = parameters.getParameter (i);
        offsets[(size_t) i] = p != nullptr ? p->getNeutralOffset() : 0.0f;
    }
    resetState (getState());
}

void MultiFXChainElement::releaseOffsetsAndState()
{
    state.setSize (0);
    offsets.clear();
    offsets.shrink_to_fit();
}

float MultiFXChainElement::getModulationOffset (int index) const noexcept
{
    if (index >= 0 && index < (int) offsets.size())
        return offsets[(size_t) index];

    // A parameter added after preparing has no record yet: it is left as it is.
    auto* p = const_cast<ParameterList&> (parameters).getParameter (index);
    return p != nullptr ? p->getNeutralOffset() : 0.0f;
}

void MultiFXChainElement::setModulationOffset (int index, float offset) noexcept
{
    if (index >= 0 && index < (int) offsets.size() && std::isfinite (offset))
        offsets[(size_t) index] = offset;
}

void MultiFXChainElement::resetState (pair* s)
{
    if (s != nullptr)
        std::fill (s, s + stateCount, _mm_setzero_pd());
}

//==============================================================================
int MultiFXChainElement::maxFactor() const noexcept
{
    return std::max (realtimeOversampler.getFactor(), offlineOversampler.getFactor());
}

void MultiFXChainElement::ensureCapacity()
{
    const int base = std::max (1, maxBlockSize);
    const int frames = base * std::max (1, maxFactor());

    // At factor 1 a renderer swaps the base-rate and oversampled buffers, so both get room for both.
    for (auto* b : oversampledPairs)
        reserveFrames (*b, frames);
    for (auto* b : basePairs)
        reserveFrames (*b, frames);
    reserveFrames (dryBuffer, frames);
    reserveFrames (workOversampled, frames);
    reserveFrames (workBase, frames);

    // Filter storage only once some setting oversamples; a switch between the two oversamplers
    // then finds it ready.
    if (maxFactor() > 1)
        for (auto* r : renderers)
            r->prepare();

    const int d = std::max (0, getDryDelaySamples());
    if (dryDelay.getCapacity() < d)
        dryDelay.setLength (d);
}

void MultiFXChainElement::reconfigure()
{
    int c = std::max (numInputs, numOutputs);
    if (! isStereoInput())
        c *= 2;
    c = std::max (1, c);

    {
        const RoadLock rl (*this);
        auto& inForce = getActiveOversampler();
        while (renderers.size() < c)
            renderers.add (new MultiOverSampler::Renderer (&inForce));
        while (oversampledPairs.size() < c)
            oversampledPairs.add (new SSE2Buffer());
        while (basePairs.size() < c)
            basePairs.add (new SSE2Buffer());
        for (auto* r : renderers)
            r->bindTo (&inForce);
    }

    {
        const juce::ScopedLock sl (realtimeOversampler.getLock());
        realtimeOversampler.setSampleRate (sampleRate);
    }
    {
        const juce::ScopedLock sl (offlineOversampler.getLock());
        offlineOversampler.setSampleRate (sampleRate);
    }

    {
        const RoadLock rl (*this);
        ensureCapacity();
        latencyChanged();
    }
}

void MultiFXChainElement::sampleRateChanged (double)
{
    // Called under the announcing oversampler's lock, which every block road holds too.
    ensureCapacity();
}

//==============================================================================
int MultiFXChainElement::getLatencySamples()
{
    return getActiveOversampler().getLatencySamples();
}

juce::Array<Parameter*> MultiFXChainElement::getQuickParameters()
{
    auto all = getParameters();
    if (all.size() > 5)
        all.removeRange (5, all.size() - 5);
    return all;
}

MultiOverSampler& MultiFXChainElement::getActiveOversampler() noexcept
{
    if (nonRealtime && ! offlineOversampler.getSync())
        return offlineOversampler;
    return realtimeOversampler;
}

double MultiFXChainElement::getOversampledSampleRate() noexcept
{
    return (double) getActiveOversampler().getFactor() * sampleRate;
}

void MultiFXChainElement::addOversamplerListener (MultiOverSampler::Listener* listener)
{
    realtimeOversampler.addListener (listener);
    offlineOversampler.addListener (listener);
}

void MultiFXChainElement::setNonRealtime (bool isNonRealtime)
{
    // Hosts call this before every block: an unchanged value costs nothing and takes no lock.
    if (isNonRealtime == nonRealtime.load())
        return;

    {
        const RoadLock rl (*this);
        nonRealtime = isNonRealtime;
        auto& inForce = getActiveOversampler();
        for (auto* r : renderers)
            r->bindTo (&inForce);
        inForce.announce();
        latencyChanged();
    }
}

void MultiFXChainElement::latencyChanged()
{
    // Heard from the thread that changed a setting, or from the audio thread when a host switches
    // to offline rendering: only the first to see a new value tells the listeners.
    const int now = getLatencySamples();
    if (reportedLatency.exchange (now) == now)
        return;

    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->latencyChanged();
}

void MultiFXChainElement::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void MultiFXChainElement::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

//==============================================================================
bool MultiFXChainElement::isStereoInput() const
{
    return numInputs % 2 == 0 && mono.getValue() < 0.5 && numOutputs != 1;
}

bool MultiFXChainElement::isStereoOutput() const
{
    return numOutputs % 2 == 0;
}

void MultiFXChainElement::setChannelCounts (int inputs, int outputs)
{
    inputs = juce::jlimit (0, 64, inputs);
    outputs = juce::jlimit (0, 64, outputs);
    if (inputs == numInputs && outputs == numOutputs)
        return;

    numInputs = inputs;
    numOutputs = outputs;
    channelLayoutChanged();
}

void MultiFXChainElement::channelLayoutChanged()
{
    // More pairs may be needed than were made for the old layout.
    if (sampleRate > 0.0)
        reconfigure();
}

//==============================================================================
void MultiFXChainElement::inputStage (SSE2Buffer& block)
{
    // One reading of dry and wet per block: the output stage must add exactly the copy taken here.
    mix.dry = dry->getValue();
    mix.wet = wet->getValue();

    if (mix.dry == 0.0)
    {
        dryTaken = false;
        dryWasOff = true;
        return;
    }

    const int n = block.getSize();
    dryBuffer.setSize (n);
    const pair g = splat (mix.dry);
    const pair* src = block.getData();
    pair* dst = dryBuffer.getData();
    for (int i = 0; i < n; ++i)
        dst[i] = src[i] * g;
    dryTaken = true;
}

void MultiFXChainElement::outputStage (SSE2Buffer& block)
{
    const int n = block.getSize();
    pair* out = block.getData();

    if (mix.wet != 1.0)
    {
        const pair g = splat (mix.wet);
        for (int i = 0; i < n; ++i)
            out[i] = out[i] * g;
    }

    if (! dryTaken)
        return;
    dryTaken = false;

    const int d = std::max (0, getDryDelaySamples());
    if (d != dryDelay.getSize() || dryWasOff)
    {
        // A new delay, or dry coming back from 0: what the line holds is stale.
        dryDelay.setLength (d);
    }
    dryWasOff = false;

    const int m = std::min (n, dryBuffer.getSize());
    pair* dryFrames = dryBuffer.getData();
    if (d > 0)
        for (int i = 0; i < m; ++i)
            dryFrames[i] = dryDelay.delay (dryFrames[i]);

    for (int i = 0; i < m; ++i)
        out[i] = out[i] + dryFrames[i];
}

//==============================================================================
void MultiFXChainElement::preProcess (juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    const int bufferChannels = buffer.getNumChannels();
    const int channels = std::min (getNumInputChannels(), bufferChannels);
    const bool stereo = isStereoInput();

    pairsFilled = 0;
    for (int i = 0, index = 0; index < channels && i < renderers.size() && i < basePairs.size(); ++i)
    {
        auto& base = *basePairs.getUnchecked (i);
        base.setSize (n);
        const float* first = buffer.getReadPointer (index);
        const float* second = stereo && index + 1 < bufferChannels ? buffer.getReadPointer (index + 1) : first;
        fillPairs (base, first, second, n);
        renderers.getUnchecked (i)->upsample (base, *oversampledPairs.getUnchecked (i));
        ++pairsFilled;
        index += stereo ? 2 : 1;
    }

    if (pairsFilled > 0)
        inputStage (*oversampledPairs.getUnchecked (0));
    else
        dryTaken = false;
}

void MultiFXChainElement::postProcess (juce::AudioBuffer<float>& buffer)
{
    if (pairsFilled > 0)
        outputStage (*oversampledPairs.getUnchecked (0));

    const int n = buffer.getNumSamples();
    const int bufferChannels = buffer.getNumChannels();
    const int channels = std::min (getNumOutputChannels(), bufferChannels);
    const bool stereo = isStereoOutput();

    for (int i = 0, index = 0; index < channels; ++i)
    {
        const int second = stereo && index + 1 < bufferChannels ? index + 1 : index;
        if (i >= pairsFilled || i >= renderers.size())
        {
            // Nothing was packed for this pair in this block.
            buffer.clear (index, 0, n);
            if (second != index)
                buffer.clear (second, 0, n);
        }
        else
        {
            auto& base = *basePairs.getUnchecked (i);
            renderers.getUnchecked (i)->downsample (*oversampledPairs.getUnchecked (i), base);
            const int m = std::min (n, base.getSize());
            float* a = buffer.getWritePointer (index);
            float* b = buffer.getWritePointer (second);
            const pair* src = base.getData();
            for (int k = 0; k < m; ++k)
            {
                a[k] = (float) leftOf (src[k]);
                b[k] = (float) rightOf (src[k]);
            }
            for (int k = m; k < n; ++k)
                a[k] = b[k] = 0.0f;
        }
        index += stereo ? 2 : 1;
    }
}

void MultiFXChainElement::processBlockLocked (juce::AudioBuffer<float>& buffer)
{
    const RoadLock rl (*this);
    const int n = buffer.getNumSamples();
    const int chunk = maxBlockSize > 0 ? maxBlockSize : n;

    if (n <= chunk)
    {
        processChunkLocked (buffer);
        return;
    }

    // A host block longer than prepared for is worked through in prepared lengths.
    for (int start = 0; start < n; start += chunk)
    {
        juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, std::min (chunk, n - start));
        processChunkLocked (part);
    }
}

void MultiFXChainElement::processChunkLocked (juce::AudioBuffer<float>& buffer)
{
    preProcess (buffer);
    if (pairsFilled > 0)
        processOversampled (*oversampledPairs.getUnchecked (0), getState());
    postProcess (buffer);
}

//==============================================================================
void MultiFXChainElement::fillModulation (int numSamples, bool fromValue)
{
    for (int i = parameters.getNumParameters(); --i >= 0;)
    {
        auto* p = parameters.getParameter (i);
        if (p == nullptr)
            continue;

        const float offset = getModulationOffset (i);
        float start = offset;
        if (fromValue)
            start = p->isOffsetAdded() ? offset + p->getFloatValue() : offset * p->getFloatValue();

        p->processModulation (numSamples, (double) start);
    }
}

void MultiFXChainElement::processPairBuffer (SSE2Buffer& block)
{
    const RoadLock rl (*this);
    auto& renderer = *renderers.getUnchecked (0);
    const int n = block.getSize();
    const int chunk = maxBlockSize > 0 ? maxBlockSize : std::max (1, n);

    auto run = [&] (SSE2Buffer& b) {
        fillModulation (b.getSize(), true);
        renderer.upsample (b, workOversampled);
        inputStage (workOversampled);
        processOversampled (workOversampled, getState());
        outputStage (workOversampled);
        renderer.downsample (workOversampled, b);
    };

    if (n <= chunk)
    {
        run (block);
        return;
    }

    for (int start = 0; start < n; start += chunk)
    {
        const int len = std::min (chunk, n - start);
        workBase.setSize (len);
        copyPairs (workBase.getData(), block.getData() + start, len);
        run (workBase);
        copyPairs (block.getData() + start, workBase.getData(), len);
    }
}

void MultiFXChainElement::processBlock (int numSamples, float* first, float* second, pair* s)
{
    if (numSamples <= 0 || first == nullptr)
        return;
    if (second == nullptr)
        second = first;

    const RoadLock rl (*this);
    auto& renderer = *renderers.getUnchecked (0);
    const int chunk = maxBlockSize > 0 ? maxBlockSize : numSamples;

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int len = std::min (chunk, numSamples - start);
        workBase.setSize (len);
        fillPairs (workBase, first + start, second + start, len);
        renderer.upsample (workBase, workOversampled);
        processOversampled (workOversampled, s);
        renderer.downsample (workOversampled, workBase);
        const pair* src = workBase.getData();
        const int m = std::min (len, workBase.getSize());
        for (int k = 0; k < m; ++k)
        {
            first[start + k] = (float) leftOf (src[k]);
            second[start + k] = (float) rightOf (src[k]);
        }
    }
}

void MultiFXChainElement::processModulated (int numSamples, float* first, float* second, pair* s)
{
    if (numSamples <= 0 || first == nullptr)
        return;

    const int chunk = maxBlockSize > 0 ? maxBlockSize : numSamples;
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int len = std::min (chunk, numSamples - start);
        {
            const RoadLock rl (*this);
            fillModulation (len, false);
        }
        processBlock (len, first + start, second != nullptr ? second + start : nullptr, s);
    }
}

//==============================================================================
MultiFXChain* MultiFXChainElement::getOwner() const
{
    return owner.get();
}

void MultiFXChainElement::setOwner (MultiFXChain* chain)
{
    owner = chain;
}

PresetListBase* MultiFXChainElement::getPresetList()
{
    if (presetList == nullptr)
    {
        auto* factory = getFactory();
        if (factory == nullptr)
            return nullptr;

        presetList = std::make_unique<PresetList<Preset>> (factory->getName(), factory->getName() + "/presets");
        presetList->addListener (this);
        presetList->setPresetSource (this);
    }
    return presetList.get();
}

void MultiFXChainElement::toggleExpanded()
{
    expanded = ! expanded;
    sendChangeMessage();
}

juce::Array<ModulationConnection*> MultiFXChainElement::getConnections()
{
    juce::Array<ModulationConnection*> all;
    for (auto* t : modulationTargets)
        for (auto* c : t->getConnections())
            all.addIfNotAlreadyThere (c);
    return all;
}

void MultiFXChainElement::infoChanged()
{
    for (int i = modulationTargets.size(); --i >= 0;)
        modulationTargets.getUnchecked (i)->assign (*this);

    // The parameters connect through the same graph.
    auto all = allParameters();
    for (int i = all.size(); --i >= 0;)
        all.getUnchecked (i)->assign (*this);
}

juce::Array<juce::PropertyComponent*> MultiFXChainElement::getPropertyComponents()
{
    return makeParameterRows ({ &mono });
}

void MultiFXChainElement::addPropertiesTo (juce::PropertyPanel& panel)
{
    PropertySource::addPropertiesTo (panel);
    realtimeOversampler.addPropertiesTo (panel);
    offlineOversampler.addPropertiesTo (panel);
}

void MultiFXChainElement::changeListenerCallback (juce::ChangeBroadcaster*)
{
    sendChangeMessage();
}

void MultiFXChainElement::ownerListChanged (List* newOwner)
{
    AudioItem::ownerListChanged (newOwner);
    owner = dynamic_cast<MultiFXChain*> (newOwner);
}

void MultiFXChainElement::aboutToBeTrashed (juce::UndoManager* history)
{
    AudioItem::aboutToBeTrashed (history);
    for (auto* p : allParameters())
        p->removeAllConnections (history);
}

bool MultiFXChainElement::isInterestedInDrop (DrovankTreeItemDragAndDropComponent* source)
{
    if (AudioItem::isInterestedInDrop (source))
        return true;
    auto* chain = getOwner();
    return chain != nullptr && chain->isInterestedInDrop (source);
}

void MultiFXChainElement::itemDropped (DrovankTreeItemDragAndDropComponent* source)
{
    if (AudioItem::isInterestedInDrop (source))
    {
        AudioItem::itemDropped (source);
        return;
    }

    if (auto* chain = getOwner(); chain != nullptr && chain->isInterestedInDrop (source))
        chain->itemDropped (source);
}

//==============================================================================
void MultiFXChainElement::writeXmlContent (juce::XmlElement& element, int mode) const
{
    writeExtraXml (element, mode);

    if (auto* factory = getFactory())
        element.setAttribute ("typename", factory->getName());

    auto& self = const_cast<MultiFXChainElement&> (*this);
    self.mono.writeParameterXml (element, mode, {});
    self.dry->writeParameterXml (element, mode, {});
    self.wet->writeParameterXml (element, mode, {});
    AudioItem::writeXmlContent (element, mode);
    realtimeOversampler.writeXml (element, mode);
    offlineOversampler.writeXml (element, mode);
    parameters.writeXml (element, mode);

    for (int i = xmlChildren.size(); --i >= 0;)
        xmlChildren.getUnchecked (i)->writeXml (element, mode);
}

void MultiFXChainElement::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    AudioItem::readXmlContent (element, mode, history);

    if (mode == readmode::hostState)
    {
        realtimeOversampler.readXml (element, mode, history);
        offlineOversampler.readXml (element, mode, history);
    }

    mono.restoreFromParameterXml (element, mode, history, {});
    dry->restoreFromParameterXml (element, mode, history, {});
    wet->restoreFromParameterXml (element, mode, history, {});

    // Older files stored the list under the host list's name.
    const juce::XmlElement* source = &element;
    std::unique_ptr<juce::XmlElement> renamed;
    for (auto* child : element.getChildIterator())
        if (child->getTagName() == "parameters" && child->getStringAttribute ("name") == "pluginParameters")
        {
            renamed = std::make_unique<juce::XmlElement> (element);
            for (auto* c : renamed->getChildIterator())
                if (c->getTagName() == "parameters" && c->getStringAttribute ("name") == "pluginParameters")
                    c->setAttribute ("name", "parameters");
            source = renamed.get();
            break;
        }
    parameters.restoreFromXml (*source, mode, history);

    for (int i = xmlChildren.size(); --i >= 0;)
        xmlChildren.getUnchecked (i)->readXml (element, mode, history);
}
} // namespace pallvenor
