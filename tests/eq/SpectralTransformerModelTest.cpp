// The filter against a plain model of its block algorithm, written here from scratch: windows
// of N frames every H = N / 2 frames, a complex FFT of our own, the per-coefficient gains,
// the inverse, and results laid end to end with a linear crossfade over each overlap. The
// model knows nothing of rings, workers or host blocks; the filter must match it sample by
// sample whatever the block lengths.

#include "eq/SpectralTransformer.h"
#include "SpectralStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

using namespace pallvenor;

namespace
{
using Complex = std::complex<double>;
constexpr double pi = 3.14159265358979323846264338327950288;

using test::activate;
using test::Frame;
using test::noise;
using test::runStream;

struct Gains
{
    std::vector<Frame> lanes, midSide; // one per coefficient index, N of each
};

/** In-place radix-2 transform, sign -1 forward, +1 inverse (unscaled). */
void transform (std::vector<Complex>& a, int sign)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const size_t half = len / 2;
        for (size_t k = 0; k < half; ++k)
        {
            const Complex w = std::polar (1.0, sign * 2.0 * pi * (double) k / (double) len);
            for (size_t i = 0; i < n; i += len)
            {
                const Complex u = a[i + k], v = a[i + k + half] * w;
                a[i + k] = u + v;
                a[i + k + half] = u - v;
            }
        }
    }
}

/** The gains of coefficient index idx applied to one real number of each lane. */
Frame applyGains (const Gains& g, size_t idx, double s0, double s1)
{
    const double d = (s0 - s1) * g.midSide[idx].lane0;
    const double m = (s0 + s1) * g.midSide[idx].lane1;
    return { (m + d) * 0.5 * g.lanes[idx].lane0, (m - d) * 0.5 * g.lanes[idx].lane1 };
}

/** One window filtered: index b < N/2 carries the gain of bin b's real part (b = 0 and
    b = N/2 are real), index N/2 + b that of its imaginary part. */
std::vector<Frame> filterWindow (const std::vector<Frame>& window, const Gains& g)
{
    const size_t n = window.size(), h = n / 2;
    std::vector<Complex> x0 (n), x1 (n);
    for (size_t i = 0; i < n; ++i)
    {
        x0[i] = window[i].lane0;
        x1[i] = window[i].lane1;
    }
    transform (x0, -1);
    transform (x1, -1);

    std::vector<Complex> y0 (n), y1 (n);
    for (size_t b = 0; b <= h; ++b)
    {
        const Frame re = applyGains (g, b, x0[b].real(), x1[b].real());
        Frame im;
        if (b > 0 && b < h)
            im = applyGains (g, h + b, x0[b].imag(), x1[b].imag());
        y0[b] = { re.lane0, im.lane0 };
        y1[b] = { re.lane1, im.lane1 };
        if (b > 0 && b < h)
        {
            y0[n - b] = std::conj (y0[b]);
            y1[n - b] = std::conj (y1[b]);
        }
    }
    transform (y0, 1);
    transform (y1, 1);

    std::vector<Frame> out (n);
    for (size_t i = 0; i < n; ++i)
        out[i] = { y0[i].real() / (double) n, y1[i].real() / (double) n };
    return out;
}

/** The whole output stream. Window m >= 1 holds input frames (m - 2) H .. m H - 1 (silence
    before the stream began); its result starts at output frame (m + 1) H - offset, so every
    result is 3 H - offset late, and its first H frames fade in over the second half of the
    result before it. Nothing comes out before the first result. */
std::vector<Frame> model (const std::vector<Frame>& in, int order, int offset, const Gains& g)
{
    const long n = 1L << order, h = n / 2;
    const long o = std::clamp<long> (offset, 0, h);
    const long total = (long) in.size();
    std::vector<Frame> out ((size_t) total);
    std::vector<Frame> previous ((size_t) n), window ((size_t) n);

    for (long m = 1; (m + 1) * h - o < total; ++m)
    {
        for (long i = 0; i < n; ++i)
        {
            const long t = (m - 2) * h + i;
            window[(size_t) i] = t >= 0 && t < total ? in[(size_t) t] : Frame {};
        }
        const auto result = filterWindow (window, g);

        const long start = (m + 1) * h - o;
        for (long k = 0; k < h && start + k < total; ++k)
        {
            const double f = (double) (h - 1 - k) / (double) h;
            const Frame& a = result[(size_t) k];
            const Frame& b = previous[(size_t) (k + h)];
            out[(size_t) (start + k)] = { (1 - f) * a.lane0 + f * b.lane0, (1 - f) * a.lane1 + f * b.lane1 };
        }
        previous = result;
    }
    return out;
}

Gains randomGains (int order, unsigned seed)
{
    const size_t n = (size_t) 1 << order;
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> d (0.0, 1.5);
    Gains g;
    g.lanes.resize (n);
    g.midSide.resize (n);
    for (size_t i = 0; i < n; ++i)
    {
        g.lanes[i] = { d (rng), d (rng) };
        g.midSide[i] = { d (rng), d (rng) };
    }
    return g;
}

struct GainSource : SpectralTransformer::Source
{
    const Gains& gains;
    explicit GainSource (const Gains& g) : gains (g) {}
    void renderResponse (SSE2Buffer& lr, SSE2Buffer& ms) override
    {
        for (int i = 0; i < lr.getSize(); ++i)
        {
            lr[i] = _mm_set_pd (gains.lanes[(size_t) i].lane1, gains.lanes[(size_t) i].lane0);
            ms[i] = _mm_set_pd (gains.midSide[(size_t) i].lane1, gains.midSide[(size_t) i].lane0);
        }
    }
};

