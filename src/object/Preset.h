#pragma once

#include "JuceHeader.h"
#include "object/Object.h"

#include <memory>

namespace pallvenor
{
/** A stored state of one object: an XML element, usually read from or written to a file. */
class Preset : public juce::XmlElement,
               public virtual NamableObject
{
public:
    /** An element "preset" with "type" and "version". */
    Preset (const juce::String& type, double version);

    /** Reads the file at path: the element becomes a copy of its root element and the type its
        "type". A file that is missing, not a regular file, too large or not well-formed leaves an
        element "tmp" without attributes (wasRead() answers false). */
    explicit Preset (const juce::String& path);

    /** Copies of the element only: file and type stay empty. */
    Preset (const Preset& other);
    explicit Preset (const juce::XmlElement& element);

    ~Preset() override;

    /** "presetName" when present, else "name". */
    juce::String getName() const override;
    /** Writes "name". */
    void setName (const juce::String& newName) override;
    bool canBeRenamed() const override { return false; }

    /** Equal content: attributes other than "id" and "refid" equal (numbers compared to nine
        decimals), children equal pairwise in order; the top-level "name" does not count. */
    virtual bool isSameAs (const Preset& other) const;
    bool differsFrom (const Preset& other) const { return ! isSameAs (other); }

    const juce::String& getFilePath() const noexcept { return filePath; }
    void setFilePath (const juce::String& path) { filePath = path; }
    const juce::String& getPresetType() const noexcept { return presetType; }
    void setPresetType (const juce::String& type) { presetType = type; }

    /** True when the preset was built from a path whose file was read. */
    bool wasRead() const noexcept { return readFromFile; }

    /** The comparison rules of isSameAs on two plain elements (nothing removed first). */
    static bool elementsMatch (const juce::XmlElement& a, const juce::XmlElement& b);

    /** Two attribute values compared as isSameAs does. */
    static bool valuesMatch (const juce::String& a, const juce::String& b);

    /** Largest preset file that is read. */
    static constexpr juce::int64 maxFileSize = 64 * 1024 * 1024;

    /** True when file names an existing regular file no larger than maxFileSize: devices, pipes
        and folders are never opened. */
    static bool isReadableFile (const juce::File& file);

    /** The parsed root element of a readable file, or null. With onlyOuterElement just the root's
        tag and attributes are read, from the start of the file. */
    static std::unique_ptr<juce::XmlElement> readFile (const juce::File& file, bool onlyOuterElement = false);

private:
    juce::String filePath;
    juce::String presetType;
    bool readFromFile = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Preset)
};

} // namespace pallvenor
