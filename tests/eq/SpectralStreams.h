#pragma once

#include "eq/SpectralTransformer.h"

#include <algorithm>
#include <random>
#include <vector>

namespace pallvenor::test
{
/** One stereo frame of a stream, lane 0 and lane 1 of a pair. */
struct Frame
{
    double lane0 = 0, lane1 = 0;
};

/** Sets the transform's order and offset, then switches it on. */
inline void activate (SpectralTransformer& filter, int order, int offset)
{
    filter.setOrder (order);
    filter.setOffset (offset);
    filter.setActive (true);
}

/** Pushes the whole stream through the filter in blocks of the given lengths, repeated until the
    stream ends, and returns the output. */
inline std::vector<Frame> runStream (SpectralTransformer& filter, const std::vector<Frame>& in, const std::vector<int>& lengths)
{
    std::vector<Frame> out (in.size());
    SSE2Buffer block;
    size_t pos = 0, which = 0;
    while (pos < in.size())
    {
        const int n = (int) std::min<size_t> ((size_t) lengths[which++ % lengths.size()], in.size() - pos);
        block.setSize (n);
        for (int i = 0; i < n; ++i)
            block[i] = _mm_set_pd (in[pos + (size_t) i].lane1, in[pos + (size_t) i].lane0);
        filter.pushBlock (block);
        for (int i = 0; i < n; ++i)
            out[pos + (size_t) i] = { block[i][0], block[i][1] };
        pos += (size_t) n;
    }
    return out;
}

/** Independent uniform noise in [-1, 1) on both lanes. */
inline std::vector<Frame> noise (size_t n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> d (-1.0, 1.0);
    std::vector<Frame> v (n);
    for (auto& f : v)
        f = { d (rng), d (rng) };
    return v;
}
} // namespace pallvenor::test
