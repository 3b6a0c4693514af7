#include "dsp/BandChannel.h"
#include "dsp/BandKernel.h"
#include "dsp/BiquadDesign.h"
#include "dsp/LevelDetector.h"
#include "dsp/SSE2Buffer.h"
#include "dsp/VectorMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

using namespace pallvenor;

// Frames are kept in std::vector<pair>; the vector only needs the pair's size and alignment.
#pragma GCC diagnostic ignored "-Wignored-attributes"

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

namespace
{
/** The glide written out one frame at a time: a step of every setting towards the target, a
    design from the stepped settings, one biquad step; the plain biquad from where it arrives. */
std::vector<double> glideWrittenOut (const BandSettings& from, const BandSettings& to, double rate, const std::vector<double>& x)
{
    const double k = (44100.0 / rate) * 0.001;
    double w0 = from.w0, a = from.a, q = from.width;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    std::vector<double> y (x.size());
    for (size_t i = 0; i < x.size(); ++i)
    {
        BiquadCoefficients c = to.coefficients;
        if (std::abs (w0 - to.w0) > 1.0e-8 || std::abs (a - to.a) > 1.0e-8 || std::abs (q - to.width) > 1.0e-8)
        {
            w0 = to.w0 * k + w0 * (1.0 - k);
            a = to.a * k + a * (1.0 - k);
            q = to.width * k + q * (1.0 - k);
            c = biquad::designFromSinCos ((int) to.type, std::sin (w0), std::cos (w0), a, q);
        }
        else
        {
            w0 = to.w0;
            a = to.a;
            q = to.width;
        }
        y[i] = c.b0 * x[i] + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        x2 = x1; x1 = x[i]; y2 = y1; y1 = y[i];
    }
    return y;
}

BandSettings ofType (int type, double hz, double gainDb, double width, double rate)
{
    BandSettings s = peakAt (hz, gainDb, width, rate);
    s.type = type;
    s.coefficients = biquad::design (type, s.w0, s.a, s.width);
    return s;
}

/** x through a kernel gliding from `from` to `to`, in blocks of the lengths given taken in turn
    from the first-th. */
std::vector<pair> glided (const BandSettings& from, const BandSettings& to, double rate, const std::vector<double>& x,
                          const int* blocks, int numBlocks, int first = 0)
{
    const int frames = (int) x.size();
    BandKernel kernel;
    kernel.prepare (rate);
    kernel.reset (from);
    SSE2Buffer io (frames);
    for (int i = 0; i < frames; ++i)
        io[i] = splat (x[(size_t) i]);
    for (int start = 0, b = first; start < frames; ++b)
    {
        const int n = std::min (blocks[b % numBlocks], frames - start);
        kernel.filter (to, nullptr, io.getData() + start, io.getData() + start, n);
        start += n;
    }
    return { io.getData(), io.getData() + frames };
}

/** How many frames of the glide differ from expected in either lane. */
int framesDiffering (const BandSettings& from, const BandSettings& to, double rate, const std::vector<double>& x,
                     const std::vector<double>& expected, const int* blocks, int numBlocks, int first = 0)
{
    const auto y = glided (from, to, rate, x, blocks, numBlocks, first);
    int differing = 0;
    for (size_t i = 0; i < y.size(); ++i)
        differing += y[i][0] != expected[i] || y[i][1] != expected[i];
    return differing;
}
} // namespace

