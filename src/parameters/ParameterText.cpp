#include "parameters/ParameterText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace pallvenor::parametertext
{
juce::String formatFixed (double value, int decimals)
{
    decimals = juce::jlimit (0, 15, decimals);

    if (! std::isfinite (value) || std::abs (value) >= 1.0e20)
    {
        std::ostringstream o;
        o.precision (decimals);
        o << value;
        return o.str();
    }

    // Scale, add a half and truncate: ties go away from zero, and the digits come from the
    // rounded integer, so no binary fraction leaks into the text.
    const double scaled = std::floor (std::pow (10.0, decimals) * std::abs (value) + 0.5);

    char digits[64];
    std::snprintf (digits, sizeof (digits), "%.0f", scaled);
    juce::String s (digits);

    if (decimals > 0)
    {
        if (s.length() <= decimals)
            s = juce::String::repeatedString ("0", decimals + 1 - s.length()) + s;

        s = s.substring (0, s.length() - decimals) + "." + s.substring (s.length() - decimals);
    }

    return value < 0.0 ? "-" + s : s;
}

std::optional<double> readNumber (const juce::String& text)
{
    auto t = text.getCharPointer();
    t.incrementToEndOfWhitespace();

    // Only texts that start like a decimal number count; JUCE would also read "nan" and "inf".
    auto p = t;
    if (*p == '+' || *p == '-')
        ++p;
    if (*p == '.')
        ++p;
    if (! juce::CharacterFunctions::isDigit (*p))
        return std::nullopt;

    // JUCE's reader keeps only the leading digits of a long mantissa, so a text of a thousand digits would
    // read as about 1e18; the standard reader reports such a number as out of range instead.
    const auto utf8 = juce::String (t).toStdString();
    const char* first = utf8.c_str();
    if (*first == '+')
        ++first;

    double v = 0.0;
    const auto result = std::from_chars (first, utf8.c_str() + utf8.size(), v, std::chars_format::general);

    if (result.ec == std::errc::result_out_of_range)
    {
        auto copy = t;
        if (std::abs (juce::CharacterFunctions::readDoubleValue (copy)) < 1.0)
            return 0.0; // underflow

        return std::nullopt;
    }

    if (result.ec != std::errc() || ! std::isfinite (v))
        return std::nullopt;
    return v;
}

juce::String toRoman (int n)
{
    static const int values[]          = { 1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1 };
    static const char* const letters[] = { "M", "CM", "D", "CD", "C", "XC", "L", "XL", "X", "IX", "V", "IV", "I" };

    juce::String s;
    if (n <= 0)
        return s;

    // A numeral of a value far beyond any step count would only eat memory.
    n = juce::jmin (n, 1000000);
    s.preallocateBytes ((size_t) (n / 1000) + 16);

    for (int i = 0; i < 13; ++i)
        while (n >= values[i])
        {
            s << letters[i];
            n -= values[i];
        }

    return s;
}

int fromRoman (const juce::String& text)
{
    auto valueOf = [] (juce::juce_wchar c) -> int
    {
        switch (juce::CharacterFunctions::toUpperCase (c))
        {
            case 'I': return 1;
            case 'V': return 5;
            case 'X': return 10;
            case 'L': return 50;
            case 'C': return 100;
            case 'D': return 500;
            case 'M': return 1000;
            default:  return 0;
        }
    };

    juce::int64 sum = 0;
    auto t = text.getCharPointer();
    int v = t.isEmpty() ? 0 : valueOf (*t);

    while (! t.isEmpty())
    {
        if (v == 0)
            throw std::invalid_argument ("bad roman format");

        ++t;
        const int next = t.isEmpty() ? 0 : valueOf (*t);
        if (! t.isEmpty() && next == 0)
            throw std::invalid_argument ("bad roman format");

        sum += v < next ? -v : v;
        sum = juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                            (juce::int64) std::numeric_limits<int>::max(), sum);
        v = next;
    }

    return (int) sum;
}
} // namespace pallvenor::parametertext
