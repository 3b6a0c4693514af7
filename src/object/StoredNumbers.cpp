#include "object/StoredNumbers.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace pallvenor
{
namespace
{
std::optional<double> parseExactly (const char* first, const char* last)
{
    while (first != last && (*first == ' ' || *first == '\t' || *first == '\r' || *first == '\n'))
        ++first;

    if (first != last && *first == '+')
        ++first;

    // from_chars rounds the decimal text once, to the nearest double; JUCE's reader goes through
    // long double first and can land one ulp off.
    double v = 0.0;
    const auto result = std::from_chars (first, last, v, std::chars_format::general);

    if (result.ec != std::errc() || ! std::isfinite (v))
        return std::nullopt;

    return v;
}
} // namespace

juce::String storedNumberText (double value)
{
    const auto frameworkText = juce::var (value).toString();

    if (! std::isfinite (value))
        return frameworkText;

    const auto utf8 = frameworkText.toStdString();

    if (const auto back = parseExactly (utf8.data(), utf8.data() + utf8.size()); back && *back == value)
        return frameworkText;

    char digits[64];
    const auto result = std::to_chars (digits, digits + sizeof (digits), value);

    if (result.ec != std::errc())
        return frameworkText;

    return juce::String (digits, (size_t) (result.ptr - digits));
}

void setStoredNumber (juce::XmlElement& element, const juce::Identifier& name, double value)
{
    element.setAttribute (name, storedNumberText (value));
}
} // namespace pallvenor
