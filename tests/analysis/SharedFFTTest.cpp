/*
 * Checks that the process-wide FFT wrapper is one object which survives the construction and
 * destruction of a separate wrapper.
 */
#include "analysis/SharedFFT.h"

#include <gtest/gtest.h>

using namespace pallvenor;

TEST (SharedFFT, ProcessWideInstanceIsOneAndSeparateWrappersAreOthers)
{
    auto* a = SharedFFT::getInstance();
    auto* b = SharedFFT::getInstance();
    ASSERT_NE (a, nullptr);
    EXPECT_EQ (a, b);

    {
        // The inner scope destroys this wrapper before the last lookup.
        SharedFFT own;
        EXPECT_NE (&own, a);
    }
    EXPECT_EQ (SharedFFT::getInstance(), a) << "deleting another wrapper must not clear the instance";
}
