#include "common/TestSupport.h"
#include "ui/ModelEditors.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{
juce::JUCEApplicationBase* noApplication() { return nullptr; }
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Never touch the real home or machine folders.
    pallvenor::test::TemporaryDataFolders::installForProcess();

    // JUCE loads the X library at run time and unloads it at shutdown; X's own caches then look
    // like leaks to the leak checker. Held open here, the library stays mapped until the process ends.
    if (auto* x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_NODELETE))
        (void) x11;

    // Makes JUCE install its X error handlers, so windows under a bare Xvfb do not end the process.
    juce::JUCEApplicationBase::createInstance = &noApplication;
    juce::ScopedJuceInitialiser_GUI juce;
    pallvenor::installModelEditors();

    const int result = RUN_ALL_TESTS();
    pallvenor::test::TemporaryDataFolders::removeForProcess();
    return result;
}
