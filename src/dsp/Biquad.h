#pragma once

#include "dsp/BiquadDesign.h"
#include "dsp/SSE2Buffer.h"

namespace pallvenor
{
/** Biquad coefficients spread over both lanes of a pair. */
struct BiquadPairCoefficients
{
    pair b0 = splat (1.0), b1 = splat (0.0), b2 = splat (0.0), a1 = splat (0.0), a2 = splat (0.0);

    BiquadPairCoefficients() noexcept = default;
    explicit BiquadPairCoefficients (const BiquadCoefficients& c) noexcept
        : b0 (splat (c.b0)), b1 (splat (c.b1)), b2 (splat (c.b2)), a1 (splat (c.a1)), a2 (splat (c.a2))
    {
    }
};

/** The memory of one direct-form-I biquad over pairs (each lane filtered on its own):
    y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2. Every biquad of the program runs this recursion. */
struct BiquadState
{
    pair x1 = _mm_setzero_pd(), x2 = _mm_setzero_pd(), y1 = _mm_setzero_pd(), y2 = _mm_setzero_pd();

    /** One frame. */
    pair step (const BiquadPairCoefficients& c, pair x) noexcept
    {
        const pair y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    /** A block with one set of coefficients, in place; the memory stays in registers for the
        block. With sanitiseInput, non-finite input frames are taken as 0, so a NaN never
        reaches the memory. */
    template <bool sanitiseInput>
    void process (const BiquadPairCoefficients& c, pair* data, int numFrames) noexcept
    {
        BiquadState s = *this;
        for (int i = 0; i < numFrames; ++i)
            data[i] = s.step (c, sanitiseInput ? pairs::finiteOrZero (data[i]) : data[i]);
        *this = s;
    }

    bool isFinite() const noexcept
    {
        return pairs::isFinite (x1) && pairs::isFinite (x2) && pairs::isFinite (y1) && pairs::isFinite (y2);
    }

    void reset() noexcept { x1 = x2 = y1 = y2 = _mm_setzero_pd(); }

    /** Memory that turned non-finite anyway (an overflowing input) starts again from silence. */
    void resetIfNotFinite() noexcept
    {
        if (! isFinite())
            reset();
    }
};
} // namespace pallvenor
