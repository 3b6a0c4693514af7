#pragma once

#include "JuceHeader.h"
#include "dsp/SSE2Buffer.h"
#include "object/ColorableObject.h"

#include <atomic>

namespace pallvenor
{
/** The audio side of the EQ element's peak meter: fed one block of oversampled pairs at a time,
    it keeps a falling peak and the highest value since the last reset per channel. The audio
    thread writes the values, the displays read them from the message thread; neither waits.
    The meter measures only while at least one display shows it. Its colour follows the
    instance's. */
class Meter : public SimpleColorableObject
{
public:
    Meter();

    /** Audio thread: nothing happens while no display is registered. Per pair, each current
        peak first falls by the fall step, then rises to the sample's magnitude. Non-finite
        samples are skipped. */
    void processSamples (const SSE2Buffer& block) noexcept;

    /** The fall step becomes 1 / x (x > 0 and finite; other values keep the step). */
    void setDecay (double x) noexcept;
    double getFallStep() const noexcept { return fallStep.load (std::memory_order_relaxed); }

    /** The duration of one fed pair (1 / the oversampled rate): the peak then falls by full
        scale (1.0) per second whatever the rate. Values that are no positive finite time keep
        the previous step. */
    void setTimeStep (double seconds) noexcept;
    double getTimeStep() const noexcept { return timeStep.load (std::memory_order_relaxed); }

    /** Message thread: a display starts or stops showing the meter. */
    void addDisplay() noexcept;
    void removeDisplay() noexcept;
    int getNumDisplays() const noexcept { return displays.load (std::memory_order_relaxed); }
    bool isActive() const noexcept { return getNumDisplays() > 0; }

    /** The current peak (linear) of the first (0) or second (1) channel. Any thread. */
    double getPeak (int channel) const noexcept;
    /** The highest value of a channel since the last reset; it never falls by itself. */
    double getHighest (int channel) const noexcept;

    /** Any thread: all four values become 0. The audio thread sees it at its next block. */
    void reset() noexcept;

    /** The displays' repaint interval in milliseconds. */
    double getRefreshInterval() const noexcept { return 50.0; }

    /** The text of a value: "-inf" for 0, else its level in dB with two decimals. */
    static juce::String valueToText (double linear);

private:
    std::atomic<int> displays { 0 };
    std::atomic<double> timeStep { 1.0 / 44100.0 };
    std::atomic<double> fallStep { 1.0 / 44100.0 };
    std::atomic<double> peak[2] {}, highest[2] {};
    // Bumped by reset; the audio thread starts its values again when it sees a new count.
    std::atomic<unsigned> resets { 0 };
    unsigned resetsSeen = 0; // audio thread only

    JUCE_DECLARE_NON_COPYABLE (Meter)
};
} // namespace pallvenor
