/*
 * Drives equaliser plugins the way a host does: save and restore, prepare, play blocks, render
 * offline, nest in an effect chain, and run from several threads. Most latency checks send an
 * impulse through and require its peak at the very sample index the plugin reports, so a reported
 * number counts only if the audio agrees with it. The restore tests keep just the saved bytes, or
 * a second live instance, to show what identity and links depend on. Messages are pumped between
 * prepare and measurement except where the test is about reading the latency without that. The
 * thread tests mainly exercise lifetime and locking, and check little beyond progress counts.
 */
#include "common/TestSupport.h"
#include "eq/EQPluginSupport.h"
#include "scene/SceneTestSupport.h"
#include "chain/MultiFXChain.h"
#include "eq/EQInstanceList.h"
#include "eq/EQScenes.h"
#include "frame/PluginFrame.h"
#include "frame/Product.h"
#include "services/ModifierSeam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using namespace pallvenor;

namespace
{
constexpr double rate = 48000.0;

using Plugin = test::EQPlugin;
using test::addPeak;
using test::impulseThrough;
using test::noise;
using test::peakPosition;
} // namespace

//==============================================================================
TEST (EQScenesHost, TheWholeStateKeepsOptionsBandsAndTheParentLink)
{
    // Declared outside the inner scope so the bytes outlive both plugins. The saved instances are
    // destroyed before anything is restored, which leaves their identities free to be taken again.
    juce::MemoryBlock parentState, childState;
    {
        Plugin parent, child;
        auto& eq = child.eq();
        eq.setParent (&parent.eq());
        eq.setName ("Vocal");
        eq.setColour (juce::Colour (0xff336699));
        eq.getGainQInteractionOption().setValue (1.25);
        eq.getDotScaleOption().setValue (0.75);
        eq.getGridContrastOption().setValue (0.6);
        eq.getReferenceGroupOption().setValue (5.0);
        eq.getShowPopUpsOption().setValue (1.0);
        eq.getLockOption().setValue (1.0);
        eq.getFilter().setOrder (12.0);
        eq.getScene().getGainParameter().setValue (-3.0);
        // The ratio parameter holds an exponent: 1.0 here is read back as getRatioExponent() == 1,
        // and the 2.0 of the offline oversampler as 2.
        eq.getRealtimeOversampler().getRatioParameter().setValue (1.0);
        eq.getOfflineOversampler().getSyncParameter().setValue (0.0);
        eq.getOfflineOversampler().getRatioParameter().setValue (2.0);
        eq.getWetParameter().setValue (0.5);
        // The third argument chooses linear phase. One band gets false and the other true, so the
        // restored scene must count exactly one linear band.
        addPeak (eq, 0.4, false, 0.3);
        addPeak (eq, 0.2, true, 0.6);
        ASSERT_EQ (eq.getScene().getNumItems(), 2);
        // Set after the bands: new bands would take it as their default.
        eq.getLinearPhaseOption().setValue (1.0);
        // Both states are taken while parent and child are alive, so the link still has a live
        // target when the child is written.
        parentState = parent.state();
        childState = child.state();
    }

    // A new session: the parent comes back first, then the child names it again.
    Plugin parent, child;
    parent.restore (parentState);
    child.restore (childState);
    auto& eq = child.eq();

    // The expected pointer belongs to the new parent, made after the saved one was destroyed. The
    // link therefore has to be resolved again during the restore, which is why the parent is
    // restored before the child.
    EXPECT_EQ (eq.getParentScenes(), &parent.eq());
    EXPECT_TRUE (eq.isDescendantOf (&parent.eq()));
    EXPECT_EQ (eq.getName(), "Vocal");
    EXPECT_EQ (eq.getColour(), juce::Colour (0xff336699));
    EXPECT_EQ (eq.getLinearPhaseOption().getValue(), 1.0);
    EXPECT_DOUBLE_EQ (eq.getGainQInteractionOption().getValue(), 1.25);
    EXPECT_DOUBLE_EQ (eq.getDotScaleOption().getValue(), 0.75);
    EXPECT_DOUBLE_EQ (eq.getGridContrastOption().getValue(), 0.6);
    EXPECT_EQ (eq.getReferenceGroupOption().getValue(), 5.0);
    EXPECT_EQ (eq.getShowPopUpsOption().getValue(), 1.0);
    EXPECT_EQ (eq.getLockOption().getValue(), 1.0);
    EXPECT_EQ (eq.getFilter().getOrder(), 12);
    EXPECT_DOUBLE_EQ (eq.getScene().getGainParameter().getValue(), -3.0);
    EXPECT_EQ (eq.getRealtimeOversampler().getRatioExponent(), 1);
    EXPECT_EQ (eq.getOfflineOversampler().getSyncParameter().getValue(), 0.0);
    EXPECT_EQ (eq.getOfflineOversampler().getRatioExponent(), 2);
    EXPECT_DOUBLE_EQ (eq.getWetParameter().getValue(), 0.5);
    ASSERT_EQ (eq.getScene().getNumItems(), 2);
    int linear = 0;
    // Counting linear bands checks the phase mode of the bands without depending on the order in
    // which they come back. It also shows that the linear phase option, saved as 1.0, does not
    // spread to the band that was saved without it.
    for (auto* band : eq.getScene().getTypedItems())
        linear += band->isLinearPhase() ? 1 : 0;
    EXPECT_EQ (linear, 1);

    // Saved again and restored, nothing moves.
    const auto again = child.state();
    // The child is still alive here, so this instance is a second copy of the same state. The
    // parent link and the bands must come through even though the stored identity is already in
    // use.
    Plugin third;
    third.restore (again);
    EXPECT_EQ (third.eq().getParentScenes(), &parent.eq());
    EXPECT_EQ (third.eq().getScene().getNumItems(), 2);
}

