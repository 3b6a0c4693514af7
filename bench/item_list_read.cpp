// Reading a stored list of audio items: the time per item as the count grows. A read that costs
// more per item the more items there are shows as ratios that grow with the count.
#include "BenchSupport.h"

#include "items/AudioItemList.h"

namespace
{
using namespace pallvenor;

class PlainItem : public AudioItem
{
public:
    PlainItem() : AudioItem ("item") {}
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
};

class PlainItemList : public TypedAudioItemList<PlainItem>
{
public:
    AudioItem* createItem (const juce::XmlElement*) override { return new PlainItem(); }
};

/** The stored form of a list of count items; the same id in every one when sameIds is set, as a
    hostile state would have it. */
std::unique_ptr<juce::XmlElement> storedList (int count, bool sameIds)
{
    PlainItemList list;

    for (int i = 0; i < (sameIds ? 1 : count); ++i)
        (new PlainItem())->moveToList (&list, -1, nullptr);

    juce::XmlElement holder ("state");
    list.writeXml (holder, readmode::hostState);
    auto stored = std::make_unique<juce::XmlElement> (*holder.getFirstChildElement());

    if (sameIds)
        for (int i = 1; i < count; ++i)
            stored->prependChildElement (new juce::XmlElement (*stored->getFirstChildElement()));

    return stored;
}

void readList (benchmark::State& state, bool sameIds)
{
    const auto count = (int) state.range (0);
    const auto stored = storedList (count, sameIds);
    juce::XmlElement holder ("state");
    holder.addChildElement (new juce::XmlElement (*stored));

    for (auto _ : state)
    {
        PlainItemList list;
        list.readXml (holder, readmode::hostState, nullptr);
        benchmark::DoNotOptimize (list.getNumItems());
    }

    state.counters["items"] = (double) juce::jmin (count, PlainItemList().getMaxNumItemsRead());
}

void read (benchmark::State& state) { readList (state, false); }
void readSameIds (benchmark::State& state) { readList (state, true); }

BENCHMARK (read)->Arg (250)->Arg (1000)->Arg (4000)->Arg (10000)->Unit (benchmark::kMillisecond);
BENCHMARK (readSameIds)->Arg (250)->Arg (1000)->Arg (4000)->Arg (10000)->Arg (100000)->Unit (benchmark::kMillisecond);

class Reporter : public pallvenor::bench::PerIterationReporter
{
public:
    void Finalize() override
    {
        PerIterationReporter::Finalize();

        for (const char* name : { "read", "readSameIds" })
        {
            const double base = timeOf (std::string (name) + "/250") / 250.0;

            if (base <= 0)
                continue;

            std::printf ("\n%s: time per item read, as a multiple of that of a list of 250 items:\n", name);

            for (int count : { 1000, 4000, 10000, 100000 })
            {
                const double total = timeOf (std::string (name) + "/" + std::to_string (count));

                if (total > 0)
                    std::printf ("  %6d stored items: %.2f\n", count,
                                 total / juce::jmin (count, PlainItemList().getMaxNumItemsRead()) / base);
            }
        }
    }
};
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    Reporter reporter;
    return pallvenor::bench::runBenchmarks (argc, argv, reporter);
}
