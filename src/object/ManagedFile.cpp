#include "object/ManagedFile.h"

namespace pallvenor
{
ManagedFile::~ManagedFile()
{
    masterReference.clear();
}

void ManagedFile::setPath (const juce::String& path)
{
    // A stored path comes from outside: juce::File takes only absolute paths.
    setFile (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
}

void ManagedFile::setFile (const juce::File& newFile)
{
    if (newFile == file)
        return;

    file = newFile;
    sendChangeMessage();
}
} // namespace pallvenor
