#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
/** A file path that others can watch and hold weakly (a tap's background image). */
class ManagedFile : public juce::ChangeBroadcaster
{
public:
    ManagedFile() = default;
    ~ManagedFile() override;

    const juce::File& getFile() const noexcept { return file; }
    juce::String getFullPathName() const { return file.getFullPathName(); }

    /** Takes the path when it is absolute (an empty or relative one leaves no file); a change
        message when the file changed. */
    void setPath (const juce::String& path);
    void setFile (const juce::File& newFile);

private:
    juce::File file;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ManagedFile)
    JUCE_DECLARE_NON_COPYABLE (ManagedFile)
};
} // namespace pallvenor
