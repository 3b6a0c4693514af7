#pragma once

#include "JuceHeader.h"
#include "dsp/SSE2Buffer.h"

#include <atomic>

namespace pallvenor
{
/** The audio side of the EQ element's peak meter: fed one block of oversampled pairs at a time,
    it keeps a falling peak per channel that the display reads from any thread. */
class Meter
{
public:
    Meter() = default;

    /** Audio thread: does nothing while the meter is inactive. */
    void processSamples (const SSE2Buffer& block) noexcept;

    /** The duration of one fed pair (1 / the oversampled rate); values that are no positive finite
        time keep the previous step. */
    void setTimeStep (double seconds) noexcept;
    double getTimeStep() const noexcept { return timeStep.load (std::memory_order_relaxed); }

    void setActive (bool shouldBeActive) noexcept;
    bool isActive() const noexcept { return active.load (std::memory_order_relaxed); }

    /** The current peak (linear) of the left (0) or right (1) channel. */
    double getPeak (int channel) const noexcept;

    void reset() noexcept;

    /** The time the peak takes to fall by a factor e. */
    static constexpr double releaseSeconds = 0.3;

private:
    std::atomic<bool> active { false };
    std::atomic<double> timeStep { 1.0 / 44100.0 };
    std::atomic<double> peakLeft { 0.0 }, peakRight { 0.0 };
    // Audio-thread state; the decay is recomputed when the time step changed.
    double decayForStep = 0.0;
    double decay = 1.0;
};
} // namespace pallvenor
