// The whole equaliser as the plug-in runs it (frame, product, EQ element, scene, bands: pack,
// up-sample, scene, dry/wet, down-sample, unpack) on 48 kHz stereo. Every case is reported as a
// multiple of a baseline measured in the same run:
//   - no bands against a copy through an empty chain element (the same pack, dry/wet and unpack)
//     and against a plain copy of the channels, also with the host's side-chain bus on;
//   - settled and gliding peak bands against a bare direct-form-I cascade of as many biquads over
//     the same pairs, whole element and the bands' own share (element minus the empty element);
//   - dynamic bands (band-pass detector) against as many static bands;
//   - 4x oversampling against 1x, for both filter types, with the filters' and the bands' shares
//     apart (the bands run on four times the frames: that alone sets a floor);
//   - linear-phase bands against minimum-phase bands, on the audio thread alone and for the whole
//     process (the linear-phase filters' worker threads count there).

#include "BenchSupport.h"
#include "chain/MultiFXChainElement.h"
#include "eq/EQScenes.h"
#include "frame/PluginFrame.h"
#include "frame/Product.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace pallvenor;

namespace
{
constexpr double rate = 48000.0;

/** What the bands of a case do. */
enum class Bands
{
    settled,
    gliding,          // the gain moves, as while the user drags it
    dynamic,
    linearPhase,
    glidingFrequency  // the frequency moves: every frame is redesigned from a new sine and cosine
};

/** Peak bands spread evenly on a logarithmic axis from 40 Hz to 16 kHz, cutting and boosting in turn. */
double bandFrequency (int i, int bands) { return 40.0 * std::pow (400.0, (i + 0.5) / bands); }
double bandGainDb (int i) { return i % 2 == 0 ? 4.5 : -4.5; }

void fillNoise (juce::AudioBuffer<float>& b)
{
    juce::Random random (42);
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (c, i, c < 2 ? 0.5f * (random.nextFloat() - 0.5f) : 0.0f);
}

void countFrames (benchmark::State& state, int blockSize)
{
    state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
}

/** The baseline of the bands: the same biquads, each in its own direct-form-I loop over the block,
    with fixed coefficients and no checks. */
void BM_BareBiquads (benchmark::State& state)
{
    const int bands = (int) state.range (0);
    const int blockSize = (int) state.range (1);
    SSE2Buffer in, io;
    bench::fillNoise (in, blockSize);
    io.setSize (blockSize);
    std::vector<BiquadPairCoefficients> coefficients;
    std::vector<BiquadState> memory ((size_t) bands);

    for (int i = 0; i < bands; ++i)
        coefficients.emplace_back (biquad::design (bandtype::peak, 6.283185307179586 * bandFrequency (i, bands) / rate,
                                                   std::pow (10.0, bandGainDb (i) / 40.0), 1.0));

    for (auto _ : state)
    {
        std::copy (in.getData(), in.getData() + blockSize, io.getData());

        for (int b = 0; b < bands; ++b)
            memory[(size_t) b].process<false> (coefficients[(size_t) b], io.getData(), blockSize);

        benchmark::DoNotOptimize (io.getData());
        benchmark::ClobberMemory();
    }

    countFrames (state, blockSize);
}

/** The host's two channels copied, nothing else. */
void BM_Copy (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    juce::AudioBuffer<float> source (2, blockSize), block (2, blockSize);
    fillNoise (source);

    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            std::memcpy (block.getWritePointer (c), source.getReadPointer (c), sizeof (float) * (size_t) blockSize);
        benchmark::DoNotOptimize (block.getWritePointer (0));
        benchmark::ClobberMemory();
    }

    countFrames (state, blockSize);
}

int pluginChannels (int blockSize);
int sideChainPluginChannels (int blockSize);

/** The baseline of the element without bands: host floats through an empty stereo chain element.
    The host's buffers have as many channels as the plug-in's (four with the side-chain bus on)
    and are refreshed the same way every block, so that the host's side of the copy is the same in
    both; the element itself reads and writes only its stereo pair. */
