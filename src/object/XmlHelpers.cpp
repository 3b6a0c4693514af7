#include "object/XmlHelpers.h"

#include <cstring>
#include <limits>
#include <utility>
#include <vector>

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
/** Reads XML text into XmlElements without recursion: open elements are kept on a stack of its
    own, so no document can exhaust the call stack, however deep it nests. It reads what juce's
    writer produces (and juce's parser accepts of it), and refuses whatever it cannot read
    exactly rather than guess: deeper nesting than the limit, names juce would not write,
    entities other than the predefined and numeric ones, and any construct left unterminated. */
class BoundedXmlReader
{
public:
    BoundedXmlReader (const juce::String& textToRead, int depthLimit)
        : text (textToRead), p (text.getCharPointer()), maxDepth (depthLimit)
    {
    }

    std::unique_ptr<juce::XmlElement> read (bool onlyOuterElement)
    {
        if (! skipProlog())
            return {};

        if (*p != '<')
            return {};

        ++p;
        auto root = readStartTag();

        if (root == nullptr)
            return {};

        if (onlyOuterElement || root->selfClosed)
            return std::move (root->element);

        std::vector<std::unique_ptr<OpenElement>> open;
        open.push_back (std::move (root));

        while (! open.empty())
        {
            auto& current = *open.back();

            if (p.isEmpty())
                return {};

            if (*p != '<')
            {
                if (! readText (current))
                    return {};

                continue;
            }

            if (p[1] == '/')
            {
                // juce's parser takes any end tag as the end of the open element; so does this
                if (! skipPast ("", '>'))
                    return {};

                auto closed = std::move (open.back());
                open.pop_back();
                closed->attachChildren();

                if (open.empty())
                    return std::move (closed->element);

                open.back()->children.push_back (std::move (closed->element));
                continue;
            }

            if (startsWith ("<!--"))
            {
                if (! skipComment())
                    return {};

                continue;
            }

            if (startsWith ("<?"))
            {
                if (! skipPast ("?>"))
                    return {};

                continue;
            }

            if (startsWith ("<![CDATA["))
            {
                p += 9;
                const auto start = p;

                if (! skipPast ("]]>"))
                    return {};

                current.children.emplace_back (juce::XmlElement::createTextElement (juce::String (start, p - 3)));
                continue;
            }

            if (p[1] == '!')
                return {}; // a declaration inside an element

            if ((int) open.size() >= maxDepth)
                return {};

            ++p;
            auto child = readStartTag();

            if (child == nullptr)
                return {};

            if (child->selfClosed)
                current.children.push_back (std::move (child->element));
            else
                open.push_back (std::move (child));
        }

        return {};
    }

private:
    struct OpenElement
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
        bool selfClosed = false;

