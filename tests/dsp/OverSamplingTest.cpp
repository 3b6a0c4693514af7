/*
 * Checks the oversampling settings rule, the kernel design and the renderer's up and down passes
 * against tables, independent formulas and test signals. Helpers build a renderer, generate sine
 * or noise frames and measure a tone by fitting a sinusoid. Signals go through the renderer block
 * by block or straight into the down-sampler, and the result is compared with the input, with
 * silence, with another run or with a level in dB. A renderer carries filter state between blocks,
 * so runs that must not influence each other use a new one, and the quality tests skip the
 * start-up frames before measuring.
 */
#include "dsp/OverSampling.h"
#include "OverSamplingRoundTrip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <atomic>
#include <vector>

using namespace pallvenor;

namespace
{
using namespace oversamplingtest;
using Renderer = OverSamplingRenderer;

// The sample rate of 0.0 takes the minimum rate out of the decision, so the stage count alone sets
// the factor: 3 stages give 8x whatever rate the test signal stands for.
std::unique_ptr<Renderer> makeRenderer (int stages, int type)
{
    auto r = std::make_unique<Renderer>();
    r->configure (oversampling::computeSettings (stages, type, oversampling::minRateLowest, 0.0));
    return r;
}


// Frequencies are cycles per frame, so 1000 Hz at 48 kHz is 1000 / 48000, or one cycle in 48
// frames. Left is a sine and right a cosine, which keeps the lanes distinguishable even at equal
// frequencies.
std::vector<Frame> sines (int frames, double leftCyclesPerFrame, double rightCyclesPerFrame, double amplitude = 0.5)
{
    std::vector<Frame> x ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        x[(size_t) i] = makePair (amplitude * std::sin (2 * pi * leftCyclesPerFrame * i),
                                  amplitude * std::cos (2 * pi * rightCyclesPerFrame * i));
    return x;
}

// The fixed seed makes a failure repeatable. The compiler may evaluate the two draws in either
// order, so no expectation may depend on which lane gets which number.
std::vector<Frame> noise (int frames, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> d (-1.0, 1.0);
    std::vector<Frame> x ((size_t) frames);
    for (auto& p : x)
        p = makePair (d (rng), d (rng));
    return x;
}

// Lane numbers follow the pair layout: 1 is left, 0 is right.
double lane (const Frame& p, int l) { return l == 1 ? leftOf (p) : rightOf (p); }

/** Fits a sinusoid of a frequency that is periodic in the window; the residual is everything else
    (for a tone exactly periodic in the window: images and aliases), in dB against the tone. */
struct ToneFit
{
    double amplitude = 0;
    // An energy ratio, so -80 dB means that everything other than the tone holds 1e-8 of the
    // tone's energy.
    double residualDb = 0;
};

// Projects the window onto a cosine and a sine, then subtracts both in a second pass and sums what
// is left. The window must hold a whole number of cycles; otherwise the two projections are not
// independent and part of the tone itself leaks into the residual.
ToneFit fitTone (const std::vector<Frame>& y, size_t start, size_t n, double cyclesPerFrame, int l)
{
    double c = 0, s = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const double v = lane (y[start + i], l);
        c += v * std::cos (2 * pi * cyclesPerFrame * (double) (start + i));
        s += v * std::sin (2 * pi * cyclesPerFrame * (double) (start + i));
    }
    // Over whole cycles the squared cosine sums to n / 2, so 2 / n turns each correlation into an
    // amplitude.
    c *= 2.0 / (double) n;
    s *= 2.0 / (double) n;
    double residual = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const double ph = 2 * pi * cyclesPerFrame * (double) (start + i);
        const double e = lane (y[start + i], l) - c * std::cos (ph) - s * std::sin (ph);
        residual += e * e;
    }
    ToneFit f;
    f.amplitude = std::hypot (c, s);
    // A sinusoid of amplitude A has energy n * A * A / 2: amplitude 0.5 over 2048 frames gives
    // 256. The 1e-300 floor below keeps the logarithm finite when the residual is exactly zero.
    const double toneEnergy = (double) n * f.amplitude * f.amplitude / 2;
    f.residualDb = 10 * std::log10 (std::max (residual, 1e-300) / toneEnergy);
    return f;
}

