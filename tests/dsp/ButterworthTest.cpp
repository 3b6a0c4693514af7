/*
 * Checks the Butterworth filter against stored reference tables and against an independent
 * closed-form model. ClosedForm is redesigned per frame and runs in plain doubles, while runMono
 * pushes the same signal through the real filter in blocks. Filter state lives on between runMono
 * calls, so a test can cut one signal into several runs, change parameters in between and compare
 * the joined output. Tests that pass a transition of 0 look at the settled design; filters from
 * createForBandType glide over a hundredth of the sample rate. Where two filters must do the same
 * arithmetic the comparison is exact, elsewhere it has a tolerance.
 */
#include "dsp/SmoothedButterworth.h"
#include "EqReferenceTables.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <limits>
#include <vector>

using namespace pallvenor;
using pallvenor::test::isClose;
using pallvenor::test::ReferenceTable;
using Kind = SmoothedButterworth::Kind;
using Params = SmoothedButterworth::Params;

namespace
{
constexpr double pi = 3.141592653589793238462643383279502884;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The first table column encodes the kind: 0 is low-pass and any other value is read as high-pass.
Kind kindOf (double column) { return column == 0.0 ? Kind::lowPass : Kind::highPass; }

// Gain 0 and Q 1 are the same neutral values the filter stores in place of non-finite ones.
Params params (double rate, double order, double cutoff) { return { rate, order, cutoff, 0.0, 1.0 }; }

/** The closed forms of the three slopes, written out: K = tan(pi fc / rate). */
struct ClosedForm
{
    // One second-order section in direct form I, with the leading denominator coefficient
    // normalised to 1. The state is past inputs and outputs, not coefficient-dependent sums, so it
    // stays meaningful when the coefficients change under it.
    struct Section { double b0, b1, b2, a1, a2; double x1 = 0, x2 = 0, y1 = 0, y2 = 0; };
    std::vector<Section> sections;

    // Rebuilds the coefficients and carries the state over. With the cut-off at a quarter of the
    // rate k is 1: the 18 dB high-pass gets d = 3, so b = 1/3, -2/3, 1/3 with a1 = 0 and a2 = 1/3,
    // followed by a real-pole section with b = 1/2, -1/2 and a1 = 0.
    void design (int bandType, double rate, double cutoff)
    {
        const double k = std::tan (pi * cutoff / rate);
        // The pole pair's section runs first, then the real pole's: while a glide redesigns every
        // sample the order shows in the output.
        std::vector<Section> s;
        // Only the 18 dB type has a pole pair. The two 6 dB types skip this and consist of the
        // single real-pole section below.
        if (bandType == bandtype::highPass18dB)
        {
            const double d = 1 + k + k * k;
            s.push_back ({ 1 / d, -2 / d, 1 / d, 2 * (k * k - 1) / d, (1 - k + k * k) / d });
        }
        if (bandType == bandtype::lowPass6dB)
            s.push_back ({ k / (1 + k), k / (1 + k), 0, (k - 1) / (1 + k), 0 });
        else
            s.push_back ({ 1 / (1 + k), -1 / (1 + k), 0, (k - 1) / (1 + k), 0 });
        // Keep the running state when redesigning.
        for (size_t i = 0; i < s.size() && i < sections.size(); ++i)
        {
            // On the first design the old list is empty, so nothing is copied and the sections
            // start from silence.
            s[i].x1 = sections[i].x1;
            s[i].x2 = sections[i].x2;
            s[i].y1 = sections[i].y1;
            s[i].y2 = sections[i].y2;
        }
        sections = s;
    }

