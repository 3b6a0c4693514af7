/*
 * Checks the placeholder text and that the tests' user data folder is a temporary one.
 */
#include "common/TestSupport.h"
#include <gtest/gtest.h>
namespace pallvenor { juce::String placeholder(); }
TEST (Placeholder, DataFoldersAreTemporary)
{
    EXPECT_EQ (pallvenor::placeholder(), "Pallvenor");
    EXPECT_TRUE (juce::SystemStats::getEnvironmentVariable ("PALLVENOR_USER_DATA_DIR", {}).contains ("pallvenor-test-"));
}