std::vector<int> randomLengths (unsigned seed, int longest)
{
    std::mt19937 rng (seed);
    std::uniform_int_distribution<int> d (1, longest);
    std::vector<int> v;
    for (int i = 0; i < 61; ++i)
        v.push_back (d (rng));
    return v;
}

std::vector<Frame> runFilter (int order, int offset, const Gains& g, const std::vector<Frame>& in, const std::vector<int>& lengths)
{
    SpectralTransformer filter;
    activate (filter, order, offset);
    GainSource source (g);
    filter.updateResponse (source);
    EXPECT_EQ (filter.getLatencySamples(), 3 * (1 << (order - 1)) - std::clamp (offset, 0, 1 << (order - 1)));

    return runStream (filter, in, lengths);
}

/** First frame where the two differ by more than the tolerance, or -1. */
long firstMismatch (const std::vector<Frame>& a, const std::vector<Frame>& b, double tolerance, double& worst)
{
    worst = 0;
    long first = -1;
    for (size_t t = 0; t < a.size(); ++t)
    {
        const double e = std::max (std::abs (a[t].lane0 - b[t].lane0), std::abs (a[t].lane1 - b[t].lane1));
        worst = std::max (worst, e);
        if (e > tolerance && first < 0)
            first = (long) t;
    }
    return first;
}
} // namespace

// The model's own transform against the definition, so that a fault in it cannot hide one
// in the filter.
TEST (SpectralTransformerModel, ModelTransformIsTheDft)
{
    const size_t n = 64;
    std::mt19937 rng (5);
    std::uniform_real_distribution<double> d (-1.0, 1.0);
    std::vector<Complex> x (n);
    for (auto& v : x)
        v = { d (rng), d (rng) };
    auto f = x;
    transform (f, -1);
    for (size_t k = 0; k < n; ++k)
    {
        Complex direct;
        for (size_t i = 0; i < n; ++i)
            direct += x[i] * std::polar (1.0, -2.0 * pi * (double) (k * i % n) / (double) n);
        ASSERT_LT (std::abs (f[k] - direct), 1e-12) << k;
    }
    transform (f, 1);
    for (size_t i = 0; i < n; ++i)
        ASSERT_LT (std::abs (f[i] / (double) n - x[i]), 1e-14) << i;
}

TEST (SpectralTransformerModel, FilterMatchesTheModelForAnyBlocksAndOffsets)
{
    struct Case
    {
        int order;
        std::vector<int> offsets;
    };
    // Offsets below zero and beyond one hop are taken as 0 and H.
    const std::vector<Case> cases {
        { 10, { 0, 1, 64, 441, 512, 2000, -7 } },
        { 11, { 64, 1000, 1024 } },
        { 13, { 0, 441, 512, 4096 } },
        { 16, { 512, 1000 } },
        { 18, { 441 } },
    };

    for (const auto& c : cases)
    {
        const int n = 1 << c.order, h = n / 2;
        const Gains gains = randomGains (c.order, 100u + (unsigned) c.order);
        // Five hops past the first result and some left over.
        const auto in = noise ((size_t) (3 * h + 5 * h + 123), 200u + (unsigned) c.order);

        for (int offset : c.offsets)
        {
            const auto expected = model (in, c.order, offset, gains);

            const std::vector<std::pair<const char*, std::vector<int>>> patterns {
                { "offset", { std::max (1, std::min (offset, h)) } },
                { "1", { 1 } },
                { "64", { 64 } },
                { "441", { 441 } },
                { "1000", { 1000 } },
                { "hop + 37", { h + 37 } },
                { "three hops", { 3 * h } },
                { "varying", randomLengths ((unsigned) (offset + c.order), 2 * n) },
                { "varying short", randomLengths ((unsigned) (offset * 3 + c.order), 300) },
            };

            for (const auto& [name, lengths] : patterns)
            {
                // Tiny block lengths at the longest orders only repeat what shorter orders show.
                if (c.order >= 16 && lengths.size() == 1 && lengths[0] < 64)
                    continue;

                SCOPED_TRACE (testing::Message() << "order " << c.order << ", offset " << offset << ", blocks " << name);
                const auto out = runFilter (c.order, offset, gains, in, lengths);
                double worst = 0;
                const long at = firstMismatch (out, expected, 1e-11, worst);
                EXPECT_EQ (at, -1) << "largest difference " << worst;
            }
        }
    }
}

// Responses that keep the phase at zero are the ones the bands write; the model agrees with
// the filter on them too, including the sum/difference gains.
TEST (SpectralTransformerModel, SymmetricRandomResponseMatchesTheModel)
{
    const int order = 12, n = 1 << order, h = n / 2;
    Gains gains = randomGains (order, 7);
    for (int k = 1; k < h; ++k)
    {
        gains.lanes[(size_t) (h + k)] = gains.lanes[(size_t) k];
        gains.midSide[(size_t) (h + k)] = gains.midSide[(size_t) k];
    }
    const auto in = noise ((size_t) (9 * h), 8);
    const auto expected = model (in, order, 256, gains);
    const auto out = runFilter (order, 256, gains, in, randomLengths (9, 700));
    double worst = 0;
    EXPECT_EQ (firstMismatch (out, expected, 1e-11, worst), -1) << "largest difference " << worst;
}
