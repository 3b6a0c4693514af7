/*
 * Holds the saturation stage against a plain sample-by-sample model of its transfer, then checks
 * what the model leaves out: bypass, unusual samples, low rates, clamped settings and the vector
 * maths. Signals are vectors of stereo frames, mostly cut into blocks and processed in place, so
 * tests that need the input keep a copy. The stage and the model both carry state from sample to
 * sample, so they must see the same samples and rate changes in the same order to stay comparable.
 */
#include "eq/Saturation.h"
#include "dsp/VectorMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

using namespace pallvenor;

// Frames are kept in std::vector<pair>; the vector only needs the pair's size and alignment.
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace
{
// The transfer written out sample by sample, one lane at a time.
struct ReferenceLane
{
    // Smoothing memories, cleared by setRate. Types 1 and 2 use s1 alone, type 3 uses all four.
    double s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    // Previous input and output of two DC blockers. They survive setRate, and type 3 does not
    // touch them.
    double p1 = 0, y1 = 0, p2 = 0, y2 = 0;
};

struct ReferenceSaturation
{
    double rate = 0, c = 0;
    ReferenceLane lanes[2];

    // Must run before step, which divides by rate. The feedback c is 0.999 at 44100 and 0.9995 at
    // 88200, which keeps the blockers' cutoff about the same in hertz.
    void setRate (double r)
    {
        rate = r;
        c = 1 - 44.1 / r;
        for (auto& l : lanes)
            l.s1 = l.s2 = l.s3 = l.s4 = 0;
    }

    double step (ReferenceLane& L, double x, int type, double m) const
    {
        // Scales the smoothing to the rate: at 88200 b is 0.5, so twice as many samples each move
        // the state half as far.
        const double b = 44100 / rate;
        if (type == 3)
        {
            const double M = m * m;
            L.s1 = (1 - 0.01 * b) * L.s1 + 0.01 * b * x;
            const double C = std::tanh (x + 0.5 * L.s1);
            const double e = C == 0 ? 0 : std::pow (std::abs (C), 1.1);
            // A fast and a slow follower of the same magnitude are multiplied. Since e is not
            // negative, neither is s4, and the part added to x lies between 0 and M.
            L.s2 = (1 - 0.5 * b) * L.s2 + 0.5 * b * e;
            L.s3 = (1 - 0.001 * b) * L.s3 + 0.001 * b * e;
            L.s4 = (1 - 0.5 * b) * L.s4 + 0.5 * b * (10 * L.s3 * L.s2);
            return x + M * std::tanh (L.s4);
        }

        // With k = 1 the old s1 has no weight, so type 2 follows each sample at once.
        const double k = type == 1 ? 0.1 * b : 1.0;
        const double M = std::pow (m, 5);
        const double u = x * x;
        L.y1 = c * L.y1 + (u - L.p1);
        L.p1 = u;
        const double g = L.y1 * M;
        L.s1 = k * g / (std::abs (g) + 1) + (1 - k) * L.s1;
        const double v = L.s1 + x;
        // The dry input passes this second blocker too, so types 1 and 2 alter the signal even
        // when M is 0.
        L.y2 = c * L.y2 + (v - L.p2);
        L.p2 = v;
        return L.y2;
    }

    // Lane 0 is right and lane 1 left, while makePair takes left first.
    pair process (pair x, int type, double m)
    {
        const double r = step (lanes[0], x[0], type, m);
        const double l = step (lanes[1], x[1], type, m);
        return makePair (l, r);
    }
};

// The lanes differ in pitch, level and offset, so swapped lanes show up. The fixed seed makes
// equal calls return equal samples, which the comparisons of two runs need.
std::vector<pair> testSignal (double rate, int n)
{
    juce::Random rng (1234);
    std::vector<pair> v;
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        v.push_back (makePair (0.8 * std::sin (2 * M_PI * 220 * t) + 0.1,
                               0.5 * std::sin (2 * M_PI * 3000 * t) - 0.2 + 0.05 * (rng.nextDouble() - 0.5)));
    }
    return v;
}