// Takes an amplitude ratio, hence the factor 20; the energy ratios in this file use 10. A ratio of
// zero comes out as -6000 dB, not minus infinity.
double toDb (double ratio) { return 20 * std::log10 (std::max (ratio, 1e-300)); }

/** A frequency near `hz` that is a whole number of cycles in `window` frames at `rate`. */
double periodicIn (double hz, double rate, int window)
{
    // 1000 Hz at 48 kHz with 2048 frames is 42.67 cycles, rounded to 43, so the result is 43 /
    // 2048, a tone of about 1008 Hz.
    return std::round (hz * window / rate) / window; // cycles per frame
}

} // namespace

//======================================================================================
// The settings rule

TEST (OverSamplerSettingsRule, TableOfRatioMinimumRateAndSampleRate)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The ratio is an exponent of two and competes with the factor the minimum rate needs; the
    // larger one wins. 1000000 / 8000 needs 125x, which would round up to 128x but stops at 64x.
    // Rates that are zero, negative or not finite add no demand, so those rows fall back to the
    // ratio.
    struct Row { int ratio; int type; double minRate; double sampleRate; int factor; int stages; int filterType; };
    const Row rows[] = {
        { 0, 1, 20000, 44100, 1, 0, 1 },   // base rate above the minimum: ratio only
        { 0, 1, 20000, 0, 1, 0, 1 },       // no rate yet
        { 2, 0, 20000, 44100, 4, 2, 0 },
        { 6, 1, 20000, 48000, 64, 6, 1 },
        { 0, 1, 96000, 44100, 4, 2, 1 },   // 2.18x needed: the next power of two, never 3x
        { 0, 1, 96000, 48000, 2, 1, 1 },   // exactly 2x needed: 2x, not 3x
        { 0, 1, 88200, 44100, 2, 1, 1 },
        { 0, 1, 88201, 44100, 4, 2, 1 },
        { 0, 0, 96000, 96000, 1, 0, 0 },   // equal rates need no oversampling
        { 0, 1, 192000, 44100, 8, 3, 1 },
        { 0, 1, 176400, 44100, 4, 2, 1 },
        { 3, 1, 96000, 44100, 8, 3, 1 },   // the ratio asks for more than the minimum rate
        { 1, 1, 176400, 44100, 4, 2, 1 },  // the minimum rate asks for more than the ratio
        { 0, 1, 1000000, 8000, 64, 6, 1 }, // capped at 64x
        { 0, 1, 96000, 0, 1, 0, 1 },
        { 0, 1, nan, 44100, 1, 0, 1 },
        { 0, 1, 96000, nan, 1, 0, 1 },
        { 0, 1, 96000, inf, 1, 0, 1 },
        { 0, 1, inf, 44100, 1, 0, 1 },
        { 0, 1, 96000, -44100, 1, 0, 1 },
        { 9, 1, 20000, 44100, 64, 6, 1 },  // out-of-range ratio
        { -3, 1, 20000, 44100, 1, 0, 1 },
        { 1, 7, 20000, 44100, 2, 1, 1 },   // out-of-range type
        { 1, -2, 20000, 44100, 2, 1, 0 },
    };

    for (const auto& row : rows)
    {
        const auto s = oversampling::computeSettings (row.ratio, row.type, row.minRate, row.sampleRate);
        SCOPED_TRACE ("ratio " + std::to_string (row.ratio) + " type " + std::to_string (row.type) + " minRate "
                      + std::to_string (row.minRate) + " rate " + std::to_string (row.sampleRate));
        EXPECT_EQ (s.factor, row.factor);
        EXPECT_EQ (s.stages, row.stages);
        EXPECT_EQ (s.factor, 1 << s.stages) << "the factor is always what the stages realise";
        EXPECT_EQ (s.filterType, row.filterType);
    }
}