void runEmptyElement (benchmark::State& state, int channels)
{
    const int blockSize = (int) state.range (0);
    MultiFXChainElement element;
    element.getRealtimeOversampler().setRatioExponent (0);
    element.prepareToPlay (rate, blockSize);

    channels = std::max (2, channels);
    juce::AudioBuffer<float> source (channels, blockSize), block (channels, blockSize);
    fillNoise (source);

    for (auto _ : state)
    {
        block.makeCopyOf (source, true);
        element.processBlockLocked (block);
        benchmark::DoNotOptimize (block.getWritePointer (0));
        benchmark::ClobberMemory();
    }

    countFrames (state, blockSize);
}

void BM_EmptyElement (benchmark::State& state) { runEmptyElement (state, pluginChannels ((int) state.range (0))); }
void BM_EmptyElementSideChainBus (benchmark::State& state) { runEmptyElement (state, sideChainPluginChannels ((int) state.range (0))); }

/** The plug-in's processor with its product, whose root equaliser holds the bands. */
struct Plugin
{
    std::unique_ptr<MultiFxFrame> frame = std::make_unique<MultiFxFrame>();
    EQScenes* eq = nullptr;
    std::vector<EQSceneBand*> bands;
    int blockSize = 0;

    /** filterType < 0 leaves the oversampler's default filter type. */
    Plugin (int numBands, Bands kind, int oversamplingExponent, int frames, int filterType = -1) : blockSize (frames)
    {
        auto* product = new ModulatableMultiFxProduct (*frame, new EQScenes::Factory());
        eq = dynamic_cast<EQScenes*> (&product->getRoot());

        if (eq == nullptr)
            return;

        auto& scene = eq->getScene();

        for (int i = 0; i < numBands; ++i)
        {
            // an element that is no band's stored form, so that no type menu opens
            const juce::XmlElement noMenu ("new");
            auto* b = scene.createItem (&noMenu);
            b->moveToList (&scene, -1, nullptr);
            b->updateDetectorBand (false);

            if (auto v = b->getFrequencyParameter().getValueForFrequency (bandFrequency (i, numBands)))
                b->setFrequencyValue (*v);

            b->setGainValue (bandGainDb (i) / scene.getLevelRange());
            b->getLinearPhaseParameter().setValue (kind == Bands::linearPhase ? 1.0 : 0.0);

            if (kind == Bands::dynamic)
            {
                b->getRatioParameter().setValue (1.0);
                b->getDetector().setThreshold (-30.0);
                b->updateDetectorBand (true);
            }

            bands.push_back (b);
        }

        if (filterType >= 0)
            eq->getRealtimeOversampler().getTypeParameter().setValue (filterType);
        eq->getRealtimeOversampler().setRatioExponent (oversamplingExponent);
        frame->prepareToPlay (rate, blockSize);

        const int channels = juce::jmax (frame->getTotalNumInputChannels(), frame->getTotalNumOutputChannels());
        source.setSize (channels, blockSize);
        block.setSize (channels, blockSize);
        fillNoise (source);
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

    /** Every band heads for the other sign of its gain; at the glide's pace they are still far from
        it when the next turn comes (framesPerTurn frames later). */
    void turnGains (bool up)
    {
        const double range = eq->getScene().getLevelRange();
        for (size_t i = 0; i < bands.size(); ++i)
            bands[i]->setGainValue ((up ? 1.0 : -1.0) * bandGainDb ((int) i) / range);
    }

    /** Every band heads for an octave above or back to its own frequency. */
    void turnFrequencies (bool up)
    {
        const int n = (int) bands.size();
        for (int i = 0; i < n; ++i)
            if (auto v = bands[(size_t) i]->getFrequencyParameter().getValueForFrequency ((up ? 2.0 : 1.0) * bandFrequency (i, n)))
                bands[(size_t) i]->setFrequencyValue (*v);
    }

    static constexpr int framesPerTurn = 4096;

    juce::AudioBuffer<float> source, block;
    juce::MidiBuffer midi;
};

/** One plug-in per case, made on first use and kept for the repeated runs of that case: preparing
    many linear-phase bands is slow, and it is not what is measured. */
using PluginKey = std::tuple<int, int, int, int, int>;

std::map<PluginKey, std::unique_ptr<Plugin>>& plugins()
{
    static std::map<PluginKey, std::unique_ptr<Plugin>> made;
    return made;
}

Plugin& pluginFor (int bands, Bands kind, int exponent, int blockSize, int filterType = -1)
{
    auto& plugin = plugins()[{ bands, (int) kind, exponent, blockSize, filterType }];

    if (plugin == nullptr)
    {
        plugin = std::make_unique<Plugin> (bands, kind, exponent, blockSize, filterType);
        plugin->preRoll();
    }

    return *plugin;
}

/** The number of channels the host hands the plug-in without bands. */
int pluginChannels (int blockSize)
{
    return pluginFor (0, Bands::settled, 0, blockSize).source.getNumChannels();
}

/** Where the plug-in below is kept among the others. */
constexpr int sideChainBusKey = -2;

/** A plug-in without bands whose host switched the side-chain bus on: four host channels, the
    side chain (silent) in the second pair, read by no band. */
Plugin& sideChainPluginFor (int blockSize)
{
    auto& plugin = plugins()[{ 0, (int) Bands::settled, 0, blockSize, sideChainBusKey }];

    if (plugin == nullptr)
    {
        plugin = std::make_unique<Plugin> (0, Bands::settled, 0, blockSize);
        auto& frame = *plugin->frame;
        frame.releaseResources();
        frame.enableAllBuses();
        frame.prepareToPlay (rate, blockSize);
        const int channels = juce::jmax (frame.getTotalNumInputChannels(), frame.getTotalNumOutputChannels());
        plugin->source.setSize (channels, blockSize);
        plugin->block.setSize (channels, blockSize);
        fillNoise (plugin->source);
        plugin->preRoll();
    }

    return *plugin;
}

int sideChainPluginChannels (int blockSize) { return sideChainPluginFor (blockSize).source.getNumChannels(); }

void BM_ElementSideChainBus (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    auto& plugin = sideChainPluginFor (blockSize);

    if (plugin.eq == nullptr || plugin.source.getNumChannels() < 4)
    {
        state.SkipWithError ("the host's side-chain bus did not switch on");
        return;
    }

    for (auto _ : state)
    {
        plugin.run();
        benchmark::DoNotOptimize (plugin.block.getWritePointer (0));
        benchmark::ClobberMemory();
    }

    countFrames (state, blockSize);
}

/** Arguments: bands, what they do, oversampling exponent, block size. */
void runElement (benchmark::State& state, int filterType)
{
    const auto kind = (Bands) state.range (1);
    const int blockSize = (int) state.range (3);
    auto& plugin = pluginFor ((int) state.range (0), kind, (int) state.range (2), blockSize, filterType);

    if (plugin.eq == nullptr)
    {
        state.SkipWithError ("the product's root is no equaliser");
        return;
    }

    int frames = 0;
    bool up = false;

    for (auto _ : state)
    {
        if ((kind == Bands::gliding || kind == Bands::glidingFrequency) && (frames += blockSize) >= Plugin::framesPerTurn)
        {
            frames = 0;
            up = ! up;
            if (kind == Bands::gliding)
                plugin.turnGains (up);
            else
                plugin.turnFrequencies (up);
        }

        plugin.run();
        benchmark::DoNotOptimize (plugin.block.getWritePointer (0));
        benchmark::ClobberMemory();
    }

    countFrames (state, blockSize);
}

void BM_Element (benchmark::State& state) { runElement (state, -1); }

/** The element with the oversampler's other filter type: cascaded allpass half-bands. */
void BM_ElementAllpass (benchmark::State& state) { runElement (state, oversampling::polyphase); }

constexpr int blockSizes[] = { 64, 256 };

void registerCases()
{
    for (int block : blockSizes)
    {
        benchmark::RegisterBenchmark ("BM_Copy", BM_Copy)->Arg (block)->MeasureProcessCPUTime();
        benchmark::RegisterBenchmark ("BM_EmptyElement", BM_EmptyElement)->Arg (block)->MeasureProcessCPUTime();
        benchmark::RegisterBenchmark ("BM_EmptyElementSideChainBus", BM_EmptyElementSideChainBus)->Arg (block)->MeasureProcessCPUTime();
        benchmark::RegisterBenchmark ("BM_ElementSideChainBus", BM_ElementSideChainBus)->Arg (block)->MeasureProcessCPUTime();

        for (int bands : { 8, 24 })
            benchmark::RegisterBenchmark ("BM_BareBiquads", BM_BareBiquads)->Args ({ bands, block })->MeasureProcessCPUTime();

        auto* element = benchmark::RegisterBenchmark ("BM_Element", BM_Element);
        element->Args ({ 0, (int) Bands::settled, 0, block });
        for (int bands : { 8, 24 })
            for (auto kind : { Bands::settled, Bands::gliding })
                element->Args ({ bands, (int) kind, 0, block });
        element->MeasureProcessCPUTime();
    }

    // The remaining cases at the usual host block.
    auto* element = benchmark::RegisterBenchmark ("BM_Element", BM_Element);
    element->Args ({ 8, (int) Bands::glidingFrequency, 0, 256 })
        ->Args ({ 8, (int) Bands::dynamic, 0, 256 })
        ->Args ({ 8, (int) Bands::settled, 2, 256 })
        ->Args ({ 0, (int) Bands::settled, 2, 256 })
        ->Args ({ 8, (int) Bands::linearPhase, 0, 256 })
        ->MeasureProcessCPUTime();

    benchmark::RegisterBenchmark ("BM_ElementAllpass", BM_ElementAllpass)
        ->Args ({ 8, (int) Bands::settled, 2, 256 })
        ->Args ({ 0, (int) Bands::settled, 2, 256 })
        ->MeasureProcessCPUTime();

    // the audio thread's own CPU time, for the share of linear phase
    benchmark::RegisterBenchmark ("BM_Element", BM_Element)
        ->Args ({ 8, (int) Bands::settled, 0, 256 })
        ->Args ({ 8, (int) Bands::linearPhase, 0, 256 });
}

class ElementRatios : public bench::PerIterationReporter
{
    // what the library appends to the names of runs that measure the whole process's CPU time
    static constexpr const char* processTime = "/process_time";

