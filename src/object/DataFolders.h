#pragma once

#include "JuceHeader.h"

#include <optional>

namespace pallvenor
{
/** The maker's folders on disk. Every path is worked out at each call and nothing is created,
    so a changed environment (tests, a relocated installation) is seen at once.

    The two roots are the framework's user and machine-wide application-data folders, unless
    PALLVENOR_USER_DATA_DIR or PALLVENOR_COMMON_DATA_DIR name other folders. */
struct DataFolders
{
    /** The user's application-data folder, or PALLVENOR_USER_DATA_DIR when set. */
    static juce::File getUserApplicationDataRoot();

    /** The machine-wide application-data folder, or PALLVENOR_COMMON_DATA_DIR when set. */
    static juce::File getCommonApplicationDataRoot();

    /** The user's folder of the maker: per-user settings and presets. */
    static juce::File getUserDataFolder();

    /** The machine-wide folder of the maker: shared help texts, settings and factory presets. */
    static juce::File getCommonDataFolder();

    /** The machine-wide folder of one product, inside the common data folder. A name that could
        leave that folder is made into a harmless single folder name. */
    static juce::File getProductFolder (const juce::String& productName);

    /** The program's own copy of the maker's machine-wide folder: the folder "Resources" beside
        the running program or plug-in module (or one level up, as in a VST3 bundle's "Contents"),
        or PALLVENOR_FACTORY_DATA_DIR when set. None when there is no such folder. It lets a build
        that was never installed find its help texts, text table and skins. */
    static juce::File getFactoryDataFolder();

    /** The maker's machine-wide folder and then the program's own copy (when there is one): the
        folders searched for shared data, the machine-wide one first. */
    static juce::Array<juce::File> getCommonDataFolders();

    /** The file at relativePath inside the first of getCommonDataFolders that has it; the
        machine-wide path when none has it. relativePath is the program's own, never outside input. */
    static juce::File findCommonFile (const juce::String& relativePath);

    /** The file at relativePath inside the product's folder, searched like findCommonFile. */
    static juce::File findProductFile (const juce::String& productName, const juce::String& relativePath);

    /** The user's folder of frequency lists. */
    static juce::File getFrequencyListFolder();

    /** True when the name can only denote a direct child of a folder: not empty, not "." or "..",
        no path separator, no drive colon, no leading "~" (a home folder) and no control characters. */
    static bool isSafeName (const juce::String& name);

    /** The child of folder with that name, or nothing when the name is not safe (isSafeName).
        Names that come from stored state or files go through here, so they never leave their folder. */
    static std::optional<juce::File> getSafeChild (const juce::File& folder, const juce::String& name);

    /** The maker's folder name inside both roots. */
    static const char* const makerFolderName;
    /** The name of the frequency-list folder inside the user data folder. */
    static const char* const frequencyListFolderName;
};
} // namespace pallvenor
