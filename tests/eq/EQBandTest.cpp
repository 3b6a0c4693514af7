/*
 * Checks a filter band against references worked out beside it: a plain difference equation, the
 * complex response computed from its coefficients, and a table of coefficients. A band is
 * configured, given a rate by prepareToPlay, and then fed blocks together with a state buffer that
 * the test owns; that buffer carries the filter history from one block to the next. Further tests
 * follow changes of settings between blocks, bad input, and a writer thread that changes settings
 * during processing. The last ones sweep types, ranges and rates for finite output and stable
 * coefficients.
 */
#include "common/TestSupport.h"
#include "eq/EQBand.h"
#include "dsp/EqReferenceTables.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <thread>
#include <limits>
#include <vector>

using namespace pallvenor;
using pallvenor::test::isClose;
using pallvenor::test::ReferenceTable;

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

/** The difference equation written out per lane, from coefficients designed elsewhere. */
std::vector<double> differenceEquation (const std::vector<double>& x, double b0, double b1, double b2, double a1, double a2)
{
    // History starts at 0, as in a band with a cleared state, and the output has the input's
    // length. The a terms are subtracted, with the leading one taken as 1: for b0 = 1, a1 = -0.5
    // and the rest 0, a unit impulse gives 1, 0.5, 0.25.
    std::vector<double> y (x.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t n = 0; n < x.size(); ++n)
    {
        y[n] = b0 * x[n] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The older value is moved first; the other order would overwrite x1 before it is saved
        // and make both delays equal. The same holds for y2 and y1.
        x2 = x1;
        x1 = x[n];
        y2 = y1;
        y1 = y[n];
    }
    return y;
}

// Two channels of equal length. fill takes its frame count from left and reads right with the same
// index, so right must not be shorter.
struct Signal
{
    std::vector<double> left, right;

    void fill (SSE2Buffer& b) const
    {
        b.setSize ((int) left.size());
        for (size_t i = 0; i < left.size(); ++i)
            b[(int) i] = makePair (left[i], right[i]);
    }
};

/** Runs the band over the whole signal in blocks of the given sizes, cycling through them. */
Signal runInBlocks (EQBand& band, const Signal& in, const std::vector<int>& blockSizes, pair* state)
{
    SSE2Buffer all;
    in.fill (all);
    Signal out { std::vector<double> (in.left.size()), std::vector<double> (in.left.size()) };
    SSE2Buffer block;
    int pos = 0;
    // The list of sizes must hold at least one positive size, or the position would not move on.
    // The last block is cut to what remains: 300 frames in sizes 1, 7, 64, 3, 128 take 203 in the
    // first round, then 1, 7, 64 and 3, and end with a block of 22.
    for (size_t k = 0; pos < all.getSize(); ++k)
    {
        const int n = std::min (blockSizes[k % blockSizes.size()], all.getSize() - pos);
        block.setSize (n);
        for (int i = 0; i < n; ++i)
            block[i] = all[pos + i];
        // The same state goes into every block, so the joined output must equal one long run. A
        // band that lost history at a block edge would differ from the reference there.
        band.processOversampled (block, state);
        for (int i = 0; i < n; ++i)
        {
            out.left[(size_t) (pos + i)] = leftOf (block[i]);
            out.right[(size_t) (pos + i)] = rightOf (block[i]);
        }
        pos += n;
    }
    return out;
}

// Positions in a row of the table, so the order here must match the order of its columns. The
// entries up to cQMul are the inputs of a row; the rest are the values calculated from them.
enum Column
{
    cTypeValue, cFreqValue, cGainValue, cWidthValue, cRate, cScale, cMinF, cMaxF, cQMul,
    cType, cF, cW0, cA, cWidth, cB0, cB1, cB2, cA1, cA2
};
} // namespace

