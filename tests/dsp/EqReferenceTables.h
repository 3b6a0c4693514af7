/*
 * Loads comma-separated reference numbers for the filter tests and compares doubles with a
 * relative and an absolute tolerance. ReferenceTable::load fills probes and rows in one pass, and
 * tests pass the values read to isClose.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pallvenor::test
{
/** A committed reference table: "# probes ..." names the probe frequencies (fractions of the rate),
    other lines starting with '#' are comments, the rest are comma-separated numbers. */
struct ReferenceTable
{
    std::vector<double> probes;
    std::vector<std::vector<double>> rows;

    static ReferenceTable load (const std::string& name)
    {
        ReferenceTable t;
        // A file that can't be opened records a failure but still returns an empty table, so
        // callers check the row count.
        std::ifstream in (std::string (PALLVENOR_TEST_DATA_DIR) + "/eq/" + name);
        EXPECT_TRUE (in.good()) << "missing reference table " << name;
        std::string line;
        while (std::getline (in, line))
        {
            // rfind with position 0 tests whether the line starts with the text; it comes before
            // the general '#' check, which would swallow the line.
            if (line.rfind ("# probes", 0) == 0)
            {
                std::istringstream s (line.substr (8));
                for (double v; s >> v;)
                    t.probes.push_back (v);
                continue;
            }
            if (line.empty() || line[0] == '#')
                continue;
            std::vector<double> row;
            std::istringstream s (line);
            for (std::string cell; std::getline (s, cell, ',');)
                row.push_back (cell == "nan" ? std::nan ("") : std::stod (cell));
            t.rows.push_back (std::move (row));
        }
        return t;
    }
};

/** |actual - expected| <= abs + rel * |expected|. */
inline ::testing::AssertionResult isClose (double actual, double expected, double rel, double abs)
{
    // A NaN on either side makes the comparison false, so it fails.
    if (std::abs (actual - expected) <= abs + rel * std::abs (expected))
        return ::testing::AssertionSuccess();
    std::ostringstream s;
    s.precision (17);
    s << actual << " differs from " << expected << " by " << (actual - expected);
    return ::testing::AssertionFailure() << s.str();
}
} // namespace pallvenor::test
