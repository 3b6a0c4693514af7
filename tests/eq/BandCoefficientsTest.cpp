/*
 * Checks how a band turns normalised type, frequency, gain and width values into w0, A, a width
 * term and a normalised biquad. Expected numbers come from two sources: a table loaded from CSV,
 * and cookbook formulas evaluated in long double near the end. Response comparisons allow for the
 * rounding that the filter itself amplifies, so a sharp low band gets more room than a broad one.
 * The remaining tests pin down range limits, rejected input, extreme owner settings and the types
 * that leave the biquad as it was.
 */
#include "eq/BiquadPeakEQCoeffs.h"
#include "dsp/EqReferenceTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

using namespace pallvenor;
using pallvenor::test::isClose;
using pallvenor::test::ReferenceTable;

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

/** A coefficient object with an owner's axis, gain scale and Q rule, as a scene band has. */
struct OwnedCoeffs : BiquadPeakEQCoeffs
{
    double minF = 20.0, maxF = 20000.0, scale = 15.0, qMultiplier = 1.0;
    // Takes the place of the width-derived Q when overrideQ is set, with no check here, so NaN,
    // infinity or a negative number reaches the design as it is.
    double qOverride = 0.0;
    bool overrideQ = false;

    double getMinFrequency() const override { return minF; }
    double getMaxFrequency() const override { return maxF; }
    double getGainScale() const override    { return scale; }
    // Without the override this is the base rule, 0.1 to the power of the width value, times the
    // owner's multiplier: width -2 and multiplier 10 give 100 * 10 = 1000.
    double getQ() const override            { return overrideQ ? qOverride : BiquadPeakEQCoeffs::getQ() * qMultiplier; }
};

// Positions within one table row, so the order has to match the columns of the CSV.
enum Column
{
    // Inputs: these nine are what configure hands to the coefficient object.
    cTypeValue, cFreqValue, cGainValue, cWidthValue, cRate, cScale, cMinF, cMaxF, cQMul,
    // Expected results. cProbes has to stay last: its value, 21, is the number of fixed columns
    // and also the index of the first per-probe magnitude.
    cType, cF, cW0, cA, cWidth, cB0, cB1, cB2, cA1, cA2, cInvA0, cMagAtF, cProbes
};

// Applies the inputs of one row. The owner's axis, scale and multiplier are plain fields that
// announce no change, so they are filled in before the setters run and whatever those compute
// already sees them.
void configure (OwnedCoeffs& c, const std::vector<double>& row)
{
    c.minF = row[cMinF];
    c.maxF = row[cMaxF];
    c.scale = row[cScale];
    c.qMultiplier = row[cQMul];
    c.setTypeValue (row[cTypeValue]);
    c.setFrequencyValue (row[cFreqValue]);
    c.setGainValue (row[cGainValue]);
    c.setWidthValue (row[cWidthValue]);
    c.setSampleRate (row[cRate]);
}

/** The error a magnitude may carry from rounding alone: each coefficient is only known to about
    one ulp of 1 (1 - cos w0 and the like lose digits whoever computes them), and that error is
    divided by |A(e^jw)|, which is tiny for a high-Q band far below the rate. */
double magnitudeTolerance (const BiquadCoefficients& k, double w, double expected)
{
    // |A(e^jw)| from its real and imaginary parts. The sign of the imaginary part is dropped
    // because it does not affect the length.
    const double den = std::hypot (1 + k.a1 * std::cos (w) + k.a2 * std::cos (2 * w), k.a1 * std::sin (w) + k.a2 * std::sin (2 * w));
    const double eps = std::numeric_limits<double>::epsilon();
    // The 3 is the absolute error of about one ulp of 1 for each of the three coefficients; the
    // sizes add the error relative to each one.
    const double fromB = (3 + std::abs (k.b0) + std::abs (k.b1) + std::abs (k.b2)) / den;
    // An error in the denominator scales the whole response, hence the factor of the expected
    // magnitude.
    const double fromA = expected * (3 + std::abs (k.a1) + std::abs (k.a2)) / den;
    // For a flat unity filter (b0 = 1, the rest 0) at expected 1 the sums are 4 and 3, so the
    // bound is 64 * 2.2e-16 * 7 + 1e-13, about 2e-13.
    return 64.0 * eps * (fromB + fromA) + 1e-13 * expected;
}