    static std::string element (int bands, Bands kind, int exponent, int block, bool process = true)
    {
        return "BM_Element/" + std::to_string (bands) + "/" + std::to_string ((int) kind) + "/" + std::to_string (exponent)
               + "/" + std::to_string (block) + (process ? processTime : "");
    }

    static std::string allpass (int bands, int exponent, int block)
    {
        return "BM_ElementAllpass/" + std::to_string (bands) + "/" + std::to_string ((int) Bands::settled) + "/"
               + std::to_string (exponent) + "/" + std::to_string (block) + processTime;
    }

    static std::string biquads (int bands, int block)
    {
        return "BM_BareBiquads/" + std::to_string (bands) + "/" + std::to_string (block) + processTime;
    }

    static std::string empty (int block) { return "BM_EmptyElement/" + std::to_string (block) + processTime; }

    /** One line: a case as a multiple of its baseline, or nothing where either did not run. */
    void line (const char* what, int block, const std::string& measured, const std::string& baseline, double subtracted = 0.0) const
    {
        const double t = timeOf (measured), base = timeOf (baseline);
        if (t <= 0 || base <= 0)
            return;
        std::printf ("%-46s %6d %10.2f %14.3f\n", what, block, (t - subtracted) / base, (t - subtracted) * 1.0e-9 / (block / rate) * 100.0);
    }

