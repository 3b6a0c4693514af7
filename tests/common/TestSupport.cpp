/*
 * Gives tests their own data folders, a message queue run by hand and a checked XML parse. One
 * static File holds the base folder: installForProcess has to fill it before the two roots or
 * clear are used, and removeForProcess deletes it at the end.
 */
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace pallvenor::test
{
namespace
{
juce::File& baseFolder()
{
    static juce::File base;
    return base;
}
} // namespace

void TemporaryDataFolders::installForProcess()
{
    // Each test runs in a process of its own and ctest starts many at once: the folder must be
    // made atomically, or two processes that both found a name free would share (and empty)
    // one folder.
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("pallvenor-test-XXXXXX").getFullPathName().toStdString();

    // mkdtemp writes the chosen name over the six X characters, so pattern has to be a writable
    // string and holds the real path afterwards.
    if (::mkdtemp (pattern.data()) == nullptr)
    {
        std::fprintf (stderr, "cannot make a temporary data folder: %s\n", std::strerror (errno));
        std::abort();
    }

    auto& base = baseFolder();
    base = juce::File (juce::String (pattern.c_str()));
    userRoot().createDirectory();
    commonRoot().createDirectory();
    ::setenv ("PALLVENOR_USER_DATA_DIR", userRoot().getFullPathName().toRawUTF8(), 1);
    ::setenv ("PALLVENOR_COMMON_DATA_DIR", commonRoot().getFullPathName().toRawUTF8(), 1);
}

void TemporaryDataFolders::removeForProcess()
{
    // base is an empty File until the folder has been made, and then there is nothing to delete.
    if (baseFolder() != juce::File())
        baseFolder().deleteRecursively();
}

juce::File TemporaryDataFolders::userRoot()   { return baseFolder().getChildFile ("user"); }
juce::File TemporaryDataFolders::commonRoot() { return baseFolder().getChildFile ("common"); }

void TemporaryDataFolders::clear()
{
    for (auto f : { userRoot(), commonRoot() })
    {
        f.deleteRecursively();
        // Made again under the same path, so the environment variables set at the start stay
        // valid.
        f.createDirectory();
    }
}

bool hasDisplay()
{
    static const bool answered = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    return answered;
}

void pumpMessages (int maxMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) maxMilliseconds;
    // Ends as soon as the queue is empty, often well before the limit. The clock is read only
    // after a message, so a limit of 0 still delivers one, and a slow message can overrun the
    // limit.
    while (juce::dispatchNextMessageOnSystemQueue (true))
        if (juce::Time::getMillisecondCounter() > end)
            break;
}

bool pumpUntil (const std::function<bool()>& condition, int maxMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) maxMilliseconds;
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // limit of 0.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        // An empty queue does not end the wait, as a later message may bring the condition about;
        // the sleep keeps the loop from spinning.
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text)
{
    auto xml = juce::parseXML (text);
    // EXPECT_NE records the failure but does not return, so the caller still receives the null
    // pointer.
    EXPECT_NE (xml, nullptr) << "not well-formed XML: " << text;
    return xml;
}
} // namespace pallvenor::test
