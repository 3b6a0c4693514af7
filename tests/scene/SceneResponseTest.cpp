/*
 * Checks what an EQ scene does to audio by running sines, impulses and noise through it and
 * comparing the output with the response, delay and band order expected of it. Unless a test is
 * about a later change, the bands are added first, then prepareToPlay is called, and only then is
 * the latency read and a signal run. A scene keeps its filter memory from one run to the next, so
 * the sweep measures only the end of each signal, and the comparison of whole outputs between
 * scenes uses scenes that have processed nothing yet.
 */
#include "SceneTestSupport.h"

#include <cmath>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
constexpr double rate = 48000.0;
// The block size is part of the expected latency: one linear-phase filter delays by 3 * 4096 - 256
// = 12032 samples.
constexpr int block = 256;

// Arguments for addSceneBand; linear takes effect only when checkSweep is called with withLinear.
struct BandSpec
{
    int type;
    double hz, gainDb, q;
    bool linear;
};

/** Three bands that together shape the whole range: a cut, a shelf and a boost. */
const BandSpec bandSpecs[] = {
    { 0, 1000.0, 9.0, 1.5, false },
    { 1, 200.0, -6.0, 0.7, true },
    { 0, 6000.0, -7.5, 3.0, false },
    { 2, 9000.0, 4.0, 0.8, true },
};

/** Measures a sine per frequency and compares with the product of the bands' designed responses:
    minimum-phase bands by their complex response in the road's order, linear-phase bands by their
    magnitude, with the scene's reported delay. */
void checkSweep (int chan, bool withLinear)
{
    EQScene scene;
    std::vector<EQSceneBand*> bands;
    for (auto& s : bandSpecs)
    {
        auto* b = addSceneBand (scene, s.type, s.hz, s.gainDb, s.q, chan);
        if (s.linear && withLinear)
            b->getLinearPhaseParameter().setValue (1.0);
        bands.push_back (b);
    }
    scene.prepareToPlay (rate, block);

    const int latency = scene.getLatencySamples();
    const int n = 8192;
    // Bin frequencies of the filter, so its zero-phase gain is exact.
    const double binHz = rate / 8192.0;

    // The minimum-phase band between the two linear-phase ones does not split them, so they share
    // one filter and the delay is 12032 samples rather than 24064.
    if (withLinear)
        EXPECT_EQ (latency, 3 * 4096 - block);
    else
        EXPECT_EQ (latency, 0);

    // A bin is 5.859375 Hz wide, so bin 1024 is exactly 6000 Hz and bin 1536 exactly 9000 Hz, the
    // frequencies of two of the bands; bins 9 and 2731 probe near 53 Hz and 16 kHz.
    for (int bin : { 9, 34, 171, 683, 1024, 1536, 2731 })
    {
        const double w = twoPi * bin * binHz / rate;
        const size_t total = (size_t) (latency + 3 * n);
        Stereo in (total);
        // The channels differ in amplitude and phase, so swapped channels or a wrong sum or
        // difference routing would move the fitted phasors.
        const cd inL = std::polar (0.8, 0.3), inR = std::polar (0.35, -1.1);
        for (size_t i = 0; i < total; ++i)
        {
            in.left[i] = (inL * std::polar (1.0, w * (double) i)).real();
            in.right[i] = (inR * std::polar (1.0, w * (double) i)).real();
        }

        const auto out = runScene (scene, in, block);

        cd l = inL, r = inR;
        // The road runs the list from its last band to its first.
        for (auto it = bands.rbegin(); it != bands.rend(); ++it)
        {
            auto* b = *it;
            const cd h = b->isLinearPhase() ? cd (b->getMagnitude (bin * binHz), 0.0)
                                            : biquadResponse (b->getCoefficients(), w);
            applyRouted (l, r, h, chan);
        }
        // getMagnitude carries no phase, so the delay is applied here once for the whole road;
        // with a latency of 0 the factor is 1.
        const cd delay = std::polar (1.0, -w * latency);
        l *= delay;
        r *= delay;

        // Only the last 8192 samples are fitted. By then the onset and the tail of the previous
        // bin have died away, and the window holds a whole number of cycles, bin of them.
        const size_t from = total - (size_t) n, to = total;
        const cd gotL = fitPhasor (out.left, w, from, to), gotR = fitPhasor (out.right, w, from, to);
        EXPECT_NEAR (std::abs (gotL - l), 0.0, 1e-6) << "chan " << chan << " bin " << bin << " left";
        EXPECT_NEAR (std::abs (gotR - r), 0.0, 1e-6) << "chan " << chan << " bin " << bin << " right";
    }
}
} // namespace