// Every frame of a glide, whatever the block lengths, is the frame the glide written out one
// frame at a time gives, to the last bit: for every biquad type, moving frequency, gain and
// width alone or together, and a glide that arrives in the middle of a block.
TEST (BandKernel, AGlideIsTheGlideWrittenOutFrameByFrame)
{
    const double rate = 48000.0;
    struct Glide { double fromHz, toHz, fromDb, toDb, fromWidth, toWidth; int frames; };
    const Glide glides[] = {
        { 1000.0, 1000.0, 6.0, -6.0, 1.0, 1.0, 3000 },   // gain
        { 200.0, 4000.0, 4.0, 4.0, 1.0, 1.0, 3000 },     // frequency
        { 1000.0, 1000.0, 4.0, 4.0, 0.5, 3.0, 3000 },    // width
        { 300.0, 600.0, -9.0, 3.0, 2.0, 0.7, 3000 },     // all of them
        { 1000.0, 1000.0, 3.0, 3.00001, 1.0, 1.0, 6000 }  // arrives within the blocks
    };
    const int blocks[] = { 1, 37, 64, 257, 3 };

    for (int type : { (int) bandtype::peak, (int) bandtype::lowShelf, (int) bandtype::highShelf, (int) bandtype::bandPass,
                      (int) bandtype::lowPass, (int) bandtype::highPass, (int) bandtype::notch, (int) bandtype::gain })
        for (const auto& g : glides)
        {
            const BandSettings from = ofType (type, g.fromHz, g.fromDb, g.fromWidth, rate);
            const BandSettings to = ofType (type, g.toHz, g.toDb, g.toWidth, rate);
            const auto x = noise (g.frames, 99u + (unsigned) type);
            const auto expected = glideWrittenOut (from, to, rate, x);
            EXPECT_EQ (framesDiffering (from, to, rate, x, expected, blocks, (int) std::size (blocks)), 0) << "type " << type << ", from " << g.fromHz << " Hz " << g.fromDb << " dB";
        }
}

// A glide of the gain alone, after the frequency and width have come to rest, is still the glide
// written out frame by frame to the last bit: whole stretches of frames and single ones, a glide
// that arrives on every kind of frame, and one whose frequency comes to rest on the way.
TEST (BandKernel, AGainGlideIsTheGlideWrittenOutFrameByFrame)
{
    const double rate = 48000.0;
    struct Glide { double fromHz, toHz, fromDb, toDb; int frames; };
    const Glide glides[] = {
        { 900.0, 900.0, 9.0, -9.0, 4000 },             // far from arriving
        { 900.0, 900.0, 3.0, 3.001, 12000 },           // arrives
        { 900.0, 900.0, -4.0, -4.0005, 12000 },        // arrives, on other frames
        { 900.0, 900.0000001, 2.0, -2.0, 24000 }        // the frequency comes to rest first
    };
    const int blocks[] = { 8, 1, 37, 64, 256, 3, 16, 9, 7 };

    for (int type : { (int) bandtype::peak, (int) bandtype::lowShelf, (int) bandtype::highShelf, (int) bandtype::bandPass,
                      (int) bandtype::gain })
        for (const auto& g : glides)
            for (int offset = 0; offset < 3; ++offset)
            {
                const BandSettings from = ofType (type, g.fromHz, g.fromDb, 1.3, rate);
                const BandSettings to = ofType (type, g.toHz, g.toDb, 1.3, rate);
                const auto x = noise (g.frames, 7u + (unsigned) type);
                const auto expected = glideWrittenOut (from, to, rate, x);
                EXPECT_EQ (framesDiffering (from, to, rate, x, expected, blocks, (int) std::size (blocks), offset), 0) << "type " << type << ", " << g.fromDb << " to " << g.toDb << " dB, offset " << offset;
            }
}

