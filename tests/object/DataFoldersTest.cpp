#include "object/DataFolders.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace pallvenor
{
namespace
{
using test::TemporaryDataFolders;

/** Restores both environment variables after a test that changes them. */
class DataFoldersEnvironmentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        user = juce::SystemStats::getEnvironmentVariable ("PALLVENOR_USER_DATA_DIR", {});
        common = juce::SystemStats::getEnvironmentVariable ("PALLVENOR_COMMON_DATA_DIR", {});
    }

    void TearDown() override
    {
        ::setenv ("PALLVENOR_USER_DATA_DIR", user.toRawUTF8(), 1);
        ::setenv ("PALLVENOR_COMMON_DATA_DIR", common.toRawUTF8(), 1);
    }

    juce::String user, common;
};

TEST (DataFolders, FollowTheTestRoots)
{
    const auto userRoot = TemporaryDataFolders::userRoot();
    const auto commonRoot = TemporaryDataFolders::commonRoot();

    EXPECT_EQ (DataFolders::getUserApplicationDataRoot(), userRoot);
    EXPECT_EQ (DataFolders::getCommonApplicationDataRoot(), commonRoot);
    EXPECT_EQ (DataFolders::getUserDataFolder(), userRoot.getChildFile ("VEXO"));
    EXPECT_EQ (DataFolders::getCommonDataFolder(), commonRoot.getChildFile ("VEXO"));
    EXPECT_EQ (DataFolders::getProductFolder ("Pallvenor"), commonRoot.getChildFile ("VEXO").getChildFile ("Pallvenor"));
    EXPECT_EQ (DataFolders::getFrequencyListFolder(), userRoot.getChildFile ("VEXO").getChildFile ("frequency lists"));
}

TEST (DataFolders, NeverTouchTheRealHomeOrMachineFolders)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const juce::File opt ("/opt");

    for (const auto& f : { DataFolders::getUserDataFolder(), DataFolders::getCommonDataFolder(),
                           DataFolders::getProductFolder ("Pallvenor"), DataFolders::getFrequencyListFolder() })
    {
        EXPECT_FALSE (f.isAChildOf (opt)) << f.getFullPathName();
        EXPECT_TRUE (f.isAChildOf (TemporaryDataFolders::userRoot()) || f.isAChildOf (TemporaryDataFolders::commonRoot()))
            << f.getFullPathName();
        EXPECT_NE (f.getParentDirectory(), home.getChildFile (".config"));
    }
}

