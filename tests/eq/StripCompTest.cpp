/*
 * Checks the envelope detector against calculations made independently of it. Attack and release
 * steps are derived from formulas written out here, the input is fed through the detector in
 * blocks, and the output is compared with closed forms or with a frame-by-frame recursion. The
 * envelope is in dB above the threshold and covers a fixed fraction of its distance to the
 * detected level in each frame. It is carried from block to block and from one run to the next,
 * until a rate change sets it back to 0. Further tests cover step limits, rejected settings and
 * input, displayed times and the dynamic gain.
 */
#include "eq/StripComp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace pallvenor;

// Frames are kept in std::vector<pair>; the vector only needs the pair's size and alignment.
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace
{
// Detector steps written out from the definition: attack and release refer to 88.2 kHz,
// and are held to at most one full step per frame.
struct Steps
{
    // Fractions of the remaining distance covered in one frame, from 0 to 1. A step of 1 reaches
    // the target at once.
    double attack, release;
};

// Expects a and r from 0 to 1 and a positive rate fs in Hz.
Steps referenceSteps (double a, double r, double fs)
{
    // With a = 0 the power is 0, so g becomes the full 88200 / fs: instant attack at 88.2 kHz.
    const double f = std::pow (0.99 * a, 0.007);
    const double g = (1 - f) * 88200 / fs;
    const double h = std::pow (0.6 * a, 0.0001);
    const double l = (1 - h) * 88200 / fs;
    // The square root of a blends the fast step g into the slow step l: a = 0 takes g alone, a =
    // 0.25 half of each, a = 1 takes l alone.
    double sa = (1 - std::sqrt (a)) * g + std::sqrt (a) * l;
    // The added 0.001 keeps the base above 0. Release 0 therefore still gives a small step, about
    // 0.0007 at 88.2 kHz, whereas attack 0 gives a full one.
    const double u = std::pow (0.95 * r + 0.001, 0.0001);
    double sr = (1 - u) * 88200 / fs;
    // At 44.1 kHz and a = 0 the raw step is 2. Unclamped, the factor 1 - step would be -1 and the
    // envelope would swing around its target instead of settling.
    sa = std::min (1.0, std::max (0.0, sa));
    sr = std::min (1.0, std::max (0.0, sr));
    return { sa, sr };
}

double linear (double dB) { return std::pow (10.0, dB / 20.0); }

// Does not reset the detector, so a second call goes on from the envelope the first one left. The
// result should not depend on blockSize, and the tests use different sizes for that reason.
std::vector<double> run (StripComp& d, const std::vector<pair>& in, int blockSize)
{
    std::vector<double> out;
    SSE2Buffer sc, env;
    for (size_t start = 0; start < in.size(); start += (size_t) blockSize)
    {
        // The last block may be shorter: 6000 frames in blocks of 255 make 23 full blocks and one
        // of 135.
        const int n = (int) std::min ((size_t) blockSize, in.size() - start);
        sc.setSize (n);
        env.setSize (n);
        for (int i = 0; i < n; ++i)
            sc[i] = in[start + (size_t) i];
        d.computeEnvelope (sc, env);
        for (int i = 0; i < n; ++i)
        {
            EXPECT_EQ (env[i][0], env[i][1]) << "both lanes carry the same envelope";
            out.push_back (env[i][0]);
        }
    }
    return out;
}

// The tolerance is absolute up to a magnitude of 1 and relative above it: 1e-9 allows 1e-9 around
// 0.5 and 1.2e-8 around 12. A NaN result compares false and so fails.
bool near (double actual, double expected, double tol = 1e-9)
{
    return std::abs (actual - expected) <= tol * std::max (1.0, std::abs (expected));
}

struct Case
{
    double rate, attack, release, thresholdDb;
};

// The thresholds stay at or above -50, the lowest value setThreshold keeps. A lower one would be
// moved up and the level above it would no longer match the closed forms.
const Case cases[] = {
    { 44100, 0.0, 0.3, -20 },  { 44100, 0.1, 0.0, -6 },   { 44100, 0.5, 1.0, -50 },
    { 48000, 0.0, 0.3, -20 },  { 48000, 0.02, 0.7, -12 }, { 48000, 1.0, 0.3, 0 },
    { 96000, 0.0, 0.3, -20 },  { 96000, 0.3, 0.05, -35 }, { 96000, 0.8, 1.0, -3 },
    { 192000, 0.0, 0.3, -20 }, { 192000, 0.6, 0.5, -40 }, { 192000, 1.0, 0.0, -1 },
};
} // namespace

