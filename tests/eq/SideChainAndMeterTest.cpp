#include "common/TestSupport.h"
#include "eq/InstanceTestSupport.h"
#include "eq/Meter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

using namespace pallvenor;
using pallvenor::test::FakeInstance;

namespace
{
std::unique_ptr<SSE2Buffer> ramp (int start, int count)
{
    auto frames = std::make_unique<SSE2Buffer> (count);

    for (int i = 0; i < count; ++i)
        (*frames)[i] = makePair (start + i, -(start + i));

    return frames;
}

std::vector<double> lefts (const SSE2Buffer& frames)
{
    std::vector<double> result;

    for (int i = 0; i < frames.getSize(); ++i)
        result.push_back (leftOf (frames[i]));

    return result;
}

std::vector<double> lefts (const std::unique_ptr<SSE2Buffer>& frames) { return lefts (*frames); }
} // namespace

TEST (SideChainSource, KeepsTheNewestFramesAcrossTheRingsEnd)
{
    SideChainSource source;
    source.prepare (4, 48000.0); // a ring of eight frames

    int next = 0;

    for (int block = 0; block < 5; ++block)
    {
        const auto frames = ramp (next, 3);
        source.publish (frames->getData(), 3);
        next += 3;
    }

    SSE2Buffer out (5);
    ASSERT_TRUE (source.copyLatest (out.getData(), 5, 48000.0));
    EXPECT_EQ (lefts (out), lefts (ramp (next - 5, 5)));
    EXPECT_EQ (rightOf (out[0]), -(next - 5));

    // More than it holds, another rate, nothing to copy into: refused, destination untouched.
    SSE2Buffer untouched (9);
    untouched[0] = splat (7.0);
    EXPECT_FALSE (source.copyLatest (untouched.getData(), 9, 48000.0));
    EXPECT_FALSE (source.copyLatest (untouched.getData(), 4, 44100.0));
    EXPECT_FALSE (source.copyLatest (nullptr, 4, 48000.0));
    EXPECT_EQ (leftOf (untouched[0]), 7.0);

    // A block longer than the ring keeps its tail.
    const auto longBlock = ramp (100, 20);
    source.publish (longBlock->getData(), 20);
    ASSERT_TRUE (source.copyLatest (out.getData(), 5, 48000.0));
    EXPECT_EQ (lefts (out), lefts (ramp (115, 5)));

    source.release();
    EXPECT_FALSE (source.copyLatest (out.getData(), 1, 48000.0));
    source.publish (longBlock->getData(), 20);

    SideChainSource unprepared;
    unprepared.publish (longBlock->getData(), 20);
    EXPECT_FALSE (unprepared.copyLatest (out.getData(), 1, 48000.0));
    unprepared.prepare (8, std::numeric_limits<double>::quiet_NaN());
    unprepared.publish (longBlock->getData(), 8);
    EXPECT_FALSE (unprepared.copyLatest (out.getData(), 1, std::numeric_limits<double>::quiet_NaN()));
}

TEST (SideChainSource, AnUnreadSourceStopsPublishingAndHandsOutOnlyFreshFramesOnceReadAgain)
{
    SideChainSource source;
    source.prepare (256, 48000.0);
    SSE2Buffer out (256);

    // Read every block: published however long it runs.
    int next = 0;
    for (int pushed = 0; pushed <= 2 * SideChainSource::idleAfterFrames; pushed += 256, next += 256)
    {
        source.publish (ramp (next, 256)->getData(), 256);
        ASSERT_TRUE (source.copyLatest (out.getData(), 256, 48000.0)) << pushed;
    }
    EXPECT_EQ (lefts (out), lefts (ramp (next - 256, 256)));

    // Unread for longer than the limit: what it still holds is old, so the first ask is refused.
    const auto old = ramp (next, 256);
    for (int pushed = 0; pushed <= SideChainSource::idleAfterFrames + 256; pushed += 256)
        source.publish (old->getData(), 256);
    EXPECT_FALSE (source.copyLatest (out.getData(), 1, 48000.0));

    // The next block starts afresh: no frame of before it is handed out.
    source.publish (ramp (5000, 100)->getData(), 100);
    EXPECT_FALSE (source.copyLatest (out.getData(), 101, 48000.0));
    ASSERT_TRUE (source.copyLatest (out.getData(), 100, 48000.0));
    EXPECT_EQ (leftOf (out[0]), 5000.0);
    EXPECT_EQ (leftOf (out[99]), 5099.0);
}