namespace
{
/** The published peak and shelf designs, written out as printed, from w0, A and the width term
    (Q, or for the shelves 2 sqrt(A) alpha / sin w0). */
BiquadCoefficients textbook (int type, double w0, double A, double width)
{
    const double cs = std::cos (w0), sn = std::sin (w0);
    double b0, b1, b2, a0, a1, a2;
    if (type == bandtype::peak)
    {
        const double alpha = sn / (2.0 * width);
        b0 = 1.0 + alpha * A; b1 = -2.0 * cs; b2 = 1.0 - alpha * A;
        a0 = 1.0 + alpha / A; a1 = -2.0 * cs; a2 = 1.0 - alpha / A;
    }
    else
    {
        const double twoSqrtAAlpha = sn * width, sign = type == bandtype::lowShelf ? 1.0 : -1.0;
        b0 = A * ((A + 1.0) - sign * (A - 1.0) * cs + twoSqrtAAlpha);
        b1 = sign * 2.0 * A * ((A - 1.0) - sign * (A + 1.0) * cs);
        b2 = A * ((A + 1.0) - sign * (A - 1.0) * cs - twoSqrtAAlpha);
        a0 = (A + 1.0) + sign * (A - 1.0) * cs + twoSqrtAAlpha;
        a1 = -sign * 2.0 * ((A - 1.0) + sign * (A + 1.0) * cs);
        a2 = (A + 1.0) + sign * (A - 1.0) * cs - twoSqrtAAlpha;
    }
    BiquadCoefficients c;
    c.b0 = b0 / a0; c.b1 = b1 / a0; c.b2 = b2 / a0; c.a1 = a1 / a0; c.a2 = a2 / a0;
    return c;
}
} // namespace

// The glide against the textbook: every frame steps w0, A and the width by k towards the target
// and is filtered by the published design of the stepped values, until all three are within
// 1e-8, then by the target's design. A gain dragged on bells and shelves and a frequency swept
// over four octaves stay within 1e-10 of the output's peak (far below a millionth of a decibel)
// through the glide and its arrival.
TEST (BandKernel, AGlideIsTheTextbookDesignOfEveryFrame)
{
    const double rate = 48000.0;
    struct Drag { int type; double fromHz, toHz, fromDb, toDb, width; };
    const Drag drags[] = {
        { bandtype::peak, 1000.0, 1000.0, 12.0, -12.0, 2.0 },
        { bandtype::peak, 60.0, 60.0, -6.0, 9.0, 0.4 },
        { bandtype::peak, 100.0, 1600.0, 6.0, 6.0, 1.0 },      // the frequency swept
        { bandtype::lowShelf, 200.0, 200.0, -9.0, 6.0, 1.1 },
        { bandtype::highShelf, 5000.0, 2500.0, 4.0, -8.0, 1.1 }
    };
    const int frames = 30000;

    for (const auto& d : drags)
    {
        const BandSettings from = ofType (d.type, d.fromHz, d.fromDb, d.width, rate);
        const BandSettings to = ofType (d.type, d.toHz, d.toDb, d.width, rate);
        const auto x = noise (frames, 3u);

        const double k = (44100.0 / rate) * 0.001;
        double w0 = from.w0, a = from.a, q = from.width, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        int arrived = -1;
        std::vector<double> expected ((size_t) frames);
        for (int i = 0; i < frames; ++i)
        {
            BiquadCoefficients c = textbook (d.type, to.w0, to.a, to.width);
            if (std::abs (w0 - to.w0) > 1.0e-8 || std::abs (a - to.a) > 1.0e-8 || std::abs (q - to.width) > 1.0e-8)
            {
                w0 = to.w0 * k + w0 * (1.0 - k);
                a = to.a * k + a * (1.0 - k);
                q = to.width * k + q * (1.0 - k);
                c = textbook (d.type, w0, a, q);
            }
            else if (arrived < 0)
                arrived = i;
            const double y = c.b0 * x[(size_t) i] + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
            x2 = x1; x1 = x[(size_t) i]; y2 = y1; y1 = y;
            expected[(size_t) i] = y;
        }
        ASSERT_GT (arrived, 0);

        const int hundred[] = { 100 };
        const auto y = glided (from, to, rate, x, hundred, 1);
        double peak = 0, deviation = 0;
        for (int i = 0; i < frames; ++i)
        {
            peak = std::max (peak, std::abs (expected[(size_t) i]));
            deviation = std::max (deviation, std::abs (y[(size_t) i][0] - expected[(size_t) i]));
        }
        EXPECT_LT (deviation, 1.0e-10 * peak) << "type " << d.type << ", " << d.fromHz << " Hz " << d.fromDb << " dB";
    }
}

