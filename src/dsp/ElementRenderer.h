#pragma once

#include "dsp/OverSampling.h"
#include "dsp/SSE2Buffer.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace pallvenor
{
/** Calls f (start, length) for consecutive pieces of at most chunk frames covering total frames;
    once with the whole when chunk is 0 or less or the block is no longer than chunk. The one
    place where a block longer than prepared for is cut into the lengths it was prepared for. */
template <typename Function>
inline void forEachChunk (int total, int chunk, Function&& f)
{
    if (chunk <= 0 || total <= chunk)
    {
        f (0, total);
        return;
    }

    for (int start = 0; start < total; start += chunk)
        f (start, std::min (chunk, total - start));
}

/** A host block's float channels, or a piece of them from frame start on. */
struct ChannelBlock
{
    float* const* channels = nullptr;
    int numChannels = 0;
    int start = 0;
    int numFrames = 0;

    float* channel (int c) const noexcept { return channels[c] + start; }
    ChannelBlock piece (int from, int frames) const noexcept { return { channels, numChannels, start + from, frames }; }
};

/** The body of a processing element around its own DSP: packs float channels into pairs,
    up-samples them, takes a dry copy, lets the client process the oversampled frames, mixes
    the delay-aligned dry copy back, down-samples and unpacks. Every way into an element comes
    here, and a block longer than the element was prepared for is cut into pieces in one place.

    Buffers are sized by prepare(), never while rendering (unless a block exceeds what was
    prepared). The caller serialises rendering and preparing. */
class ElementRenderer
{
public:
    /** Dry and wet gains for one piece, read once so that the output stage adds exactly the
        copy the input stage took. */
    struct Mix
    {
        double dry = 0.0, wet = 1.0;
    };

    /** How the element's channels form pairs. */
    struct Layout
    {
        int inputs = 2, outputs = 2;
        bool stereoInput = true, stereoOutput = true;
    };

    /** The element's side of rendering. */
    class Client
    {
    public:
        virtual ~Client() = default;
        /** The element's DSP, in place on the oversampled frames of pair 0. */
        virtual void processOversampled (SSE2Buffer& frames, pair* state) = 0;
        /** Delay of the processed path in oversampled frames; the dry copy is delayed as much. */
        virtual int getDryDelaySamples() { return 0; }
        /** Read once per piece that mixes. */
        virtual Mix getDryWet() { return {}; }
        /** Per-sample modulation for a piece of frames base-rate frames; fromValue starts from the
            parameters' values, else from the offsets alone. */
        virtual void modulatePiece (int /*frames*/, bool /*fromValue*/) {}
        /** A piece of float channels before it is packed; the client may change it in place. */
        virtual void beforePacking (const ChannelBlock&) {}
        /** How many leading input pairs of the next piece anyone reads, of available. A pair past
            them that is not unpacked to an output is neither packed nor up-sampled while its
            oversampler passes frames through (it then keeps no state that could go stale). */
        virtual int getNumPairsRead (int available) { return available; }
        /** After packing, up-sampling and the dry copy of a piece of float channels. */
        virtual void afterPacking() {}
        /** A piece of float channels after it was unpacked. */
        virtual void afterUnpacking (const ChannelBlock&) {}
    };

    /** What one render call works with: the client, the element's oversampling kernels (one per
        pair), its state pairs and the longest piece. */
    struct Context
    {
        Client& client;
        OverSamplingRenderer* const* overSamplers;
        int numOverSamplers;
        pair* state;
        int maxBlock;
    };

    ElementRenderer() = default;

    /** Room for numPairs pairs of maxBlock * maxFactor frames and a dry delay of dryDelay frames. */
    void prepare (int numPairs, int maxBlock, int maxFactor, int dryDelay);
    /** Forgets the dry line's contents (a restart). */
    void restartDryLine();

    /** Float channels in place, pairs formed by the layout, with the dry/wet mix. */
    void renderChannels (const Context& context, const ChannelBlock& block, const Layout& layout);
    /** One base-rate pair buffer in place, modulated from the values, with the dry/wet mix. */
    void renderPairs (const Context& context, SSE2Buffer& block);
    /** Two float channels in place (second may equal first), without dry/wet; modulated from
        the offsets alone when asked. */
    void renderTwoChannels (const Context& context, int numFrames, float* first, float* second, bool modulate);

    /** Oversampled pair i of the last piece of float channels; null when there is none. */
    SSE2Buffer* getOversampledPair (int index) const noexcept
    {
        return index >= 0 && index < (int) oversampledPairs.size() ? oversampledPairs[(size_t) index].get() : nullptr;
    }
    int getNumPairs() const noexcept { return (int) oversampledPairs.size(); }
    /** How many pairs the piece being rendered packed. */
    int getNumPairsFilled() const noexcept { return pairsFilled; }

private:
    void renderChannelPiece (const Context& context, const ChannelBlock& piece, const Layout& layout);
    void renderPairPiece (const Context& context, SSE2Buffer& frames);
    void inputStage (Client& client, SSE2Buffer& block);
    void outputStage (Client& client, SSE2Buffer& block);

    std::vector<std::unique_ptr<SSE2Buffer>> basePairs, oversampledPairs;
    SSE2Buffer dryBuffer;
    SSE2Buffer workOversampled, workBase;
    DelaySS2E dryDelay;

    int pairsFilled = 0;
    Mix mix;
    bool dryTaken = false;
    bool dryWasOff = true;
};
} // namespace pallvenor
