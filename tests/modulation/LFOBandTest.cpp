#include "../scene/SceneTestSupport.h"
#include "modulation/LFO.h"
#include "modulation/ModulationConnection.h"
#include "modulation/ModulationList.h"

#include <cmath>
#include <vector>

using namespace pallvenor;
using namespace pallvenor::test;

// An LFO connected to a band's gain, rendered once per block from the host's beat position,
// moves the level of a tone at the band's centre at the LFO's rate and with its depth.
TEST (SceneLFOModulation, ABandsGainMovesAtTheLFOsRateAndDepth)
{
    constexpr double rate = 48000.0, bpm = 120.0;
    constexpr int block = 480;               // ten cycles of the tone, so a block's level is exact
    constexpr double samplesPerCycle = 12000; // "1/8" at 120 bpm: half a beat
    constexpr size_t length = 96000;

    ModulationList list;
    LFOList lfos;
    EQScene scene;
    scene.getModulationInfo().setModulationList (&list);
    scene.getModulationInfo().addProvider (&lfos);
    auto* band = addSceneBand (scene, bandtype::peak, 1000.0, 12.0, 1.0, 0);
    const double baseDb = band->getGainDb();
    ASSERT_GT (baseDb, 6.0);

    auto* lfo = new LFO();
    lfo->moveToList (&lfos, -1, nullptr);
    for (auto* o : lfo->getTempo().getOptions())
        if (o->getName() == "1/8")
            lfo->getTempo().setValue (o->value);

    auto& gain = band->getGainParameter();
    gain.setPoly (true); // the LFO renders per voice; this target reads that buffer
    auto* connection = gain.connectToSource (lfo, 0, nullptr);
    ASSERT_NE (connection, nullptr);
    connection->getDepthParameter().setValue (1.0);

    scene.prepareToPlay (rate, block);
    lfo->prepareToPlay (rate, block);

    Stereo in (length);
    for (size_t i = 0; i < length; ++i)
        in.left[i] = in.right[i] = 0.1 * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (double) i / rate);

    juce::AudioPlayHead::CurrentPositionInfo position;
    position.bpm = bpm;
    const auto out = runScene (scene, in, block, nullptr, [&] (size_t start)
    {
        position.ppqPosition = (double) start * bpm / (60.0 * rate);
        lfo->getRenderer().render (block, 0, position);
    });

    // the level of each block against the gain the LFO asks for at a block's start (base * sin),
    // allowing the band the few blocks its glide to a new gain takes
    std::vector<double> heard, asked;
    for (size_t start = 0; start + block <= length; start += block)
    {
        double eIn = 0.0, eOut = 0.0;
        for (size_t i = start; i < start + block; ++i)
        {
            eIn += in.left[i] * in.left[i];
            eOut += out.left[i] * out.left[i];
        }

        heard.push_back (10.0 * std::log10 (eOut / eIn));
        asked.push_back (baseDb * std::sin (juce::MathConstants<double>::twoPi * (double) start / samplesPerCycle));
    }

    const size_t settled = (size_t) samplesPerCycle / block;
    double best = 1e9;
    size_t lag = 0;
    for (size_t d = 0; d <= 4; ++d)
    {
        double worst = 0.0;
        for (size_t k = settled; k < heard.size(); ++k)
            worst = std::max (worst, std::abs (heard[k] - asked[k - d]));
        if (worst < best)
        {
            best = worst;
            lag = d;
        }
    }

    EXPECT_LT (best, 0.25 * baseDb) << "the level follows the LFO block by block (lag " << lag << ")";
    EXPECT_LE (lag, 3u);

    double lowest = 1e9, highest = -1e9;
    int crossings = 0;
    for (size_t k = settled; k < heard.size(); ++k)
    {
        lowest = std::min (lowest, heard[k]);
        highest = std::max (highest, heard[k]);
        crossings += (k > settled && (heard[k - 1] < 0.0) != (heard[k] < 0.0)) ? 1 : 0;
    }

    // the glide takes a little off the extremes
    EXPECT_NEAR (highest, baseDb, 0.2 * baseDb);
    EXPECT_NEAR (lowest, -baseDb, 0.2 * baseDb);
    EXPECT_NEAR (crossings / 2.0, (double) (heard.size() - settled) * block / samplesPerCycle, 0.5)
        << "the level moves at the LFO's rate";
    EXPECT_EQ (gain.getValue() * scene.getLevelRange(), baseDb) << "the setting itself never moves";

    gain.removeAllConnections (nullptr);
}
