// What a band costs in memory: a band holds only the buffers its settings use (the linear-phase
// filter and its rings once it runs, the detector band once the band is dynamic) and borrows its
// working buffers from the scene, so a plain minimum-phase band is kilobytes at any oversampling.
#include "RealtimeSupport.h"

#include "eq/SpectralTransformer.h"

#include <memory>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
constexpr std::int64_t plainBandBudget = 64 * 1024;

std::string kilobytes (std::int64_t bytes)
{
    return std::to_string (bytes / 1024) + " KB";
}

/** What a plain band added to a prepared instance holds, at an oversampling exponent. */
std::int64_t bytesOfAnAddedBand (int oversamplingExponent)
{
    EQPlugin plugin;
    plugin.eq().getRealtimeOversampler().setRatioExponent (oversamplingExponent);
    plugin.frame->prepareToPlay (48000.0, 512);
    addPeak (plugin.eq(), 0.3, false, 0.2); // whatever a first band makes once for the scene
    pumpMessages();

    EQSceneBand* band = nullptr;
    const auto counts = countedOn ([&] {
        band = addPeak (plugin.eq(), 0.5, false, 0.6);
        pumpMessages();
    });
    EXPECT_NE (band, nullptr);
    return counts.bytesHeld();
}
} // namespace

TEST (BandMemory, APlainBandOfASceneHoldsAtMost64KB)
{
    if (! probe::countsBytes())
        GTEST_SKIP() << "this build does not tally bytes";

    EQScene scene;
    scene.prepareToPlay (48000.0, 512);

    EQSceneBand* band = nullptr;
    const auto counts = countedOn ([&] {
        const juce::XmlElement notStored ("new");
        band = scene.createItem (&notStored);
        band->moveToList (&scene, -1, nullptr);
        band->prepareToPlay (48000.0, 512);
    });

    ASSERT_NE (band, nullptr);
    EXPECT_TRUE (band->isMinimumPhase());
    EXPECT_TRUE (band->hasDetectorBand()); // wanted, but not made for a band that is not dynamic
    EXPECT_EQ (band->getDetectorBand(), nullptr);
    EXPECT_FALSE (band->getFilter().isActive());
    EXPECT_GT (counts.bytesHeld(), 0);
    EXPECT_LE (counts.bytesHeld(), plainBandBudget) << kilobytes (counts.bytesHeld());
}

TEST (BandMemory, APlainBandAddedToAPlayingInstanceHoldsAtMost64KBAtAnyOversampling)
{
    if (! probe::countsBytes())
        GTEST_SKIP() << "this build does not tally bytes";

    const auto atOne = bytesOfAnAddedBand (0);
    EXPECT_LE (atOne, plainBandBudget) << "1x: " << kilobytes (atOne);

    // the working buffers belong to the scene: a band at 16x costs what it costs at 1x
    const auto atSixteen = bytesOfAnAddedBand (4);
    EXPECT_LE (atSixteen, plainBandBudget) << "16x: " << kilobytes (atSixteen);
    EXPECT_LE (std::abs (atSixteen - atOne), 4 * 1024) << kilobytes (atOne) << " at 1x, " << kilobytes (atSixteen) << " at 16x";
}

TEST (BandMemory, TheFrequencyDomainFilterHoldsItsBuffersOnlyWhileItRuns)
{
    if (! probe::countsBytes())
        GTEST_SKIP() << "this build does not tally bytes";

    std::unique_ptr<SpectralTransformer> filter;
    const auto made = countedOn ([&] { filter = std::make_unique<SpectralTransformer>(); });
    EXPECT_LE (made.bytesHeld(), 16 * 1024) << kilobytes (made.bytesHeld());

    // the transforms' plans are made once per process: a first run makes them
    {
        SpectralTransformer first;
        first.setActive (true);
    }

    // the default order: a ring of two windows, the gains and each worker's four windows
    const std::int64_t window = (std::int64_t) sizeof (pair) << SpectralTransformer::defaultOrder;
    const auto on = countedOn ([&] { filter->setActive (true); });
    EXPECT_GE (on.bytesHeld(), 12 * window) << kilobytes (on.bytesHeld());

    const auto off = countedOn ([&] { filter->setActive (false); });
    EXPECT_GE (-off.bytesHeld(), 12 * window) << "given back: " << kilobytes (-off.bytesHeld());
    EXPECT_LE (std::abs (on.bytesHeld() + off.bytesHeld()), 2 * 1024)
        << kilobytes (on.bytesHeld()) << " made, " << kilobytes (-off.bytesHeld()) << " given back";

    // an order change while inactive makes nothing either
    const auto reordered = countedOn ([&] { filter->setOrder (15.0); });
    EXPECT_LE (reordered.bytesHeld(), 1024) << kilobytes (reordered.bytesHeld());
}

