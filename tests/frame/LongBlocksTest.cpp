/*
 * Checks that the frame's output does not depend on how the host cuts the signal into blocks, even
 * when these are far longer than the length it was prepared for. A MixedScene sets up the EQ,
 * through() sends seeded noise through processBlock in chosen lengths, and the results are
 * compared sample by sample. Each scene is built the same way and used for one run only, because
 * filters and delays keep state from block to block.
 */
#include "common/TestSupport.h"
#include "dsp/BiquadDesign.h"
#include "eq/EQScene.h"
#include "eq/EQScenes.h"
#include "frame/PluginFrame.h"
#include "frame/Product.h"
#include "services/ModifierSeam.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pallvenor;

namespace
{
constexpr double rate = 48000.0;
constexpr int prepared = 512;

/** A frame prepared for `blockSize` whose scene then gets minimum- and linear-phase bands on
    several channel routes. */
struct MixedScene
{
    explicit MixedScene (int blockSize)
    {
        frame = std::make_unique<MultiFxFrame>();
        product = new ModulatableMultiFxProduct (*frame, new EQScenes::Factory());
        // The cast to a reference throws std::bad_cast if the root is of another type, so eq needs
        // no check.
        auto& eq = dynamic_cast<EQScenes&> (product->getRoot());
        // the shortest transform, so that a long block spans many of its hops
        eq.getFilter().setOrder (10.0);
        // bands arrive once playing, as from a restored host state
        frame->prepareToPlay (rate, blockSize);

        struct Band
        {
            double position, gain;
            int type;
            bool linearPhase;
            int channel; // 0 all, 1 left, 2 right, 3 mid, 4 side
        };

        // The three linear-phase bands act on all channels, and the four minimum-phase ones take
        // the left, right, mid and side routes, one each.
        for (const auto& b : { Band { 0.15, 0.4, bandtype::peak, true, 0 }, Band { 0.05, 0.0, bandtype::highPass, false, 1 },
                               Band { 0.55, -0.5, bandtype::peak, true, 0 }, Band { 0.75, 0.3, bandtype::highShelf, false, 3 },
                               Band { 0.85, -0.4, bandtype::peak, false, 4 }, Band { 0.35, -0.3, bandtype::lowShelf, true, 0 },
                               Band { 0.92, 0.3, bandtype::peak, false, 2 } })
        {
            juce::UndoManager history;
            // Shift is held only for this turn of the loop, while the band is added. The flag is
            // compared afterwards and set directly if it differs, so the scene does not depend on
            // the key.
            const ModifierSeam::ScopedKeys keys (b.linearPhase ? juce::ModifierKeys::shiftModifier : 0);
            auto* band = eq.getScene().addBand (b.position, b.gain, &history, b.type);
            // A fatal gtest assertion cannot be used in a constructor, hence the soft check
            // followed by a skip.
            EXPECT_NE (band, nullptr);

            if (band == nullptr)
                continue;

            if (band->isLinearPhase() != b.linearPhase)
                band->getLinearPhaseParameter().setValue (b.linearPhase ? 1.0 : 0.0);

            band->setChannelValue ((double) b.channel);
        }

        // Gives updates that the new bands have deferred to the message loop time to run before
        // the first block.
        test::pumpMessages (50);
    }

    std::unique_ptr<MultiFxFrame> frame;
    ModulatableMultiFxProduct* product = nullptr;
};

juce::AudioBuffer<float> noise (int n)
{
    // The fixed seed gives the same samples on each call, and the two channels differ in level, so
    // swapped channels would show.
    juce::Random random (7);
    juce::AudioBuffer<float> b (2, n);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            b.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * (c == 0 ? 0.5f : 0.25f));

    return b;
}

/** The signal through the frame in blocks whose lengths cycle through `lengths`. */
juce::AudioBuffer<float> through (MultiFxFrame& frame, const juce::AudioBuffer<float>& input, std::vector<int> lengths)
{
    auto output = input;
    juce::MidiBuffer midi;
    size_t next = 0;

    for (int start = 0; start < input.getNumSamples();)
    {
        // The last block is cut to what is left: 40000 samples in blocks of 512 make 78 full
        // blocks and one of 64. The lengths must be above zero, or the loop would not advance.
        const int n = juce::jmin (lengths[next++ % lengths.size()], input.getNumSamples() - start);
        juce::AudioBuffer<float> block (2, n);

        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, input, c, start, n);

        frame.processBlock (block, midi);

        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, start, block, c, 0, n);

        start += n;
    }

    return output;
}

// Compares bit for bit and without tolerance, over the length of a; b must be at least as long.
void expectIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "channel " << c << ", sample " << i;
}
} // namespace

//==============================================================================
TEST (LongBlocks, BlocksLongerThanPreparedGiveTheOutputOfThePreparedLength)
{
    const auto input = noise (40000);
    MixedScene reference (prepared);
    ASSERT_GT (reference.frame->getReportedLatency(), 0) << "the scene should hold a linear-phase band";
    const auto expected = through (*reference.frame, input, { prepared });

    // the scene must actually change the signal, or equality would prove nothing
    float difference = 0.0f;
    for (int i = 0; i < input.getNumSamples(); ++i)
        difference = juce::jmax (difference, std::abs (expected.getSample (0, i) - input.getSample (0, i)));
    EXPECT_GT (difference, 0.01f);

    // 4096 is eight prepared blocks. The second list adds lengths just past one and two of them
    // (513, 1025), one short of sixteen (8191), and blocks of 1 and 3 samples.
    for (const auto& lengths : { std::vector<int> { 4096 }, std::vector<int> { 4096, 1537, 3, 1025, 513, 700, 1, 8191 } })
    {
        SCOPED_TRACE ("first block " + std::to_string (lengths.front()) + ", " + std::to_string (lengths.size()) + " lengths");
        MixedScene scene (prepared);
        expectIdentical (through (*scene.frame, input, lengths), expected);
    }
}

TEST (LongBlocks, CompensatedBypassDelaysLongBlocksExactly)
{
    const auto input = noise (30000);
    MixedScene scene (prepared);
    // Read while the power is still on, since this is the delay the bypassed signal has to match.
    const int latency = scene.frame->getReportedLatency();
    ASSERT_GT (latency, 0);
    scene.frame->getPower()->setValue (0.0);
    scene.frame->getCompensate()->setValue (1.0);

    const auto output = through (*scene.frame, input, { 4096, 3001, 7 });

    // The delay starts out empty, so the first `latency` samples are zero and the input follows
    // unchanged. With a latency of 1000, output sample 1500 would be input sample 500.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (c, i), i < latency ? 0.0f : input.getSample (c, i - latency))
                << "channel " << c << ", sample " << i;
}

TEST (LongBlocks, APreparedSizeOfZeroOrLessStillEndsEveryBlock)
{
    // Getting to the end is half of the check: a long block split into steps of zero samples would
    // never finish. Beyond that, only finite output is asked for.
    for (int size : { 0, -1, -512 })
    {
        SCOPED_TRACE ("prepared for " + std::to_string (size));
        MixedScene scene (size);
        const auto output = through (*scene.frame, noise (9000), { 4096, 17 });

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (output.getSample (c, i)));
    }
}