TEST (EQBand, ImpulseResponsesFollowTheDifferenceEquationOnBothLanes)
{
    const auto table = ReferenceTable::load ("band_coefficients.csv");
    int checked = 0;

    for (const auto& row : table.rows)
    {
        // A plain band has the 20 Hz .. 20 kHz axis, a gain scale of 15 and no Q rule of an owner.
        if (row[cScale] != 15.0 || row[cMinF] != 20.0 || row[cMaxF] != 20000.0 || row[cQMul] != 1.0)
            continue;
        SCOPED_TRACE (::testing::Message() << "type " << row[cTypeValue] << " freq " << row[cFreqValue]
                                           << " gain " << row[cGainValue] << " rate " << row[cRate]);

        EQBand band;
        band.setTypeValue (row[cTypeValue]);
        band.setFrequencyValue (row[cFreqValue]);
        band.setGainValue (row[cGainValue]);
        band.setWidthValue (row[cWidthValue]);
        band.prepareToPlay (row[cRate], 512);

        // Left: a unit impulse; right: a negative half impulse three frames later, then a step.
        Signal in { std::vector<double> (300, 0.0), std::vector<double> (300, 0.0) };
        // The lanes get different signals, so swapped or mixed lanes can't pass. The step from
        // frame 150 on adds a steady part to the check of the impulses.
        in.left[0] = 1.0;
        in.right[3] = -0.5;
        for (size_t i = 150; i < 300; ++i)
            in.right[i] = 0.25;

        SSE2Buffer state (EQBand::numStatePairs);
        // Comes after prepareToPlay because the state also takes over the band's current w0 and A,
        // and these depend on the rate and the settings.
        band.resetState (state.getData());
        const auto out = runInBlocks (band, in, { 1, 7, 64, 3, 128 }, state.getData());

        const auto refL = differenceEquation (in.left, row[cB0], row[cB1], row[cB2], row[cA1], row[cA2]);
        const auto refR = differenceEquation (in.right, row[cB0], row[cB1], row[cB2], row[cA1], row[cA2]);
        // The tolerance grows with the largest reference value of either lane but never falls
        // below that for a peak of 1. A strongly boosting band is thus allowed proportionally more
        // rounding error.
        double peak = 1.0;
        for (const auto* r : { &refL, &refR })
            for (double v : *r)
                peak = std::max (peak, std::abs (v));
        for (size_t n = 0; n < in.left.size(); ++n)
        {
            ASSERT_TRUE (isClose (out.left[n], refL[n], 0, 1e-11 * peak)) << "left, frame " << n;
            ASSERT_TRUE (isClose (out.right[n], refR[n], 0, 1e-11 * peak)) << "right, frame " << n;
        }
        ++checked;
    }
    // Guards the row filter above: if no row matched, the loop would check nothing and still pass.
    EXPECT_GT (checked, 200);
}

TEST (EQBand, SteadySineTakesTheDesignedGainAndPhaseInItsOwnLane)
{
    struct Case { int type; double freqValue, gainValue, widthValue, rate, probeHz; };
    const Case cases[] = {
        { bandtype::peak, 0.55, 0.8, 0.2, 44100.0, 1000.0 },
        { bandtype::lowShelf, 0.4, -0.6, 0.0, 48000.0, 300.0 },
        { bandtype::highShelf, 0.7, 1.0, 0.1, 96000.0, 9000.0 },
        { bandtype::bandPass, 0.5, 0.0, 0.3, 192000.0, 700.0 },
        { bandtype::lowPass, 0.8, 0.0, 0.0, 44100.0, 5000.0 },
        { bandtype::highPass, 0.3, 0.0, -0.2, 48000.0, 90.0 },
        { bandtype::notch, 0.5, 0.0, 0.5, 96000.0, 1200.0 },
        { bandtype::gain, 0.5, -0.4, 0.0, 44100.0, 2000.0 },
    };

    for (const auto& c : cases)
        for (int lane : { 0, 1 }) // lane 0 carries the right channel, lane 1 the left
        {
            EQBand band;
            band.setTypeValue (c.type);
            band.setFrequencyValue (c.freqValue);
            band.setGainValue (c.gainValue);
            band.setWidthValue (c.widthValue);
            band.prepareToPlay (c.rate, 512);

            // 32768 frames, of which only the last 4096 are compared. The start of the sine sets
            // off a decaying transient, and the formula for the steady state holds only once that
            // has died away.
            const int n = 1 << 15;
            const double w = twoPi * c.probeHz / c.rate;
            SSE2Buffer b (n);
            for (int i = 0; i < n; ++i)
            {
                const double x = std::sin (w * i);
                b[i] = lane == 1 ? makePair (x, 0.0) : makePair (0.0, x);
                // Pins down how makePair places its arguments: the first, left, lands in lane 1
                // and the second, right, in lane 0.
                ASSERT_EQ (b[i][lane], x);
            }
            SSE2Buffer state (EQBand::numStatePairs);
            band.resetState (state.getData());
            band.processOversampled (b, state.getData());

            // The designed response at w, from the coefficients.
            const auto k = band.getCoefficients();
            // A delay of one frame turns the phase back by w, so z1 is the unit vector at angle
            // -w. h is the difference equation written in these delays.
            const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;
            const auto h = (k.b0 + k.b1 * z1 + k.b2 * z2) / (1.0 + k.a1 * z1 + k.a2 * z2);

            // In steady state y[i] = |H| sin (w i + arg H) = Re (H) sin (w i) + Im (H) cos (w i).
            double worst = 0.0;
            for (int i = n - 4096; i < n; ++i)
            {
                const double expected = h.real() * std::sin (w * i) + h.imag() * std::cos (w * i);
                worst = std::max (worst, std::abs (b[i][lane] - expected));
                // The other lane gets silence and must return exactly 0, which rules out even a
                // tiny leak between the lanes.
                ASSERT_EQ (b[i][1 - lane], 0.0) << "the other lane, frame " << i;
            }
            EXPECT_LT (worst, 1e-9) << "type " << c.type << " lane " << lane;
            // Ties the band's own magnitude read-out to the response that has just been confirmed
            // by the processed audio.
            EXPECT_NEAR (std::abs (h), band.getMagnitude (c.probeHz), 1e-12);
        }
}

