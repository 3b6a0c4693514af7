#pragma once

#include "JuceHeader.h"

#include <memory>

namespace pallvenor
{
/** The first direct child whose tag equals tagName exactly (juce's getChildByName ignores case). */
juce::XmlElement* findChildExact (const juce::XmlElement& parent, juce::StringRef tagName);

/** Nesting depth that parsing outside XML accepts. Stored states nest a few dozen levels; the
    framework's parser, the XmlElement destructor and the model's readers recurse per level. */
constexpr int maxXmlDepth = 256;

/** Parses outside XML text (a state, a preset, a settings file) without recursing: null when it
    is not well formed or nests deeper than maxDepth. */
std::unique_ptr<juce::XmlElement> parseXmlBounded (const juce::String& text, int maxDepth = maxXmlDepth);

/** Just the root element of outside XML text, with its attributes and without children; null when
    the text does not start with one. */
std::unique_ptr<juce::XmlElement> parseXmlOuterElement (const juce::String& text);

/** As parseXmlBounded, reading juce's XML-in-binary form of a host state chunk. */
std::unique_ptr<juce::XmlElement> parseXmlFromBinaryBounded (const void* data, int sizeInBytes,
                                                             int maxDepth = maxXmlDepth);

/** Bounds text: split at commas, semicolons, blanks, tabs, CR and LF (empty pieces dropped); the
    integer values of the first four pieces are x, y, width and height, missing pieces 0. Values
    outside the int range are clamped. */
juce::Rectangle<int> parseBoundsText (const juce::String& text);

} // namespace pallvenor
