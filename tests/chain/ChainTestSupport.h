/*
 * Provides an element whose effect on a signal is known exactly, a factory for it, and helpers to
 * drive an element and measure the result. Signals go from noiseChannels through runElement, which
 * cuts them into the blocks of a BlockPattern, and errorDb then rates the output against a
 * reference.
 */
#pragma once

#include "chain/MultiFXChain.h"
#include "chain/MultiFXChainElement.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace pallvenor::test
{
/** An element whose oversampled DSP is a pure delay of `delay` oversampled frames (0: identity),
    and which tells the dry path about it when `aligned`. */
class DelayElement : public MultiFXChainElement
{
public:
    PALLVENOR_XMLABLE_TYPE ("DelayElement")

    explicit DelayElement (int delayFrames = 0, bool aligned = true) : delay (delayFrames), alignDry (aligned) {}

    void processOversampled (SSE2Buffer& pairs, pair*) override
    {
        // Runs before the early return, so the hook fires in the middle of processing even when
        // the delay is 0.
        if (duringProcess)
            duringProcess();
        if (delay <= 0)
            return;
        if (line.getSize() != delay)
            line.setLength (delay);
        for (int i = 0; i < pairs.getSize(); ++i)
            pairs[i] = line.delay (pairs[i]);
    }

    int getDryDelaySamples() override { return alignDry ? delay : 0; }
    /** The delay counts in base-rate frames when it is a whole number of them. */
    int getLatencySamples() override
    {
        // Integer division: a delay of 8 at factor 4 adds 2 base-rate frames, but 6 would add only
        // 1. Pick delays that are multiples of the factor.
        return MultiFXChainElement::getLatencySamples() + delay / std::max (1, getActiveOversampler().getFactor());
    }

    int delay;
    bool alignDry;
    DelaySS2E line;
    std::function<void()> duringProcess;
};

class DelayElementFactory : public MultiFXChainElementFactory
{
public:
    explicit DelayElementFactory (const juce::String& name, bool restrictedOk = false)
        : MultiFXChainElementFactory (name), allowed (restrictedOk) {}

    // Without XML the product is an identity element with delay 0. The caller receives a raw
    // pointer and has to place or delete it.
    XmlAbleFactoryProduct* create (const juce::XmlElement* xml) override
    {
        auto* e = new DelayElement();
        if (xml != nullptr)
            e->readXmlContent (*xml, readmode::preset, nullptr);
        return e;
    }

    bool isAllowedInRestrictedChain() const override { return allowed; }
    bool allowed;
};

/** Host block lengths; "varying" runs through irregular ones, some beyond the prepared size. */
struct BlockPattern
{
    std::string name;
    std::vector<int> lengths;
    // Wraps around, so index 11 of "varying" is its first length again. The list must not be
    // empty.
    int at (size_t i) const { return lengths[i % lengths.size()]; }
};

inline std::vector<BlockPattern> hostBlockPatterns()
{
    // The 0 sends an empty block through the element. A pattern needs at least one positive
    // length, or runElement would never advance.
    return { { "1", { 1 } },       { "64", { 64 } },     { "441", { 441 } }, { "512", { 512 } },
             { "4096", { 4096 } }, { "varying", { 1, 7, 64, 300, 5000, 13, 2000, 512, 441, 0, 3 } } };
}

using Channels = std::vector<std::vector<float>>;

inline Channels noiseChannels (int channels, int frames, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-0.5f, 0.5f);
    Channels x ((size_t) channels, std::vector<float> ((size_t) frames));
    for (auto& c : x)
        for (auto& v : c)
            v = d (rng);
    return x;
}

/** Runs x through the element's locked road in blocks of the pattern; answers the output. */
inline Channels runElement (MultiFXChainElement& e, const Channels& x, const BlockPattern& pattern)
{
    const int channels = (int) x.size();
    // The first channel sets the length, so the others must be at least as long.
    const int frames = channels > 0 ? (int) x[0].size() : 0;
    Channels y ((size_t) channels, std::vector<float> ((size_t) frames));
    // Allocated larger than the longest pattern block, 5000, so the resizing in the loop reuses
    // this memory.
    juce::AudioBuffer<float> block (channels, 8192);
    int pos = 0;
    for (size_t b = 0; pos < frames; ++b)
    {
        // Cuts the last block to what is left: 1000 frames in blocks of 441 run as 441, 441 and
        // 118.
        const int n = std::min (pattern.at (b), frames - pos);
        block.setSize (channels, n, false, false, true);
        for (int c = 0; c < channels; ++c)
            std::copy (x[(size_t) c].begin() + pos, x[(size_t) c].begin() + pos + n, block.getWritePointer (c));
        e.processBlockLocked (block);
        for (int c = 0; c < channels; ++c)
            std::copy (block.getReadPointer (c), block.getReadPointer (c) + n, y[(size_t) c].begin() + pos);
        pos += n;
    }
    return y;
}

inline void setOversampling (MultiFXChainElement& e, int stages, int type)
{
    e.getRealtimeOversampler().setFilterType (type);
    e.getRealtimeOversampler().setRatioExponent (stages);
}

// Error energy relative to the energy of want, from index from onwards, which lets a caller skip a
// settling phase. An error of a tenth of the amplitude gives -20 dB. want must be at least as long
// as got.
inline double errorDb (const std::vector<float>& got, const std::vector<float>& want, size_t from)
{
    double err = 0, sig = 0;
    for (size_t i = from; i < got.size(); ++i)
    {
        const double e = (double) got[i] - (double) want[i];
        err += e * e;
        sig += (double) want[i] * (double) want[i];
    }
    // The floors keep the logarithm and the division finite: a perfect match gives a hugely
    // negative figure, while an empty range gives 0 dB.
    return 10 * std::log10 (std::max (err, 1e-300) / std::max (sig, 1e-300));
}
} // namespace pallvenor::test
