// Modulation as a host hears it: LFOs and envelope followers of the product's own source set,
// connected to a band's gain, move the plug-in's output, rendered through the processor with the
// host's play head.
#include "../scene/SceneTestSupport.h"
#include "eq/EQPluginSupport.h"
#include "modulation/ClassicModulationSources.h"
#include "modulation/ModulationConnection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
constexpr double rate = 48000.0, toneHz = 1000.0;

struct HostPlayHead : public juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo p;
        p.setBpm (bpm);
        p.setIsPlaying (true);
        if (givesBeats)
            p.setPpqPosition (ppq);
        return p;
    }

    double bpm = 120.0, ppq = 0.0;
    bool givesBeats = true;
};

/** An instance with one peak band at the tone's frequency, prepared for blocks of `block`. */
struct ModulatedInstance
{
    ModulatedInstance (int oversamplingExponent, int block)
    {
        plugin.eq().getRealtimeOversampler().setRatioExponent (oversamplingExponent);
        band = addSceneBand (plugin.eq().getScene(), bandtype::peak, toneHz, 12.0, 1.0, 0);
        plugin.frame->setPlayHead (&head);
        plugin.frame->prepareToPlay (rate, block);
        baseDb = band->getGainDb();
    }

    ~ModulatedInstance()
    {
        band->getGainParameter().removeAllConnections (nullptr);
        plugin.frame->setPlayHead (nullptr);
        plugin.frame->releaseResources();
    }

    ClassicModulationSources& sources() { return plugin.product->getModulationSources(); }

    /** The tone with the amplitude envelope, through the processor block by block; the host's
        beat position moves with it from `firstBeat`. Per block: the gain heard, in dB, against
        the input that reached the output in that block (the latency taken off). */
    std::vector<double> gainsHeard (size_t length, int block, double firstBeat, const std::function<double (size_t)>& amplitude)
    {
        const int latency = plugin.frame->getLatencySamples();
        std::vector<double> in (length), out (length);
        for (size_t i = 0; i < length; ++i)
            in[i] = amplitude (i) * std::sin (juce::MathConstants<double>::twoPi * toneHz * (double) i / rate);

        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, block);
        for (size_t start = 0; start + (size_t) block <= length; start += (size_t) block)
        {
            head.ppq = firstBeat + (double) start * head.bpm / (60.0 * rate);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (c, i, (float) in[start + (size_t) i]);
            plugin.frame->processBlock (buffer, midi);
            for (int i = 0; i < block; ++i)
                out[start + (size_t) i] = buffer.getSample (0, i);
        }

        std::vector<double> heard;
        for (size_t start = (size_t) latency; start + (size_t) block <= length; start += (size_t) block)
        {
            double eIn = 0.0, eOut = 0.0;
            for (size_t i = start; i < start + (size_t) block; ++i)
            {
                eIn += in[i - (size_t) latency] * in[i - (size_t) latency];
                eOut += out[i] * out[i];
            }
            heard.push_back (10.0 * std::log10 (eOut / eIn));
        }
        return heard;
    }

    EQPlugin plugin;
    HostPlayHead head;
    EQSceneBand* band = nullptr;
    double baseDb = 0.0;
};

/** The smallest worst-case distance between heard[k] and asked[k - lag] over the lags allowed,
    from block `from` on; the lag found goes to `lagFound`. */
double bestFit (const std::vector<double>& heard, const std::vector<double>& asked, size_t from, size_t maxLag, size_t& lagFound,
                const std::function<bool (size_t)>& skip = {})
{
    double best = 1e9;
    for (size_t d = 0; d <= maxLag; ++d)
    {
        double worst = 0.0;
        for (size_t k = std::max (from, d); k < heard.size() && k - d < asked.size(); ++k)
            if (! skip || ! skip (k))
                worst = std::max (worst, std::abs (heard[k] - asked[k - d]));
        if (worst < best)
        {
            best = worst;
            lagFound = d;
        }
    }
    return best;
}
} // namespace

