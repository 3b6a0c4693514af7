#include "common/TestSupport.h"
#include "eq/EQScenes.h"
#include "eq/EQScenesChildren.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

using namespace pallvenor;

namespace
{
constexpr double rate = 48000.0;
constexpr double twoPi = 6.283185307179586;

void setOrder (EQScenes& eq, int order)
{
    eq.getAnalyserSettings().getSettings().getOrderParameter().setValue ((double) order);
}

EQScenesInstanceReference& referenceTo (EQScenes& holder, EQScenes& target)
{
    holder.getReferences().reconcile();
    auto* reference = holder.getReferences().findReference (&target);
    EXPECT_NE (reference, nullptr);
    return *reference;
}

/** Frames of a sine on both channels, 0.5 high, with exactly bin periods per 2^order frames. */
void pushSine (EQScenes& eq, int bin, int order, int frames)
{
    juce::AudioBuffer<float> block (2, 256);
    const double f = bin * rate / (double) (1 << order);

    for (int start = 0; start < frames; start += 256)
    {
        for (int i = 0; i < 256; ++i)
        {
            const auto v = (float) (0.5 * std::sin (twoPi * f * (start + i) / rate));
            block.setSample (0, i, v);
            block.setSample (1, i, v);
        }
        eq.processBlockLocked (block);
    }
}

float magnitudeAt (const juce::AudioBuffer<float>& spectra, int channel, int bin)
{
    const int n = spectra.getNumSamples();
    const float re = spectra.getSample (channel, bin), im = spectra.getSample (channel, n / 2 + bin);
    return std::sqrt (re * re + im * im);
}
} // namespace

TEST (EQReferenceAnalysers, RenderersFollowTheTargetsTapsWithTheHoldersSettings)
{
    EQScenes holder, target;
    setOrder (holder, 10);
    setOrder (target, 8);
    holder.prepareToPlay (rate, 256);
    target.prepareToPlay (rate, 256);

    auto& reference = referenceTo (holder, target);
    ASSERT_NE (reference.getPreRenderer(), nullptr);
    ASSERT_NE (reference.getPostRenderer(), nullptr);
    EXPECT_EQ (reference.getPreRenderer()->getAnalyser(), &target.getPre().getAnalyser());
    EXPECT_EQ (reference.getPostRenderer()->getAnalyser(), &target.getPost().getAnalyser());

    auto& own = referenceTo (holder, holder);
    EXPECT_EQ (own.getPreRenderer()->getAnalyser(), &holder.getPre().getAnalyser());
    EXPECT_EQ (own.getPostRenderer()->getAnalyser(), &holder.getPost().getAnalyser());

    // The target's audio in the holder's FFT size: a sine on bin 16 of 1024 reads 0.25 there.
    pushSine (target, 16, 10, 2048);

    for (auto* renderer : { reference.getPreRenderer(), reference.getPostRenderer() })
    {
        const auto& spectra = renderer->getSpectra();
        ASSERT_EQ (spectra.getNumSamples(), 1024);
        EXPECT_NEAR (magnitudeAt (spectra, 0, 16), 0.25f, 1e-3f);
        EXPECT_NEAR (magnitudeAt (spectra, 0, 40), 0.0f, 1e-3f);
    }

    EXPECT_EQ (own.getPreRenderer()->getNumComputations(), 0) << "the holder heard nothing";

    // The analyser displays walk a copy of the active references: a disabled one is left out.
    EXPECT_EQ (holder.getReferences().getActiveReferences().size(), 2);
    own.setActive (false);
    const auto active = holder.getReferences().getActiveReferences();
    ASSERT_EQ (active.size(), 1);
    EXPECT_EQ (active[0], &reference);

    // A later change of the holder's order is followed; one of the target's is not.
    setOrder (holder, 12);
    setOrder (target, 6);
    pushSine (target, 64, 12, 4096);
    const auto& spectra = reference.getPreRenderer()->getSpectra();
    ASSERT_EQ (spectra.getNumSamples(), 4096);
    EXPECT_NEAR (magnitudeAt (spectra, 0, 64), 0.25f, 1e-3f);
}