TEST (OverSamplerSettingsRule, ReportedLatencyPerStagesAndType)
{
    // Indexed by stage count, in base-rate samples. The loop runs up to maxStages, so raising that
    // limit needs another entry here, or the read goes past the end.
    const int polyphasePeaks[] = { 0, 4, 6, 7, 7, 7, 7 };
    for (int stages = 0; stages <= oversampling::maxStages; ++stages)
    {
        const auto lin = oversampling::computeSettings (stages, oversampling::linearPhase, 20000, 44100);
        const auto poly = oversampling::computeSettings (stages, oversampling::polyphase, 20000, 44100);
        // A symmetric kernel of 48 * factor + 1 taps delays by 24 * factor oversampled frames,
        // which is 24 base-rate frames. Up and down together make 48 at any factor above one.
        EXPECT_EQ (oversampling::latencySamples (lin), stages == 0 ? 0 : 48);
        EXPECT_EQ (oversampling::latencySamples (poly), polyphasePeaks[stages]);
    }
}

//======================================================================================
// The oversampler shell

TEST (OverSamplerRenderer, FactorOneSwapsStorageWithoutCopying)
{
    for (int type : { 0, 1 })
    {
        auto r = makeRenderer (0, type);
        SSE2Buffer in (5), out (2);
        // The storage addresses have to be taken before the first call, because the swap is proved
        // by finding them in the other buffer afterwards.
        const pair* inData = in.getData();
        const pair* outData = out.getData();
        in[0] = makePair (1, 2);
        r->upsample (in, out);
        EXPECT_EQ (out.getData(), inData);
        EXPECT_EQ (in.getData(), outData);
        EXPECT_EQ (out.getSize(), 5);
        EXPECT_EQ (leftOf (out[0]), 1.0);
        // The way back swaps again, so the original storage returns to the buffer it started in.
        r->downsample (out, in);
        EXPECT_EQ (in.getData(), inData);
        EXPECT_EQ (r->getLatencySamples(), 0);
    }
}

TEST (OverSamplerRenderer, RebuildClearsAllFilterState)
{
    for (int stages : { 1, 3 })
    {
        for (int type : { 0, 1 })
        {
            SCOPED_TRACE (std::string (typeName (type)) + " stages " + std::to_string (stages));
            auto r = makeRenderer (stages, type);
            // Noise fills the filter histories. Configuring with unchanged settings must still
            // count as a rebuild; if it were skipped as redundant, the tail of the noise would
            // show up in the silence that follows.
            runRoundTrip (*r, noise (700, 3), blockPatterns()[3]);
            r->configure (r->getSettings());
            const auto silent = runRoundTrip (*r, std::vector<Frame> (300), blockPatterns()[1], true);
            for (const auto& p : silent.oversampled)
                ASSERT_TRUE (leftOf (p) == 0.0 && rightOf (p) == 0.0);
            for (const auto& p : silent.output)
                ASSERT_TRUE (leftOf (p) == 0.0 && rightOf (p) == 0.0);
        }
    }
}

TEST (OverSamplerRenderer, HostileSizesAndSettingsAreSafe)
{
    auto r = makeRenderer (2, oversampling::linearPhase);
    SSE2Buffer in, out;
    r->upsample (in, out);
    EXPECT_EQ (out.getSize(), 0);
    in.setSize (10); // not a multiple of the factor
    in.clear();
    r->downsample (in, out);
    // The output size rounds down: 10 frames at 4x give 2.
    EXPECT_EQ (out.getSize(), 2);

    // Stages are limited to 6 and the factor is derived from them, so the inconsistent 3 is
    // ignored and becomes 64.
    OverSamplingSettings wild;
    wild.stages = 40;
    wild.factor = 3;
    wild.filterType = 9;
    r->configure (wild);
    EXPECT_EQ (r->getSettings().stages, 6);
    EXPECT_EQ (r->getSettings().factor, 64);
    EXPECT_EQ (r->getSettings().filterType, oversampling::linearPhase);

    // Down-sampling in place is allowed.
    SSE2Buffer both (128);
    both.clear();
    // Relies on the 64x setting left by the configure call above: 128 frames shrink to 2 while the
    // same buffer is read and written.
    r->downsample (both, both);
    EXPECT_EQ (both.getSize(), 2);
}

//======================================================================================
// Filter design against independent formulas

