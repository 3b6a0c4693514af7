#pragma once

#include "dsp/SSE2Buffer.h"
#include "dsp/VectorMath.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace pallvenor
{
namespace levels
{
inline const pair magnitude = _mm_castsi128_pd (_mm_set1_epi64x (0x7fffffffffffffffLL));
inline const pair largest = splat (DBL_MAX), smallest = splat (DBL_MIN);
inline const pair dBPerLog = splat (20.0 / 2.302585092994045684);
} // namespace levels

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

    /** One block's smoothing, frame by frame, for a caller that makes the side chain as it
        goes: process is this over a buffer. A plain value, so that a loop keeps it in
        registers; hand it back to keep when the block is done. Audio thread. */
    class Follower
    {
    public:
        Follower (const LevelDetector& d, double thresholdDb, double attack, double release) noexcept
            : e (_mm_set_sd (d.envelope))
        {
            // Without a rate both coefficients are 1: the envelope stands at 0.
            const Coefficients c = computeCoefficients (attack, release, d.sampleRate);
            ka = _mm_set_sd (c.attackCoefficient);
            kr = _mm_set_sd (c.releaseCoefficient);
            // 1 - k of each side once, not per frame: the smoothing's serial path is shorter by it
            ta = _mm_set_sd (1.0 - c.attackCoefficient);
            tr = _mm_set_sd (1.0 - c.releaseCoefficient);

            // In the log domain the division by the threshold's gain is a subtraction; a peak at
            // the threshold is exactly 0 dB over it, since both logarithms are the same.
            const double dB = std::isfinite (thresholdDb) ? std::clamp (thresholdDb, -1000.0, 1000.0) : 0.0;
            logThreshold = vmath::logOfPositive (splat (std::pow (10.0, dB / 20.0)))[0];
            overTop = levels::dBPerLog[0] * vmath::logOfPositive (splat (DBL_MAX))[0];
        }

        /** Decibels above the threshold of two frames' peaks, lane 0 the first frame, as
            max (0, 20 log10 (peak / threshold gain)) to within 1e-12 dB. A non-finite sample
            carries no level; silence is nothing over. */
        pair overOf (pair x0, pair x1) const noexcept
        {
            auto finite = [] (pair v) noexcept {
                const pair m = _mm_and_pd (v, levels::magnitude);
                return _mm_and_pd (m, _mm_cmple_pd (m, levels::largest));
            };
            const pair peaks = _mm_max_pd (_mm_max_pd (finite (_mm_unpacklo_pd (x0, x1)), finite (_mm_unpackhi_pd (x0, x1))),
                                           levels::smallest);
            const pair over = levels::dBPerLog * (vmath::logOfPositive (peaks) - _mm_set1_pd (logThreshold));
            return _mm_min_pd (_mm_max_pd (over, _mm_setzero_pd()), _mm_set1_pd (overTop));
        }

        /** The same for one frame. */
        double overOf (pair x) const noexcept { return overOf (x, x)[0]; }

        /** One frame's step towards over (dB above the threshold); answers the envelope. A level
            above the envelope attacks, any other releases. */
        double follow (double over) noexcept { return _mm_cvtsd_f64 (followInLane (_mm_set_sd (over))); }

        /** follow for over in lane 0 of a pair; the envelope comes back in lane 0. The envelope
            stays in a register from frame to frame: this is the one serial path of a dynamic
            band, so it is kept to two operations and a select (a select rather than a branch:
            which side a frame takes follows the signal). */
        pair followInLane (pair over) noexcept
        {
            const pair attacking = _mm_add_sd (_mm_mul_sd (ta, over), _mm_mul_sd (ka, e));
            const pair releasing = _mm_add_sd (_mm_mul_sd (tr, over), _mm_mul_sd (kr, e));
            const pair up = _mm_cmplt_sd (e, over);
            e = _mm_or_pd (_mm_and_pd (up, attacking), _mm_andnot_pd (up, releasing));
            return e;
        }

        double getEnvelope() const noexcept { return _mm_cvtsd_f64 (e); }

    private:
        pair e, ka, kr, ta, tr;
        double logThreshold = 0, overTop = 0;
    };

    /** Keeps the envelope a follower of this detector ended its block on. */
    void keep (const Follower& f) noexcept { envelope = f.getEnvelope(); }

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
