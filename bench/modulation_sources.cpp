// Per-block cost of the plug-in's processor with 8 bands whose frequency, gain and width (24
// band parameters) are each moved by one of 8 LFOs synced to the host's beats, as a multiple of
// the same 8 bands unmodulated, both measured in the same run; and, to tell the sources' share
// from the bands' (which design their filters anew for every modulated block), the 8 LFOs
// running without connections.

#include "BenchSupport.h"
#include "eq/EQScenes.h"
#include "frame/PluginFrame.h"
#include "frame/Product.h"
#include "modulation/ModulationConnection.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace pallvenor;

namespace
{
constexpr int blockSize = 512;
constexpr double rate = 48000.0;
constexpr int bands = 8, lfos = 8;

// Stands in for a host transport that is playing. The position moves only when Instance::block
// advances ppq, so each block sees a fixed beat position.
struct MovingPlayHead : public juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo p;
        p.setBpm (120.0);
        p.setPpqPosition (ppq);
        p.setIsPlaying (true);
        return p;
    }

    double ppq = 0.0;
};

struct Instance
{
    // Builds one of the three setups compared; connected has an effect only together with
    // withLFOs. Everything else is the same in each, including the noise, which comes from a fixed
    // seed.
    Instance (bool withLFOs, bool connected)
    {
        frame = std::make_unique<MultiFxFrame>();
        product = new ModulatableMultiFxProduct (*frame, new EQScenes::Factory());
        auto& eq = dynamic_cast<EQScenes&> (product->getRoot());
        eq.getRealtimeOversampler().setRatioExponent (0);

        juce::Array<EQSceneBand*> made;
        for (int i = 0; i < bands; ++i)
            if (auto* b = eq.getScene().addBand ((i + 0.5) / bands, i % 2 == 0 ? 0.3 : -0.3, nullptr, bandtype::peak))
                made.add (b);

        if (withLFOs)
        {
            auto& sources = product->getModulationSources();
            for (int k = 0; k < lfos; ++k)
            {
                auto* lfo = new LFO();
                lfo->moveToList (&sources.getLFOs(), -1, nullptr);
                // Gives each LFO its own rate setting, evenly spaced around zero: -0.875, -0.625
                // and so on up to 0.875.
                lfo->getFreq().setValue ((k - 3.5) / 4.0);

                // LFO k drives band k, wrapping round if fewer bands were made. With all 8
                // present, three parameters each make the 24 connections. The casts give the
                // braced list a single element type.
                if (auto* b = connected ? made[k % made.size()] : nullptr)
                    for (auto* p : { (Parameter*) &b->getFrequencyParameter(), (Parameter*) &b->getGainParameter(),
                                     (Parameter*) &b->getWidthParameter() })
                        if (auto* c = p->connectToSource (lfo, 0, nullptr))
                            c->getDepthParameter().setValue (0.1);
            }
        }

        frame->setPlayHead (&head);
        frame->prepareToPlay (rate, blockSize);
        buffer.setSize (2, blockSize);
        juce::Random random (7);
        // Stored one channel after the other: elements 0 to 511 are the first channel, 512 to 1023
        // the second. block() relies on this layout.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                input.push_back (random.nextFloat() - 0.5f);
    }

    ~Instance()
    {
        // Members are destroyed in reverse order, so head goes before frame. Detaching it first
        // keeps the frame from holding a pointer to a play head that is gone.
        frame->setPlayHead (nullptr);
        frame->releaseResources();
    }

    void block()
    {
        // processBlock writes its output into the same buffer, so the input is copied in afresh;
        // otherwise each block would process the previous result.
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, input.data() + c * blockSize, blockSize);
        frame->processBlock (buffer, midi);
        // Converts frames to beats at the 120 BPM that getPosition reports: 512 frames are about
        // 0.0213 beats, so a beat takes some 47 blocks. The two tempo values have to change
        // together.
        head.ppq += blockSize * 120.0 / (60.0 * rate);
    }

    std::unique_ptr<MultiFxFrame> frame;
    ModulatableMultiFxProduct* product = nullptr;
    MovingPlayHead head;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::vector<float> input;
};

void run (benchmark::State& state, bool withLFOs, bool connected)
{
    Instance instance (withLFOs, connected);
    // 16 untimed blocks, about 171 ms of audio, keep the work of the first blocks after preparing
    // out of the figures.
    for (int i = 0; i < 16; ++i)
        instance.block();

    for (auto _ : state)
    {
        instance.block();
        benchmark::DoNotOptimize (instance.buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
}

void BM_Unmodulated (benchmark::State& state) { run (state, false, false); }
void BM_EightLFOsUnconnected (benchmark::State& state) { run (state, true, false); }
void BM_EightLFOsOn24Parameters (benchmark::State& state) { run (state, true, true); }

BENCHMARK (BM_Unmodulated);
BENCHMARK (BM_EightLFOsUnconnected);
BENCHMARK (BM_EightLFOsOn24Parameters);

// The two ratios are meant to be read together. If they were 3.00 and 1.20, the running LFOs would
// account for 0.20 of the extra cost, and the connections with the filter redesign they cause for
// the other 1.80.
class ModulationRatios : public bench::PerIterationReporter
{
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double base = timeOf ("BM_Unmodulated");
        if (base > 0)
        {
            std::printf ("\nper %d-frame block, as a multiple of the same 8 bands unmodulated:\n", blockSize);
            std::printf ("  8 LFOs on 24 band parameters: %.2f x\n", ratio ("BM_EightLFOsOn24Parameters", base));
            std::printf ("  8 LFOs running, unconnected:  %.2f x\n", ratio ("BM_EightLFOsUnconnected", base));
        }
    }
};
} // namespace

int main (int argc, char** argv)
{
    _mm_setcsr (_mm_getcsr() | 0x8040);
    const auto root = juce::File::createTempFile ("pallvenor-bench");
    root.createDirectory();
    setenv ("PALLVENOR_USER_DATA_DIR", root.getChildFile ("user").getFullPathName().toRawUTF8(), 1);
    setenv ("PALLVENOR_COMMON_DATA_DIR", root.getChildFile ("common").getFullPathName().toRawUTF8(), 1);

    // Declared outside the scope so that it outlives JUCE's shutdown and the removal of the
    // folder.
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ModulationRatios reporter;
        result = bench::runBenchmarks (argc, argv, reporter);
    }

    root.deleteRecursively();
    return result;
}
