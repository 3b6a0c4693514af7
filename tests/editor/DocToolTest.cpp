#include "services/DocTool.h"

#include <gtest/gtest.h>

namespace pallvenor
{
namespace
{
TEST (DocTool, TitlesAreEmptyWhileNothingIsRegistered)
{
    auto* docs = DocTool::getInstance();
    ASSERT_NE (docs, nullptr);
    EXPECT_EQ (DocTool::getInstance(), docs);

    for (const juce::String key : { "gain", "", "OverSamplingRatio", "a b/c" })
    {
        EXPECT_EQ (docs->getHelpTitle (key), "") << key;
        EXPECT_TRUE (docs->findHelpEntryById (key).isVoid()) << key;
    }
}
} // namespace
} // namespace pallvenor
