#include "eq/EQScenes.h"

#include "eq/ChannelSwitches.h"
#include "eq/EQInstanceList.h"
#include "eq/EQScenesChildren.h"
#include "object/ProductName.h"
#include "object/Translate.h"
#include "object/XmlHelpers.h"
#include "services/ModifierSeam.h"
#include "eq/EQEditors.h"
#include "parameters/ParameterEditors.h"

#include <algorithm>
#include <cmath>

namespace pallvenor
{
namespace
{
// The block length the scene is prepared with: the bands' linear-phase filters place their
// results for it, which fixes their delay whatever the host's block lengths are.
constexpr int sceneBlockSize = 128;

// Alt copies one change into every instance; the copies must not be copied again.
bool linkingInProgress = false;

bool isColourText (const juce::String& text)
{
    const auto t = text.trim();
    return t.isNotEmpty() && t.length() <= 8 && t.containsOnly ("0123456789abcdefABCDEF");
}

/** A stored value outside the option's range is held to it (the parameters keep what they read). */
void holdToRange (Parameter& p, juce::UndoManager* history)
{
    const double v = p.getValue();
    const double held = juce::jlimit (p.getMinimum(), p.getMaximum(), v);
    if (held != v)
        p.setValue (held, history);
}

int log2OfFactor (int factor) noexcept
{
    int index = 0;
    while ((1 << (index + 1)) <= factor && index < 30)
        ++index;
    return index;
}
} // namespace

//==============================================================================
EQScenes::EQScenes()
{
    referenceGroup = std::make_unique<SteppedParameter> ("referenceGroup", 16, false);
    lock = std::make_unique<OnOffParameter> ("lock", false);

    auto* texts = Translate::getInstance();
    auto describe = [texts] (Parameter& p, const char* longName, const char* helpKey, const char* icon)
    {
        if (longName != nullptr)
            p.setLongName (longName);
        if (helpKey != nullptr && texts != nullptr)
            p.setHelpText (texts->translate ("Pallvenor", helpKey));
        if (icon != nullptr)
            p.setIconName (icon);
    };

    describe (bandlist, nullptr, "listView", "eqlist");
    describe (linPhase, "default to linear phase", "defLinPhase", "phaseFlip");
    describe (invertQWheel, "invert Q-wheel interaction", "invertWheelQ", nullptr);
    describe (monitorFollowChannel, nullptr, nullptr, "listen");
    describe (gainQInteraction, "default gain-Q-interaction", "gainQ", nullptr);
    describe (defaultQ, "default Q", "defaultQ", nullptr);
    describe (boostRatio, "default boost ratio", "boostRatio", nullptr);
    describe (dotScale, "scale of graph handles", nullptr, nullptr);
    describe (chooseOnCreate, "choose filter type on create", "chooseFilterOnCreate", nullptr);
    describe (*referenceGroup, "reference group", "groupOfRefenrences", nullptr);
    describe (*lock, nullptr, nullptr, "lock");

    children = std::make_unique<EQScenesChildren> (*this);
    meter = std::make_unique<Meter>();
    // the meter is drawn in the instance's colour
    addColourListener (meter.get());

    setName ("EQ");
    setRandomColour();

    scene.addChangeListener (this);
    filter.getOrderParameter().addChangeListener (this);
    scene.getPowerParameter().addChangeListener (this);
    scene.getProcessingSwitches().addChangeListener (this);
    addModulationTarget (&scene.getPowerParameter());

    // The graph's frequency axis is the analysers' one.
    scene.setFrequencyRatio (getAnalyserSettings().getFrequencyRatio());
    getAnalyserSettings().getSettings().addChangeListener (this);

    auto& rt = getRealtimeOversampler();
    auto& off = getOfflineOversampler();
    linked.add (&scene.getInputStage().getTypeParameter(), &scene.getOutputStage().getTypeParameter(), &dotScale,
                &rt.getTypeParameter(), &rt.getRatioParameter(), &rt.getSyncParameter(), &rt.getMinRateParameter(),
                &off.getTypeParameter(), &off.getRatioParameter(), &off.getSyncParameter(), &off.getMinRateParameter());

    for (auto* p : linked)
        p->addParameterListener (this);
    referenceGroup->addParameterListener (this);
    filter.getOrderParameter().addParameterListener (this);

    registerInstance();
    copyMuteSoloToMembership();
    // The list holds the own instance from the start, not only once the registry's message arrives.
    children->reconcile();
}

EQScenes::~EQScenes()
{
    unregisterInstance();
    cancelPendingUpdate();
    removeColourListener (meter.get());

    for (auto* p : linked)
        p->removeParameterListener (this);
    referenceGroup->removeParameterListener (this);
    filter.getOrderParameter().removeParameterListener (this);

    getAnalyserSettings().getSettings().removeChangeListener (this);
    scene.removeChangeListener (this);
    filter.getOrderParameter().removeChangeListener (this);
    scene.getPowerParameter().removeChangeListener (this);
    scene.getProcessingSwitches().removeChangeListener (this);

    masterReference.clear();
}

//==============================================================================
float EQScenes::sceneGain() const noexcept
{
    const double dB = const_cast<EQScene&> (scene).getGainParameter().getValue();
    return dB == 0.0 ? 1.0f : (float) std::pow (10.0, dB / 20.0);
}

int EQScenes::getOversamplingRatioIndex() const
{
    return log2OfFactor (const_cast<EQScenes&> (*this).getActiveOversampler().getFactor());
}

void EQScenes::prepareToPlay (double newSampleRate, int blockSize)
{
    // Hosts may prepare on a thread of their own while the message thread reads a state, changes
    // the order or refreshes the linear-phase bands, all of which hold the settings lock.
    const juce::ScopedLock settingsHeld (settingsLock);
    const juce::ScopedLock sl (eqLock);
    filter.setOffset (blockSize);
    MultiFXChainElement::prepareToPlay (newSampleRate, blockSize);

    // The oversamplers announce a new rate only when it changed; a new block size still has to
    // reach the side-chain ring and the tap frame.
    const RoadLock rl (*this);
    applyOversampledRate (true);
    MultiFXChainElement::sampleRateChanged (getOversampledSampleRate());
}

int EQScenes::getLatencySamples()
{
    auto& inForce = getActiveOversampler();
    const int factor = std::max (1, inForce.getFactor());
    return inForce.getLatencySamples() + scene.getLatencySamples() / factor;
}

void EQScenes::sampleRateChanged (double)
{
    // Under the announcing oversampler's lock; only the oversampler in force sets the rate.
    applyOversampledRate (false);
    MultiFXChainElement::sampleRateChanged (getOversampledSampleRate());
}

void EQScenes::applyOversampledRate (bool force)
{
    if (getSampleRate() <= 0.0)
        return;

    const double rate = getOversampledSampleRate();
    const int factor = std::max (1, getActiveOversampler().getFactor());
    const int frames = std::max (1, getMaximumBlockSize()) * factor;
    // The bands' buffers trade places with the element's pair buffers, which have room for the
    // larger factor of the two oversamplers: so must theirs.
    const int largestFactor = std::max ({ 1, getRealtimeOversampler().getFactor(), getOfflineOversampler().getFactor() });
    const int bufferFrames = std::max (1, getMaximumBlockSize()) * largestFactor;

    // Hosts announce the offline switch from the audio thread; when it leaves the rate, the
    // block length and the orders as they are, nothing is prepared again there.
    if (! force && rate == appliedRate && frames == appliedFrames && filter.getOrder() == ordersGiven
        && getOversamplingRatioIndex() == ratioIndexGiven && bufferFrames <= scene.getMaximumBlockFrames())
        return;

    appliedRate = rate;
    appliedFrames = frames;

    // Emptied before the new rate is announced, so that no reader takes an old block for one
    // at the new rate.
    queues[0].prepare (frames);
    queues[1].release();

    meter->setTimeStep (1.0 / rate);
    oversampledRate.store (rate);
    setAnalyserSampleRate (getSampleRate());

    ordersGiven = filter.getOrder();
    ratioIndexGiven = getOversamplingRatioIndex();
    {
        const EQScene::DeferredRegroup once (scene);
        scene.refreshFilterOrders();
        scene.setMaximumBlockFrames (bufferFrames);
        scene.prepareToPlay (rate, sceneBlockSize);
    }

    if (tapFrame.getNumSamples() < frames)
        tapFrame.setSize (2, (frames + 3) & ~3, false, true, false);

    dryDelayInForce.store (scene.getLatencySamples());
}

void EQScenes::updateDryDelay()
{
    const RoadLock rl (*this);
    const int now = scene.getLatencySamples();
    if (now != dryDelayInForce.load())
    {
        dryDelayInForce.store (now);
        // Grows the dry line here, never on the audio thread.
        MultiFXChainElement::sampleRateChanged (getOversampledSampleRate());
    }
}

//==============================================================================
void EQScenes::processBlockLocked (juce::AudioBuffer<float>& buffer)
{
    const juce::ScopedLock sl (eqLock);
    MultiFXChainElement::processBlockLocked (buffer);
}

void EQScenes::processPairBuffer (SSE2Buffer& block)
{
    const juce::ScopedLock sl (eqLock);
    const float g = sceneGain();
    if (g == 0.0f)
    {
        block.clear();
    }
    else if (g != 1.0f)
    {
        const pair k = splat ((double) g);
        pair* p = block.getData();
        for (int i = 0; i < block.getSize(); ++i)
            p[i] = p[i] * k;
    }
    MultiFXChainElement::processPairBuffer (block);
}

void EQScenes::processBlock (int numSamples, float* first, float* second, pair* pairState)
{
    const juce::ScopedLock sl (eqLock);
    MultiFXChainElement::processBlock (numSamples, first, second, pairState);
}

void EQScenes::processModulated (int numSamples, float* first, float* second, pair* pairState)
{
    const juce::ScopedLock sl (eqLock);
    MultiFXChainElement::processModulated (numSamples, first, second, pairState);
}

void EQScenes::beforePacking (const ChannelBlock& piece)
{
    juce::AudioBuffer<float> buffer (piece.channels, piece.numChannels, piece.start, piece.numFrames);
    const bool chained = getOwner() != nullptr;
    const int channels = buffer.getNumChannels();

    // The host's side chain arrives as the second stereo pair; the scene gain is not its business.
    sideChainFilled = isStereoInput() && getNumInputChannels() >= 4 && channels >= 4 && getNumPairs() > 1;
    const int mainChannels = sideChainFilled ? 2 : channels;

    // The gain comes before the bands and the dry copy on every road, so that detectors,
    // saturation and the dry path hear the same level inside a chain as at the root.
    const float g = sceneGain();
    if (g != 1.0f)
        for (int c = 0; c < mainChannels; ++c)
        {
            if (g == 0.0f)
                buffer.clear (c, 0, buffer.getNumSamples());
            else
                buffer.applyGain (c, 0, buffer.getNumSamples(), g);
        }

    if (! chained)
        getPre().push (buffer);
}

int EQScenes::getNumPairsRead (int available)
{
    return scene.readsHostSideChain() ? available : std::min (available, 1);
}

void EQScenes::afterPacking()
{
    if (getNumPairs() > 0)
        if (auto* first = getOversampledPair (0))
            meter->processSamples (*first);
}

void EQScenes::publishSideChain (const SSE2Buffer& pairs) noexcept
{
    auto& queue = queues[0];
    auto* buffer = queue.beginWrite();

    // Every buffer is being read: readers keep the previous block this once.
    if (buffer == nullptr)
        return;

    // Longer than prepared for: nothing is published rather than allocating, or leaving an old
    // block for readers to take as this one.
    if (pairs.getSize() > buffer->getCapacity())
    {
        queue.clear();
        return;
    }

    buffer->setSize (pairs.getSize());
    std::copy (pairs.getData(), pairs.getData() + pairs.getSize(), buffer->getData());
    queue.publish();
}

void EQScenes::processOversampled (SSE2Buffer& pairs, pair*)
{
    const bool chained = getOwner() != nullptr;
    const int n = pairs.getSize();

    publishSideChain (pairs);

    auto copyToFrame = [this, &pairs, n] (float g)
    {
        tapFrame.setSize (2, n, false, false, true);
        float* left = tapFrame.getWritePointer (0);
        float* right = tapFrame.getWritePointer (1);
        const pair* src = pairs.getData();
        for (int i = 0; i < n; ++i)
        {
            left[i] = (float) (leftOf (src[i]) * g);
            right[i] = (float) (rightOf (src[i]) * g);
        }
    };

    // Inside a chain the element runs without its pre- and post-processing: the taps and the
    // monitor are applied here, once.
    if (chained)
    {
        copyToFrame (1.0f);
        getPre().push (tapFrame);
    }

    scene.setExternalSideChain (sideChainFilled && getElementRenderer().getNumPairsFilled() > 1 ? getOversampledPair (1) : nullptr);
    scene.process (pairs);
    scene.setExternalSideChain (nullptr);

    if (chained)
    {
        copyToFrame (1.0f);
        getPost().push (tapFrame);
        scene.getListenSwitches().monitor (tapFrame);
        pair* dst = pairs.getData();
        const float* left = tapFrame.getReadPointer (0);
        const float* right = tapFrame.getReadPointer (1);
        for (int i = 0; i < n; ++i)
            dst[i] = makePair ((double) left[i], (double) right[i]);
    }
}

void EQScenes::afterUnpacking (const ChannelBlock& piece)
{
    juce::AudioBuffer<float> buffer (piece.channels, piece.numChannels, piece.start, piece.numFrames);

    if (getOwner() == nullptr)
    {
        getPost().push (buffer);
        scene.getListenSwitches().monitor (buffer);
    }

    if (! isAudibleAmongInstances())
        buffer.clear();
}

//==============================================================================
void EQScenes::setName (const juce::String& wanted, bool forceNotify)
{
    SimpleNamableObject::setName (makeUniqueName (wanted), forceNotify);
    instanceNameChanged();
}

EQScenes* EQScenes::getParentScenes() const
{
    if (auto* cached = cachedParent.get())
        if (cached->getId() == getParentId())
            return dynamic_cast<EQScenes*> (cached);

    auto* found = getParentInstance();
    const_cast<EQScenes&> (*this).cachedParent = found;
    return dynamic_cast<EQScenes*> (found);
}

void EQScenes::writeInstanceState (juce::XmlElement& element) const
{
    writeXmlContent (element, readmode::preset);
}

void EQScenes::readInstanceState (const juce::XmlElement& element, juce::UndoManager* history)
{
    readXmlContent (element, readmode::preset, history);
}

void EQScenes::getBandColour (juce::Colour& out, int channel, EQScenes* of) const
{
    bool showsOthers = children->getSelection().getNumSelected() > 0;

    for (auto* reference : children->getTypedItems())
        if (reference->isActive() && reference->findReferencedScenes() != nullptr
            && reference->findReferencedScenes() != static_cast<const EQInstance*> (this))
            showsOthers = true;

    if (showsOthers && of != nullptr)
        out = of->getColour();
    else
        out = ChannelSwitches::getColour (channel < 0 ? 4 : channel);
}

juce::Array<juce::PropertyComponent*> EQScenes::getPropertyComponents()
{
    // The rows of the instance the reference list has chosen, which may be another one.
    auto* current = dynamic_cast<EQScenes*> (children->getCurrentScenes());
    if (current == nullptr)
        current = this;

    auto rows = current->MultiFXChainElement::getPropertyComponents();

    auto add = [&rows] (Parameter& p, const char* name)
    {
        auto* row = ParameterEditors::createRow (p);
        if (row == nullptr)
            return;
        if (name != nullptr)
            row->setName (name);
        rows.add (row);
    };

    auto& e = *current;
    add (*e.referenceGroup, nullptr);
    add (e.filter.getOrderParameter(), nullptr);
    add (e.showPopUps, nullptr);
    add (e.gridContrast, nullptr);
    add (e.chooseOnCreate, nullptr);
    add (e.monitorFollowChannel, nullptr);
    add (e.monitorLegacyMode, nullptr);
    add (e.linPhase, nullptr);
    add (e.defaultQ, nullptr);
    add (e.gainQInteraction, nullptr);
    add (e.boostRatio, nullptr);
    add (e.invertQWheel, nullptr);
    add (e.scene.getInputStage().getTypeParameter(), "input type");
    add (e.scene.getOutputStage().getTypeParameter(), "output type");
    add (e.dotScale, nullptr);
    return rows;
}

//==============================================================================
void EQScenes::sceneLatencyMayHaveChanged()
{
    // Told under the scene's lock, which comes after the oversampler locks: the dry line and the
    // host are brought up to date from the message thread.
    triggerAsyncUpdate();
}

juce::Array<Dependency*> EQScenes::getOwnDependencies()
{
    juce::Array<Dependency*> bands;
    const auto& items = scene.getTypedItems();
    for (int i = items.size(); --i >= 0;)
        bands.add (items.getUnchecked (i));
    return bands;
}

void EQScenes::refreshLinearPhase()
{
    // Heard after every band change: the road's locks are held only to read what changed and to
    // put the new state in force, never while the bands are worked through.
    const juce::ScopedLock settingsHeld (settingsLock);
    bool ordersChanged = false;
    {
        const juce::ScopedLock sl (eqLock);
        ordersChanged = filter.getOrder() != ordersGiven || getOversamplingRatioIndex() != ratioIndexGiven;

        if (ordersChanged)
        {
            ordersGiven = filter.getOrder();
            ratioIndexGiven = getOversamplingRatioIndex();
        }
    }

    // the bands' filters restart under their own locks, which the road only tries
    if (ordersChanged)
        scene.refreshFilterOrders();

    // The element's own filter carries no audio, so the answer is kept as a flag instead of
    // starting the filter's idle workers.
    linearPhaseAnswer = scene.usesLinearPhase (false);

    if (scene.getLatencySamples() != dryDelayInForce.load())
        updateDryDelay();

    latencyChanged();
}

void EQScenes::handleAsyncUpdate()
{
    refreshLinearPhase();
}

void EQScenes::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &getAnalyserSettings().getSettings())
    {
        scene.setFrequencyRatio (getAnalyserSettings().getFrequencyRatio());
        return;
    }

    if (source == &scene || source == &filter.getOrderParameter() || source == &scene.getPowerParameter()
        || source == &scene.getProcessingSwitches())
    {
        refreshLinearPhase();
        return;
    }

    MultiFXChainElement::changeListenerCallback (source);
}