    // Runs one sample through the cascade: x is overwritten with a section's output and so becomes
    // the next section's input.
    double step (double x)
    {
        for (auto& s : sections)
        {
            const double y = s.b0 * x + s.b1 * s.x1 + s.b2 * s.x2 - s.a1 * s.y1 - s.a2 * s.y2;
            // The older value is moved before the newer one is replaced; the other way round both
            // delays would hold the same sample.
            s.x2 = s.x1;
            s.x1 = x;
            s.y2 = s.y1;
            s.y1 = y;
            x = y;
        }
        return x;
    }
};

// Feeds the signal to both lanes, filters in place and reads back the left lane. The block size
// must be positive, or the position would not advance. Nothing is reset here, so consecutive calls
// on one filter continue the same stream.
std::vector<double> runMono (SmoothedButterworth& f, const std::vector<double>& x, int blockSize)
{
    std::vector<double> y (x.size());
    SSE2Buffer b;
    for (size_t pos = 0; pos < x.size(); pos += (size_t) blockSize)
    {
        // The last block takes what is left: 200 frames in blocks of 64 run as 64, 64, 64 and 8.
        const int n = (int) std::min ((size_t) blockSize, x.size() - pos);
        b.setSize (n);
        for (int i = 0; i < n; ++i)
            b[i] = splat (x[pos + (size_t) i]);
        f.process (b);
        for (int i = 0; i < n; ++i)
            y[pos + (size_t) i] = leftOf (b[i]);
    }
    return y;
}

// Two sines, at 44100 Hz about 91 Hz and 6.3 kHz, plus a click on frame 0 and every 97th after it
// to excite the whole band. The signal is deterministic, so separate calls give identical input.
std::vector<double> testSignal (size_t n)
{
    std::vector<double> x (n);
    for (size_t i = 0; i < n; ++i)
        x[i] = std::sin (0.013 * (double) i) + 0.5 * std::sin (0.9 * (double) i) + (i % 97 == 0 ? 1.0 : 0.0);
    return x;
}
} // namespace

TEST (Butterworth, MagnitudesMatchTheReferenceDesigns)
{
    const auto table = ReferenceTable::load ("butterworth.csv");
    // Without a minimum row count an empty table would let the loop pass with nothing compared.
    ASSERT_GT (table.rows.size(), 150u);
    for (const auto& row : table.rows)
    {
        SCOPED_TRACE (::testing::Message() << "kind " << row[0] << " order " << row[1] << " rate " << row[2] << " fc " << row[3]);
        // Row layout: kind, order, rate, cut-off, the magnitude at the cut-off, then one magnitude
        // per probe frequency from column 5 on.
        SmoothedButterworth f (kindOf (row[0]), (int) row[1], 0);
        f.setParams (params (row[2], row[1], row[3]));
        // The cut-off is clamped as the design clamps it, so that the probe lands on the frequency
        // really in use even when the table asks for one out of range.
        const double fc = biquad::clampFrequency (row[3], row[2]);
        // tan() close to a quarter turn multiplies the rounding of its argument by up to ~1000
        // (probes at 0.499 of the rate): the tolerances allow for that and no more.
        EXPECT_TRUE (isClose (f.getMagnitude (fc / row[2]), row[4], 2e-14, 0));
        EXPECT_NEAR (f.getMagnitude (fc / row[2]), std::sqrt (0.5), 2e-14) << "-3.01 dB at the cut-off";
        for (size_t p = 0; p < table.probes.size(); ++p)
            EXPECT_TRUE (isClose (f.getMagnitude (table.probes[p]), row[5 + p], table.probes[p] < 0.4 ? 1e-13 : 1e-11, 1e-300)) << "probe " << table.probes[p];
    }
}

// The left lane gets an impulse of 1 at frame 0, the right one of -2 at frame 2. By linearity the
// right output must be the left one delayed by two frames and scaled by -2, which also shows that
// the lanes keep separate state.
TEST (Butterworth, ImpulseResponsesMatchTheReferenceOnBothLanes)
{
    const auto table = ReferenceTable::load ("butterworth_impulses.csv");
    ASSERT_EQ (table.rows.size(), 8u);
    for (const auto& row : table.rows)
    {
        SCOPED_TRACE (::testing::Message() << "kind " << row[0] << " order " << row[1] << " rate " << row[2] << " fc " << row[3]);
        SmoothedButterworth f (kindOf (row[0]), (int) row[1], 441);
        f.setParams (params (row[2], row[1], row[3])); // the first parameters take effect at once

        const size_t n = row.size() - 4;
        SSE2Buffer b ((int) n);
        b[0] = makePair (1.0, 0.0);
        b[2] = makePair (0.0, -2.0);
        // Blocks of 13 frames make the response cross many block boundaries, so state lost between
        // process calls would show.
        for (size_t pos = 0; pos < n; pos += 13)
        {
            SSE2Buffer part;
            const int len = (int) std::min<size_t> (13, n - pos);
            part.setSize (len);
            for (int i = 0; i < len; ++i)
                part[i] = b[(int) pos + i];
            f.process (part);
            for (int i = 0; i < len; ++i)
                b[(int) pos + i] = part[i];
        }
        for (size_t i = 0; i < n; ++i)
        {
            EXPECT_TRUE (isClose (leftOf (b[(int) i]), row[4 + i], 0, 1e-13)) << "left " << i;
            // Right frame 5, for example, is -2 times response sample 3, found in row[7]; frames 0
            // and 1 come before the impulse and must be 0. The tolerance is doubled along with the
            // amplitude.
            const double right = i >= 2 ? -2.0 * row[4 + i - 2] : 0.0;
            EXPECT_TRUE (isClose (rightOf (b[(int) i]), right, 0, 2e-13)) << "right " << i;
        }
    }
}

