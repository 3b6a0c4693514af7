#pragma once

// Header only: the console host's checks use the same documents.

#include "JuceHeader.h"

#include <vector>

namespace pallvenor::test
{
struct HostileXml
{
    const char* name;
    juce::String text;
};

/** XML texts, each of which hides deep nesting behind a construct that a parser or a scanner in
    front of it might read differently: quotes in declarations, comments, processing instructions
    and CDATA, markup characters in attribute values of either quote, internal subsets, entities
    (self-referring ones too) and unterminated constructs. root names the document element where
    one is written, so that a reader looking for its own root is led past the check for it. */
inline std::vector<HostileXml> hostileXmlDocuments (const juce::String& root, int depth = 1000000)
{
    const auto open = juce::String::repeatedString ("<a>", depth);
    const auto close = juce::String::repeatedString ("</a>", depth);
    const auto r = "<" + root;
    const auto end = "</" + root + ">";

    return {
        { "plain nesting",                 r + ">" + open + close + end },
        { "nesting left open",             r + ">" + open },
        { "doctype with a double quote",   "<!DOCTYPE x \"" + r + ">" + open + close + end },
        { "doctype with a single quote",   "<!DOCTYPE x '" + r + ">" + open + close + end },
        { "doctype subset with '>'",       "<!DOCTYPE x [<!ENTITY e \"]>\">]>" + r + ">" + open + close + end },
        { "doctype subset with comment",   "<!DOCTYPE x [<!-- \" ]> -->]>" + r + ">" + open + close + end },
        { "doctype subset left open",      "<!DOCTYPE x [ <!ELEMENT x ANY>" + r + ">" + open + close + end },
        { "entity of elements",            "<!DOCTYPE x [<!ENTITY e \"<a><a><a>\">]>" + r + ">&e;" + open + close + end },
        { "entity referring to itself",    "<!DOCTYPE x [<!ENTITY e \"x&e;\">]>" + r + " v=\"&e;\">&e;" + open + close + end },
        { "declaration with a quote",      "<?xml version=\"1.0\" x='?>" + r + ">" + open + close + end },
        { "instruction with a quote",      "<?pi \" ?>" + r + "><?pi ' ?>" + open + close + end },
        { "comment with quotes",           "<!-- \" ' -->" + r + "><!-- ' \" -->" + open + close + end },
        { "comment left open",             "<!-- " + r + ">" + open + close + end },
        { "cdata with quotes",             r + "><![CDATA[ \" ' ]]>" + open + close + end },
        { "cdata left open",               r + "><![CDATA[ " + open + close + end },
        { "single quote around double",    r + " v='\"'>" + open + close + end },
        { "double quote around single",    r + " v=\"'\">" + open + close + end },
        { "markup in a value",             r + " v=\"/>\" w='<a>'>" + open + close + end },
        { "quote left open",               r + " v=\"" + open + close + end },
        { "unquoted value",                r + " v=/>" + open + close + end },
        { "escaped quotes",                r + " v=\"&quot;'\" w='&apos;\"'>" + open + close + end },
        { "quotes in text",                r + ">\"'" + open + close + end },
        { "gap after '<'",                 r + ">" + juce::String::repeatedString ("< a>", depth) },
        { "self-closing look-alikes",      r + ">" + juce::String::repeatedString ("<a x=\"/\">", depth) },
        { "declarations inside",           r + "><!DOCTYPE y \">" + open + close + end },
        { "many attributes",               r + juce::String::repeatedString (" a=\"1\"", depth / 2) + "/>" },
    };
}

/** Depth of the deepest element, found without recursing. */
inline int xmlDepthOf (const juce::XmlElement& root)
{
    std::vector<std::pair<const juce::XmlElement*, int>> pending { { &root, 1 } };
    int deepest = 0;

    while (! pending.empty())
    {
        auto [element, depth] = pending.back();
        pending.pop_back();
        deepest = juce::jmax (deepest, depth);

        for (auto* child : element->getChildIterator())
            pending.emplace_back (child, depth + 1);
    }

    return deepest;
}
} // namespace pallvenor::test
