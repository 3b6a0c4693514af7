#include "object/SafeFileWrite.h"

namespace pallvenor
{
bool replaceFileContent (const juce::File& target, const void* data, size_t numBytes)
{
    if (target == juce::File() || target.isDirectory())
        return false;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return false;

        if (numBytes > 0 && ! out.write (data, numBytes))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    if (temporary.getFile().getSize() != (juce::int64) numBytes)
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}

bool replaceFileWithXml (const juce::File& target, const juce::XmlElement& element)
{
    juce::MemoryOutputStream text;
    element.writeTo (text, juce::XmlElement::TextFormat());
    return replaceFileContent (target, text.getData(), text.getDataSize());
}
} // namespace pallvenor