TEST (EQScenesHost, OneStateRestoredIntoTwoInstancesGivesThemDistinctIds)
{
    juce::MemoryBlock chunk;
    juce::Uuid storedId;
    {
        Plugin original;
        // The id is copied out because the original dies at the end of this scope. Were it still
        // alive, the first restored instance could not take the stored identity.
        storedId = original.eq().getId();
        addPeak (original.eq(), 0.3, false);
        chunk = original.state();
    }

    Plugin a, b;
    // The order matters: the first instance to restore finds the id free and keeps it, the second
    // finds it taken and must end up with another one.
    a.restore (chunk);
    b.restore (chunk);
    EXPECT_EQ (a.eq().getId(), storedId) << "the first restored takes the stored identity";
    EXPECT_NE (b.eq().getId(), a.eq().getId());
    EXPECT_FALSE (b.eq().getId().isNull());
    // Getting a new identity must not cost the second instance its content.
    EXPECT_EQ (b.eq().getScene().getNumItems(), 1);

    auto* registry = EQInstanceList::getInstanceWithoutCreating();
    ASSERT_NE (registry, nullptr);
    // Each id must lead back to its own instance. If both shared one id, a single lookup result
    // could not equal two different pointers.
    EXPECT_EQ (registry->findById (a.eq().getId()), static_cast<EQInstance*> (&a.eq()));
    EXPECT_EQ (registry->findById (b.eq().getId()), static_cast<EQInstance*> (&b.eq()));
}

TEST (EQScenesHost, HostileWholeStatesKeepTheCurrentState)
{
    Plugin plugin;
    auto& eq = plugin.eq();
    eq.getDotScaleOption().setValue (0.4);
    addPeak (eq, 0.3, false);
    // The id, the dot scale and the band count are the reference values. They are compared after
    // every rejected chunk, on the same plugin, so damage left by one chunk would also show in the
    // following rounds.
    const auto id = eq.getId();
    const auto good = plugin.state();

    std::vector<juce::MemoryBlock> bad;
    bad.emplace_back (good.getData(), good.getSize() / 2);                // truncated
    bad.emplace_back (juce::String ("<Other/>").toRawUTF8(), 8);          // not a state at all
    juce::MemoryBlock flipped (good);
    // The first eight bytes stay as saved and the damage starts after them, at offsets 8, 15, 22
    // and so on. XOR with a nonzero value changes every byte it touches, so no step is without
    // effect.
    for (size_t i = 8; i < flipped.getSize(); i += 7)
        static_cast<char*> (flipped.getData())[i] ^= 0x5a;
    bad.push_back (flipped);

    for (auto& chunk : bad)
    {
        plugin.restore (chunk);
        EXPECT_EQ (eq.getId(), id);
        EXPECT_EQ (eq.getDotScaleOption().getValue(), 0.4);
        EXPECT_EQ (eq.getScene().getNumItems(), 1);
    }
}