// Same bound, taken from the reference coefficients of the row, so that a wrong design cannot
// widen its own tolerance.
double magnitudeTolerance (const std::vector<double>& row, double w, double expected)
{
    BiquadCoefficients k;
    k.b0 = row[cB0];
    k.b1 = row[cB1];
    k.b2 = row[cB2];
    k.a1 = row[cA1];
    k.a2 = row[cA2];
    return magnitudeTolerance (k, w, expected);
}

/** 1e-9 dB, or where the band is so ill-conditioned that double coefficients cannot carry that
    (a high-Q or low band far below a high rate), the rounding bound above in decibels. */
double decibelTolerance (const BiquadCoefficients& k, double w, double expected)
{
    // 20 / ln 10 is about 8.69 dB per unit of relative error, so a bound of 2e-13 at magnitude 1
    // is under 2e-12 dB and the 1e-9 floor wins. The division needs expected above zero; callers
    // leave out magnitudes near zero.
    return std::max (1e-9, 20.0 / std::log (10.0) * magnitudeTolerance (k, w, expected) / expected);
}

bool isStable (const BiquadCoefficients& c)
{
    // Both poles lie inside the unit circle exactly when these two hold. With a2 = 0.81, a1 = -1.8
    // passes (1.8 < 1.81, a double pole at 0.9) and a1 = -1.82 fails. NaN fails too, because
    // comparisons with it are false.
    return std::abs (c.a2) < 1.0 && std::abs (c.a1) < 1.0 + c.a2;
}
} // namespace

TEST (BandCoefficients, EveryTypeMatchesTheCookbookReference)
{
    const auto table = ReferenceTable::load ("band_coefficients.csv");
    // Without this a short or empty table would let the loop below pass with little or nothing
    // compared.
    ASSERT_GT (table.rows.size(), 400u);
    ASSERT_FALSE (table.probes.empty());

    for (const auto& row : table.rows)
    {
        // Must come before configure, which indexes the row without checking its length.
        ASSERT_EQ (row.size(), cProbes + table.probes.size());
        OwnedCoeffs c;
        configure (c, row);
        SCOPED_TRACE (::testing::Message() << "type " << row[cTypeValue] << " freq " << row[cFreqValue] << " gain "
                                           << row[cGainValue] << " width " << row[cWidthValue] << " rate " << row[cRate]
                                           << " scale " << row[cScale] << " qmul " << row[cQMul]);

        EXPECT_EQ (c.getTypeIndex(), (int) row[cType]);
        const auto d = c.getDesign();
        EXPECT_TRUE (isClose (d.w0, row[cW0], 1e-14, 0));
        // A row with NaN in this column has no A to compare; its other columns are still checked.
        if (! std::isnan (row[cA]))
        {
            EXPECT_TRUE (isClose (d.a, row[cA], 1e-14, 0));
        }
        EXPECT_TRUE (isClose (d.width, row[cWidth], 1e-12, 1e-14));

        const auto& k = d.coefficients;
        EXPECT_TRUE (isClose (k.b0, row[cB0], 1e-12, 1e-14));
        EXPECT_TRUE (isClose (k.b1, row[cB1], 1e-12, 1e-14));
        EXPECT_TRUE (isClose (k.b2, row[cB2], 1e-12, 1e-14));
        EXPECT_TRUE (isClose (k.a1, row[cA1], 1e-12, 1e-14));
        EXPECT_TRUE (isClose (k.a2, row[cA2], 1e-12, 1e-14));
        EXPECT_TRUE (isClose (k.inverseA0, row[cInvA0], 1e-12, 1e-14));
        // Asked after getDesign, so reading the design must not clear the change flag.
        EXPECT_TRUE (c.haveCoefficientsChanged());

        // The rounding bound is an absolute error, so the relative part is left at zero. The
        // magnitude is asked for in Hz while the bound needs the angle, here the row's w0.
        EXPECT_TRUE (isClose (c.getMagnitude (row[cF]), row[cMagAtF], 0, magnitudeTolerance (row, row[cW0], row[cMagAtF])));
        for (size_t p = 0; p < table.probes.size(); ++p)
        {
            // Probes are fractions of the sample rate: 0.25 is w = pi / 2, which is 12000 Hz at a
            // rate of 48000.
            const double w = twoPi * table.probes[p];
            EXPECT_TRUE (isClose (c.getMagnitude (table.probes[p] * row[cRate]), row[cProbes + p], 0, magnitudeTolerance (row, w, row[cProbes + p])))
                << "at " << table.probes[p] << " of the rate";
        }

        // Gliding recomputes coefficients from the published w0, A and width: at the target it
        // must land on exactly the stored set, or snapping would step the output.
        const auto again = biquad::design ((int) d.type, d.w0, d.a, d.width);
        // Compared exactly on purpose: a tolerance would hide the small step described above.
        EXPECT_EQ (again.b0, k.b0);
        EXPECT_EQ (again.b1, k.b1);
        EXPECT_EQ (again.b2, k.b2);
        EXPECT_EQ (again.a1, k.a1);
        EXPECT_EQ (again.a2, k.a2);

        // A flat gain has no feedback terms, so there are no poles to examine.
        if (row[cType] != bandtype::gain)

        {

            EXPECT_TRUE (isStable (k));

        }
    }
}

