#include "eq/SpectralTransformer.h"
#include "SpectralStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <random>
#include <thread>
#include <vector>

#include <dirent.h>
#include <sched.h>

using namespace pallvenor;

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

struct FunctionSource : SpectralTransformer::Source
{
    std::function<void (SSE2Buffer&, SSE2Buffer&)> fn;
    explicit FunctionSource (std::function<void (SSE2Buffer&, SSE2Buffer&)> f) : fn (std::move (f)) {}
    void renderResponse (SSE2Buffer& lr, SSE2Buffer& ms) override { fn (lr, ms); }
};

using test::activate;
using test::Frame;
using test::noise;
using test::runStream;

/** Block lengths a host might use; a pattern repeats until the stream ends. */
struct BlockPattern
{
    const char* name;
    std::vector<int> lengths;
    int maxLength() const
    {
        int m = 0;
        for (int l : lengths)
            m = std::max (m, l);
        return m;
    }
};

std::vector<int> varyingLengths()
{
    std::mt19937 rng (1234);
    std::uniform_int_distribution<int> d (1, 1000);
    std::vector<int> v;
    for (int i = 0; i < 97; ++i)
        v.push_back (d (rng));
    v.push_back (1000);
    return v;
}

const std::vector<BlockPattern>& hostPatterns()
{
    static const std::vector<BlockPattern> p {
        { "1", { 1 } },
        { "64", { 64 } },
        { "441", { 441 } },
        { "512", { 512 } },
        { "1000", { 1000 } },
        { "varying", varyingLengths() },
    };
    return p;
}

/** Largest |out[t] - scale * in[t - delay]| over the stream, input silent before 0. */
double delayedError (const std::vector<Frame>& in, const std::vector<Frame>& out, int delay, double scale0, double scale1)
{
    double worst = 0;
    for (size_t t = 0; t < out.size(); ++t)
    {
        const long src = (long) t - delay;
        const Frame x = src >= 0 ? in[(size_t) src] : Frame {};
        worst = std::max (worst, std::abs (out[t].lane0 - scale0 * x.lane0));
        worst = std::max (worst, std::abs (out[t].lane1 - scale1 * x.lane1));
    }
    return worst;
}
} // namespace

TEST (SpectralTransformer, InactiveFilterPassesBlocksUnchanged)
{
    SpectralTransformer filter;
    EXPECT_FALSE (filter.isActive());
    const auto in = noise (5000, 1);
    const auto out = runStream (filter, in, { 441 });
    for (size_t i = 0; i < in.size(); ++i)
    {
        ASSERT_EQ (out[i].lane0, in[i].lane0);
        ASSERT_EQ (out[i].lane1, in[i].lane1);
    }
}

TEST (SpectralTransformer, SizesAndLatencyFollowOrderAndOffset)
{
    SpectralTransformer filter;
    EXPECT_EQ (filter.getOrder(), 13);
    EXPECT_EQ (filter.getSize(), 8192);
    EXPECT_EQ (filter.getBlockSize(), 4096);
    EXPECT_EQ (filter.getNumRenderers(), 2);
    EXPECT_EQ (filter.getLatencySamples(), 12288);

    filter.setOffset (512);
    EXPECT_EQ (filter.getOffset(), 512);
    EXPECT_EQ (filter.getLatencySamples(), 12288 - 512);

    // An offset beyond one hop cannot shorten the pipeline further; a negative one adds nothing.
    filter.setOffset (100000);
    EXPECT_EQ (filter.getLatencySamples(), 8192);
    filter.setOffset (-5);
    EXPECT_EQ (filter.getLatencySamples(), 12288);

    filter.setOffset (64);
    filter.setOrder (10);
    EXPECT_EQ (filter.getSize(), 1024);
    EXPECT_EQ (filter.getLatencySamples(), 3 * 512 - 64);
}

