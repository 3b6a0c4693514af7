#pragma once

#include "JuceHeader.h"

#include <memory>

namespace pallvenor
{
/** The first direct child whose tag equals tagName exactly (juce's getChildByName ignores case). */
juce::XmlElement* findChildExact (const juce::XmlElement& parent, juce::StringRef tagName);

/** Nesting depth that parsing outside XML accepts. Stored states nest a few dozen levels; juce's
    parser recurses per level, so a hostile document nested far deeper would overflow the stack. */
constexpr int maxXmlDepth = 256;

/** Depth of the deepest element in XML text, found by a cheap scan that never recurses. Comments,
    CDATA, processing instructions, declarations and quoted attribute values are skipped. Answers
    a value above limit as soon as the limit is passed. */
int scanXmlDepth (const juce::String& text, int limit = maxXmlDepth);

/** Parses outside XML text (a state, a preset, a settings file): null when it is not well formed
    or nests deeper than maxDepth. */
std::unique_ptr<juce::XmlElement> parseXmlBounded (const juce::String& text, int maxDepth = maxXmlDepth);

/** As parseXmlBounded, reading juce's XML-in-binary form of a host state chunk. */
std::unique_ptr<juce::XmlElement> parseXmlFromBinaryBounded (const void* data, int sizeInBytes,
                                                             int maxDepth = maxXmlDepth);

/** Bounds text: split at commas, semicolons, blanks, tabs, CR and LF (empty pieces dropped); the
    integer values of the first four pieces are x, y, width and height, missing pieces 0. Values
    outside the int range are clamped. */
juce::Rectangle<int> parseBoundsText (const juce::String& text);

} // namespace pallvenor
