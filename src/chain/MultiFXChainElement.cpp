/*
 * Runs the shared machinery of a processing element: parameters, modulation offsets, DSP state,
 * two oversamplers and the renderers bound to whichever is in force. prepareToPlay sets rate and
 * block size, prepares offsets, state and modulation, then lets reconfigure make one renderer per
 * pair and size the buffers. The block entry points take both oversampler locks and hand a context
 * to the element renderer, which calls back for modulation, dry/wet gains and the subclass's DSP.
 * Changes of layout, sync or offline mode rebind the renderers under those same locks, so a block
 * sees either the old set-up or the new one. The rest links the element to its chain, its presets,
 * the modulation graph and its XML.
 */
#include "chain/MultiFXChainElement.h"

#include "chain/ChainEditors.h"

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

//==============================================================================
MultiFXChainElement::MultiFXChainElement (int count)
    : stateCount (std::max (0, count))
{
    parameters.setName ("parameters");

    // One renderer exists from the start; reconfigure adds the others. kernels lists the same
    // objects in the same order as plain pointers, so both arrays must grow together.
    renderers.add (new MultiOverSampler::Renderer (&realtimeOversampler));
    kernels.add (renderers.getLast());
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

    // setNonRealtime returns early when the value is unchanged, so the flag has to be true here
    // for the call with false to bind the renderer, announce the oversampler and record a first
    // latency. The channel counts already are 2 and 2, so that call changes nothing by itself.
    nonRealtime = true;
    setChannelCounts (2, 2);
    setNonRealtime (false);
}

MultiFXChainElement::~MultiFXChainElement()
{
    // Weak references to this element read null from here on, before any part of it is taken down.
    masterReference.clear();
    if (presetList != nullptr)
        presetList->removeListener (this);
    presetList.reset();
    mono.removeParameterListener (&layoutWatcher);
    offlineOversampler.getSyncParameter().removeParameterListener (&layoutWatcher);
    realtimeOversampler.removeListener (this);
    offlineOversampler.removeListener (this);
    // Members are destroyed in reverse order of declaration, which would delete the oversamplers
    // before the renderers bound to them. Clearing the renderers here makes them go first.
    renderers.clear();
}

//==============================================================================
void MultiFXChainElement::LayoutWatcher::parameterChanged (Parameter* changed, juce::UndoManager*)
{
    // The watcher is registered with two parameters only, so anything other than mono is the
    // offline oversampler's sync switch.
    if (changed == &owner.mono)
        owner.channelLayoutChanged();
    else
        owner.activeOversamplerMayHaveChanged();
}

// Repeats the second half of setNonRealtime without touching the flag: the sync switch alone can
// decide which oversampler getActiveOversampler returns. The renderers are rebound before the
// announcement, so listeners find them already switched.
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
        // An element without a factory of the chain element kind counts as not allowed, so a
        // restricted chain mutes it too.
        auto* factory = dynamic_cast<MultiFXChainElementFactory*> (getFactory());
        if (chain->isRestricted() && (factory == nullptr || ! factory->isAllowedInRestrictedChain()) && ! isMuted())
            setMuted (true);
    }

    // An infinite, NaN, zero or negative rate becomes 0, which channelLayoutChanged reads as "not
    // prepared yet".
    sampleRate = std::isfinite (newSampleRate) && newSampleRate > 0.0 ? newSampleRate : 0.0;
    // Grows only and is at least 1: after preparing for 512, a prepare for 256 keeps 512.
    maxBlockSize = std::max ({ maxBlockSize, blockSize, 1 });
    prepareOffsetsAndState();

    const bool restricted = getOwner() != nullptr && getOwner()->isRestricted();
    for (int i = modulationTargets.size(); --i >= 0;)
        modulationTargets.getUnchecked (i)->setRestricted (restricted);

    for (auto* p : allParameters())
        p->prepareModulation (maxBlockSize);
    for (auto* t : modulationTargets)
        t->prepareModulation (maxBlockSize);

    // Needs the sample rate and block size set above. It takes and releases the locks itself, in
    // several steps; the lock below covers only the reset to silence.
    reconfigure();

    const RoadLock rl (*this);
    // A prepare starts from silence, whether or not the oversampling changed.
    for (auto* r : renderers)
        r->configure (r->getSettings());
    elementRenderer.restartDryLine();
}

