/*
 * Checks the text side of parameter values: doubles written with fixed decimals, numbers read from
 * the start of a text, and Roman numerals in both directions. Tables hold picked edge cases, while
 * two loops compare results with a separate calculation or with the inverse function. No state is
 * shared between the tests, so they do not depend on their order.
 */
#include "parameters/ParameterText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace pallvenor;
using namespace pallvenor::parametertext;

TEST (ParameterText, FixedDecimalsRoundHalfUpOnTheMagnitude)
{
    struct Case { double value; int decimals; const char* text; };
    // Rounding works on the magnitude and the sign goes back on afterwards: -0.125 scales to 12.5,
    // becomes 13 and prints as -0.13. The sign survives even when the digits round to zero, as in
    // -0.00. A carry may lengthen the whole part, so 99.995 gives 100.00. 1.0e19 times 100 no
    // longer fits a 64-bit integer, yet the digits must be right.
    const Case cases[] = {
        { 1.5, 2, "1.50" },       { 0.125, 2, "0.13" },     { 0.245, 2, "0.25" },
        { -0.125, 2, "-0.13" },   { -0.001, 2, "-0.00" },   { 0.0, 2, "0.00" },
        { 0.0005, 3, "0.001" },   { 12.3456, 3, "12.346" }, { -3.0, 2, "-3.00" },
        { 0.999, 2, "1.00" },     { 99.995, 2, "100.00" },  { 123456789.0, 2, "123456789.00" },
        { 1.0e19, 2, "10000000000000000000.00" },           { 7.0, 0, "7" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (formatFixed (c.value, c.decimals), juce::String (c.text)) << c.value << " with " << c.decimals;
}

TEST (ParameterText, FixedDecimalsAgreeWithIndependentRounding)
{
    // Any value whose scaled magnitude is not within a rounding error of a tie must match floor(x + 0.5).
    juce::Random r (42);
    for (int i = 0; i < 2000; ++i)
    {
        // Spreads magnitudes from below 0.5 up to 5000000, with both signs. The fixed seed repeats
        // the same values on each run.
        const double v = (r.nextDouble() - 0.5) * std::pow (10.0, r.nextInt (8));
        const double scaled = std::abs (v) * 100.0;
        if (std::abs (scaled - std::floor (scaled) - 0.5) < 1.0e-6)
            continue;

        const double expected = std::floor (scaled + 0.5) / 100.0 * (v < 0 ? -1.0 : 1.0);
        EXPECT_DOUBLE_EQ (formatFixed (v, 2).getDoubleValue(), expected) << v;
        EXPECT_EQ (formatFixed (v, 2).fromFirstOccurrenceOf (".", false, false).length(), 2);
    }
}

TEST (ParameterText, NonFiniteAndHugeValuesStillGiveText)
{
    EXPECT_FALSE (formatFixed (std::numeric_limits<double>::infinity(), 2).isEmpty());
    EXPECT_FALSE (formatFixed (std::numeric_limits<double>::quiet_NaN(), 2).isEmpty());
    EXPECT_DOUBLE_EQ (formatFixed (1.0e25, 2).getDoubleValue(), 1.0e25);
}

TEST (ParameterText, ReadNumberAcceptsOnlyFiniteLeadingNumbers)
{
    struct Case { const char* text; bool ok; double value; };
    // Trailing text such as db, :1 or % is ignored, so 0x10 reads as the 0 before the x. Overflow
    // is refused, but underflow counts as a valid zero.
    const Case cases[] = {
        { "12", true, 12.0 },      { "  -3.5db", true, -3.5 }, { "+.5", true, 0.5 },
        { "1e3", true, 1000.0 },   { "4:1", true, 4.0 },       { "25%", true, 25.0 },
        { "", false, 0 },          { "   ", false, 0 },        { "nan", false, 0 },
        { "inf", false, 0 },       { "-inf", false, 0 },       { "abc", false, 0 },
        { "1e400", false, 0 },     { "-", false, 0 },          { ".", false, 0 },
        { "1e-400", true, 0.0 },   { "0x10", true, 0.0 },      { "-0", true, 0.0 },
    };

    for (const auto& c : cases)
    {
        const auto v = readNumber (c.text);
        // An assertion that ends the test here, because the value of an empty optional must not be
        // read below.
        ASSERT_EQ (v.has_value(), c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_DOUBLE_EQ (*v, c.value) << c.text;
        }
    }

    // A text of a hundred thousand digits is a number beyond any double.
    EXPECT_FALSE (readNumber (juce::String::repeatedString ("9", 100000)).has_value());
}

TEST (ParameterText, RomanNumeralsBothWays)
{
    EXPECT_EQ (toRoman (1994), "MCMXCIV");
    EXPECT_EQ (toRoman (16), "XVI");
    EXPECT_EQ (toRoman (4), "IV");
    EXPECT_EQ (toRoman (0), "");
    EXPECT_EQ (toRoman (-3), "");

    EXPECT_EQ (fromRoman ("mcmxciv"), 1994);
    EXPECT_EQ (fromRoman ("MCMXCIV"), 1994);
    EXPECT_EQ (fromRoman ("IIII"), 4);
    EXPECT_EQ (fromRoman ("IC"), 99);
    EXPECT_EQ (fromRoman (""), 0);

    for (int n = 1; n <= 4000; ++n)
        ASSERT_EQ (fromRoman (toRoman (n)), n);

    EXPECT_THROW (fromRoman ("12"), std::invalid_argument);
    EXPECT_THROW (fromRoman ("A"), std::invalid_argument);
    EXPECT_THROW (fromRoman ("XIZ"), std::invalid_argument);
}

TEST (ParameterText, RomanOfHugeValuesStaysBounded)
{
    EXPECT_LE (toRoman (std::numeric_limits<int>::max()).length(), 1001);
    // Three million times 1000 exceeds the int range, so the sum has to stop at the maximum
    // instead of wrapping.
    EXPECT_EQ (fromRoman (juce::String::repeatedString ("M", 3000000)), std::numeric_limits<int>::max());
}
