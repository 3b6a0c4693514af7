// Per-frame cost of the band level detector and of each saturation character, reported
// against a plain copy of the same block measured in the same run.

#include "eq/Saturation.h"
#include "eq/StripComp.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

using namespace pallvenor;

namespace
{
constexpr int blockSize = 512;
constexpr double rate = 96000;

void fillSignal (SSE2Buffer& b)
{
    b.setSize (blockSize);
    for (int i = 0; i < blockSize; ++i)
        b[i] = makePair (0.7 * std::sin (0.031 * i), 0.4 * std::sin (0.017 * i) + 0.05);
}

double copyNsPerFrame = 0;

void finish (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * blockSize);
}

void BM_CopyBaseline (benchmark::State& state)
{
    SSE2Buffer in, out (blockSize);
    fillSignal (in);
    for (auto _ : state)
    {
        std::memcpy (out.getData(), in.getData(), sizeof (pair) * blockSize);
        benchmark::DoNotOptimize (out.getData());
        benchmark::ClobberMemory();
    }
    finish (state);
}

void BM_Detector (benchmark::State& state)
{
    SSE2Buffer in, env (blockSize);
    fillSignal (in);
    StripComp d;
    d.setSampleRate (rate);
    d.setThreshold (-20);
    d.setAttack (0.2);
    for (auto _ : state)
    {
        d.computeEnvelope (in, env);
        benchmark::DoNotOptimize (env.getData());
        benchmark::ClobberMemory();
    }
    finish (state);
}

void BM_Saturation (benchmark::State& state)
{
    SSE2Buffer source, work (blockSize);
    fillSignal (source);
    Saturation s;
    s.setType ((double) state.range (0));
    s.setMix (0.7);
    s.sampleRateChanged (rate);
    for (auto _ : state)
    {
        // Refreshing the input keeps it bounded; this case therefore includes one baseline copy.
        std::memcpy (work.getData(), source.getData(), sizeof (pair) * blockSize);
        s.processOversampled (work);
        benchmark::DoNotOptimize (work.getData());
        benchmark::ClobberMemory();
    }
    finish (state);
}

BENCHMARK (BM_CopyBaseline);
BENCHMARK (BM_Detector);
BENCHMARK (BM_Saturation)->Arg (Saturation::soft)->Arg (Saturation::agressive)->Arg (Saturation::full)->ArgName ("type");

// Prints every case as a multiple of the copy baseline from the same run.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& r : runs)
        {
            if (r.error_occurred || r.iterations == 0)
                continue;
            const double nsPerFrame = r.GetAdjustedCPUTime() / blockSize;
            const auto name = r.benchmark_name();
            if (name.rfind ("BM_CopyBaseline", 0) == 0)
                copyNsPerFrame = nsPerFrame;
            results.push_back ({ name, nsPerFrame });
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf ("\nper-frame cost relative to a plain copy of the block (%d frames, %.0f Hz):\n", blockSize, rate);
        for (const auto& [name, ns] : results)
            std::printf ("  %-32s %8.3f ns/frame  %8.1f x copy\n", name.c_str(), ns,
                         copyNsPerFrame > 0 ? ns / copyNsPerFrame : 0.0);
    }

private:
    std::vector<std::pair<std::string, double>> results;
};
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
