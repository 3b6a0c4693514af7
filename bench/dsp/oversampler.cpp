// Cost of an up- and down-sampling round trip per base-rate frame, for every factor and filter
// type, as a ratio to copying the same block of pairs in the same run.

#include "BenchSupport.h"
#include "dsp/OverSampling.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>
#include <xmmintrin.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace pallvenor;

namespace
{
constexpr int blockFrames = 512;

// The fixed seed gives every benchmark the same block, uniform in [-1, 1) and independent in the
// two lanes.
void fillNoise (SSE2Buffer& b, int n)
{
    b.setSize (n);
    juce::Random rng (42);
    for (int i = 0; i < n; ++i)
        b[i] = makePair (rng.nextDouble() * 2 - 1, rng.nextDouble() * 2 - 1);
}

// One iteration copies the block twice, into in and on to out, so a ratio of 1 in the final table
// stands for two copies.
void copyBaseline (benchmark::State& state)
{
    SSE2Buffer source, in, out;
    fillNoise (source, blockFrames);
    in.setSize (blockFrames);
    out.setSize (blockFrames);
    for (auto _ : state)
    {
        std::memcpy (static_cast<void*> (in.getData()), source.getData(), sizeof (pair) * blockFrames);
        std::memcpy (static_cast<void*> (out.getData()), in.getData(), sizeof (pair) * blockFrames);
        // Marks the result as used and memory as touched, so the compiler cannot drop the copies
        // as dead stores.
        benchmark::DoNotOptimize (out.getData());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * blockFrames);
}

void roundTrip (benchmark::State& state)
{
    const int type = (int) state.range (0);
    const int stages = (int) state.range (1);
    OverSamplingRenderer r;
    r.prepare();
    r.configure (oversampling::computeSettings (stages, type, oversampling::minRateLowest, 44100.0));

    SSE2Buffer source, in, up, down;
    fillNoise (source, blockFrames);
    in.setSize (blockFrames);
    // Sized for the largest factor before the timed loop, whatever stages this run uses.
    up.setSize (blockFrames * oversampling::maxFactor);
    down.setSize (blockFrames);

    for (auto _ : state)
    {
        in.setSize (blockFrames);
        // This copy is inside the timed loop, so its cost is part of every round trip, even with 0
        // stages.
        std::memcpy (static_cast<void*> (in.getData()), source.getData(), sizeof (pair) * blockFrames);
        r.upsample (in, up);
        r.downsample (up, down);
        benchmark::DoNotOptimize (down.getData());
        benchmark::ClobberMemory();
    }
    // Counts base-rate frames, so the rate stays comparable between factors.
    state.SetItemsProcessed (state.iterations() * blockFrames);
}

/** Prints the usual table, then every run's time per frame as a multiple of the copy's. */
class RatioReporter : public bench::PerIterationReporter
{
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // Calls the inherited member, which hides the benchmark function of the same name. It
        // returns 0 when a command-line filter left the copy out, and the table is then skipped to
        // avoid dividing by zero.
        const double base = copyBaseline ("up + down", blockFrames);
        if (base <= 0)
            return;
        std::printf ("%-12s %8s %8s\n", "factor", "poly", "linear");
        for (int stages = 0; stages <= oversampling::maxStages; ++stages)
        {
            auto trip = [&] (int type) {
                // The name must match what the library builds from the function name and its
                // arguments in order, such as roundTrip/0/3 for type 0 and 3 stages; a name that
                // did not run prints 0.0.
                return ratio ("roundTrip/" + std::to_string (type) + "/" + std::to_string (stages), base);
            };
            std::printf ("%-12s %8.1f %8.1f\n", (std::to_string (1 << stages) + "x").c_str(),
                         trip (oversampling::polyphase), trip (oversampling::linearPhase));
        }
    }
};
} // namespace

// The reporter looks this run up as "copy", and the nanosecond unit is what its heading prints.
BENCHMARK (copyBaseline)->Name ("copy")->Unit (benchmark::kNanosecond);
BENCHMARK (roundTrip)
    ->ArgsProduct ({ { oversampling::polyphase, oversampling::linearPhase }, { 0, 1, 2, 3, 4, 5, 6 } })
    ->Unit (benchmark::kNanosecond);

int main (int argc, char** argv)
{
    // The host frame runs the DSP with flush-to-zero and denormals-are-zero.
    _mm_setcsr (_mm_getcsr() | 0x8040);
    RatioReporter reporter;
    return bench::runBenchmarks (argc, argv, reporter);
}
