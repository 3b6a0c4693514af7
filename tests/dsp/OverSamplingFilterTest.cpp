/*
 * Tests the oversampling filters against their definition: the linear-phase path must equal a
 * plain convolution with the designed kernel, and 256-bit and narrower code must agree bit for
 * bit. upsampleAll and downsampleAll feed a renderer in uneven blocks and join its output, so
 * state carried between blocks is tested along with the arithmetic. convolveAt computes the
 * expected frames in long double from the whole signal at once. Both sides start from silence at
 * frame 0, so they are compared with no shift for latency.
 */
#include "dsp/OverSampling.h"
#include "OverSamplingRoundTrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace pallvenor;

namespace
{
using namespace oversamplingtest;

std::vector<Frame> noise (size_t frames, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> d (-1.0, 1.0);
    std::vector<Frame> x (frames);
    for (auto& p : x)
        p = makePair (d (rng), d (rng));
    return x;
}

// Passing false for wide keeps the renderer off 256-bit registers, which is how both code paths
// can be compared on one processor.
std::unique_ptr<OverSamplingRenderer> makeRenderer (int stages, int type, bool wide)
{
    auto r = std::make_unique<OverSamplingRenderer>();
    r->allowWideRegisters (wide);
    r->configure (oversampling::computeSettings (stages, type, oversampling::minRateLowest, 0.0));
    return r;
}

// Short, odd, one frame, and longer than the renderer's internal chunks at every factor.
const std::vector<int> blocks = { 1, 7, 256, 3, 5000, 37, 0, 130, 9000, 2 };

/** The oversampled streams of x, block by block. */
std::vector<Frame> upsampleAll (OverSamplingRenderer& r, const std::vector<Frame>& x)
{
    std::vector<Frame> result;
    SSE2Buffer in, out;
    // b advances on its own, apart from pos, so the zero-length block in the pattern is run as an
    // empty call and then passed instead of stalling the loop.
    for (size_t pos = 0, b = 0; pos < x.size(); ++b)
    {
        const int n = (int) std::min<size_t> ((size_t) blocks[b % blocks.size()], x.size() - pos);
        in.setSize (n);
        for (int i = 0; i < n; ++i)
            in[i] = x[pos + (size_t) i];
        r.upsample (in, out);
        for (int i = 0; i < out.getSize(); ++i)
            result.push_back (out[i]);
        pos += (size_t) n;
    }
    return result;
}

/** u (at the oversampled rate) down-sampled, block by block of whole base frames. */
std::vector<Frame> downsampleAll (OverSamplingRenderer& r, const std::vector<Frame>& u)
{
    // The block pattern counts base-rate frames; at factor 4 a block of 7 takes 28 input frames.
    // The length of u must be a multiple of the factor, or the remainder would give n = 0 forever
    // and the loop would not end.
    const size_t factor = (size_t) r.getSettings().factor;
    std::vector<Frame> result;
    SSE2Buffer in, out;
    for (size_t pos = 0, b = 0; pos < u.size(); ++b)
    {
        const size_t n = std::min<size_t> ((size_t) blocks[b % blocks.size()], (u.size() - pos) / factor);
        in.setSize ((int) (n * factor));
        for (size_t i = 0; i < n * factor; ++i)
            in[(int) i] = u[pos + i];
        r.downsample (in, out);
        for (int i = 0; i < out.getSize(); ++i)
            result.push_back (out[i]);
        pos += n * factor;
    }
    return result;
}

/** Causal convolution of the signal of one lane with the kernel, at output n, in long double. */
long double convolveAt (const std::vector<double>& h, const std::vector<long double>& z, size_t n)
{
    long double sum = 0;
    // Input before frame 0 counts as silence. The l <= n test also keeps the unsigned n - l from
    // wrapping.
    for (size_t l = 0; l < h.size() && l <= n; ++l)
        sum += (long double) h[l] * z[n - l];
    return sum;
}

std::vector<double> kernelFor (int factor)
{
    std::vector<double> h ((size_t) oversampling::kernelTaps (factor));
    oversampling::designKernel (factor, h.data());
    return h;
}

// Same numbering as indexing a pair: 1 is left, 0 is right.
double lane (const Frame& f, int l) { return l == 1 ? leftOf (f) : rightOf (f); }
} // namespace