// Two designs made side by side in a pair are, lane by lane, the designs made one at a time.
TEST (BandKernel, DesignsInAPairAreTheDesignsMadeOneAtATime)
{
    const auto r = noise (4 * 200, 7u);
    for (int type = bandtype::first; type <= bandtype::gain; ++type)
        for (size_t i = 0; i + 8 <= r.size(); i += 8)
        {
            double sn[2], cs[2], a[2], w[2];
            for (int lane = 0; lane < 2; ++lane)
            {
                const double w0 = 0.001 + 1.5 * std::abs (r[i + (size_t) lane]);
                sn[lane] = std::sin (w0);
                cs[lane] = std::cos (w0);
                a[lane] = std::pow (10.0, 0.5 * r[i + 2 + (size_t) lane]);
                w[lane] = 0.1 + 4.0 * std::abs (r[i + 4 + (size_t) lane]);
            }
            const auto t = biquad::designTerms (type, _mm_set_pd (sn[1], sn[0]), _mm_set_pd (cs[1], cs[0]), _mm_set_pd (a[1], a[0]),
                                                _mm_set_pd (w[1], w[0]), [] (double v) { return splat (v); });
            for (int lane = 0; lane < 2; ++lane)
            {
                const auto c = biquad::designFromSinCos (type, sn[lane], cs[lane], a[lane], w[lane]);
                EXPECT_EQ (t.b0[lane], c.b0);
                EXPECT_EQ (t.b1[lane], c.b1);
                EXPECT_EQ (t.b2[lane], c.b2);
                EXPECT_EQ (t.a1[lane], c.a1);
                EXPECT_EQ (t.a2[lane], c.a2);
                EXPECT_EQ (t.inverseA0[lane], c.inverseA0);
            }
        }
}

// The blend of every frame is the one its envelope gives through dynamicGain, to the last bit,
// non-finite envelopes and odd lengths included.
TEST (BandKernel, TheBlendOfEveryFrameIsItsOwnDynamicGain)
{
    const auto r = noise (301, 5u);
    SSE2Buffer dry ((int) r.size()), filtered ((int) r.size()), envelope ((int) r.size()), io ((int) r.size());
    for (size_t i = 0; i < r.size(); ++i)
    {
        dry[(int) i] = makePair (r[i], -0.5 * r[i]);
        filtered[(int) i] = makePair (0.25 * r[i], r[(i + 7) % r.size()]);
        envelope[(int) i] = splat (30.0 * std::abs (r[(i + 3) % r.size()]) - 3.0);
    }
    envelope[10] = splat (std::numeric_limits<double>::quiet_NaN());
    envelope[11] = splat (std::numeric_limits<double>::infinity());
    envelope[300] = splat (-std::numeric_limits<double>::infinity());

    for (double ratio : { 1.0, 0.3, -0.6, -1.0 })
        for (int n : { 301, 300, 1 })
        {
            BandSettings s;
            s.ratio = ratio;
            s.gainDb = -9.5;
            s.rangeDb = -2.0;
            std::copy (dry.getData(), dry.getData() + dry.getSize(), io.getData());
            const double last = BandKernel::blend (s, io.getData(), filtered.getData(), envelope.getData(), n, 0.75);

            const pair range = splat (std::pow (10.0, s.rangeDb / 20.0));
            double h = 0.75;
            for (int i = 0; i < n; ++i)
            {
                h = LevelDetector::dynamicGain (envelope[i][0], ratio, s.reachDb());
                const pair hp = splat (h);
                const pair y = ratio > 0 ? hp * filtered[i] + (pairs::one - hp) * dry[i]
                                         : hp * dry[i] + (pairs::one - hp) * filtered[i];
                const pair expected = y * range;
                EXPECT_EQ (io[i][0], expected[0]) << ratio << " frame " << i;
                EXPECT_EQ (io[i][1], expected[1]) << ratio << " frame " << i;
            }
            EXPECT_EQ (last, h);
        }
}

