/*
 * Feeds identical noise through a chain of biquad stages in two ways and demands identical bits.
 * One copy goes through processCascade in a single call per block; the other is the reference,
 * filtered stage by stage with BiquadState::process<true>. Both keep their memories from block to
 * block, so a difference left by one block can surface in a later one. A second test passes a
 * block of length zero.
 */
#include "dsp/BiquadCascade.h"
#include "dsp/BiquadDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <string>
#include <limits>
#include <vector>

using namespace pallvenor;

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

std::vector<BiquadCoefficients> designs (int count)
{
    std::vector<BiquadCoefficients> c;
    for (int i = 0; i < count; ++i)
        c.push_back (biquad::design (bandtype::peak, twoPi * 40.0 * std::pow (400.0, (i + 0.5) / count) / 48000.0,
                                     std::pow (10.0, (i % 2 == 0 ? 9.0 : -7.5) / 40.0), 0.5 + 0.3 * i));
    return c;
}

void fillNoise (SSE2Buffer& v, int n, unsigned seed)
{
    v.setSize (n);
    for (int i = 0; i < n; ++i)
    {
        // Unsigned wraparound is well defined, so a given seed repeats the same noise. Dropping
        // the low 8 bits of a 32-bit value leaves 24, which puts each sample in [-0.5, 0.5).
        seed = seed * 1664525u + 1013904223u;
        const double a = (double) (seed >> 8) / (double) (1u << 24) - 0.5;
        seed = seed * 1664525u + 1013904223u;
        v[i] = makePair (a, (double) (seed >> 8) / (double) (1u << 24) - 0.5);
    }
}

// Compares bytes because == would reject two identical NaNs and accept 0.0 against -0.0.
bool sameBits (pair a, pair b) { return std::memcmp (&a, &b, sizeof (pair)) == 0; }

bool sameBits (const BiquadState& a, const BiquadState& b)
{
    return sameBits (a.x1, b.x1) && sameBits (a.x2, b.x2) && sameBits (a.y1, b.y1) && sameBits (a.y2, b.y2);
}
} // namespace

/** Every count of stages over blocks of several lengths, with non-finite and overflowing frames
    among the input: the frames and every stage's memory come out bit for bit as the stages run
    one by one, each as a band's settled block runs it (sanitised input, memory reset when it
    ends the block non-finite). */
TEST (BiquadCascade, MatchesTheStagesRunOneByOneBitForBit)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        const char* name;
        std::vector<int> blocks;
        struct Poke
        {
            int frame;
            double left, right;
        };
        // Frames count from the start of the whole run, not of a block: with blocks 64, 1, 33, 64,
        // frame 65 opens the third block and frame 97 closes it.
        std::vector<Poke> poked;
    };
    const Case cases[] = {
        { "finite", { 1, 7, 64, 3, 128, 2, 4, 5 }, {} },
        { "NaN and infinities", { 64, 1, 33, 64 }, { { 5, nan, 0.25 }, { 65, nan, nan }, { 70, inf, -inf }, { 97, inf, 1.0 }, { 100, 0.1, nan } } },
        { "overflow", { 16, 48, 64 }, { { 20, 1.0e308, -1.0e308 }, { 21, 1.0e308, 1.0e308 } } },
    };

    const auto c = designs (9);

    for (const auto& test : cases)
        for (int count = 0; count <= 9; ++count)
        {
            SCOPED_TRACE (std::string (test.name) + ", stages " + std::to_string (count));
            int total = 0;
            for (int b : test.blocks)
                total += b;
            SSE2Buffer a, b;
            fillNoise (a, total, 7u + (unsigned) count);
            for (auto& p : test.poked)
                a[p.frame] = makePair (p.left, p.right);
            b.setSize (total);
            std::copy (a.getData(), a.getData() + total, b.getData());

            // Sized before the stages take addresses into it; growing it later would leave those
            // pointers dangling.
            std::vector<BiquadState> fused ((size_t) count), alone ((size_t) count);
            std::vector<CascadeStage> stages;
            for (int i = 0; i < count; ++i)
                stages.push_back ({ &c[(size_t) i], &fused[(size_t) i] });

            int start = 0;
            for (int n : test.blocks)
            {
                // With count 0 the reference loop does nothing, so the frames must come back
                // untouched.
                processCascade (stages.data(), count, a.getData() + start, n);

                for (int i = 0; i < count; ++i)
                {
                    // Each stage finishes the whole block before the next one reads its output.
                    alone[(size_t) i].process<true> (BiquadPairCoefficients (c[(size_t) i]), b.getData() + start, n);
                    alone[(size_t) i].resetIfNotFinite();
                }

                for (int j = start; j < start + n; ++j)
                    ASSERT_TRUE (sameBits (a[j], b[j])) << "frame " << j;
                for (int i = 0; i < count; ++i)
                    ASSERT_TRUE (sameBits (fused[(size_t) i], alone[(size_t) i])) << "memory of stage " << i;
                start += n;
            }
        }
}

/** An empty block leaves the frames and the memory alone. */
TEST (BiquadCascade, AnEmptyBlockChangesNothing)
{
    const auto c = designs (3);
    BiquadState m[3];
    // A nonzero value makes a cleared memory visible.
    m[1].y1 = splat (0.5);
    const CascadeStage stages[] = { { &c[0], &m[0] }, { &c[1], &m[1] }, { &c[2], &m[2] } };
    pair frame = splat (1.0);
    processCascade (stages, 3, &frame, 0);
    EXPECT_TRUE (sameBits (frame, splat (1.0)));
    EXPECT_TRUE (sameBits (m[1].y1, splat (0.5)));
}