TEST (StripCompTest, StepInputFollowsAttackThenReleaseClosedForm)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "rate " << c.rate << " attack " << c.attack << " release " << c.release);
        StripComp d;
        d.setSampleRate (c.rate);
        d.setAttack (c.attack);
        d.setRelease (c.release);
        d.setThreshold (c.thresholdDb);

        const double overDb = 12.0;
        const int onFrames = 3000, offFrames = 3000;
        std::vector<pair> in;
        // The left lane is negative and 12 dB above the threshold, the right one about 12 dB below
        // it. The expected envelope comes out only if the detector takes absolute values and then
        // the larger lane.
        for (int i = 0; i < onFrames; ++i)
            in.push_back (makePair (-linear (c.thresholdDb + overDb), 0.25 * linear (c.thresholdDb)));
        for (int i = 0; i < offFrames; ++i)
            in.push_back (splat (0.0));

        // With blocks of 255 the change from tone to silence at frame 3000 falls inside a block,
        // 195 frames in, so the switch to release is not helped by a block boundary.
        const auto env = run (d, in, 255);
        const Steps s = referenceSteps (c.attack, c.release, c.rate);

        // After n frames the envelope has covered 1 - (1 - step)^n of the way: a step of 0.5 would
        // give 6, 9, then 10.5 of 12 dB. Frame n is stored at index n - 1.
        for (int n = 1; n <= onFrames; n += 97)
            ASSERT_TRUE (near (env[(size_t) n - 1], overDb * (1 - std::pow (1 - s.attack, n)))) << "frame " << n;

        // Release is measured from the level actually reached, because slow attacks do not arrive
        // in 3000 frames: attack 1 at 48 kHz gets to only about 2.9 dB.
        const double held = env[(size_t) onFrames - 1];
        EXPECT_LE (held, overDb * (1 + 1e-12)) << "the envelope never overshoots the detected level";
        for (int n = 1; n <= offFrames; n += 89)
            ASSERT_TRUE (near (env[(size_t) (onFrames + n - 1)], held * std::pow (1 - s.release, n), 1e-9)) << "release frame " << n;
    }
}

TEST (StripCompTest, QuarterRateToneBurstMatchesClosedForm)
{
    // A tone at a quarter of the rate peaks every other frame: attack frames at the tone's
    // level alternate with release frames at 0, and after the burst the envelope releases.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "rate " << c.rate << " attack " << c.attack);
        StripComp d;
        d.setSampleRate (c.rate);
        d.setAttack (c.attack);
        d.setRelease (c.release);
        d.setThreshold (c.thresholdDb);

        const double overDb = 18.0, amp = linear (c.thresholdDb + overDb);
        const int periods = 1500, tail = 2000;
        const double pattern[4] = { 0, 1, 0, -1 };
        std::vector<pair> in;
        for (int i = 0; i < periods * 4; ++i)
            in.push_back (splat (amp * pattern[i % 4]));
        for (int i = 0; i < tail; ++i)
            in.push_back (splat (0.0));

        const auto env = run (d, in, 64);
        const Steps s = referenceSteps (c.attack, c.release, c.rate);
        const double ka = 1 - s.attack, kr = 1 - s.release;

        // One half period (peak, then zero) maps e to kr ((1 - ka) O + ka e).
        const double q = kr * ka, fixed = kr * (1 - ka) * overDb / (1 - q);
        // Frame 0 is a zero and leaves the envelope at 0, so frame 2m ends the m-th pair of peak
        // and zero. Starting from 0, the map approaches its fixed point by a factor q per pair:
        // with O = 18, ka = 0.5 and kr = 1, the first pair gives 9.
        for (int m = 1; m < periods * 2; m += 37)
            ASSERT_TRUE (near (env[(size_t) (2 * m)], fixed * (1 - std::pow (q, m)), 1e-8)) << "half period " << m;

        // The last burst frame is a peak, so the tail begins right after an attack step.
        const double last = env[(size_t) periods * 4 - 1];
        for (int n = 1; n <= tail; n += 101)
            ASSERT_TRUE (near (env[(size_t) (periods * 4 + n - 1)], last * std::pow (kr, n), 1e-9));
    }
}

