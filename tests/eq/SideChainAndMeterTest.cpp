#include "common/TestSupport.h"
#include "eq/EQInstanceList.h"
#include "eq/EQScenes.h"
#include "scene/SceneTestSupport.h"
#include "eq/Meter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

using namespace pallvenor;

namespace
{
constexpr double rate = 48000.0;

/** A block whose frame i reads (start + i) in the left and -(start + i) in the right channel. */
juce::AudioBuffer<float> ramp (int start, int count)
{
    juce::AudioBuffer<float> block (2, count);
    for (int i = 0; i < count; ++i)
    {
        block.setSample (0, i, (float) (start + i));
        block.setSample (1, i, (float) -(start + i));
    }
    return block;
}

EQSceneBand* sideChainedBand (EQScenes& owner, const juce::String& source)
{
    auto* band = test::addSceneBand (owner.getScene(), bandtype::peak, 1000.0, -12.0, 1.0, bandchannel::all);
    band->updateDetectorBand (false);
    band->setSideChainSource (source);
    return band;
}
} // namespace

TEST (SideChainAcrossInstances, AnInstancePublishesEachBlocksInputUntilItsRateChanges)
{
    EQScenes source;
    EXPECT_FALSE (source.hasPublishedBuffer());
    EXPECT_FALSE (source.getPublishedBuffer());
    source.prepareToPlay (rate, 64);
    EXPECT_FALSE (source.hasPublishedBuffer());
    EXPECT_EQ (source.getPublishedRate(), rate);

    for (int start : { 1, 65 })
    {
        auto block = ramp (start, 64);
        source.processBlockLocked (block);
        ASSERT_TRUE (source.hasPublishedBuffer());
        const auto published = source.getPublishedBuffer();
        ASSERT_TRUE (published);
        ASSERT_EQ (published->getSize(), 64);
        for (int i : { 0, 17, 63 })
        {
            EXPECT_EQ (leftOf ((*published)[i]), start + i);
            EXPECT_EQ (rightOf ((*published)[i]), -(start + i));
        }
    }

    // Another oversampling ratio is another rate: nothing stays published from before.
    source.getRealtimeOversampler().getRatioParameter().setValue (1.0);
    test::pumpMessages (2);
    EXPECT_EQ (source.getPublishedRate(), 2 * rate);
    EXPECT_FALSE (source.hasPublishedBuffer());
    auto block = ramp (1, 64);
    source.processBlockLocked (block);
    ASSERT_TRUE (source.hasPublishedBuffer());
    EXPECT_EQ (source.getPublishedBuffer()->getSize(), 128);
}

TEST (SideChainAcrossInstances, ABandFindsItsSourceByNameAndLosesItWhenTheNameGoes)
{
    EQScenes reader;
    auto* band = sideChainedBand (reader, "drums");
    EXPECT_EQ (band->getSideChainScenes(), nullptr);

    auto drums = std::make_unique<EQScenes>();
    drums->setName ("drums");
    EXPECT_EQ (band->getSideChainScenes(), drums.get()) << "found once it exists";
    EXPECT_TRUE (band->dependsOn (static_cast<EQInstance*> (drums.get())));
    EXPECT_FALSE (band->dependsOn (static_cast<EQInstance*> (&reader)));

    // Names are compared as typed; a renamed source is found under its new name only, as the
    // band's stored source name would find it after reloading.
    band->setSideChainSource ("Drums");
    EXPECT_EQ (band->getSideChainScenes(), nullptr);
    drums->setName ("Drums");
    EXPECT_EQ (band->getSideChainScenes(), drums.get());
    band->setSideChainSource ("drums");
    EXPECT_EQ (band->getSideChainScenes(), nullptr);
    band->setSideChainSource ("Drums");

    drums.reset();
    EXPECT_EQ (band->getSideChainScenes(), nullptr);
    EXPECT_FALSE (band->dependsOn (nullptr));

    band->setSideChainSource ({});
    EXPECT_EQ (band->getSideChainScenes(), nullptr);
}