// The detector's envelope, two frames' peaks at a time, is the envelope of the peaks taken one
// frame at a time, to the last bit: silent, overloaded, non-finite and odd-length side chains.
TEST (BandKernel, TheDetectorEnvelopeIsThePeaksTakenFrameByFrame)
{
    const double rate = 48000.0, thresholdDb = -20.0, attack = 0.2, release = 0.4;
    const auto r = noise (1001, 11u);
    SSE2Buffer side ((int) r.size());
    for (size_t i = 0; i < r.size(); ++i)
        side[(int) i] = makePair (r[i] * (i < 300 ? 0.01 : 1.0), -0.7 * r[(i + 5) % r.size()] * (i < 300 ? 0.01 : 1.0));
    side[400] = makePair (std::numeric_limits<double>::quiet_NaN(), 0.5);
    side[401] = makePair (0.25, std::numeric_limits<double>::infinity());
    side[402] = makePair (1.0e300, -1.0e300);
    side[403] = makePair (-0.0, 0.0);

    const auto c = LevelDetector::computeCoefficients (attack, release, rate);
    const double tg = std::pow (10.0, thresholdDb / 20.0);
    auto magnitude = [] (double v) { const double m = std::abs (v); return m <= DBL_MAX ? m : 0.0; };
    auto peakOf = [&] (pair x) { return std::min (std::max (std::max (magnitude (leftOf (x)), magnitude (rightOf (x))) / tg, 1e-200), DBL_MAX); };

    for (int n : { 1001, 1000, 1 })
    {
        LevelDetector detector;
        detector.setSampleRate (rate);
        SSE2Buffer out (n);
        detector.process (side.getData(), out.getData(), n, thresholdDb, attack, release);

        double e = 0;
        auto follow = [&] (double log10Peak) {
            const double over = std::max (0.0, 20.0 * log10Peak);
            const double k = over > e ? c.attackCoefficient : c.releaseCoefficient;
            e = (1.0 - k) * over + k * e;
            return e;
        };
        std::vector<double> expected ((size_t) n);
        int i = 0;
        for (; i + 1 < n; i += 2)
        {
            const double p0 = peakOf (side[i]), p1 = peakOf (side[i + 1]);
            const pair logs = p0 <= 1.0 && p1 <= 1.0 ? _mm_setzero_pd() : vmath::log10 (_mm_set_pd (p1, p0));
            expected[(size_t) i] = follow (logs[0]);
            expected[(size_t) i + 1] = follow (logs[1]);
        }
        if (i < n)
            expected[(size_t) i] = follow (std::log10 (peakOf (side[i])));

        int differing = 0;
        for (int j = 0; j < n; ++j)
            differing += out[j][0] != expected[(size_t) j] || out[j][1] != expected[(size_t) j];
        EXPECT_EQ (differing, 0) << n << " frames";
        EXPECT_EQ (detector.getEnvelope(), expected.back());
    }
}

namespace
{
/** The detector as it is defined, written out frame by frame with the library's log10. */
struct WrittenOutDetector
{
    double ka, kr, thresholdGain, e = 0;

    WrittenOutDetector (double thresholdDb, double attack, double release, double rate)
    {
        const auto c = LevelDetector::computeCoefficients (attack, release, rate);
        ka = c.attackCoefficient;
        kr = c.releaseCoefficient;
        thresholdGain = std::pow (10.0, thresholdDb / 20.0);
    }