TEST (EQBand, CoefficientChangesTakeEffectAtTheNextBlock)
{
    EQBand band;
    band.setGainValue (0.5);
    band.prepareToPlay (48000.0, 64);
    const auto first = band.getCoefficients();

    SSE2Buffer state (EQBand::numStatePairs);
    SSE2Buffer block (64);
    std::vector<double> x (128);
    // The extra impulse at frame 10 excites all frequencies, so the filter does not answer to the
    // slow sine alone.
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin (0.05 * (double) i) + (i == 10 ? 1.0 : 0.0);

    std::vector<double> out;
    for (int i = 0; i < 64; ++i)
        block[i] = splat (x[(size_t) i]);
    band.processOversampled (block, state.getData());
    for (int i = 0; i < 64; ++i)
        out.push_back (leftOf (block[i]));

    // Changed between two calls and without resetting the state, so the second block meets new
    // coefficients with old history.
    band.setGainValue (-0.9);
    const auto second = band.getCoefficients();
    // If both sets were equal, the comparison below could not tell when the change took effect.
    ASSERT_NE (first.b0, second.b0);
    for (int i = 0; i < 64; ++i)
        block[i] = splat (x[(size_t) (64 + i)]);
    band.processOversampled (block, state.getData());
    for (int i = 0; i < 64; ++i)
        out.push_back (leftOf (block[i]));

    // Reference: the first set for 64 frames, then the second with the same state.
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t n = 0; n < x.size(); ++n)
    {
        // Frame 63 is the last with the first set and frame 64 the first with the second. The
        // delays run on across the change, as the state buffer does in the band.
        const auto& c = n < 64 ? first : second;
        const double y = c.b0 * x[n] + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        x2 = x1;
        x1 = x[n];
        y2 = y1;
        y1 = y;
        EXPECT_NEAR (out[n], y, 1e-13) << "frame " << n;
    }
}

TEST (EQBand, ResetStateClearsHistoryAndHoldsW0AndA)
{
    EQBand band;
    band.setGainValue (0.4);
    band.prepareToPlay (44100.0, 64);
    SSE2Buffer state (EQBand::numStatePairs);
    for (int i = 0; i < 5; ++i)
        state[i] = splat (3.0);
    band.resetState (state.getData());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (leftOf (state[i]), 0.0);
        EXPECT_EQ (rightOf (state[i]), 0.0);
    }
    // The fifth pair is not history: lane 0 holds w0 and lane 1 holds A. A gain value of 0.4 is
    // 0.4 * 15 = 6 dB, and A = 10^(6/40), about 1.41.
    EXPECT_EQ (state[4][0], band.getW0());
    EXPECT_EQ (state[4][1], band.getStoredA());
    EXPECT_EQ (band.getStoredA(), std::pow (10.0, 6.0 / 40.0));
}