    /** 4x against 1x with the filters' and the bands' shares apart: the filters are what the
        element without bands adds at 4x; the bands are what 8 bells add to the element. */
    void oversamplingLines (const char* type, const std::string& bells4, const std::string& empty4) const
    {
        const double b4 = timeOf (bells4), e4 = timeOf (empty4);
        const double b1 = timeOf (element (8, Bands::settled, 0, 256)), e1 = timeOf (element (0, Bands::settled, 0, 256));
        if (b4 <= 0 || e4 <= 0 || b1 <= 0 || e1 <= 0)
            return;

        const auto print = [&] (const std::string& what, double t, double base)
        {
            std::printf ("%-46s %6d %10.2f %14.3f\n", what.c_str(), 256, t / base, t * 1.0e-9 / (256 / rate) * 100.0);
        };
        const std::string name = std::string ("8 bells at 4x ") + type;
        print (name + " / at 1x", b4, b1);
        print (name + ", filters only / 8 bells 1x", e4 - e1, b1);
        print (name + ", bands only / at 1x", b4 - e4, b1 - e1);
        print (name + " without filters / 1x", b4 - e4 + e1, b1);
        print (std::string ("no bands at 4x ") + type + " / at 1x", e4, e1);
    }

public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf ("\nwhole plug-in, 48 kHz stereo: each case as a multiple of its baseline measured in this run,\n"
                     "and its CPU time as a percentage of the audio's duration\n");
        std::printf ("%-46s %6s %10s %14s\n", "case", "block", "ratio", "% of real time");