//==============================================================================
TEST (EQScenesHost, ReportedLatencyIsMeasuredAfterTheBlockSizeOrRateChangesBetweenPrepares)
{
    // ratio is the oversampling exponent. firstBlock and secondBlock go to the two prepares, and
    // blocks lists the sizes actually played after the second one; none of them exceeds
    // secondBlock.
    struct Case { int ratio; int firstBlock, secondBlock; std::vector<int> blocks; double secondRate; };

    // The first four cases keep the rate and vary the block sizes, two of them with uneven blocks
    // such as 100, 37, 1, 64. The last three change the rate, the first of these with the block
    // size left at 256.
    for (const auto& c : { Case { 0, 512, 64, { 64 }, rate }, Case { 2, 64, 1024, { 1024 }, rate },
                           Case { 1, 256, 100, { 100, 37, 1, 64 }, rate }, Case { 2, 512, 512, { 5, 512, 300, 17 }, rate },
                           Case { 1, 256, 256, { 256 }, 44100.0 }, Case { 2, 128, 512, { 512 }, 96000.0 },
                           Case { 1, 256, 128, { 128 }, 192000.0 } })
    {
        Plugin plugin;
        auto& eq = plugin.eq();
        eq.getFilter().setOrder (10.0);
        eq.getRealtimeOversampler().getTypeParameter().setValue (oversampling::linearPhase);
        eq.getRealtimeOversampler().getRatioParameter().setValue ((double) c.ratio);
        // The band is linear phase, so there is a latency to measure, and its 0.0 leaves the
        // impulse unshaped, so the peak marks the delay itself.
        ASSERT_NE (addPeak (eq, 0.0, true), nullptr);

        plugin.frame->prepareToPlay (rate, c.firstBlock);
        test::pumpMessages (30);
        // Audio runs between the two prepares so that the second one meets used buffers, not fresh
        // ones. A latency or signal left over from the first setup would then move the peak.
        impulseThrough (*plugin.frame, 4096, { c.firstBlock });
        plugin.frame->prepareToPlay (c.secondRate, c.secondBlock);
        test::pumpMessages (30);

        const int reported = plugin.frame->getReportedLatency();
        EXPECT_EQ (reported, eq.getLatencySamples());
        // Without this a plugin that reports zero and delays nothing would pass the peak check
        // below.
        EXPECT_GT (reported, 0);
        // The run goes 8192 samples past the reported latency, so a peak that arrives too late is
        // still seen, at its wrong index, instead of being cut off.
        const auto out = impulseThrough (*plugin.frame, reported + 8192, c.blocks);
        EXPECT_EQ (peakPosition (out), reported) << "ratio " << c.ratio << " blocks " << c.firstBlock << " then " << c.secondBlock << " at " << c.secondRate;
    }
}

/** A host that reads the latency as soon as prepareToPlay returns, before any message is
    handled, compensates exactly the delay the first blocks deliver. */
