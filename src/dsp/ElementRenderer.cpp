/*
 * Renders blocks of audio through a client's processing at a raised sample rate, with channels
 * carried two at a time in the lanes of a pair. Long blocks are cut into pieces, and each piece is
 * packed, up-sampled, processed, down-sampled and written back over its source. Where a dry/wet
 * mix applies, the gains, the dry copy and the delay line pass from inputStage() to outputStage()
 * as members, so the two run in that order around the client's call. The two-channel path leaves
 * out both stages and does not touch the dry state. prepare() comes first, so that the buffers
 * have their room.
 */
#include "dsp/ElementRenderer.h"

#include <algorithm>

namespace pallvenor
{
namespace
{
// Four frames per step: the compiler does not pack two float channels into pairs of doubles on
// its own. Every conversion is exact, so the pairs are the same as frame by frame.
void fillPairs (SSE2Buffer& dst, const float* first, const float* second, int n) noexcept
{
    pair* d = dst.getData();
    int k = 0;
    for (; k + 4 <= n; k += 4)
    {
        // The second channel goes to lane 0 and the first to lane 1: the low half becomes s0 f0 s1
        // f1, which widens to the pairs (s0, f0) and (s1, f1). unpackPairs() relies on this lane
        // order.
        const __m128 f = _mm_loadu_ps (first + k), s = _mm_loadu_ps (second + k);
        const __m128 low = _mm_unpacklo_ps (s, f), high = _mm_unpackhi_ps (s, f);
        d[k] = _mm_cvtps_pd (low);
        d[k + 1] = _mm_cvtps_pd (_mm_movehl_ps (low, low));
        d[k + 2] = _mm_cvtps_pd (high);
        d[k + 3] = _mm_cvtps_pd (_mm_movehl_ps (high, high));
    }
    // Takes the last n modulo 4 frames: with n = 10, the loop above packs frames 0 to 7 and this
    // one 8 and 9.
    for (; k < n; ++k)
        d[k] = makePair ((double) first[k], (double) second[k]);
}

// Four frames per step, then two, rounded as a cast rounds. a and b may be the same channel (the
// second store wins, as frame by frame).
void unpackPairs (const pair* src, float* a, float* b, int n) noexcept
{
    int k = 0;
    for (; k + 4 <= n; k += 4)
    {
        // Each conversion fills just the two low floats, so movelh joins two results into four
        // consecutive frames of one channel.
        const __m128 lefts = _mm_movelh_ps (_mm_cvtpd_ps (_mm_unpackhi_pd (src[k], src[k + 1])),
                                            _mm_cvtpd_ps (_mm_unpackhi_pd (src[k + 2], src[k + 3])));
        const __m128 rights = _mm_movelh_ps (_mm_cvtpd_ps (_mm_unpacklo_pd (src[k], src[k + 1])),
                                             _mm_cvtpd_ps (_mm_unpacklo_pd (src[k + 2], src[k + 3])));
        _mm_storeu_ps (a + k, lefts);
        _mm_storeu_ps (b + k, rights);
    }
    for (; k + 2 <= n; k += 2)
    {
        const __m128 lefts = _mm_cvtpd_ps (_mm_unpackhi_pd (src[k], src[k + 1]));
        const __m128 rights = _mm_cvtpd_ps (_mm_unpacklo_pd (src[k], src[k + 1]));
        // Stores two floats, not four, so nothing past frame k + 1 is written.
        _mm_storel_pi (reinterpret_cast<__m64*> (a + k), lefts);
        _mm_storel_pi (reinterpret_cast<__m64*> (b + k), rights);
    }
    for (; k < n; ++k)
    {
        a[k] = (float) leftOf (src[k]);
        b[k] = (float) rightOf (src[k]);
    }
}

void copyPairs (pair* dst, const pair* src, int n) noexcept
{
    std::copy (src, src + n, dst);
}

/** Grows a buffer's storage to at least n frames, keeping its size (contents are not kept). */
void reserveFrames (SSE2Buffer& b, int n)
{
    // A buffer that already has the capacity keeps its contents as well as its size.
    if (b.getCapacity() < n)
    {
        const int size = b.getSize();
        b.setSize (n);
        b.clear();
        b.setSize (std::min (size, n));
    }
}
} // namespace

//==============================================================================
void ElementRenderer::prepare (int numPairs, int maxBlock, int maxFactor, int dryDelayFrames)
{
    // Pairs are added and never removed, and each buffer sits behind its own pointer, so an
    // address given out by getOversampledPair() survives the growth of the vector.
    while ((int) oversampledPairs.size() < numPairs)
        oversampledPairs.push_back (std::make_unique<SSE2Buffer>());
    while ((int) basePairs.size() < numPairs)
        basePairs.push_back (std::make_unique<SSE2Buffer>());

    // At factor 1 a renderer swaps the base-rate and oversampled buffers, so both get room for both.
    const int frames = std::max (1, maxBlock) * std::max (1, maxFactor);
    // With maxBlock 512 and maxFactor 4, each buffer gets room for 2048 frames.
    for (auto& b : oversampledPairs)
        reserveFrames (*b, frames);
    for (auto& b : basePairs)
        reserveFrames (*b, frames);
    reserveFrames (dryBuffer, frames);
    reserveFrames (workOversampled, frames);
    reserveFrames (workBase, frames);

    // This makes room for the longest delay ahead of rendering; outputStage() sets the length in
    // use when the client's delay differs.
    const int d = std::max (0, dryDelayFrames);
    if (dryDelay.getCapacity() < d)
        dryDelay.setLength (d);
}

void ElementRenderer::restartDryLine()
{
    // Setting the same length again empties the line. The flag makes outputStage() set it once
    // more before dry frames next pass through, even if the delay has not changed.
    dryDelay.setLength (dryDelay.getSize());
    dryWasOff = true;
}

//==============================================================================
void ElementRenderer::inputStage (Client& client, SSE2Buffer& block)
{
    mix = client.getDryWet();

    if (mix.dry == 0.0)
    {
        dryTaken = false;
        // The line is not fed while dry is 0, so it would still hold frames from before the gap
        // when dry returns. The flag carries that fact to outputStage().
        dryWasOff = true;
        return;
    }

    const int n = block.getSize();
    dryBuffer.setSize (n);
    // The gain is applied ahead of the delay line, so a delayed frame keeps the dry gain of the
    // piece it was taken in, even when the next piece has another.
    const pair g = splat (mix.dry);
    const pair* src = block.getData();
    pair* dst = dryBuffer.getData();
    for (int i = 0; i < n; ++i)
        dst[i] = src[i] * g;
    dryTaken = true;
}

void ElementRenderer::outputStage (Client& client, SSE2Buffer& block)
{
    const int n = block.getSize();
    pair* out = block.getData();

    // The client's default mix, dry 0 and wet 1, skips both this loop and the dry part below.
    if (mix.wet != 1.0)
    {
        const pair g = splat (mix.wet);
        for (int i = 0; i < n; ++i)
            out[i] = out[i] * g;
    }

    if (! dryTaken)
        return;
    // The copy is used up here and cannot be added again until inputStage() takes a new one.
    dryTaken = false;

    // This is asked after the client has processed, so a delay that changed during the piece
    // already applies to it.
    const int d = std::max (0, client.getDryDelaySamples());
    if (d != dryDelay.getSize() || dryWasOff)
    {
        // A new delay, or dry coming back from 0: what the line holds is stale.
        dryDelay.setLength (d);
    }
    dryWasOff = false;

    // The client receives the block by reference and may change its size, so the sum covers just
    // the frames that both buffers have.
    const int m = std::min (n, dryBuffer.getSize());
    pair* dryFrames = dryBuffer.getData();
    if (d > 0)
        for (int i = 0; i < m; ++i)
            dryFrames[i] = dryDelay.delay (dryFrames[i]);

    for (int i = 0; i < m; ++i)
        out[i] = out[i] + dryFrames[i];
}

//==============================================================================
void ElementRenderer::renderChannels (const Context& context, const ChannelBlock& block, const Layout& layout)
{
    // With maxBlock 512, a block of 1000 frames runs as pieces of 512 and 488, and the client's
    // hooks are called anew for each piece.
    forEachChunk (block.numFrames, context.maxBlock, [&] (int start, int frames)
    {
        renderChannelPiece (context, block.piece (start, frames), layout);
    });
}

void ElementRenderer::renderChannelPiece (const Context& context, const ChannelBlock& piece, const Layout& layout)
{
    auto& client = context.client;
    client.beforePacking (piece);

    const int n = piece.numFrames;
    // A pair needs a kernel, a base buffer and an oversampled buffer, so the scarcest of the three
    // sets the limit.
    const int pairCount = std::min ({ context.numOverSamplers, (int) basePairs.size(), (int) oversampledPairs.size() });

    // Pack and up-sample.
    {
        const int channels = std::min (layout.inputs, piece.numChannels);
        const int outputChannels = std::min (layout.outputs, piece.numChannels);
        // An odd last channel takes a whole pair: 5 stereo output channels need (5 + 1) / 2 = 3
        // pairs.
        const int outputPairs = layout.stereoOutput ? (outputChannels + 1) / 2 : outputChannels;
        const int pairsRead = std::max (client.getNumPairsRead (pairCount), outputPairs);
        pairsFilled = 0;
        for (int i = 0, index = 0; index < channels && i < pairCount; ++i)
        {
            auto& overSampler = *context.overSamplers[i];
            const bool passesThrough = overSampler.getSettings().stages == 0;
            // Stopping here, rather than skipping one pair, keeps the filled pairs a leading run,
            // so pairsFilled alone tells the unpacking which pairs exist.
            if (i >= pairsRead && passesThrough)
                break;

            auto& base = *basePairs[(size_t) i];
            base.setSize (n);
            const float* first = piece.channel (index);
            // A mono input, or a last channel without a partner, feeds both lanes.
            const float* second = layout.stereoInput && index + 1 < piece.numChannels ? piece.channel (index + 1) : first;
            fillPairs (base, first, second, n);
            overSampler.upsample (base, *oversampledPairs[(size_t) i]);
            ++pairsFilled;
            index += layout.stereoInput ? 2 : 1;
        }

        // The dry copy is taken after up-sampling so that it later goes through the same
        // down-sampling as the processed frames. Just pair 0 is mixed.
        if (pairsFilled > 0)
            inputStage (client, *oversampledPairs[0]);
        else
            dryTaken = false;
    }

    client.afterPacking();

    if (pairsFilled > 0)
    {
        client.processOversampled (*oversampledPairs[0], context.state);
        outputStage (client, *oversampledPairs[0]);
    }

    // Down-sample and unpack.
    {
        // Input and output share the same channel memory, so writing starts only after all the
        // pairs have been packed.
        const int channels = std::min (layout.outputs, piece.numChannels);
        for (int i = 0, index = 0; index < channels; ++i)
        {
            // Without a partner channel, b equals a, and the channel ends up with lane 0, which
            // unpackPairs() stores last.
            const int second = layout.stereoOutput && index + 1 < piece.numChannels ? index + 1 : index;
            float* a = piece.channel (index);
            float* b = piece.channel (second);

            // With 2 inputs and 4 outputs in stereo, pair 0 is rendered and channels 2 and 3 are
            // silenced here instead of keeping their old contents.
            if (i >= pairsFilled || i >= context.numOverSamplers)
            {
                // Nothing was packed for this pair in this piece.
                std::fill (a, a + n, 0.0f);
                std::fill (b, b + n, 0.0f);
            }
            else
            {
                auto& base = *basePairs[(size_t) i];
                context.overSamplers[i]->downsample (*oversampledPairs[(size_t) i], base);
                const int m = std::min (n, base.getSize());
                unpackPairs (base.getData(), a, b, m);
                // If the kernel gives back fewer than n frames, the rest of the piece becomes
                // silence rather than unprocessed input.
                for (int k = m; k < n; ++k)
                    a[k] = b[k] = 0.0f;
            }
            index += layout.stereoOutput ? 2 : 1;
        }
    }

    client.afterUnpacking (piece);
}

//==============================================================================
void ElementRenderer::renderPairPiece (const Context& context, SSE2Buffer& frames)
{
    auto& client = context.client;
    auto& overSampler = *context.overSamplers[0];

    client.modulatePiece (frames.getSize(), true);
    // The separate work buffer leaves the pairs of the last channel piece readable through
    // getOversampledPair().
    overSampler.upsample (frames, workOversampled);
    inputStage (client, workOversampled);
    client.processOversampled (workOversampled, context.state);
    outputStage (client, workOversampled);
    overSampler.downsample (workOversampled, frames);
}

void ElementRenderer::renderPairs (const Context& context, SSE2Buffer& block)
{
    if (context.numOverSamplers <= 0)
        return;

    const int n = block.getSize();
    forEachChunk (n, context.maxBlock, [&] (int start, int frames)
    {
        // A block that fits is rendered in place without copies. An empty block also comes this
        // way, once, with 0 frames.
        if (frames == n)
        {
            renderPairPiece (context, block);
            return;
        }

        // The size is set for each piece, because the last piece may be shorter and the kernel may
        // have swapped the buffer's storage.
        workBase.setSize (frames);
        copyPairs (workBase.getData(), block.getData() + start, frames);
        renderPairPiece (context, workBase);
        copyPairs (block.getData() + start, workBase.getData(), frames);
    });
}

void ElementRenderer::renderTwoChannels (const Context& context, int numFrames, float* first, float* second, bool modulate)
{
    if (numFrames <= 0 || first == nullptr || context.numOverSamplers <= 0)
        return;
    // With a single channel both lanes get the same input, and the lane 0 result is the one that
    // stays.
    if (second == nullptr)
        second = first;

    auto& client = context.client;
    auto& overSampler = *context.overSamplers[0];

    forEachChunk (numFrames, context.maxBlock, [&] (int start, int frames)
    {
        if (modulate)
            client.modulatePiece (frames, false);

        workBase.setSize (frames);
        fillPairs (workBase, first + start, second + start, frames);
        overSampler.upsample (workBase, workOversampled);
        client.processOversampled (workOversampled, context.state);
        overSampler.downsample (workOversampled, workBase);
        unpackPairs (workBase.getData(), first + start, second + start, std::min (frames, workBase.getSize()));
    });
}
} // namespace pallvenor
