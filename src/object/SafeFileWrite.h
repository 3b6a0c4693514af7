#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
/** Replaces target's content: the data is written to a temporary file beside it, checked to be
    complete (a full disk or a size limit can cut a write short without any error) and then
    renamed over target. On failure false is answered and target is left as it was. */
bool replaceFileContent (const juce::File& target, const void* data, size_t numBytes);

/** replaceFileContent with the element as a UTF-8 XML document (declaration, no DTD). */
bool replaceFileWithXml (const juce::File& target, const juce::XmlElement& element);
} // namespace pallvenor
