#pragma once

#include "JuceHeader.h"

#include <optional>

namespace pallvenor
{
/** Number and numeral texts shared by the parameter read-outs and readers. */
namespace parametertext
{
/** The value with exactly `decimals` places, rounded half up on the magnitude (1.5 -> "1.50",
    0.125 -> "0.13"); a negative value keeps its sign also when it rounds to zero ("-0.00").
    Magnitudes of 1e20 and above, and non-finite values, use plain stream formatting. */
juce::String formatFixed (double value, int decimals);

/** The text read as a number the way a user types it: blanks, then a number, anything after it ignored.
    Answers nothing when the text holds no number or the number is not finite. */
std::optional<double> readNumber (const juce::String& text);

/** Roman numeral of n (greedy, M for every thousand); 0 and negative numbers give the empty text. */
juce::String toRoman (int n);

/** Reads a Roman numeral (either case); throws std::invalid_argument("bad roman format") on any other
    character. The empty text reads as 0. No check of well-formedness: IIII reads 4, IC reads 99. */
int fromRoman (const juce::String& text);
} // namespace parametertext
} // namespace pallvenor
