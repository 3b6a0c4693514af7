#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace pallvenor::bench
{
/** Prints the usual table and keeps every run's time per iteration by name, for a Finalize that
    prints each case as a multiple of a baseline measured in the same run. */
class PerIterationReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                perIteration[run.benchmark_name()] = run.GetAdjustedCPUTime();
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