// At 0 dB A is 1, so alpha * A equals alpha / A and the numerator equals the denominator term by
// term. That must hold exactly at any of these widths. The type is left at its default, the peak.
TEST (BandCoefficients, PeakAtZeroGainIsUnity)
{
    for (double width : { -2.0, -0.3, 0.0, 1.1, 2.0 })
    {
        BiquadPeakEQCoeffs c;
        c.setWidthValue (width);
        c.setFrequencyValue (0.37);
        c.setSampleRate (96000.0);
        const auto k = c.getCoefficients();
        EXPECT_EQ (k.b0, 1.0);
        EXPECT_EQ (k.b1, k.a1);
        EXPECT_EQ (k.b2, k.a2);
        for (double f : { 10.0, 500.0, 4000.0, 30000.0 })
            EXPECT_NEAR (c.getMagnitude (f), 1.0, 1e-15);
    }
}

TEST (BandCoefficients, LowShelfSlopeOneIsTheCookbookShelfAndSteepSlopesAreCompressed)
{
    BiquadPeakEQCoeffs c;
    c.setTypeValue (bandtype::lowShelf);
    // Gain values are fractions of the 15 dB scale, so 12 / 15 = 0.8 asks for 12 dB.
    c.setGainValue (12.0 / 15.0);
    c.setWidthValue (0.0); // S = 1
    c.setFrequencyValue (0.5);
    c.setSampleRate (48000.0);

    // Shelves and peaks use the square root of the linear gain, hence 40 rather than 20: 12 dB
    // gives about 1.995.
    const double a = std::pow (10.0, 12.0 / 40.0);
    // With S = 1 the general term sqrt((A^2 + 1) / S - (A - 1)^2) reduces to sqrt(2A), about 1.998
    // here.
    EXPECT_NEAR (c.getWidthTerm(), std::sqrt (2.0 * a), 1e-15);
    // A low shelf has its full gain near DC, none near half the rate, and half of its decibels at
    // its own frequency. The two ends are only approached, so their tolerances are wider than the
    // one at the centre.
    EXPECT_NEAR (magnitudeToDb (c.getMagnitude (1.0e-3)), 12.0, 1e-6);
    EXPECT_NEAR (magnitudeToDb (c.getMagnitude (23999.0)), 0.0, 1e-3);
    EXPECT_NEAR (magnitudeToDb (c.getMagnitude (c.getFrequencyHz())), 6.0, 1e-12);

    // S = 100 (width value -2) behaves as the cookbook's S = 1.1.
    c.setWidthValue (-2.0);
    EXPECT_NEAR (c.getWidthTerm(), std::sqrt ((a * a + 1.0) / 1.1 - (a - 1.0) * (a - 1.0)), 1e-15);
    // Multiplying this alpha by 2 * sqrt(A) gives sin(w0) times the width term above, so the two
    // forms describe one shelf.
    const double cookbookAlpha = std::sin (c.getW0()) / 2.0 * std::sqrt ((a + 1.0 / a) * (1.0 / 1.1 - 1.0) + 2.0);
    const double cs = std::cos (c.getW0());
    // The cookbook leaves a0 in place; dividing by it gives the normalised values that the object
    // stores.
    const double a0 = (a + 1.0) + (a - 1.0) * cs + 2.0 * std::sqrt (a) * cookbookAlpha;
    EXPECT_NEAR (c.getCoefficients().b0, a * ((a + 1.0) - (a - 1.0) * cs + 2.0 * std::sqrt (a) * cookbookAlpha) / a0, 1e-15);
    EXPECT_NEAR (c.getCoefficients().a2, ((a + 1.0) + (a - 1.0) * cs - 2.0 * std::sqrt (a) * cookbookAlpha) / a0, 1e-15);
}

