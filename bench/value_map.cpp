// Rendering a 512-point value map table from 64 nodes, as a multiple of a plain linear
// interpolation between the same 64 points into a table of the same size.
#include "BenchSupport.h"

#include "modulation/VeloMap.h"

#include <vector>

namespace
{
using namespace pallvenor;

constexpr int tableSize = 512;
constexpr int numNodes = 64;

// Dividing by numNodes - 1 puts node 0 at 0.0 and node 63 at exactly 1.0, so the nodes reach both
// ends of the table.
double positionOf (int i) { return (double) i / (numNodes - 1); }
float valueOf (int i) { return (float) (0.5 + 0.45 * std::sin (i * 0.7)); }

void linear (benchmark::State& state)
{
    std::vector<double> positions, values;

    for (int i = 0; i < numNodes; ++i)
    {
        positions.push_back (positionOf (i));
        values.push_back (valueOf (i));
    }

    std::vector<double> table (tableSize);

    for (auto _ : state)
    {
        for (int i = 0; i + 1 < numNodes; ++i)
        {
            // Truncated node positions serve as both the end of one segment and the start of the
            // next, so each entry is written once. Segment 0 fills 0 to 7, segment 1 starts at
            // (int) 8.13 = 8, and the last ends at 512.
            const int start = (int) (tableSize * positions[(size_t) i]);
            const int span = (int) (tableSize * positions[(size_t) i + 1]) - start;

            // With nodes about 8.13 entries apart, span is 8 or 9 and never zero as a divisor. The
            // end node's value is left to the next segment's k = 0.
            for (int k = 0; k < span; ++k)
                table[(size_t) (start + k)] = 1.0 - (values[(size_t) i] + (double) k / span * (values[(size_t) i + 1] - values[(size_t) i]));
        }

        benchmark::DoNotOptimize (table.data());
        benchmark::ClobberMemory();
    }
}

void fillLoop (AutomationLoop& loop, NodeShape shape)
{
    // A node that addNode refuses comes back null and is skipped.
    for (int i = 0; i < numNodes; ++i)
        if (auto* node = loop.addNode (valueOf (i), positionOf (i), false, nullptr))
            node->setMode (shape);
}

void nodeCurve (benchmark::State& state)
{
    AutomationLoop loop;
    fillLoop (loop, (NodeShape) state.range (0));
    std::vector<double> table (tableSize);

    for (auto _ : state)
    {
        loop.renderTable (table.data(), tableSize);
        benchmark::DoNotOptimize (table.data());
        benchmark::ClobberMemory();
    }
}

void valueMap (benchmark::State& state)
{
    VeloMap map ("bench", tableSize, 1.0);
    // Any nodes the new map already holds go first, so the rebuild is timed on the ones added by
    // fillLoop.
    map.getLoop().deleteAllItemsNow();
    fillLoop (map.getLoop(), NodeShape::flex);

    for (auto _ : state)
        benchmark::DoNotOptimize (map.update());
}

BENCHMARK (linear);
// Registers nodeCurve/0 to nodeCurve/3, the names Finalize looks up. The argument is cast straight
// to NodeShape.
BENCHMARK (nodeCurve)->DenseRange (0, 3);
BENCHMARK (valueMap);

class Reporter : public pallvenor::bench::PerIterationReporter
{
public:
    void Finalize() override
    {
        PerIterationReporter::Finalize();
        const double base = timeOf ("linear");

        // Without a time for the baseline, as when a filter leaves it out, there is nothing to
        // divide by.
        if (base <= 0)
            return;

        std::printf ("\nA %d-point table from %d nodes, as a multiple of a plain linear interpolation (%.0f ns):\n",
                     tableSize, numNodes, base);
        // Indexed by the benchmark argument, so the order has to follow NodeShape's numeric
        // values.
        const char* shapes[] = { "linear", "exponential", "flex", "sine" };

        for (int i = 0; i < 4; ++i)
            std::printf ("  %-12s segments: %.2f\n", shapes[i], ratio ("nodeCurve/" + std::to_string (i), base));

        if (timeOf ("valueMap") > 0)
            std::printf ("  value map rebuild (flex): %.2f\n", ratio ("valueMap", base));
    }
};
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    Reporter reporter;
    return pallvenor::bench::runBenchmarks (argc, argv, reporter);
}
