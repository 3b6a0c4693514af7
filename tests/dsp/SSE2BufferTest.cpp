/*
 * Checks the storage rules of the pair buffer, the lane order of a pair and the delay ring with
 * its block callback. Storage is followed by comparing data addresses, which shows whether memory
 * was kept, exchanged or given back.
 */
#include "dsp/SSE2Buffer.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace pallvenor;

TEST (SSE2Buffer, GrowsAlignedAndNeverShrinks)
{
    SSE2Buffer b;
    EXPECT_EQ (b.getSize(), 0);
    EXPECT_EQ (b.getCapacity(), 0);
    EXPECT_EQ (b.getData(), nullptr);

    b.setSize (7);
    ASSERT_NE (b.getData(), nullptr);
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (b.getData()) % 16, 0u);
    // Kept to prove that shrinking to 3 and returning to 7 reuses the same memory; only the step
    // to 8 exceeds the capacity.
    const auto* storage = b.getData();

    b.setSize (3);
    EXPECT_EQ (b.getSize(), 3);
    EXPECT_EQ (b.getCapacity(), 7);
    b.setSize (7);
    EXPECT_EQ (b.getData(), storage) << "growing back up to the capacity must not reallocate";
    b.setSize (8);
    EXPECT_EQ (b.getCapacity(), 8);
}

TEST (SSE2Buffer, LanesKeepRightInZeroAndLeftInOne)
{
    const pair p = makePair (1.0, 2.0);
    EXPECT_EQ (p[1], 1.0);
    EXPECT_EQ (p[0], 2.0);
    EXPECT_EQ (leftOf (p), 1.0);
    EXPECT_EQ (rightOf (p), 2.0);
}

TEST (SSE2Buffer, SwapExchangesStorage)
{
    // The different sizes show that the size travels with the storage.
    SSE2Buffer a (4), b (2);
    a[0] = makePair (1, 1);
    auto* ad = a.getData();
    a.swapWith (b);
    EXPECT_EQ (b.getData(), ad);
    EXPECT_EQ (b.getSize(), 4);
    EXPECT_EQ (a.getSize(), 2);
    EXPECT_EQ (b[0][0], 1.0);
}

TEST (SSE2Buffer, ReleaseGivesTheStorageBackAndTheBufferGrowsAgain)
{
    SSE2Buffer a (64);
    a.release();
    EXPECT_EQ (a.getSize(), 0);
    EXPECT_EQ (a.getCapacity(), 0);
    EXPECT_EQ (a.getData(), nullptr);
    a.setSize (8);
    a.clear();
    EXPECT_EQ (a.getCapacity(), 8);
    EXPECT_EQ (a[7][0], 0.0);

    DelaySS2E ring (5);
    // The ring is used once before release, so the position check does not just see a fresh ring.
    ring.delay (splat (1.0));
    ring.release();
    EXPECT_EQ (ring.getPosition(), 0);
    EXPECT_EQ (ring.getCapacity(), 0);
}

TEST (DelaySS2E, DelaysByItsLength)
{
    DelaySS2E d (3);
    double out[6];
    for (int i = 0; i < 6; ++i)
        out[i] = d.delay (splat (i + 1.0))[0];
    // The ring starts out silent, so the first three calls return zero and the fourth returns the
    // first input.
    const double expected[] = { 0, 0, 0, 1, 2, 3 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (out[i], expected[i]) << i;
}

TEST (DelaySS2E, BlockListenerCalledOncePerBlock)
{
    struct Counter : DelaySS2E::ConstantBlockListener
    {
        int calls = 0;
        int positions[4] {};
        // The position has already advanced, and wrapped, when the callback runs, so the second
        // block of four in a ring of eight reports 0.
        void blockReady (DelaySS2E& ring) override { positions[calls++] = ring.getPosition(); }
        int getBlockSize() const override { return 4; }
    } counter;

    DelaySS2E ring (8);
    for (int i = 0; i < 8; ++i)
        ring.push (splat (i), counter);
    ASSERT_EQ (counter.calls, 2);
    EXPECT_EQ (counter.positions[0], 4);
    EXPECT_EQ (counter.positions[1], 0);
    // The newest four pairs end just before position 0, so they start at index 4, which holds the
    // fifth value pushed, 4.0.
    EXPECT_EQ (ring.startOfNewest (4), 4);
    EXPECT_EQ (ring[ring.startOfNewest (4)][0], 4.0);
}