TEST (OverSamplerDesign, BesselSeriesAgreesWithTheLibraryFunction)
{
    // The tolerance is relative because the function grows from 1 at zero to about 2816 at 10, the
    // largest argument the kernel's window uses.
    for (double x : { 0.0, 0.5, 1.0, 3.0, 7.5, 10.0 })
        EXPECT_NEAR (oversampling::besselI0 (x), std::cyl_bessel_i (0.0, x), 2e-6 * std::cyl_bessel_i (0.0, x)) << x;
}

TEST (OverSamplerDesign, KernelIsAKaiserWindowedSincScaledToTheBaseRate)
{
    for (int factor : { 2, 4, 64 })
    {
        const int taps = oversampling::kernelTaps (factor);
        ASSERT_EQ (taps, 48 * factor + 1);
        std::vector<double> h ((size_t) taps);
        oversampling::designKernel (factor, h.data());
        // The tap count is odd, so there is a true centre tap; at 2x there are 97 taps and the
        // centre is 48.
        const int d = (taps - 1) / 2;
        // Twice the cut-off in cycles per oversampled frame. At 2x it is 43000 / 88200, about
        // 0.4875, which puts the cut-off at 21.5 kHz for a 44.1 kHz base rate and moves it in
        // proportion for others.
        const double a = 43000.0 / (44100.0 * factor);
        double sum = 0;
        for (int n = 0; n < taps; ++n)
        {
            const double t = n - d;
            // The centre tap takes the limit value, since the formula would divide zero by zero
            // there.
            const double sinc = t == 0 ? a : std::sin (pi * a * t) / (pi * t);
            // The Kaiser window is 1 at the centre and falls to 1 / I0(10), about 0.00036, at both
            // ends, where t / d is exactly 1 or -1 and the root is zero.
            const double w = std::cyl_bessel_i (0.0, 10.0 * std::sqrt (1.0 - (t / d) * (t / d))) / std::cyl_bessel_i (0.0, 10.0);
            EXPECT_NEAR (h[(size_t) n], sinc * w, 1e-6 * a) << factor << " tap " << n;
            EXPECT_EQ (h[(size_t) n], h[(size_t) (taps - 1 - n)]) << "linear phase needs an exactly symmetric kernel";
            sum += h[(size_t) n];
        }
        EXPECT_NEAR (sum, 1.0, 1e-5) << "DC gain";
    }
}

//======================================================================================
// Latency and block-size invariance

TEST (OverSamplerRenderer, OutputIsBitIdenticalAcrossBlockSizes)
{
    const auto x = noise (9000, 11);
    const auto patterns = blockPatterns();
    for (int stages : { 1, 2, 3, 6 })
        for (int type : { 0, 1 })
        {
            SCOPED_TRACE (std::string (typeName (type)) + " stages " + std::to_string (stages));
            auto reference = makeRenderer (stages, type);
            // The 4096 run is the reference and cuts the 9000 frames into 4096, 4096 and 808. The
            // other patterns put their boundaries elsewhere, and the varying one includes an empty
            // block that must leave the filter state alone.
            const auto expected = runRoundTrip (*reference, x, patterns[4], true);
            for (const auto& pattern : patterns)
            {
                if (pattern.name == "4096")
                    continue;
                auto r = makeRenderer (stages, type);
                const auto got = runRoundTrip (*r, x, pattern, true);
                // The sizes must match before the byte comparison, which would otherwise read past
                // the shorter vector.
                ASSERT_EQ (got.output.size(), expected.output.size());
                ASSERT_EQ (got.oversampled.size(), expected.oversampled.size());
                // Comparing bytes is stricter than comparing values, as it also tells 0.0 from
                // -0.0. It works because a Frame is just two doubles without padding.
                EXPECT_EQ (std::memcmp (got.output.data(), expected.output.data(), sizeof (Frame) * got.output.size()), 0) << pattern.name;
                EXPECT_EQ (std::memcmp (got.oversampled.data(), expected.oversampled.data(), sizeof (Frame) * got.oversampled.size()), 0)
                    << pattern.name;
            }
        }
}

//======================================================================================
// Signal quality

