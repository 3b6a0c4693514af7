// Cost per base-rate frame of a chain element's whole road (pack, up-sample, an empty DSP, dry/wet,
// down-sample, unpack) at 1x, 8x and 64x, as a ratio to a plain copy of the same float buffers
// measured in the same run.

#include "BenchSupport.h"
#include "chain/MultiFXChainElement.h"

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace pallvenor;

namespace
{
constexpr int blockFrames = 512;

void fillNoise (juce::AudioBuffer<float>& b)
{
    juce::Random rng (42);
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (c, i, rng.nextFloat() - 0.5f);
}

void copyBaseline (benchmark::State& state)
{
    juce::AudioBuffer<float> source (2, blockFrames), block (2, blockFrames);
    fillNoise (source);
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            std::memcpy (block.getWritePointer (c), source.getReadPointer (c), sizeof (float) * blockFrames);
        benchmark::DoNotOptimize (block.getWritePointer (0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * blockFrames);
}

void elementRoad (benchmark::State& state)
{
    const int type = (int) state.range (0);
    const int stages = (int) state.range (1);
    const bool withDry = state.range (2) != 0;

    MultiFXChainElement element;
    element.getRealtimeOversampler().setFilterType (type);
    element.getRealtimeOversampler().setRatioExponent (stages);
    element.prepareToPlay (44100.0, blockFrames);
    element.getDryParameter().setValue (withDry ? 0.5 : 0.0);
    element.getWetParameter().setValue (withDry ? 0.5 : 1.0);

    juce::AudioBuffer<float> source (2, blockFrames), block (2, blockFrames);
    fillNoise (source);
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            std::memcpy (block.getWritePointer (c), source.getReadPointer (c), sizeof (float) * blockFrames);
        element.processBlockLocked (block);
        benchmark::DoNotOptimize (block.getWritePointer (0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * blockFrames);
}

/** Prints the usual table, then every run's time per frame as a multiple of the copy's. */
class RatioReporter : public bench::PerIterationReporter
{
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double base = copyBaseline ("element road", blockFrames);
        if (base <= 0)
            return;
        std::printf ("%-8s %10s %10s %14s %14s\n", "factor", "poly", "linear", "poly+dry", "linear+dry");
        for (int stages : { 0, 3, 6 })
        {
            auto road = [&] (int type, int dry) {
                return ratio ("road/" + std::to_string (type) + "/" + std::to_string (stages) + "/" + std::to_string (dry), base);
            };
            std::printf ("%-8s %10.1f %10.1f %14.1f %14.1f\n", (std::to_string (1 << stages) + "x").c_str(),
                         road (oversampling::polyphase, 0), road (oversampling::linearPhase, 0),
                         road (oversampling::polyphase, 1), road (oversampling::linearPhase, 1));
        }
    }
};
} // namespace

BENCHMARK (copyBaseline)->Name ("copy")->Unit (benchmark::kNanosecond);
BENCHMARK (elementRoad)
    ->Name ("road")
    ->ArgsProduct ({ { oversampling::polyphase, oversampling::linearPhase }, { 0, 3, 6 }, { 0, 1 } })
    ->Unit (benchmark::kNanosecond);

int main (int argc, char** argv)
{
    // The host frame runs the DSP with flush-to-zero and denormals-are-zero.
    _mm_setcsr (_mm_getcsr() | 0x8040);
    juce::ScopedJuceInitialiser_GUI juce;
    RatioReporter reporter;
    return bench::runBenchmarks (argc, argv, reporter);
}