    double operator() (pair x)
    {
        auto magnitude = [] (double v) { return std::isfinite (v) ? std::abs (v) : 0.0; };
        const double p = std::max (std::max (magnitude (leftOf (x)), magnitude (rightOf (x))) / thresholdGain, 1e-200);
        const double over = std::max (0.0, 20.0 * std::log10 (std::min (p, DBL_MAX)));
        const double k = over > e ? ka : kr;
        e = (1.0 - k) * over + k * e;
        return e;
    }
};

/** A side chain that swells from silence through the threshold and back, with held levels
    exactly at the threshold, silence, and non-finite and overloaded frames. */
std::vector<pair> detectorTestSignal (int n, double thresholdDb)
{
    const auto r = noise (n, 5u);
    const double atThreshold = std::pow (10.0, thresholdDb / 20.0);
    std::vector<pair> v ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const double swell = 0.5 - 0.5 * std::cos (twoPi * 3.0 * i / n);
        v[(size_t) i] = makePair (swell * r[(size_t) i], 0.6 * swell * r[(size_t) ((i + 7) % n)]);
    }
    for (int i = n / 8; i < n / 8 + 64; ++i)
        v[(size_t) i] = makePair (atThreshold, -atThreshold);
    for (int i = n / 4; i < n / 4 + 200; ++i)
        v[(size_t) i] = splat (0.0);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    v[(size_t) (n / 2)] = makePair (nan, 0.5);
    v[(size_t) (n / 2 + 1)] = makePair (0.25, inf);
    v[(size_t) (n / 2 + 2)] = makePair (-inf, nan);
    v[(size_t) (n / 2 + 3)] = makePair (1.0e300, -1.0e300);
    v[(size_t) (n / 2 + 4)] = splat (std::numeric_limits<double>::denorm_min());
    return v;
}

struct DetectorCase
{
    double rate, thresholdDb, attack, release;
};

const DetectorCase detectorCases[] = {
    { 48000, -30, 0.0, 0.3 }, { 48000, -12, 0.2, 0.5 }, { 44100, -50, 1.0, 0.0 }, { 96000, 0.0, 0.05, 1.0 },
    { 192000, -20, 0.6, 0.4 }, { 88200, -3, 0.0, 0.3 },
};

// The vector logarithm agrees with the scalar one to a few units in the last place.
constexpr double envelopeToleranceDb = 1e-10;
} // namespace

// The envelope follows the detector as written out with a log10 per frame, to well within 1e-6 dB:
// attack and release at several rates, thresholds from -50 to 0 dB, levels held at the threshold
// (nothing over it), silence, and non-finite and overloaded side-chain frames.
TEST (BandKernel, TheDetectorEnvelopeIsTheWrittenOutDefinition)
{
    const int n = 6000;
    for (const auto& c : detectorCases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, threshold " << c.thresholdDb << " dB, attack " << c.attack
                                         << ", release " << c.release);
        const auto side = detectorTestSignal (n, c.thresholdDb);
        WrittenOutDetector expected (c.thresholdDb, c.attack, c.release, c.rate);

        LevelDetector detector;
        detector.setSampleRate (c.rate);
        SSE2Buffer out (n);
        double largest = 0;
        bool attacked = false, released = false;
        for (int start = 0, k = 0; start < n; ++k)
        {
            const int m = std::min ((int[]) { 1, 7, 64, 3, 128 }[k % 5], n - start);
            detector.process (side.data() + start, out.getData() + start, m, c.thresholdDb, c.attack, c.release);
            start += m;
        }
        for (int i = 0; i < n; ++i)
        {
            const double before = expected.e, e = expected (side[(size_t) i]);
            attacked = attacked || e > before;
            released = released || e < before;
            ASSERT_TRUE (std::isfinite (out[i][0])) << "frame " << i;
            largest = std::max (largest, std::abs (out[i][0] - e));
            EXPECT_EQ (out[i][0], out[i][1]);
        }
        EXPECT_LE (largest, envelopeToleranceDb);
        EXPECT_TRUE (attacked && released);
        EXPECT_NEAR (detector.getEnvelope(), expected.e, envelopeToleranceDb);
    }

    // Exactly at the threshold nothing is over it, and silence from the start leaves it at 0.
    LevelDetector detector;
    detector.setSampleRate (48000);
    const double atThreshold = std::pow (10.0, -24.0 / 20.0);
    std::vector<pair> held (300, makePair (atThreshold, -atThreshold));
    SSE2Buffer out (300);
    detector.process (held.data(), out.getData(), 300, -24.0, 0.0, 0.3);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ (out[i][0], 0.0);
    std::vector<pair> silence (300, splat (0.0));
    detector.process (silence.data(), out.getData(), 300, -24.0, 0.0, 0.3);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ (out[i][0], 0.0);
}