void EQScenes::parameterChanged (Parameter* changed, juce::UndoManager* history)
{
    if (changed == referenceGroup.get())
    {
        if (auto* registry = EQInstanceList::getInstanceWithoutCreating())
            registry->sendChangeMessage();
        return;
    }

    if (changed == &filter.getOrderParameter())
    {
        const juce::ScopedLock settingsHeld (settingsLock);
        const juce::ScopedLock sl (eqLock);
        const RoadLock rl (*this);
        sampleRateChanged (oversampledRate.load());
        latencyChanged();
        return;
    }

    const int index = linked.indexOf (changed);

    if (index < 0 || history == nullptr || linkingInProgress)
        return;

    // The keys are the message thread's to ask; automation never links.
    if (! juce::MessageManager::existsAndIsCurrentThread() || ! ModifierSeam::getCurrentModifiersRealtime().isAltDown())
        return;

    auto* registry = EQInstanceList::getInstanceWithoutCreating();
    if (registry == nullptr)
        return;

    linkingInProgress = true;
    const double value = changed->getValue();
    const auto all = registry->getAllItems();

    for (int i = all.size(); --i >= 0;)
        if (auto* other = dynamic_cast<EQScenes*> (all.getUnchecked (i)))
        {
            const juce::ScopedLock sl (other->eqLock);
            if (auto* target = other->linked[index])
                target->setValue (value, history);
        }

    linkingInProgress = false;
}