TEST (EQBand, GainQInteractionWidensPeaksOnly)
{
    EQBand band;
    band.setGainQInteraction (1.0);
    band.setGainValue (12.0 / 15.0);
    band.prepareToPlay (48000.0, 64);
    // The term is |gain in dB| / 24 * interaction + 1. A gain of 12 dB with interaction 1 gives 12
    // / 24 + 1 = 1.5, and -12 dB gives the same, as the sign is dropped.
    EXPECT_NEAR (band.getQ(), 1.5, 1e-15);
    band.setGainValue (-12.0 / 15.0);
    EXPECT_NEAR (band.getQ(), 1.5, 1e-15);
    EXPECT_NEAR (band.getWidthTerm(), 1.5, 1e-15);
    band.setGainQInteraction (2.0);
    band.setGainValue (1.0); // 15 dB
    // 15 dB with interaction 2 gives 0.625 * 2 + 1 = 2.25.
    EXPECT_NEAR (band.getQ(), 15.0 / 24.0 * 2.0 + 1.0, 1e-15);

    // Gain and interaction stay as they were, so the 1.0 shows that the rule depends on the type
    // and leaves shelves and band passes alone.
    band.setTypeValue (bandtype::lowShelf);
    EXPECT_NEAR (band.getQ(), 1.0, 1e-15);
    band.setTypeValue (bandtype::bandPass);
    EXPECT_NEAR (band.getQ(), 1.0, 1e-15);
}

TEST (EQBand, ChannelIndexActivityAndGain)
{
    EQBand band;
    band.setChannelValue (2.6);
    // The value is rounded to a whole index and held to the range, so 2.6 gives 3 and 9 gives 4. A
    // value that is not a number is ignored, and the 4 from the line before remains.
    EXPECT_EQ (band.getChannelIndex(), 3);
    band.setChannelValue (9.0);
    EXPECT_EQ (band.getChannelIndex(), 4);
    band.setChannelValue (std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (band.getChannelIndex(), 4);

    EXPECT_TRUE (band.isActive());
    EXPECT_TRUE (band.isViewed());
    band.setAudible (false);
    EXPECT_FALSE (band.isActive());

    band.setGain (0.25);
    EXPECT_EQ (band.getGainValue(), 0.25);
    EXPECT_EQ (band.getGainDb(), 3.75);
}

TEST (EQBand, NonFiniteInputNeverReachesTheState)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    EQBand band;
    band.setGainValue (0.9);
    band.setWidthValue (-1.0);
    band.prepareToPlay (44100.0, 64);
    const auto c = band.getCoefficients();

    SSE2Buffer state (EQBand::numStatePairs);
    SSE2Buffer b (256);
    for (int i = 0; i < 256; ++i)
        b[i] = splat (std::sin (0.1 * i));
    // The three frames cover a bad left sample, a bad right one and both at once.
    b[5] = makePair (nan, 0.3);
    b[9] = makePair (0.2, inf);
    b[17] = splat (-inf);
    band.processOversampled (b, state.getData());

    // Each hostile sample is filtered as 0; everything stays finite.
    std::vector<double> x (256);
    for (int i = 0; i < 256; ++i)
        x[(size_t) i] = std::sin (0.1 * i);
    // Only the bad lane is replaced. At frame 9 the right sample is infinite but the left stays
    // 0.2, so the reference for the left lane keeps it.
    x[5] = x[17] = 0.0;
    x[9] = 0.2;
    const auto ref = differenceEquation (x, c.b0, c.b1, c.b2, c.a1, c.a2);
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_TRUE (std::isfinite (leftOf (b[i])) && std::isfinite (rightOf (b[i]))) << i;
        EXPECT_NEAR (leftOf (b[i]), ref[(size_t) i], 1e-12) << i;
    }

    // An input that overflows the arithmetic leaves the block non-finite, but not the next one.
    b.setSize (8);
    for (int i = 0; i < 8; ++i)
        b[i] = splat (std::numeric_limits<double>::max());
    band.processOversampled (b, state.getData());
    // Non-finite history would feed back through a1 and a2 into every later frame. The band
    // therefore has to leave the four history pairs at 0 after such a block, and the next one
    // starts as if after silence.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (leftOf (state[i]), 0.0);
    for (int i = 0; i < 8; ++i)
        b[i] = splat (0.5);
    band.processOversampled (b, state.getData());
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE (std::isfinite (leftOf (b[i])));
}

