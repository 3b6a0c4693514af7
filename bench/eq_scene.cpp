// Per-frame cost of a scene of 1, 8 and 24 minimum-phase peak bands, settled and while every band
// glides, as a multiple of the same number of bare biquads (direct form I over pairs with fixed
// coefficients) measured in the same run. Also the cost of preparing a scene of 1, 8 and 24
// linear-phase bands for a new rate, per band, as a multiple of preparing one such band.

#include "BenchSupport.h"
#include "eq/EQScene.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace pallvenor;

namespace
{
constexpr int blockSize = 512;
constexpr double rate = 48000.0;

using bench::fillNoise;

// The bands are spread evenly over the 0 to 1 frequency range, each in the middle of its share: 8
// bands sit at 0.0625, 0.1875 and so on up to 0.9375. Gains alternate between 0.3 and -0.3.
std::unique_ptr<EQScene> makeScene (int bands, bool linear = false)
{
    auto scene = std::make_unique<EQScene>();
    for (int i = 0; i < bands; ++i)
    {
        // An element that is no band's stored form, so that no type menu opens.
        const juce::XmlElement noMenu ("new");
        auto* b = scene->createItem (&noMenu);
        b->moveToList (scene.get(), -1, nullptr);
        b->updateDetectorBand (false);
        b->setFrequencyValue ((i + 0.5) / bands);
        b->setGainValue (i % 2 == 0 ? 0.3 : -0.3);
        if (linear)
            b->getLinearPhaseParameter().setValue (1.0);
    }
    // Preparing comes last, when all bands and their linear-phase settings are in place.
    // BM_PrepareLinearPhase counts on the scene leaving here prepared at the base rate.
    scene->prepareToPlay (rate, blockSize);
    return scene;
}

void BM_BareBiquads (benchmark::State& state)
{
    const int bands = (int) state.range (0);
    SSE2Buffer in, io;
    fillNoise (in, blockSize);
    io.setSize (blockSize);
    std::vector<BiquadCoefficients> coefficients ((size_t) bands);
    SSE2Buffer memory (bands * 4);
    for (int i = 0; i < bands; ++i)
    {
        // Centre frequencies run logarithmically between 100 Hz and 10 kHz. A single band has the
        // exponent 0.5, which gives 1000 Hz and a w0 of about 0.131 radians per sample.
        const double w0 = 6.283185307179586 * 100.0 * std::pow (100.0, (i + 0.5) / bands) / rate;
        coefficients[(size_t) i] = biquad::design (bandtype::peak, w0, std::pow (10.0, 4.5 / 40.0), 1.0);
    }

    for (auto _ : state)
    {
        // Filtering works in place, so every iteration starts from the same noise again instead of
        // the last output. runScene times the same copy, which keeps the two sides comparable.
        for (int i = 0; i < blockSize; ++i)
            io[i] = in[i];
        for (int b = 0; b < bands; ++b)
            processDirectFormI (coefficients[(size_t) b], io.getData(), blockSize, memory.getData() + 4 * b);
        benchmark::DoNotOptimize (io.getData());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
}

void runScene (benchmark::State& state, bool gliding)
{
    const int bands = (int) state.range (0);
    auto scene = makeScene (bands);
    SSE2Buffer in, io;
    fillNoise (in, blockSize);
    io.setSize (blockSize);
    bool up = false;

    for (auto _ : state)
    {
        if (gliding)
        {
            // Targets that alternate every block keep every band gliding.
            state.PauseTiming();
            // The gains are written with the clock stopped, so only the copy and the processing
            // count. The first block already moves every band, from 0.3 or -0.3 to 0.5.
            up = ! up;
            for (auto* b : scene->getTypedItems())
                b->setGainValue (up ? 0.5 : -0.5);
            state.ResumeTiming();
        }
        for (int i = 0; i < blockSize; ++i)
            io[i] = in[i];
        scene->process (io);
        benchmark::DoNotOptimize (io.getData());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
}

void BM_SceneSettled (benchmark::State& state) { runScene (state, false); }
void BM_SceneGliding (benchmark::State& state) { runScene (state, true); }

void BM_PrepareLinearPhase (benchmark::State& state)
{
    const int bands = (int) state.range (0);
    auto scene = makeScene (bands, true);
    bool doubled = false;

    for (auto _ : state)
    {
        // The scene arrives prepared at 48 kHz, so the passes go 96, 48, 96 kHz and so on: none
        // prepares for the rate it already has. The reported time is a mean over both rates.
        doubled = ! doubled;
        scene->prepareToPlay (doubled ? 2.0 * rate : rate, blockSize);
    }
    state.SetItemsProcessed ((int64_t) state.iterations() * bands);
}

BENCHMARK (BM_BareBiquads)->Arg (1)->Arg (8)->Arg (24);
BENCHMARK (BM_SceneSettled)->Arg (1)->Arg (8)->Arg (24);
BENCHMARK (BM_SceneGliding)->Arg (1)->Arg (8)->Arg (24);
BENCHMARK (BM_PrepareLinearPhase)->Arg (1)->Arg (8)->Arg (24)->Unit (benchmark::kMillisecond);

// Looks the times up by benchmark name and argument, so a renamed benchmark or a changed band
// count has to be changed here too.
class SceneRatios : public bench::PerIterationReporter
{
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf ("\nscene / bare biquads, per frame (%d-frame blocks)\n", blockSize);
        for (int n : { 1, 8, 24 })
        {
            const auto arg = "/" + std::to_string (n);
            const double base = timeOf ("BM_BareBiquads" + arg);
            if (base <= 0)
                continue;
            std::printf ("  %2d bands: settled %.2f x, all gliding %.2f x\n", n,
                         ratio ("BM_SceneSettled" + arg, base), ratio ("BM_SceneGliding" + arg, base));
        }

        std::printf ("\nlinear-phase prepare per band / one band's prepare\n");
        const double one = timeOf ("BM_PrepareLinearPhase/1");
        if (one > 0)
            for (int n : { 8, 24 })
                std::printf ("  %2d bands: %.2f x\n", n, ratio ("BM_PrepareLinearPhase/" + std::to_string (n), one) / n);
    }
};
} // namespace

// The control register belongs to the thread, so it is set on the one that runs the benchmarks,
// before any of them starts.
int main (int argc, char** argv)
{
    // The host frame runs the DSP with flush-to-zero and denormals-are-zero.
    _mm_setcsr (_mm_getcsr() | 0x8040);
    juce::ScopedJuceInitialiser_GUI juce;
    SceneRatios reporter;
    return bench::runBenchmarks (argc, argv, reporter);
}