// Mono, dry and wet come before the listed parameters. fillModulation walks only the list, so
// those three get modulation blocks prepared here but are not filled there.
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
    // The records only grow, and the first n go back to neutral, so offsets set earlier are lost
    // with every prepare.
    if ((int) offsets.size() < n)
        offsets.resize ((size_t) n);

    state.setSize (stateCount);
    for (int i = 0; i < n; ++i)
    {
        auto* p = parameters.getParameter (i);
        offsets[(size_t) i] = p != nullptr ? p->getNeutralOffset() : 0.0f;
    }
    // Must follow setSize, because the reset writes stateCount pairs. For a stateCount of 0,
    // getState gives null and the reset does nothing.
    resetState (getState());
}

// Afterwards getModulationOffset answers with neutral values and setModulationOffset ignores its
// input, until prepareOffsetsAndState makes new records.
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
    // An index without a record or a non-finite offset is dropped and the last good value stays,
    // so NaN cannot reach the start value in fillModulation through here.
    if (index >= 0 && index < (int) offsets.size() && std::isfinite (offset))
        offsets[(size_t) index] = offset;
}

void MultiFXChainElement::resetState (pair* s)
{
    // The length comes from stateCount, not from the pointer: a caller passing its own state must
    // supply at least that many pairs.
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
    // Sized for the larger of the two factors: with realtime at 1 and offline at 4, a block of 512
    // gets room for factor 4 even while realtime is in force.
    elementRenderer.prepare (numPairs, maxBlockSize, maxFactor(), getDryDelaySamples());

    // Filter storage only once some setting oversamples; a switch between the two oversamplers
    // then finds it ready.
    if (maxFactor() > 1)
        for (auto* r : renderers)
            r->prepare();
}