TEST (EQBand, TheAudioThreadNeverSeesHalfACalculation)
{
    EQBand band;
    band.setTypeValue (bandtype::highShelf);
    band.prepareToPlay (96000.0, 256);

    std::atomic<bool> stop { false };
    std::thread writer ([&]
    {
        for (int i = 0; i < 20000; ++i)
        {
            band.setGainValue (std::sin (0.37 * i));
            band.setFrequencyValue (0.5 + 0.5 * std::sin (0.11 * i));
            // i / 97 is a whole number that grows by one at each change, so the remainder by 8
            // walks through the types 0 to 7 in turn.
            if (i % 97 == 0)
                band.setTypeValue ((double) (i / 97 % 8));
        }
        stop = true;
    });

    SSE2Buffer state (EQBand::numStatePairs), block (32);
    int checked = 0;
    // Keeps going after the writer has finished until at least one design has been checked, so the
    // test can't pass without a comparison.
    while (! stop || checked == 0)
    {
        BiquadPeakEQCoeffs::Design d;
        // The call may return false while the writer is busy; d is then left unused and the round
        // goes on with the audio block.
        if (band.tryGetDesign (d))
        {
            // A whole set is one calculation: its coefficients follow from its own w0, A and width.
            const auto again = biquad::design ((int) d.type, d.w0, d.a, d.width);
            // Exact equality is right here: the same function on the same numbers gives the same
            // result. A set mixed from two calculations would hold coefficients that don't belong
            // to its w0, A and width.
            ASSERT_EQ (again.b0, d.coefficients.b0);
            ASSERT_EQ (again.a1, d.coefficients.a1);
            ASSERT_EQ (again.a2, d.coefficients.a2);
            ++checked;
        }
        for (int i = 0; i < 32; ++i)
            block[i] = splat (std::sin (0.2 * i));
        band.processOversampled (block, state.getData());
        for (int i = 0; i < 32; ++i)
            ASSERT_TRUE (std::isfinite (leftOf (block[i])));
    }
    writer.join();
    EXPECT_GT (checked, 0);
}

TEST (EQBand, BandsAboveNyquistOrAtExtremesFilterToFiniteBoundedOutput)
{
    for (double rate : { 8000.0, 22050.0, 44100.0 })
        for (int type = bandtype::peak; type <= bandtype::gain; ++type)
            for (double gain : { -1.0, 1.0 })
                for (double width : { -2.0, 2.0 })
                {
                    EQBand band;
                    band.setTypeValue (type);
                    band.setFrequencyValue (1.0); // 20 kHz, at or above half of these rates
                    band.setGainValue (gain);
                    band.setWidthValue (width);
                    band.setGainQInteraction (2.0);
                    band.prepareToPlay (rate, 1024);

                    SSE2Buffer state (EQBand::numStatePairs), b (1024);
                    // A fixed start value gives every configuration the same noise, so a failure
                    // can be repeated.
                    unsigned s = 1u;
                    double peak = 0.0;
                    for (int block = 0; block < 8; ++block)
                    {
                        for (int i = 0; i < 1024; ++i)
                        {
                            s = s * 1664525u + 1013904223u;
                            // Takes the upper 24 bits and maps them to -0.5 up to just below 0.5.
                            // The first round gives s = 1015568748, s >> 8 = 3967065, and so about
                            // 0.236 - 0.5 = -0.264.
                            b[i] = splat ((double) (s >> 8) / 16777216.0 - 0.5);
                        }
                        band.processOversampled (b, state.getData());
                        for (int i = 0; i < 1024; ++i)
                        {
                            ASSERT_TRUE (std::isfinite (leftOf (b[i])));
                            peak = std::max (peak, std::abs (leftOf (b[i])));
                        }
                    }
                    // The state runs on through all eight blocks, so an unstable filter would have
                    // 8192 frames to grow in. The limit is wide, as the input stays within 0.5,
                    // and is meant to catch growth and not to measure gain.
                    EXPECT_LT (peak, 1.0e4) << "type " << type << " rate " << rate << " gain " << gain << " width " << width;
                }
}

