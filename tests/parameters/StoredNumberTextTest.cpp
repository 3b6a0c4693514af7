/*
 * Checks that the text a double is stored as reads back through parametertext::readNumber to the
 * same double, for hand-picked edge values and a random sweep, and that for numbers JUCE writes
 * exactly the text equals what a juce::XmlElement attribute holds.
 */
#include "object/StoredNumbers.h"
#include "parameters/ParameterText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pallvenor;

TEST (StoredNumberText, EveryFiniteDoubleReadsBackExactly)
{
    const double cases[] { 0.1 + 0.2, 1.0 / 3.0, 250.0000000000001, std::nextafter (250.0, 300.0), 1.0e-7 * M_PI,
                           -2.0 / 7.0, 123456.78901234567, 9.87654321e15, 1.0e300, -1.0e-300,
                           std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::lowest(), (double) 2.2f, 0.0 };

    for (const double x : cases)
    {
        const auto text = storedNumberText (x);
        const auto back = parametertext::readNumber (text);
        // ASSERT leaves the test on failure, so the dereference below never meets an empty result.
        ASSERT_TRUE (back.has_value()) << text;
        EXPECT_EQ (*back, x) << text;
    }

    // a seeded walk over many magnitudes
    juce::Random random (42);

    for (int i = 0; i < 20000; ++i)
    {
        // The range excludes its end, so the exponent runs from -30 to 29; the factor lies in
        // [-0.5, 0.5).
        const double x = (random.nextDouble() - 0.5) * std::pow (10.0, random.nextInt ({ -30, 30 }));
        const auto back = parametertext::readNumber (storedNumberText (x));
        ASSERT_TRUE (back.has_value());
        ASSERT_EQ (*back, x) << storedNumberText (x);
    }
}

TEST (StoredNumberText, NumbersJuceWritesExactlyKeepJucesText)
{
    for (const double x : { 0.5, 250.0, -3.0, 0.75, 1000.0, 2.5e-3, (double) 2.2f })
    {
        juce::XmlElement e ("e");
        e.setAttribute ("v", x);
        EXPECT_EQ (storedNumberText (x), e.getStringAttribute ("v")) << x;
    }
}