// The parameters are the channel code, as applyRouted reads it, and whether the bands marked
// linear are switched to linear phase.
class SceneSweep : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P (SceneSweep, MeasuredSinesAreTheProductOfTheBands)
{
    checkSweep (std::get<0> (GetParam()), std::get<1> (GetParam()));
}

// Five channel codes times two phase settings give ten sweeps.
INSTANTIATE_TEST_SUITE_P (Routings, SceneSweep,
                          ::testing::Combine (::testing::Values (0, 1, 2, 3, 4), ::testing::Bool()));

TEST (SceneLatency, RunsOfLinearPhaseBandsShareOneFilterAndTheImpulseArrivesAtTheReportedDelay)
{
    // kinds is in list order, while the road runs it backwards; runs is the number of linear-phase
    // filters expected to be active.
    struct Case
    {
        const char* name;
        std::vector<int> kinds; // 0 minimum phase static, 1 linear static, 2 minimum phase dynamic
        int runs;
    };
    // A static minimum-phase band between linear ones leaves them in one run, while a dynamic one
    // splits them, so "lin dyn lin" needs two filters.
    const Case cases[] = {
        { "lin min lin", { 1, 0, 1 }, 1 },
        { "lin dyn lin", { 1, 2, 1 }, 2 },
        { "lin lin", { 1, 1 }, 1 },
        { "min", { 0 }, 0 },
    };

    for (auto& c : cases)
    {
        EQScene scene;
        std::vector<EQSceneBand*> bands;
        double hz = 300.0;
        for (int kind : c.kinds)
        {
            auto* b = addSceneBand (scene, 0, hz, 6.0, 2.0, 0);
            hz *= 4;
            if (kind == 1)
                b->getLinearPhaseParameter().setValue (1.0);
            if (kind == 2)
                b->getRatioParameter().setValue (0.5);
            bands.push_back (b);
        }
        scene.prepareToPlay (rate, block);

        int activeFilters = 0;
        for (auto* b : bands)
            activeFilters += b->getFilter().isActive() ? 1 : 0;
        EXPECT_EQ (activeFilters, c.runs) << c.name;
        // The front of the list comes last in the road, so a run that reaches it has its shared
        // filter there, at the end of the run.
        if (c.runs > 0)
        {
            EXPECT_TRUE (bands.front()->getFilter().isActive()) << c.name;
        }

        const int latency = scene.getLatencySamples();
        // Each run adds a full filter delay: 0, 12032 or 24064 samples for 0, 1 or 2 runs.
        EXPECT_EQ (latency, c.runs * (3 * 4096 - block)) << c.name;

        // Only linear-phase bands: the zero-phase response peaks at its centre.
        if (c.name == std::string ("lin lin"))
        {
            Stereo in ((size_t) latency + 20000);
            in.left[2048 + 100] = in.right[2048 + 100] = 1.0;
            const auto out = runScene (scene, in, block);
            // The strict comparison keeps the earliest of equal peaks. The impulse at 2148 should
            // peak at 2148 + 12032 = 14180.
            size_t peak = 0;
            for (size_t i = 0; i < out.size(); ++i)
                if (std::abs (out.left[i]) > std::abs (out.left[peak]))
                    peak = i;
            EXPECT_EQ ((int) peak - (2048 + 100), latency);
        }
    }
}

