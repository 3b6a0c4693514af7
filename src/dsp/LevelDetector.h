#pragma once

#include "dsp/SSE2Buffer.h"

#include <algorithm>
#include <cmath>

namespace pallvenor
{
/** The level detector of a dynamic band: per frame, how many decibels the side chain's peak
    lies above the threshold, smoothed with separate attack and release. The envelope is carried
    from block to block. */
class LevelDetector
{
public:
    /** Per-frame steps towards the detected level and the matching coefficients (1 - step). */
    struct Coefficients
    {
        double attackStep = 0, releaseStep = 0;
        double attackCoefficient = 1, releaseCoefficient = 1;
    };

    /** Steps for the given settings (attack and release 0..1). They refer to 88.2 kHz and are
        held within [0, 1]: unbounded, an attack of 0 below 88.2 kHz would overshoot the
        detected level. */
    static Coefficients computeCoefficients (double attack, double release, double rate) noexcept;

    /** Stores the rate and restarts the envelope from 0. Non-finite or non-positive rates are ignored. */
    void setSampleRate (double rate) noexcept;
    double getSampleRate() const noexcept { return sampleRate; }

    /** The envelope carried between blocks, in dB above the threshold. */
    double getEnvelope() const noexcept { return envelope; }

    /** Writes one envelope value per frame of sideChain into both lanes of envelopeOut. Before a
        rate is known the envelope is 0 and the state is left alone. Audio thread. */
    void process (const pair* sideChain, pair* envelopeOut, int numFrames,
                  double thresholdDb, double attack, double release) noexcept;

    /** Share of the filtered signal a dynamic band blends in for an envelope of envelopeDb,
        with its ratio (-1 .. 1) and its gain magnitude gainDb: min(e |ratio|, g) / g, in [0, 1].
        0 when the band is not dynamic (ratio or gain 0) or a value is not finite. */
    static double dynamicGain (double envelopeDb, double ratio, double gainDb) noexcept
    {
        // inline: the blend asks once per frame
        const double g = std::abs (gainDb);
        if (! std::isfinite (envelopeDb) || ! std::isfinite (ratio) || ! std::isfinite (g) || g == 0 || ratio == 0)
            return 0;

        return std::max (0.0, std::min (envelopeDb * std::abs (ratio), g)) / g;
    }

private:
    double sampleRate = 0;
    double envelope = 0;
};
} // namespace pallvenor
