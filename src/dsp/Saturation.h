#pragma once

#include "dsp/ElementRenderer.h"
#include "dsp/SSE2Buffer.h"

namespace pallvenor
{
/** The saturation transfer on stereo pairs: the smoothers and DC blockers of each lane and the
    rate they were made for. Type 0 or mix 0 leaves the frames untouched, and so does an unknown
    rate, so a stage never outputs garbage before it is prepared. Any type other than 0, 1 and 3
    acts as the aggressive character. */
class SaturationTransfer
{
public:
    enum Type { off = 0, soft = 1, agressive = 2, full = 3 };

    /** A new rate restarts the smoothers from 0; the DC blockers keep their memory.
        Non-finite or non-positive rates are ignored. */
    void setProcessingRate (double rate) noexcept;
    /** The rate the transfer runs at (0 until one is set). */
    double getProcessingRate() const noexcept { return processingRate; }

    /** In place on numFrames pairs. */
    void process (pair* frames, int numFrames, double typeValue, double mixValue) noexcept;

    /** Whether process would leave the frames as they are with these values. */
    bool leavesUntouched (double typeValue, double mixValue) const noexcept;
    /** Whether the values alone leave the frames untouched, at any rate. */
    static bool valuesLeaveUntouched (double typeValue, double mixValue) noexcept;

private:
    void processSoftOrAgressive (pair* frames, int numFrames, double k, double drive) noexcept;
    void processFull (pair* frames, int numFrames, double drive) noexcept;

    struct DCBlocker
    {
        pair previousInput {};
        pair output {};
    };

    double processingRate = 0;
    double dcCoefficient = 0;
    pair s1 {}, s2 {}, s3 {}, s4 {};
    DCBlocker d1, d2;
};

/** What one block of a saturation stage reads, taken by its model once per block. */
struct SaturationSettings
{
    double type = SaturationTransfer::full;
    double mix = 0.0;
    double dry = 0.0, wet = 1.0;
};

/** A saturation stage's whole road on base-rate pairs: up-sampling by the stage's kernels, the
    dry copy, the transfer, the dry/wet mix and down-sampling, through the stage's element
    renderer. The caller holds whatever serialises the kernels with their configuration. */
class SaturationRoad : private ElementRenderer::Client
{
public:
    SaturationTransfer& getTransfer() noexcept { return transfer; }
    const SaturationTransfer& getTransfer() const noexcept { return transfer; }

    /** The kernels are the stage's oversampling renderers, one per pair (the road uses the
        first); maxBlock is the longest piece the renderer was prepared for. A road that would
        hand the frames back as they came (no transfer, no oversampling, the processed path
        alone) is passed over, copies included; the answer says whether it was. */
    bool render (ElementRenderer& renderer, OverSamplingRenderer* const* kernels, int numKernels, int maxBlock,
                 const SaturationSettings& blockSettings, SSE2Buffer& pairs);

private:
    void processOversampled (SSE2Buffer& frames, pair* state) override;
    ElementRenderer::Mix getDryWet() override { return { settings.dry, settings.wet }; }

    SaturationTransfer transfer;
    SaturationSettings settings;
};
} // namespace pallvenor
