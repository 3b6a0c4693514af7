#include "eq/EQSceneBand.h"

#include "eq/EQEditors.h"

#include "eq/ChannelSwitches.h"
#include "eq/EQInstanceList.h"
#include "eq/EQScene.h"
#include "eq/EQScenes.h"
#include "object/VEXOHistory.h"
#include "parameters/ParameterOption.h"

#include <algorithm>
#include <cmath>

namespace pallvenor
{
namespace
{

// The switch a band's channel code answers to, by index: the audio thread asks every block.
int channelSwitchIndex (int code) noexcept
{
    switch (code)
    {
        case bandchannel::left:  return ChannelSwitches::left;
        case bandchannel::right: return ChannelSwitches::right;
        case bandchannel::mid:   return ChannelSwitches::mid;
        case bandchannel::side:  return ChannelSwitches::side;
        default:                 return ChannelSwitches::all;
    }
}

/** Swaps every frame with the ring's entry and advances: the frames come out delayed by the ring. */
void passThroughRing (DelaySS2E& ring, pair* frames, int n) noexcept
{
    if (ring.getSize() <= 0)
        return;

    for (int i = 0; i < n; ++i)
        frames[i] = ring.delay (frames[i]);
}
} // namespace

int BandBuffers::getCapacity() const noexcept
{
    return std::min ({ work.getCapacity(), sideChain.getCapacity(), envelope.getCapacity() });
}

void BandBuffers::reserve (int frames, juce::CriticalSection& lock)
{
    {
        // blocks trade storage with these buffers under the lock, so they are asked under it too
        const juce::ScopedLock sl (lock);
        if (getCapacity() >= frames)
            return;
    }

    BandBuffers fresh;
    for (auto* b : { &fresh.work, &fresh.sideChain, &fresh.envelope })
    {
        b->setSize (frames);
        b->setSize (0);
    }

    {
        const juce::ScopedLock sl (lock);
        if (getCapacity() >= frames)
            return; // grown meanwhile
        work.swapWith (fresh.work);
        sideChain.swapWith (fresh.sideChain);
        envelope.swapWith (fresh.envelope);
    }
    // the smaller storage goes with fresh, after the lock
}

void BandBuffers::release (juce::CriticalSection& lock)
{
    BandBuffers gone;
    {
        const juce::ScopedLock sl (lock);
        work.swapWith (gone.work);
        sideChain.swapWith (gone.sideChain);
        envelope.swapWith (gone.envelope);
    }
}

//==============================================================================
EQSceneBand::EQSceneBand (bool withDetectorBand)
{
    setName ("band");
    linearPhase.setLongName ("linear phase");
    linearPhase.setIconName ("phaseFlip");
    linearPhase.addOption (new ParameterOption ("minimal phase", 0.0, "minphase"));
    linearPhase.addOption (new ParameterOption ("linear phase", 1.0, "linphase"));
    bypassDynamics.setIconName ("dynamicsBypass");
    boostRatio.setLongName ("boost ratio");
    boostRatio.setIconName ("boostRatio");
    range.setIconName ({});

    auto* self = static_cast<BiquadPeakEQCoeffs*> (this);
    for (Parameter* p : { static_cast<Parameter*> (&linearPhase), static_cast<Parameter*> (&bypassDynamics),
                          static_cast<Parameter*> (&boostRatio), static_cast<Parameter*> (&ratio),
                          static_cast<Parameter*> (&range) })
        p->setRecalculator (self);

    auto& params = getParameterList();
    params.addParameter (&linearPhase);
    params.addParameter (&bypassDynamics);
    params.addParameter (&boostRatio);
    params.addParameter (&strip.getThresholdParameter());
    params.addParameter (&ratio);
    params.addParameter (&strip.getAttackParameter());
    params.addParameter (&strip.getReleaseParameter());
    params.addParameter (&range);


    modulated = { &getFrequencyParameter(), &getGainParameter(), &getWidthParameter(), &getGainQInteractionParameter(),
                  &boostRatio, &range, &strip.getThresholdParameter(), &strip.getAttackParameter(),
                  &strip.getReleaseParameter() };
    prepareModulatedSettings();

    if (withDetectorBand)
        updateDetectorBand (true);

    updateCoefficients (Change::other);
}

EQSceneBand::~EQSceneBand()
{
    // Out of the scene's road before anything the road uses goes away.
    if (auto* s = getScene())
        s->removeFromProcessOrder (this);
    leaveOwnerList();

    const juce::ScopedLock sl (structureLock());
    detectorBand.reset();
    design.reset();
}

juce::CriticalSection& EQSceneBand::structureLock() const
{
    if (auto* s = getScene())
        return s->getLock();
    return const_cast<juce::CriticalSection&> (ownLock);
}

EQScene* EQSceneBand::getScene() const
{
    return scene.get();
}

void EQSceneBand::setScene (EQScene* newScene)
{
    auto& params = getParameterList();

    if (auto* old = scene.get())
        for (auto* p : params.getParameters())
            p->removeParameterListener (old);

    scene = newScene;

    if (detectorBand != nullptr)
        detectorBand->setScene (newScene);

    if (newScene != nullptr)
    {
        for (auto* p : params.getParameters())
        {
            p->addParameterListener (newScene);
            newScene->parameterChanged (p, nullptr);
        }
    }

    updateCoefficients (Change::other);
}

//==============================================================================
void EQSceneBand::setIsDetector (bool d)
{
    detector = d;
    sendChangeMessage();
}

void EQSceneBand::setExternalSideChain (bool on)
{
    externalSideChain.store (on);
    if (auto* s = getScene())
        s->refreshHostSideChainReaders();
    sendChangeMessage();
}

void EQSceneBand::setViewFlag (bool on)
{
    viewFlag = on;
    sendChangeMessage();
}

void EQSceneBand::setSideChainSource (const juce::String& name)
{
    {
        const juce::ScopedLock sl (structureLock());
        sideChainName = name;
        hasSideChainName.store (name.isNotEmpty());
        sideChainFound = false;
    }
    sendChangeMessage();
}

juce::Component* EQSceneBand::createItemComponent() { return EQEditors::createBandRow (*this); }
juce::Component* EQSceneBand::createBandEditor() { return EQEditors::createBandEditor (*this); }

void EQSceneBand::updateDetectorBand (bool on)
{
    detectorWanted = on;
    refreshDetectorBand();
}

void EQSceneBand::refreshDetectorBand()
{
    // Message thread. The detector band is made once the band is dynamic (only then does it
    // listen) and kept while it is wanted, so dynamics switched on and off again by automation
    // find it ready.
    std::unique_ptr<EQSceneBand> leaving;

    if (detectorWanted && detectorBand == nullptr && isDynamic() && ! detector)
    {
        auto fresh = std::make_unique<EQSceneBand> (false);
        fresh->setIsDetector (true);
        fresh->setScene (getScene());
        fresh->setType (bandtype::bandPass);
        fresh->setFrequencyValue (getFrequencyValue());
        fresh->setWidthValue (getWidthValue());
        if (rate > 0)
            fresh->sampleRateChanged (rate, filter.getOffset());

        const juce::ScopedLock sl (structureLock());
        detectorBand = std::move (fresh);
    }
    else if (! detectorWanted && detectorBand != nullptr)
    {
        const juce::ScopedLock sl (structureLock());
        leaving = std::move (detectorBand);
    }
    // leaving is deleted here, outside the lock the road takes.
}

void EQSceneBand::resetForReuse()
{
    {
        // Read as a host state, so the oversamplers are reset too; the band takes the
        // temporary band's identity, which nothing else keeps.
        EQSceneBand fresh (true);
        XmlAble::copyFrom (fresh, nullptr, readmode::hostState);

        // Values stored in Hz depend on the axis of the scene; take the plain values.
        auto& mine = getParameterList();
        auto& theirs = fresh.getParameterList();
        for (int i = 0; i < theirs.getNumParameters(); ++i)
            if (auto* p = mine.getParameter (i); p != nullptr && theirs.getParameter (i) != nullptr)
                p->setValue (theirs.getParameter (i)->getValue());
        getChannelParameter().setValue (fresh.getChannelParameter().getValue());
    }
    setMuted (false);
    setSoloed (false);
    refreshAudibility();
    setViewFlag (true);
    setIsDetector (false);

    keepLatency.store (false);
    if (filter.isActive())
        filter.setActive (false);
    filter.recalculate();
    sizeRings();

    const juce::ScopedLock sl (structureLock());
    dryRing.clear();
    sideChainRing.clear();
    dynamicGain.store (1.0);
    strip.setSampleRate (strip.getSampleRate());
    biquadState.reset();
    if (design != nullptr)
        design->reset();
}

bool EQSceneBand::dependsOn (Dependency* object)
{
    if (object == nullptr)
        return false;
    if (object == static_cast<Dependency*> (this))
        return true;
    if (auto* source = getSideChainScenes())
        return object == static_cast<Dependency*> (static_cast<EQInstance*> (source));
    return false;
}

//==============================================================================
bool EQSceneBand::isActive() const
{
    if (getGainScale() == 0.0)
        return false;

    auto* s = getScene();
    const bool inList = s != nullptr && listedInScene.load();

    if (! (inList || detector))
        return false;

    if (! audibleForRoad.load())
        return false;

    if (s != nullptr)
    {
        if (! s->getProcessingSwitches().isOn (channelSwitchIndex (getChannelIndex())))
            return false;
        if (! s->isPowered() || s->isEqBypassed())
            return false;
    }

    return true;
}

bool EQSceneBand::isViewed() const
{
    if (! viewFlag)
        return false;
    if (auto* s = getScene())
        return s->getViewSwitches().isOn (channelSwitchIndex (getChannelIndex()));
    return true;
}

int EQSceneBand::getLatencySamples() const noexcept
{
    if ((isLinearPhase() || keepsLatency()) && filter.isActive())
        return filter.getLatencySamples();
    return 0;
}

//==============================================================================
double EQSceneBand::getMinFrequency() const
{
    if (auto* s = getScene())
        return s->getBottomFrequency();
    return 20.0;
}

double EQSceneBand::getMaxFrequency() const
{
    if (auto* s = getScene())
        return s->getTopFrequency();
    return 20000.0;
}

double EQSceneBand::getGainScale() const
{
    if (auto* s = getScene())
        return s->getLevelRange();
    return 15.0;
}

double EQSceneBand::sceneQ (double bandQ, double gainValue, double gainDb, double boost) const
{
    double q = bandQ;
    const int type = getTypeIndex();

    if (type >= bandtype::bandPass)
        q = std::pow (100.0, getGainScale() != 0.0 ? gainValue : 0.0);

    if (auto* s = getScene())
        q *= std::pow (0.1, s->getQScale());

    if (type == bandtype::peak)
        q = gainDb > 0.0 ? q * boost : q / boost;

    return q;
}

double EQSceneBand::getQ() const
{
    return sceneQ (EQBand::getQ(), getGainValue(), getGainDb(), boostRatio.getQ());
}

double EQSceneBand::getDesignQ() const
{
    return sceneQ (EQBand::getDesignQ(), getDesignGainValue(), getDesignGainDb(), boostRatio.getModulatedQ());
}

double EQSceneBand::getMagnitude (double hz) const
{
    if (bandtype::usesButterworth (getTypeIndex()))
    {
        const juce::ScopedLock sl (structureLock());
        const double r = getSampleRate();
        if (design != nullptr && r > 0)
            return design->getMagnitude (hz / r);
    }
    return BiquadPeakEQCoeffs::getMagnitude (hz);
}

//==============================================================================
void EQSceneBand::setFilterOrder (int elementOrder, int ratioIndex)
{
    // An oversampled band keeps the resolution in Hz, but never beyond what the FFT transforms.
    const int o = juce::jlimit (SpectralTransformer::minOrder, SpectralTransformer::maxOrder, elementOrder + juce::jlimit (0, 6, ratioIndex));
    if ((int) filter.getOrderValue() == o)
        return;

    filter.setOrder (o); // a new order starts from a unity response

    if (isLinearPhase() && isDynamic())
        filter.updateResponse (*this);

    sizeRings();

    if (auto* s = getScene())
        if (! detector)
            s->regroupLinearPhaseBands();
}

void EQSceneBand::sizeRings()
{
    const int n = filter.isActive() ? filter.getLatencySamples() : 0;

    if (dryRing.getSize() == n && sideChainRing.getSize() == n)
        return;

    // Made before taking the lock under which the road swaps frames through both rings, so a
    // block never waits for an allocation; without a running filter they take no memory.
    DelaySS2E freshDry, freshSide;
    if (n > 0)
    {
        freshDry.setLength (n);
        freshSide.setLength (n);
    }

    {
        const juce::ScopedLock sl (structureLock());
        dryRing.swapWith (freshDry);
        dryRing.setPosition (0);
        sideChainRing.swapWith (freshSide);
        sideChainRing.setPosition (0);
    }
    // the rings given up go here, after the lock
}

void BandBiquadState::reset() noexcept
{
    band.published.tryLoad (band.blockSettings);
    BandKernel::reset (band.blockSettings);
}

void EQSceneBand::designCalculated (const Design& d) noexcept
{
    BandSettings s;
    s.coefficients = d.coefficients;
    s.w0 = d.w0;
    s.a = d.a;
    s.width = d.width;
    s.type = d.type;
    s.channel = getChannelIndex();
    s.gainDb = getDesignGainDb();
    s.ratio = ratio.getValue();
    s.dynamicsBypassed = bypassDynamics.getValue() != 0.0 ? 1 : 0;
    s.rangeDb = range.getModulatedValue();
    s.thresholdDb = strip.getThreshold();
    s.attack = strip.getAttack();
    s.release = strip.getRelease();
    published.store (s);
}

void EQSceneBand::prepareModulatedSettings()
{
    // The fold reads one frame per block: room for it, made here rather than on the audio thread.
    for (auto* p : modulated)
        p->prepareModulation (1);
}

bool EQSceneBand::followModulation() noexcept
{
    // Nine folds touch nine parameters' memory every block: not while nothing could change them.
    if (modulationIdle && ! ModulationTarget::anyBlockConnectionBound())
        return false;

    bool changed = false, modulatedNow = false;
    for (auto* p : modulated)
    {
        changed = p->foldModulatedValue() || changed;
        modulatedNow = modulatedNow || p->isModulated();
    }
    modulationIdle = ! modulatedNow;
    return changed;
}

SmoothedButterworth* EQSceneBand::slopeFor (const BandSettings& s) const noexcept
{
    return design != nullptr && s.type >= bandtype::highPass18dB ? design.get() : nullptr;
}

void EQSceneBand::prepareToPlay (double newRate, int frames)
{
    sampleRateChanged (newRate, frames);
}

void EQSceneBand::sampleRateChanged (double newRate, int blockSize)
{
    if (! (std::isfinite (newRate) && newRate > 0))
        return;

    if (auto* s = getScene())
        if (getOwnerList() != static_cast<List*> (s) && ! detector && s->isInProcessOrder (this))
            return; // a deleted band that still delays the road

    // room for the longest block the scene is handed, not only for the filter's hop
    if (auto* s = getScene())
    {
        s->reserveBandBuffers (std::max ({ 1, blockSize, s->getMaximumBlockFrames() }));
        ownBuffers.release (structureLock());
    }
    else
    {
        ownBuffers.reserve (std::max (1, blockSize), structureLock());
    }

    prepareModulatedSettings();

    keepLatency.store (false);
    if (auto* s = getScene())
        if (auto* element = s->getOwner(); element != nullptr && ! detector)
            setFilterOrder (element->getDftOrder(), element->getOversamplingRatioIndex());
    filter.setOffset (std::max (0, blockSize));
    if (filter.isActive() != isLinearPhase())
        filter.setActive (isLinearPhase());

    {
        const juce::ScopedLock sl (structureLock());
        biquadState.prepare (newRate);
        rate = newRate;
        strip.setSampleRate (newRate);
    }

    // The glide's length follows the rate: a design made while the rate was unknown (a band read
    // from a state) would never glide.
    if (design == nullptr || designRate != newRate)
        createDetectorDesign();

    setSampleRate (newRate);

    {
        const juce::ScopedLock sl (structureLock());
        biquadState.reset();
    }

    if (detectorBand != nullptr)
        detectorBand->sampleRateChanged (newRate, blockSize);
    else if (juce::MessageManager::getInstanceWithoutCreating() == nullptr
             || juce::MessageManager::existsAndIsCurrentThread())
        refreshDetectorBand(); // hosts announce the offline switch from the audio thread, which
                               // must not build a band: the change's own message builds it

    recalculate (Change::sampleRate);
    sizeRings();
}

//==============================================================================
void EQSceneBand::createDetectorDesign()
{
    auto fresh = SmoothedButterworth::createForBandType (getTypeIndex(), rate);

    if (fresh == nullptr)
        return; // other types keep what there is

    {
        const juce::ScopedLock sl (structureLock());
        std::swap (design, fresh);
        designRate = rate;
    }
    // The replaced design is deleted here, after the road has let go of it.
}

void EQSceneBand::updateDesignParams()
{
    const int type = getTypeIndex();
    if (! bandtype::usesButterworth (type))
        return;

    // Any thread: the rate and the design are swapped under this lock.
    const juce::ScopedLock sl (structureLock());
    if (design == nullptr || ! (rate > 0) || ! std::isfinite (rate))
        return;

    SmoothedButterworth::Params p;
    p.sampleRate = rate;
    p.order = SmoothedButterworth::orderForBandType (type);
    p.cutoffHz = getDesignFrequencyHz();
    p.gainDb = getDesignGainDb();
    p.q = getDesignQ();
    design->setParams (p);
}

void EQSceneBand::updateCoefficients (Change changed) noexcept
{
    EQBand::updateCoefficients (changed);
    updateDesignParams();
}

void EQSceneBand::recalculate (Parameter* changed)
{
    lastChanged = changed;
    BiquadPeakEQCoeffs::recalculate (changed);
    lastChanged = nullptr;
}

void EQSceneBand::recalculate (Change changed)
{
    if (changed == Change::type)
        createDetectorDesign();

    const bool d = isDynamic();
    strip.getThresholdParameter().setEnabled (d);
    strip.getAttackParameter().setEnabled (d);
    strip.getReleaseParameter().setEnabled (d);
    ratio.setEnabled (d);
    bypassDynamics.setEnabled (d);
    const int type = getTypeIndex();
    getWidthParameter().setEnabled (! (type >= bandtype::bandPass && type <= bandtype::notch));
    getGainQInteractionParameter().setEnabled (type == bandtype::peak);
    boostRatio.setEnabled (getGainQInteractionParameter().isEnabled());

    EQBand::recalculate (changed);

    auto* s = getScene();
    if (s != nullptr && s->getTypedItems().contains (this))
        sendChangeMessage();

    const bool linear = isLinearPhase();

    if (lastChanged == &linearPhase)
    {
        const bool keep = ! linear && filter.isActive();
        keepLatency.store (keep);
        const bool shouldBeActive = keep || linear;
        if (filter.isActive() != shouldBeActive)
            filter.setActive (shouldBeActive);
        if (! linear)
            filter.recalculate(); // a kept delay is a pure delay, not the band's response
    }

    if (linear && d)
        filter.updateResponse (*this);

    sizeRings();

    if (lastChanged == &linearPhase && s != nullptr)
        s->rebuildProcessOrder(); // tells the element that the latency may have changed

    if (d)
        refreshDetectorBand();

    if (d && detectorBand != nullptr)
    {
        detectorBand->setFrequencyValue (getFrequencyValue());
        detectorBand->setWidthValue (getWidthValue());
    }

    if (s != nullptr && ! detector)
        s->regroupLinearPhaseBands();

    updateDesignParams();
}

//==============================================================================
void EQSceneBand::filterLinearPhase (SSE2Buffer& in, SSE2Buffer& out) noexcept
{
    const int n = in.getSize();
    out.setSize (n);
    std::copy (in.getData(), in.getData() + n, out.getData());

    if (! filter.isActive())
        return;

    filter.pushBlock (out);
    passThroughRing (dryRing, in.getData(), n);
}

void EQSceneBand::filterBlock (SSE2Buffer& in, SSE2Buffer& out) noexcept
{
    if (isLinearPhase())
    {
        filterLinearPhase (in, out);
        return;
    }

    const int n = in.getSize();
    out.setSize (n);
    biquadState.filter (blockSettings, slopeFor (blockSettings), in.getData(), out.getData(), n);
}

EQScenes* EQSceneBand::getSideChainScenes()
{
    if (! hasSideChainName.load())
        return nullptr;

    auto* registry = EQInstanceList::getInstanceWithoutCreating();

    if (registry == nullptr)
        return nullptr;

    const juce::ScopedLock sl (registry->getLock());

    if (! sideChainFound || sideChainGeneration != registry->getGeneration())
    {
        sideChainScenes = dynamic_cast<EQScenes*> (registry->findByName (sideChainName));
        sideChainGeneration = registry->getGeneration();
        sideChainFound = true;
    }

    return sideChainScenes;
}

template <typename Use>
int EQSceneBand::withPublishedSideChain (Use&& use) noexcept
{
    auto* registry = EQInstanceList::getInstanceWithoutCreating();

    if (registry == nullptr)
        return use (nullptr);

    // While the registry's lock is held no instance found in it can be destroyed. Never waited
    // for: when the message thread holds it, this block takes the band's own input.
    const juce::ScopedTryLock sl (registry->getLock());

    if (! sl.isLocked())
        return use (nullptr);

    auto* source = getSideChainScenes();

    // Its own input is no side chain; another rate would be another time scale.
    if (source == nullptr || &source->getScene() == getScene() || source->getPublishedRate() != rate)
        return use (nullptr);

    const auto block = source->getPublishedBuffer();
    return use (block.get());
}

int EQSceneBand::getSideChainInput (const SSE2Buffer& own, SSE2Buffer& out) noexcept
{
    const int n = own.getSize();
    out.setSize (n);

    SideChainRoute route;
    route.external = externalSideChain.load();

    if (route.external)
    {
        if (auto* s = getScene())
            route.externalPairs = s->getExternalSideChain();
    }
    else if (hasSideChainName.load())
    {
        return withPublishedSideChain ([&] (const SSE2Buffer* block) noexcept {
            route.publishedPairs = block;
            return readSideChain (route, own.getData(), out.getData(), n);
        });
    }

    return readSideChain (route, own.getData(), out.getData(), n);
}

int EQSceneBand::readPublishedSideChain (pair* dest, int n) noexcept
{
    if (n <= 0)
        return 0;

    return withPublishedSideChain ([&] (const SSE2Buffer* block) noexcept {
        const int count = block != nullptr ? std::min (n, block->getSize()) : 0;
        if (count > 0)
            std::copy (block->getData(), block->getData() + count, dest);
        return count;
    });
}

BandBuffers& EQSceneBand::buffersForBlock() noexcept
{
    if (auto* s = getScene())
        return s->getBandBuffers (detector);
    return ownBuffers;
}

void EQSceneBand::process (SSE2Buffer& block) noexcept
{
    const juce::ScopedLock sl (structureLock());
    processHeld (block);
}

void EQSceneBand::processInScene (const EQScene& holding, SSE2Buffer& block) noexcept
{
    if (scene.get() == &holding)
        processHeld (block);
    else
        process (block);
}

void EQSceneBand::processHeld (SSE2Buffer& block) noexcept
{
    if (startBlock (block) != BlockWork::none)
        finishBlock (block);
}

EQSceneBand::BlockWork EQSceneBand::startBlock (const SSE2Buffer& block) noexcept
{
    // Never grown here: a block longer than the band was prepared for passes as it is.
    if (block.getSize() > buffersForBlock().getCapacity())
        return BlockWork::none;

    // Modulation reaches the kernel as every other change does: through a new snapshot.
    if (followModulation())
        updateCoefficients (Change::other);

    // Once per block; while a change is being published the last complete settings stay.
    published.tryLoadNewer (blockSettings, blockSettingsSequence);
    const BandSettings& settings = blockSettings;

    blockLinear = isLinearPhase();
    blockOn = isActive();
    blockDelays = keepsLatency();

    if (blockDelays || blockLinear)
        return BlockWork::full;

    if (! blockOn)
        return BlockWork::none;

    if (! settings.isDynamic() && biquadState.runsAsBiquad (settings, slopeFor (settings)))
        return BlockWork::settledBiquad;

    return BlockWork::full;
}

void EQSceneBand::finishBlock (SSE2Buffer& block) noexcept
{
    auto& buffers = buffersForBlock();
    auto& work = buffers.work;
    auto& sideChain = buffers.sideChain;
    auto& envelope = buffers.envelope;
    const BandSettings& settings = blockSettings;
    const bool linear = blockLinear;
    const bool on = blockOn;

    if ((blockDelays && ! linear) || (linear && ! on))
        filterLinearPhase (block, work);

    if (! on)
        return;

    const int n = block.getSize();
    const bool dynamic = settings.isDynamic();

    // A static minimum-phase band on both channels filters the block where it is.
    if (! dynamic && ! linear && settings.channel == bandchannel::all)
    {
        biquadState.filter (settings, slopeFor (settings), block.getData(), block.getData(), n);
        return;
    }

    if (dynamic && ! linear && processDynamicInOnePass (block))
        return;

    // A static linear-phase band whose run another band's filter carries leaves the block as it is.
    if (linear && ! dynamic && ! filter.isActive())
        return;

    filterBlock (block, work);

    if (! dynamic)
    {
        block.swapWith (work);
        return;
    }

    const int fromSource = getSideChainInput (block, sideChain);

    // The band's own input has come through the dry ring already; any other source is delayed
    // as the band's audio is, so the detector does not lead it.
    if (linear)
        passThroughRing (sideChainRing, sideChain.getData(), fromSource);

    if (detectorBand != nullptr)
        detectorBand->process (sideChain);

    envelope.setSize (sideChain.getSize());
    strip.getLevelDetector().process (sideChain.getData(), envelope.getData(), sideChain.getSize(),
                                      settings.thresholdDb, settings.attack, settings.release);

    const double h = BandKernel::blend (settings, block.getData(), work.getData(), envelope.getData(), n,
                                        dynamicGain.load (std::memory_order_relaxed));

    // the display reads it from another thread: published once per block
    dynamicGain.store (h, std::memory_order_relaxed);
}

bool EQSceneBand::processDynamicInOnePass (SSE2Buffer& block) noexcept
{
    // Only the common case: both channels, a plain settled biquad, the band's own input as its
    // side chain, and a detector band (if any) that is nothing but a settled band-pass.
    const BandSettings& settings = blockSettings;
    if (! biquadState.runsAsBiquad (settings, slopeFor (settings)) || externalSideChain.load() || hasSideChainName.load())
        return false;

    if (detectorBand != nullptr && ! detectorBand->takeSettledBandPassSettings (block))
        return false;

    const juce::ScopedLock sl (detectorBand != nullptr ? detectorBand->structureLock() : structureLock());
    const double h = BandKernel::processDynamic (biquadState, settings, detectorBand != nullptr ? &detectorBand->biquadState : nullptr,
                                                 detectorBand != nullptr ? &detectorBand->blockSettings : nullptr,
                                                 strip.getLevelDetector(), block.getData(), block.getSize(),
                                                 dynamicGain.load (std::memory_order_relaxed));

    // the display reads it from another thread: published once per block
    dynamicGain.store (h, std::memory_order_relaxed);
    return true;
}

bool EQSceneBand::takeSettledBandPassSettings (const SSE2Buffer& block) noexcept
{
    // The detector band's own block up to the point where it would filter: false when it would do
    // more than run a settled biquad over both channels in place; its process then runs in full.
    const juce::ScopedLock sl (structureLock());
    return startBlock (block) == BlockWork::settledBiquad;
}

//==============================================================================
double EQSceneBand::getMagnitudeDb (double position, bool withDynamics) const
{
    double top = 22000.0, ratioOfAxis = 2205.0;
    if (auto* s = getScene())
    {
        top = s->getTopFrequency();
        ratioOfAxis = s->getFrequencyRatio();
    }

    const double f = top * std::pow (ratioOfAxis, position) / ratioOfAxis;
    double dB = magnitudeToDb (getMagnitude (f));

    if (withDynamics && isActive() && isDynamic())
    {
        const double h = (float) getDynamicGain();
        dB *= ratio.getValue() > 0 ? h : (1.0 - h);
    }

    return dB + range.getValue();
}

void EQSceneBand::renderResponse (SSE2Buffer& laneGains, SSE2Buffer& midSideGains)
{
    const int n = laneGains.getSize();
    if (n < 2 || midSideGains.getSize() != n)
        return;

    juce::Array<const EQSceneBand*> bands;

    if (auto* s = getScene())
    {
        const auto& items = s->getTypedItems();
        for (int j = std::max (0, items.indexOf (this)); j < items.size(); ++j)
        {
            auto* b = items.getUnchecked (j);
            if (! b->isActive())
                continue;
            if (b->isDynamic())
                break;
            if (b->isLinearPhase())
                bands.add (b);
        }
    }
    else if (isLinearPhase())
    {
        bands.add (this);
    }

    if (isDynamic())
    {
        bands.clear();
        bands.add (this);
    }

    if (bands.isEmpty())
        return;

    const double r = rate > 0 ? rate : getSampleRate();
    const int half = n / 2;

    auto gainsAt = [&] (double hz, pair& lr, pair& ms)
    {
        double f[5] = { 1, 1, 1, 1, 1 }; // all, left, right, mid, side
        for (auto* b : bands)
            f[juce::jlimit (0, 4, b->getChannelIndex())] *= b->getMagnitude (hz);
        for (auto& v : f)
            if (std::isnan (v))
                v = 0;
        lr = _mm_set_pd (f[1] * f[0], f[2] * f[0]);
        ms = _mm_set_pd (f[3], f[4]);
    };

    // Coefficient k of an N-point transform lies at k rate / N; index N/2 is the Nyquist term.
    for (int i = 0; i < half; ++i)
        gainsAt (i * r / n, laneGains[i], midSideGains[i]);

    for (int i = 1; i < half; ++i)
    {
        laneGains[half + i] = laneGains[i];
        midSideGains[half + i] = midSideGains[i];
    }

    gainsAt (r * 0.5, laneGains[half], midSideGains[half]);
}

//==============================================================================
bool EQSceneBand::moveToTrash (juce::UndoManager* history)
{
    // Without a trash nothing moves, and nothing may change.
    if (dynamic_cast<VEXOHistory*> (history) == nullptr)
        return false;

    auto* s = getScene();
    const bool keptBefore = keepLatency.load();

    {
        // Settled before the move: the scene rebuilds its process order as the band leaves the
        // list, keeping only the deleted bands that keep their latency.
        const juce::ScopedLock sl (structureLock());
        keepLatency.store (keptBefore || isLinearPhase());

        if (! keepLatency.load() && s != nullptr)
            s->removeFromProcessOrder (this);
    }

    if (MultiFXChainElement::moveToTrash (history))
        return true;

    // The trash refused the band: it goes on as before.
    keepLatency.store (keptBefore);
    if (s != nullptr)
        s->rebuildProcessOrder();
    return false;
}

void EQSceneBand::muteSoloChanged()
{
    refreshAudibility();

    if (auto* s = getScene())
        if (isAudible() && getOwnerList() == static_cast<List*> (s) && ! s->isInProcessOrder (this))
            s->rebuildProcessOrder();
}

void EQSceneBand::writeExtraXml (juce::XmlElement& element, int mode) const
{
    element.setAttribute ("bandPassDetector", detectorWanted ? 1 : 0);
    element.setAttribute ("externalsidechain", externalSideChain.load() ? 1 : 0);
    element.setAttribute ("sidechainsource", sideChainName);
    const_cast<EQSceneBand&> (*this).ratio.writeParameterXml (element, mode, {});
    // A band made without its factory is still read back as a band.
    element.setAttribute ("typename", factoryName);
}

void EQSceneBand::writeXmlContent (juce::XmlElement& element, int mode) const
{
    EQBand::writeXmlContent (element, mode);
}

void EQSceneBand::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    EQBand::readXmlContent (element, mode, history);

    if (element.hasAttribute ("bandPassDetector"))
        updateDetectorBand (element.getBoolAttribute ("bandPassDetector"));

    if (element.hasAttribute ("externalsidechain"))
        setExternalSideChain (element.getBoolAttribute ("externalsidechain"));

    if (element.hasAttribute ("sidechainsource"))
        setSideChainSource (element.getStringAttribute ("sidechainsource"));

    ratio.restoreFromParameterXml (element, mode, history, {});
}
} // namespace pallvenor