TEST (Butterworth, BandTypesPickTheirDesignAndTransition)
{
    struct Case { int type; Kind kind; int order; };
    for (const auto& c : { Case { bandtype::highPass18dB, Kind::highPass, 3 }, Case { bandtype::highPass6dB, Kind::highPass, 1 },
                           Case { bandtype::lowPass6dB, Kind::lowPass, 1 } })
    {
        auto f = SmoothedButterworth::createForBandType (c.type, 44100.0);
        ASSERT_NE (f, nullptr);
        EXPECT_EQ (f->getKind(), c.kind);
        EXPECT_EQ (f->getMaxOrder(), c.order);
        EXPECT_EQ (SmoothedButterworth::orderForBandType (c.type), c.order);
        EXPECT_EQ (f->getTransitionSamples(), 441);
        EXPECT_FALSE (f->hasParams());
    }
    // The transition is rate / 100 rounded down: 96000 gives 960 and 44199 gives 441, not 442. A
    // zero or NaN rate gives 0 samples.
    EXPECT_EQ (SmoothedButterworth::createForBandType (bandtype::highPass6dB, 96000.0)->getTransitionSamples(), 960);
    EXPECT_EQ (SmoothedButterworth::createForBandType (bandtype::highPass6dB, 44199.0)->getTransitionSamples(), 441);
    EXPECT_EQ (SmoothedButterworth::createForBandType (bandtype::highPass6dB, 0.0)->getTransitionSamples(), 0);
    EXPECT_EQ (SmoothedButterworth::createForBandType (bandtype::highPass6dB, kNaN)->getTransitionSamples(), 0);
    // Band types from peak through gain have no Butterworth design, for which the factory must
    // return null.
    for (int t = bandtype::peak; t <= bandtype::gain; ++t)
        EXPECT_EQ (SmoothedButterworth::createForBandType (t, 44100.0), nullptr);
}

// A filter without parameters must hand back the very same values, hence the exact comparison, and
// report a magnitude of 1.
TEST (Butterworth, PassesAudioUnchangedUntilItHasParameters)
{
    auto f = SmoothedButterworth::createForBandType (bandtype::highPass18dB, 48000.0);
    const auto x = testSignal (200);
    const auto y = runMono (*f, x, 64);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ (y[i], x[i]);
    EXPECT_EQ (f->getMagnitude (0.001), 1.0);
}

