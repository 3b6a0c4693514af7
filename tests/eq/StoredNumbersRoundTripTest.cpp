/*
 * Saves a plugin's state, restores it into new instances and demands that the numbers come back as
 * equal doubles. A table of getters names the parameters, and each one is tried at a list of
 * fractions of its range; band frequency has a test of its own because it is compared in hertz.
 * Each restored instance supplies the chunk for the next one, so an error made again at every save
 * would add up over the generations.
 */
#include "common/TestSupport.h"
#include "eq/EQPluginSupport.h"
#include "eq/EQScenes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace pallvenor;

namespace
{
using Plugin = test::EQPlugin;

/** Places in a parameter's range whose values have no short decimal form; JUCE's own number
    text keeps 15 or 16 digits and would read back a neighbouring double for several of them. */
const std::vector<double> awkwardFractions {
    1.0 / 3.0,
    0.1 + 0.2,
    std::nextafter (0.5, 1.0),
    std::nextafter (0.75, 0.0),
    1.0e-7 * M_PI,
    1.0 - 1.0e-12,
    0.6180339887498949,
};

// The scene must hold at least one item, since the first is dereferenced without a check. The
// tests assert the item count before they call this on a restored plugin.
EQSceneBand& firstBand (Plugin& p) { return *p.eq().getScene().getTypedItems().getFirst(); }

struct StoredKind
{
    const char* name;
    // Takes the plugin as an argument so that one entry finds the parameter both in the instance
    // that writes and in the one that reads.
    std::function<Parameter& (Plugin&)> parameter;
};

const std::vector<StoredKind> storedKinds {
    { "element wet", [] (Plugin& p) -> Parameter& { return p.eq().getWetParameter(); } },
    { "element dry", [] (Plugin& p) -> Parameter& { return p.eq().getDryParameter(); } },
    { "scene gain", [] (Plugin& p) -> Parameter& { return p.eq().getScene().getGainParameter(); } },
    { "gain and Q interaction", [] (Plugin& p) -> Parameter& { return p.eq().getGainQInteractionOption(); } },
    { "grid contrast", [] (Plugin& p) -> Parameter& { return p.eq().getGridContrastOption(); } },
    { "band gain", [] (Plugin& p) -> Parameter& { return firstBand (p).getGainParameter(); } },
    { "band width", [] (Plugin& p) -> Parameter& { return firstBand (p).getWidthParameter(); } },
    { "band dynamics ratio", [] (Plugin& p) -> Parameter& { return firstBand (p).getRatioParameter(); } },
    { "band dynamics range", [] (Plugin& p) -> Parameter& { return firstBand (p).getRangeParameter(); } },
    { "oversampler minimum rate", [] (Plugin& p) -> Parameter& { return p.eq().getRealtimeOversampler().getMinRateParameter(); } },
    { "analyser release", [] (Plugin& p) -> Parameter& { return p.eq().getAnalyserSettings().getSettings().getReleaseParameter(); } },
    { "analyser centre", [] (Plugin& p) -> Parameter& { return p.eq().getAnalyserSettings().getSettings().getCenterParameter(); } },
    { "analyser range", [] (Plugin& p) -> Parameter& { return p.eq().getAnalyserSettings().getSettings().getRangeParameter(); } },
    { "analyser slope", [] (Plugin& p) -> Parameter& { return p.eq().getAnalyserSettings().getSettings().getSlopeParameter(); } },
    { "analyser smoothing", [] (Plugin& p) -> Parameter& { return p.eq().getAnalyserSettings().getSettings().getSmoothParameter(); } },
    { "analyser refresh rate", [] (Plugin& p) -> Parameter& { return p.eq().getAnalyserSettings().getSettings().getRefreshRateParameter(); } },
};

// The band entries of the table go through firstBand, so the plugin needs an item before they are
// looked up.
std::unique_ptr<Plugin> pluginWithABand()
{
    auto p = std::make_unique<Plugin>();
    test::addPeak (p->eq(), 0.25, false, 0.4);
    return p;
}
} // namespace

TEST (StoredNumbers, EveryStoredKindReadsBackAsTheSameDouble)
{
    for (const auto& kind : storedKinds)
        for (const double fraction : awkwardFractions)
        {
            auto written = pluginWithABand();
            auto& source = kind.parameter (*written);
            source.setValue (source.getMinimum() + fraction * (source.getMaximum() - source.getMinimum()));
            // The expected value is what the parameter kept, not what was passed to setValue, so a
            // setter that adjusts its input is not mistaken for a storage error.
            const double value = source.getValue();

            // twice through a fresh instance: the value read is the value written, every time
            auto chunk = written->state();

            for (int generation = 1; generation <= 2; ++generation)
            {
                auto read = std::make_unique<Plugin>();
                read->restore (chunk);
                // ASSERT leaves the test here, before firstBand could dereference an item in an
                // empty scene.
                ASSERT_EQ (read->eq().getScene().getNumItems(), 1) << kind.name;
                // EXPECT_EQ compares with ==. EXPECT_DOUBLE_EQ would accept a value up to 4 ulps
                // away and let a neighbouring double pass.
                EXPECT_EQ (kind.parameter (*read).getValue(), value)
                    << kind.name << " at " << fraction << ", generation " << generation;
                chunk = read->state();
            }
        }
}

// Among the inputs, 20.000000000000004 and 19999.999999999996 are the doubles right next to 20 and
// 20000, where a slip of one ulp would land on the round number.
TEST (StoredNumbers, ABandFrequencyStoredInHertzReadsBackAsTheSameHertz)
{
    // the frequency is stored in Hz and read back through the axis' logarithm, which on its own
    // lands an ulp or more away and would walk on with every save
    for (const double hz : { 250.0000000000001, 20.000000000000004, 1000.0 / 3.0, 632.4555320336759, 19999.999999999996,
                             M_PI * 1000.0, 41.2034 })
    {
        auto written = pluginWithABand();
        auto& frequency = firstBand (*written).getFrequencyParameter();
        const auto value = frequency.getValueForFrequency (hz);
        ASSERT_TRUE (value.has_value());
        frequency.setValue (*value);
        // The reference is the hertz value after the trip through the axis, which may already
        // differ from hz by an ulp. What is tested is that saving adds nothing to that.
        const double storedHz = firstBand (*written).getFrequencyHz();

        auto chunk = written->state();

        for (int generation = 1; generation <= 3; ++generation)
        {
            auto read = std::make_unique<Plugin>();
            read->restore (chunk);
            ASSERT_EQ (read->eq().getScene().getNumItems(), 1);
            EXPECT_EQ (firstBand (*read).getFrequencyHz(), storedHz) << hz << " Hz, generation " << generation;
            chunk = read->state();
        }
    }
}
