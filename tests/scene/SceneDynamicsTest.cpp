/*
 * Plays sines, bursts and single pulses through an equaliser scene and measures when, and how far,
 * a band changes the level. Most checks compare output with input over the same late stretch of
 * frames, so start-up does not count and the input serves as the yardstick. The key signal is the
 * host's side chain, another EQScenes instance or the band's own input. When it is another
 * instance, the callback given to runScene has to process that instance for each block, in step
 * with the scene. Band settings go in before prepareToPlay, except where a change during playback
 * is itself under test.
 */
#include "SceneTestSupport.h"
#include "eq/EQScenes.h"

#include <algorithm>
#include <cmath>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 128;

Stereo sine (size_t n, double hz, double amplitude)
{
    Stereo s (n);
    for (size_t i = 0; i < n; ++i)
        s.left[i] = s.right[i] = amplitude * std::sin (twoPi * hz * (double) i / rate);
    return s;
}

// Covers the half-open range from..to, so to must be larger than from or the division is by zero.
double rms (const std::vector<double>& x, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += x[i] * x[i];
    return std::sqrt (sum / (double) (to - from));
}

/** A cut band at 1 kHz, dynamic from the host's side-chain input. */
EQSceneBand* dynamicCut (EQScene& scene, double ratio)
{
    // The -12 dB is the full depth that a completely open detector reaches; the tests expect this
    // figure. Callers may override the threshold and the side-chain choice afterwards, but do so
    // before prepareToPlay.
    auto* b = addSceneBand (scene, 0, 1000.0, -12.0, 1.0, 0);
    b->getRatioParameter().setValue (ratio);
    b->getDetector().setThreshold (-40.0);
    b->getDetector().setAttack (0.2);
    b->getDetector().setRelease (0.5);
    b->setExternalSideChain (true);
    return b;
}
} // namespace

TEST (SceneDynamics, ALoudSideChainMakesTheCutActAndAQuietOneLeavesTheSignal)
{
    const size_t n = 48000;
    const auto main = sine (n, 1000.0, 0.1);
    // The first half is left silent and the second carries 200 Hz at 0.8, about -2 dB and far
    // above the -40 dB threshold. Its pitch differs from the 1 kHz main signal, so a leak of the
    // side chain into the output would disturb the levels measured.
    Stereo sideChain (n);
    for (size_t i = n / 2; i < n; ++i)
        sideChain.left[i] = sideChain.right[i] = 0.8 * std::sin (twoPi * 200.0 * (double) i / rate);

    EQScene scene;
    dynamicCut (scene, 1.0)->updateDetectorBand (false);
    scene.prepareToPlay (rate, block);
    const auto out = runScene (scene, main, block, &sideChain);

    // Quiet side chain: the band does nothing; loud: the full cut of 12 dB.
    EXPECT_NEAR (rms (out.left, 4000, n / 2), rms (main.left, 4000, n / 2), 1e-9);
    const double cut = 20.0 * std::log10 (rms (out.left, n - 8000, n) / rms (main.left, n - 8000, n));
    EXPECT_NEAR (cut, -12.0, 0.05);

    // Without a second bus the band follows its own input, 20 dB above the threshold.
    EQScene own;
    dynamicCut (own, 1.0)->updateDetectorBand (false);
    own.prepareToPlay (rate, block);
    const auto alone = runScene (own, main, block, nullptr);
    EXPECT_NEAR (20.0 * std::log10 (rms (alone.left, n - 8000, n) / rms (main.left, n - 8000, n)), -12.0, 0.05);
}