TEST (SpectralTransformer, OrdersAreClampedToWhatTheFrontEndServes)
{
    SpectralTransformer filter;
    const struct { double value; int order; } cases[] = {
        { 16.0, 16 }, { 16.4, 16 }, { 10.0, 10 }, { 5.0, 10 }, { -3.0, 10 }, { 18.0, 18 },
        { 22.0, 18 }, { 1e300, 18 }, { std::nan (""), 18 }, { INFINITY, 18 },
    };
    for (const auto& c : cases)
    {
        filter.setOrder (c.value);
        EXPECT_EQ (filter.getOrder(), c.order) << c.value;
        EXPECT_EQ (filter.getSize(), 1 << c.order) << c.value;
    }
    filter.setOrder (22.0);
    EXPECT_EQ (filter.getOrderValue(), 22.0) << "the value itself is kept";
}

TEST (SpectralTransformer, OrderParameterOffersTheDftSizes)
{
    SpectralTransformer filter;
    auto& p = filter.getOrderParameter();
    EXPECT_EQ (p.getName(), "order");
    EXPECT_EQ (p.getLongName(), "DFT size eq");
    EXPECT_EQ (p.getMinimum(), 10.0);
    EXPECT_EQ (p.getMaximum(), 16.0);
    EXPECT_EQ (p.getDefault(), 13.0);
    EXPECT_EQ (p.getValue(), 13.0);
    EXPECT_TRUE (p.isInteger());
    EXPECT_FALSE (p.isRangeLimited());
    EXPECT_EQ (p.getRecalculator(), &filter);
    ASSERT_EQ (p.getNumOptions(), 7);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (p.getOptions()[i]->getName(), juce::String (1 << (10 + i)));
        EXPECT_EQ (p.getOptions()[i]->value, 10.0 + i);
    }

    // Changing the parameter itself restarts the filter at the new size.
    filter.setOffset (64);
    filter.setActive (true);
    p.setValue (11.0);
    EXPECT_EQ (filter.getSize(), 2048);
    const auto in = noise (9000, 21);
    const auto out = runStream (filter, in, { 64 });
    EXPECT_LT (delayedError (in, out, 3 * 1024 - 64, 1.0, 1.0), 1e-9);
}

// For every order and host block pattern: lane 0 (identity response) is the input delayed by
// exactly the reported latency, impulses included; lane 1 carries a sine with a whole number
// of periods per transform and comes out scaled by exactly the gain at its bin.
TEST (SpectralTransformer, DelayIsTheReportedLatencyAndBinSinesTakeTheirGain)
{
    for (int order = SpectralTransformer::minOrder; order <= SpectralTransformer::maxOrder; ++order)
    {
        const int n = 1 << order, h = n / 2;
        const int bin = n / 64 + 3;
        const double gain = 0.625, elsewhere = 0.3, phase = 0.7;

        for (const auto& pattern : hostPatterns())
        {
            SCOPED_TRACE (testing::Message() << "order " << order << ", blocks " << pattern.name);

            SpectralTransformer filter;
            activate (filter, order, pattern.maxLength());
            FunctionSource source ([&] (SSE2Buffer& lr, SSE2Buffer&) {
                ASSERT_EQ (lr.getSize(), n);
                for (int k = 0; k < n; ++k)
                    lr[k] = _mm_set_pd (elsewhere, 1.0);
                lr[bin] = _mm_set_pd (gain, 1.0);
                lr[h + bin] = _mm_set_pd (gain, 1.0);
            });
            filter.updateResponse (source);

            const int latency = filter.getLatencySamples();
            ASSERT_EQ (latency, 3 * h - std::min (pattern.maxLength(), h));

            const size_t total = (size_t) latency + (size_t) n + (size_t) h + 1000;
            std::vector<Frame> in (total);
            // Impulses at a hop boundary, just before and after one, and mid-hop.
            for (size_t t : { (size_t) 0, (size_t) 3, (size_t) h - 1, (size_t) h, (size_t) h + h / 2 + 7,
                              (size_t) n + 1, total - (size_t) latency - 2 })
                in[t].lane0 = 1.0;
            for (size_t t = 0; t < total; ++t)
                in[t].lane1 = std::sin (twoPi * (double) bin * (double) (t % (size_t) n) / n + phase);

            const auto out = runStream (filter, in, pattern.lengths);

            double worstImpulse = 0;
            for (size_t t = 0; t < total; ++t)
            {
                const long src = (long) t - latency;
                const double expected = src >= 0 ? in[(size_t) src].lane0 : 0.0;
                worstImpulse = std::max (worstImpulse, std::abs (out[t].lane0 - expected));
            }
            EXPECT_LT (worstImpulse, 1e-9);

            // Windows reaching back before the stream began hold silence; from one hop on the
            // sine is steady.
            double worstSine = 0;
            for (size_t t = (size_t) latency + (size_t) h; t < total; ++t)
            {
                const double expected = gain * in[t - (size_t) latency].lane1;
                worstSine = std::max (worstSine, std::abs (out[t].lane1 - expected));
            }
            EXPECT_LT (worstSine, 1e-9);
        }
    }
}