TEST (SideChainAcrossInstances, ABandReadsAnotherInstancesInputByName)
{
    auto source = std::make_unique<FakeInstance>();
    FakeInstance reader;
    ASSERT_EQ (source->getName(), "EQ");
    ASSERT_EQ (reader.getName(), "EQ1");
    auto* registry = getEQInstanceList();

    source->getSideChainSource().prepare (64, 48000.0);
    const auto block = ramp (1, 64);
    source->getSideChainSource().publish (block->getData(), 64);

    SSE2Buffer out (64);
    ASSERT_TRUE (registry->readSideChain ("EQ", &reader, out.getData(), 64, 48000.0));
    EXPECT_EQ (lefts (out), lefts (block));

    EXPECT_FALSE (registry->readSideChain ("EQ1", &reader, out.getData(), 64, 48000.0)) << "its own input is no side chain";
    EXPECT_FALSE (registry->readSideChain ("eq", &reader, out.getData(), 64, 48000.0));
    EXPECT_FALSE (registry->readSideChain ("EQ", &reader, out.getData(), 64, 96000.0));

    // Renamed source: found under the new name only.
    source->setName ("Drums");
    EXPECT_FALSE (registry->readSideChain ("EQ", &reader, out.getData(), 64, 48000.0));
    EXPECT_TRUE (registry->readSideChain ("Drums", &reader, out.getData(), 64, 48000.0));

    source.reset();
    EXPECT_FALSE (registry->readSideChain ("Drums", &reader, out.getData(), 64, 48000.0));
}

TEST (SideChainAcrossInstances, SourceGoingAwayMidBlockIsSafe)
{
    // The reader's audio thread keeps reading while the source instance is made, fed by its own
    // audio thread and destroyed on this (the message) thread, over and over.
    FakeInstance reader ("Reader");
    auto* registry = getEQInstanceList();
    std::atomic<bool> stop { false };
    std::atomic<int> copies { 0 };

    std::thread readerThread ([&]
    {
        SSE2Buffer out (256);

        while (! stop.load())
        {
            if (registry->readSideChain ("Source", &reader, out.getData(), 256, 48000.0))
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

    for (int round = 0; round < 60; ++round)
    {
        auto source = std::make_unique<FakeInstance> ("Source");
        source->getSideChainSource().prepare (256, 48000.0);
        std::atomic<bool> ownerStop { false };

        std::thread ownerAudio ([&]
        {
            SSE2Buffer block (256);
            double start = 0;

            while (! ownerStop.load())
            {
                for (int i = 0; i < 256; ++i)
                    block[i] = makePair (start + i, 0);

                source->getSideChainSource().publish (block.getData(), 256);
                start += 256;
            }
        });

        std::this_thread::sleep_for (std::chrono::milliseconds (2));
        // Lookups and renames on the message thread race with the reader too.
        EXPECT_EQ (registry->findByName ("Source"), source.get());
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
    EXPECT_EQ (meter.getPeak (0), 0.0) << "an inactive meter does nothing";

    meter.setActive (true);
    meter.setTimeStep (1.0e-9); // no visible fall within the block
    meter.processSamples (block);
    EXPECT_NEAR (meter.getPeak (0), 0.75, 1e-6);
    EXPECT_NEAR (meter.getPeak (1), 0.5, 1e-6);

    // A quiet block of n pairs lowers the peak by exp(-n * step / release).
    const double step = 1.0 / 96000.0;
    meter.setTimeStep (step);
    meter.setTimeStep (-1.0);
    meter.setTimeStep (std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (meter.getTimeStep(), step);

    SSE2Buffer quiet (9600);
    const double before = meter.getPeak (0);
    meter.processSamples (quiet);
    EXPECT_NEAR (meter.getPeak (0), before * std::exp (-9600 * step / Meter::releaseSeconds), 1e-9);
    EXPECT_TRUE (std::isfinite (meter.getPeak (1)));

    meter.reset();
    EXPECT_EQ (meter.getPeak (0), 0.0);
}