TEST (OverSamplerFilters, LinearPhaseUpsamplingIsTheZeroStuffedInputConvolvedWithTheKernel)
{
    for (int stages = 1; stages <= oversampling::maxStages; ++stages)
    {
        const int factor = 1 << stages;
        SCOPED_TRACE ("factor " + std::to_string (factor));
        const auto h = kernelFor (factor);
        // High factors get fewer base frames to bound the cost of direct convolution: 3000 frames
        // at factor 32 are already 96000 outputs.
        const auto x = noise (stages >= 5 ? 3000 : 16000, 5u + (unsigned) stages);
        auto r = makeRenderer (stages, oversampling::linearPhase, true);
        const auto got = upsampleAll (*r, x);
        ASSERT_EQ (got.size(), x.size() * (size_t) factor);

        double largest = 0;
        for (int l = 0; l < 2; ++l)
        {
            // Each input frame is followed by factor - 1 zeros; at factor 4 frame 3 lands at index
            // 12. Scaling by the factor makes up for the level lost to the zeros.
            std::vector<long double> z (got.size(), 0.0L);
            for (size_t i = 0; i < x.size(); ++i)
                z[i * (size_t) factor] = (long double) factor * lane (x[i], l);
            // The first four kernel lengths are checked frame by frame, which covers the start-up.
            // After that every 61st is enough: 61 is odd and the factor a power of two, so the
            // samples still pass through all positions between two input frames.
            for (size_t n = 0; n < got.size(); n += (n < 4 * h.size() ? 1 : 61))
                largest = std::max (largest, (double) std::abs (convolveAt (h, z, n) - (long double) lane (got[n], l)));
        }
        EXPECT_LT (largest, 1e-13);
    }
}

TEST (OverSamplerFilters, LinearPhaseDownsamplingIsTheConvolutionWithTheKernelAtEveryFactorthFrame)
{
    for (int stages = 1; stages <= oversampling::maxStages; ++stages)
    {
        const int factor = 1 << stages;
        SCOPED_TRACE ("factor " + std::to_string (factor));
        const auto h = kernelFor (factor);
        const auto u = noise ((size_t) factor * (stages >= 5 ? 3000 : 16000), 50u + (unsigned) stages);
        auto r = makeRenderer (stages, oversampling::linearPhase, true);
        const auto got = downsampleAll (*r, u);
        ASSERT_EQ (got.size() * (size_t) factor, u.size());

        double largest = 0;
        for (int l = 0; l < 2; ++l)
        {
            std::vector<long double> z (u.size());
            // No gain here, unlike in the up-sampling test: decimation drops frames of the
            // filtered signal without changing its level.
            for (size_t i = 0; i < u.size(); ++i)
                z[i] = lane (u[i], l);
            // Output j must be the convolution at input j * factor, so at factor 8 output 5 is
            // checked against frame 40.
            for (size_t j = 0; j < got.size(); ++j)
                largest = std::max (largest, (double) std::abs (convolveAt (h, z, j * (size_t) factor) - (long double) lane (got[j], l)));
        }
        EXPECT_LT (largest, 1e-13);
    }
}

TEST (OverSamplerFilters, WideAndNarrowRegistersGiveTheSameBits)
{
    // Without 256-bit registers both renderers would take the same path and the comparison would
    // show nothing.
    if (! makeRenderer (1, oversampling::linearPhase, true)->usesWideRegisters())
        GTEST_SKIP() << "this processor has no 256-bit registers";

    for (int type : { oversampling::polyphase, oversampling::linearPhase })
        for (int stages = 1; stages <= oversampling::maxStages; ++stages)
        {
            SCOPED_TRACE (std::string (typeName (type)) + " stages " + std::to_string (stages));
            const auto x = noise (stages >= 5 ? 3000 : 12000, 7u + (unsigned) stages);
            // Two renderers, because each keeps filter history that the other's run must not
            // touch.
            auto wide = makeRenderer (stages, type, true);
            auto narrow = makeRenderer (stages, type, false);
            ASSERT_FALSE (narrow->usesWideRegisters());

            BlockPattern pattern { "mixed", blocks };
            const auto a = runRoundTrip (*wide, x, pattern, true);
            const auto b = runRoundTrip (*narrow, x, pattern, true);
            // The sizes must match first, since memcmp reads the length of a from both arrays.
            ASSERT_EQ (a.oversampled.size(), b.oversampled.size());
            ASSERT_EQ (a.output.size(), b.output.size());
            // Comparing bytes is stricter than ==: it tells -0.0 from 0.0, so even a difference in
            // sign of zero fails.
            EXPECT_EQ (std::memcmp (a.oversampled.data(), b.oversampled.data(), sizeof (Frame) * a.oversampled.size()), 0);
            EXPECT_EQ (std::memcmp (a.output.data(), b.output.data(), sizeof (Frame) * a.output.size()), 0);
        }
}