TEST (SideChainAcrossInstances, ABandCopiesTheSourcesBlockOnlyAtItsOwnRate)
{
    EQScenes drums;
    drums.setName ("drums");
    EQScenes reader;
    auto* band = sideChainedBand (reader, "drums");
    drums.prepareToPlay (rate, 64);
    reader.prepareToPlay (rate, 64);

    SSE2Buffer out (64);
    out[0] = splat (7.0);
    EXPECT_EQ (band->readPublishedSideChain (out.getData(), 64), 0) << "nothing published yet";
    EXPECT_EQ (leftOf (out[0]), 7.0);

    auto block = ramp (1, 48);
    drums.processBlockLocked (block);
    EXPECT_EQ (band->readPublishedSideChain (out.getData(), 64), 48) << "as many frames as were published";
    EXPECT_EQ (leftOf (out[47]), 48.0);
    EXPECT_EQ (band->readPublishedSideChain (out.getData(), 16), 16);
    EXPECT_EQ (rightOf (out[15]), -16.0);

    // The reader's own instance is no side chain, and a source at another rate is refused.
    band->setSideChainSource (reader.getName());
    auto own = ramp (1, 64);
    reader.processBlockLocked (own);
    ASSERT_TRUE (reader.hasPublishedBuffer());
    EXPECT_EQ (band->readPublishedSideChain (out.getData(), 64), 0);

    band->setSideChainSource ("drums");
    drums.getRealtimeOversampler().getRatioParameter().setValue (1.0);
    test::pumpMessages (2);
    drums.processBlockLocked (block);
    ASSERT_TRUE (drums.hasPublishedBuffer());
    EXPECT_EQ (band->readPublishedSideChain (out.getData(), 64), 0);
}

TEST (SideChainAcrossInstances, SourceGoingAwayMidBlockIsSafe)
{
    // The reader's audio thread keeps reading while the source instance is made, fed by its own
    // audio thread and destroyed on this (the message) thread, over and over.
    EQScenes reader;
    auto* band = sideChainedBand (reader, "Source");
    reader.prepareToPlay (rate, 256);
    std::atomic<bool> stop { false };
    std::atomic<int> copies { 0 };

    std::thread readerThread ([&]
    {
        SSE2Buffer out (256);

        while (! stop.load())
        {
            if (band->readPublishedSideChain (out.getData(), 256) == 256)
            {
                // Every copied block is one whole published ramp.
                const double first = leftOf (out[0]);

                for (int i = 1; i < 256; ++i)
                    if (leftOf (out[i]) != first + i)
                    {
                        ADD_FAILURE() << "torn block";
                        break;
                    }

                ++copies;
            }
        }
    });

    for (int round = 0; round < 30; ++round)
    {
        auto source = std::make_unique<EQScenes>();
        source->setName ("Source");
        source->prepareToPlay (rate, 256);
        std::atomic<bool> ownerStop { false };

        std::thread ownerAudio ([&]
        {
            int start = 0;

            while (! ownerStop.load())
            {
                auto block = ramp (start % 100000, 256);
                source->processBlockLocked (block);
                start += 256;
            }
        });

        // At least one whole block copied per round, however loaded the machine is.
        const int copiesBefore = copies.load();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (2);
        std::this_thread::sleep_for (std::chrono::milliseconds (3));
        while (copies.load() == copiesBefore && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        // Lookups and renames on the message thread race with the reader too.
        EXPECT_EQ (band->getSideChainScenes(), source.get());
        source->setName ("Source");
        ownerStop = true;
        ownerAudio.join();
        source.reset();
    }

    stop = true;
    readerThread.join();
    EXPECT_GT (copies.load(), 0);
}

//==============================================================================
TEST (Meter, FollowsPeaksPerChannelAndFallsWithItsTimeStep)
{
    Meter meter;
    SSE2Buffer block (4);
    block[0] = makePair (0.25, -0.5);
    block[1] = makePair (-0.75, 0.1);
    block[2] = makePair (0.0, std::numeric_limits<double>::quiet_NaN());
    block[3] = makePair (std::numeric_limits<double>::infinity(), 0.0);

    meter.processSamples (block);
    EXPECT_EQ (meter.getPeak (0), 0.0) << "a meter no display shows does nothing";

    meter.addDisplay();
    meter.setTimeStep (1.0e-9); // no visible fall within the block
    meter.processSamples (block);
    EXPECT_NEAR (meter.getPeak (0), 0.75, 1e-6);
    EXPECT_NEAR (meter.getPeak (1), 0.5, 1e-6);

    // A quiet block of n pairs lowers the peak by n steps: full scale per second.
    const double step = 1.0 / 96000.0;
    meter.setTimeStep (step);
    meter.setTimeStep (-1.0);
    meter.setTimeStep (std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (meter.getTimeStep(), step);

    SSE2Buffer quiet (9600);
    const double before = meter.getPeak (0);
    meter.processSamples (quiet);
    EXPECT_NEAR (meter.getPeak (0), before - 9600 * step, 1e-9);
    EXPECT_TRUE (std::isfinite (meter.getPeak (1)));

    meter.reset();
    EXPECT_EQ (meter.getPeak (0), 0.0);
}