TEST (EQScenesHost, TheLatencyReadRightAfterPrepareIsTheDelayOfTheFirstBlocks)
{
    // restored chooses whether the plugin under test is the one set up directly or a fresh one
    // that received its state.
    struct Case { int bands; int ratio; int block; bool restored; };

    for (auto c : { Case { 8, 0, 512, false }, Case { 8, 0, 128, true }, Case { 1, 2, 256, false },
                    Case { 0, 2, 256, false }, Case { 3, 1, 100, true }, Case { 2, 0, 64, false },
                    Case { 8, 0, 4096, true } })
    {
        SCOPED_TRACE ("bands " + std::to_string (c.bands) + " ratio " + std::to_string (c.ratio) + " block "
                      + std::to_string (c.block) + (c.restored ? " restored" : ""));
        Plugin made;
        auto& setUp = made.eq();
        setUp.getRealtimeOversampler().getTypeParameter().setValue (oversampling::linearPhase);
        setUp.getRealtimeOversampler().getRatioParameter().setValue ((double) c.ratio);
        // Bands are spread by a tenth each, from 0.1 for the first to 0.8 for the eighth, all with
        // a flat 0.0 so that the impulse keeps its height.
        for (int i = 0; i < c.bands; ++i)
            ASSERT_NE (addPeak (setUp, 0.0, true, 0.1 + 0.1 * i), nullptr);

        // A host restores a state into a fresh instance before activating it.
        Plugin restored;
        if (c.restored)
        {
            restored.restore (made.state());
            test::pumpMessages (10);
        }
        auto& plugin = c.restored ? restored : made;
        auto& eq = plugin.eq();

        plugin.frame->prepareToPlay (rate, c.block);
        // No message is pumped between prepareToPlay and this read. Adding a pump here would
        // remove the very condition being tested.
        const int reported = plugin.frame->getLatencySamples();
        EXPECT_EQ (reported, eq.getLatencySamples());
        if (c.bands > 0)
        {
            // The case without bands is left out of this check: it only has to report whatever
            // delay the impulse shows.
            EXPECT_GT (reported, 0);
        }
        // The tail grows with the block size, so large blocks get several rounds after the
        // latency. With blocks of 4096 it is 16384 + 8192 = 24576 samples.
        const auto out = impulseThrough (*plugin.frame, reported + 4 * c.block + 8192, { c.block });
        EXPECT_EQ (peakPosition (out), reported);
        // Without oversampling the peak must return at full height to within a thousandth. With
        // it, a tenth is allowed, since the trip through the resampling filters need not give back
        // a single sample exactly.
        EXPECT_NEAR (out[(size_t) reported], 1.0f, c.ratio > 0 ? 0.1f : 1e-3f);
    }
}

TEST (EQScenesHost, OfflineRenderingWithItsOwnOversamplingReportsItsMeasuredLatency)
{
    Plugin plugin;
    auto& eq = plugin.eq();
    eq.getFilter().setOrder (10.0);
    eq.getRealtimeOversampler().getTypeParameter().setValue (oversampling::linearPhase);
    eq.getRealtimeOversampler().getRatioParameter().setValue (0.0);
    auto& offline = eq.getOfflineOversampler();
    // With sync at 0 the offline oversampler follows its own settings: exponent 2 against 0 in
    // realtime. That difference is what makes the two latencies differ below.
    offline.getSyncParameter().setValue (0.0);
    offline.getTypeParameter().setValue (oversampling::linearPhase);
    offline.getRatioParameter().setValue (2.0);
    ASSERT_NE (addPeak (eq, 0.0, true), nullptr);

    plugin.frame->prepareToPlay (rate, 256);
    test::pumpMessages (30);
    const int realtime = plugin.frame->getReportedLatency();
    EXPECT_EQ (peakPosition (impulseThrough (*plugin.frame, realtime + 8192, { 256 })), realtime);

    // Switches the mode without preparing again, then compares the reported, internal and measured
    // latency. The mode stays switched after the call, so the order of the calls matters.
    auto measure = [&] (bool nonRealtime, const char* what)
    {
        plugin.frame->setNonRealtime (nonRealtime);
        test::pumpMessages (30);
        const int reported = plugin.frame->getReportedLatency();
        EXPECT_EQ (reported, eq.getLatencySamples()) << what;
        EXPECT_EQ (peakPosition (impulseThrough (*plugin.frame, reported + 8192, { 256 })), reported) << what;
        return reported;
    };

    const int rendering = measure (true, "offline");
    EXPECT_NE (rendering, realtime);

    // Dry alone comes out where the host expects the wet signal.
    eq.getDryParameter().setValue (1.0);
    eq.getWetParameter().setValue (0.0);
    // The dry path has to be delayed by the rendering latency too, or a dry and wet mix would comb
    // in the rendered file.
    EXPECT_EQ (peakPosition (impulseThrough (*plugin.frame, rendering + 8192, { 256 })), rendering);
    // Back to wet only, so that the measurements that follow see the processed signal again.
    eq.getDryParameter().setValue (0.0);
    eq.getWetParameter().setValue (1.0);
    EXPECT_EQ (measure (false, "back to realtime"), realtime);

    // The host prepares for the offline render with the switch already made.
    plugin.frame->setNonRealtime (true);
    plugin.frame->prepareToPlay (rate, 512);
    test::pumpMessages (30);
    const int prepared = plugin.frame->getReportedLatency();
    // The block size is now 512 instead of 256, yet the latency must equal the one reached by
    // switching modes while prepared.
    EXPECT_EQ (prepared, rendering);
    EXPECT_EQ (peakPosition (impulseThrough (*plugin.frame, prepared + 8192, { 512 })), prepared);
}

