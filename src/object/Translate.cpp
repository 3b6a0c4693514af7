#include "object/Translate.h"

#include "object/DataFolders.h"

namespace pallvenor
{
PALLVENOR_IMPLEMENT_SINGLETON (Translate)

const char* const Translate::defaultSection = "default";
const char* const Translate::tableFileName = "texts.json";

namespace
{
// The table is two levels deep; anything far deeper is not a table, and the framework's JSON
// parser recurses once per level, so a hostile file could otherwise exhaust the stack.
constexpr int maxTableNesting = 32;
constexpr juce::int64 maxTableFileBytes = 8 * 1024 * 1024;

/** Follows the framework's JSON reader: a string opens with either quote and ends at the same
    one, a backslash takes the next character whatever it is. Brackets outside strings nest. */
bool nestingWithin (const juce::String& text, int limit)
{
    int depth = 0;
    juce::juce_wchar quote = 0;
    bool escaped = false;

    for (auto c : text)
    {
        if (quote != 0)
        {
            if (escaped)          escaped = false;
            else if (c == '\\')   escaped = true;
            else if (c == quote)  quote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '{' || c == '[')
        {
            if (++depth > limit)
                return false;
        }
        else if (c == '}' || c == ']')
        {
            --depth;
        }
    }

    return true;
}

// Only plain values are texts: a nested object or array would otherwise show as "Object 0x...".
juce::String textOf (const juce::var& value)
{
    if (value.isObject() || value.isArray() || value.isMethod() || value.isBinaryData())
        return {};

    return value.toString();
}

juce::var propertyOf (const juce::var& object, const juce::String& name)
{
    if (name.isEmpty())
        return {};

    if (auto* o = object.getDynamicObject())
        return o->getProperty (juce::Identifier (name));

    return {};
}
} // namespace

Translate::~Translate()
{
    clearSingletonInstance();
}

const Translate::Placeholders& Translate::noPlaceholders()
{
    static const Placeholders none;
    return none;
}

void Translate::setTable (const juce::var& newTable)
{
    table = newTable;
}

juce::String Translate::lookUp (const juce::String& section, const juce::String& key) const
{
    const auto sectionUsed = section.isEmpty() ? juce::String (defaultSection) : section;
    return textOf (propertyOf (propertyOf (table, sectionUsed), key));
}

juce::String Translate::translate (const juce::String& section, const juce::String& key,
                                   const Placeholders& placeholders) const
{
    if (table.isUndefined())
        return "$" + key + "$";

    auto text = lookUp (section, key);

    if (text.isEmpty())
        return "!! " + section + "." + key + " !!";

    for (Placeholders::Iterator i (placeholders); i.next();)
        text = text.replace ("$" + i.getKey() + "$", i.getValue());

    return text;
}

juce::String Translate::translateNumber (const juce::String& section, int number,
                                         const Placeholders& placeholders) const
{
    auto text = lookUp (section, juce::String (number));

    for (Placeholders::Iterator i (placeholders); i.next();)
        text = text.replace ("$" + i.getKey() + "$", i.getValue());

    return text;
}

juce::String Translate::translateNumber (int number, const Placeholders& placeholders) const
{
    return translateNumber ({}, number, placeholders);
}

juce::File Translate::getTableFile (const juce::String& productName)
{
    return DataFolders::findProductFile (productName, tableFileName);
}

juce::var Translate::readTableFile (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > maxTableFileBytes)
        return {};

    const auto text = file.loadFileAsString();

    if (! nestingWithin (text, maxTableNesting))
        return {};

    return juce::JSON::parse (text);
}

void Translate::loadTableFile (const juce::File& file)
{
    setTable (readTableFile (file));
}
} // namespace pallvenor