TEST (OverSamplerQuality, LinearPhaseRoundTripIsTheDelayedInputForInBandTones)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int stages : { 1, 2, 4, 6 })
            for (double hz : { 40.0, 1000.0, 10000.0, 16000.0 })
            {
                SCOPED_TRACE ("rate " + std::to_string ((int) rate) + " stages " + std::to_string (stages) + " tone " + std::to_string (hz));
                auto r = makeRenderer (stages, oversampling::linearPhase);
                const auto x = sines (3000, hz / rate, 0.37 * hz / rate);
                const auto y = runRoundTrip (*r, x, blockPatterns()[2]).output;
                for (int l : { 0, 1 })
                {
                    double err = 0, sig = 0;
                    // Starting at 500 skips the filters' start-up and keeps i - 48 from going
                    // below zero. The 48 is the reported linear-phase latency.
                    for (size_t i = 500; i < y.size(); ++i)
                    {
                        const double e = lane (y[i], l) - lane (x[i - 48], l);
                        err += e * e;
                        sig += lane (x[i - 48], l) * lane (x[i - 48], l);
                    }
                    // Any gain or timing error counts as error energy here: -90 dB is reached by a
                    // gain that is off by only about 0.003 percent.
                    EXPECT_LT (10 * std::log10 (err / sig), -90.0) << "lane " << l;
                }
            }
}

// The cut-off lies at about 0.4875 of the base rate, or 46.8 kHz at 96 kHz, so even the 36 kHz
// tone is well inside the pass band and must come back as a plain 48-frame delay.
TEST (OverSamplerQuality, LinearPhaseCutOffFollowsTheBaseRate)
{
    // At 96 kHz the whole audio band and beyond passes; a cut-off fixed in Hz would take 4.5 dB off 20 kHz.
    for (int stages : { 1, 3 })
        for (double hz : { 20000.0, 30000.0, 36000.0 })
        {
            SCOPED_TRACE ("stages " + std::to_string (stages) + " tone " + std::to_string (hz));
            auto r = makeRenderer (stages, oversampling::linearPhase);
            const auto x = sines (3000, hz / 96000.0, hz / 96000.0);
            const auto y = runRoundTrip (*r, x, blockPatterns()[3]).output;
            double err = 0, sig = 0;
            for (size_t i = 500; i < y.size(); ++i)
            {
                const double e = leftOf (y[i]) - leftOf (x[i - 48]);
                err += e * e;
                sig += leftOf (x[i - 48]) * leftOf (x[i - 48]);
            }
            EXPECT_LT (10 * std::log10 (err / sig), -90.0);
        }
}

TEST (OverSamplerQuality, ImagesAfterUpsamplingAreRejected)
{
    constexpr int window = 2048;
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int stages : { 1, 2, 3, 6 })
            for (int type : { 0, 1 })
                for (double hz : { 1000.0, 8000.0, 16000.0 })
                {
                    SCOPED_TRACE (std::string (typeName (type)) + " rate " + std::to_string ((int) rate) + " stages "
                                  + std::to_string (stages) + " tone " + std::to_string (hz));
                    // Whole cycles in the window matter because the images then also complete
                    // whole cycles, so the fit does not absorb them and they land entirely in the
                    // residual.
                    const double cycles = periodicIn (hz, rate, window);
                    auto r = makeRenderer (stages, type);
                    const auto x = sines (1500 + window, cycles, cycles);
                    const auto up = runRoundTrip (*r, x, blockPatterns()[3], true).oversampled;
                    const int factor = 1 << stages;
                    // Start, length and frequency are converted to oversampled frames: at 8x the
                    // window begins at 12000, spans 16384 frames and holds the same number of
                    // cycles.
                    const auto fit = fitTone (up, (size_t) 1500 * (size_t) factor, (size_t) window * (size_t) factor, cycles / factor, 1);
                    EXPECT_NEAR (toDb (fit.amplitude / 0.5), 0.0, type == oversampling::linearPhase ? 0.01 : 0.02);
                    EXPECT_LT (fit.residualDb, type == oversampling::linearPhase ? -100.0 : -80.0);
                }
}