void EQScenes::infoChanged()
{
    scene.getModulationInfo().assign (*this);
    MultiFXChainElement::infoChanged();
}

//==============================================================================
void EQScenes::writeXmlContent (juce::XmlElement& element, int mode) const
{
    auto& self = const_cast<EQScenes&> (*this);

    children->writeXml (element, mode);
    MultiFXChainElement::writeXmlContent (element, mode);
    scene.writeXml (element, mode);

    for (Parameter* p : { static_cast<Parameter*> (&self.dotScale), static_cast<Parameter*> (&self.gridContrast),
                          static_cast<Parameter*> (self.referenceGroup.get()), static_cast<Parameter*> (&self.monitorFollowChannel),
                          static_cast<Parameter*> (&self.monitorLegacyMode), static_cast<Parameter*> (&self.filter.getOrderParameter()),
                          static_cast<Parameter*> (&self.bandlist), static_cast<Parameter*> (&self.showPopUps),
                          static_cast<Parameter*> (&self.chooseOnCreate), static_cast<Parameter*> (&self.defaultQ),
                          static_cast<Parameter*> (&self.gainQInteraction), static_cast<Parameter*> (&self.linPhase),
                          static_cast<Parameter*> (&self.boostRatio) })
        p->writeParameterXml (element, mode, {});

    polyviewIO::writeXml (element, mode);
    // Stored as the other options are: found again by its name, not as the first parameter child.
    self.lock->writeParameterXml (element, mode, {});

    element.setAttribute ("parent", getParentId().toString());
    element.setAttribute ("color", getColour().toString());
    element.setAttribute ("name", getName());
}