TEST (BandCoefficients, GainTypeIsAFlatGain)
{
    BiquadPeakEQCoeffs c;
    c.setTypeValue (bandtype::gain);
    c.setGainValue (-6.02 / 15.0);
    c.setSampleRate (44100.0);
    const auto k = c.getCoefficients();
    EXPECT_NEAR (k.b0, 0.5, 1e-4);
    // The flat type uses the linear gain itself, so the divisor is 20 here and not the 40 used for
    // A.
    EXPECT_EQ (k.b0, std::pow (10.0, -6.02 / 20.0));
    // For this type inverseA0 reads 0 and not 1, so it must not be used as a multiplier here.
    EXPECT_EQ (k.inverseA0, 0.0);
    for (double f : { 5.0, 100.0, 1000.0, 21000.0 })
        EXPECT_NEAR (c.getMagnitude (f), k.b0, 1e-16);
}

// At the centre the terms without alpha cancel and alpha / alpha is left, so neither gain nor
// width can move the peak from 1.
TEST (BandCoefficients, BandPassIsZeroDecibelsAtItsCentreWhateverTheGain)
{
    for (double gain : { -1.0, 0.0, 0.7 })
        for (double width : { -1.5, 0.0, 1.9 })
            for (double rate : { 44100.0, 192000.0 })
            {
                BiquadPeakEQCoeffs c;
                c.setTypeValue (bandtype::bandPass);
                c.setGainValue (gain);
                c.setWidthValue (width);
                c.setFrequencyValue (0.61);
                c.setSampleRate (rate);
                EXPECT_NEAR (c.getMagnitude (c.getFrequencyHz()), 1.0, 1e-12);
            }
}

// Selecting one of the slope types does not redesign the stored biquad, so the peak designed first
// stays in place, whatever the frequency does, until a type with a design of its own is chosen.
TEST (BandCoefficients, ButterworthTypesKeepThePreviousBiquad)
{
    BiquadPeakEQCoeffs c;
    c.setGainValue (0.6);
    c.setSampleRate (48000.0);
    const auto peak = c.getCoefficients();
    const double peakAtCentre = c.getMagnitude (c.getFrequencyHz());

    for (int type : { bandtype::highPass18dB, bandtype::highPass6dB, bandtype::lowPass6dB })
    {
        c.setType (type);
        EXPECT_EQ (c.getTypeIndex(), type);
        c.setFrequencyValue (0.9);
        const auto kept = c.getCoefficients();
        EXPECT_EQ (kept.b0, peak.b0);
        EXPECT_EQ (kept.a1, peak.a1);
        EXPECT_EQ (kept.a2, peak.a2);
        // Back at the default position, where the peak was designed, so its centre magnitude must
        // be found there again.
        c.setFrequencyValue (0.5);
        EXPECT_EQ (c.getMagnitude (c.getFrequencyHz()), peakAtCentre);
    }

    // Leaving the slope types resumes designing, and the new frequency now takes effect.
    c.setType (bandtype::peak);
    c.setFrequencyValue (0.9);
    EXPECT_NE (c.getCoefficients().a1, peak.a1);
}

