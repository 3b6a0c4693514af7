#include "object/XmlHelpers.h"

#include <cstring>
#include <limits>

namespace pallvenor
{
juce::XmlElement* findChildExact (const juce::XmlElement& parent, juce::StringRef tagName)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName() == tagName)
            return child;

    return nullptr;
}

//==============================================================================
namespace
{
bool startsWith (const char* p, const char* end, const char* prefix) noexcept
{
    const auto n = std::strlen (prefix);
    return (size_t) (end - p) >= n && std::memcmp (p, prefix, n) == 0;
}

const char* skipPast (const char* p, const char* end, const char* terminator) noexcept
{
    const auto n = std::strlen (terminator);

    for (; (size_t) (end - p) >= n; ++p)
        if (std::memcmp (p, terminator, n) == 0)
            return p + n;

    return end;
}

/** Follows a scan through quoted values, so that markup inside them is passed over. */
struct QuotedValues
{
    char quote = 0;

    /** True where c opens, closes or stands inside a quoted value. */
    bool take (char c) noexcept
    {
        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
            return true;
        }

        if (c == '"' || c == '\'')
        {
            quote = c;
            return true;
        }

        return false;
    }
};

/** Skips a tag body up to and past its closing '>', honouring quoted values; tells whether the
    tag closed itself with "/>". */
const char* skipTag (const char* p, const char* end, bool& selfClosing) noexcept
{
    QuotedValues quoted;
    char lastSignificant = 0;

    for (; p < end; ++p)
    {
        const char c = *p;

        if (quoted.take (c))
        {
            // a quoted value counts as significant, and is never the '/' of "/>"
            lastSignificant = '"';
        }
        else if (c == '>')
        {
            selfClosing = (lastSignificant == '/');
            return p + 1;
        }
        else if (! juce::CharacterFunctions::isWhitespace (c))
        {
            lastSignificant = c;
        }
    }

    selfClosing = true;
    return end;
}

/** A document type declaration may hold an internal subset with its own brackets. */
const char* skipDeclaration (const char* p, const char* end) noexcept
{
    int nesting = 0;
    QuotedValues quoted;

    for (; p < end; ++p)
    {
        const char c = *p;

        if (quoted.take (c))
            continue;

        if (c == '<' || c == '[')
            ++nesting;
        else if (c == ']')
            --nesting;
        else if (c == '>')
        {
            if (--nesting <= 0)
                return p + 1;
        }
    }

    return end;
}
} // namespace

int scanXmlDepth (const juce::String& text, int limit)
{
    const char* p = text.toRawUTF8();
    const char* const end = p + text.getNumBytesAsUTF8();
    int depth = 0, deepest = 0;

    while (p < end)
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (startsWith (p, end, "<!--"))
            p = skipPast (p + 4, end, "-->");
        else if (startsWith (p, end, "<![CDATA["))
            p = skipPast (p + 9, end, "]]>");
        else if (startsWith (p, end, "<?"))
            p = skipPast (p + 2, end, "?>");
        else if (startsWith (p, end, "<!"))
            p = skipDeclaration (p, end);
        else if (startsWith (p, end, "</"))
        {
            depth = juce::jmax (0, depth - 1);
            p = skipPast (p + 2, end, ">");
        }
        else
        {
            bool selfClosing = false;
            p = skipTag (p + 1, end, selfClosing);

            if (! selfClosing)
            {
                deepest = juce::jmax (deepest, ++depth);

                if (deepest > limit)
                    return deepest;
            }
            else
            {
                deepest = juce::jmax (deepest, depth + 1);
            }
        }
    }

    return deepest;
}

std::unique_ptr<juce::XmlElement> parseXmlBounded (const juce::String& text, int maxDepth)
{
    // juce's parser accepts a document cut off inside its root's start tag; a whole one ends with '>'
    if (text.isEmpty() || ! text.trimEnd().endsWithChar ('>') || scanXmlDepth (text, maxDepth) > maxDepth)
        return {};

    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> parseXmlFromBinaryBounded (const void* data, int sizeInBytes, int maxDepth)
{
    // juce's XML-in-binary form: a magic number, the text length, then the UTF-8 text
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto storedLength = (juce::int64) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    // a chunk shorter than its header says was cut off: what is left may still parse, but it is
    // not the state that was saved
    if (storedLength <= 0 || storedLength > (juce::int64) sizeInBytes - 8)
        return {};

    auto text = juce::String::fromUTF8 (static_cast<const char*> (data) + 8, (int) storedLength);
    return parseXmlBounded (text, maxDepth);
}

//==============================================================================
namespace
{
int integerValueOf (const juce::String& piece)
{
    auto p = piece.getCharPointer();

    while (p.isWhitespace())
        ++p;

    bool negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = (*p == '-');
        ++p;
    }

    juce::int64 value = 0;
    constexpr juce::int64 cap = (juce::int64) std::numeric_limits<int>::max() + 1;

    for (; p.isDigit(); ++p)
        value = juce::jmin (cap, value * 10 + (*p - '0'));

    if (negative)
        value = -value;

    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(), value);
}
} // namespace

juce::Rectangle<int> parseBoundsText (const juce::String& text)
{
    juce::StringArray pieces;
    pieces.addTokens (text, ",; \t\r\n", {});
    pieces.removeEmptyStrings (false);

    int values[4] = { 0, 0, 0, 0 };

    for (int i = 0; i < 4 && i < pieces.size(); ++i)
        values[i] = integerValueOf (pieces[i]);

    return { values[0], values[1], values[2], values[3] };
}

} // namespace pallvenor
