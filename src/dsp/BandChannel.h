#pragma once

#include "dsp/SSE2Buffer.h"

namespace pallvenor
{
/** A band's channel target on stereo pairs. Codes: 0 all, 1 left, 2 right, 3 mid, 4 side.
    Mid and side are unscaled: the first lane carries right minus left, the second left plus
    right, and decoding halves them again. */
namespace bandchannel
{
enum Code { all = 0, left, right, mid, side };

/** What the band's filter sees: the pair itself, or (a - b, a + b) for mid and side. */
inline pair encode (pair x, int code) noexcept
{
    if (code == mid || code == side)
        return _mm_set_pd (x[0] + x[1], x[0] - x[1]);
    return x;
}

/** Rebuilds the pair from the encoded input d and the filtered f: only the chosen channel
    takes the filtered signal. */
inline pair decode (pair d, pair f, int code) noexcept
{
    switch (code)
    {
        case left:  return _mm_set_pd (f[1], d[0]);
        case right: return _mm_set_pd (d[1], f[0]);
        case mid:   return _mm_set_pd ((f[1] - d[0]) * 0.5, (d[0] + f[1]) * 0.5);
        case side:  return _mm_set_pd ((d[1] - f[0]) * 0.5, (f[0] + d[1]) * 0.5);
        default:    return f;
    }
}
} // namespace bandchannel
} // namespace pallvenor