// The model follows the cut-off frame by frame while the filter is driven in blocks, so the glide
// must come out the same wherever the block boundaries fall.
TEST (Butterworth, ParameterChangesGlideLinearlyOverTheTransition)
{
    for (int type : { bandtype::highPass18dB, bandtype::highPass6dB, bandtype::lowPass6dB })
    {
        SCOPED_TRACE (type);
        const double rate = 44100.0;
        const int order = SmoothedButterworth::orderForBandType (type);
        auto f = SmoothedButterworth::createForBandType (type, rate);
        const int t = f->getTransitionSamples();
        ASSERT_EQ (t, 441);

        const double f0 = 200.0, f1 = 3000.0, f2 = 50.0;
        const auto x = testSignal (2000);
        ClosedForm ref;
        std::vector<double> expected (x.size());

        // 100 frames at f0; a change to f1, and after 150 frames of its glide a change to f2,
        // which glides from where the first one had got to.
        const double restartAt = f0 + (f1 - f0) * 150.0 / t;
        // The first frame after a change has already moved one step: frame 100 is 1/441 of the way
        // from 200 to 3000 Hz. Frame 249 is 150/441 of the way, about 1152.4 Hz, and the second
        // glide starts from there, reaching 50 Hz exactly at frame 690.
        for (size_t n = 0; n < x.size(); ++n)
        {
            double fc;
            if (n < 100)
                fc = f0;
            else if (n < 250)
                fc = f0 + (f1 - f0) * (double) (n - 99) / t;
            else if (n < 250 + (size_t) t)
                fc = restartAt + (f2 - restartAt) * (double) (n - 249) / t;
            else
                fc = f2;
            ref.design (type, rate, fc);
            expected[n] = ref.step (x[n]);
        }

        std::vector<double> y;
        // Appends each stretch to y, so the three runs line up with the expected frames. Their
        // block sizes differ on purpose of coverage: 150 frames in blocks of 37 end with a block
        // of 2.
        auto run = [&] (size_t from, size_t to, int block)
        {
            std::vector<double> part (x.begin() + (long) from, x.begin() + (long) to);
            const auto out = runMono (*f, part, block);
            y.insert (y.end(), out.begin(), out.end());
        };
        f->setParams (params (rate, order, f0));
        run (0, 100, 32);
        f->setParams (params (rate, order, f1));
        // getParams gives the target at once, not the value the glide has reached.
        EXPECT_EQ (f->getParams().cutoffHz, f1);
        run (100, 250, 37);
        // 150 of the 441 glide frames have run, so 291 remain until the next change restarts the
        // count.
        EXPECT_EQ (f->getRemainingTransition(), t - 150);
        f->setParams (params (rate, order, f2));
        run (250, x.size(), 64);
        EXPECT_EQ (f->getRemainingTransition(), 0);

        for (size_t n = 0; n < x.size(); ++n)
            ASSERT_TRUE (isClose (y[n], expected[n], 0, 1e-11)) << "frame " << n;
    }
}

// Filter b differs from a by an empty process call and a repeated setParams, and neither may
// disturb its state. A glide wrongly started by the repeat would last 480 frames and still have
// 180 to go after the last 300.
TEST (Butterworth, HandingOverTheSameParametersChangesNothing)
{
    auto a = SmoothedButterworth::createForBandType (bandtype::highPass18dB, 48000.0);
    auto b = SmoothedButterworth::createForBandType (bandtype::highPass18dB, 48000.0);
    a->setParams (params (48000.0, 3, 120.0));
    b->setParams (params (48000.0, 3, 120.0));
    const auto x = testSignal (600);
    auto ya = runMono (*a, std::vector<double> (x.begin(), x.begin() + 300), 50);
    b->process (nullptr, 0);
    auto yb = runMono (*b, std::vector<double> (x.begin(), x.begin() + 300), 50);
    b->setParams (params (48000.0, 3, 120.0));
    const auto ya2 = runMono (*a, std::vector<double> (x.begin() + 300, x.end()), 50);
    const auto yb2 = runMono (*b, std::vector<double> (x.begin() + 300, x.end()), 50);
    EXPECT_EQ (b->getRemainingTransition(), 0);
    for (size_t i = 0; i < ya2.size(); ++i)
        ASSERT_EQ (ya2[i], yb2[i]);
}

