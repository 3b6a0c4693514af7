#include "dsp/BandChannel.h"
#include "dsp/BandKernel.h"
#include "dsp/BiquadDesign.h"
#include "dsp/SSE2Buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

using namespace pallvenor;

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

BandSettings peakAt (double hz, double gainDb, double q, double rate, int channel = bandchannel::all)
{
    BandSettings s;
    s.type = bandtype::peak;
    s.w0 = twoPi * hz / rate;
    s.a = std::pow (10.0, gainDb / 40.0);
    s.width = q;
    s.coefficients = biquad::design (bandtype::peak, s.w0, s.a, s.width);
    s.channel = channel;
    s.gainDb = gainDb;
    return s;
}

/** Direct form I written out on one lane of doubles. */
std::vector<double> reference (const BiquadCoefficients& c, const std::vector<double>& x)
{
    std::vector<double> y (x.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        y[i] = c.b0 * x[i] + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        x2 = x1; x1 = x[i]; y2 = y1; y1 = y[i];
    }
    return y;
}

std::vector<double> noise (int n, unsigned seed)
{
    std::vector<double> v ((size_t) n);
    for (auto& s : v)
    {
        seed = seed * 1664525u + 1013904223u;
        s = (double) (seed >> 8) / (double) (1u << 24) * 2.0 - 1.0;
    }
    return v;
}
} // namespace

TEST (BandKernel, ASettledBandOnEveryChannelIsTheWrittenOutBiquad)
{
    const double rate = 48000.0;
    const auto left = noise (300, 1), right = noise (300, 2);

    struct Case { int channel; };
    for (const Case c : { Case { bandchannel::all }, Case { bandchannel::left }, Case { bandchannel::right },
                          Case { bandchannel::mid }, Case { bandchannel::side } })
    {
        SCOPED_TRACE (c.channel);
        const BandSettings s = peakAt (1000.0, 9.0, 0.7, rate, c.channel);
        BandKernel kernel;
        kernel.prepare (rate);
        kernel.reset (s);

        SSE2Buffer io ((int) left.size());
        for (size_t i = 0; i < left.size(); ++i)
            io[(int) i] = _mm_set_pd (left[i], right[i]);

        // In blocks of cycling sizes; in place on "all", which needs no unfiltered copy.
        SSE2Buffer out (io.getSize());
        int done = 0;
        for (int k = 0; done < io.getSize(); ++k)
        {
            const int sizes[] = { 1, 7, 64, 3, 128 };
            const int n = std::min (sizes[k % 5], io.getSize() - done);
            pair* to = c.channel == bandchannel::all ? io.getData() : out.getData();
            kernel.filter (s, nullptr, io.getData() + done, to + done, n);
            done += n;
        }
        if (c.channel != bandchannel::all)
            io.swapWith (out);

        // Lane 0 carries the right channel (or right minus left), lane 1 the left (or left plus right).
        std::vector<double> lane0 = right, lane1 = left;
        if (c.channel == bandchannel::mid || c.channel == bandchannel::side)
            for (size_t i = 0; i < lane0.size(); ++i)
            {
                lane0[i] = right[i] - left[i];
                lane1[i] = left[i] + right[i];
            }

        const auto f0 = reference (s.coefficients, lane0), f1 = reference (s.coefficients, lane1);

        for (int i = 0; i < io.getSize(); ++i)
        {
            const auto k = (size_t) i;
            double l = left[k], r = right[k];
            switch (c.channel)
            {
                case bandchannel::all:   l = f1[k]; r = f0[k]; break;
                case bandchannel::left:  l = f1[k]; break;
                case bandchannel::right: r = f0[k]; break;
                case bandchannel::mid:   l = (f1[k] - lane0[k]) * 0.5; r = (lane0[k] + f1[k]) * 0.5; break;
                case bandchannel::side:  l = (lane1[k] - f0[k]) * 0.5; r = (f0[k] + lane1[k]) * 0.5; break;
                default: break;
            }
            ASSERT_NEAR (leftOf (io[i]), l, 1e-12) << i;
            ASSERT_NEAR (rightOf (io[i]), r, 1e-12) << i;
        }
    }
}