//==============================================================================
TEST (EQScenesHost, InsideAnEffectChainItEqualisesAndReportsItsLatency)
{
    MultiFXSubChain outer;
    auto* chained = new EQScenes();
    // The chain takes over the element here, which getOwner confirms. The test never deletes the
    // raw pointer and keeps it only to configure and query the element.
    ASSERT_TRUE (chained->moveToList (&outer.getChain(), -1, nullptr));
    ASSERT_EQ (chained->getOwner(), &outer.getChain());

    EQScenes alone;
    for (auto* eq : { chained, &alone })
    {
        eq->getFilter().setOrder (10.0);
        ASSERT_NE (addPeak (*eq, 0.5, false, 0.4), nullptr);
        ASSERT_NE (addPeak (*eq, 0.2, true, 0.7), nullptr);
        eq->getScene().getGainParameter().setValue (-6.0);
    }

    // The chained element is never prepared directly. Its latency can match the standalone one
    // only if the outer element passes the prepare on.
    outer.prepareToPlay (rate, 256);
    alone.prepareToPlay (rate, 256);
    test::pumpMessages (30);

    const int latency = alone.getLatencySamples();
    ASSERT_GT (latency, 0);
    EXPECT_EQ (chained->getLatencySamples(), latency);
    EXPECT_EQ (outer.getLatencySamples(), latency);

    // The same input comes out of the chain as out of the element on its own.
    const int total = latency + 4096;
    // The untouched input is kept beside the two copies because both are processed in place, and
    // the later comparison needs the original samples.
    const auto input = noise (2, total, 21);
    auto viaChain = input, viaElement = input;
    for (int start = 0; start < total; start += 256)
    {
        // The last block may be short. With a latency of 904 the total is 5000: nineteen full
        // blocks cover 4864 samples and the last one has 136.
        const int n = std::min (256, total - start);
        // These buffers refer to the memory of the large ones at offset start and own no samples,
        // so processing writes straight into viaChain and viaElement.
        juce::AudioBuffer<float> a (viaChain.getArrayOfWritePointers(), 2, start, n);
        juce::AudioBuffer<float> b (viaElement.getArrayOfWritePointers(), 2, start, n);
        outer.processBlockLocked (a);
        alone.processBlockLocked (b);
    }

    double energy = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < total; ++i)
        {
            ASSERT_NEAR (viaChain.getSample (ch, i), viaElement.getSample (ch, i), 1e-5f) << ch << " " << i;
            // Sums the absolute distance from the input delayed by the latency, with silence
            // expected before it. A chain that only delayed would come to about zero.
            energy += std::abs (viaChain.getSample (ch, i) - (i >= latency ? input.getSample (ch, i - latency) : 0.0f));
        }
    EXPECT_GT (energy, 10.0) << "the chain equalises, it does not only delay";

    // Dry through the outer element meets the chained EQ in phase.
    outer.getDryParameter().setValue (1.0);
    outer.getWetParameter().setValue (0.0);
    // The noise run left its last samples inside the delays. Preparing again clears the way for
    // the impulse, so that its peak is the only one to find.
    outer.prepareToPlay (rate, 256);
    juce::AudioBuffer<float> block (2, 256);
    std::vector<float> dryOut ((size_t) total);
    for (int start = 0; start < total; start += 256)
    {
        // The block still holds the previous output, so it is cleared each time; otherwise that
        // output would be fed back in. Only the very first sample of the run carries the impulse.
        block.clear();
        if (start == 0)
            block.setSample (0, 0, 1.0f), block.setSample (1, 0, 1.0f);
        outer.processBlockLocked (block);
        // Whole blocks are processed even at the end, so the second condition keeps the copy
        // inside dryOut.
        for (int i = 0; i < 256 && start + i < total; ++i)
            dryOut[(size_t) (start + i)] = block.getSample (0, i);
    }
    EXPECT_EQ (peakPosition (dryOut), latency);
}

