#include "common/TestSupport.h"

#include "frame/Version.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>
#include <vector>

using namespace pallvenor;

TEST (VersionTest, VersionNumberReadsTheVersionText)
{
    EXPECT_STREQ (getVersionText(), "2.2");
    EXPECT_DOUBLE_EQ (getVersionNumber(), 2.2);
    // the product stores its version in single precision; widened, it is still about 2.2
    EXPECT_NEAR ((double) (float) getVersionNumber(), 2.2, 1.0e-6);

    struct Case { const char* text; double expected; };
    const Case cases[] = { { "2.2", 2.2 }, { " 10 ", 10.0 }, { "", -1.0 }, { "2.2.1", -1.0 },
                           { "v2", -1.0 }, { "-2", -1.0 }, { ".5", -1.0 }, { "2.2beta", -1.0 } };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (parseVersionNumber (c.text), c.expected) << c.text;
}

TEST (VersionTest, BuildStringNamesRevisionAndLocalBuildTime)
{
    const auto text = getBuildString().toStdString();
    const std::regex form (R"(^\S+ built (Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday) \d{2}\. )"
                           R"((January|February|March|April|May|June|July|August|September|October|November|December) )"
                           R"(\d{2}:\d{2}:\d{2}$)");
    EXPECT_TRUE (std::regex_match (text, form)) << text;
    EXPECT_TRUE (getBuildString().startsWith (getBuildRevision() + " built "));

    // built in the past, and not before this project existed
    EXPECT_LE (getBuildTime(), juce::Time::currentTimeMillis() + 24 * 3600 * 1000);
    EXPECT_GT (getBuildTime(), juce::Time (2020, 0, 1, 0, 0).toMilliseconds());
}

TEST (VersionTest, FormatsAreRegisteredOnceHoweverManyFramesAsk)
{
    juce::AudioFormatManager reference;
    reference.registerBasicFormats();
    ASSERT_GT (reference.getNumKnownFormats(), 0);

    // frames may be made on several host threads at once
    std::atomic<int> nulls { 0 };
    std::vector<std::thread> threads;

    for (int i = 0; i < 8; ++i)
        threads.emplace_back ([&nulls]
        {
            auto* manager = AudioFormatManagerEx::getInstance();

            if (manager == nullptr)
                ++nulls;
            else
                manager->registerBasicFormatsOnce();
        });

    for (auto& t : threads)
        t.join();

    EXPECT_EQ (nulls.load(), 0);
    auto* manager = AudioFormatManagerEx::getInstance();
    ASSERT_NE (manager, nullptr);
    EXPECT_EQ (manager, AudioFormatManagerEx::getInstance());
    EXPECT_EQ (manager->getNumKnownFormats(), reference.getNumKnownFormats());

    manager->registerBasicFormatsOnce();
    EXPECT_EQ (manager->getNumKnownFormats(), reference.getNumKnownFormats());
    EXPECT_NE (manager->findFormatForFileExtension ("wav"), nullptr);
}