        for (int block : blockSizes)
        {
            line ("no bands / empty chain element", block, element (0, Bands::settled, 0, block), empty (block));
            line ("no bands / plain copy of the channels", block, element (0, Bands::settled, 0, block),
                  "BM_Copy/" + std::to_string (block) + processTime);
            line ("empty chain element / plain copy", block, empty (block), "BM_Copy/" + std::to_string (block) + processTime);
            line ("no bands, side-chain bus on / empty element", block, "BM_ElementSideChainBus/" + std::to_string (block) + processTime,
                  "BM_EmptyElementSideChainBus/" + std::to_string (block) + processTime);
            const double emptyElement = timeOf (element (0, Bands::settled, 0, block));

            for (int bands : { 8, 24 })
                for (auto kind : { Bands::settled, Bands::gliding })
                {
                    const auto name = std::to_string (bands) + (kind == Bands::settled ? " settled" : " gliding");
                    line ((name + " bells / bare biquads").c_str(), block, element (bands, kind, 0, block), biquads (bands, block));
                    if (emptyElement > 0)
                        line ((name + " bells, bands only / bare biquads").c_str(), block, element (bands, kind, 0, block),
                              biquads (bands, block), emptyElement);
                }
        }

        line ("8 bells gliding in frequency / bare biquads", 256, element (8, Bands::glidingFrequency, 0, 256), biquads (8, 256));
        line ("8 dynamic bands / 8 static bands", 256, element (8, Bands::dynamic, 0, 256), element (8, Bands::settled, 0, 256));
        line ("8 bells at 4x / at 1x", 256, element (8, Bands::settled, 2, 256), element (8, Bands::settled, 0, 256));
        oversamplingLines ("linear", element (8, Bands::settled, 2, 256), element (0, Bands::settled, 2, 256));
        oversamplingLines ("allpass", allpass (8, 2, 256), allpass (0, 2, 256));
        line ("8 linear phase / minimum phase, audio thread", 256, element (8, Bands::linearPhase, 0, 256, false),
              element (8, Bands::settled, 0, 256, false));
        line ("8 linear phase / minimum phase, whole process", 256, element (8, Bands::linearPhase, 0, 256),
              element (8, Bands::settled, 0, 256));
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
        registerCases();
        ElementRatios reporter;
        result = bench::runBenchmarks (argc, argv, reporter);
        plugins().clear();
    }
    folders.deleteRecursively();
    return result;
}