TEST (SpectralTransformer, DelayStaysConstantWhenBlocksDifferFromTheOffset)
{
    // The owner's offset is a promise about block lengths, not a requirement.
    const int order = 11, h = 1 << (order - 1);
    for (int offset : { 0, 1, 100, h, 5000 })
        for (const std::vector<int>& lengths : { std::vector<int> { 7 }, std::vector<int> { 1500 }, varyingLengths() })
        {
            SCOPED_TRACE (testing::Message() << "offset " << offset << ", first block " << lengths[0]);
            SpectralTransformer filter;
            activate (filter, order, offset);
            const auto in = noise (20000, 3);
            const auto out = runStream (filter, in, lengths);
            EXPECT_LT (delayedError (in, out, filter.getLatencySamples(), 1.0, 1.0), 1e-9);
        }
}

TEST (SpectralTransformer, MidSideAndLaneGainsCombineAsSumAndDifference)
{
    const int order = 12, n = 1 << order, h = n / 2, bin = 37;
    const double gd = 0.25, gm = 1.5, b0 = 0.8, b1 = 1.1;

    SpectralTransformer filter;
    activate (filter, order, 441);
    FunctionSource source ([&] (SSE2Buffer& lr, SSE2Buffer& ms) {
        for (int k : { bin, h + bin })
        {
            lr[k] = _mm_set_pd (b1, b0);
            ms[k] = _mm_set_pd (gm, gd);
        }
    });
    filter.updateResponse (source);

    const int latency = filter.getLatencySamples();
    const size_t total = (size_t) latency + 3 * (size_t) n;
    std::vector<Frame> in (total);
    for (size_t t = 0; t < total; ++t)
    {
        const double w = twoPi * (double) bin * (double) (t % (size_t) n) / n;
        in[t] = { 0.9 * std::sin (w + 0.3), 0.4 * std::sin (w + 2.0) };
    }
    const auto out = runStream (filter, in, { 441 });

    double worst = 0;
    for (size_t t = (size_t) latency + (size_t) h; t < total; ++t)
    {
        const Frame x = in[t - (size_t) latency];
        const double d = (x.lane0 - x.lane1) * gd;
        const double m = (x.lane0 + x.lane1) * gm;
        worst = std::max (worst, std::abs (out[t].lane0 - (m + d) * 0.5 * b0));
        worst = std::max (worst, std::abs (out[t].lane1 - (m - d) * 0.5 * b1));
    }
    EXPECT_LT (worst, 1e-9);
}

TEST (SpectralTransformer, EqualLaneGainsScaleTheSignal)
{
    SpectralTransformer filter;
    activate (filter, 10, 64);
    FunctionSource source ([] (SSE2Buffer& lr, SSE2Buffer&) {
        for (int k = 0; k < lr.getSize(); ++k)
            lr[k] = splat (0.5);
    });
    filter.updateResponse (source);
    const auto in = noise (10000, 5);
    const auto out = runStream (filter, in, { 64 });
    EXPECT_LT (delayedError (in, out, filter.getLatencySamples(), 0.5, 0.5), 1e-9);
}