TEST (EQReferenceAnalysers, RenderersLetGoOfAVanishedTargetAndFollowItsReplacement)
{
    EQScenes holder;
    auto target = std::make_unique<EQScenes>();
    auto& reference = referenceTo (holder, *target);
    const auto id = target->getId();
    const int listenersAlone = 1; // the target's reference to itself

    EXPECT_EQ (target->getPre().getAnalyser().getNumListeners(), listenersAlone + 1);

    target.reset();
    EXPECT_EQ (reference.getPreRenderer()->getAnalyser(), nullptr);
    EXPECT_EQ (reference.getPostRenderer()->getAnalyser(), nullptr);
    EXPECT_EQ (reference.getPreRenderer()->getSpectra().getNumSamples(), 0);
    EXPECT_EQ (reference.getCachedTarget(), nullptr);

    // A new instance that takes the id (a reopened project) is followed again.
    EQScenes replacement;
    ASSERT_FALSE (replacement.adoptStoredId (id.toString()));
    holder.getReferences().reconcile();
    ASSERT_EQ (holder.getReferences().findReference (id), &reference);
    EXPECT_EQ (reference.getPreRenderer()->getAnalyser(), &replacement.getPre().getAnalyser());
    EXPECT_EQ (reference.getPostRenderer()->getAnalyser(), &replacement.getPost().getAnalyser());

    // An instance that stops resolving (unregistered, another group) is let go of, and followed
    // again when it resolves once more.
    replacement.unregisterInstance();
    EXPECT_EQ (reference.getPreRenderer()->getAnalyser(), nullptr);
    replacement.registerInstance();
    holder.getReferences().reconcile();
    EXPECT_EQ (reference.getPreRenderer()->getAnalyser(), &replacement.getPre().getAnalyser());
    replacement.getReferenceGroupOption().setValue (5.0);
    holder.getReferences().reconcile();
    EXPECT_EQ (reference.getPostRenderer()->getAnalyser(), nullptr);
    replacement.getReferenceGroupOption().setValue (holder.getReferenceGroupOption().getValue());
    holder.getReferences().reconcile();
    EXPECT_EQ (reference.getPostRenderer()->getAnalyser(), &replacement.getPost().getAnalyser());

    // The holders going away leave the target's analysers with their own listeners only.
    replacement.getReferences().reconcile();
    const int listenersNow = replacement.getPost().getAnalyser().getNumListeners();
    {
        EQScenes other;
        referenceTo (other, replacement);
        EXPECT_EQ (replacement.getPost().getAnalyser().getNumListeners(), listenersNow + 1);
    }
    EXPECT_EQ (replacement.getPost().getAnalyser().getNumListeners(), listenersNow);
}

TEST (EQReferenceAnalysers, TargetsAndHoldersComeAndGoWhileAudioRuns)
{
    // The host's graph: the audio thread processes whatever it holds; removing an instance from
    // it and then destroying it on the message thread is what hosts do.
    std::mutex graphLock;
    std::vector<EQScenes*> graph;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };

    auto holder = std::make_unique<EQScenes>();
    auto target = std::make_unique<EQScenes>();
    holder->prepareToPlay (rate, 128);
    target->prepareToPlay (rate, 128);
    graph = { holder.get(), target.get() };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 128);
        juce::Random random (3);

        while (running.load())
        {
            const std::lock_guard<std::mutex> g (graphLock);

            for (auto* eq : graph)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 128; ++i)
                        block.setSample (c, i, random.nextFloat() - 0.5f);
                eq->processBlockLocked (block);
            }

            ++blocks;
        }
    });

    // Reads and handles messages until the audio thread has run wantedBlocks more blocks and
    // done holds: a fast audio thread says nothing of when the message thread gets to its part.
    auto readFor = [&] (EQScenesInstanceReference& reference, int wantedBlocks, const std::function<bool()>& done)
    {
        const int until = blocks.load() + wantedBlocks;
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;
        do
        {
            reference.getPreRenderer()->getSpectra();
            reference.getPostRenderer()->getSpectra();
            test::pumpMessages (1);
        } while ((blocks.load() < until || ! done()) && juce::Time::getMillisecondCounter() < deadline);
    };

    auto removeFromGraph = [&] (EQScenes* eq)
    {
        const std::lock_guard<std::mutex> g (graphLock);
        graph.erase (std::remove (graph.begin(), graph.end(), eq), graph.end());
    };

    auto* reference = &referenceTo (*holder, *target);
    const auto id = target->getId();
    readFor (*reference, 50, [&] { return reference->getPreRenderer()->getNumComputations() > 0
                                          && reference->getPostRenderer()->getNumComputations() > 0; });
    EXPECT_GT (reference->getPreRenderer()->getNumComputations(), 0);
    EXPECT_GT (reference->getPostRenderer()->getNumComputations(), 0);

    // The target leaves while the holder keeps playing and reading.
    removeFromGraph (target.get());
    target.reset();
    readFor (*reference, 50, [&] { return reference->getPreRenderer()->getAnalyser() == nullptr; });
    EXPECT_EQ (reference->getPreRenderer()->getAnalyser(), nullptr);

    // A replacement joins the graph and is followed.
    auto replacement = std::make_unique<EQScenes>();
    replacement->adoptStoredId (id.toString());
    replacement->prepareToPlay (rate, 128);
    {
        const std::lock_guard<std::mutex> g (graphLock);
        graph.push_back (replacement.get());
    }
    holder->getReferences().reconcile();
    const int before = reference->getPreRenderer()->getNumComputations();
    readFor (*reference, 50, [&] { return reference->getPreRenderer()->getNumComputations() > before; });
    EXPECT_GT (reference->getPreRenderer()->getNumComputations(), before);

    // The holder leaves while the replacement's audio keeps telling its renderers of new blocks.
    removeFromGraph (holder.get());
    holder.reset();
    const int until = blocks.load() + 50;
    while (blocks.load() < until)
        test::pumpMessages (1);

    running = false;
    audio.join();
    replacement->getReferences().reconcile();
    EXPECT_EQ (replacement->getPre().getAnalyser().getNumListeners(), 1);
}
