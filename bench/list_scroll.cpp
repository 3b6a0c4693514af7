// Scrolling a list shown in a viewport: the time per scroll step (one row further, the rows that
// come into view made, those that leave dropped, the view painted) for lists of growing length.
// Rows exist only for the view, so a step should cost the same for any length: the ratios
// against the shortest list stay near 1.
#include "BenchSupport.h"

#include "items/AudioItemList.h"
#include "ui/ListCompViewPort.h"
#include "ui/ModelEditors.h"

namespace
{
using namespace pallvenor;

class PlainItem : public AudioItem
{
public:
    explicit PlainItem (const juce::String& name) : AudioItem (name) {}
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
};

class PlainItemList : public TypedAudioItemList<PlainItem>
{
public:
    explicit PlainItemList (int count)
    {
        for (int i = 0; i < count; ++i)
            (new PlainItem ("item " + juce::String (i)))->moveToList (this, -1, nullptr);
    }

    AudioItem* createItem (const juce::XmlElement*) override { return new PlainItem ("item"); }
};

void scrollStep (benchmark::State& state)
{
    const auto count = (int) state.range (0);
    PlainItemList list (count);
    ListCompViewPort view (&list);
    view.setSize (300, 240);
    juce::Image frame (juce::Image::ARGB, 300, 240, true);
    auto* comp = view.getListComp();
    const int rowExtent = comp->getRowExtent();
    // the steps walk a stretch of the same length in every list, away from both ends
    const int first = juce::jmax (0, count / 2 - 50) * rowExtent;
    int y = first;

    for (auto _ : state)
    {
        y = y >= first + 90 * rowExtent ? first : y + rowExtent;
        view.setScrollY (((double) y + 0.5) / (double) view.getScrollRangeY());
        juce::Graphics g (frame);
        view.paintEntireComponent (g, false);
    }

    state.counters["live rows"] = (double) comp->getNumLiveRows();
}

BENCHMARK (scrollStep)->Arg (100)->Arg (1000)->Arg (10000)->Unit (benchmark::kMicrosecond);

class Reporter : public pallvenor::bench::PerIterationReporter
{
public:
    void Finalize() override
    {
        PerIterationReporter::Finalize();
        const double base = timeOf ("scrollStep/100");

        if (base <= 0)
            return;

        std::printf ("\nscrollStep: time per scroll step, as a multiple of that of a list of 100 items:\n");

        for (int count : { 1000, 10000 })
        {
            const double t = timeOf ("scrollStep/" + std::to_string (count));

            if (t > 0)
                std::printf ("  %6d items: %.2f\n", count, t / base);
        }
    }
};
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    pallvenor::installModelEditors();
    Reporter reporter;
    return pallvenor::bench::runBenchmarks (argc, argv, reporter);
}
