/*
 * Works out paths below two roots, each taken from an environment variable or else from JUCE's
 * special locations. Shared files are searched for in the machine-wide folder first, then in the
 * program's own copy. Unsuitable names are treated in two ways: product names are rewritten into
 * one folder name, while getSafeChild() refuses them and returns nothing.
 */
#include "object/DataFolders.h"

namespace pallvenor
{
const char* const DataFolders::makerFolderName = "VEXO";
const char* const DataFolders::frequencyListFolderName = "frequency lists";

namespace
{
juce::File rootFromEnvironment (const char* variable, juce::File::SpecialLocationType fallback)
{
    // Trimming makes a value of nothing but spaces count as unset.
    const auto value = juce::SystemStats::getEnvironmentVariable (variable, {}).trim();

    // getChildFile() returns an absolute path unchanged, so the value may be absolute or relative:
    // "data" with working directory /work gives /work/data.
    if (value.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (value);

    return juce::File::getSpecialLocation (fallback);
}

// Rewrites instead of refusing: "a/b:c" becomes "a_b_c", "~x" becomes "_x" and ".." becomes "_".
// Different names can end up the same, as "a/b" and "a:b" both give "a_b".
juce::String makeSafeName (const juce::String& name)
{
    juce::String result;

    for (auto c : name)
        result += (c < 0x20 || c == '/' || c == '\\' || c == ':') ? juce::juce_wchar ('_') : c;

    // On Unix-like systems JUCE takes a path with a leading "~" as absolute, which would lead out
    // of the parent folder.
    if (result.startsWithChar ('~'))
        result = "_" + result.substring (1);

    if (result.isEmpty() || result == "." || result == "..")
        result = "_";

    return result;
}
} // namespace

juce::File DataFolders::getUserApplicationDataRoot()
{
    return rootFromEnvironment ("PALLVENOR_USER_DATA_DIR", juce::File::userApplicationDataDirectory);
}

juce::File DataFolders::getCommonApplicationDataRoot()
{
    return rootFromEnvironment ("PALLVENOR_COMMON_DATA_DIR", juce::File::commonApplicationDataDirectory);
}

juce::File DataFolders::getUserDataFolder()
{
    return getUserApplicationDataRoot().getChildFile (makerFolderName);
}

juce::File DataFolders::getCommonDataFolder()
{
    return getCommonApplicationDataRoot().getChildFile (makerFolderName);
}

juce::File DataFolders::getProductFolder (const juce::String& productName)
{
    return getCommonDataFolder().getChildFile (makeSafeName (productName));
}

juce::File DataFolders::getFactoryDataFolder()
{
    const auto value = juce::SystemStats::getEnvironmentVariable ("PALLVENOR_FACTORY_DATA_DIR", {}).trim();

    // A folder named by the environment is returned without a look at the disk, whereas the
    // candidates below must be existing directories.
    if (value.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (value);

    // in a plug-in this is the module itself, not the host
    const auto module = juce::File::getSpecialLocation (juce::File::currentExecutableFile);

    // For a module /app/bin/tool this tries /app/bin/Resources and then /app/Resources.
    for (auto folder : { module.getParentDirectory(), module.getParentDirectory().getParentDirectory() })
        if (auto candidate = folder.getChildFile ("Resources"); candidate.isDirectory())
            return candidate;

    return {};
}

juce::Array<juce::File> DataFolders::getCommonDataFolders()
{
    juce::Array<juce::File> folders { getCommonDataFolder() };

    // Leaves out a copy that is absent or is the same folder, so the list has one or two entries.
    // It is never empty, which findCommonFile() relies on when it takes the first.
    if (auto factory = getFactoryDataFolder(); factory != juce::File() && factory != folders.getFirst())
        folders.add (factory);

    return folders;
}

juce::File DataFolders::findCommonFile (const juce::String& relativePath)
{
    const auto folders = getCommonDataFolders();

    // exists() is true for directories as well, so a folder can be looked up the same way.
    for (const auto& folder : folders)
        if (auto file = folder.getChildFile (relativePath); file.exists())
            return file;

    // Nothing was found, so this path did not exist at the time of the search; callers have to
    // check before reading.
    return folders.getFirst().getChildFile (relativePath);
}

juce::File DataFolders::findProductFile (const juce::String& productName, const juce::String& relativePath)
{
    // Only the product name is rewritten; relativePath is passed on as given and may contain
    // subfolders.
    return findCommonFile (makeSafeName (productName) + "/" + relativePath);
}

juce::File DataFolders::getFrequencyListFolder()
{
    return getUserDataFolder().getChildFile (frequencyListFolderName);
}

bool DataFolders::isSafeName (const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == ".." || name.startsWithChar ('~'))
        return false;

    for (auto c : name)
        if (c < 0x20 || c == '/' || c == '\\' || c == ':')
            return false;

    return true;
}

std::optional<juce::File> DataFolders::getSafeChild (const juce::File& folder, const juce::String& name)
{
    // The result says nothing about existence: a fitting name gives a path whether or not there is
    // a file.
    if (folder == juce::File() || ! isSafeName (name))
        return std::nullopt;

    return folder.getChildFile (name);
}
} // namespace pallvenor