TEST (BandMemory, TheDetectorBandIsMadeWhenTheBandBecomesDynamicAndGoesWhenUnwanted)
{
    EQScene scene;
    scene.prepareToPlay (48000.0, 512);
    const juce::XmlElement notStored ("new");
    auto* band = scene.createItem (&notStored);
    band->moveToList (&scene, -1, nullptr);
    band->prepareToPlay (48000.0, 512);
    band->getFrequencyParameter().setValue (0.4);
    ASSERT_TRUE (band->hasDetectorBand());
    EXPECT_EQ (band->getDetectorBand(), nullptr);

    makeDynamic (*band);
    auto* detector = band->getDetectorBand();
    ASSERT_NE (detector, nullptr);
    EXPECT_TRUE (detector->isDetector());
    EXPECT_EQ (detector->getTypeIndex(), bandtype::bandPass);
    EXPECT_DOUBLE_EQ (detector->getFrequencyValue(), band->getFrequencyValue());
    EXPECT_GT (detector->getSampleRate(), 0.0);

    // kept while the dynamics are off again, so switching back finds it ready
    band->getRatioParameter().setValue (0.0);
    EXPECT_EQ (band->getDetectorBand(), detector);

    band->updateDetectorBand (false);
    EXPECT_FALSE (band->hasDetectorBand());
    EXPECT_EQ (band->getDetectorBand(), nullptr);

    // the stored setting is the wish, not whether the band was made yet
    auto xml = std::make_unique<juce::XmlElement> ("e");
    band->updateDetectorBand (true);
    band->writeExtraXml (*xml, readmode::hostState);
    EXPECT_TRUE (xml->getBoolAttribute ("bandPassDetector"));
}

TEST (BandMemory, SwitchingFeaturesWhileAudioRunsAllocatesOnlyOffTheAudioThread)
{
    EQPlugin plugin;
    auto& eq = plugin.eq();
    auto* linear = addPeak (eq, 0.4, false, 0.3);
    auto* dynamic = addPeak (eq, -0.4, false, 0.6);
    addPeak (eq, 0.2, false, 0.8);
    ASSERT_TRUE (linear != nullptr && dynamic != nullptr);
    plugin.frame->prepareToPlay (48000.0, 512);
    pumpMessages();
    ASSERT_FALSE (linear->getFilter().isActive());
    ASSERT_EQ (dynamic->getDetectorBand(), nullptr);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };
    probe::Counts audioCounts;

    std::thread audio ([&] {
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (3);
        for (int b = 0; ! stop.load(); ++b)
        {
            fillNoise (block, random);
            const auto counts = countedOn ([&] {
                const juce::ScopedLock sl (plugin.frame->getCallbackLock());
                if (plugin.frame->isSuspended())
                    block.clear();
                else
                    plugin.frame->processBlock (block, midi);
            });
            if (b > 0)
                audioCounts = audioCounts + counts;
            for (int i = 0; i < 512; ++i)
                if (! std::isfinite (block.getSample (0, i)))
                    finite = false;
            ++blocks;
        }
    });

    auto letBlocksRun = [&] {
        const int until = blocks.load() + 4;
        while (blocks.load() < until)
            pumpMessages (1);
    };

    // The probe's totals are process-wide: only the audio thread counts while it runs.
    letBlocksRun();
    for (int round = 0; round < 3; ++round)
    {
        linear->getLinearPhaseParameter().setValue (1.0);
        pumpMessages();
        letBlocksRun();
        EXPECT_TRUE (linear->getFilter().isActive()) << "round " << round;

        dynamic->updateDetectorBand (true);
        makeDynamic (*dynamic);
        pumpMessages();
        letBlocksRun();
        EXPECT_NE (dynamic->getDetectorBand(), nullptr) << "round " << round;

        eq.getRealtimeOversampler().setRatioExponent (3);
        pumpMessages();
        letBlocksRun();

        linear->getLinearPhaseParameter().setValue (0.0);
        dynamic->getRatioParameter().setValue (0.0);
        dynamic->updateDetectorBand (round % 2 == 1);
        eq.getRealtimeOversampler().setRatioExponent (0);
        pumpMessages();
        letBlocksRun();
        EXPECT_FALSE (linear->getFilter().isActive()) << "round " << round;
    }

    stop = true;
    audio.join();
    pumpMessages();

    EXPECT_EQ (audioCounts.total(), 0) << audioCounts.describe();
    EXPECT_TRUE (finite.load());
}
