// Time of one full repaint of the EQ graph (grid, summed curves, band fills and handles) with 1, 8
// and 24 bands at 1200 x 400 pixels, as a multiple of a bare repaint of the same image (a solid
// fill and one stroked line through every column) measured in the same run; also shown as the
// share of a 60 Hz frame the repaint takes on this machine.

#include "BenchSupport.h"
#include "eq/EQScenes.h"
#include "eq/EQScenesChildren.h"
#include "eqeditor/EQBandGraph.h"
#include "eqeditor/EQBandGraphDotPane.h"
#include "eqeditor/GritComp.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace pallvenor;

namespace
{
constexpr int width = 1200, height = 400;

struct Graph : juce::Component
{
    explicit Graph (int bands)
    {
        eq.prepareToPlay (48000.0, 512);
        auto& scene = eq.getScene();
        for (int i = 0; i < bands; ++i)
        {
            auto* b = scene.addBand ((i + 0.5) / bands, i % 2 == 0 ? 0.3 : -0.3, nullptr, i % 7);
            if (b != nullptr)
                b->getChannelParameter().setValue (i % 5);
        }
        grid = std::make_unique<GritComp> (&scene);
        curves = std::make_unique<EQBandGraph> (&scene, &eq);
        fills = std::make_unique<EQBandFills> (&eq.getReferences().getBandReader(), &eq);
        handles = std::make_unique<EQBandGraphDotPane> (&scene, &eq);
        for (juce::Component* c : layers())
            addAndMakeVisible (c);
        setSize (width, height);
    }

    std::array<juce::Component*, 4> layers() { return { grid.get(), fills.get(), curves.get(), handles.get() }; }

    void resized() override
    {
        for (auto* c : layers())
            c->setBounds (getLocalBounds());
    }

    /** Every layer drawn anew, as while a band is dragged: that band's response is taken anew. */
    void repaintAll()
    {
        if (fills->getNumFills() > 0)
            fills->getFill (0)->refresh();
        for (auto* c : layers())
        {
            c->repaint();
            for (auto* child : c->getChildren())
                child->repaint();
        }
    }

    EQScenes eq;
    std::unique_ptr<GritComp> grid;
    std::unique_ptr<EQBandGraph> curves;
    std::unique_ptr<EQBandFills> fills;
    std::unique_ptr<EQBandGraphDotPane> handles;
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

void BM_GraphRepaint (benchmark::State& state)
{
    Graph graph ((int) state.range (0));
    juce::Image image (juce::Image::ARGB, width, height, true);
    for (auto _ : state)
    {
        graph.repaintAll();
        juce::Graphics g (image);
        graph.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (1, 1));
    }
}

// one layer alone with 24 bands: 0 grid, 1 fills, 2 curves, 3 handles
void BM_LayerRepaint (benchmark::State& state)
{
    Graph graph (24);
    auto* layer = graph.layers()[(size_t) state.range (0)];
    juce::Image image (juce::Image::ARGB, width, height, true);
    for (auto _ : state)
    {
        layer->repaint();
        for (auto* child : layer->getChildren())
            child->repaint();
        juce::Graphics g (image);
        layer->paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (1, 1));
    }
}

BENCHMARK (BM_BareRepaint)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LayerRepaint)->DenseRange (0, 3)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_GraphRepaint)->Arg (1)->Arg (8)->Arg (24)->Unit (benchmark::kMillisecond);

class GraphRatios : public bench::PerIterationReporter
{
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double base = timeOf ("BM_BareRepaint");
        if (base <= 0)
            return;
        std::printf ("\nfull graph repaint (%d x %d) / bare repaint (%.3f ms)\n", width, height, base);
        for (int n : { 1, 8, 24 })
        {
            const double t = timeOf ("BM_GraphRepaint/" + std::to_string (n));
            if (t > 0)
                std::printf ("  %2d bands: %.2f x, %.1f %% of a 60 Hz frame here\n", n, t / base, 100.0 * t / (1000.0 / 60.0));
        }
        const char* names[] = { "grid", "fills", "curves", "handles" };
        std::printf ("one layer with 24 bands / bare repaint\n");
        for (int i = 0; i < 4; ++i)
            if (const double t = timeOf ("BM_LayerRepaint/" + std::to_string (i)); t > 0)
                std::printf ("  %-8s %.2f x\n", names[i], t / base);
    }
};
} // namespace

int main (int argc, char** argv)
{
    // the frequency list the grid reads must not land in the user's folders
    auto folder = juce::File::createTempFile ("pallvenor-bench");
    folder.createDirectory();
    setenv ("PALLVENOR_USER_DATA_DIR", folder.getFullPathName().toRawUTF8(), 1);
    setenv ("PALLVENOR_COMMON_DATA_DIR", folder.getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI juce;
    GraphRatios reporter;
    const int result = bench::runBenchmarks (argc, argv, reporter);
    folder.deleteRecursively();
    return result;
}