// Overwrites v with the output while s keeps its state between blocks. The last block takes what
// is left: 6000 frames at 173 make 34 full blocks and one of 118.
void processInBlocks (Saturation& s, std::vector<pair>& v, int blockSize)
{
    SSE2Buffer b;
    for (size_t start = 0; start < v.size(); start += (size_t) blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, v.size() - start);
        b.setSize (n);
        std::memcpy (b.getData(), v.data() + start, sizeof (pair) * (size_t) n);
        s.processOversampled (b);
        std::memcpy (v.data() + start, b.getData(), sizeof (pair) * (size_t) n);
    }
}

// Compares bytes, not values: a NaN matches a NaN with the same bits, while 0.0 and -0.0 differ.
bool bitIdentical (const std::vector<pair>& a, const std::vector<pair>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), sizeof (pair) * a.size()) == 0;
}
} // namespace

TEST (SaturationTest, TransferMatchesReferenceForEveryTypeRateAndMix)
{
    for (int type : { 1, 2, 3 })
        for (double rate : { 44100.0, 48000.0, 88200.0, 192000.0 })
            for (double mix : { 0.35, 1.0 })
            {
                SCOPED_TRACE (testing::Message() << "type " << type << " rate " << rate << " mix " << mix);
                Saturation s;
                s.setType (type);
                s.setMix (mix);
                s.sampleRateChanged (rate);
                ReferenceSaturation ref;
                ref.setRate (rate);

                auto v = testSignal (rate, 6000);
                const auto in = v;
                processInBlocks (s, v, 173);

                for (size_t i = 0; i < v.size(); ++i)
                {
                    // The model reads the copy because v already holds the output. The tolerance
                    // leaves room for maths that rounds differently from the library functions.
                    const pair expected = ref.process (in[i], type, mix);
                    ASSERT_NEAR (v[i][0], expected[0], 1e-12) << "right lane, frame " << i;
                    ASSERT_NEAR (v[i][1], expected[1], 1e-12) << "left lane, frame " << i;
                }
            }
}

TEST (SaturationTest, RateChangeRestartsSmoothingButKeepsDCBlockers)
{
    // Type 1 has both kinds of memory and type 3 only the smoothing, so the blockers' carry-over
    // is tested by type 1.
    for (int type : { 1, 3 })
    {
        SCOPED_TRACE (type);
        Saturation s;
        s.setType (type);
        s.setMix (0.8);
        s.sampleRateChanged (44100);
        ReferenceSaturation ref;
        ref.setRate (44100);

        auto first = testSignal (44100, 3000);
        auto second = testSignal (88200, 3000);
        const auto in1 = first, in2 = second;
        processInBlocks (s, first, 512);
        s.sampleRateChanged (88200);
        processInBlocks (s, second, 512);

        // The results are dropped: this run only brings the model's DC blockers to where the
        // stage's are before the rate changes.
        for (size_t i = 0; i < in1.size(); ++i)
            ref.process (in1[i], type, 0.8);
        ref.setRate (88200);
        for (size_t i = 0; i < in2.size(); ++i)
        {
            const pair expected = ref.process (in2[i], type, 0.8);
            ASSERT_NEAR (second[i][0], expected[0], 1e-12) << i;
            ASSERT_NEAR (second[i][1], expected[1], 1e-12) << i;
        }
    }
}

TEST (SaturationTest, NeutralSettingsLeaveSignalBitIdentical)
{
    auto signal = testSignal (44100, 1000);
    // An active stage turns a NaN into silence, so it comes back unchanged only when the block is
    // truly passed over.
    signal[10] = splat (std::numeric_limits<double>::quiet_NaN());

    Saturation fresh; // "Full" with mix 0
    EXPECT_EQ (fresh.getType(), Saturation::full);
    EXPECT_EQ (fresh.getMix(), 0.0);
    fresh.sampleRateChanged (44100);
    auto v = signal;
    processInBlocks (fresh, v, 128);
    EXPECT_TRUE (bitIdentical (v, signal));

    Saturation offStage;
    offStage.setType (Saturation::off);
    offStage.setMix (1);
    offStage.sampleRateChanged (44100);
    v = signal;
    processInBlocks (offStage, v, 128);
    EXPECT_TRUE (bitIdentical (v, signal));
}