void EQScenes::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    const juce::ScopedLock settingsHeld (settingsLock);
    const juce::ScopedLock sl (eqLock);

    // What a whole state names of the instance itself is taken here and removed from a working
    // copy, so the readers after this one cannot apply it again.
    std::unique_ptr<juce::XmlElement> working;
    const juce::XmlElement* source = &element;

    if (mode == readmode::hostState)
    {
        // The scene's element, which may hold many bands, is read from the original: copying it
        // would cost as much as reading it.
        working = std::make_unique<juce::XmlElement> (element.getTagName());
        for (int i = 0; i < element.getNumAttributes(); ++i)
            working->setAttribute (element.getAttributeName (i), element.getAttributeValue (i));

        const auto* sceneElement = scene.findXmlChild (element);
        for (auto* child : element.getChildIterator())
            if (child != sceneElement)
                working->addChildElement (new juce::XmlElement (*child));

        source = working.get();

        if (adoptStoredId (working->getStringAttribute ("id")))
        {
            working->removeAttribute ("color");
            working->removeAttribute ("eqreference");
            setRandomColour();
        }
        else if (auto* registry = EQInstanceList::getInstanceWithoutCreating())
        {
            registry->sendChangeMessage();
        }

        setName (working->getStringAttribute ("name", getName()));
        working->removeAttribute ("name");
        working->removeAttribute ("id");

        if (auto* analysers = findChildExact (*working, polyviewIO::getStaticXmlTypeName()))
            analysers->removeAttribute ("id");

        MultiFXChainElement::readXmlContent (*working, mode, history);
    }

    scene.readXml (element, mode, history);

    for (Parameter* p : { static_cast<Parameter*> (&linPhase), static_cast<Parameter*> (&gainQInteraction),
                          static_cast<Parameter*> (&defaultQ), static_cast<Parameter*> (&filter.getOrderParameter()),
                          static_cast<Parameter*> (&boostRatio) })
    {
        p->restoreFromParameterXml (*source, mode, history, {});
        holdToRange (*p, history);
    }

    if (mode != readmode::hostState)
    {
        refreshLinearPhase();
        return;
    }

    for (Parameter* p : { static_cast<Parameter*> (lock.get()), static_cast<Parameter*> (referenceGroup.get()),
                          static_cast<Parameter*> (&bandlist), static_cast<Parameter*> (&dotScale),
                          static_cast<Parameter*> (&monitorLegacyMode), static_cast<Parameter*> (&monitorFollowChannel),
                          static_cast<Parameter*> (&gridContrast), static_cast<Parameter*> (&chooseOnCreate),
                          static_cast<Parameter*> (&showPopUps) })
    {
        p->restoreFromParameterXml (*source, mode, history, {});
        holdToRange (*p, history);
    }

    polyviewIO::readXml (*source, mode, history);
    scene.setFrequencyRatio (getAnalyserSettings().getFrequencyRatio());

    juce::Uuid parent;
    if (! IdObject::parseIdText (source->getStringAttribute ("parent"), parent))
        parent = juce::Uuid::null();
    setParentId (parent);
    cachedParent = nullptr;

    children->readXml (*source, mode, history);

    const auto colourText = source->getStringAttribute ("color");
    if (isColourText (colourText))
        setColour (juce::Colour::fromString (colourText));

    // A fresh membership may not have seen the flags change.
    copyMuteSoloToMembership();

    // The host hears the new latency, and the dry path takes it, before the next block.
    refreshLinearPhase();
}

void EQScenes::notifyMuteSolo()
{
    MuteSoloItem::notifyMuteSolo();
    copyMuteSoloToMembership();
}

void EQScenes::copyMuteSoloToMembership()
{
    // Null until the instance is registered.
    if (auto* membership = getInstanceMuteSolo())
    {
        membership->setMuted (isMuted());
        membership->setSoloed (isSoloed());
    }
}

//==============================================================================
EQScenes::Factory::Factory() : MultiFXChainElementFactory (productName) {}

XmlAbleFactoryProduct* EQScenes::Factory::create (const juce::XmlElement* xml)
{
    auto* element = new EQScenes();

    if (xml != nullptr)
        element->readXmlContent (*xml, readmode::preset, nullptr);

    return element;
}
juce::Component* EQScenes::createToolbar (juce::Component* productSide)
{
    return EQEditors::createToolbar (*this, productSide);
}

juce::Component* EQScenes::createMainEditor()
{
    return EQEditors::createScreen (*this);
}
} // namespace pallvenor