TEST (SpectralTransformer, NonFiniteGainsCountAsZero)
{
    SpectralTransformer filter;
    activate (filter, 10, 64);
    FunctionSource source ([] (SSE2Buffer& lr, SSE2Buffer& ms) {
        lr[3] = splat (std::nan (""));
        ms[700] = splat (INFINITY);
    });
    filter.updateResponse (source);
    const auto out = runStream (filter, noise (8000, 6), { 64 });
    for (const auto& f : out)
        ASSERT_TRUE (std::isfinite (f.lane0) && std::isfinite (f.lane1));
}

TEST (SpectralTransformer, ResizeRestartsFromSilence)
{
    SpectralTransformer filter;
    activate (filter, 10, 100);
    runStream (filter, noise (7000, 7), { 100 });

    filter.resize();
    const auto in = noise (6000, 8);
    const auto out = runStream (filter, in, { 100 });
    const int latency = filter.getLatencySamples();
    // Silent up to the transforms' rounding.
    for (int t = 0; t < latency; ++t)
        ASSERT_LT (std::abs (out[(size_t) t].lane0), 1e-15) << t;
    EXPECT_LT (delayedError (in, out, latency, 1.0, 1.0), 1e-9) << "nothing from before the reset comes out";

    // Changing the order restarts it the same way, with the new length.
    filter.setOrder (11);
    const auto out2 = runStream (filter, in, { 100 });
    EXPECT_LT (delayedError (in, out2, filter.getLatencySamples(), 1.0, 1.0), 1e-9);
}