TEST (SceneDynamics, TheBlendFollowsTheDetectorsEnvelopeFrameByFrame)
{
    // A positive ratio moves towards the cut as the key gets louder, a negative one moves away
    // from it, and 0.4 covers a ratio short of full.
    for (double ratio : { 1.0, -1.0, 0.4 })
    {
        const size_t n = 24000;
        const auto main = sine (n, 1000.0, 0.2);
        Stereo sideChain (n);
        for (size_t i = 0; i < n; ++i)
        {
            // Frames 0 to 2999 are quiet at -60 dB, 3000 to 5999 loud at about -1 dB, and so on.
            // The -40 dB threshold lies between the two, so each change of stretch crosses it.
            const double level = (i / 3000) % 2 == 1 ? 0.9 : 0.001; // bursts, for attack and release
            sideChain.left[i] = level * std::sin (twoPi * 300.0 * (double) i / rate);
            sideChain.right[i] = 0.5 * sideChain.left[i];
        }

        EQScene dynamicScene, staticScene;
        auto* band = dynamicCut (dynamicScene, ratio);
        band->updateDetectorBand (false);
        band->getRangeParameter().setValue (1.5);
        // The same band without dynamics gives the fully cut signal, one end of the blend; the
        // untouched input is the other.
        addSceneBand (staticScene, 0, 1000.0, -12.0, 1.0, 0);
        dynamicScene.prepareToPlay (rate, block);
        staticScene.prepareToPlay (rate, block);

        const auto out = runScene (dynamicScene, main, block, &sideChain);
        const auto wet = runScene (staticScene, main, block);

        // The detector's own envelope of the same side chain, frame by frame.
        StripComp reference;
        reference.setThreshold (-40.0);
        reference.setAttack (0.2);
        reference.setRelease (0.5);
        reference.setSampleRate (rate);
        SSE2Buffer sc ((int) n), env;
        // _mm_set_pd takes the high half first, so left lands in the high lane and right in the
        // low one.
        for (size_t i = 0; i < n; ++i)
            sc[(int) i] = _mm_set_pd (sideChain.left[i], sideChain.right[i]);
        reference.computeEnvelope (sc, env);

        // Range is in decibels, so 1.5 becomes a factor of about 1.189. It scales the whole blend,
        // the uncut share included.
        const double rangeGain = std::pow (10.0, 1.5 / 20.0);
        double worst = 0;
        for (size_t i = 0; i < n; ++i)
        {
            // h is the share of the blend the detector controls. With h = 0.25 a positive ratio
            // gives a quarter cut signal and three quarters input; a negative ratio swaps the two,
            // so a silent key then leaves the full cut in place.
            const double h = StripComp::dynamicGain (env[(int) i][0], ratio, 12.0);
            const double expected = (ratio > 0 ? h * wet.left[i] + (1 - h) * main.left[i]
                                               : h * main.left[i] + (1 - h) * wet.left[i]) * rangeGain;
            worst = std::max (worst, std::abs (out.left[i] - expected));
        }
        EXPECT_LT (worst, 1e-9) << "ratio " << ratio;
    }
}

TEST (SceneDynamics, TheBandPassDetectorListensOnlyAroundTheBand)
{
    const size_t n = 48000;
    const auto main = sine (n, 1000.0, 0.1);
    // Both side chains have the same amplitude, 0.3 or about -10.5 dB, which is well above the -30
    // dB threshold. Any difference in the resulting cut therefore comes from the detector's own
    // filter.
    auto cutFor = [&] (double sideChainHz)
    {
        const auto sideChain = sine (n, sideChainHz, 0.3);
        EQScene scene;
        auto* b = dynamicCut (scene, 1.0);
        b->getDetector().setThreshold (-30.0);
        b->updateDetectorBand (true);
        EXPECT_TRUE (b->hasDetectorBand());
        // This needs the detector band, so it comes after updateDetectorBand (true).
        b->getDetectorBand()->setGainValue (0.8); // a narrow detector band
        scene.prepareToPlay (rate, block);
        b->recalculate (BiquadPeakEQCoeffs::Change::other);
        const auto out = runScene (scene, main, block, &sideChain);
        return 20.0 * std::log10 (rms (out.left, n - 8000, n) / rms (main.left, n - 8000, n));
    };

    const double atBand = cutFor (1000.0), farAway = cutFor (60.0);
    EXPECT_LT (atBand, -6.0);
    EXPECT_GT (farAway, -0.5);
}