TEST (BandCoefficients, FrequencyAxisAndRanges)
{
    BiquadPeakEQCoeffs c;
    // The axis is logarithmic, min * (max / min)^value, so the middle is the geometric mean of the
    // ends, about 632.46 Hz.
    EXPECT_NEAR (c.getFrequencyHz(), std::sqrt (20.0 * 20000.0), 1e-9);
    c.setFrequencyValue (0.0);
    EXPECT_NEAR (c.getFrequencyHz(), 20.0, 1e-12);
    c.setFrequencyValue (1.0);
    EXPECT_NEAR (c.getFrequencyHz(), 20000.0, 1e-9);

    c.setGainValue (5.0);
    EXPECT_EQ (c.getGainValue(), 1.0);
    c.setWidthValue (-9.0);
    EXPECT_EQ (c.getWidthValue(), -2.0);
    // 0.1 to the power of -2 is 100, the largest Q the width range reaches.
    EXPECT_NEAR (c.getQ(), 100.0, 1e-12);
    c.setTypeValue (42.0);
    EXPECT_EQ (c.getTypeIndex(), bandtype::last);
    // A and the decibel gain follow the stored gain value of 1, even though the type was just
    // limited to the last one.
    EXPECT_NEAR (c.getA(), std::pow (10.0, 15.0 / 40.0), 1e-15);
    EXPECT_NEAR (c.getGainDb(), 15.0, 0);
}

TEST (BandCoefficients, NonFiniteValuesAreIgnored)
{
    BiquadPeakEQCoeffs c;
    c.setGainValue (0.3);
    c.setSampleRate (48000.0);
    const auto before = c.getDesign();

    for (double bad : { kNaN, kInf, -kInf })
    {
        c.setTypeValue (bad);
        c.setGainValue (bad);
        c.setFrequencyValue (bad);
        c.setWidthValue (bad);
        c.setSampleRate (bad);
    }
    // Finite, yet still refused: a rate of zero or less gives no usable w0, so the earlier 48000
    // has to stay.
    c.setSampleRate (0.0);
    c.setSampleRate (-44100.0);

    EXPECT_EQ (c.getSampleRate(), 48000.0);
    EXPECT_EQ (c.getGainValue(), 0.3);
    const auto after = c.getDesign();
    EXPECT_EQ (after.coefficients.b0, before.coefficients.b0);
    EXPECT_EQ (after.coefficients.a1, before.coefficients.a1);
    EXPECT_EQ (after.w0, before.w0);
}

TEST (BandCoefficients, FrequenciesAboveNyquistAreHeldBelowIt)
{
    // A 22 kHz band at 1x on a 32 kHz host, or any axis top above half the rate.
    for (double rate : { 8000.0, 22050.0, 32000.0, 44100.0 })
        for (int type = bandtype::peak; type <= bandtype::gain; ++type)
        {
            OwnedCoeffs c;
            c.minF = 10.0;
            c.maxF = 22000.0;
            c.setTypeValue (type);
            c.setFrequencyValue (1.0);
            c.setGainValue (1.0);
            c.setSampleRate (rate);
            EXPECT_LE (c.getW0(), twoPi * 0.49 + 1e-12);
            // 22000 Hz at a rate of 32000 would be 0.6875 of the rate and is held at 0.49, which
            // is 15680 Hz. At 44100 it is 0.4989, below half the rate but still held.
            EXPECT_NEAR (c.getW0(), twoPi * std::min (22000.0 / rate, 0.49), 1e-12);
            EXPECT_TRUE (c.getCoefficients().isFinite());
            if (type != bandtype::gain)
            {
                EXPECT_TRUE (isStable (c.getCoefficients())) << "type " << type << " at " << rate;
            }
        }
}