//==============================================================================
TEST (EQScenesThreads, ASideChainSourceDiesAndChangesWhileAnotherInstanceReadsIt)
{
    EQScenes bass;
    auto* band = test::addSceneBand (bass.getScene(), 0, 1000.0, -12.0, 1.0, 0);
    ASSERT_NE (band, nullptr);
    band->getRatioParameter().setValue (1.0);
    band->getDetector().setThreshold (-30.0);
    band->updateDetectorBand (false);
    // The source is given by name, and no instance called "drums" exists yet. The bass has to
    // prepare with the name unresolved and pick up the source whenever one appears.
    band->setSideChainSource ("drums");
    bass.prepareToPlay (rate, 256);

    auto drums = std::make_unique<EQScenes>();
    drums->setName ("drums");
    drums->prepareToPlay (rate, 256);

    std::atomic<bool> stop { false };
    std::atomic<int> bassBlocks { 0 }, drumBlocks { 0 };
    // The drum thread reaches the instance only through this pointer. The unique_ptr itself is
    // touched by the test thread alone.
    std::atomic<EQScenes*> running { drums.get() };
    juce::CriticalSection drumsAlive; // the host never runs an instance it is deleting

    // This thread takes no lock, so a bass block can be in progress at the moment the drums are
    // destroyed or replaced. That overlap is the purpose of the test.
    std::thread bassAudio ([&]
    {
        auto block = noise (2, 256, 4);
        while (! stop.load())
        {
            bass.processBlockLocked (block);
            ++bassBlocks;
        }
    });

    std::thread drumAudio ([&]
    {
        auto block = noise (2, 256, 5);
        while (! stop.load())
        {
            // Held for the whole block, so a swap waits until the running block is finished, and
            // the pointer loaded below stays valid while it is used.
            const juce::ScopedLock sl (drumsAlive);
            if (auto* d = running.load())
            {
                d->processBlockLocked (block);
                ++drumBlocks;
            }
        }
    });

    for (int round = 0; round < 30; ++round)
    {
        // Lets the drums play between changes: round 10, for example, waits for more than 30
        // blocks. The limit keeps a stalled thread from hanging the test.
        test::pumpUntil ([&] { return drumBlocks.load() > round * 3; }, 2000);
        // Every third round changes the ratio of the living instance, alternating between
        // exponents 0 and 1 (rounds 0, 3, 6, 9). The other rounds replace the instance.
        if (round % 3 == 0)
        {
            // An instance at another rate, then back: the published ring is made anew.
            drums->getRealtimeOversampler().getRatioParameter().setValue ((double) (round % 2));
        }
        else
        {
            std::unique_ptr<EQScenes> gone;
            {
                const juce::ScopedLock sl (drumsAlive);
                // The pointer is cleared and the instance moved out under the lock, but it is
                // destroyed after the lock is released. The drum thread then sees null and skips
                // its block, while the bass thread runs on during the destruction.
                running = nullptr;
                gone = std::move (drums);
            }
            gone.reset(); // while the bass instance keeps asking for "drums"
            drums = std::make_unique<EQScenes>();
            drums->setName ("drums");
            // round % 3 is 1 or 2 here, which gives 256 or 384, never less than the 256 samples
            // the drum thread sends. The new instance is named and prepared before it is published
            // through running.
            drums->prepareToPlay (rate, 128 * (1 + round % 3));
            const juce::ScopedLock sl (drumsAlive);
            running = drums.get();
        }
        test::pumpMessages (2);
    }

    // Both threads must be joined before the test returns, since they use its locals and
    // destroying a joinable std::thread ends the program. For the same reason no ASSERT, which
    // returns early, stands between their start and this point.
    stop = true;
    bassAudio.join();
    drumAudio.join();
    EXPECT_GT (bassBlocks.load(), 10);
}

