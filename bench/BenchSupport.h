#pragma once

#include "dsp/SSE2Buffer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace pallvenor::bench
{
/** n frames of the same reproducible uniform noise in both lanes, for every pair benchmark. */
inline void fillNoise (SSE2Buffer& b, int n)
{
    b.setSize (n);
    unsigned s = 12345u;
    for (int i = 0; i < n; ++i)
    {
        s = s * 1664525u + 1013904223u;
        const double l = (double) (s >> 8) / 16777216.0 - 0.5;
        s = s * 1664525u + 1013904223u;
        const double r = (double) (s >> 8) / 16777216.0 - 0.5;
        b[i] = makePair (l, r);
    }
}

/** Prints the usual table and keeps every run's time per iteration by name (the least of its
    repetitions, the one other processes disturbed least), for a Finalize that prints each case as
    a multiple of a baseline measured in the same run. */
class PerIterationReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
            {
                const double t = run.GetAdjustedCPUTime();
                auto [it, fresh] = perIteration.emplace (run.benchmark_name(), t);
                if (! fresh && t < it->second)
                    it->second = t;
            }
    }

protected:
    /** The named run's time per iteration, 0 where it did not run. */
    double timeOf (const std::string& name) const
    {
        const auto it = perIteration.find (name);
        return it == perIteration.end() ? 0.0 : it->second;
    }

    /** The time of the run named "copy", after a heading that names what is measured against it;
        0, and no heading, where it did not run. */
    double copyBaseline (const char* measured, int framesPerIteration) const
    {
        const double base = timeOf ("copy");
        if (base > 0)
            std::printf ("\n%s per base-rate frame, as a multiple of a plain copy (%.2f ns per frame):\n", measured,
                         base / framesPerIteration);
        return base;
    }

    /** The named run's time as a multiple of base, 0 where it did not run. */
    double ratio (const std::string& name, double base) const
    {
        return timeOf (name) / base;
    }

private:
    std::map<std::string, double> perIteration;
};

/** Runs the benchmarks the command line selects, reporting through reporter. */
inline int runBenchmarks (int argc, char** argv, benchmark::BenchmarkReporter& reporter)
{
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
} // namespace pallvenor::bench
