/*
 * Runs an EQ scene: an input saturation stage, the bands, an output saturation stage and a
 * separate output band, in that order for each block. The audio side walks processArray rather
 * than the band list; rebuildProcessOrder() fills that array with the audible bands. The scene
 * lock guards it, so process() and changes to the order exclude each other. In a run of
 * linear-phase bands only the first keeps its filter active, which regroupLinearPhaseBands()
 * settles, and DeferredRegroup folds many such requests into one. New bands come from
 * createItem(), which prefers the pool to the factory.
 */
#include "eq/EQScene.h"

#include "dsp/BiquadCascade.h"
#include "eq/EQEditors.h"
#include "object/Translate.h"
#include "object/VEXOHistory.h"
#include "object/XmlHelpers.h"
#include "services/ModifierSeam.h"

#include <cmath>

namespace pallvenor
{
namespace
{
bool isBandElement (const juce::XmlElement& e)
{
    // Both must match: an element with the band's tag but another typename is not a band.
    return e.getTagName() == EQSceneBand::getStaticXmlTypeName()
        && e.getStringAttribute ("typename") == EQSceneBand::factoryName;
}
} // namespace

// The first matching child without a typename wins at once; failing that, the last matching child
// that has one is taken, and null means no match. Bands are left out even when their tag equals
// the stage's. With children typed, untyped, typed, the second is returned.
juce::XmlElement* SaturationStage::findXmlChild (const juce::XmlElement& parent) const
{
    const auto tag = getXmlTagName();
    juce::XmlElement* last = nullptr;

    for (auto* child : parent.getChildIterator())
        if (child->getTagName() == tag && ! isBandElement (*child))
        {
            if (! child->hasAttribute ("typename"))
                return child;
            last = child;
        }

    return last;
}

//==============================================================================
XmlAbleFactoryProduct* EQbandFactory::create (const juce::XmlElement* xml)
{
    auto* band = new EQBand();
    // No element means the band is not being read from a state, so the user is asked for its type.
    // Callers that want no menu pass any element, as addBand() does.
    if (xml == nullptr)
        band->getTypeParameter().showOptionsMenu();
    return band;
}

XmlAbleFactoryProduct* EQSceneBandFactory::create (const juce::XmlElement* xml)
{
    auto* band = new EQSceneBand (true);
    if (xml == nullptr)
        band->getTypeParameter().showOptionsMenu();
    return band;
}

GainScaleParameter::GainScaleParameter() : DBParameter ("scale", 0.0, 48.0, 15.0)
{
    additive = true;
    offsetIsAdded = true;
}

//==============================================================================
EQScene::EQScene (EQSceneOwner* sceneOwner) : AudioItem ("scene"), owner (sceneOwner)
{
    setName ("scene");

    if (auto* texts = Translate::getInstance())
    {
        proc.setHelpText (texts->translateNumber ("Pallvenor", 0));
        view.setHelpText (texts->translateNumber ("Pallvenor", 1));
        listen.setHelpText (texts->translateNumber ("Pallvenor", 2));
        scale.setHelpText (texts->translateNumber ("Pallvenor", 3));
        gain.setHelpText (texts->translateNumber ("Pallvenor", 4));
        view.getRadioModeParameter().setHelpText (texts->translate ("Pallvenor", "radioView"));
        view.getFollowMasterParameter().setHelpText (texts->translate ("Pallvenor", "listenFollow"));
        listen.getFollowMasterParameter().setHelpText (texts->translate ("Pallvenor", "viewFollow"));
    }

    scaleQ.setAuxiliaryValue (0.0);

    // Each is made the partner of the other, so the link works in both directions.
    listen.addPartner (&view);
    view.addPartner (&listen);
    if (auto* all = listen.getSwitch ("all"))
        all->setValue (1.0);

    drive.setIconName ("saturation");
    saturation.setIconName ("saturationBypass");
    bypassEq.setIconName ("bypassCurve");
    power.setIconName ("power");
    power.setLongName ("global enabled");
    scale.setIconName ("eqGain");
    scale.setRecalculator (this);
    scaleQ.setRecalculator (this);

    // The casts give the braced list a single element type, since the parameters are of different
    // classes.
    for (Parameter* p : { static_cast<Parameter*> (&drive), static_cast<Parameter*> (&saturation),
                          static_cast<Parameter*> (&bypassEq), static_cast<Parameter*> (&power),
                          static_cast<Parameter*> (&scale) })
        p->addParameterListener (this);

    // A band whose channel is switched off leaves its linear-phase run.
    juce::Array<Parameter*> procSwitches;
    proc.getParameters (procSwitches);
    for (auto* p : procSwitches)
        p->addParameterListener (this);

    inputStage = std::make_unique<SaturationStage> ("inputSaturation");
    outputStage = std::make_unique<SaturationStage> (juce::String());
    inputStage->getMixParameter().setIconName ("inputSaturation");
    outputStage->getMixParameter().setIconName ("outputSaturation");

    // The listener is run by hand so that the enabled flags fit the initial values before any
    // change arrives. Neither argument is the power parameter, so no process order is built while
    // outputBand is still missing.
    parameterChanged (&saturation, nullptr);
    parameterChanged (&bypassEq, nullptr);

    controls.add (&drive, &saturation, &bypassEq, &power, &scale,
                  &inputStage->getMixParameter(), &outputStage->getMixParameter());

    // Room for 64 bands up front lets rebuildProcessOrder() assign in place up to that number.
    processArray.reserve (64);

    // This band is never put in the band list; process() calls it directly at the end of each
    // block. It starts muted and out of view until enableOutputBand() is called.
    outputBand = std::make_unique<EQSceneBand> (true);
    outputBand->setType (bandtype::bandPass);
    outputBand->setScene (this);
    outputBand->setViewFlag (false);
    outputBand->setIsDetector (true);
    outputBand->setMuted (true);
    outputBand->refreshAudibility();
}

EQScene::~EQScene()
{
    // Cleared before any member goes, so a weak reference cannot reach a scene that is being taken
    // apart.
    EQScene::masterReference.clear();
    {
        const juce::ScopedLock sl (getLock());
        // process() holds the same lock for its whole block, so a block in progress ends before
        // this is set and before the bands are deleted.
        processCount = 0;
    }
    bandPool.deleteAllItemsNow();
    outputBand.reset();
    outputStage.reset();
    inputStage.reset();
    deleteAllItemsNow();
}

//==============================================================================
void EQScene::process (SSE2Buffer& pairs) noexcept
{
    // Held for the whole block: a band cannot leave the order, nor the order be replaced, while
    // its bands are running.
    const juce::ScopedLock sl (getLock());

    // stagesPrepared turns true only after both stages have been prepared, so a stage that has no
    // rate yet is not rendered.
    if (isPowered() && stagesPrepared && ! inputStage->isMuted())
        inputStage->render (pairs);

    // Neighbouring bands that run as plain biquads this block go through the frames together;
    // any other band runs on its own once the ones before it have filtered the block.
    CascadeStage run[maxBands];
    int runLength = 0;
    // Filters the block through the collected stages and empties the run. For settled bands A and
    // B, a full band C and a settled band D: A and B are collected, C flushes them and runs alone,
    // and D is flushed after the loop.
    auto flush = [&] {
        processCascade (run, runLength, pairs.getData(), pairs.getSize());
        runLength = 0;
    };

    for (int i = 0; i < processCount; ++i)
    {
        auto* band = processArray[(size_t) i];
        if (band->isDetector())
            continue;

        // A band that belongs to another scene does all its work in process(), so the bands
        // collected before it must have filtered the block first.
        if (band->getScene() != this)
        {
            flush();
            band->process (pairs);
            continue;
        }

        // This runs before the flush, so pairs may still lack the filtering of the collected
        // bands. Only finishBlock() is sure to see their result.
        const auto work = band->startBlock (pairs);

        if (work == EQSceneBand::BlockWork::settledBiquad)
        {
            // The array has maxBands entries, while the order can also hold deleted bands that
            // keep their latency, so a full run is worked off before the next write.
            if (runLength == maxBands)
                flush();
            run[runLength++] = band->settledStage (pairs.getSize());
            continue;
        }

        // The flush happens for every kind of work that is not a settled biquad, even where
        // finishBlock() is then not called.
        flush();

        if (work == EQSceneBand::BlockWork::full)
            band->finishBlock (pairs);
    }

    flush();

    if (isPowered() && stagesPrepared && ! outputStage->isMuted())
        outputStage->render (pairs);

    // Called after the output stage and regardless of power, so it is handed the finished signal
    // of the scene.
    outputBand->processInScene (*this, pairs);
}

void EQScene::reserveBandBuffers (int frames)
{
    // The lock is passed along for the buffer to use, and the size is at least 1, so a call with 0
    // frames still reserves something.
    for (auto& b : bandBuffers)
        b.reserve (std::max (1, frames), getLock());
}

void EQScene::prepareToPlay (double rate, int frames)
{
    // The larger of the two sizes is reserved, so a host that announces small blocks still gets
    // buffers for maximumBlockFrames.
    reserveBandBuffers (std::max (frames, maximumBlockFrames));
    {
        // Preparing and recalculating bands can each ask for a regroup. The requests are collected
        // and answered once, when this scope closes.
        const DeferredRegroup once (*this);
        TypedAudioItemList<EQSceneBand>::prepareToPlay (rate, frames);
        recalculateBands();
    }
    // Prepared for the scene's blocks, so their road never grows a buffer on the audio thread.
    inputStage->prepareToPlay (rate, frames);
    outputStage->prepareToPlay (rate, frames);
    {
        const juce::ScopedLock sl (getLock());
        // Set under the lock once both stages are ready; from the next block on, process() may
        // render them.
        stagesPrepared = true;
    }
    // With false, deleted bands that were kept only for their delay are dropped, because a new
    // preparation starts.
    rebuildProcessOrder (false);
    outputBand->prepareToPlay (rate, frames);
}

void EQScene::releaseResources()
{
    TypedAudioItemList<EQSceneBand>::releaseResources();
}

int EQScene::getLatencySamples() const
{
    const juce::ScopedLock sl (const_cast<EQScene&> (*this).getLock());
    // The bands run one after another, so their delays add up: 512, 0 and 256 samples give 768.
    int total = 0;
    for (int i = 0; i < processCount; ++i)
        total += processArray[(size_t) i]->getLatencySamples();
    return total;
}

//==============================================================================
void EQScene::notifyLatency()
{
    if (owner != nullptr)
        owner->sceneLatencyMayHaveChanged();
}

void EQScene::rebuildProcessOrder()
{
    rebuildProcessOrder (true);
}

// Builds the new order in a local vector and puts it in place under the lock. Without power the
// order becomes empty and no band runs.
void EQScene::rebuildProcessOrder (bool keepDeletedDelays)
{
    std::vector<EQSceneBand*> fresh;
    // Reserved before the lock is taken and large enough for all listed bands plus all current
    // entries, so the push_back calls below do not allocate while the audio thread may be waiting.
    fresh.reserve ((size_t) (getTypedItems().size() + processCount) + 64);

    const juce::ScopedLock sl (getLock());
    const auto& bands = getTypedItems();

    if (isPowered())
    {
        // A deleted band that keeps its latency goes on delaying (a pure delay, so anywhere in
        // the road) until the next rate; the band takes itself out before it is destroyed.
        if (keepDeletedDelays)
            for (int i = 0; i < processCount; ++i)
                if (auto* b = processArray[(size_t) i]; b->keepsLatency() && ! bands.contains (b))
                    fresh.push_back (b);

        // Collected from the end of the list: bands A, B and C, all audible, run as C, B, A.
        for (int i = bands.size(); --i >= 0;)
            if (bands.getUnchecked (i)->isAudible())
                fresh.push_back (bands.getUnchecked (i));
    }

    if (fresh.size() <= processArray.capacity())
    {
        processArray.assign (fresh.begin(), fresh.end()); // within capacity: no allocation
    }
    else
    {
        processArray.swap (fresh); // the old storage goes with fresh, after the lock
    }

    processCount = (int) processArray.size();
    // Both calls happen while the lock is still held, so the flag and the reported latency belong
    // to this very order.
    updateHostSideChainReaders();
    notifyLatency();
}

// The caller holds the lock. The result goes into an atomic flag, so it can be read without that
// lock.
void EQScene::updateHostSideChainReaders() noexcept
{
    // outputBand does not exist for part of the construction and destruction, hence the null test.
    bool read = outputBand != nullptr && outputBand->hasExternalSideChain();
    for (int i = 0; i < processCount && ! read; ++i)
        read = processArray[(size_t) i]->hasExternalSideChain();
    hostSideChainRead.store (read, std::memory_order_release);
}

void EQScene::refreshHostSideChainReaders()
{
    const juce::ScopedLock sl (getLock());
    updateHostSideChainReaders();
}

void EQScene::removeFromProcessOrder (EQSceneBand* band)
{
    const juce::ScopedLock sl (getLock());
    // Closes the gap and keeps the order of the rest: A, B, C without B becomes A, C with a count
    // of 2. A band that is not in the order changes nothing.
    auto end = std::remove (processArray.begin(), processArray.begin() + processCount, band);
    processCount = (int) (end - processArray.begin());
    processArray.resize ((size_t) processCount);
    updateHostSideChainReaders();
}

bool EQScene::isInProcessOrder (const EQSceneBand* band) const
{
    const juce::ScopedLock sl (const_cast<EQScene&> (*this).getLock());
    return std::find (processArray.begin(), processArray.begin() + processCount, band) != processArray.begin() + processCount;
}

juce::Array<EQSceneBand*> EQScene::getProcessOrder() const
{
    const juce::ScopedLock sl (const_cast<EQScene&> (*this).getLock());
    // The caller gets a copy, which later rebuilds do not alter.
    juce::Array<EQSceneBand*> out;
    for (int i = 0; i < processCount; ++i)
        out.add (processArray[(size_t) i]);
    return out;
}

void EQScene::recalculateBands()
{
    const auto& bands = getTypedItems();
    for (int i = bands.size(); --i >= 0;)
    {
        bands.getUnchecked (i)->recalculate (BiquadPeakEQCoeffs::Change::other);
        bands.getUnchecked (i)->sendChangeMessage();
    }
    // Sent after the last band is done, so listeners of the scene find all bands recalculated.
    sendChangeMessage();
}

EQScene::DeferredRegroup::~DeferredRegroup()
{
    // Scopes can nest, and only the outermost one acts, and only if a regroup was asked for. While
    // a state is read, an inserted band raises the count from 1 to 2; its scope takes it back to 1
    // without work, and the end of the read reaches 0 and regroups once.
    if (--scene.regroupDeferrals == 0 && scene.regroupPending)
    {
        scene.regroupLinearPhaseBands();
        // A band sized its rings before the regroup settled whether its filter runs.
        for (auto* band : scene.getTypedItems())
            band->sizeRings();
    }
}

// Splits the active bands into runs of linear-phase bands. In a run the first band's filter is on
// and the others are off. For L1, L2, M, L3, D, L4, where L is linear-phase, M neither
// linear-phase nor dynamic and D dynamic, L1 to L3 form one run, since M does not break it; D ends
// it, and L4 starts a new one.
void EQScene::regroupLinearPhaseBands()
{
    if (regroupDeferrals > 0)
    {
        regroupPending = true;
        return;
    }
    // Cleared before the work, so a scope that closes later does not repeat it.
    regroupPending = false;

    juce::Array<EQSceneBand*> run;

    auto close = [&]
    {
        if (run.isEmpty())
            return;

        auto& first = run.getReference (0)->getFilter();
        // The response is brought up to date before the filter is switched on, so it does not
        // start with an old one.
        first.updateResponse (*run.getFirst());
        if (! first.isActive())
            first.setActive (true);

        for (int i = 1; i < run.size(); ++i)
            if (run[i]->getFilter().isActive())
                run[i]->getFilter().setActive (false);

        // A filter switched on or off here delays the dry block by its own latency, or no longer.
        for (auto* band : run)
            band->sizeRings();

        run.clear();
    };

    for (auto* band : getTypedItems())
    {
        // An inactive band neither joins a run nor ends one.
        if (! band->isActive())
            continue;

        // Tested first, so a band that is both dynamic and linear-phase ends the run and is not
        // added to one.
        if (band->isDynamic())
            close();
        else if (band->isLinearPhase())
            run.add (band);
    }

    // Finishes the run that reaches the end of the list, which no dynamic band has closed.
    close();
}

void EQScene::refreshFilterOrders()
{
    if (owner == nullptr)
        return;

    {
        const DeferredRegroup once (*this);
        const int order = owner->getDftOrder(), ratioIndex = owner->getOversamplingRatioIndex();
        const auto& bands = getTypedItems();
        for (int i = bands.size(); --i >= 0;)
            bands.getUnchecked (i)->setFilterOrder (order, ratioIndex);
        outputBand->setFilterOrder (order, ratioIndex);
        // Inside the scope this only marks the regroup as wanted, so it takes place even if none
        // of the bands asked for it.
        regroupLinearPhaseBands();
    }
    const juce::ScopedLock sl (getLock());
    // The owner is told after the scope has closed, when the regroup has settled which filters are
    // active and so how long the bands delay.
    notifyLatency();
}

bool EQScene::usesLinearPhase (bool anyDynamic) const
{
    for (auto* b : getTypedItems())
        if ((b->isLinearPhase() && b->isDynamic()) || b->keepsLatency())
            if (anyDynamic || ! b->isDynamic())
                return true;
    return false;
}

bool EQScene::hasMinimumPhaseBand() const
{
    for (auto* b : getTypedItems())
        if (b->isAudible() && b->isMinimumPhase())
            return true;
    return false;
}

// The first switch found on decides, so mid and left together give 3. With none of the four on the
// answer is 0. addBand() uses the number as the channel of a new band.
int EQScene::getListenChannel() const
{
    if (listen.isOn ("mid")) return 3;
    if (listen.isOn ("side")) return 4;
    if (listen.isOn ("left")) return 1;
    if (listen.isOn ("right")) return 2;
    return 0;
}

// Maps a point of the unit square to a logarithmic frequency and a linear gain fraction. With a
// top of 20000 Hz and a ratio of 1000, x = 0 gives 20 Hz, x = 0.5 about 632 Hz and x = 1 gives
// 20000 Hz. y = 0 is the upper edge with fraction 1, y = 0.5 gives 0 and y = 1 gives -1.
double EQScene::positionToFrequency (double x, double y, double& frequency, double& gainFraction) const
{
    gainFraction = (0.5 - y) * 2.0;
    const double r = getFrequencyRatio();
    frequency = getTopFrequency() * std::pow (r, x) / r;
    return frequency;
}

double EQScene::gainToY (double dB) const
{
    const double r = getLevelRange();
    // With a range of 15 dB, +15 lies at 0, 0 at 0.5 and -15 at 1. A range of 0 puts every gain on
    // the centre line instead of dividing by zero.
    return r == 0.0 ? 0.5 : 0.5 - dB / (2.0 * r);
}

void EQScene::enableOutputBand()
{
    outputBand->setMuted (false);
    // Changing the mute flag is followed by a refresh here, as in the constructor, because this
    // band is not in the scene's list.
    outputBand->refreshAudibility();
    outputBand->setViewFlag (true);
}

void EQScene::disableOutputBand()
{
    outputBand->setMuted (true);
    outputBand->refreshAudibility();
    outputBand->setViewFlag (false);
}

//==============================================================================
EQSceneBand* EQScene::addBand (double position, double gainFraction, juce::UndoManager* history, int type)
{
    const auto keys = ModifierSeam::getCurrentModifiersRealtime();
    const bool shift = keys.isShiftDown(), ctrl = keys.isCtrlDown();

    if (getNumItems() >= maxBands)
        return nullptr;

    // The element holds no settings. It is there because the factories above open the type menu
    // when they are given null, and here the menu must wait until the band is listed.
    const juce::XmlElement notRead ("new");
    auto* band = createItem (&notRead);
    if (band == nullptr)
        return nullptr;

    {
        // A temporary band supplies the default values, so a band taken from the pool and a newly
        // made one start out alike.
        EQSceneBand fresh (true);
        band->XmlAble::copyFrom (fresh, history, readmode::preset);
    }

    band->getFrequencyParameter().setValue (position, history);

    const bool pass = type == bandtype::lowPass || type == bandtype::highPass;
    // Low-pass and high-pass bands get a fixed width. Others take the owner's default, or keep the
    // width they have when there is no owner.
    const double width = pass ? 0.15 : (owner != nullptr ? owner->getDefaultWidth() : band->getWidthValue());
    band->getWidthParameter().setValue (width, history);

    if (owner != nullptr)
    {
        band->getGainQInteractionParameter().setValue (owner->getDefaultGainQInteraction(), history);
        band->getBoostRatioParameter().setValue (owner->getDefaultBoostRatio(), history);
    }
    band->getGainParameter().setValue (gainFraction, history);

    const bool chooseOnCreate = owner != nullptr && owner->choosesTypeOnCreate();
    // If the owner lets users choose on creation, the menu opens for type -1 unless ctrl is down.
    // If not, ctrl opens it, even when a type was passed.
    const bool letUserChoose = (type == -1 && chooseOnCreate && ! ctrl) || (! chooseOnCreate && ctrl);

    if (! letUserChoose)
    {
        // Type -1 without a menu becomes 0, and 12 would become 10. The parameter is only set when
        // the type really differs.
        const int clamped = juce::jlimit (0, 10, type);
        if (clamped != band->getTypeIndex())
            band->getTypeParameter().setValue (clamped, history);
    }

    const bool linearByDefault = owner != nullptr && owner->defaultsToLinearPhase();
    // Shift reverses the default: with a linear-phase default it leaves the parameter alone,
    // without one it switches linear phase on.
    if (linearByDefault != shift)
        band->getLinearPhaseParameter().setValue (1.0, history);

    band->getChannelParameter().setValue (getListenChannel(), history);
    band->moveToList (this, -1, history);

    // Without an owner list after the move, the band still belongs to this method and has to be
    // deleted here.
    if (band->getOwnerList() == nullptr)
    {
        delete band;
        return nullptr;
    }

    // Asked once the band is in the list, so the choice reaches a band the history knows.
    if (letUserChoose)
        band->getTypeParameter().showOptionsMenu (history);

    return band;
}

//==============================================================================
EQSceneBand* EQScene::createItem (const juce::XmlElement* xml)
{
    EQSceneBand* band = nullptr;

    while (band == nullptr && bandPool.getNumItems() > 0)
    {
        auto* pooled = bandPool.getItem (0);
        // The band leaves the pool without a history, so undo cannot put it back there. An item of
        // another class is deleted and the next one tried.
        pooled->moveToList (nullptr, -1, nullptr);
        band = dynamic_cast<EQSceneBand*> (pooled);
        if (band == nullptr)
            delete pooled;
    }

    if (band != nullptr)
    {
        // Nothing of the band's earlier life reaches the new one.
        band->resetForReuse();
    }
    else
    {
        auto* product = bandFactory.createProduct (xml);
        band = dynamic_cast<EQSceneBand*> (product);
        if (band == nullptr)
        {
            // The product is deleted through its base pointer, because the failed cast left
            // nothing else that refers to it.
            delete product;
            return nullptr;
        }
    }

    band->setScene (this);
    auto& params = band->getParameterList();
    // A reused band may already list its channel parameter, and a second entry would be counted
    // twice by getNumParameters().
    if (params.indexOf (&band->getChannelParameter()) < 0)
        params.addParameter (&band->getChannelParameter());
    // Before the band reads anything, so stored connections find the graph they name.
    band->assign (modulation);
    return band;
}

void EQScene::SceneModulation::infoChanged()
{
    scene.getInputStage().assign (*this);
    scene.getOutputStage().assign (*this);

    const auto& bands = scene.getTypedItems();
    for (int i = bands.size(); --i >= 0;)
        bands.getUnchecked (i)->assign (*this);
}

void EQScene::deleteAllItems (juce::UndoManager* history)
{
    // The selection is emptied first, so it does not refer to bands that are about to be deleted.
    getSelection().deselectAll();
    // Only a VEXOHistory can take bands into the trash. With another history or none, or when the
    // trash refuses a band, the band is removed and deleted outright.
    const bool trashAvailable = dynamic_cast<VEXOHistory*> (history) != nullptr;

    // Runs backwards, so taking out one band does not shift the index of those still to come.
    for (int i = getNumItems(); --i >= 0;)
    {
        auto* band = getTypedItem (i);
        if (band == nullptr || ! band->canBeDeleted())
            continue; // a locked band stays

        if (! (trashAvailable && band->moveToTrash (history)))
        {
            removeItem (band);
            delete band;
        }
    }
}

bool EQScene::isItemElement (const juce::XmlElement& element) const
{
    return isBandElement (element);
}

void EQScene::itemInserted (EQSceneBand* band)
{
    const DeferredRegroup once (*this);
    band->setScene (this);
    band->setListedInScene (true);
    // A band that joins a scene already prepared catches up on rate and block size here. Before
    // that the rate is 0, and prepareToPlay() does it later.
    if (getSampleRate() > 0)
        band->sampleRateChanged (getSampleRate(), getBlockSize());

    // a stored list being read rebuilds once, when its set recomputes at the end
    if (! AudioItemList::getMuteSoloSet().isHoldingUpdates())
        rebuildProcessOrder();

    regroupLinearPhaseBands();
}

void EQScene::itemRemoved (EQSceneBand* band)
{
    band->setListedInScene (false);
    regroupLinearPhaseBands();
}

void EQScene::itemMoved (EQSceneBand*)
{
    // Moving a band changes both the order of processing and which linear-phase bands are
    // neighbours, so both are redone, with a single regroup at the end.
    const DeferredRegroup once (*this);
    rebuildProcessOrder();
    regroupLinearPhaseBands();
}

void EQScene::muteSoloChanged (const juce::Array<MuteSoloItem*>& changed)
{
    // The base class goes first, so its handling of the new verdicts is done before the rebuild
    // asks the bands whether they are audible.
    TypedAudioItemList<EQSceneBand>::muteSoloChanged (changed);
    rebuildProcessOrder();
    regroupLinearPhaseBands();
}

void EQScene::recalculate (Parameter*)
{
    // The constructor names the scene as recalculator of scale and scaleQ, and a change of either
    // concerns all bands.
    recalculateBands();
}

void EQScene::parameterChanged (Parameter* changed, juce::UndoManager*)
{
    // A channel switch can change which bands are active, so the linear-phase runs are formed
    // again before the owner is asked to look at the latency.
    for (int c = 0; c < ChannelSwitches::numChannels; ++c)
        if (changed == proc.getSwitch (c))
        {
            regroupLinearPhaseBands();
            notifyLatency();
            break;
        }

    if (changed == &power && power.getValue() == 1.0)
        rebuildProcessOrder();

    // With drive at 3, saturation at 0 and the power on, both controls are enabled; with drive at
    // 0 both are disabled.
    const bool saturationActive = saturation.getValue() == 0.0 && drive.getValue() != 0.0 && isPowered();
    saturation.setEnabled (saturationActive);
    drive.setEnabled (saturationActive);

    // A level range of 0 counts as inactive as well, even with the bypass off and the power on.
    const bool eqActive = bypassEq.getValue() == 0.0 && isPowered() && getLevelRange() != 0.0;
    bypassEq.setEnabled (eqActive);
    scale.setEnabled (eqActive);

    sendChangeMessage();
    changeTransporter.sendChangeMessage();
}

void EQScene::addGainScaleListener (juce::ChangeListener* listener)
{
    if (listener != nullptr)
        scale.addChangeListener (listener);
}

void EQScene::removeGainScaleListener (juce::ChangeListener* listener)
{
    scale.removeChangeListener (listener);
}

void EQScene::aboutToBeTrashed (juce::UndoManager* history)
{
    AudioItem::aboutToBeTrashed (history);
    // Works on a copy of the list, so a band that changes the list during the call does not
    // disturb the loop.
    const auto bands = getTypedItems();
    for (auto* band : bands)
        band->AudioItem::aboutToBeTrashed (history);
}

int EQScene::getNumParameters()
{
    int n = 0;
    for (auto* band : getTypedItems())
        n += band->getParameterList().getNumParameters();
    return n;
}

// Treats the parameters of all bands as one row. With bands of 10 and 12 parameters, index 13
// skips the first 10 and gives parameter 3 of the second band. Index 22 is past the end and gives
// null.
Parameter* EQScene::getParameter (int index)
{
    if (index < 0)
        return nullptr;

    for (auto* band : getTypedItems())
    {
        auto& list = band->getParameterList();
        if (index < list.getNumParameters())
            return list.getParameter (index);
        index -= list.getNumParameters();
    }

    return nullptr;
}

//==============================================================================
void EQScene::writeXmlContent (juce::XmlElement& element, int mode) const
{
    TypedAudioItemList<EQSceneBand>::writeXmlContent (element, mode);

    // The members are written through a non-const reference because this method is const; their
    // values are only read out.
    auto& self = const_cast<EQScene&> (*this);
    self.proc.writeXml (element, mode);
    self.view.writeXml (element, mode);
    self.listen.writeXml (element, mode);
    self.bypassEq.writeParameterXml (element, mode, {});
    self.saturation.writeParameterXml (element, mode, {});
    self.scale.writeParameterXml (element, mode, {});
    self.scaleQ.writeParameterXml (element, mode, {});
    inputStage->writeXml (element, mode);
    outputStage->writeXml (element, mode);
    self.gain.writeParameterXml (element, mode, {});
    self.power.writeParameterXml (element, mode, {});
    self.gaining.writeParameterXml (element, mode, {});
}

void EQScene::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    // Declared first, so the one regroup runs after the list's lock is released.
    const DeferredRegroup once (*this);
    {
    const juce::ScopedLock sl (getLock());
    TypedAudioItemList<EQSceneBand>::readXmlContent (element, mode, history);
    rebuildProcessOrder();

    // The scene's own settings are looked up by name among the children; without the band
    // elements, a state with many of them does not make each lookup walk them all.
    juce::XmlElement settings (element.getTagName());
    for (int i = 0; i < element.getNumAttributes(); ++i)
        settings.setAttribute (element.getAttributeName (i), element.getAttributeValue (i));
    for (auto* child : element.getChildIterator())
        if (! isItemElement (*child))
            settings.addChildElement (new juce::XmlElement (*child));

    inputStage->readXml (settings, mode, history);
    outputStage->readXml (settings, mode, history);

    if (inputStage->findXmlChild (settings) == nullptr)
    {
        // A state with a single stage element gives both stages its settings.
        const auto own = inputStage->getTypePrefix();
        // For one read the input stage takes the output stage's prefix, so it finds that stage's
        // element. Its own prefix is put back afterwards, so later reads and writes use the right
        // tag again.
        inputStage->setTypePrefix (outputStage->getTypePrefix());
        inputStage->readXml (settings, mode, history);
        inputStage->setTypePrefix (own);
    }

    bypassEq.restoreFromParameterXml (settings, mode, history, {});
    saturation.restoreFromParameterXml (settings, mode, history, {});
    scale.restoreFromParameterXml (settings, mode, history, {});
    scaleQ.restoreFromParameterXml (settings, mode, history, {});
    proc.readXml (settings, mode, history);
    view.readXml (settings, mode, history);
    listen.readXml (settings, mode, history);
    gain.restoreFromParameterXml (settings, mode, history, {});
    power.restoreFromParameterXml (settings, mode, history, {});
    gaining.restoreFromParameterXml (settings, mode, history, {});
    }
    // The scope at the top is still open, so this only records the request. The regroup itself
    // runs when the method returns.
    regroupLinearPhaseBands();
}

juce::Component* EQScene::createItemComponent()
{
    // The result is null when no maker for scene rows has been installed.
    return EQEditors::createSceneRow (*this);
}
} // namespace pallvenor
