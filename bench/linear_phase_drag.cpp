// A band of a linear-phase run dragged on the message thread while the audio thread renders:
// the worst block time during the drag as a multiple of the settled block time, both measured in
// the same run (a ratio near the settled worst case means the drag never holds up the audio).
#include "BenchSupport.h"

#include "eq/EQScenes.h"
#include "frame/PluginFrame.h"
#include "frame/Product.h"
#include "services/ModifierSeam.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>
#include <vector>

namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

using namespace pallvenor;

namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

// One prepared equaliser, used for both the settled and the dragged render. Only the frame is held
// by an owning pointer; product and bands are plain pointers, usable as long as the objects behind
// them live.
struct Rig
{
    Rig()
    {
        frame = std::make_unique<MultiFxFrame>();
        product = new ModulatableMultiFxProduct (*frame, new EQScenes::Factory());
        // The cast to a reference throws if the root is of another type, so a wrong setup ends the
        // run here rather than giving figures for something else.
        auto& eq = dynamic_cast<EQScenes&> (product->getRoot());

        // a run of linear-phase bands, filtered by the first band's transform
        const ModifierSeam::ScopedKeys shift (juce::ModifierKeys::shiftModifier);
        juce::UndoManager history;
        for (int i = 0; i < 4; ++i)
            if (auto* band = eq.getScene().addBand (0.2 + 0.15 * i, i % 2 == 0 ? 0.4 : -0.3, &history, bandtype::peak))
            {
                // Covers a band that addBand did not make linear phase, so that every band kept in
                // the list is.
                if (! band->isLinearPhase())
                    band->getLinearPhaseParameter().setValue (1.0);
                bands.push_back (band);
            }

        frame->prepareToPlay (sampleRate, blockSize);
        // Messages posted while building and preparing are handled now, not during the first
        // measured blocks.
        pump (100);
    }

    // Runs the message loop by hand for a limited time. Passing true makes the dispatch return
    // when the queue is empty, so the deadline is checked again; the short sleep then keeps the
    // wait from spinning.
    static void pump (int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
        while (std::chrono::steady_clock::now() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                std::this_thread::sleep_for (std::chrono::microseconds (200));
    }

    /** Block times (seconds) on an audio thread while the message thread does `messageThread`. */
    std::vector<double> render (int blocks, const std::function<void (int)>& messageThread)
    {
        // Only the audio thread writes the times, and they are read after the join, so they need
        // no lock. Reserving up front keeps the vector from allocating between blocks.
        std::vector<double> times;
        times.reserve ((size_t) blocks);
        std::atomic<bool> finished { false };

        std::thread audio ([&] {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            // The fixed seed gives the settled and the dragged render the same noise.
            juce::Random random (1);
            const auto period = std::chrono::duration<double> (blockSize / sampleRate);
            auto next = std::chrono::steady_clock::now();

            for (int b = 0; b < blocks; ++b)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (c, i, random.nextFloat() - 0.5f);

                // The clock covers processBlock alone; filling the buffer and waiting for the next
                // period stay outside.
                const auto start = std::chrono::steady_clock::now();
                frame->processBlock (buffer, midi);
                times.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());

                // at the pace of a real device, so the workers have the time they have there
                next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
                std::this_thread::sleep_until (next);
            }
            finished = true;
        });

        // k counts the passes and serves the callback as its clock. Draining the queue in each
        // pass lets work that a parameter change posts to the message thread run while audio is
        // being rendered.
        for (int k = 0; ! finished; ++k)
        {
            messageThread (k);
            while (juce::dispatchNextMessageOnSystemQueue (true)) {}
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        // The thread uses locals of this function by reference, so it has to end before they go
        // out of scope.
        audio.join();
        return times;
    }

    std::unique_ptr<MultiFxFrame> frame;
    ModulatableMultiFxProduct* product = nullptr;
    std::vector<EQSceneBand*> bands;
};

// Takes a copy because sorting reorders it. With an even count the upper of the two middle values
// is returned: 1, 2, 3, 4 gives 3.
double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double worst (const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::max_element (v.begin(), v.end());
}

void BM_DragLinearPhaseBand (benchmark::State& state)
{
    Rig rig;
    const int blocks = (int) state.range (0);
    double settledMedian = 0, settledWorst = 0, dragWorst = 0, dragMedian = 0;

    for (auto _ : state)
    {
        const auto settled = rig.render (blocks, [] (int) {});
        const auto dragged = rig.render (blocks, [&] (int k) {
            // a mouse drag: a new frequency every millisecond or so
            auto* band = rig.bands[1];
            // The sine sweeps the frequency between 0.1 and 0.5, one full cycle taking about 126
            // passes.
            band->getFrequencyParameter().setValue (0.3 + 0.2 * std::sin (k * 0.05));
        });

        settledMedian = median (settled);
        settledWorst = worst (settled);
        dragMedian = median (dragged);
        dragWorst = worst (dragged);
        // Wall time would mostly be the waiting between blocks, so the settled median is reported
        // as the iteration's time.
        state.SetIterationTime (settledMedian);
    }

    // All three counters share the settled median as their base. With a median of 100 us, a drag
    // worst of 300 us reads 3.0; a settled worst of 280 us reads 2.8, showing that most of that
    // peak is there without a drag.
    state.counters["drag_worst_x_settled"] = settledMedian > 0 ? dragWorst / settledMedian : 0.0;
    state.counters["drag_median_x_settled"] = settledMedian > 0 ? dragMedian / settledMedian : 0.0;
    state.counters["settled_worst_x_settled"] = settledMedian > 0 ? settledWorst / settledMedian : 0.0;
}

// 400 blocks last about 4.3 s, and each iteration renders them twice, settled and dragged.
BENCHMARK (BM_DragLinearPhaseBand)->Arg (400)->Iterations (1)->UseManualTime()->Unit (benchmark::kMicrosecond);

juce::File privateDataFolders()
{
    // The process id and the search for an unused name keep runs at the same time out of each
    // other's folders.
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
    // Set before any thread is started: a new thread inherits the floating-point environment of
    // its creator, which is how the audio thread in render gets these modes.
    _mm_setcsr (_mm_getcsr() | 0x8040);
    // The variables must be set before the first product is built. The inner scope then shuts JUCE
    // down before the folders are deleted.
    const auto folders = privateDataFolders();
    {
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize (&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    folders.deleteRecursively();
    return 0;
}
