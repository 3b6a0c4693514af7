/*
 * Turns the build's macros into version, revision and time values, and defines the singleton audio
 * format manager. The version number is parsed from the version text, and the build string is put
 * together from the revision and time getters.
 */
#include "frame/Version.h"

// The build passes the project's version, the source revision and the time it was configured
// (see cmake/PallvenorRevision.cmake); a checkout-less build says "unknown".
#ifndef PALLVENOR_VERSION_STRING
 #error "the build defines PALLVENOR_VERSION_STRING"
#endif
#ifndef PALLVENOR_BUILD_REVISION
 #define PALLVENOR_BUILD_REVISION "unknown"
#endif
#ifndef PALLVENOR_BUILD_TIME_MS
 #define PALLVENOR_BUILD_TIME_MS 0LL
#endif

namespace pallvenor
{
const char* getVersionText() noexcept
{
    return PALLVENOR_VERSION_STRING;
}

double parseVersionNumber (const juce::String& text)
{
    const auto trimmed = text.trim();

    // A second dot shows as differing first and last positions: "1.2.3" gives 1 and 3, so -1.0,
    // while "1.25" passes. The test of the first character turns away ".5" and a lone dot.
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.") || trimmed.indexOfChar ('.') != trimmed.lastIndexOfChar ('.')
        || ! juce::CharacterFunctions::isDigit (trimmed[0]))
        return -1.0;

    return trimmed.getDoubleValue();
}

double getVersionNumber()
{
    return parseVersionNumber (getVersionText());
}

juce::String getBuildRevision()
{
    return PALLVENOR_BUILD_REVISION;
}

juce::int64 getBuildTime()
{
    return (juce::int64) PALLVENOR_BUILD_TIME_MS;
}

juce::String getBuildString()
{
    return getBuildRevision() + " built " + juce::Time (getBuildTime()).formatted ("%A %d. %B %H:%M:%S");
}

//==============================================================================
PALLVENOR_IMPLEMENT_SINGLETON (AudioFormatManagerEx)

AudioFormatManagerEx::~AudioFormatManagerEx()
{
    clearSingletonInstance();
}

void AudioFormatManagerEx::registerBasicFormatsOnce()
{
    // Count and registration share one lock, so a second caller waits and then finds the formats
    // present.
    const juce::ScopedLock sl (registrationLock);

    if (getNumKnownFormats() == 0)
        registerBasicFormats();
}

} // namespace pallvenor
