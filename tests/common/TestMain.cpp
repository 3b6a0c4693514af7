#include "common/TestSupport.h"
#include "ui/ModelEditors.h"

#include <gtest/gtest.h>

namespace
{
juce::JUCEApplicationBase* noApplication() { return nullptr; }
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Never touch the real home or machine folders.
    pallvenor::test::TemporaryDataFolders::installForProcess();

    // Makes JUCE install its X error handlers, so windows under a bare Xvfb do not end the process.
    juce::JUCEApplicationBase::createInstance = &noApplication;
    juce::ScopedJuceInitialiser_GUI juce;
    pallvenor::installModelEditors();

    const int result = RUN_ALL_TESTS();
    pallvenor::test::TemporaryDataFolders::removeForProcess();
    return result;
}
