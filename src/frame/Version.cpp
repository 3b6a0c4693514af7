#include "frame/Version.h"

// A build may pass its revision and time; otherwise the revision is unknown and the time is the
// moment this file was compiled.
#ifndef PALLVENOR_BUILD_REVISION
 #define PALLVENOR_BUILD_REVISION "unknown"
#endif

namespace pallvenor
{
const char* getVersionText() noexcept
{
    return "2.2";
}

double parseVersionNumber (const juce::String& text)
{
    const auto trimmed = text.trim();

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
#ifdef PALLVENOR_BUILD_TIME_MS
    return (juce::int64) PALLVENOR_BUILD_TIME_MS;
#else
    // __DATE__ is "Mmm dd yyyy", __TIME__ "hh:mm:ss", both local time of the compiling machine
    static const char* const months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    const juce::String date (__DATE__), time (__TIME__);
    int month = 0;

    for (int i = 0; i < 12; ++i)
        if (date.startsWith (months[i]))
            month = i;

    const int day = date.substring (4, 6).trim().getIntValue();
    const int year = date.substring (7).trim().getIntValue();

    return juce::Time (year, month, day, time.substring (0, 2).getIntValue(), time.substring (3, 5).getIntValue(),
                       time.substring (6, 8).getIntValue(), 0, true)
        .toMilliseconds();
#endif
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
    const juce::ScopedLock sl (registrationLock);

    if (getNumKnownFormats() == 0)
        registerBasicFormats();
}

} // namespace pallvenor