TEST (EQBand, SweepOverEveryTypeAndTheFullRangesStaysFiniteAndStable)
{
    const double kNaN = std::numeric_limits<double>::quiet_NaN(), kInf = std::numeric_limits<double>::infinity();
    for (double rate : { 1.0, 8000.0, 44100.0, 192000.0, 768000.0 })
    {
        // One band and one state serve all configurations of a rate without a reset in between.
        // Each setting thus also has to cope with the history left by the one before.
        EQBand band;
        band.prepareToPlay (rate, 16);
        SSE2Buffer state (EQBand::numStatePairs), b (16);
        band.resetState (state.getData());
        unsigned s = 99u;
        long configurations = 0;

        // Checks the current settings and then filters 16 frames of noise with them. A failed
        // assertion leaves only this lambda, and before the count goes up.
        auto check = [&] (const char* what)
        {
            const auto k = band.getCoefficients();
            ASSERT_TRUE (k.isFinite()) << what << " rate " << rate;
            // twoPi / 2 is the angle of half the sample rate. w0 must stay strictly below it, even
            // at a rate of 1, where every audible frequency lies far above.
            ASSERT_TRUE (std::isfinite (band.getW0()) && band.getW0() > 0.0 && band.getW0() < twoPi / 2);
            if (band.getTypeIndex() != bandtype::gain && ! bandtype::usesButterworth (band.getTypeIndex()))
            {
                // Both conditions together mean that the poles lie inside the unit circle, so the
                // filter's own response dies away. For a1 = -1.8 and a2 = 0.81 they read 0.81 < 1
                // and 1.8 < 1.81, a double pole at 0.9.
                ASSERT_LT (std::abs (k.a2), 1.0) << what;
                ASSERT_LT (std::abs (k.a1), 1.0 + k.a2) << what;
            }
            for (int i = 0; i < 16; ++i)
            {
                s = s * 1664525u + 1013904223u;
                b[i] = splat ((double) (s >> 8) / 16777216.0 - 0.5);
            }
            band.processOversampled (b, state.getData());
            for (int i = 0; i < 16; ++i)
                ASSERT_TRUE (std::isfinite (b[i][0]) && std::isfinite (b[i][1])) << what;
            for (int i = 0; i < 4; ++i)
                ASSERT_TRUE (std::isfinite (state[i][0]) && std::isfinite (state[i][1])) << what;
            ++configurations;
        };

        for (int type = bandtype::first; type <= bandtype::last; ++type)
        {
            band.getTypeParameter().setValue (type);
            for (double q : { 0.0, 2.0 })
            {
                band.getGainQInteractionParameter().setValue (q);
                for (int fi = 0; fi <= 8; ++fi)
                    for (int gi = 0; gi <= 8; ++gi)
                        for (int wi = 0; wi <= 8; ++wi)
                        {
                            // The grid covers the full ranges with both ends: frequency 0 to 1 in
                            // steps of 0.125, gain -1 to 1 in steps of 0.25, width -2 to 2 in
                            // steps of 0.5.
                            band.getFrequencyParameter().setValue (fi / 8.0);
                            band.getGainParameter().setValue (-1.0 + gi / 4.0);
                            band.getWidthParameter().setValue (-2.0 + wi / 2.0);
                            check ("grid");
                        }
            }

            // Values no control offers: ignored or held to the ranges, on either road.
            for (double v : { kNaN, kInf, -kInf, 1e300, -1e300, 5.0, -5.0 })
            {
                band.getFrequencyParameter().setValue (v);
                // Two of the four parameters are set through the audio thread's setter and two
                // through the ordinary one, so both have to cope with such values.
                band.getGainParameter().setValueFromAudioThread (v);
                band.getWidthParameter().setValue (v);
                band.getGainQInteractionParameter().setValueFromAudioThread (v);
                check ("extreme");
            }
            // The extreme values went to the other parameters only, and the type must have come
            // through the whole sweep unchanged.
            EXPECT_EQ (band.getTypeIndex(), type);
        }
        // A type adds 2 * 9 * 9 * 9 + 7 = 1465 configurations, so passing 10000 takes at least
        // seven types run in full.
        EXPECT_GT (configurations, 10000);
        test::pumpMessages (20);
    }
}
