// Time of one frame of the spectrum display with 4 instances' spectra (each its display transform
// and one drawn channel) at 1200 x 400 pixels, against a bare repaint of the same image (a solid
// fill and one stroked line through every column) measured in the same run; also the share of
// one core the display takes at 30 frames per second on this machine.

#include "BenchSupport.h"
#include "analysis/AnalyserSettings.h"
#include "analysis/StereoAnalyzer.h"
#include "eqeditor/StereoAnalyzerClientChannel.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace pallvenor;

namespace
{
constexpr int width = 1200, height = 400, instances = 4;
constexpr double framesPerSecond = 30.0, sampleRate = 48000.0;
// what the audio thread brings between two frames of the display
constexpr int blockPerFrame = (int) (sampleRate / framesPerSecond);

struct Instance
{
    explicit Instance (int order, int channels)
    {
        settings.setSampleRate (sampleRate);
        settings.getOrderParameter().setValue (order);
        renderer.setAnalyser (&analyser);
        for (int c = 0; c < channels; ++c)
        {
            clients.push_back (std::make_unique<StereoAnalyzerClientChannel> (2 + c, renderer, "bench"));
            clients.back()->getEnabledParameter().setValue (1.0);
        }
    }

    AnalyserSettings settings;
    StereoAnalyzer analyser { settings };
    StereoAnalyzerRenderer renderer { settings };
    std::vector<std::unique_ptr<StereoAnalyzerClientChannel>> clients;
};

void BM_BareRepaint (benchmark::State& state)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        juce::Path line;
        line.startNewSubPath (0, height / 2.0f);
        for (int x = 1; x < width; ++x)
            line.lineTo ((float) x, height / 2.0f + (float) (x % 7));
        g.setColour (juce::Colours::white);
        g.strokePath (line, juce::PathStrokeType (1.5f));
        benchmark::DoNotOptimize (image.getPixelAt (1, 1));
    }
}

// args: FFT order, channels drawn per instance
void BM_SpectraFrame (benchmark::State& state)
{
    std::vector<std::unique_ptr<Instance>> all;
    for (int i = 0; i < instances; ++i)
        all.push_back (std::make_unique<Instance> ((int) state.range (0), (int) state.range (1)));

    SSE2Buffer noise;
    bench::fillNoise (noise, StereoAnalyzer::historyCapacity);
    for (auto& instance : all)
        instance->analyser.pushBlock (noise.getData(), noise.getSize());

    juce::Image image (juce::Image::ARGB, width, height, true);
    int offset = 0;
    for (auto _ : state)
    {
        // new audio for every instance, so each frame runs every display transform
        for (auto& instance : all)
            instance->analyser.pushBlock (noise.getData() + offset, blockPerFrame);
        offset = (offset + blockPerFrame) % (noise.getSize() - blockPerFrame);

        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        for (auto& instance : all)
            for (auto& client : instance->clients)
                client->paint (g, width, height, juce::Colours::white);
        benchmark::DoNotOptimize (image.getPixelAt (1, 1));
    }
}

BENCHMARK (BM_BareRepaint)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SpectraFrame)->Args ({ 14, 1 })->Args ({ 14, 2 })->Args ({ 12, 1 })->Args ({ 16, 1 })->Unit (benchmark::kMillisecond);

class SpectrumRatios : public bench::PerIterationReporter
{
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double base = timeOf ("BM_BareRepaint");
        if (base <= 0)
            return;
        std::printf ("\n%d instances' spectra per frame (%d x %d) / bare repaint (%.3f ms)\n", instances, width, height, base);
        struct Case { int order, channels; };
        for (auto c : { Case { 14, 1 }, Case { 14, 2 }, Case { 12, 1 }, Case { 16, 1 } })
        {
            const double t = timeOf ("BM_SpectraFrame/" + std::to_string (c.order) + "/" + std::to_string (c.channels));
            if (t > 0)
                std::printf ("  order %2d, %d channel(s) each: %.2f x, %.1f %% of one core at %.0f frames per second\n",
                             c.order, c.channels, t / base, 100.0 * t * framesPerSecond / 1000.0, framesPerSecond);
        }
    }
};
} // namespace

int main (int argc, char** argv)
{
    // the frequency list the settings' axis reads must not land in the user's folders
    auto folder = juce::File::createTempFile ("pallvenor-bench");
    folder.createDirectory();
    setenv ("PALLVENOR_USER_DATA_DIR", folder.getFullPathName().toRawUTF8(), 1);
    setenv ("PALLVENOR_COMMON_DATA_DIR", folder.getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI juce;
    SpectrumRatios reporter;
    const int result = bench::runBenchmarks (argc, argv, reporter);
    folder.deleteRecursively();
    return result;
}
