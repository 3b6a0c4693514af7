#pragma once

#include "JuceHeader.h"

#include <optional>

namespace pallvenor
{
/** A number stored in the UI state: present, a plain finite number and nothing after it; else
    nothing, so that garbage in a state chunk keeps the current value instead of reading as 0. */
std::optional<double> readUIStateNumber (const juce::XmlElement& element, const juce::Identifier& name);

/** A stored flag: "1"/"true" or "0"/"false"; anything else is no flag. */
std::optional<bool> readUIStateFlag (const juce::XmlElement& element, const juce::Identifier& name);
} // namespace pallvenor
