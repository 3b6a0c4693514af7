// The whole equaliser as the plug-in runs it (frame, product and EQ element: pack, up-sample, scene,
// dry/wet, down-sample, unpack) on 48 kHz stereo, for 8 and 24 peak bands, minimum and linear phase,
// at 1x and 4x oversampling. Each case reports the processing time as a fraction of real time and as
// a multiple of a bare cascade of the same number of biquads measured in the same run. Times are the
// process's CPU time, so the linear-phase filters' worker threads count too.

#include "BenchSupport.h"
#include "eq/EQScenes.h"
#include "frame/PluginFrame.h"
#include "frame/Product.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace pallvenor;

namespace
{
constexpr int blockSize = 512;
constexpr double rate = 48000.0;
constexpr double blockSeconds = blockSize / rate;

/** Peak bands spread evenly on a logarithmic axis from 40 Hz to 16 kHz, cutting and boosting in turn. */
double bandFrequency (int i, int bands) { return 40.0 * std::pow (400.0, (i + 0.5) / bands); }
double bandGainDb (int i) { return i % 2 == 0 ? 4.5 : -4.5; }

void countRealTime (benchmark::State& state)
{
    // CPU seconds per second of audio
    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSeconds,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
}

void BM_BareBiquads (benchmark::State& state)
{
    const int bands = (int) state.range (0);
    SSE2Buffer in, io;
    bench::fillNoise (in, blockSize);
    io.setSize (blockSize);
    std::vector<BiquadCoefficients> coefficients ((size_t) bands);
    SSE2Buffer memory (bands * 4);

    for (int i = 0; i < bands; ++i)
        coefficients[(size_t) i] = biquad::design (bandtype::peak, 6.283185307179586 * bandFrequency (i, bands) / rate,
                                                   std::pow (10.0, bandGainDb (i) / 40.0), 1.0);

    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
            io[i] = in[i];

        for (int b = 0; b < bands; ++b)
            processDirectFormI (coefficients[(size_t) b], io.getData(), blockSize, memory.getData() + 4 * b);

        benchmark::DoNotOptimize (io.getData());
        benchmark::ClobberMemory();
    }

    countRealTime (state);
}

/** The plug-in's processor with its product, whose root equaliser holds the bands. */
struct Plugin
{
    std::unique_ptr<MultiFxFrame> frame = std::make_unique<MultiFxFrame>();
    EQScenes* eq = nullptr;

    Plugin (int bands, bool linearPhase, int oversamplingExponent)
    {
        auto* product = new ModulatableMultiFxProduct (*frame, new EQScenes::Factory());
        eq = dynamic_cast<EQScenes*> (&product->getRoot());

        if (eq == nullptr)
            return;

        auto& scene = eq->getScene();

        for (int i = 0; i < bands; ++i)
        {
            // an element that is no band's stored form, so that no type menu opens
            const juce::XmlElement noMenu ("new");
            auto* b = scene.createItem (&noMenu);
            b->moveToList (&scene, -1, nullptr);
            b->updateDetectorBand (false);

            if (auto v = b->getFrequencyParameter().getValueForFrequency (bandFrequency (i, bands)))
                b->setFrequencyValue (*v);

            b->setGainValue (bandGainDb (i) / scene.getLevelRange());
            b->getLinearPhaseParameter().setValue (linearPhase ? 1.0 : 0.0);
        }

        eq->getRealtimeOversampler().setRatioExponent (oversamplingExponent);
        frame->prepareToPlay (rate, blockSize);

        const int channels = juce::jmax (frame->getTotalNumInputChannels(), frame->getTotalNumOutputChannels());
        source.setSize (channels, blockSize);
        block.setSize (channels, blockSize);
        source.clear();
        juce::Random random (42);

        for (int c = 0; c < 2 && c < channels; ++c)
            for (int i = 0; i < blockSize; ++i)
                source.setSample (c, i, 0.5f * (random.nextFloat() - 0.5f));
    }

    ~Plugin() { frame->releaseResources(); }

    /** One block of noise through the processor, as the host calls it. */
    void run()
    {
        block.makeCopyOf (source, true);
        frame->processBlock (block, midi);
    }