TEST (SaturationTest, PassesThroughUntilFirstRateIsKnown)
{
    for (int type : { 1, 2, 3 })
    {
        Saturation s;
        s.setType (type);
        s.setMix (1);
        auto v = testSignal (44100, 500);
        const auto in = v;
        processInBlocks (s, v, 100);
        EXPECT_TRUE (bitIdentical (v, in)) << type;
        for (const auto& p : v)
            ASSERT_TRUE (std::isfinite (p[0]) && std::isfinite (p[1]));
    }
}

TEST (SaturationTest, ConstantsAndSilence)
{
    auto runConstant = [] (int type, double x, int n) {
        Saturation s;
        s.setType (type);
        s.setMix (1);
        s.sampleRateChanged (44100);
        std::vector<pair> v ((size_t) n, splat (x));
        processInBlocks (s, v, 256);
        return v;
    };

    // Both DC blockers remove a constant, the dry part included.
    auto soft = runConstant (Saturation::soft, 0.5, 30000);
    // One blocker keeps 0.999 of its output per sample at 44100, so 30000 samples shrink a step to
    // about 9e-14 of its size.
    EXPECT_LT (std::abs (soft.back()[0]), 1e-6);
    EXPECT_LT (std::abs (soft.back()[1]), 1e-6);

    for (int type : { Saturation::agressive, Saturation::full })
        for (const auto& p : runConstant (type, 0.0, 2000))
            ASSERT_TRUE (p[0] == 0.0 && p[1] == 0.0) << type;

    auto agressive = runConstant (Saturation::agressive, -0.5, 30000);
    EXPECT_LT (std::abs (agressive.back()[0]), 1e-6) << "no smoothing, but the same two DC blockers";

    auto full = runConstant (Saturation::full, 0.5, 40000);
    // By the model, 0.5 settles at s1 = 0.5, e = 0.607 and s4 = 3.68, which gives an output near
    // 1.499.
    EXPECT_GT (full.back()[0], 0.5);
    EXPECT_NEAR (full.back()[0], full[full.size() - 2][0], 1e-9) << "settles";
}

TEST (SaturationTest, FullOnlyAddsAndSoLeavesAnOffsetOnASine)
{
    // "Full" has no DC blocker: its added part is never negative, so a sine without offset
    // comes out with one. "Soft" takes the offset of its squared part out again.
    const double rate = 48000;
    auto mean = [] (const std::vector<pair>& v, size_t from) {
        double m = 0;
        for (size_t i = from; i < v.size(); ++i)
            m += v[i][1];
        return m / (double) (v.size() - from);
    };

    std::vector<pair> sine;
    for (int i = 0; i < 48000; ++i)
        sine.push_back (splat (0.8 * std::sin (2 * M_PI * 480 * i / rate))); // whole periods in the measured half

    Saturation full;
    full.setMix (1);
    full.sampleRateChanged (rate);
    auto v = sine;
    processInBlocks (full, v, 512);
    // Adding a non-negative amount cannot round to below the sine, so no tolerance is needed.
    for (size_t i = 0; i < v.size(); ++i)
        ASSERT_GE (v[i][1] - sine[i][1], 0.0) << i;
    EXPECT_GT (mean (v, 24000), 0.01);

    Saturation soft;
    soft.setType (Saturation::soft);
    soft.setMix (1);
    soft.sampleRateChanged (rate);
    v = sine;
    processInBlocks (soft, v, 512);
    EXPECT_LT (std::abs (mean (v, 24000)), 1e-3);
}