TEST (DataFolders, CreateNothing)
{
    TemporaryDataFolders::clear();
    DataFolders::getUserDataFolder();
    DataFolders::getCommonDataFolder();
    DataFolders::getProductFolder ("Pallvenor");
    DataFolders::getFrequencyListFolder();

    EXPECT_EQ (TemporaryDataFolders::userRoot().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (TemporaryDataFolders::commonRoot().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (DataFoldersEnvironmentTest, ChangedVariablesAreSeenAtOnce)
{
    const auto other = TemporaryDataFolders::commonRoot().getChildFile ("elsewhere");
    ::setenv ("PALLVENOR_USER_DATA_DIR", other.getChildFile ("u").getFullPathName().toRawUTF8(), 1);
    ::setenv ("PALLVENOR_COMMON_DATA_DIR", other.getChildFile ("c").getFullPathName().toRawUTF8(), 1);

    EXPECT_EQ (DataFolders::getUserDataFolder(), other.getChildFile ("u/VEXO"));
    EXPECT_EQ (DataFolders::getFrequencyListFolder(), other.getChildFile ("u/VEXO/frequency lists"));
    EXPECT_EQ (DataFolders::getProductFolder ("Pallvenor"), other.getChildFile ("c/VEXO/Pallvenor"));
}

TEST_F (DataFoldersEnvironmentTest, UnsetOrEmptyVariablesFallBackToTheFrameworkFolders)
{
    // Only paths are compared here; nothing is read or written there.
    ::unsetenv ("PALLVENOR_USER_DATA_DIR");
    ::setenv ("PALLVENOR_COMMON_DATA_DIR", "  ", 1);

    EXPECT_EQ (DataFolders::getUserApplicationDataRoot(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
    EXPECT_EQ (DataFolders::getCommonApplicationDataRoot(),
               juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory));
    EXPECT_EQ (DataFolders::getCommonDataFolder().getFileName(), "VEXO");
}

TEST (DataFolders, SafeNamesStayInsideTheirFolder)
{
    const auto folder = TemporaryDataFolders::commonRoot().getChildFile ("skins");

    struct Case { juce::String name; bool safe; };
    const Case cases[] = {
        { "default",       true },
        { "my skin 2",     true },
        { "a..b",          true },
        { ".hidden",       true },
        { "",              false },
        { ".",             false },
        { "..",            false },
        { "../etc",        false },
        { "a/b",           false },
        { "/etc/passwd",   false },
        { "a\\b",          false },
        { "..\\..\\x",     false },
        { "~",             false },
        { "~root",         false },
        { "C:evil",        false },
        { "line\nbreak",   false },
        { juce::String ("tab\tname"), false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (DataFolders::isSafeName (c.name), c.safe) << "'" << c.name << "'";
        const auto child = DataFolders::getSafeChild (folder, c.name);
        EXPECT_EQ (child.has_value(), c.safe) << "'" << c.name << "'";
        if (child)
        {
            EXPECT_EQ (child->getParentDirectory(), folder) << "'" << c.name << "'";
        }
    }

    EXPECT_FALSE (DataFolders::getSafeChild (juce::File(), "default").has_value());
}

TEST (DataFolders, HostileProductNamesStayInsideTheCommonFolder)
{
    const auto common = DataFolders::getCommonDataFolder();

    for (const juce::String name : { "..", ".", "", "../../etc", "/etc", "~", "~/x", "a/b", "a\\b", "C:x", "ok" })
    {
        const auto folder = DataFolders::getProductFolder (name);
        EXPECT_EQ (folder.getParentDirectory(), common) << "'" << name << "' gave " << folder.getFullPathName();
        EXPECT_NE (folder.getFileName(), "..");
        EXPECT_NE (folder.getFileName(), ".");
    }

    EXPECT_NE (DataFolders::getProductFolder ("a/b"), DataFolders::getProductFolder ("ok"));
}
} // namespace
} // namespace pallvenor

namespace pallvenor
{
namespace
{
TEST (DataFolders, TheProgramsOwnCopyIsFoundBesideItAndTheMachineWideFolderTakesPrecedence)
{
    TemporaryDataFolders::clear();
    ::unsetenv ("PALLVENOR_FACTORY_DATA_DIR");

    // a test binary has no "Resources" folder beside it
    EXPECT_EQ (DataFolders::getFactoryDataFolder(), juce::File());
    EXPECT_EQ (DataFolders::getCommonDataFolders(), juce::Array<juce::File> ({ DataFolders::getCommonDataFolder() }));

    const auto own = TemporaryDataFolders::userRoot().getChildFile ("Resources");
    ::setenv ("PALLVENOR_FACTORY_DATA_DIR", own.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (DataFolders::getCommonDataFolders(), juce::Array<juce::File> ({ DataFolders::getCommonDataFolder(), own }));

    const auto machine = DataFolders::getProductFolder ("Pallvenor");
    const struct
    {
        bool inMachine, inOwn;
        juce::File expected;
    } rows[] = {
        { false, false, machine.getChildFile ("help.txt") },
        { false, true, own.getChildFile ("Pallvenor/help.txt") },
        { true, true, machine.getChildFile ("help.txt") },
        { true, false, machine.getChildFile ("help.txt") },
    };

    for (const auto& row : rows)
    {
        machine.deleteRecursively();
        own.deleteRecursively();

        if (row.inMachine)
        {
            ASSERT_TRUE (machine.getChildFile ("help.txt").create().wasOk());
        }

        if (row.inOwn)
        {
            ASSERT_TRUE (own.getChildFile ("Pallvenor/help.txt").create().wasOk());
        }

        EXPECT_EQ (DataFolders::findProductFile ("Pallvenor", "help.txt"), row.expected) << row.inMachine << row.inOwn;
    }

    ::unsetenv ("PALLVENOR_FACTORY_DATA_DIR");
    TemporaryDataFolders::clear();
}
} // namespace
} // namespace pallvenor
