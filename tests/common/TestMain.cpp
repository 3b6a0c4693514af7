#include "common/TestSupport.h"
#include "ui/ModelEditors.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{
juce::JUCEApplicationBase* noApplication() { return nullptr; }
}

// What the leak checker reports of the system's OpenGL and of the framework's OpenGL attachment
// (a visual list it never frees) is not the project's to mend.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:juce::OpenGLContext::CachedImage::CachedImage\n"
           "leak:libGLX_mesa.so\n"
           "leak:swrast_dri.so\n"
           "leak:libglapi.so\n";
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

    // the same for the OpenGL driver, which the system loads for the editor's OpenGL context
    for (auto* gl : { "libGLX_mesa.so.0", "libglapi.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so" })
        if (auto* library = ::dlopen (gl, RTLD_NOW | RTLD_NODELETE))
            (void) library;

    // Makes JUCE install its X error handlers, so windows under a bare Xvfb do not end the process.
    juce::JUCEApplicationBase::createInstance = &noApplication;
    juce::ScopedJuceInitialiser_GUI juce;
    pallvenor::installModelEditors();

    const int result = RUN_ALL_TESTS();
    pallvenor::test::TemporaryDataFolders::removeForProcess();
    return result;
}