TEST (SceneLatency, SwitchingToMinimumPhaseKeepsTheDelayUntilTheNextRate)
{
    EQScene scene;
    auto* b = addSceneBand (scene, 0, 1000.0, 6.0, 1.0, 0);
    b->getLinearPhaseParameter().setValue (1.0);
    scene.prepareToPlay (rate, block);
    const int latency = scene.getLatencySamples();
    // With a latency of 0 the checks below would pass without showing that any delay was kept.
    ASSERT_GT (latency, 0);

    b->getLinearPhaseParameter().setValue (0.0);
    EXPECT_TRUE (b->keepsLatency());
    EXPECT_EQ (scene.getLatencySamples(), latency);

    // The kept delay is a pure delay in front of the minimum-phase band.
    Stereo in ((size_t) latency + 40000);
    in.left[500] = in.right[500] = 1.0;
    const auto out = runScene (scene, in, block);
    // The output must be exactly zero up to sample 500 + 12032 = 12532. A linear-phase filter
    // would already ring before that point, so this also shows that the band now runs as minimum
    // phase.
    for (size_t i = 0; i < (size_t) (500 + latency); ++i)
        ASSERT_EQ (out.left[i], 0.0) << i;
    EXPECT_NE (out.left[(size_t) (500 + latency)], 0.0);

    // Preparing at a new rate is what drops the kept delay.
    scene.prepareToPlay (96000.0, block);
    EXPECT_FALSE (b->keepsLatency());
    EXPECT_EQ (scene.getLatencySamples(), 0);
}

TEST (SceneOrder, BandsRunFromTheLastOfTheListToTheFirst)
{
    EQScene scene;
    auto* a = addSceneBand (scene, 0, 100.0, 3.0, 1.0, 0);
    auto* b = addSceneBand (scene, 0, 1000.0, 3.0, 1.0, 0);
    auto* c = addSceneBand (scene, 0, 5000.0, 3.0, 1.0, 0);
    scene.prepareToPlay (rate, block);
    const auto order = scene.getProcessOrder();
    ASSERT_EQ (order.size(), 3);
    EXPECT_EQ (order[0], c);
    EXPECT_EQ (order[1], b);
    EXPECT_EQ (order[2], a);

    // A muted band leaves the signal alone; unmuted it filters again.
    Stereo in (2000);
    in.left[10] = in.right[10] = 1.0;
    a->setMuted (true);
    b->setMuted (true);
    c->setMuted (true);
    // With every band muted the samples must come back bit for bit, hence the exact comparison.
    EXPECT_EQ (runScene (scene, in, block).left, in.left);
    c->setMuted (false);
    EXPECT_NE (runScene (scene, in, block).left, in.left);
    EXPECT_EQ (scene.getProcessOrder().size(), 1); // inaudible bands leave the road
    a->setMuted (false);
    b->setMuted (false);

    scene.getPowerParameter().setValue (0.0);
    EXPECT_EQ (scene.getProcessOrder().size(), 3); // power off empties it only at the next rebuild
    scene.rebuildProcessOrder();
    EXPECT_EQ (scene.getProcessOrder().size(), 0);
    // Switching the power on refills the order without a call to rebuildProcessOrder, unlike
    // switching it off.
    scene.getPowerParameter().setValue (1.0);
    EXPECT_EQ (scene.getProcessOrder().size(), 3);
}

TEST (SceneDefaults, ANewSceneIsNeutral)
{
    EQScene scene;
    EXPECT_TRUE (scene.isPowered());
    EXPECT_EQ (scene.getLevelRange(), 15.0);
    EXPECT_EQ (scene.getQScale(), 0.0);
    EXPECT_EQ (scene.getLatencySamples(), 0);
    EXPECT_TRUE (scene.getOutputBand().isMuted());
    EXPECT_EQ (scene.getOutputBand().getTypeIndex(), bandtype::bandPass);
    EXPECT_EQ (scene.getNumItems(), 0);
    EXPECT_TRUE (scene.getListenSwitches().isOn ("all"));
    EXPECT_FALSE (scene.getListenSwitches().isOn ("mid"));
    EXPECT_TRUE (scene.getProcessingSwitches().isOn ("side"));
    // Y runs downwards: the top of the range, +15 dB, is 0 and the bottom, -15 dB, is 1.
    EXPECT_DOUBLE_EQ (scene.gainToY (15.0), 0.0);
    EXPECT_DOUBLE_EQ (scene.gainToY (-15.0), 1.0);
    // g starts at 1 so that the expected 0 proves it was written.
    double f = 0, g = 1;
    scene.positionToFrequency (1.0, 0.5, f, g);
    EXPECT_DOUBLE_EQ (f, 22000.0);
    EXPECT_EQ (g, 0.0);
    // A range of zero has no scale to divide by; any gain is then expected in the middle, at 0.5.
    scene.getGainScaleParameter().setValue (0.0);
    EXPECT_DOUBLE_EQ (scene.gainToY (10.0), 0.5);

    // A silent scene input stays silent and a neutral scene passes the signal unchanged.
    scene.getGainScaleParameter().setValue (15.0);
    scene.prepareToPlay (rate, block);
    Stereo in (1000);
    for (size_t i = 0; i < in.size(); ++i)
        in.left[i] = std::sin (0.01 * (double) i), in.right[i] = 0.25;
    const auto out = runScene (scene, in, block);
    EXPECT_EQ (out.left, in.left);
    EXPECT_EQ (out.right, in.right);
}