void MultiFXChainElement::reconfigure()
{
    // One renderer per pair, and twice as many when the input is not handled as stereo. Two in and
    // two out need 2; with mono switched on, 4; three in and two out, 6; no channels at all still
    // gives 1.
    int c = std::max (numInputs, numOutputs);
    if (! isStereoInput())
        c *= 2;
    c = std::max (1, c);

    {
        const RoadLock rl (*this);
        auto& inForce = getActiveOversampler();
        // Renderers are added and never removed here, so going back to a smaller layout needs no
        // new ones. The locks matter because a render holds a raw pointer into kernels, which an
        // append may move.
        while (renderers.size() < c)
        {
            renderers.add (new MultiOverSampler::Renderer (&inForce));
            kernels.add (renderers.getLast());
        }
        numPairs = std::max (numPairs, c);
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
        // Sizes directly instead of relying on an announcement, since the pair count may have
        // grown while the rate stayed the same.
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

juce::Component* MultiFXChainElement::createContextEditor() { return ChainEditors::createContextEditor (*this); }

juce::Component* MultiFXChainElement::createChainPanel (std::unique_ptr<juce::Component> previous)
{
    // The old panel is deleted before the new one is built, so the two never exist side by side.
    previous.reset();
    return ChainEditors::createChainPanel (*this);
}

juce::Component* MultiFXChainElement::createItemComponent()
{
    if (auto* tile = ChainEditors::createTile (*this))
        return tile;

    return AudioItem::createItemComponent();
}

juce::Array<Parameter*> MultiFXChainElement::getQuickParameters()
{
    auto all = getParameters();
    // With eight parameters this removes three from index 5 on and keeps 0 to 4; five or fewer
    // stay as they are.
    if (all.size() > 5)
        all.removeRange (5, all.size() - 5);
    return all;
}

MultiOverSampler& MultiFXChainElement::getActiveOversampler() noexcept
{
    // The offline oversampler is in force only when rendering offline with its sync switch off; in
    // the other three combinations the realtime one is.
    if (nonRealtime && ! offlineOversampler.getSync())
        return offlineOversampler;
    return realtimeOversampler;
}

double MultiFXChainElement::getOversampledSampleRate() noexcept
{
    // A factor of 4 at 48000 gives 192000; before a valid prepare the result is 0.
    return (double) getActiveOversampler().getFactor() * sampleRate;
}

void MultiFXChainElement::addOversamplerListener (MultiOverSampler::Listener* listener)
{
    // Registered with both, so a listener also hears from the oversampler that is not in force.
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
        // Flipped under the locks, so no block runs with the new flag and renderers still bound to
        // the old oversampler.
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
    // The exchange is atomic, so of two threads arriving with the same new value just one goes on.
    // The stored value starts at -1, which lets a first latency of 0 through.
    if (reportedLatency.exchange (now) == now)
        return;

    // Walking downwards lets a listener remove itself during the call without another being
    // skipped.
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
    // Needs an even input count, mono off and an output count other than 1. Two in and one out is
    // therefore not stereo, and reconfigure makes 4 pairs for it.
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
ElementRenderer::Context MultiFXChainElement::renderContext (pair* stateToUse) noexcept
{
    // The context points into kernels and the state, so it must be built and used while the locks
    // are held.
    return { *this, kernels.getRawDataPointer(), kernels.size(), stateToUse, maxBlockSize };
}

void MultiFXChainElement::processBlockLocked (juce::AudioBuffer<float>& buffer)
{
    const RoadLock rl (*this);
    const ChannelBlock block { buffer.getArrayOfWritePointers(), buffer.getNumChannels(), 0, buffer.getNumSamples() };
    const ElementRenderer::Layout layout { getNumInputChannels(), getNumOutputChannels(), isStereoInput(), isStereoOutput() };
    elementRenderer.renderChannels (renderContext (getState()), block, layout);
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
        // With an offset of 0.25 and a value of 0.5, an added offset starts at 0.75 and a
        // multiplied one at 0.125. Without fromValue the start is the offset alone.
        if (fromValue)
            start = p->isOffsetAdded() ? offset + p->getFloatValue() : offset * p->getFloatValue();

        p->processModulation (numSamples, (double) start);
    }
}

void MultiFXChainElement::processPairBuffer (SSE2Buffer& block)
{
    const RoadLock rl (*this);
    elementRenderer.renderPairs (renderContext (getState()), block);
}

void MultiFXChainElement::processBlock (int numSamples, float* first, float* second, pair* s)
{
    if (numSamples <= 0 || first == nullptr)
        return;

    // Uses the caller's state instead of the element's own, so one element can serve several
    // streams, each with its own stateCount pairs. The last argument is the only difference from
    // processModulated.
    const RoadLock rl (*this);
    elementRenderer.renderTwoChannels (renderContext (s), numSamples, first, second, false);
}

void MultiFXChainElement::processModulated (int numSamples, float* first, float* second, pair* s)
{
    if (numSamples <= 0 || first == nullptr)
        return;

    const RoadLock rl (*this);
    elementRenderer.renderTwoChannels (renderContext (s), numSamples, first, second, true);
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
        // The missing list is not remembered, so a later call tries again once the element has a
        // factory.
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
    // Null when the element leaves its list or enters one that is not a chain, so getOwner can
    // return null at any time.
    owner = dynamic_cast<MultiFXChain*> (newOwner);
}

void MultiFXChainElement::aboutToBeTrashed (juce::UndoManager* history)
{
    AudioItem::aboutToBeTrashed (history);
    // Includes mono, dry and wet. The history is handed on so that the removals can be undone with
    // the deletion.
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

    // Set after writeExtraXml, so the factory's name replaces a "typename" written there.
    // canCreate compares this attribute to find the factory when reading.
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

    // Oversampling settings are written in every mode but read back only from host state, so
    // loading a preset leaves the current oversampling alone.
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
            // The element is const, so the rename happens in a copy, made only when the old name
            // is found. It must outlive restoreFromXml below, which reads through source.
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
