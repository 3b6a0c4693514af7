#include "dsp/SeqLocked.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

using namespace pallvenor;

namespace
{
struct Words
{
    std::uint64_t w[6] {};
};

Words allOf (std::uint64_t v)
{
    Words x;
    for (auto& w : x.w)
        w = v;
    return x;
}
} // namespace

/** A reader that keeps its copy is handed the value once, and again only after a store. */
TEST (SeqLocked, ANewerLoadCopiesOnlyWhatChanged)
{
    SeqLocked<Words> published (allOf (3));
    std::uint32_t seen = SeqLocked<Words>::noneSeen;
    Words copy;

    ASSERT_TRUE (published.tryLoadNewer (copy, seen));
    EXPECT_EQ (copy.w[5], 3u);

    copy.w[0] = 99; // not the published value: a copy would overwrite it
    ASSERT_TRUE (published.tryLoadNewer (copy, seen));
    EXPECT_EQ (copy.w[0], 99u);

    published.store (allOf (4));
    ASSERT_TRUE (published.tryLoadNewer (copy, seen));
    EXPECT_EQ (copy.w[0], 4u);
    EXPECT_EQ (copy.w[5], 4u);

    // a value stored again, even the same one, is a newer value
    copy.w[0] = 99;
    published.store (allOf (4));
    ASSERT_TRUE (published.tryLoadNewer (copy, seen));
    EXPECT_EQ (copy.w[0], 4u);
}

/** While another thread stores, a reader keeping its copy never holds half of one value and
    half of another, and sees the last value once the stores end. */
TEST (SeqLocked, ANewerLoadIsNeverTorn)
{
    SeqLocked<Words> published (allOf (0));
    std::atomic<bool> done { false };

    std::thread writer ([&] {
        for (std::uint64_t v = 1; v <= 200000; ++v)
            published.store (allOf (v));
        done.store (true);
    });

    std::uint32_t seen = SeqLocked<Words>::noneSeen;
    Words copy = allOf (0);
    bool torn = false;
    while (! done.load())
    {
        if (published.tryLoadNewer (copy, seen))
            for (auto w : copy.w)
                torn = torn || w != copy.w[0];
    }
    writer.join();

    EXPECT_FALSE (torn);
    ASSERT_TRUE (published.tryLoadNewer (copy, seen));
    EXPECT_EQ (copy.w[0], 200000u);
    EXPECT_EQ (copy.w[5], 200000u);
}