TEST (SceneLatency, ARateChangeOrAStateReadFiltersExactlyAsAFirstPrepare)
{
    // 1 linear static, 0 minimum phase static, 2 minimum phase dynamic: two runs of linear bands.
    const int kinds[] = { 1, 1, 0, 1, 2, 1, 1 };
    // Frequencies rise by 2.2 per band from 60 Hz to about 6.8 kHz. Only the dynamic band splits
    // the linear ones; the static band at index 2 does not.
    auto build = [&] (EQScene& scene)
    {
        double hz = 60.0;
        for (int kind : kinds)
        {
            auto* b = addSceneBand (scene, 0, hz, kind == 0 ? -4.0 : 5.0, 1.5, 0);
            hz *= 2.2;
            if (kind == 1)
                b->getLinearPhaseParameter().setValue (1.0);
            if (kind == 2)
                b->getRatioParameter().setValue (0.5);
        }
    };

    EQScene reference, reprepared, read;
    build (reference);
    reference.prepareToPlay (rate, block);

    build (reprepared);
    // The first prepare sizes everything for another rate and block, so anything left over from it
    // would show in the latency or the output.
    reprepared.prepareToPlay (2.0 * rate, 2 * block);
    reprepared.prepareToPlay (rate, block);

    juce::XmlElement parent ("parent");
    reference.writeXml (parent, readmode::hostState);
    // The scene starts with a prepared linear-phase band of its own. readXml has to replace that
    // band and set up the new filters without another prepareToPlay.
    addSceneBand (read, 0, 500.0, 3.0, 1.0, 0)->getLinearPhaseParameter().setValue (1.0);
    read.prepareToPlay (rate, block);
    read.readXml (parent, readmode::hostState, nullptr);

    const int latency = reference.getLatencySamples();
    ASSERT_EQ (latency, 2 * (3 * 4096 - block));

    Stereo in ((size_t) latency + 30000);
    uint32_t seed = 1;
    for (size_t i = 0; i < in.size(); ++i)
    {
        // The unsigned product wraps modulo 2^32, which makes the noise repeatable. The upper 24
        // bits are scaled to [-0.5, 0.5); the first sample is about -0.2635.
        seed = seed * 1664525u + 1013904223u;
        in.left[i] = (double) (seed >> 8) / 16777216.0 - 0.5;
        in.right[i] = 0.5 * in.left[i];
    }
    const auto expected = runScene (reference, in, block);

    for (auto* scene : { &reprepared, &read })
    {
        const char* name = scene == &reprepared ? "rate change" : "state read";
        // A difference in size ends the test here, before the loop below indexes both lists.
        ASSERT_EQ (scene->getTypedItems().size(), reference.getTypedItems().size()) << name;
        for (int i = 0; i < reference.getTypedItems().size(); ++i)
            EXPECT_EQ (scene->getTypedItems()[i]->getFilter().isActive(),
                       reference.getTypedItems()[i]->getFilter().isActive()) << name << " band " << i;
        EXPECT_EQ (scene->getLatencySamples(), latency) << name;

        const auto out = runScene (*scene, in, block);
        double worst = 0;
        for (size_t i = 0; i < in.size(); ++i)
            worst = std::max ({ worst, std::abs (out.left[i] - expected.left[i]),
                                std::abs (out.right[i] - expected.right[i]) });
        EXPECT_LT (worst, 1e-12) << name;
    }
}