// A settled dynamic band with its band-pass detector band, in one pass, is the band's biquad, the
// detector band's biquad, the written-out detector and the blend, frame by frame.
TEST (BandKernel, ADynamicBandInOnePassIsItsStagesWrittenOut)
{
    const int n = 3000;
    for (const auto& c : detectorCases)
        for (bool withDetectorBand : { true, false })
            for (double ratio : { 1.0, -0.6 })
            {
                SCOPED_TRACE (testing::Message() << c.rate << " Hz, threshold " << c.thresholdDb << ", detector band "
                                                 << withDetectorBand << ", ratio " << ratio);
                BandSettings band = peakAt (900.0, -7.5, 1.2, c.rate);
                band.ratio = ratio;
                band.thresholdDb = c.thresholdDb;
                band.attack = c.attack;
                band.release = c.release;
                band.rangeDb = 1.5;
                BandSettings detectorBand = peakAt (900.0, 0.0, 1.2, c.rate);
                detectorBand.type = bandtype::bandPass;
                detectorBand.coefficients = biquad::design (bandtype::bandPass, detectorBand.w0, detectorBand.a, detectorBand.width);

                BandKernel kernel, detectorKernel;
                kernel.prepare (c.rate);
                kernel.reset (band);
                detectorKernel.prepare (c.rate);
                detectorKernel.reset (detectorBand);
                LevelDetector detector;
                detector.setSampleRate (c.rate);

                auto input = detectorTestSignal (n, c.thresholdDb);
                for (auto& x : input)
                    x = x * splat (4.0);
                std::vector<pair> io = input;
                double h = 1.0;
                for (int start = 0, k = 0; start < n; ++k)
                {
                    const int m = std::min ((int[]) { 256, 1, 7, 64, 3, 128, 33 }[k % 7], n - start);
                    h = BandKernel::processDynamic (kernel, band, withDetectorBand ? &detectorKernel : nullptr,
                                                    withDetectorBand ? &detectorBand : nullptr, detector, io.data() + start, m, h);
                    start += m;
                }

                // written out: both lanes of each biquad, the detector on the detector band's output
                // (or the input), H = min (e |ratio|, g) / g, the blend and the range
                WrittenOutDetector envelope (c.thresholdDb, c.attack, c.release, c.rate);
                const auto& cb = band.coefficients;
                const auto& cd = detectorBand.coefficients;
                double bx[2][2] = {}, by[2][2] = {}, dx[2][2] = {}, dy[2][2] = {};
                auto step = [] (const BiquadCoefficients& q, double (&x)[2][2], double (&y)[2][2], int lane, double v) {
                    const double out = q.b0 * v + q.b1 * x[lane][0] + q.b2 * x[lane][1] - q.a1 * y[lane][0] - q.a2 * y[lane][1];
                    x[lane][1] = x[lane][0]; x[lane][0] = v; y[lane][1] = y[lane][0]; y[lane][0] = out;
                    return out;
                };
                const double g = std::abs ((double) band.reachDb()), rangeGain = std::pow (10.0, 1.5 / 20.0);
                double largest = 0, lastH = 0;
                for (int i = 0; i < n; ++i)
                {
                    double dry[2], wet[2], side[2];
                    for (int lane = 0; lane < 2; ++lane)
                    {
                        const double v = input[(size_t) i][lane];
                        const double clean = std::isfinite (v) ? v : 0.0;
                        dry[lane] = v;
                        wet[lane] = step (cb, bx, by, lane, clean);
                        side[lane] = withDetectorBand ? step (cd, dx, dy, lane, clean) : v;
                    }
                    const double e = envelope (_mm_set_pd (side[1], side[0]));
                    lastH = std::max (0.0, std::min (e * std::abs (ratio), g)) / g;
                    for (int lane = 0; lane < 2; ++lane)
                    {
                        const double y = (ratio > 0 ? lastH * wet[lane] + (1 - lastH) * dry[lane]
                                                    : lastH * dry[lane] + (1 - lastH) * wet[lane]) * rangeGain;
                        if (! std::isfinite (y))
                        {
                            EXPECT_FALSE (std::isfinite (io[(size_t) i][lane])) << "frame " << i;
                            continue;
                        }
                        largest = std::max (largest, std::abs (io[(size_t) i][lane] - y) / std::max (1e-3, std::abs (y)));
                    }
                }
                // the envelope's 1e-10 dB reaches the output as a share of at most 1e-10 / g of it
                EXPECT_LE (largest, 1e-10);
                EXPECT_NEAR (h, lastH, 1e-10);
            }
}

