/*
 * Compares the saturation road with the same steps carried out by hand on a second kernel and a
 * second transfer. The road renders each block in place, while the twins process the untouched
 * source in equal pieces and in the same order, so their state advances in step with the road's. A
 * final test checks that default settings leave the signal unchanged.
 */
#include "dsp/ElementRenderer.h"
#include "dsp/OverSampling.h"
#include "dsp/Saturation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace pallvenor;

namespace
{
// The lanes differ in frequency and level, and the right one has an offset, so swapped lanes or a
// curve applied around the wrong level would show.
void tone (SSE2Buffer& x, int n)
{
    x.setSize (n);
    for (int i = 0; i < n; ++i)
        x[i] = makePair (0.7 * std::sin (0.031 * i), 0.4 * std::cos (0.017 * i) + 0.1);
}

void fill (SSE2Buffer& b, const SSE2Buffer& x, int from, int n)
{
    b.setSize (n);
    for (int i = 0; i < n; ++i)
        b[i] = x[from + i];
}

struct RoadCase
{
    int stages;         // oversampling: 2^stages
    // May be smaller than block, which forces the road to cut a call into pieces.
    int maxBlock;       // what the renderer was prepared for
    int block;          // what each call hands it
    SaturationSettings settings;
};

/** The road is the composition of its kernels: up-sampling, the dry copy, the transfer, the mix
    and down-sampling, cut into the pieces it was prepared for. Checked against the same steps
    taken one by one on twins of its kernels. */
class SaturationRoadTest : public ::testing::TestWithParam<RoadCase>
{
};

TEST_P (SaturationRoadTest, IsTheTransferBetweenTheKernelsWithTheDryWetMix)
{
    const auto c = GetParam();
    // The transfer runs on oversampled pairs, so 2 stages mean 192 kHz. This counts on the factor
    // in the settings being exactly 1 << stages, with no increase from the minimum rate.
    const double rate = 48000.0 * (1 << c.stages);
    const auto settings = oversampling::computeSettings (c.stages, oversampling::polyphase, oversampling::minRateLowest, 48000.0);

    OverSamplingRenderer kernel, twinKernel;
    kernel.prepare();
    twinKernel.prepare();
    kernel.configure (settings);
    twinKernel.configure (settings);
    OverSamplingRenderer* kernels[] = { &kernel };

    ElementRenderer renderer;
    renderer.prepare (1, c.maxBlock, settings.factor, 0);
    SaturationRoad road;
    road.getTransfer().setProcessingRate (rate);
    SaturationTransfer twin;
    twin.setProcessingRate (rate);

    const int total = 2048;
    SSE2Buffer x;
    tone (x, total);
    SSE2Buffer block, piece, up, dryCopy, down;

    for (int start = 0; start < total; start += c.block)
    {
        // The last block can be short: with blocks of 100, the 2048 frames end in one of 48.
        const int n = std::min (c.block, total - start);
        fill (block, x, start, n);
        road.render (renderer, kernels, 1, c.maxBlock, c.settings, block);

        // Pieces start afresh with every render call: a block of 100 prepared for 64 is cut into
        // 64 and 36, and the 36 is not topped up from the next block.
        for (int p = 0; p < n; p += c.maxBlock)
        {
            const int m = std::min (c.maxBlock, n - p);
            fill (piece, x, start + p, m);
            twinKernel.upsample (piece, up);
            // The dry copy is taken before the transfer overwrites the buffer, and at the
            // oversampled rate. Dry and wet then share the same filters and stay aligned in time.
            dryCopy.setSize (up.getSize());
            for (int i = 0; i < up.getSize(); ++i)
                dryCopy[i] = up[i] * splat (c.settings.dry);
            twin.process (up.getData(), up.getSize(), c.settings.type, c.settings.mix);
            for (int i = 0; i < up.getSize(); ++i)
                up[i] = up[i] * splat (c.settings.wet) + (c.settings.dry != 0.0 ? dryCopy[i] : splat (0.0));
            twinKernel.downsample (up, down);

            ASSERT_EQ (down.getSize(), m);
            for (int i = 0; i < m; ++i)
            {
                // Allows a few units in the last place. Where the road passes a block over, the
                // twin's steps must still arrive at the same values.
                EXPECT_DOUBLE_EQ (block[p + i][0], down[i][0]) << "frame " << start + p + i;
                EXPECT_DOUBLE_EQ (block[p + i][1], down[i][1]) << "frame " << start + p + i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Roads, SaturationRoadTest, ::testing::Values (
    RoadCase { 0, 256, 256, { SaturationTransfer::full, 1.0, 0.0, 1.0 } },
    RoadCase { 0, 256, 256, { SaturationTransfer::soft, 0.8, 0.5, 0.5 } },
    RoadCase { 1, 128, 512, { SaturationTransfer::agressive, 0.6, 0.25, 1.0 } },
    RoadCase { 2, 64, 100, { SaturationTransfer::full, 0.9, 1.0, 0.0 } },
    RoadCase { 2, 64, 64, { SaturationTransfer::off, 1.0, 0.0, 1.0 } },
    // nothing to do at the base rate: passed over
    RoadCase { 0, 64, 100, { SaturationTransfer::full, 0.0, 0.0, 1.0 } },
    RoadCase { 0, 64, 100, { SaturationTransfer::off, 1.0, 0.0, 1.0 } },
    // no transfer, but a mix of dry and wet still to make
    RoadCase { 0, 64, 100, { SaturationTransfer::off, 1.0, 0.5, 1.0 } },
    RoadCase { 0, 64, 100, { SaturationTransfer::full, 0.0, 0.0, 0.5 } }),
    [] (const ::testing::TestParamInfo<RoadCase>& caseInfo)
    {
        // The index at the end keeps the names unique, which the test framework requires: the two
        // full cases with block 100 at the base rate differ only in their settings and would
        // otherwise share a name.
        const auto& c = caseInfo.param;
        return "x" + std::to_string (1 << c.stages) + "_block" + std::to_string (c.block) + "_of" + std::to_string (c.maxBlock)
             + "_type" + std::to_string ((int) c.settings.type) + "_" + std::to_string (caseInfo.index);
    });

TEST (SaturationRoad, AStageAtItsDefaultsLeavesThePairsBitIdentical)
{
    OverSamplingRenderer kernel;
    OverSamplingRenderer* kernels[] = { &kernel };
    ElementRenderer renderer;
    renderer.prepare (1, 128, 1, 0);
    SaturationRoad road;
    road.getTransfer().setProcessingRate (44100.0);

    SSE2Buffer x;
    tone (x, 128);
    SSE2Buffer block;
    fill (block, x, 0, 128);
    // The empty braces select the default settings. The block is rendered in place, so x keeps the
    // original for an exact comparison without tolerance.
    road.render (renderer, kernels, 1, 128, {}, block);

    for (int i = 0; i < 128; ++i)
    {
        EXPECT_EQ (block[i][0], x[i][0]);
        EXPECT_EQ (block[i][1], x[i][1]);
    }
}
} // namespace
