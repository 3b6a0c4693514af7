// Per-frame cost of the band level detector and of the saturation characters, at the base rate
// and at 8x oversampling, reported against a plain biquad on the same pairs measured in the same
// run. Costs are per base-rate frame: at 8x a stage works through eight frames for each one.

#include "BenchSupport.h"
#include "eq/Saturation.h"
#include "eq/StripComp.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace pallvenor;

namespace
{
constexpr int blockSize = 512; // base-rate frames per block
constexpr double baseRate = 44100;

void fillSignal (SSE2Buffer& b, int n)
{
    b.setSize (n);
    for (int i = 0; i < n; ++i)
        b[i] = makePair (0.7 * std::sin (0.031 * i), 0.4 * std::sin (0.017 * i) + 0.05);
}

void finish (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * blockSize);
}

/** A peak at 1 kHz, +6 dB, Q 1, direct form I on both lanes at once: what one band costs. */
struct PlainBiquad
{
    pair b0, b1, b2, a1, a2;
    pair x1 {}, x2 {}, y1 {}, y2 {};

    PlainBiquad()
    {
        const double A = std::pow (10.0, 6.0 / 40), w0 = 2 * M_PI * 1000 / baseRate;
        const double alpha = std::sin (w0) / 2, c = std::cos (w0);
        const double a0 = 1 + alpha / A;
        b0 = splat ((1 + alpha * A) / a0);
        b1 = splat (-2 * c / a0);
        b2 = splat ((1 - alpha * A) / a0);
        a1 = splat (-2 * c / a0);
        a2 = splat ((1 - alpha / A) / a0);
    }

    void process (pair* d, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const pair x = d[i];
            const pair y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            d[i] = y;
        }
    }
};

void BM_PlainBiquad (benchmark::State& state)
{
    SSE2Buffer source, work;
    fillSignal (source, blockSize);
    work.setSize (blockSize);
    PlainBiquad f;
    for (auto _ : state)
    {
        std::memcpy (work.getData(), source.getData(), sizeof (pair) * blockSize);
        f.process (work.getData(), blockSize);
        benchmark::DoNotOptimize (work.getData());
        benchmark::ClobberMemory();
    }
    finish (state);
}

void BM_Detector (benchmark::State& state)
{
    const int factor = (int) state.range (0), n = blockSize * factor;
    SSE2Buffer in, env;
    fillSignal (in, n);
    env.setSize (n);
    StripComp d;
    d.setSampleRate (baseRate * factor);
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
    const int type = (int) state.range (0), factor = (int) state.range (1), n = blockSize * factor;
    SSE2Buffer source, work;
    fillSignal (source, n);
    work.setSize (n);
    Saturation s;
    s.setType (type);
    s.setMix (0.7);
    s.sampleRateChanged (baseRate * factor);
    for (auto _ : state)
    {
        // Refreshing the input keeps it bounded, as the baseline does.
        std::memcpy (work.getData(), source.getData(), sizeof (pair) * (size_t) n);
        s.processOversampled (work);
        benchmark::DoNotOptimize (work.getData());
        benchmark::ClobberMemory();
    }
    finish (state);
}

BENCHMARK (BM_PlainBiquad);
BENCHMARK (BM_Detector)->Arg (1)->Arg (8)->ArgName ("factor");
BENCHMARK (BM_Saturation)
    ->Args ({ Saturation::full, 1 })
    ->Args ({ Saturation::full, 8 })
    ->Args ({ Saturation::soft, 1 })
    ->Args ({ Saturation::agressive, 1 })
    ->ArgNames ({ "type", "factor" });

// Prints every case as a multiple of the plain biquad from the same run.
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
            if (name.rfind ("BM_PlainBiquad", 0) == 0)
                biquadNsPerFrame = nsPerFrame;
            results.push_back ({ name, nsPerFrame });
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf ("\ncost per base-rate frame relative to a plain biquad (%d frames at %.0f Hz; "
                     "type 1 soft, 2 agressive, 3 full):\n", blockSize, baseRate);
        for (const auto& [name, ns] : results)
            std::printf ("  %-36s %8.3f ns/frame  %8.2f x biquad\n", name.c_str(), ns,
                         biquadNsPerFrame > 0 ? ns / biquadNsPerFrame : 0.0);
    }

private:
    double biquadNsPerFrame = 0;
    std::vector<std::pair<std::string, double>> results;
};
} // namespace

int main (int argc, char** argv)
{
    RatioReporter reporter;
    return bench::runBenchmarks (argc, argv, reporter);
}