TEST (BandKernel, AGlideMovesTheDesignGeometricallyAndSettlesOnTheTarget)
{
    const double rate = 44100.0;
    const BandSettings from = peakAt (500.0, 6.0, 1.0, rate), to = peakAt (4000.0, 6.0, 1.0, rate);
    BandKernel kernel;
    kernel.prepare (rate);
    kernel.reset (from);

    SSE2Buffer io (100);
    io.clear();
    kernel.filter (to, nullptr, io.getData(), io.getData(), 100);
    EXPECT_NEAR (kernel.getGlidedW0(), to.w0 + std::pow (0.999, 100) * (from.w0 - to.w0), 1e-12);

    SSE2Buffer rest (30000);
    rest.clear();
    kernel.filter (to, nullptr, rest.getData(), rest.getData(), rest.getSize());
    EXPECT_EQ (kernel.getGlidedW0(), to.w0);
}

TEST (BandKernel, NonFiniteInputIsSilenceAndNeverReachesTheMemory)
{
    const BandSettings s = peakAt (1000.0, 12.0, 2.0, 48000.0);
    BandKernel kernel;
    kernel.prepare (48000.0);
    kernel.reset (s);

    SSE2Buffer io (64);
    io.clear();
    io[3] = splat (std::numeric_limits<double>::quiet_NaN());
    io[9] = splat (std::numeric_limits<double>::infinity());
    kernel.filter (s, nullptr, io.getData(), io.getData(), 64);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (io[i][0], 0.0);

    SSE2Buffer after (64);
    for (int i = 0; i < 64; ++i)
        after[i] = splat (0.25);
    kernel.filter (s, nullptr, after.getData(), after.getData(), 64);
    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE (std::isfinite (after[i][0]) && std::isfinite (after[i][1]));
}

TEST (BandKernel, ADynamicBandBlendsByTheEnvelopeAndAppliesTheRange)
{
    BandSettings s;
    s.gainDb = -12.0;
    s.rangeDb = 6.0;
    const double range = std::pow (10.0, 6.0 / 20.0);

    struct Case { double ratio, envelopeDb, expectedShareOfFiltered; };
    for (const Case c : { Case { 1.0, 0.0, 0.0 }, Case { 1.0, 6.0, 0.5 }, Case { 1.0, 30.0, 1.0 },
                          Case { 0.5, 12.0, 0.5 }, Case { -1.0, 0.0, 1.0 }, Case { -1.0, 12.0, 0.0 } })
    {
        s.ratio = c.ratio;
        pair io[1] = { splat (1.0) };
        const pair filtered[1] = { splat (3.0) };
        const pair envelope[1] = { splat (c.envelopeDb) };
        BandKernel::blend (s, io, filtered, envelope, 1, 1.0);
        const double expected = (c.expectedShareOfFiltered * 3.0 + (1.0 - c.expectedShareOfFiltered) * 1.0) * range;
        EXPECT_NEAR (io[0][0], expected, 1e-12) << c.ratio << " " << c.envelopeDb;
    }
}

TEST (BandKernel, TheSettingsTravelAsWholeWords)
{
    // SeqLocked copies words: a settings snapshot must stay trivially copyable and word-sized.
    static_assert (std::is_trivially_copyable_v<BandSettings>);
    static_assert (sizeof (BandSettings) % sizeof (std::uint64_t) == 0);
    BandSettings s;
    EXPECT_FALSE (s.isDynamic());
    s.gainDb = 3.0;
    s.ratio = 0.5;
    EXPECT_TRUE (s.isDynamic());
    s.dynamicsBypassed = 1;
    EXPECT_FALSE (s.isDynamic());
}