TEST (EQScenesThreads, AHostThreadPreparesWhileTheMessageThreadReadsStatesAndChangesTheOrder)
{
    EQScenes eq;
    eq.getFilter().setOrder (10.0);
    ASSERT_NE (addPeak (eq, 0.2, false), nullptr);
    ASSERT_NE (addPeak (eq, 0.0, true), nullptr);
    eq.prepareToPlay (rate, 256);
    juce::XmlElement state ("state");
    // Written before the host thread starts. Afterwards the element is only read, so the repeated
    // restores all begin from the same content.
    eq.writeXmlContent (state, readmode::hostState);

    std::atomic<bool> stop { false };
    std::atomic<int> prepares { 0 };

    // Hosts prepare on threads of their own; no block runs meanwhile, but the editor may edit.
    std::thread host ([&]
    {
        const int sizes[] = { 64, 512, 128, 1024 };
        while (! stop.load())
        {
            // Only this thread changes prepares, so both reads in the line agree. The calls cycle
            // through 48000/64, 44100/512, 48000/128 and 44100/1024, changing rate and size
            // together each time.
            eq.prepareToPlay (prepares.load() % 2 == 0 ? rate : 44100.0, sizes[prepares.load() % 4]);
            ++prepares;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    for (int round = 0; round < 40; ++round)
    {
        if (round % 2 == 0)
            eq.readXmlContent (state, readmode::preset, nullptr);
        // The order cycles through 10, 11 and 12, so the filter is asked to change size while the
        // other thread may be in the middle of a prepare.
        eq.getFilter().setOrder (10.0 + (double) (round % 3));
        test::pumpMessages (2);
    }

    // The rounds above may finish before the host thread has prepared often enough. Pumping here
    // instead of sleeping keeps the message loop served meanwhile.
    test::pumpUntil ([&] { return prepares.load() > 5; }, 5000);
    stop = true;
    host.join();
    EXPECT_GT (prepares.load(), 5);
}

TEST (EQScenesHost, InsideAnEffectChainTheSceneGainComesBeforeTheBandsAsAtTheRoot)
{
    // A band that cuts 12 dB at 1 kHz while its detector hears more than -30 dB: fed a -20 dB
    // sine through a scene gain of -20 dB it hears -40 dB and leaves the sine alone.
    auto dynamicCut = [] (EQScenes& eq)
    {
        auto* b = test::addSceneBand (eq.getScene(), 0, 1000.0, -12.0, 1.0, 0);
        b->getRatioParameter().setValue (1.0);
        b->getDetector().setThreshold (-30.0);
        b->getDetector().setAttack (0.2);
        b->getDetector().setRelease (0.5);
        b->updateDetectorBand (false);
        eq.getScene().getGainParameter().setValue (-20.0);
    };

    MultiFXSubChain outer;
    auto* chained = new EQScenes();
    ASSERT_TRUE (chained->moveToList (&outer.getChain(), -1, nullptr));
    EQScenes alone;
    dynamicCut (*chained);
    dynamicCut (alone);
    outer.prepareToPlay (rate, 256);
    alone.prepareToPlay (rate, 256);

    // Generic, so the same measurement takes the chain and the bare element. It returns the level
    // change in dB over the last part of one second of sine.
    auto levelThrough = [] (auto& element)
    {
        const int block = 256, total = 48000;
        juce::AudioBuffer<float> buffer (2, block);
        double inEnergy = 0, outEnergy = 0;
        for (int start = 0; start < total; start += block)
        {
            for (int i = 0; i < block; ++i)
            {
                // An amplitude of 0.1 is -20 dB. The phase runs on from start + i, so the sine is
                // continuous across block borders.
                const float x = (float) (0.1 * std::sin (test::twoPi * 1000.0 * (double) (start + i) / rate));
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
                // The input is summed before processing, which overwrites it. Blocks starting at
                // 40000 or later count, that is 31 blocks from 40192 on, by which time the
                // start-up and any earlier run have died away.
                if (start >= total - 8000)
                    inEnergy += (double) x * x;
            }
            element.processBlockLocked (buffer);
            if (start >= total - 8000)
                for (int i = 0; i < block; ++i)
                    outEnergy += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
        }
        return 10.0 * std::log10 (outEnergy / inEnergy);
    };

    const double atRoot = levelThrough (alone);
    // A result of -20 dB means the scene gain acted and the band did not. With the gain after the
    // bands, the detector would hear -20 dB, above its -30 dB threshold, and the cut would pull
    // the result towards -32 dB.
    EXPECT_NEAR (atRoot, -20.0, 0.1);
    EXPECT_NEAR (levelThrough (outer), atRoot, 0.1);

    // Dry through is the input after the scene gain there too.
    for (auto* eq : { chained, &alone })
    {
        eq->getDryParameter().setValue (1.0);
        eq->getWetParameter().setValue (0.0);
    }
    // A dry signal taken before the scene gain would read about 0 dB here.
    EXPECT_NEAR (levelThrough (alone), -20.0, 0.1);
    EXPECT_NEAR (levelThrough (outer), -20.0, 0.1);
}
