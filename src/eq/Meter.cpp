#include "eq/Meter.h"

#include <cmath>

namespace pallvenor
{
void Meter::processSamples (const SSE2Buffer& block) noexcept
{
    if (! active.load (std::memory_order_relaxed))
        return;

    const double step = timeStep.load (std::memory_order_relaxed);

    if (step != decayForStep)
    {
        decayForStep = step;
        decay = std::exp (-step / releaseSeconds);
    }

    double left = peakLeft.load (std::memory_order_relaxed);
    double right = peakRight.load (std::memory_order_relaxed);
    const auto* data = block.getData();

    for (int i = 0; i < block.getSize(); ++i)
    {
        const double l = std::abs (leftOf (data[i]));
        const double r = std::abs (rightOf (data[i]));
        // A non-finite sample must not stick on the display forever.
        left = std::isfinite (l) ? std::max (l, left * decay) : left * decay;
        right = std::isfinite (r) ? std::max (r, right * decay) : right * decay;
    }

    peakLeft.store (left, std::memory_order_relaxed);
    peakRight.store (right, std::memory_order_relaxed);
}

void Meter::setTimeStep (double seconds) noexcept
{
    if (std::isfinite (seconds) && seconds > 0.0)
        timeStep.store (seconds, std::memory_order_relaxed);
}

void Meter::setActive (bool shouldBeActive) noexcept
{
    active.store (shouldBeActive, std::memory_order_relaxed);
}

double Meter::getPeak (int channel) const noexcept
{
    return (channel == 0 ? peakLeft : peakRight).load (std::memory_order_relaxed);
}

void Meter::reset() noexcept
{
    peakLeft.store (0.0, std::memory_order_relaxed);
    peakRight.store (0.0, std::memory_order_relaxed);
}
} // namespace pallvenor