namespace
{
/** Another registered instance, whose input (and so its published side chain) is what the test
    hands it block by block. */
struct PublishingInstance
{
    PublishingInstance (const juce::String& name, int blockSize)
    {
        eq.setName (name);
        eq.prepareToPlay (rate, blockSize);
    }

    // level is asked for the absolute frame, start + i, so a signal carries on across blocks. Both
    // channels get the same value.
    void process (const std::function<double (size_t)>& level, size_t start, int n)
    {
        juce::AudioBuffer<float> b (2, n);
        for (int i = 0; i < n; ++i)
            b.setSample (0, i, (float) level (start + (size_t) i)), b.setSample (1, i, (float) level (start + (size_t) i));
        eq.processBlockLocked (b);
    }

    EQScenes eq;
};
} // namespace

TEST (SceneDynamics, ANamedInstanceDrivesTheBandAndAnUnknownNameFallsBackToTheOwnInput)
{
    const size_t n = 24000;
    const auto main = sine (n, 1000.0, 0.01); // 10 dB below the threshold
    PublishingInstance drums ("drums", block);
    // The band looks its source up by this exact string; under any other name the first case would
    // test the fallback instead.
    ASSERT_EQ (drums.eq.getName(), "drums");

    for (const char* name : { "drums", "nobody" })
    {
        EQScene scene;
        auto* b = dynamicCut (scene, 1.0);
        // dynamicCut switched the host's side chain on; here the named source is to be the key.
        b->setExternalSideChain (false);
        b->updateDetectorBand (false);
        b->setSideChainSource (name);
        // The main signal sits at -40 dB, right at the threshold dynamicCut sets. Raising it to
        // -30 keeps the band idle when it falls back to its own input.
        b->getDetector().setThreshold (-30.0);
        scene.prepareToPlay (rate, block);

        // The instance has to publish a block of the same length as the scene's. 24000 is no
        // multiple of 128: the last block starts at 23936 and has 64 frames, hence the min.
        const auto out = runScene (scene, main, block, nullptr, [&] (size_t start) {
            drums.process ([] (size_t) { return 0.9; }, start, (int) std::min ((size_t) block, n - start));
        });
        EXPECT_TRUE (drums.eq.hasPublishedBuffer());
        const double cut = 20.0 * std::log10 (rms (out.left, n - 8000, n) / rms (main.left, n - 8000, n));
        if (juce::String (name) == "drums")
            EXPECT_NEAR (cut, -12.0, 0.05);
        else
            EXPECT_NEAR (cut, 0.0, 1e-9);
    }
}

TEST (SceneGlide, AGainChangeGlidesWithoutALargerStepThanTheSettledSignal)
{
    const size_t n = 96000;
    const auto main = sine (n, 1000.0, 0.5);

    EQScene scene;
    auto* band = addSceneBand (scene, 0, 1000.0, 0.0, 1.0, 0);
    scene.prepareToPlay (rate, block);

    auto maxStep = [] (const std::vector<double>& x, size_t from, size_t to)
    {
        double m = 0;
        for (size_t i = from + 1; i < to; ++i)
            m = std::max (m, std::abs (x[i] - x[i - 1]));
        return m;
    };

    const auto out = runScene (scene, main, block, nullptr, [&] (size_t start) {
        // 24064 is 188 * 128, a block start. The comparison is exact, so with a block size that
        // does not divide it the gain would never change.
        if (start == 24064)
            band->setGainValue (12.0 / 15.0);
    });

    const double settledStep = maxStep (out.left, n - 4800, n);
    // The window opens 64 frames before the change, so a jump at the change itself is caught. The
    // settled output is the loudest stretch, which makes its steepest step the limit for the
    // glide.
    const double changeStep = maxStep (out.left, 24000, 24064 + 4800);
    EXPECT_NEAR (20.0 * std::log10 (settledStep / maxStep (main.left, 0, 4800)), 12.0, 0.1);
    EXPECT_LE (changeStep, settledStep * 1.001);

    // The frequency glides with k = 0.001 per frame at 44.1 kHz and snaps once close.
    EQScene slow;
    auto* f = addSceneBand (slow, 0, 500.0, 6.0, 1.0, 0);
    // Blocks of one frame make 100 calls equal 100 frames of glide.
    slow.prepareToPlay (44100.0, 1);
    const double from = f->getW0();
    f->setFrequencyValue (*f->getFrequencyParameter().getValueForFrequency (2000.0));
    // getW0 gives the new target as soon as the value is set, while getGlidedW0 is still on its
    // way. That is why from has to be read before the change.
    const double to = f->getW0();
    SSE2Buffer one (1);
    for (int i = 0; i < 100; ++i)
        slow.process (one);
    // Each frame leaves 0.999 of the remaining distance, so after 100 frames about 90.5 % of it is
    // still to go.
    EXPECT_NEAR (f->getGlidedW0(), to + std::pow (0.999, 100) * (from - to), 1e-12);
    for (int i = 0; i < 40000; ++i)
        slow.process (one);
    // Equality is exact because the glide ends by snapping to the target, not by merely coming
    // close.
    EXPECT_EQ (f->getGlidedW0(), to);
}

