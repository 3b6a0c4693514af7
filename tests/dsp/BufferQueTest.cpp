#include "dsp/BufferQue.h"
#include "dsp/SSE2Buffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace pallvenor;

namespace
{
// Block k holds (k, i) in its frame i: a reader can tell a whole block from a torn one.
void fill (SSE2Buffer& b, int n, double k)
{
    b.setSize (n);
    for (int i = 0; i < n; ++i)
        b[i] = makePair (k, (double) i);
}

bool publishBlock (BufferQue<SSE2Buffer>& queue, int n, double k)
{
    auto* b = queue.beginWrite();
    if (b == nullptr)
        return false;
    fill (*b, n, k);
    queue.publish();
    return true;
}

double blockNumber (const BufferQue<SSE2Buffer>& queue)
{
    const auto r = queue.getPublishedBuffer();
    return r ? leftOf ((*r)[0]) : -1.0;
}
} // namespace

TEST (BufferQue, ReadersSeeTheNewestBlockAndThePublisherNeverRefillsAPinnedOne)
{
    BufferQue<SSE2Buffer> queue;
    EXPECT_FALSE (queue.hasPublishedBuffer());
    EXPECT_FALSE (queue.getPublishedBuffer());

    queue.prepare (64);
    EXPECT_FALSE (queue.hasPublishedBuffer()) << "prepared, nothing published yet";

    ASSERT_TRUE (publishBlock (queue, 64, 1));
    ASSERT_TRUE (publishBlock (queue, 64, 2));
    EXPECT_TRUE (queue.hasPublishedBuffer());
    EXPECT_EQ (blockNumber (queue), 2.0);

    {
        // A reader holds block 2; the publisher moves on three times, around the pinned buffer.
        const auto held = queue.getPublishedBuffer();
        ASSERT_TRUE (held);
        const pair* heldFrames = held->getData();

        for (int k = 3; k <= 5; ++k)
        {
            auto* b = queue.beginWrite();
            ASSERT_NE (b, nullptr);
            EXPECT_NE (b, held.get());
            fill (*b, 64, k);
            queue.publish();
        }

        EXPECT_EQ (leftOf ((*held)[63]), 2.0);
        EXPECT_EQ (rightOf ((*held)[63]), 63.0);
        EXPECT_EQ (held->getData(), heldFrames);
        EXPECT_EQ (blockNumber (queue), 5.0);

        // With the head and every other buffer pinned there is nothing to fill: the block is
        // dropped and the head stays.
        const auto second = queue.getPublishedBuffer(); // block 5
        auto* third = queue.beginWrite();
        ASSERT_NE (third, nullptr);
        fill (*third, 64, 6);
        queue.publish();
        const auto pinnedSix = queue.getPublishedBuffer();
        auto* fourth = queue.beginWrite();
        ASSERT_NE (fourth, nullptr);
        fill (*fourth, 64, 7);
        queue.publish();
        const auto pinnedSeven = queue.getPublishedBuffer();
        EXPECT_EQ (queue.beginWrite(), nullptr);
        queue.publish(); // nothing to publish: a no-op
        EXPECT_EQ (blockNumber (queue), 7.0);
    }

    // Everything let go: the publisher has buffers again, with the room prepared, so filling
    // one allocates nothing.
    auto* b = queue.beginWrite();
    ASSERT_NE (b, nullptr);
    EXPECT_EQ (b->getCapacity(), 64);
    const pair* before = b->getData();
    fill (*b, 64, 8);
    EXPECT_EQ (b->getData(), before);
    queue.publish();
    EXPECT_EQ (blockNumber (queue), 8.0);

    queue.clear();
    EXPECT_FALSE (queue.hasPublishedBuffer());
    EXPECT_FALSE (queue.getPublishedBuffer());

    ASSERT_TRUE (publishBlock (queue, 16, 9));
    queue.prepare (128);
    EXPECT_FALSE (queue.hasPublishedBuffer()) << "a new preparation forgets what was published";

    ASSERT_TRUE (publishBlock (queue, 16, 10));
    queue.release();
    EXPECT_FALSE (queue.hasPublishedBuffer());
    auto* freed = queue.beginWrite();
    ASSERT_NE (freed, nullptr);
    EXPECT_EQ (freed->getCapacity(), 0);
}

TEST (BufferQue, ConcurrentReadersOnlyEverSeeWholeBlocksInOrder)
{
    // One publishing audio thread, three reading ones, and the message thread preparing the
    // queue anew now and then (the publisher paused, as the element's locks keep it).
    constexpr int n = 256;
    BufferQue<SSE2Buffer> queue;
    queue.prepare (n);

    std::atomic<bool> stop { false }, paused { false }, pauseWanted { false };
    std::atomic<int> torn { 0 }, backwards { 0 }, reads { 0 }, published { 0 };

    std::thread publisher ([&]
    {
        double k = 0;
        while (! stop.load())
        {
            if (pauseWanted.load())
            {
                paused = true;
                while (pauseWanted.load() && ! stop.load())
                    std::this_thread::yield();
                paused = false;
                continue;
            }

            if (publishBlock (queue, n, ++k))
                ++published;
        }
    });

    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back ([&]
        {
            double last = 0;
            while (! stop.load())
            {
                const auto block = queue.getPublishedBuffer();
                if (! block)
                {
                    last = 0; // emptied by a preparation: numbering goes on, but from anywhere
                    continue;
                }

                const double k = leftOf ((*block)[0]);
                if (block->getSize() != n)
                    ++torn;
                for (int i = 0; i < block->getSize(); ++i)
                    if (leftOf ((*block)[i]) != k || rightOf ((*block)[i]) != (double) i)
                    {
                        ++torn;
                        break;
                    }
                if (k < last)
                    ++backwards;
                last = k;
                ++reads;
            }
        });

    for (int round = 0; round < 20; ++round)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
        pauseWanted = true;
        while (! paused.load())
            std::this_thread::yield();
        queue.prepare (n + round % 3);
        pauseWanted = false;
    }

    stop = true;
    publisher.join();
    for (auto& t : readers)
        t.join();

    EXPECT_EQ (torn.load(), 0);
    EXPECT_EQ (backwards.load(), 0);
    EXPECT_GT (reads.load(), 0);
    EXPECT_GT (published.load(), 0);
}
