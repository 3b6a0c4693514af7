#pragma once

#include "JuceHeader.h"

#include <functional>

namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

namespace pallvenor::test
{
/** Points PALLVENOR_USER_DATA_DIR and PALLVENOR_COMMON_DATA_DIR at fresh temporary folders. */
struct TemporaryDataFolders
{
    static void installForProcess();
    static void removeForProcess();
    static juce::File userRoot();
    static juce::File commonRoot();
    /** Empties both folders, for tests that need a clean slate. */
    static void clear();
};

/** Delivers pending messages on the message queue until none are left (or a time limit passes). */
void pumpMessages (int maxMilliseconds = 200);

/** Pumps messages until the condition holds or the time limit passes; answers the condition. */
bool pumpUntil (const std::function<bool()>& condition, int maxMilliseconds = 2000);

/** True when windows can be opened: an X server answered. Tests of real windows and menus skip
    without one, so a plain ctest outside Xvfb reports skips instead of crashing. */
bool hasDisplay();

/** Parses XML text, failing the current test when it is not well formed. */
std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text);
} // namespace pallvenor::test