TEST (BandCoefficients, HostileQAndGainScaleGiveFiniteStableCoefficients)
{
    // Each Q goes straight in through the override, so the design alone must cope with it.
    for (double q : { 0.0, -1.0, kNaN, kInf, -kInf, 1e-300, 1e300 })
        for (double scale : { 15.0, 48.0, 0.0, kNaN, kInf, 1e6 })
            for (int type = bandtype::peak; type <= bandtype::gain; ++type)
            {
                OwnedCoeffs c;
                c.overrideQ = true;
                c.qOverride = q;
                c.scale = scale;
                c.setTypeValue (type);
                // Full cut makes the scale count most: at 1e6 A would be 10^-25000, which
                // underflows to zero, and a peak divides by A.
                c.setGainValue (-1.0);
                c.setFrequencyValue (0.3);
                c.setSampleRate (44100.0);
                const auto d = c.getDesign();
                SCOPED_TRACE (::testing::Message() << "q " << q << " scale " << scale << " type " << type);
                EXPECT_TRUE (d.coefficients.isFinite());
                EXPECT_TRUE (std::isfinite (d.a) && std::isfinite (d.width) && std::isfinite (d.w0));
                if (type != bandtype::gain)
                {
                    EXPECT_TRUE (isStable (d.coefficients));
                }
                // Asks less than the checks above: the response just may not be NaN.
                EXPECT_FALSE (std::isnan (c.getMagnitude (1000.0)));
            }
}

// With A = 15.85 and S = 1.316 the radicand (A^2 + 1) / S - (A - 1)^2 is about 191.6 - 220.5. It
// is negative at -48 dB as well, so both signs of gain need the fallback.
TEST (BandCoefficients, ShelfSteeperThanTheGainAllowsStaysAStableShelf)
{
    // Width Q 100 with a scene's Q scale of 10 (S = 1000, mapped to 1.32) at +-48 dB: the
    // cookbook's radicand is negative; the shelf is held at Q 100.
    for (int type : { bandtype::lowShelf, bandtype::highShelf })
        for (double gain : { 1.0, -1.0 })
        {
            OwnedCoeffs c;
            c.scale = 48.0;
            c.qMultiplier = 10.0;
            c.setTypeValue (type);
            c.setWidthValue (-2.0);
            c.setGainValue (gain);
            c.setSampleRate (48000.0);
            // The fallback term is sqrt(A) / Q with Q = 100, about 0.04 for the boost.
            EXPECT_NEAR (c.getWidthTerm(), std::sqrt (c.getStoredA()) / 100.0, 1e-15);
            EXPECT_TRUE (c.getCoefficients().isFinite());
            EXPECT_TRUE (isStable (c.getCoefficients()));
            // Measured at the end that carries the gain: near DC for the low shelf, just under
            // half the rate for the high one.
            EXPECT_NEAR (magnitudeToDb (c.getMagnitude (type == bandtype::lowShelf ? 1e-3 : 23999.0)), 48.0 * gain, 1e-3);
        }
}

TEST (BandCoefficients, DecibelsAndIcons)
{
    EXPECT_EQ (magnitudeToDb (0.0), -1000.0);
    // The formula would give about -1001 dB; the result is held at -1000, the same answer as for
    // zero and NaN.
    EXPECT_EQ (magnitudeToDb (8.9e-51), -1000.0);
    EXPECT_EQ (magnitudeToDb (kNaN), -1000.0);
    EXPECT_NEAR (magnitudeToDb (0.5), -6.0205999132796239, 1e-14);

    BiquadPeakEQCoeffs notch;
    notch.setTypeValue (bandtype::notch);
    notch.setSampleRate (44100.0);
    // Rounding keeps the notch from being an exact zero; -250 dB is a magnitude of about 3e-13.
    EXPECT_LT (magnitudeToDb (notch.getMagnitude (notch.getFrequencyHz())), -250.0);

    EXPECT_STREQ (BiquadPeakEQCoeffs::getParameterIcons (bandtype::lowShelf).frequency, "ls-freq");
    EXPECT_STREQ (BiquadPeakEQCoeffs::getParameterIcons (bandtype::notch).gain, "q");
    EXPECT_STREQ (BiquadPeakEQCoeffs::getParameterIcons (bandtype::gain).gain, "volume");
    EXPECT_STREQ (BiquadPeakEQCoeffs::getParameterIcons (bandtype::bandPass).width, "empty");
    // A slope type names no icon, and a band then keeps the icons it was showing.
    EXPECT_EQ (BiquadPeakEQCoeffs::getParameterIcons (bandtype::highPass18dB).frequency, nullptr);
}

