#pragma once

#include "dsp/Biquad.h"

namespace pallvenor
{
/** One biquad of a cascade: its coefficients and its memory, which the pass updates. */
struct CascadeStage
{
    const BiquadCoefficients* coefficients = nullptr;
    BiquadState* state = nullptr;
};

/** Runs the stages one after another over n frames in place, each with its input's non-finite
    frames taken as 0 and its memory started again from silence when it ends the block
    non-finite: bit for bit what BiquadState::process<true> and resetIfNotFinite give stage by
    stage. Several stages are worked on in each frame, so the recursion of one overlaps the
    next one's; their memory stays in registers for the block. Audio thread; never allocates. */
void processCascade (const CascadeStage* stages, int count, pair* data, int n) noexcept;
} // namespace pallvenor