namespace
{
} // namespace

/** A linear-phase dynamic band delays its audio by its latency; whichever side chain drives it (the
    host's, another instance's or its own input with the host's flag set but no host input), its gain
    reduction starts when the burst arrives at the output, not before. */
TEST (SceneDynamics, ALinearPhaseBandsGainReductionStartsAtItsLatency)
{
    enum class Key { own, ownWithHostFlag, host, instance };
    const size_t burstAt = 20000;
    constexpr int small = 16;

    for (auto key : { Key::own, Key::ownWithHostFlag, Key::host, Key::instance })
    {
        SCOPED_TRACE ("key " + std::to_string ((int) key));
        PublishingInstance source ("source", small);
        EQScene scene;
        auto* band = addSceneBand (scene, bandtype::peak, 1000.0, -12.0, 1.0, bandchannel::all);
        band->getLinearPhaseParameter().setValue (1.0);
        band->getRatioParameter().setValue (1.0);
        band->getDetector().setThreshold (-30.0);
        // Without attack time the reduction shows as soon as the delayed burst reaches the gain
        // stage.
        band->getDetector().setAttack (0.0);
        band->getDetector().setRelease (0.5);
        if (key == Key::ownWithHostFlag || key == Key::host)
            band->setExternalSideChain (true);
        if (key == Key::instance)
            band->setSideChainSource ("source");
        scene.prepareToPlay (rate, small);

        const int latency = scene.getLatencySamples();
        // 3 * 4096 - 16 = 12272 frames, so the burst at 20000 is due at the output at 32272.
        ASSERT_EQ (latency, 3 * 4096 - small);

        const size_t total = burstAt + (size_t) latency + 4096;
        Stereo main (total), keyed (total);
        // The burst goes into whichever signal is the key. For the host and instance keys the main
        // input stays silent, which does no harm since the test reads the band's gain and not its
        // output.
        auto& burstIn = (key == Key::own || key == Key::ownWithHostFlag) ? main : keyed;
        for (size_t i = burstAt; i < burstAt + 64; ++i)
            burstIn.left[i] = burstIn.right[i] = 1.0;

        // Zero stands for "not seen yet".
        size_t firstReduction = 0;
        runScene (scene, main, small, key == Key::host ? &keyed : nullptr, [&] (size_t start) {
            source.process ([&] (size_t i) { return keyed.left[i]; }, start, (int) std::min ((size_t) small, total - start));
            // The gain of the last frame of the block before this one.
            if (firstReduction == 0 && start > 0 && band->getDynamicGain() > 0.0)
                firstReduction = start - 1;
        });

        ASSERT_GT (firstReduction, 0u);
        EXPECT_GE (firstReduction, burstAt + (size_t) latency);
        // The gain is seen once per block, so the start is known only to within a block. If the
        // block from 32272 is the first to reduce, the next callback records 32287, inside the
        // four blocks allowed.
        EXPECT_LT (firstReduction, burstAt + (size_t) latency + 4 * small);
    }
}