TEST (ModulatedProcessor, AnLFOOnABandsGainMovesTheOutputAtItsRateAndDepthInTimeWithTheHost)
{
    struct Case { int oversampling; double depth; bool hostBeats; };
    for (const auto& c : { Case { 0, 1.0, true }, Case { 1, 0.5, true }, Case { 0, 0.75, false } })
    {
        SCOPED_TRACE (juce::String (c.oversampling) + " " + juce::String (c.depth) + " " + juce::String ((int) c.hostBeats));
        constexpr int block = 480;
        constexpr size_t length = 192000;
        ModulatedInstance instance (c.oversampling, block);
        instance.head.givesBeats = c.hostBeats;
        const double base = instance.baseDb;
        ASSERT_GT (base, 6.0);

        auto* lfo = new LFO();
        ASSERT_TRUE (lfo->moveToList (&instance.sources().getLFOs(), -1, nullptr));
        for (auto* o : lfo->getTempo().getOptions())
            if (o->getName() == "1/2")
                lfo->getTempo().setValue (o->value); // two beats: a second at 120 bpm
        // a new source runs once the message loop has seen it (as after a user adds one)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        auto* connection = instance.band->getGainParameter().connectToSource (lfo, 0, nullptr);
        ASSERT_NE (connection, nullptr);
        connection->getDepthParameter().setValue (c.depth);

        constexpr double firstBeat = 7.3;
        constexpr double cycleBeats = 2.0;
        const auto heard = instance.gainsHeard (length, block, firstBeat, [] (size_t) { return 0.1; });

        // what the settings ask for at each block's start: the gain times d * sin + 1 - d
        std::vector<double> asked;
        for (size_t start = 0; start + block <= length; start += block)
        {
            const double beat = firstBeat + (double) start / 24000.0;
            const double phase = std::fmod (beat, cycleBeats) / cycleBeats;
            asked.push_back (base * (c.depth * std::sin (juce::MathConstants<double>::twoPi * phase) + 1.0 - c.depth));
        }

        const size_t settled = 25;
        if (c.hostBeats)
        {
            size_t lag = 0;
            EXPECT_LT (bestFit (heard, asked, settled, 4, lag), 0.2 * base) << "the phase follows the host's beats";
            EXPECT_LE (lag, 3u);
        }

        double lowest = 1e9, highest = -1e9, mean = 0.0;
        for (size_t k = settled; k < heard.size(); ++k)
        {
            lowest = std::min (lowest, heard[k]);
            highest = std::max (highest, heard[k]);
            mean += heard[k] / (double) (heard.size() - settled);
        }

        int crossings = 0;
        for (size_t k = settled + 1; k < heard.size(); ++k)
            crossings += (heard[k - 1] < mean) != (heard[k] < mean) ? 1 : 0;

        EXPECT_NEAR (highest - lowest, 2.0 * c.depth * base, 0.1 * c.depth * base) << "the depth";
        EXPECT_NEAR (crossings / 2.0, (double) (heard.size() - settled) * block / 48000.0, 0.6) << "the rate";
        EXPECT_EQ (instance.band->getGainParameter().getValue() * instance.plugin.eq().getScene().getLevelRange(), base)
            << "the setting itself never moves";
    }
}

TEST (ModulatedProcessor, AnEnvelopeFollowerOnABandsGainFollowsTheInputsEnvelope)
{
    struct Case { int oversampling; double attack, release; };
    for (const auto& c : { Case { 0, 0.6, 1.0 }, Case { 1, 0.5, 0.9 } })
    {
        SCOPED_TRACE (juce::String (c.oversampling) + " " + juce::String (c.attack) + " " + juce::String (c.release));
        constexpr int block = 480;
        constexpr size_t length = 204000;
        ModulatedInstance instance (c.oversampling, block);
        const double base = instance.baseDb;

        auto* follower = new EnvelopeFollowerModulationSource();
        ASSERT_TRUE (follower->moveToList (&instance.sources().getFollowers(), -1, nullptr));
        follower->getAttack().setValue (c.attack);
        follower->getRelease().setValue (c.release);
        instance.sources().prepareToPlay (instance.sources().getSampleRate());
        ASSERT_NE (instance.band->getGainParameter().connectToSource (follower, 0, nullptr), nullptr);

        // quiet, loud for most of a second, quiet again
        constexpr size_t loudFrom = 12000, loudTo = 96000;
        const auto amplitude = [] (size_t i) { return i >= loudFrom && i < loudTo ? 0.8 : 0.05; };
        const auto heard = instance.gainsHeard (length, block, 0.0, amplitude);

        // an independent follower: one pole on the rectified input, time constants of t^2 seconds
        const double up = 1.0 - std::exp (-1.0 / (c.attack * c.attack * rate));
        const double down = 1.0 - std::exp (-1.0 / (c.release * c.release * rate));
        std::vector<double> asked;
        double level = 0.0;
        for (size_t i = 0; i < length; ++i)
        {
            const double x = std::abs ((float) (amplitude (i) * std::sin (juce::MathConstants<double>::twoPi * toneHz * (double) i / rate)));
            level += (x > level ? up : down) * (x - level);
            if (i % block == 0)
                asked.push_back (base * level); // multiplies the gain: depth 1, level 0..1
        }

        double peak = 0.0;
        for (double a : asked)
            peak = std::max (peak, a);
        ASSERT_GT (peak, 0.3 * base) << "the loud part moves the gain well away from the quiet one";

        // the band rings for a moment where the input's level jumps, and its gain glides (some
        // 30 ms) from where it was before the first block: those blocks say nothing of the
        // follower. Slow times keep the glide's share of the error small.
        const auto nearAnEdge = [] (size_t k)
        {
            const size_t at = k * block;
            return (at + block > loudFrom && at < loudFrom + 3 * block) || (at + block > loudTo && at < loudTo + 3 * block);
        };
        size_t lag = 0;
        EXPECT_LT (bestFit (heard, asked, 12, 8, lag, nearAnEdge), 0.1 * peak) << "the gain follows the envelope with the attack and release set";
        EXPECT_LE (lag, 6u);

        // the rise and the fall take the times set: the gain a time constant after each edge
        const auto blockAt = [&] (double seconds) { return (size_t) (seconds * rate / block) + lag; };
        const double attackSeconds = c.attack * c.attack, releaseSeconds = c.release * c.release;
        const double loudStart = loudFrom / rate, loudEnd = loudTo / rate;
        EXPECT_NEAR (heard[blockAt (loudStart + attackSeconds)], asked[(size_t) ((loudStart + attackSeconds) * rate / block)], 0.1 * peak);
        EXPECT_NEAR (heard[blockAt (loudEnd + releaseSeconds)], asked[(size_t) ((loudEnd + releaseSeconds) * rate / block)], 0.1 * peak);
    }
}
