#pragma once

#include "JuceHeader.h"
#include "object/Singleton.h"

namespace pallvenor
{
/** The product's version as text. */
const char* getVersionText() noexcept;

/** The version text read as a number; -1.0 when it does not read as one. */
double getVersionNumber();

/** The text read as a version number; -1.0 when it is not a plain decimal number. */
double parseVersionNumber (const juce::String& text);

/** The source revision the program was built from ("unknown" when the build did not say). */
juce::String getBuildRevision();

/** The build time in milliseconds since 1 January 1970 UTC. */
juce::int64 getBuildTime();

/** The revision, " built ", and the build time in local time, as the about panel shows it. */
juce::String getBuildString();

//==============================================================================
/** The one audio format manager of the process; it owns the formats registered in it. */
class AudioFormatManagerEx : public juce::AudioFormatManager,
                             public juce::DeletedAtShutdown
{
public:
    AudioFormatManagerEx() = default;
    ~AudioFormatManagerEx() override;

    /** Registers the framework's basic formats unless formats are registered already. Safe to call
        from several threads at once: the formats are registered exactly once. */
    void registerBasicFormatsOnce();

    PALLVENOR_DECLARE_SINGLETON (AudioFormatManagerEx)

private:
    juce::CriticalSection registrationLock;
};

} // namespace pallvenor