TEST (OverSamplerQuality, AliasesOfOversampledContentAreRejectedByDownsampling)
{
    constexpr int window = 2048;
    for (int stages : { 1, 2, 4, 6 })
        for (int type : { 0, 1 })
        {
            const int factor = 1 << stages;
            for (double fraction : { 0.59, 0.75, 0.95, 1.6, 7.3, 31.1 })
            {
                // Tones at or above half the oversampled rate cannot be represented. At 2x the
                // limit is 1.0, which leaves 0.59, 0.75 and 0.95; at 64x it is 32 and all six run.
                if (fraction >= factor / 2.0)
                    continue;
                SCOPED_TRACE (std::string (typeName (type)) + " stages " + std::to_string (stages) + " tone at "
                              + std::to_string (fraction) + " of the base rate");
                auto r = makeRenderer (stages, type);
                const double cycles = fraction / factor; // per oversampled frame
                SSE2Buffer in, out;
                in.setSize ((1500 + window) * factor);
                for (int i = 0; i < in.getSize(); ++i)
                    in[i] = splat (0.5 * std::sin (2 * pi * cycles * i));
                // The tone goes straight into the down-sampler, because up-sampling could not
                // produce content above half the base rate. A tone at 0.75 would fold to 0.25 if
                // it were not filtered out.
                r->downsample (in, out);
                ASSERT_EQ (out.getSize(), 1500 + window);
                double peak = 0;
                // Nothing should remain after the start-up, so the peak itself is the alias level:
                // -80 dB of 0.5 is 0.00005.
                for (int i = 1500; i < out.getSize(); ++i)
                    peak = std::max (peak, std::abs (leftOf (out[i])));
                EXPECT_LT (toDb (peak / 0.5), type == oversampling::linearPhase ? -100.0 : -80.0);
            }
        }
}

TEST (OverSamplerQuality, PolyphaseRoundTripIsFlatAcrossTheBand)
{
    constexpr int window = 2048;
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int stages = 1; stages <= oversampling::maxStages; ++stages)
            for (double fraction : { 0.001, 0.05, 0.2, 0.35, 0.45 })
            {
                SCOPED_TRACE ("rate " + std::to_string ((int) rate) + " stages " + std::to_string (stages) + " at "
                              + std::to_string (fraction));
                const double cycles = periodicIn (fraction * rate, rate, window);
                auto r = makeRenderer (stages, oversampling::polyphase);
                const auto x = sines (5000 + window, cycles, cycles);
                const auto y = runRoundTrip (*r, x, blockPatterns()[2]).output;
                // Only the amplitude is checked, because the fit ignores phase and this filter
                // type need not return a plain delayed copy of its input.
                const auto fit = fitTone (y, 5000, window, cycles, 1);
                EXPECT_NEAR (toDb (fit.amplitude / 0.5), 0.0, 0.001);
            }
}

TEST (OverSamplerQuality, PolyphaseSettlesToAConstantInput)
{
    for (int stages = 1; stages <= oversampling::maxStages; ++stages)
    {
        SCOPED_TRACE ("stages " + std::to_string (stages));
        auto r = makeRenderer (stages, oversampling::polyphase);
        const std::vector<Frame> x (4000, Frame (makePair (0.7, -0.3)));
        const auto rt = runRoundTrip (*r, x, blockPatterns()[1], true);
        const size_t factor = (size_t) r->getSettings().factor;
        ASSERT_EQ (rt.oversampled.size(), x.size() * factor);
        // Settling is counted in base-rate frames, so the index scales with the factor. ASSERT
        // stops at the first bad sample; at 64x this loop covers 64000 of them.
        for (size_t i = 3000 * factor; i < rt.oversampled.size(); ++i)
        {
            ASSERT_NEAR (leftOf (rt.oversampled[i]), 0.7, 1e-9) << i;
            ASSERT_NEAR (rightOf (rt.oversampled[i]), -0.3, 1e-9) << i;
        }
        for (size_t i = 3000; i < rt.output.size(); ++i)
        {
            ASSERT_NEAR (leftOf (rt.output[i]), 0.7, 1e-9);
            ASSERT_NEAR (rightOf (rt.output[i]), -0.3, 1e-9);
        }
    }
}

//======================================================================================
// Settings changing while audio runs