TEST (SaturationTest, SoftAddsSecondHarmonic)
{
    const double rate = 48000, f = 1000;
    Saturation s;
    s.setType (Saturation::soft);
    s.setMix (1);
    s.sampleRateChanged (rate);
    std::vector<pair> v;
    for (int i = 0; i < 48000; ++i)
        v.push_back (splat (0.9 * std::sin (2 * M_PI * f * i / rate)));
    processInBlocks (s, v, 480);

    // Correlates the left lane with a sine and cosine over the settled second half. Its 24000
    // samples hold 500 periods of 1000 Hz and 1000 of 2000 Hz, so the fundamental does not leak
    // into the harmonic's reading.
    auto amplitudeAt = [&] (double freq) {
        double re = 0, im = 0;
        for (size_t i = 24000; i < v.size(); ++i)
        {
            re += v[i][1] * std::cos (2 * M_PI * freq * (double) i / rate);
            im += v[i][1] * std::sin (2 * M_PI * freq * (double) i / rate);
        }
        return 2 * std::hypot (re, im) / 24000.0;
    };
    EXPECT_GT (amplitudeAt (2 * f), 1e-3 * amplitudeAt (f));
}

TEST (SaturationTest, HostileSamplesActAsSilenceAndNeverEnterState)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (int type : { 1, 2, 3 })
    {
        SCOPED_TRACE (type);
        auto hostile = testSignal (44100, 2000);
        auto clean = hostile;
        hostile[100] = splat (nan);
        hostile[200] = makePair (inf, -inf);
        // Finite values, but their squares overflow to infinity, so a check for NaN and infinity
        // alone would let them through.
        hostile[300] = makePair (1e300, -1e200);
        for (size_t i : { 100u, 200u, 300u })
            clean[i] = splat (0.0);

        Saturation a, b;
        for (auto* s : { &a, &b })
        {
            s->setType (type);
            s->setMix (1);
            s->sampleRateChanged (44100);
        }
        processInBlocks (a, hostile, 64);
        processInBlocks (b, clean, 64);
        EXPECT_TRUE (bitIdentical (hostile, clean));
        for (const auto& p : hostile)
            ASSERT_TRUE (std::isfinite (p[0]) && std::isfinite (p[1]));
    }
}

TEST (SaturationTest, LowRatesStayBounded)
{
    for (double rate : { 8000.0, 11025.0, 16000.0 })
        for (int type : { 1, 3 })
        {
            // Unlimited, the model's 1 - 0.5 * b would be about -1.76 at 8000 and its state would
            // grow without end, so only a bound is checked here.
            Saturation s;
            s.setType (type);
            s.setMix (1);
            s.sampleRateChanged (rate);
            auto v = testSignal (rate, 20000);
            processInBlocks (s, v, 256);
            for (const auto& p : v)
                ASSERT_TRUE (std::abs (p[0]) < 10 && std::abs (p[1]) < 10) << rate << " " << type;
        }
}