// The one pass is the stages one after another to the last bit: the band's filter, the detector
// band's filter, the detector over the whole block and the blend, with blocks of every length.
TEST (BandKernel, ADynamicBandInOnePassIsItsStagesOneAfterAnotherToTheBit)
{
    const int n = 3000;
    for (const auto& c : detectorCases)
        for (bool withDetectorBand : { true, false })
        {
            SCOPED_TRACE (testing::Message() << c.rate << " Hz, detector band " << withDetectorBand);
            BandSettings band = peakAt (700.0, 9.0, 0.8, c.rate);
            band.ratio = 0.7;
            band.thresholdDb = c.thresholdDb;
            band.attack = c.attack;
            band.release = c.release;
            band.rangeDb = -2.0;
            BandSettings detectorBand = peakAt (700.0, 0.0, 0.8, c.rate);
            detectorBand.type = bandtype::bandPass;
            detectorBand.coefficients = biquad::design (bandtype::bandPass, detectorBand.w0, detectorBand.a, detectorBand.width);

            BandKernel onePass, onePassDetector, staged, stagedDetector;
            for (auto* k : { &onePass, &staged })
            {
                k->prepare (c.rate);
                k->reset (band);
            }
            for (auto* k : { &onePassDetector, &stagedDetector })
            {
                k->prepare (c.rate);
                k->reset (detectorBand);
            }
            LevelDetector onePassLevels, stagedLevels;
            onePassLevels.setSampleRate (c.rate);
            stagedLevels.setSampleRate (c.rate);

            auto input = detectorTestSignal (n, c.thresholdDb);
            std::vector<pair> a = input, wet (input.size()), side (input.size()), envelope (input.size());
            double ha = 1.0, hb = 1.0;
            int differing = 0;
            for (int start = 0, k = 0; start < n; ++k)
            {
                const int m = std::min ((int[]) { 256, 1, 7, 64, 3, 128, 33, 2 }[k % 8], n - start);
                ha = BandKernel::processDynamic (onePass, band, withDetectorBand ? &onePassDetector : nullptr,
                                                 withDetectorBand ? &detectorBand : nullptr, onePassLevels, a.data() + start, m, ha);

                pair* dry = input.data() + start;
                staged.filter (band, nullptr, dry, wet.data(), m);
                std::copy (dry, dry + m, side.data());
                if (withDetectorBand)
                    stagedDetector.filter (detectorBand, nullptr, side.data(), side.data(), m);
                stagedLevels.process (side.data(), envelope.data(), m, band.thresholdDb, band.attack, band.release);
                hb = BandKernel::blend (band, dry, wet.data(), envelope.data(), m, hb);

                for (int i = start; i < start + m; ++i)
                    for (int lane = 0; lane < 2; ++lane)
                    {
                        const double x = a[(size_t) i][lane], y = input[(size_t) i][lane];
                        differing += ! (x == y || (std::isnan (x) && std::isnan (y)));
                    }
                ASSERT_EQ (ha, hb) << "block at " << start;
                start += m;
            }
            EXPECT_EQ (differing, 0);
            EXPECT_EQ (onePassLevels.getEnvelope(), stagedLevels.getEnvelope());
        }
}
