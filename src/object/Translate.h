#pragma once

#include "JuceHeader.h"

#include "object/Singleton.h"

namespace pallvenor
{
/** The process-wide table of user-visible texts (descriptions of parameters and elements).
    Texts are grouped in sections and found by a named key or by a number; "$name$" in a text is
    a placeholder that the caller fills from a map. The product loads the table once at start;
    nothing writes into it afterwards, so lookups take no lock. */
class Translate : public juce::DeletedAtShutdown
{
public:
    using Placeholders = juce::HashMap<juce::String, juce::String>;

    Translate() = default;
    ~Translate() override;

    /** Replaces the table: an object of sections, each an object mapping keys to texts. */
    void setTable (const juce::var& newTable);
    const juce::var& getTable() const noexcept { return table; }

    /** The text of key in section (the default section when section is empty), with its
        placeholders filled. Without a table at all it answers "$key$"; a missing text answers
        "!! section.key !!" with the section as given. */
    juce::String translate (const juce::String& section, const juce::String& key,
                            const Placeholders& placeholders = noPlaceholders()) const;

    /** As translate, keyed by the decimal text of number; a missing text answers the empty string. */
    juce::String translateNumber (const juce::String& section, int number,
                                  const Placeholders& placeholders = noPlaceholders()) const;

    /** translateNumber in the default section. */
    juce::String translateNumber (int number, const Placeholders& placeholders = noPlaceholders()) const;

    /** The table file of a product, inside its machine-wide folder. */
    static juce::File getTableFile (const juce::String& productName);

    /** Parses a table file. A missing, unreadable, oversized, too deeply nested or malformed file
        gives a void var, so named lookups answer their miss text and numbered ones empty texts. */
    static juce::var readTableFile (const juce::File& file);

    /** setTable with the parsed content of the file (see readTableFile). */
    void loadTableFile (const juce::File& file);

    static const Placeholders& noPlaceholders();

    static const char* const defaultSection;
    static const char* const tableFileName;

private:
    juce::String lookUp (const juce::String& section, const juce::String& key) const;

    juce::var table;

    JUCE_DECLARE_NON_COPYABLE (Translate)
    PALLVENOR_DECLARE_SINGLETON (Translate)
};
} // namespace pallvenor
