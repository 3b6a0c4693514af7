// Console VST3 host that checks the built plug-in.
// Usage: pallvenor_hostchecks [--plugin=/path/Pallvenor.vst3] [GoogleTest options]
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{
/** Points home and every data folder at a private temporary folder, before the plug-in is loaded. */
juce::File redirectHome()
{
    // checks start as separate processes at the same moment: the process id keeps two of them from
    // choosing the same free name and then sharing (and deleting) one home
    auto root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile ("pallvenor-host-" + juce::String ((int) getpid()) + "-", "", false);
    root.createDirectory();

    const std::pair<const char*, const char*> folders[] {
        { "HOME", "home" },
        { "XDG_CONFIG_HOME", "home/.config" },
        { "XDG_DATA_HOME", "home/.local/share" },
        { "XDG_CACHE_HOME", "home/.cache" },
        { "PALLVENOR_USER_DATA_DIR", "user" },
        { "PALLVENOR_COMMON_DATA_DIR", "common" },
    };

    for (const auto& [variable, folder] : folders)
    {
        const auto dir = root.getChildFile (folder);
        dir.createDirectory();
        setenv (variable, dir.getFullPathName().toRawUTF8(), 1);
    }

    return root;
}

juce::JUCEApplicationBase* noApplication() { return nullptr; }
} // namespace

int main (int argc, char** argv)
{
    std::vector<char*> arguments;

    for (int i = 0; i < argc; ++i)
    {
        const char* prefix = "--plugin=";

        if (std::strncmp (argv[i], prefix, std::strlen (prefix)) == 0)
            pallvenor::host::setPluginBundle (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[i] + std::strlen (prefix))));
        else
            arguments.push_back (argv[i]);
    }

    int count = (int) arguments.size();
    arguments.push_back (nullptr);
    ::testing::InitGoogleTest (&count, arguments.data());

    const auto home = redirectHome();

    // The checks open no window but the editor's. Without a display JUCE (the host's and the plug-in's own copy) would
    // try ":0", where another test's private X server may live for a moment and vanish mid-check.
    if (const char* display = std::getenv ("DISPLAY"); display == nullptr || *display == 0)
        setenv ("DISPLAY", "none", 1);

    // Makes JUCE install its X error handlers, so the editor's window under a bare Xvfb does not
    // end the process.
    juce::JUCEApplicationBase::createInstance = &noApplication;
    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
