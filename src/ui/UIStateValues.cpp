/*
 * Parses attributes of a stored UI state strictly, returning an empty optional for missing or
 * malformed text so that a caller can keep its current value.
 */
#include "ui/UIStateValues.h"

#include <charconv>
#include <cmath>
#include <string>

namespace pallvenor
{
std::optional<double> readUIStateNumber (const juce::XmlElement& element, const juce::Identifier& name)
{
    if (! element.hasAttribute (name.toString()))
        return std::nullopt;

    const std::string text = element.getStringAttribute (name).trim().toStdString();
    const char* first = text.c_str();
    const char* last = first + text.size();

    // from_chars accepts no leading plus, so it is skipped here.
    if (first != last && *first == '+')
        ++first;

    double v = 0.0;
    const auto result = std::from_chars (first, last, v, std::chars_format::general);

    // Refuses "12px" because parsing stops before last, "1e999" as out of range and "inf" as not
    // finite.
    if (first == last || result.ec != std::errc() || result.ptr != last || ! std::isfinite (v))
        return std::nullopt;

    return v;
}

std::optional<bool> readUIStateFlag (const juce::XmlElement& element, const juce::Identifier& name)
{
    const auto text = element.getStringAttribute (name).trim();

    if (text == "1" || text.equalsIgnoreCase ("true"))
        return true;

    if (text == "0" || text.equalsIgnoreCase ("false"))
        return false;

    return std::nullopt;
}
} // namespace pallvenor