TEST (SaturationTest, SettingsAreClampedAndUnknownTypesActAgressive)
{
    Saturation s;
    s.setType (2.6);
    EXPECT_EQ (s.getType(), 3);
    s.setType (-4);
    EXPECT_EQ (s.getType(), 0);
    s.setType (std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (s.getType(), 0);
    s.setMix (7);
    EXPECT_EQ (s.getMix(), 1);
    s.setMix (std::numeric_limits<double>::infinity());
    EXPECT_EQ (s.getMix(), 1);
    s.setThreshold (500);
    EXPECT_EQ (s.getThreshold(), 128);
    // Neither value counts as a rate, so the processing rate stays at 0.
    s.sampleRateChanged (0);
    s.sampleRateChanged (std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (s.getProcessingRate(), 0);

    Saturation odd, agressive;
    odd.sampleRateChanged (44100);
    agressive.sampleRateChanged (44100);
    auto a = testSignal (44100, 1000), b = a;
    // The type goes straight to process here and does not pass through setType, so 7 arrives
    // unclamped.
    odd.process (a.data(), (int) a.size(), 7.0, 0.6);
    agressive.process (b.data(), (int) b.size(), 2.0, 0.6);
    EXPECT_TRUE (bitIdentical (a, b));
}

TEST (SaturationTest, VectorFormsAgreeWithTheLibraryFunctions)
{
    const double values[] = { 0.0, 1e-300, 1e-12, 1e-5, 0.01, 0.3, 0.5, 0.999, 1.0, 2.5, 19.0, 25.0, 400.0, 1e300 };
    for (double v : values)
        for (double x : { v, -v })
        {
            // The lanes get different values, so a case chosen for one lane must not spill into
            // the other.
            const pair t = vmath::tanhFast (makePair (x, -0.5 * x));
            EXPECT_NEAR (leftOf (t), std::tanh (x), 4e-16 * std::abs (std::tanh (x)) + 1e-300) << x;
            EXPECT_NEAR (rightOf (t), std::tanh (-0.5 * x), 4e-16 * std::abs (std::tanh (0.5 * x)) + 1e-300) << x;
            // Tells -0.0 from 0.0, which the comparisons above cannot.
            EXPECT_EQ (std::signbit (leftOf (t)), std::signbit (x)) << x;
            EXPECT_NEAR (vmath::tanhOfMagnitude (splat (x))[0], std::abs (std::tanh (x)), 4e-16 * std::abs (std::tanh (x)) + 1e-300);
        }

    for (double v : { 0.0, 1e-300, 1e-20, 1e-3, 0.25, 0.7, 1.0 })
    {
        // The tolerance is relative, so a zero result must match exactly: 1e-300 to the power 1.1
        // underflows to 0, as 0 itself gives 0.
        const pair p = vmath::powOfNonNegative (splat (v), splat (1.1));
        EXPECT_NEAR (p[0], std::pow (v, 1.1), 1e-14 * std::pow (v, 1.1)) << v;
        EXPECT_EQ (p[0] == 0, std::pow (v, 1.1) == 0) << v;
    }
}

TEST (SaturationTest, AStagePassedOverTakesUpEachChangeFromTheNextBlock)
{
    struct Change
    {
        const char* what;
        std::function<void (Saturation&)> apply, undo;
    };
    const Change changes[] = {
        { "2x oversampling", [] (Saturation& s) { s.getRealtimeOversampler().setRatioExponent (1); },
          [] (Saturation& s) { s.getRealtimeOversampler().setRatioExponent (0); } },
        { "mix", [] (Saturation& s) { s.setMix (0.5); }, [] (Saturation& s) { s.setMix (0.0); } },
        { "dry", [] (Saturation& s) { s.getDryParameter().setValue (0.5); }, [] (Saturation& s) { s.getDryParameter().setValue (0.0); } },
        { "wet", [] (Saturation& s) { s.getWetParameter().setValue (0.5); }, [] (Saturation& s) { s.getWetParameter().setValue (1.0); } },
    };
    constexpr int block = 128;
    const auto in = testSignal (44100, block);

    const auto render = [&] (Saturation& s)
    {
        SSE2Buffer b (block);
        std::memcpy (b.getData(), in.data(), sizeof (pair) * (size_t) block);
        s.render (b);
        return std::vector<pair> (b.getData(), b.getData() + block);
    };

    // Each change alone must wake a neutral stage, and its undo puts back the neutral value.
    for (const auto& c : changes)
    {
        SCOPED_TRACE (c.what);
        Saturation idle, fresh;
        for (auto* s : { &idle, &fresh })
        {
            s->getRealtimeOversampler().setRatioExponent (0);
            s->prepareToPlay (44100, block);
        }

        for (int k = 0; k < 3; ++k)
            ASSERT_TRUE (bitIdentical (render (idle), in)) << "passed over";

        c.apply (idle);
        c.apply (fresh);
        const auto heard = render (idle);
        EXPECT_FALSE (bitIdentical (heard, in)) << "the change is heard in the next block";
        // Skipped blocks must leave no stale state behind, or the idle stage would differ from the
        // fresh one.
        EXPECT_TRUE (bitIdentical (heard, render (fresh))) << "as by a stage that never passed a block over";

        c.undo (idle);
        // This block's output is not checked; the bypass is required from the one after it.
        render (idle);
        EXPECT_TRUE (bitIdentical (render (idle), in)) << "passed over again";
    }
}
