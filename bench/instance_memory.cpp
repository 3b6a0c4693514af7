// Resident memory of the whole equaliser as the plug-in makes it (frame, product, EQ element),
// prepared at 48 kHz with 512-frame blocks and restored from a state of 0, 8 and 24 minimum-phase
// peak bands, then with 8 of the bands linear phase or dynamic. Each instance is made after the
// previous one has gone and the heap has been trimmed; what it adds to the process's resident
// memory is reported in MB and as a multiple of the instance without bands, measured in the same
// run. The iteration time is that of restoring the state.

#include "BenchSupport.h"
#include "eq/EQScenes.h"
#include "frame/PluginFrame.h"
#include "frame/Product.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>

using namespace pallvenor;

namespace
{
constexpr int blockSize = 512;
constexpr double rate = 48000.0;

enum class Kind
{
    minimumPhase = 0,
    linearPhase = 1,
    dynamic = 2
};

const char* nameOf (Kind k)
{
    switch (k)
    {
        case Kind::linearPhase: return "linear";
        case Kind::dynamic:     return "dynamic";
        default:                return "minimum";
    }
}

/** The process's resident memory in bytes, after giving the heap's free pages back. */
double residentBytes()
{
    malloc_trim (0);
    long pages = 0, resident = 0;
    if (auto* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (f);
    }
    return (double) resident * (double) sysconf (_SC_PAGESIZE);
}

struct Instance
{
    std::unique_ptr<MultiFxFrame> frame = std::make_unique<MultiFxFrame>();
    EQScenes* eq = nullptr;

    Instance()
    {
        auto* product = new ModulatableMultiFxProduct (*frame, new EQScenes::Factory());
        eq = dynamic_cast<EQScenes*> (&product->getRoot());
        frame->prepareToPlay (rate, blockSize);
    }

    ~Instance() { frame->releaseResources(); }

    void restore (const juce::MemoryBlock& state)
    {
        frame->setStateInformation (state.getData(), (int) state.getSize());
        juce::AudioBuffer<float> block (juce::jmax (2, frame->getTotalNumInputChannels()), blockSize);
        juce::MidiBuffer midi;
        block.clear();
        frame->processBlock (block, midi);
    }
};

/** The state of an instance with `bands` peak bands, the first eight of the kind asked for. */
juce::MemoryBlock stateWith (int bands, Kind kind)
{
    Instance source;
    juce::MemoryBlock state;
    if (source.eq == nullptr)
        return state;

    auto& scene = source.eq->getScene();
    for (int i = 0; i < bands; ++i)
    {
        // an element that is no band's stored form, so that no type menu opens
        const juce::XmlElement noMenu ("new");
        auto* b = scene.createItem (&noMenu);
        b->moveToList (&scene, -1, nullptr);
        b->setFrequencyValue ((i + 0.5) / bands);
        b->setGainValue (i % 2 == 0 ? 0.3 : -0.3);

        if (i < 8 && kind == Kind::linearPhase)
            b->getLinearPhaseParameter().setValue (1.0);

        if (i < 8 && kind == Kind::dynamic)
        {
            b->getRatioParameter().setValue (0.6);
            b->getDetector().getThresholdParameter().setValue (-30.0);
        }
    }

    source.frame->getStateInformation (state);
    return state;
}

std::map<std::string, double>& residentByCase()
{
    static std::map<std::string, double> figures;
    return figures;
}

std::string caseName (int bands, Kind kind) { return std::to_string (bands) + "/" + nameOf (kind); }

void BM_Instance (benchmark::State& state)
{
    const int bands = (int) state.range (0);
    const auto kind = (Kind) state.range (1);
    const auto stored = stateWith (bands, kind);
    double added = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        const double before = residentBytes();
        state.ResumeTiming();

        auto instance = std::make_unique<Instance>();
        instance->restore (stored);

        state.PauseTiming();
        added = residentBytes() - before;
        instance.reset();
        state.ResumeTiming();
    }

    residentByCase()[caseName (bands, kind)] = added;
    state.counters["residentMB"] = added / 1048576.0;
}

const std::pair<int, Kind> cases[] = { { 0, Kind::minimumPhase }, { 8, Kind::minimumPhase }, { 24, Kind::minimumPhase },
                                        { 24, Kind::linearPhase }, { 24, Kind::dynamic } };

BENCHMARK (BM_Instance)
    ->Args ({ 0, 0 })->Args ({ 8, 0 })->Args ({ 24, 0 })->Args ({ 24, 1 })->Args ({ 24, 2 })
    ->Iterations (3)->Unit (benchmark::kMillisecond);

class MemoryRatios : public benchmark::ConsoleReporter
{
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto& figures = residentByCase();
        const auto base = figures.find (caseName (0, Kind::minimumPhase));
        if (base == figures.end() || base->second <= 0)
            return;

        std::printf ("\nresident memory an instance adds, prepared at 48 kHz and restored, as a multiple of the\n"
                     "instance without bands (%.2f MB) measured in the same run:\n", base->second / 1048576.0);
        std::printf ("%-6s %-12s %10s %12s %14s\n", "bands", "first 8", "MB", "x no bands", "KB per band");

        for (const auto& [bands, kind] : cases)
        {
            const auto it = figures.find (caseName (bands, kind));
            if (it == figures.end())
                continue;
            const double bytes = it->second;
            const double perBand = bands > 0 ? (bytes - base->second) / bands / 1024.0 : 0.0;
            std::printf ("%-6d %-12s %10.2f %12.2f %14.1f\n", bands, nameOf (kind), bytes / 1048576.0, bytes / base->second, perBand);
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
    const auto folders = privateDataFolders();
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        // whatever the first instance of a process makes once (translations, plans, registries)
        {
            Instance warm;
            warm.restore (stateWith (8, Kind::linearPhase));
        }
        MemoryRatios reporter;
        result = bench::runBenchmarks (argc, argv, reporter);
    }
    folders.deleteRecursively();
    return result;
}
