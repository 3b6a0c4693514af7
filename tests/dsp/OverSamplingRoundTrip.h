#pragma once

// The round-trip harness shared by the oversampling kernel's tests and the chain's oversampler tests.

#include "dsp/OverSampling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pallvenor::oversamplingtest
{
/** A pair as plain doubles, so that frames can live in standard containers. */
struct Frame
{
    double right = 0, left = 0;
    Frame() = default;
    Frame (pair p) : right (rightOf (p)), left (leftOf (p)) {}
    operator pair() const { return makePair (left, right); }
};
inline double leftOf (const Frame& f) { return f.left; }
inline double rightOf (const Frame& f) { return f.right; }
inline constexpr double pi = 3.14159265358979323846;

inline const char* typeName (int type) { return type == oversampling::linearPhase ? "linear" : "polyphase"; }

/** Block lengths a host might use; "varying" cycles through irregular ones. */
struct BlockPattern
{
    std::string name;
    std::vector<int> lengths;
    int at (size_t i) const { return lengths[i % lengths.size()]; }
};

inline std::vector<BlockPattern> blockPatterns()
{
    return { { "1", { 1 } },       { "64", { 64 } },     { "441", { 441 } }, { "512", { 512 } },
             { "4096", { 4096 } }, { "varying", { 1, 7, 64, 300, 5000, 13, 2000, 512, 441, 0, 3 } } };
}

struct RoundTrip
{
    std::vector<Frame> oversampled;
    std::vector<Frame> output;
};

/** Pushes x through upsample and downsample block by block; the oversampled stream is kept too. */
inline RoundTrip runRoundTrip (OverSamplingRenderer& r, const std::vector<Frame>& x, const BlockPattern& pattern, bool keepOversampled = false)
{
    RoundTrip result;
    result.output.reserve (x.size());
    SSE2Buffer in, up, down;
    size_t pos = 0;
    for (size_t block = 0; pos < x.size(); ++block)
    {
        const int n = (int) std::min<size_t> ((size_t) pattern.at (block), x.size() - pos);
        in.setSize (n);
        for (int i = 0; i < n; ++i)
            in[i] = x[pos + (size_t) i];

        r.upsample (in, up);
        EXPECT_EQ (up.getSize(), n * r.getSettings().factor);
        if (keepOversampled)
            for (int i = 0; i < up.getSize(); ++i)
                result.oversampled.push_back (up[i]);

        r.downsample (up, down);
        EXPECT_EQ (down.getSize(), n);
        for (int i = 0; i < down.getSize(); ++i)
            result.output.push_back (down[i]);
        pos += (size_t) n;
    }
    return result;
}
} // namespace pallvenor::oversamplingtest