TEST (StripCompTest, SineBurstMatchesFrameByFrameDefinition)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        StripComp d;
        d.setSampleRate (rate);
        d.setAttack (0.25);
        d.setRelease (0.4);
        d.setThreshold (-30);

        std::vector<pair> in;
        for (int i = 0; i < 8000; ++i)
        {
            const double t = i / rate;
            // Outside the burst the amplitude of 0.001 is -60 dB, below the -30 dB threshold, so
            // those stretches count as 0 and exercise the release.
            const double burst = (i > 1000 && i < 5000) ? 1.0 : 0.001;
            in.push_back (makePair (burst * std::sin (2 * M_PI * 997 * t), 0.5 * burst * std::cos (2 * M_PI * 1503 * t)));
        }

        const auto env = run (d, in, 300);
        const Steps s = referenceSteps (0.25, 0.4, rate);
        double e = 0;
        for (size_t i = 0; i < in.size(); ++i)
        {
            const double peak = std::max (std::abs (in[i][0]), std::abs (in[i][1]));
            // The floor of 1e-200 keeps the logarithm finite for a silent frame. It yields -4000
            // dB, which the outer max lifts to 0.
            const double over = std::max (0.0, 20 * std::log10 (std::max (peak / linear (-30), 1e-200)));
            // When over equals e either factor gives e again, so it does not matter which side the
            // tie falls on.
            const double k = over > e ? 1 - s.attack : 1 - s.release;
            e = (1 - k) * over + k * e;
            ASSERT_TRUE (near (env[i], e, 1e-12)) << "frame " << i;
        }
    }
}

TEST (StripCompTest, StepsStayWithinOneFrameAndReferTo88k)
{
    // The rates lie on both sides of 88.2 kHz. At 8000 Hz the scale 88200 / 8000 is about 11, so
    // the upper limit is really needed there.
    for (double rate : { 8000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 2822400.0 })
        for (double a = 0; a <= 1.0; a += 0.125)
            for (double r = 0; r <= 1.0; r += 0.25)
            {
                const auto c = StripComp::computeCoefficients (a, r, rate);
                EXPECT_GE (c.attackStep, 0);
                EXPECT_LE (c.attackStep, 1);
                EXPECT_GE (c.releaseStep, 0);
                EXPECT_LE (c.releaseStep, 1);
                EXPECT_DOUBLE_EQ (c.attackCoefficient, 1 - c.attackStep);
                EXPECT_DOUBLE_EQ (c.releaseCoefficient, 1 - c.releaseStep);
            }

    EXPECT_EQ (StripComp::computeCoefficients (0, 0.3, 88200).attackStep, 1.0) << "instant attack at 88.2 kHz";
    EXPECT_EQ (StripComp::computeCoefficients (0, 0.3, 176400).attackStep, 0.5);
    EXPECT_EQ (StripComp::computeCoefficients (0, 0.3, 44100).attackStep, 1.0) << "held to one step below 88.2 kHz";

    const double sr = StripComp::computeCoefficients (0, 0.3, 44100).releaseStep;
    // 0.286 is 0.95 * 0.3 + 0.001, the base for release 0.3, and the factor 2 is 88200 / 44100.
    EXPECT_NEAR (sr, (1 - std::pow (0.286, 0.0001)) * 2, 1e-15);
    EXPECT_NEAR (sr, 2.5e-4, 0.01e-4);
}

TEST (StripCompTest, LevelAtOrBelowThresholdReleasesTowardsZero)
{
    StripComp d;
    d.setSampleRate (44100);
    d.setThreshold (-20);
    d.setAttack (0);

    std::vector<pair> in (10, splat (linear (0)));
    auto env = run (d, in, 10);
    EXPECT_DOUBLE_EQ (env.back(), 20.0) << "attack 0 lands on the level in one frame";

    // Exactly at the threshold nothing is above it.
    std::vector<pair> at (500, splat (linear (-20)));
    env = run (d, at, 128);
    // Release is never set in this test, so the 0.3 here relies on being the detector's default.
    const double kr = 1 - StripComp::computeCoefficients (0, 0.3, 44100).releaseStep;
    // The envelope goes on from the 20 dB of the run before; 500 release frames bring it to about
    // 17.6 dB.
    EXPECT_TRUE (near (env.back(), 20.0 * std::pow (kr, 500)));

    StripComp silent;
    silent.setSampleRate (48000);
    env = run (silent, std::vector<pair> (100, splat (0.0)), 100);
    for (double e : env)
        EXPECT_EQ (e, 0.0);
}

TEST (StripCompTest, RateChangeRestartsEnvelope)
{
    StripComp d;
    d.setSampleRate (44100);
    run (d, std::vector<pair> (100, splat (4.0)), 100);
    EXPECT_GT (d.getEnvelope(), 0);
    d.setSampleRate (96000);
    EXPECT_EQ (d.getEnvelope(), 0);
}