TEST (Butterworth, HostileParametersAndInputStayFinite)
{
    SmoothedButterworth f (Kind::highPass, 3, 100);
    f.setParams (params (44100.0, 3, 1000.0));
    const Params good = f.getParams();

    // A set with a non-finite value or a rate of zero or below is refused, and the last good rate
    // and cut-off stay in force.
    for (const auto& bad : { params (kNaN, 3, 1000), params (kInf, 3, 1000), params (0, 3, 1000), params (-48000, 3, 1000),
                             params (44100, kNaN, 1000), params (44100, 3, kNaN), params (44100, 3, kInf), params (44100, 3, -kInf) })
        f.setParams (bad);
    EXPECT_EQ (f.getParams().sampleRate, good.sampleRate);
    EXPECT_EQ (f.getParams().cutoffHz, good.cutoffHz);

    // Gain and Q are not used; non-finite ones are stored as neutral values.
    f.setParams ({ 44100.0, 3.0, 1000.0, kNaN, kInf });
    EXPECT_EQ (f.getParams().gainDb, 0.0);
    EXPECT_EQ (f.getParams().q, 1.0);

    // Above Nyquist the cut-off is held at 0.49 of the rate; at or below 0 Hz at 1e-6 of it.
    SmoothedButterworth top (Kind::highPass, 3, 0), held (Kind::highPass, 3, 0);
    // 22000 Hz lies above the Nyquist frequency of 16000 Hz, so it must act exactly like 0.49 *
    // 32000 = 15680 Hz.
    top.setParams (params (32000.0, 3, 22000.0));
    held.setParams (params (32000.0, 3, 0.49 * 32000.0));
    for (double p : { 0.01, 0.2, 0.4, 0.49 })
        EXPECT_EQ (top.getMagnitude (p), held.getMagnitude (p));
    SmoothedButterworth bottom (Kind::highPass, 3, 0);
    // The cut-off is held at 0.032 Hz, so a quarter of the rate is far into the pass band and the
    // magnitude is practically 1.
    bottom.setParams (params (32000.0, 3, -5.0));
    EXPECT_NEAR (bottom.getMagnitude (0.25), 1.0, 1e-12);

    // Interpolated orders and out-of-range orders stay within the design's orders.
    SmoothedButterworth order (Kind::lowPass, 1, 0);
    // Order 7 is asked of a filter built for order 1. A Butterworth magnitude at the cut-off is
    // sqrt (0.5) whatever the order, so this shows that the design stays valid, not which order
    // was picked.
    order.setParams (params (48000.0, 7.0, 1000.0));
    EXPECT_NEAR (order.getMagnitude (1000.0 / 48000.0), std::sqrt (0.5), 1e-12);

    // NaN and infinite input samples are filtered as 0 and leave no trace.
    std::vector<double> x = testSignal (400);
    std::vector<double> clean = x;
    x[10] = kNaN;
    x[11] = kInf;
    x[200] = -kInf;
    clean[10] = clean[11] = clean[200] = 0.0;
    // Both extremes of the cut-off are tried. The reset puts the used filter on a par with its
    // fresh twin, so the outputs can be compared exactly, also in the frames after the bad
    // samples, where a trace in the feedback would linger.
    for (auto* design : { &top, &bottom })
    {
        SmoothedButterworth twin (Kind::highPass, 3, 0);
        twin.setParams (design->getParams());
        design->reset();
        const auto y = runMono (*design, x, 64);
        const auto ref = runMono (twin, clean, 64);
        for (size_t i = 0; i < y.size(); ++i)
            ASSERT_EQ (y[i], ref[i]) << i;
    }

    // A glide towards a hostile-but-accepted change (rate and cut-off both moving) stays finite.
    SmoothedButterworth g (Kind::highPass, 3, 480);
    g.setParams (params (192000.0, 3, 90000.0));
    runMono (g, testSignal (10), 10);
    // The ten frames before make the first parameters the running ones, so this change glides;
    // 1000 frames cover its 480 and the settled filter after it.
    g.setParams (params (8000.0, 3, 10.0));
    for (double v : runMono (g, testSignal (1000), 100))
        ASSERT_TRUE (std::isfinite (v));
}

TEST (Butterworth, ParametersMayArriveFromAnotherThreadWhileProcessing)
{
    auto f = SmoothedButterworth::createForBandType (bandtype::highPass18dB, 48000.0);
    // Set before the writer starts, so the first block already goes through a real design.
    f->setParams (params (48000.0, 3, 100.0));
    std::atomic<bool> stop { false };
    std::thread writer ([&]
    {
        for (int i = 0; i < 5000; ++i)
        {
            // The cut-off swings between 30 and 20030 Hz, and the changes follow one another
            // without regard to the block boundaries or to a glide still under way.
            f->setParams (params (48000.0, 3, 30.0 + 20000.0 * (0.5 + 0.5 * std::sin (0.05 * i))));
            EXPECT_TRUE (std::isfinite (f->getMagnitude (0.01)));
        }
        // Ends the processing loop once the last change has been handed over, so processing
        // overlaps the writer for as long as it runs.
        stop = true;
    });
    SSE2Buffer b (64);
    while (! stop)
    {
        for (int i = 0; i < 64; ++i)
            b[i] = splat (std::sin (0.3 * i));
        f->process (b);
        for (int i = 0; i < 64; ++i)
            ASSERT_TRUE (std::isfinite (leftOf (b[i])));
    }
    writer.join();
}
