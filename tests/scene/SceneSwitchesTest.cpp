#include "SceneTestSupport.h"

#include <cmath>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

/** The index of the largest left sample of out from start on. */
size_t peakFrom (const Stereo& out, size_t start)
{
    size_t peak = start;
    for (size_t i = start; i < out.size(); ++i)
        if (std::abs (out.left[i]) > std::abs (out.left[peak]))
            peak = i;
    return peak;
}

/** The delay an impulse takes through the scene now: the scene is first run silent for long enough
    to flush what earlier blocks left in it. The bands are static boosts, so the peak is the delay. */
int measuredDelay (EQScene& scene, int maxDelay)
{
    const size_t flush = (size_t) (2 * maxDelay + 20000);
    const size_t at = flush + 37;
    Stereo in (at + (size_t) maxDelay + 20000);
    in.left[at] = in.right[at] = 1.0;
    const auto out = runScene (scene, in, block);
    return (int) peakFrom (out, flush) - (int) at;
}
} // namespace

/** Two bands, one on every channel and one on the left, in either order, each with linear or
    minimum phase, with the "proc" switch of one channel turned off after the scene was prepared:
    sines at bin frequencies of the filters come out as the product of the bands still switched on. */
TEST (SceneProcSwitches, OnlyBandsOnChannelsSwitchedOnShapeTheSignal)
{
    struct BandSpec
    {
        double hz, gainDb, q;
        int chan;
    };
    const BandSpec allBand { 1000.0, 12.0, 0.7, bandchannel::all };
    const BandSpec leftBand { 3000.0, 12.0, 1.0, bandchannel::left };

    for (bool leftFirst : { false, true })
        for (const char* off : { "", "left", "all" })
            for (bool linear : { false, true })
            {
                const auto name = juce::String (leftFirst ? "[left, all]" : "[all, left]") + " proc " + off
                                + " off, " + (linear ? "linear" : "minimum") + " phase";
                EQScene scene;
                std::vector<EQSceneBand*> bands;
                for (auto* s : leftFirst ? std::vector<const BandSpec*> { &leftBand, &allBand }
                                         : std::vector<const BandSpec*> { &allBand, &leftBand })
                {
                    auto* b = addSceneBand (scene, bandtype::peak, s->hz, s->gainDb, s->q, s->chan);
                    if (linear)
                        b->getLinearPhaseParameter().setValue (1.0);
                    bands.push_back (b);
                }
                scene.prepareToPlay (rate, block);

                if (juce::String (off).isNotEmpty())
                    scene.getProcessingSwitches().setValue (ChannelSwitches::findChannel (off), 0.0);

                const int latency = scene.getLatencySamples();
                const int n = 8192;
                const double binHz = rate / n;

                for (int bin : { 34, 171, 512, 683 })
                {
                    const double w = twoPi * bin * binHz / rate;
                    const size_t total = (size_t) (latency + 3 * n);
                    Stereo in (total);
                    const cd inL = std::polar (0.5, 0.3), inR = std::polar (0.4, -1.1);
                    for (size_t i = 0; i < total; ++i)
                    {
                        in.left[i] = (inL * std::polar (1.0, w * (double) i)).real();
                        in.right[i] = (inR * std::polar (1.0, w * (double) i)).real();
                    }

                    const auto out = runScene (scene, in, block);

                    cd l = inL, r = inR;
                    for (auto it = bands.rbegin(); it != bands.rend(); ++it)
                    {
                        auto* b = *it;
                        const bool on = scene.getProcessingSwitches().isOn (b->getChannelIndex() == bandchannel::left ? "left" : "all");
                        if (! on)
                            continue;
                        const cd h = linear ? cd (b->getMagnitude (bin * binHz), 0.0) : biquadResponse (b->getCoefficients(), w);
                        applyRouted (l, r, h, b->getChannelIndex());
                    }
                    l *= std::polar (1.0, -w * latency);
                    r *= std::polar (1.0, -w * latency);

                    const size_t from = total - (size_t) n;
                    EXPECT_NEAR (std::abs (fitPhasor (out.left, w, from, total) - l), 0.0, 1e-6) << name << " bin " << bin << " left";
                    EXPECT_NEAR (std::abs (fitPhasor (out.right, w, from, total) - r), 0.0, 1e-6) << name << " bin " << bin << " right";
                }
            }
}

/** A walk of mute, solo, "bypassEq", "proc" and linear-phase toggles over three bands: after every
    step the delay the scene reports is the delay an impulse takes through it. */
TEST (SceneProcSwitches, TheReportedDelayIsTheImpulsesDelayAfterEveryToggle)
{
    EQScene scene;
    std::vector<EQSceneBand*> bands;
    const int chans[] = { bandchannel::all, bandchannel::left, bandchannel::all };
    double hz = 400.0;
    for (int chan : chans)
    {
        auto* b = addSceneBand (scene, bandtype::peak, hz, 6.0, 2.0, chan);
        b->getLinearPhaseParameter().setValue (1.0);
        bands.push_back (b);
        hz *= 3.0;
    }
    scene.prepareToPlay (rate, block);
    const int oneFilter = 3 * 4096 - block;

    // Each step: what is toggled and on which band (or switch).
    struct Step
    {
        enum Kind { mute, solo, bypassEq, proc, linear } kind;
        int which;
    };
    const Step walk[] = {
        { Step::mute, 0 }, { Step::bypassEq, 0 }, { Step::bypassEq, 0 }, { Step::mute, 0 },
        { Step::proc, ChannelSwitches::left }, { Step::solo, 1 }, { Step::proc, ChannelSwitches::left },
        { Step::solo, 1 }, { Step::linear, 1 }, { Step::mute, 2 }, { Step::proc, ChannelSwitches::all },
        { Step::bypassEq, 0 }, { Step::mute, 2 }, { Step::linear, 1 }, { Step::proc, ChannelSwitches::all },
        { Step::solo, 2 }, { Step::mute, 0 }, { Step::bypassEq, 0 }, { Step::linear, 0 }, { Step::solo, 2 },
        { Step::mute, 1 }, { Step::bypassEq, 0 }, { Step::linear, 2 }, { Step::mute, 0 }, { Step::mute, 1 },
    };

    int stepIndex = 0;
    const int before = measuredDelay (scene, 3 * oneFilter);
    ASSERT_EQ (before, scene.getLatencySamples());

    for (auto& step : walk)
    {
        ++stepIndex;
        auto toggle = [] (Parameter& p) { p.setValue (p.getValue() != 0.0 ? 0.0 : 1.0); };

        switch (step.kind)
        {
            case Step::mute:     bands[(size_t) step.which]->setMuted (! bands[(size_t) step.which]->isMuted()); break;
            case Step::solo:     bands[(size_t) step.which]->setSoloed (! bands[(size_t) step.which]->isSoloed()); break;
            case Step::bypassEq: toggle (scene.getBypassEqParameter()); break;
            case Step::proc:
                scene.getProcessingSwitches().setValue (step.which, scene.getProcessingSwitches().isOn (step.which) ? 0.0 : 1.0);
                break;
            case Step::linear:   toggle (bands[(size_t) step.which]->getLinearPhaseParameter()); break;
        }

        const int reported = scene.getLatencySamples();
        EXPECT_EQ (measuredDelay (scene, 3 * oneFilter), reported) << "after step " << stepIndex;
    }
}