TEST (StripCompTest, HostileValuesNeverEnterState)
{
    StripComp d;
    SSE2Buffer sc (4), env (4);

    // No rate yet: no envelope, nothing stored.
    sc[0] = splat (1.0);
    d.computeEnvelope (sc, env);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (env[i][0], 0.0);

    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Each refused rate leaves the former one in place, here still 0, the state without a rate.
    d.setSampleRate (nan);
    d.setSampleRate (-1);
    d.setSampleRate (inf);
    EXPECT_EQ (d.getSampleRate(), 0);
    d.setSampleRate (48000);

    d.setThreshold (nan);
    d.setAttack (inf);
    d.setRelease (-inf);
    EXPECT_EQ (d.getThreshold(), StripComp::defaultThresholdDb);
    EXPECT_EQ (d.getAttack(), StripComp::defaultAttack);
    EXPECT_EQ (d.getRelease(), StripComp::defaultRelease);
    // Finite values out of range are moved to the nearest limit, while the non-finite ones above
    // were ignored altogether.
    d.setThreshold (-80);
    EXPECT_EQ (d.getThreshold(), -50);
    d.setRelease (3);
    EXPECT_EQ (d.getRelease(), 1);

    std::vector<pair> in { makePair (nan, 0.5), makePair (inf, -inf), splat (nan), makePair (1e308, -1e308),
                           splat (std::numeric_limits<double>::denorm_min()), makePair (0.5, nan) };
    const auto out = run (d, in, 6);
    for (double e : out)
        EXPECT_TRUE (std::isfinite (e));
    EXPECT_TRUE (std::isfinite (d.getEnvelope()));
    // 1e308 lies 6160 dB above full scale, so a single smoothing step can carry the envelope past
    // 1000.
    EXPECT_GT (out[3], 1000.0) << "a huge but finite peak still counts";
}

TEST (StripCompTest, DisplayedTimesCountSmootherSteps)
{
    // Counts the frames a smoother starting at 0 needs to come within 0.1 of a target of 12. A
    // step of 1 takes one frame, a step of 0.5 takes seven (11.90625). The step must be above 0,
    // or the loop would not end.
    auto countSteps = [] (double s) {
        double v = 0;
        int n = 0;
        while (v < 11.9)
        {
            v = (1 - s) * v + s * 12;
            ++n;
        }
        return n;
    };

    for (double rate : { 44100.0, 96000.0 })
        for (double a : { 0.0, 0.05, 0.3, 1.0 })
        {
            StripComp d;
            d.setSampleRate (rate);
            d.setAttack (a);
            d.setRelease (a);
            const auto c = d.getCoefficients();
            // One frame of difference is allowed, about 0.023 ms at 44.1 kHz, since a rounding
            // error near 11.9 can shift the count by one.
            EXPECT_NEAR (d.getAttackTimeMs(), countSteps (c.attackStep) / rate * 1000, 1.0 / rate * 1000 + 1e-12);
            EXPECT_NEAR (d.getReleaseTimeMs(), countSteps (c.releaseStep) / rate * 1000, 1.0 / rate * 1000 + 1e-12);
        }

    StripComp unprepared;
    EXPECT_EQ (unprepared.getAttackTimeMs(), 0.0) << "no rate yet: no time, and no endless count";
    EXPECT_EQ (unprepared.getReleaseTimeMs(), 0.0);

    // 12.125 is exact in binary and so a true tie, which the text has to round up.
    EXPECT_EQ (StripComp::timeText ("30%", 12.125), "30% (12.13ms)");
    EXPECT_EQ (StripComp::timeText ("0%", 1000.0 / 44100), "0% (0.02ms)");

    StripComp d;
    d.setSampleRate (44100);
    EXPECT_EQ (d.getAttackParameter().getValueText(), "0.00% (0.02ms)") << "attack 0 takes one frame";
}

TEST (StripCompTest, DynamicGainBlendsUpToTheBandGain)
{
    // The expected values follow e * |ratio| / |gain|, limited to 1: 6 dB at ratio 1 against a
    // gain of 12 gives 0.5. A gain of 0 and a NaN envelope must both give 0 instead of a division
    // result.
    struct Row { double e, ratio, gain, expected; };
    const Row rows[] = {
        { 12, 1, 12, 1 },   { 6, 1, 12, 0.5 },  { 24, 1, 12, 1 },   { 12, -1, 12, 1 },  { 6, -1, -12, 0.5 },
        { 12, 0.5, 12, 0.5 }, { 0, 1, 12, 0 },  { 12, 0, 12, 0 },   { 12, 1, 0, 0 },
        { std::numeric_limits<double>::quiet_NaN(), 1, 12, 0 },
    };
    for (const auto& r : rows)
        EXPECT_DOUBLE_EQ (StripComp::dynamicGain (r.e, r.ratio, r.gain), r.expected) << r.e << " " << r.ratio << " " << r.gain;
}