namespace
{
/** The cookbook's filters written out from the published formulas, unnormalised and in extended precision, for a band
    with Q (or shelf slope S) and gain in dB; the slope mapping above S = 1 is the band's own. */
constexpr long double pi = 3.141592653589793238462643383279502884L;

struct CookbookBiquad
{
    using real = long double;
    // a0 is kept because nothing is normalised here. The brace lists in make fill these by
    // position, so the order matters.
    real b0, b1, b2, a0, a1, a2;

    // The last argument is Q for peak, pass and notch types and the slope for shelves; it must be
    // above zero because it is divided by. The flat gain ignores it.
    static CookbookBiquad make (int type, real f0, real fs, real dbGain, real qOrS)
    {
        const real w0 = 2.0L * pi * f0 / fs, c = std::cos (w0), s = std::sin (w0);
        const real alpha = s / (2.0L * qOrS);
        switch (type)
        {
            case bandtype::peak:
            {
                // At the centre the response is (alpha * A) / (alpha / A) = A^2, which is why the
                // exponent is divided by 40.
                const real a = std::pow (10.0L, dbGain / 40.0L);
                return { 1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c, 1 - alpha / a };
            }
            case bandtype::lowShelf:
            case bandtype::highShelf:
            {
                const real a = std::pow (10.0L, dbGain / 40.0L);
                // A slope of 25 becomes 1 + 0.1 * 0.5 = 1.05, and 100 becomes 1.1; up to 1 the
                // slope is used as given.
                const real slope = qOrS > 1.0L ? 1.0L + 0.1L * std::sqrt (qOrS / 100.0L) : qOrS;
                const real al = s / 2.0L * std::sqrt ((a + 1.0L / a) * (1.0L / slope - 1.0L) + 2.0L);
                const real k = 2.0L * std::sqrt (a) * al;
                if (type == bandtype::lowShelf)
                    return { a * ((a + 1) - (a - 1) * c + k), 2 * a * ((a - 1) - (a + 1) * c), a * ((a + 1) - (a - 1) * c - k),
                             (a + 1) + (a - 1) * c + k, -2 * ((a - 1) + (a + 1) * c), (a + 1) + (a - 1) * c - k };
                return { a * ((a + 1) + (a - 1) * c + k), -2 * a * ((a - 1) + (a + 1) * c), a * ((a + 1) + (a - 1) * c - k),
                         (a + 1) - (a - 1) * c + k, 2 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - k };
            }
            case bandtype::bandPass: return { alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha };
            case bandtype::lowPass:  return { (1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha };
            case bandtype::highPass: return { (1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha };
            case bandtype::notch:    return { 1, -2 * c, 1, 1 + alpha, -2 * c, 1 - alpha };
            // Also catches types with no case of their own, so callers stop their loops at the
            // gain type.
            default:                 return { std::pow (10.0L, dbGain / 20.0L), 0, 0, 1, 0, 0 };
        }
    }

    /** In extended precision, so that its own rounding stays far below the comparison's. */
    double magnitude (double f, double fs) const
    {
        const std::complex<real> z1 = std::polar (1.0L, -2.0L * pi * (real) f / fs), z2 = z1 * z1;
        // Dividing the two full polynomials makes a0 take care of itself.
        return (double) std::abs ((b0 + b1 * z1 + b2 * z2) / (a0 + a1 * z1 + a2 * z2));
    }
};
} // namespace

TEST (BandCoefficients, EveryTypeMatchesTheCookbookFormulasWithinANanoDecibel)
{
    // Counted so that the checks at the end can tell if the grid was mostly skipped or mostly
    // given loose tolerances.
    int compared = 0, inDecibels = 0, wellConditioned = 0;
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int type = bandtype::peak; type <= bandtype::gain; ++type)
            for (double freq : { 0.0, 0.3, 0.5, 0.8, 1.0 })
                for (double gain : { -1.0, -0.37, 0.0, 0.6, 1.0 })
                    for (double width : { -2.0, -0.8, 0.0, 0.15, 1.3, 2.0 })
                    {
                        BiquadPeakEQCoeffs c;
                        c.setTypeValue (type);
                        c.setFrequencyValue (freq);
                        c.setGainValue (gain);
                        c.setWidthValue (width);
                        c.setSampleRate (rate);

                        // Written out again instead of asking the object, so an error in its
                        // frequency axis shows up as a wrong response.
                        const double f0 = 20.0 * std::pow (1000.0, freq);
                        const auto ref = CookbookBiquad::make (type, f0, rate, 15.0 * gain, std::pow (0.1, width));
                        for (double f : { f0, f0 * 0.5, f0 * 1.9, 10.0, 100.0, 1000.0, 5000.0, 15000.0, 0.45 * rate })
                        {
                            // At and above half the rate the response mirrors itself: f0 * 1.9 is
                            // 38000 Hz for the top frequency, out of range at 44100 and 48000.
                            if (f >= 0.5 * rate)
                                continue;
                            const double expected = ref.magnitude (f, rate);
                            const double actual = c.getMagnitude (f);
                            SCOPED_TRACE (::testing::Message() << "type " << type << " rate " << rate << " f0 " << f0
                                                               << " gain " << gain << " width " << width << " at " << f);
                            // Near a zero of the response decibels say nothing; compare the magnitudes there.
                            const double w = twoPi * f / rate;
                            if (expected > 1e-4)
                            {
                                const double tolerance = decibelTolerance (c.getCoefficients(), w, expected);
                                EXPECT_LT (std::abs (magnitudeToDb (actual) - magnitudeToDb (expected)), tolerance);
                                // Comparing for equality works because std::max hands back the
                                // 1e-9 constant itself when the rounding bound is smaller.
                                wellConditioned += tolerance == 1e-9;
                                ++inDecibels;
                            }
                            else
                            {
                                EXPECT_NEAR (actual, expected, magnitudeTolerance (c.getCoefficients(), w, expected));
                            }
                            ++compared;
                        }
                    }
    // The grid has 32400 points, and 480 of them are skipped for lying above half the rate.
    EXPECT_GT (compared, 20000);
    // Most of the grid is held to 1e-9 dB itself.
    EXPECT_GT (wellConditioned, inDecibels * 3 / 4);
}

TEST (BandCoefficients, ReferenceTableAgreesWithinANanoDecibel)
{
    const auto table = ReferenceTable::load ("band_coefficients.csv");
    for (const auto& row : table.rows)
    {
        OwnedCoeffs c;
        configure (c, row);
        for (size_t p = 0; p < table.probes.size(); ++p)
        {
            const double expected = row[cProbes + p];
            // Near a zero the decibel bound would divide by almost nothing; the table's other test
            // compares these magnitudes directly.
            if (expected < 1e-4)
                continue;
            EXPECT_LT (std::abs (magnitudeToDb (c.getMagnitude (table.probes[p] * row[cRate])) - magnitudeToDb (expected)),
                       decibelTolerance (c.getCoefficients(), twoPi * table.probes[p], expected))
                << "type " << row[cTypeValue] << " freq " << row[cFreqValue] << " gain " << row[cGainValue] << " width "
                << row[cWidthValue] << " rate " << row[cRate] << " at " << table.probes[p] << " of the rate";
        }
    }
}