    /** The bands glide onto their targets. */
    void preRoll()
    {
        for (int i = 0; i < (int) (2 * rate / blockSize); ++i)
            run();
    }

    juce::AudioBuffer<float> source, block;
    juce::MidiBuffer midi;
};

/** One plug-in per case, made on first use and kept for the repeated runs of that case: preparing
    many linear-phase bands is slow, and it is not what is measured. */
std::map<std::tuple<int, bool, int>, std::unique_ptr<Plugin>>& plugins()
{
    static std::map<std::tuple<int, bool, int>, std::unique_ptr<Plugin>> made;
    return made;
}

Plugin& pluginFor (int bands, bool linearPhase, int exponent)
{
    auto& plugin = plugins()[{ bands, linearPhase, exponent }];

    if (plugin == nullptr)
    {
        plugin = std::make_unique<Plugin> (bands, linearPhase, exponent);
        plugin->preRoll();
    }

    return *plugin;
}

void BM_Element (benchmark::State& state)
{
    auto& plugin = pluginFor ((int) state.range (0), state.range (1) != 0, (int) state.range (2));

    if (plugin.eq == nullptr)
    {
        state.SkipWithError ("the product's root is no equaliser");
        return;
    }

    for (auto _ : state)
    {
        plugin.run();
        benchmark::DoNotOptimize (plugin.block.getWritePointer (0));
        benchmark::ClobberMemory();
    }

    countRealTime (state);
}

BENCHMARK (BM_BareBiquads)->Arg (8)->Arg (24)->MeasureProcessCPUTime();
BENCHMARK (BM_Element)->ArgsProduct ({ { 8, 24 }, { 0, 1 }, { 0, 2 } })->MeasureProcessCPUTime();

class ElementRatios : public bench::PerIterationReporter
{
    // what the library appends to the names of runs that measure the whole process's CPU time
    static constexpr const char* suffix = "/process_time";

public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf ("\nwhole element, 48 kHz stereo, %d-frame blocks: CPU time as a fraction of real time, and as a\n"
                     "multiple of as many bare biquads at the base rate\n", blockSize);
        std::printf ("%-6s %-9s %-5s %12s %10s\n", "bands", "phase", "ratio", "real time", "x biquads");

        for (int bands : { 8, 24 })
        {
            const double base = timeOf ("BM_BareBiquads/" + std::to_string (bands) + suffix);

            for (int linear : { 0, 1 })
                for (int exponent : { 0, 2 })
                {
                    const auto name = "BM_Element/" + std::to_string (bands) + "/" + std::to_string (linear) + "/"
                                      + std::to_string (exponent) + suffix;
                    const double t = timeOf (name);

                    if (t <= 0 || base <= 0)
                        continue;

                    std::printf ("%-6d %-9s %-5s %12.5f %10.1f\n", bands, linear != 0 ? "linear" : "minimum",
                                 (std::to_string (1 << exponent) + "x").c_str(), t * 1.0e-9 / blockSeconds, t / base);
                }

            if (base > 0)
                std::printf ("%-6d %-9s %-5s %12.5f %10.1f\n", bands, "biquads", "1x", base * 1.0e-9 / blockSeconds, 1.0);
        }
    }
};

/** The product reads the user's default state when it starts: a private folder keeps the figures
    from depending on what this machine's user saved. */
juce::File privateDataFolders()
{
    auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("pallvenor-bench-" + juce::String ((int) getpid()) + "-", "", false);
    root.getChildFile ("user").createDirectory();
    root.getChildFile ("common").createDirectory();
    setenv ("PALLVENOR_USER_DATA_DIR", root.getChildFile ("user").getFullPathName().toRawUTF8(), 1);
    setenv ("PALLVENOR_COMMON_DATA_DIR", root.getChildFile ("common").getFullPathName().toRawUTF8(), 1);
    return root;
}
} // namespace

int main (int argc, char** argv)
{
    // The host frame runs the DSP with flush-to-zero and denormals-are-zero.
    _mm_setcsr (_mm_getcsr() | 0x8040);
    const auto folders = privateDataFolders();
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ElementRatios reporter;
        result = bench::runBenchmarks (argc, argv, reporter);
        plugins().clear();
    }
    folders.deleteRecursively();
    return result;
}
