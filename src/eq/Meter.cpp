/*
 * Keeps a falling peak and a highest value for two channels, exchanged with readers through
 * atomics. processSamples works on local copies and publishes them once at the end of a block; it
 * skips the block while no display is registered. Its separate loads and stores assume a single
 * processing thread.
 */
#include "eq/Meter.h"

#include <cmath>

namespace pallvenor
{
Meter::Meter() : SimpleColorableObject (juce::Colour (0xff6c96c4))
{
    for (auto& v : peak)
        v.store (0.0);
    for (auto& v : highest)
        v.store (0.0);
}

void Meter::processSamples (const SSE2Buffer& block) noexcept
{
    if (displays.load (std::memory_order_relaxed) <= 0)
        return;

    const double step = fallStep.load (std::memory_order_relaxed);
    double p0 = peak[0].load (std::memory_order_relaxed), p1 = peak[1].load (std::memory_order_relaxed);
    double h0 = highest[0].load (std::memory_order_relaxed), h1 = highest[1].load (std::memory_order_relaxed);

    // A reset that came after the last block starts the values again here; one that lands while
    // this block runs is seen by the next, so none is lost to the stores below.
    if (const unsigned r = resets.load (std::memory_order_acquire); r != resetsSeen)
    {
        resetsSeen = r;
        p0 = p1 = h0 = h1 = 0.0;
    }
    const auto* data = block.getData();

    for (int i = 0; i < block.getSize(); ++i)
    {
        const double a = std::abs (leftOf (data[i]));
        const double b = std::abs (rightOf (data[i]));
        // The fall comes before the comparison, so a steady level holds: with a step of 0.1, a
        // peak of 0.5 and samples of 0.2 it runs 0.4, 0.3, 0.2, 0.2.
        p0 -= step;
        p1 -= step;

        // A non-finite sample must not stick on the display forever.
        if (std::isfinite (a))
        {
            p0 = std::max (p0, a);
            h0 = std::max (h0, a);
        }

        if (std::isfinite (b))
        {
            p1 = std::max (p1, b);
            h1 = std::max (h1, b);
        }
    }

    // Non-finite samples lower the peak without lifting it again, so it can end below zero.
    p0 = std::max (p0, 0.0);
    p1 = std::max (p1, 0.0);

    peak[0].store (p0, std::memory_order_relaxed);
    peak[1].store (p1, std::memory_order_relaxed);
    highest[0].store (h0, std::memory_order_relaxed);
    highest[1].store (h1, std::memory_order_relaxed);
}

void Meter::setDecay (double x) noexcept
{
    // x is the number of samples a fall from 1.0 to 0 takes. Unusable values, including those
    // whose reciprocal overflows, leave the previous step in place.
    if (std::isfinite (x) && x > 0.0 && std::isfinite (1.0 / x))
        fallStep.store (1.0 / x, std::memory_order_relaxed);
}

void Meter::setTimeStep (double seconds) noexcept
{
    if (std::isfinite (seconds) && seconds > 0.0)
    {
        timeStep.store (seconds, std::memory_order_relaxed);
        // The step comes out as seconds per sample: 1/48000 empties a full-scale peak in 48000
        // samples.
        setDecay (1.0 / seconds);
    }
}

void Meter::addDisplay() noexcept
{
    displays.fetch_add (1, std::memory_order_relaxed);
}

void Meter::removeDisplay() noexcept
{
    // fetch_sub returns the count before the call, so zero or less means a removal without a
    // matching add.
    if (displays.fetch_sub (1, std::memory_order_relaxed) <= 0)
        displays.store (0, std::memory_order_relaxed);
}

double Meter::getPeak (int channel) const noexcept
{
    return peak[channel == 0 ? 0 : 1].load (std::memory_order_relaxed);
}

double Meter::getHighest (int channel) const noexcept
{
    return highest[channel == 0 ? 0 : 1].load (std::memory_order_relaxed);
}

void Meter::reset() noexcept
{
    resets.fetch_add (1, std::memory_order_acq_rel);

    // Clears the readings at once, even when no block follows.
    for (auto* values : { peak, highest })
        for (int c = 0; c < 2; ++c)
            values[c].store (0.0, std::memory_order_relaxed);
}

juce::String Meter::valueToText (double linear)
{
    // The negated comparison also catches NaN. A value of 0.5 gives -6.02.
    if (! (linear > 0.0) || ! std::isfinite (linear))
        return "-inf";

    return juce::String (20.0 * std::log10 (linear), 2);
}
} // namespace pallvenor