// With long transforms and short blocks the audio thread reaches every result before its
// worker has finished and must wait for exactly that job, while responses keep being
// replaced from another thread; the output stays exact.
TEST (SpectralTransformer, LateWorkersAreWaitedForAndNeverGlitch)
{
    SpectralTransformer filter;
    activate (filter, 16, 64);

    std::atomic<bool> stop { false };
    std::atomic<int> updates { 0 };
    FunctionSource identity ([&] (SSE2Buffer&, SSE2Buffer&) {
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
        ++updates;
    });
    std::thread updater ([&] {
        while (! stop.load())
            filter.updateResponse (identity);
    });

    const auto in = noise (400000, 9);
    std::vector<Frame> out (in.size());
    SSE2Buffer block (64);
    double longestPush = 0;
    for (size_t pos = 0; pos < in.size(); pos += 64)
    {
        for (int i = 0; i < 64; ++i)
            block[i] = _mm_set_pd (in[pos + (size_t) i].lane1, in[pos + (size_t) i].lane0);
        const auto start = std::chrono::steady_clock::now();
        filter.pushBlock (block);
        longestPush = std::max (longestPush, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        for (int i = 0; i < 64; ++i)
            out[pos + (size_t) i] = { block[i][0], block[i][1] };
    }
    stop = true;
    updater.join();

    EXPECT_GT (updates.load(), 3);
    EXPECT_GT (longestPush, 200e-6) << "the audio thread should have had to wait for a worker";
    EXPECT_LT (delayedError (in, out, filter.getLatencySamples(), 1.0, 1.0), 1e-9);
}

// A source that blocks for a long time (say on a lock the audio thread holds) must not stop
// the workers or the audio thread.
TEST (SpectralTransformer, SlowSourceNeverHoldsUpTheAudio)
{
    SpectralTransformer filter;
    activate (filter, 10, 64);

    std::atomic<bool> release { false };
    FunctionSource blocking ([&] (SSE2Buffer& lr, SSE2Buffer&) {
        while (! release.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        for (int k = 0; k < lr.getSize(); ++k)
            lr[k] = splat (0.5);
    });
    std::thread updater ([&] { filter.updateResponse (blocking); });

    const auto in = noise (30000, 10);
    const auto out = runStream (filter, in, { 64 });
    EXPECT_LT (delayedError (in, out, filter.getLatencySamples(), 1.0, 1.0), 1e-9) << "old response kept meanwhile";
    release = true;
    updater.join();

    filter.resize();
    const auto out2 = runStream (filter, in, { 64 });
    EXPECT_LT (delayedError (in, out2, filter.getLatencySamples(), 0.5, 0.5), 1e-9) << "new response in use";
}

TEST (SpectralTransformer, ChangesFromAnotherThreadNeverDeadlock)
{
    auto result = std::async (std::launch::async, [] {
        SpectralTransformer filter;
        activate (filter, 10, 128);

        std::atomic<bool> stop { false };
        std::atomic<bool> finite { true };
        std::thread audio ([&] {
            SSE2Buffer block (128);
            std::mt19937 rng (11);
            std::uniform_int_distribution<int> len (1, 700);
            while (! stop.load())
            {
                const int n = len (rng);
                block.setSize (n);
                for (int i = 0; i < n; ++i)
                    block[i] = makePair (0.5, -0.25);
                filter.pushBlock (block);
                for (int i = 0; i < n; ++i)
                    if (! std::isfinite (block[i][0]) || ! std::isfinite (block[i][1]))
                        finite = false;
            }
        });

        FunctionSource source ([] (SSE2Buffer& lr, SSE2Buffer&) {
            for (int k = 0; k < lr.getSize(); ++k)
                lr[k] = splat (0.9);
        });
        std::mt19937 rng (12);
        for (int i = 0; i < 150; ++i)
        {
            switch (rng() % 5)
            {
                case 0: filter.setOrder (10 + (int) (rng() % 3)); break;
                case 1: filter.setActive (rng() % 4 != 0); break;
                case 2: filter.setOffset ((int) (rng() % 1500)); break;
                case 3: filter.updateResponse (source); break;
                default: filter.resize(); break;
            }
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
        stop = true;
        audio.join();
        return finite.load();
    });

    ASSERT_EQ (result.wait_for (std::chrono::seconds (120)), std::future_status::ready) << "deadlock";
    EXPECT_TRUE (result.get());
}

TEST (SpectralTransformer, DestroyingWhileWorkersAreBusyIsSafe)
{
    for (int i = 0; i < 5; ++i)
    {
        SpectralTransformer filter;
        activate (filter, 16, 512);
        const auto in = noise (40000, 13);
        const auto out = runStream (filter, in, { 512 }); // leaves jobs in flight
        // Shorter than the delay: what came out so far is the silence before the input.
        ASSERT_GT (filter.getLatencySamples(), (int) in.size());
        EXPECT_EQ (delayedError (in, out, filter.getLatencySamples(), 1.0, 1.0), 0.0);
    }
}

TEST (SpectralTransformer, LaneGainsAloneNeverMixTheLanes)
{
    SpectralTransformer filter;
    activate (filter, 10, 64);
    FunctionSource source ([] (SSE2Buffer& lr, SSE2Buffer&) {
        for (int k = 0; k < lr.getSize(); ++k)
            lr[k] = _mm_set_pd (0.3 + (k % 7) * 0.1, 0.9);
    });
    filter.updateResponse (source);

    auto in = noise (8000, 31);
    for (auto& f : in)
        f.lane0 = 0.0; // left only
    const auto out = runStream (filter, in, { 64 });
    for (size_t t = 0; t < out.size(); ++t)
        ASSERT_EQ (out[t].lane0, 0.0) << t;
}

// A smooth, symmetrically written response gives a zero-phase impulse response: an impulse in
// the middle of a hop comes out symmetric about its delayed position.
TEST (SpectralTransformer, SymmetricResponseHasZeroPhase)
{
    const int order = 12, n = 1 << order, h = n / 2;
    SpectralTransformer filter;
    activate (filter, order, 256);
    FunctionSource source ([&] (SSE2Buffer& lr, SSE2Buffer&) {
        for (int k = 0; k < h; ++k)
        {
            const double g = 1.0 / (1.0 + (k / 40.0) * (k / 40.0));
            lr[k] = splat (g);
            if (k > 0)
                lr[h + k] = splat (g);
        }
    });
    filter.updateResponse (source);

    const int latency = filter.getLatencySamples();
    const size_t t0 = 3 * (size_t) h + (size_t) h / 2;
    std::vector<Frame> in (t0 + (size_t) latency + (size_t) n);
    in[t0] = { 1.0, -0.5 };
    const auto out = runStream (filter, in, { 256 });

    const size_t centre = t0 + (size_t) latency;
    const double peak = out[centre].lane0;
    EXPECT_GT (peak, 0.0);
    for (size_t m = 1; m < (size_t) h / 2; ++m)
    {
        ASSERT_NEAR (out[centre + m].lane0, out[centre - m].lane0, 1e-12 * peak) << m;
        ASSERT_NEAR (out[centre + m].lane1, out[centre - m].lane1, 1e-12 * peak) << m;
        ASSERT_LE (std::abs (out[centre + m].lane0), peak) << m;
    }
}

// A new response written from another thread while audio runs comes in through the
// crossfade: with uniform gains the output is the delayed input times a factor that moves
// from the old gain to the new one, never overshoots and never steps faster than the ramp.
TEST (SpectralTransformer, ResponseChangeWhileRunningFadesOverOneHop)
{
    const int order = 11, h = 1 << (order - 1), block = 100;
    const double before = 1.0, after = 0.4;

    SpectralTransformer filter;
    activate (filter, order, block);
    const int latency = filter.getLatencySamples();

    FunctionSource quieter ([&] (SSE2Buffer& lr, SSE2Buffer&) {
        for (int k = 0; k < lr.getSize(); ++k)
            lr[k] = splat (after);
    });

    // However late the updater thread runs under load, audio keeps coming until the new response
    // has had a few hops to arrive.
    const auto in = noise (1u << 20, 41);
    std::vector<Frame> out (in.size());
    SSE2Buffer frames (block);
    std::thread updater;
    std::atomic<bool> updated { false };
    size_t end = in.size();
    for (size_t pos = 0; pos + block <= end; pos += block)
    {
        if (pos == 20000)
            updater = std::thread ([&] { filter.updateResponse (quieter); updated = true; });
        if (pos > 20000 && end == in.size() && updated)
            end = std::min (in.size(), pos + (size_t) (latency + 4 * h) / block * block);
        for (int i = 0; i < block; ++i)
            frames[i] = _mm_set_pd (in[pos + (size_t) i].lane1, in[pos + (size_t) i].lane0);
        filter.pushBlock (frames);
        for (int i = 0; i < block; ++i)
            out[pos + (size_t) i] = { frames[i][0], frames[i][1] };
    }
    updater.join();

    ASSERT_LT (end, in.size()) << "the new response never arrived while audio ran";
    double last = before;
    long lastAt = latency;
    bool reachedNew = false;
    for (size_t t = (size_t) latency; t < end; ++t)
    {
        const Frame x = in[t - (size_t) latency];
        for (const auto& [y, v] : { std::pair { out[t].lane0, x.lane0 }, std::pair { out[t].lane1, x.lane1 } })
        {
            if (std::abs (v) < 0.1)
                continue;
            const double factor = y / v;
            ASSERT_LE (factor, last + 1e-9) << t;
            ASSERT_GE (factor, after - 1e-9) << t;
            ASSERT_LE (last - factor, (before - after) * (double) ((long) t - lastAt + 1) / h + 1e-9) << t;
            last = factor;
            lastAt = (long) t;
            reachedNew = reachedNew || std::abs (factor - after) < 1e-9;
        }
    }
    EXPECT_TRUE (reachedNew);
    EXPECT_NEAR (last, after, 1e-9);
}

// An order change while audio runs (from another thread) restarts the pipeline at a block
// boundary: the old delay up to there, silence while the new pipeline fills, then the new
// delay, with nothing of the stream from before the restart coming out late.
TEST (SpectralTransformer, OrderChangeWhileRunningRestartsCleanly)
{
    for (const auto& [from, to] : { std::pair { 10, 12 }, std::pair { 13, 11 } })
    {
        SCOPED_TRACE (testing::Message() << "order " << from << " to " << to);
        const int block = 64;
        SpectralTransformer filter;
        activate (filter, from, block);
        const int oldLatency = filter.getLatencySamples();
        const int newLatency = 3 * (1 << (to - 1)) - block;

        // Blocks keep coming at a loose pace until the change has been made, then for long
        // enough to hear the new pipeline.
        const auto in = noise (1u << 20, 43);
        std::vector<Frame> out (in.size());
        SSE2Buffer frames (block);
        std::atomic<bool> changed { false };
        std::thread changer;
        const size_t changeAt = (size_t) (oldLatency + 10 * block);
        size_t end = in.size();
        for (size_t pos = 0; pos + block <= end; pos += block)
        {
            if (pos == changeAt)
                changer = std::thread ([&] { filter.setOrder (to); changed = true; });
            for (int i = 0; i < block; ++i)
                frames[i] = _mm_set_pd (in[pos + (size_t) i].lane1, in[pos + (size_t) i].lane0);
            filter.pushBlock (frames);
            for (int i = 0; i < block; ++i)
                out[pos + (size_t) i] = { frames[i][0], frames[i][1] };
            if (pos >= changeAt && end == in.size())
            {
                if (changed.load())
                    end = std::min (in.size(), pos + (size_t) (2 * newLatency + 20 * block));
                else
                    std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        }
        changer.join();
        ASSERT_TRUE (changed.load());
        out.resize (end - end % block);
        ASSERT_EQ (filter.getLatencySamples(), newLatency);

        auto matches = [&] (size_t t, int delay) {
            const Frame x = (long) t >= delay ? in[t - (size_t) delay] : Frame {};
            return std::abs (out[t].lane0 - x.lane0) < 1e-9 && std::abs (out[t].lane1 - x.lane1) < 1e-9;
        };
        size_t oldEnd = 0;
        while (oldEnd < out.size() && matches (oldEnd, oldLatency))
            ++oldEnd;
        ASSERT_GE (oldEnd, changeAt) << "the old delay holds up to the change";
        ASSERT_EQ (oldEnd % block, 0u) << "the restart falls on a block boundary";

        // Silence up to the transforms' rounding.
        size_t firstSound = oldEnd;
        while (firstSound < out.size() && std::abs (out[firstSound].lane0) < 1e-12 && std::abs (out[firstSound].lane1) < 1e-12)
            ++firstSound;
        ASSERT_LT (firstSound, out.size());
        const long restart = (long) firstSound - newLatency;
        ASSERT_GE (restart, (long) oldEnd) << "the new pipeline started from silence";
        ASSERT_EQ (restart % block, 0) << "and at a block boundary";
        for (size_t t = firstSound; t < out.size(); ++t)
            ASSERT_TRUE (matches (t, newLatency)) << t;
    }
}

namespace
{
/** The scheduling policy of each of this process's threads with the given name. */
std::vector<int> policiesOfThreadsNamed (const std::string& wanted)
{
    std::vector<int> policies;
    if (DIR* dir = opendir ("/proc/self/task"))
    {
        while (const dirent* e = readdir (dir))
        {
            if (e->d_name[0] == '.')
                continue;
            const std::string task = std::string ("/proc/self/task/") + e->d_name;
            std::string name;
            std::ifstream (task + "/comm") >> name;
            if (name != wanted)
                continue;
            std::stringstream stat;
            stat << std::ifstream (task + "/stat").rdbuf();
            const std::string text = stat.str();
            std::istringstream fields (text.substr (text.rfind (')') + 2));
            std::string field;
            // After the name come the fields from the state (3rd) on; the policy is the 41st.
            for (int i = 3; i <= 41 && fields >> field; ++i) {}
            policies.push_back (std::stoi (field));
        }
        closedir (dir);
    }
    return policies;
}
} // namespace

// The workers are two threads named "fft" per active filter, real-time scheduled exactly when
// the system granted it and otherwise running anyway; none are left once inactive.
TEST (SpectralTransformer, WorkersAreRealtimeWhereAllowedAndRunEitherWay)
{
    const auto before = policiesOfThreadsNamed ("fft").size();
    SpectralTransformer filter;
    filter.setOrder (10);
    filter.setOffset (64);
    EXPECT_EQ (policiesOfThreadsNamed ("fft").size(), before) << "an inactive filter runs no workers";

    filter.setActive (true);
    // A thread names itself once it runs.
    auto policies = policiesOfThreadsNamed ("fft");
    for (int i = 0; i < 500 && policies.size() < before + 2; ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
        policies = policiesOfThreadsNamed ("fft");
    }
    ASSERT_EQ (policies.size(), before + 2);
    int realtime = 0;
    for (int p : policies)
        realtime += (p == SCHED_RR || p == SCHED_FIFO) ? 1 : 0;
    EXPECT_EQ (realtime == (int) policies.size(), filter.workersAreRealtime());

    const auto in = noise (6000, 51);
    EXPECT_LT (delayedError (in, runStream (filter, in, { 64 }), filter.getLatencySamples(), 1.0, 1.0), 1e-9);

    filter.setActive (false);
    EXPECT_EQ (policiesOfThreadsNamed ("fft").size(), before);
}

// The workers flush denormals to zero themselves (the host sets it for its audio thread only):
// a signal far below the smallest normal number comes out as exact silence.
TEST (SpectralTransformer, WorkersFlushDenormalsToZero)
{
    SpectralTransformer filter;
    activate (filter, 10, 64);
    std::vector<Frame> in (8000);
    for (size_t t = 0; t < in.size(); ++t)
        in[t] = { 1e-310 * (double) (1 + t % 7), -3e-312 };
    const auto out = runStream (filter, in, { 64 });
    for (size_t t = (size_t) filter.getLatencySamples(); t < out.size(); ++t)
    {
        ASSERT_EQ (out[t].lane0, 0.0) << t;
        ASSERT_EQ (out[t].lane1, 0.0) << t;
    }
}

TEST (SpectralTransformer, SilentWindowsAreNotTransformedAndFilterAsSilence)
{
    constexpr int order = 10, n = 1 << order;
    FunctionSource source ([] (SSE2Buffer& lr, SSE2Buffer& ms) {
        for (int k = 0; k < lr.getSize(); ++k)
        {
            lr[k] = _mm_set_pd (0.5 + 0.001 * (k % 97), 1.25);
            ms[k] = _mm_set_pd (1.0, 0.75);
        }
    });

    // Noise, then four windows of silence, then other noise; and the silence and the same noise alone.
    const auto before = noise (2 * n, 11), after = noise (2 * n, 12);
    std::vector<Frame> interrupted (before), silentStart (6 * n);
    interrupted.resize (6 * n);
    interrupted.insert (interrupted.end(), after.begin(), after.end());
    silentStart.insert (silentStart.end(), after.begin(), after.end());

    for (const auto& pattern : hostPatterns())
    {
        SCOPED_TRACE (pattern.name);
        SpectralTransformer a, b;
        for (auto* f : { &a, &b })
        {
            activate (*f, order, pattern.maxLength());
            f->updateResponse (source);
        }

        const auto outA = runStream (a, interrupted, pattern.lengths);
        const auto outB = runStream (b, silentStart, pattern.lengths);

        // Windows of N frames are taken every N / 2: those wholly inside the silence.
        EXPECT_EQ (a.getSilentWindows(), 7);
        EXPECT_EQ (b.getSilentWindows(), 12);

        const int latency = a.getLatencySamples();
        for (size_t t = 0; t < outA.size(); ++t)
        {
            const long src = (long) t - latency;
            if (src >= 3 * n && src < 5 * n) // every window holding it was silent: +0 on both lanes
            {
                const Frame zero {};
                ASSERT_EQ (std::memcmp (&outA[t], &zero, sizeof (Frame)), 0) << t;
            }
            if (src >= 3 * n) // from there on both filters hold the same frames
            {
                ASSERT_EQ (std::memcmp (&outA[t], &outB[t], sizeof (Frame)), 0) << t;
            }
        }
    }
}
