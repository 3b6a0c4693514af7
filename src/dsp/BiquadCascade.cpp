#include "dsp/BiquadCascade.h"

namespace pallvenor
{
namespace
{
/** Two stages over the block, the second one frame behind the first: in each step the two
    recursions are independent of each other, so the processor runs them side by side. Each
    stage's arithmetic is its own step, in its own order, as it would be run alone. n > 0. */
void runPair (const CascadeStage& first, const CascadeStage& second, pair* data, int n) noexcept
{
    const BiquadPairCoefficients c0 (*first.coefficients), c1 (*second.coefficients);
    BiquadState m0 = *first.state, m1 = *second.state;

    pair carry = m0.step (c0, pairs::finiteOrZero (data[0]));
    for (int i = 1; i < n; ++i)
    {
        data[i - 1] = m1.step (c1, pairs::finiteOrZero (carry));
        carry = m0.step (c0, pairs::finiteOrZero (data[i]));
    }
    data[n - 1] = m1.step (c1, pairs::finiteOrZero (carry));

    m0.resetIfNotFinite();
    m1.resetIfNotFinite();
    *first.state = m0;
    *second.state = m1;
}

void runOne (const CascadeStage& stage, pair* data, int n) noexcept
{
    BiquadState m = *stage.state;
    m.process<true> (BiquadPairCoefficients (*stage.coefficients), data, n);
    m.resetIfNotFinite();
    *stage.state = m;
}
} // namespace

void processCascade (const CascadeStage* stages, int count, pair* data, int n) noexcept
{
    if (n <= 0)
        return;

    // Pairs of stages: more at once would no longer keep their memory and the frames in
    // the sixteen SSE registers, and spilling it costs more than the overlap gains.
    int i = 0;
    for (; i + 1 < count; i += 2)
        runPair (stages[i], stages[i + 1], data, n);

    if (i < count)
        runOne (stages[i], data, n);
}
} // namespace pallvenor