        /** Prepending is the framework's one constant-time way to add a child. */
        void attachChildren()
        {
            for (auto i = children.size(); i > 0; --i)
                element->prependChildElement (children[i - 1].release());

            children.clear();
        }
    };

    // an element with more is no stored state, and adding each one searches those before it
    static constexpr int maxAttributes = 256;

    const juce::String text;
    juce::String::CharPointerType p;
    const int maxDepth;

    bool startsWith (const char* prefix) const noexcept
    {
        auto q = p;

        for (; *prefix != 0; ++prefix, ++q)
            if (*q != (juce::juce_wchar) (juce::uint8) *prefix)
                return false;

        return true;
    }

    /** Moves past the terminator (or past the character stop); false when the text ends first. */
    bool skipPast (const char* terminator, juce::juce_wchar stop = 0)
    {
        for (; ! p.isEmpty(); ++p)
        {
            if (stop != 0 ? *p == stop : startsWith (terminator))
            {
                p += stop != 0 ? 1 : (int) std::strlen (terminator);
                return true;
            }
        }

        return false;
    }

    bool skipComment()
    {
        p += 4;
        return skipPast ("-->");
    }

    void skipWhitespace() noexcept { p.incrementToEndOfWhitespace(); }

    /** The XML declaration, comments, processing instructions and one document type declaration,
        up to the root element. */
    bool skipProlog()
    {
        if (*p == 0xfeff)
            ++p;

        bool hadDoctype = false;

        for (;;)
        {
            skipWhitespace();

            if (startsWith ("<!--"))
            {
                if (! skipComment())
                    return false;
            }
            else if (startsWith ("<?"))
            {
                if (! skipPast ("?>"))
                    return false;
            }
            else if (startsWith ("<!DOCTYPE") && ! hadDoctype)
            {
                if (! skipDoctype())
                    return false;

                hadDoctype = true;
            }
            else
            {
                return true;
            }
        }
    }

    /** A document type declaration with its internal subset, whose declarations may hold quoted
        literals, comments and processing instructions; none of it is used. */
    bool skipDoctype()
    {
        p += 9;
        bool inSubset = false;

        while (! p.isEmpty())
        {
            const auto c = *p;

            if (c == '"' || c == '\'')
            {
                ++p;

                if (! skipPast ("", c))
                    return false;
            }
            else if (inSubset && startsWith ("<!--"))
            {
                if (! skipComment())
                    return false;
            }
            else if (inSubset && startsWith ("<?"))
            {
                if (! skipPast ("?>"))
                    return false;
            }
            else if (c == '[' && ! inSubset)
            {
                inSubset = true;
                ++p;
            }
            else if (c == ']' && inSubset)
            {
                inSubset = false;
                ++p;
            }
            else if (c == '>' && ! inSubset)
            {
                ++p;
                return true;
            }
            else
            {
                ++p;
            }
        }

        return false;
    }

    static bool isNameCharacter (juce::juce_wchar c) noexcept
    {
        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
    }

    /** A name as juce's parser delimits it; empty unless juce's writer could have written it. */
    juce::String readName()
    {
        const auto start = p;

        while (isNameCharacter (*p))
            ++p;

        juce::String name (start, p);
        return juce::XmlElement::isValidXmlName (name) ? name : juce::String();
    }

    /** Past the '<': the name, the attributes and "/>" or ">"; null when malformed. */
    std::unique_ptr<OpenElement> readStartTag()
    {
        auto name = readName();

        if (name.isEmpty())
            return {};

        auto result = std::make_unique<OpenElement>();
        result->element = std::make_unique<juce::XmlElement> (name);
        int numAttributes = 0;

        for (;;)
        {
            skipWhitespace();
            const auto c = *p;

            if (c == '/' && p[1] == '>')
            {
                p += 2;
                result->selfClosed = true;
                return result;
            }

            if (c == '>')
            {
                ++p;
                return result;
            }

            auto attributeName = readName();

            if (attributeName.isEmpty() || ++numAttributes > maxAttributes)
                return {};

            skipWhitespace();

            if (*p != '=')
                return {};

            ++p;
            skipWhitespace();
            const auto quote = *p;

            if (quote != '"' && quote != '\'')
                return {};

            ++p;
            juce::String value;

            if (! readUntil (quote, value))
                return {};

            result->element->setAttribute (juce::Identifier (attributeName), value);
        }
    }

    /** An attribute value up to its closing quote, with references replaced. */
    bool readUntil (juce::juce_wchar quote, juce::String& value)
    {
        auto start = p;

        for (;;)
        {
            const auto c = *p;

            if (c == 0)
                return false;

            if (c == quote)
            {
                value.appendCharPointer (start, p);
                ++p;
                return true;
            }

            if (c == '&')
            {
                value.appendCharPointer (start, p);

                if (! readReference (value))
                    return false;

                start = p;
                continue;
            }

            ++p;
        }
    }

    /** At '&': the predefined and numeric references, as juce's parser reads them. */
    bool readReference (juce::String& result)
    {
        ++p;

        static const std::pair<const char*, char> predefined[] = {
            { "amp;", '&' }, { "quot;", '"' }, { "apos;", '\'' }, { "lt;", '<' }, { "gt;", '>' }
        };

        for (auto& [name, character] : predefined)
        {
            const auto length = (int) std::strlen (name);

            if (p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), length) == 0)
            {
                p += length;
                result += character;
                return true;
            }
        }

        if (*p != '#')
            return false;

        ++p;
        const bool hex = (*p == 'x' || *p == 'X');

        if (hex)
            ++p;

        juce::int64 code = 0;
        int digits = 0;

        for (; *p != ';'; ++p)
        {
            const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue (*p)
                                   : (*p >= '0' && *p <= '9' ? (int) (*p - '0') : -1);

            if (digit < 0 || ++digits > (hex ? 8 : 12))
                return false;

            code = code * (hex ? 16 : 10) + digit;
        }

        ++p;

        if (digits == 0)
            return false;

        // a character that cannot stand in text is dropped, as no writer puts one there
        if (code > 0 && code <= 0x10ffff && ! (code >= 0xd800 && code <= 0xdfff))
            result += (juce::juce_wchar) code;

        return true;
    }

    /** Character data up to the next markup other than a comment; kept unless it is blank. Line
        ends become "\n", as juce's parser makes them. */
    bool readText (OpenElement& current)
    {
        juce::String content;
        bool used = false;
        auto start = p;

        for (;;)
        {
            const auto c = *p;

            if (c == 0)
                return false;

            if (c == '<' || c == '&' || c == '\r')
                content.appendCharPointer (start, p);

            if (c == '<')
            {
                if (! startsWith ("<!--"))
                    break;

                if (! skipComment())
                    return false;
            }
            else if (c == '&')
            {
                juce::String character;

                if (! readReference (character))
                    return false;

                content << character;
                used = used || character.containsNonWhitespaceChars();
            }
            else if (c == '\r')
            {
                ++p;

                if (*p != '\n')
                    content << '\n';
            }
            else
            {
                used = used || ! juce::CharacterFunctions::isWhitespace (c);
                ++p;
                continue;
            }

            start = p;
        }

        if (used)
            current.children.emplace_back (juce::XmlElement::createTextElement (content));

        return true;
    }
};
} // namespace

std::unique_ptr<juce::XmlElement> parseXmlBounded (const juce::String& text, int maxDepth)
{
    // a document cut off after its root's start tag is no whole document
    if (text.isEmpty() || ! text.trimEnd().endsWithChar ('>'))
        return {};

    return BoundedXmlReader (text, maxDepth).read (false);
}

std::unique_ptr<juce::XmlElement> parseXmlOuterElement (const juce::String& text)
{
    return BoundedXmlReader (text, 1).read (true);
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
