#include "common/TestSupport.h"
#include "eq/EQScenes.h"
#include "frame/PluginFrame.h"
#include "frame/Product.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace pallvenor;

// The plug-in's output for a fixed state and input, against a render committed with the sources.
// Restructuring the processing must leave every bit of it as it was. A deliberate change of the
// sound, or a faster form whose rounding differs, regenerates the file: run this test once with
// PALLVENOR_WRITE_REFERENCE=1 and commit tests/data/eq/reference_render.f32 with the change that
// explains it. reference_sound.f32 is never regenerated.
namespace
{
constexpr double rate = 48000.0;
constexpr int preparedBlock = 512;
constexpr int framesPerPass = 8192;
constexpr int hostSlot = 7;

// Host blocks: short, odd, the prepared size and longer than prepared (worked through in parts).
const int blockSizes[] = { 256, 1, 37, 512, 130, 1024, 64, 3, 777, 200 };

juce::File referenceFile()
{
    return juce::File (PALLVENOR_TEST_DATA_DIR).getChildFile ("eq/reference_render.f32");
}

// The sound as it was before any work on speed: regenerating the render above never touches it,
// so a faster form that moves bits must still land within a millionth of a decibel of it.
juce::File firstSoundFile()
{
    return juce::File (PALLVENOR_TEST_DATA_DIR).getChildFile ("eq/reference_sound.f32");
}

std::vector<float> loadRender (const juce::File& file)
{
    juce::MemoryBlock stored;
    if (! file.loadFileAsData (stored))
        return {};
    std::vector<float> samples (stored.getSize() / sizeof (float));
    std::memcpy (samples.data(), stored.getData(), samples.size() * sizeof (float));
    return samples;
}

EQSceneBand* addBand (EQScene& scene, int type, double hz, double gainDb, double q, int chan)
{
    const juce::XmlElement noMenu ("new");
    auto* band = scene.createItem (&noMenu);
    band->moveToList (&scene, -1, nullptr);
    band->updateDetectorBand (false);
    band->setType (type);
    if (auto v = band->getFrequencyParameter().getValueForFrequency (hz))
        band->setFrequencyValue (*v);
    band->setGainValue (gainDb / scene.getLevelRange());
    band->setWidthValue (std::log (q) / std::log (0.1));
    band->setChannelValue (chan);
    return band;
}

struct Instance
{
    Instance()
    {
        frame = std::make_unique<MultiFxFrame>();
        product = new ModulatableMultiFxProduct (*frame, new EQScenes::Factory());
    }

    EQScenes& eq() { return dynamic_cast<EQScenes&> (product->getRoot()); }

    test::TemporaryDataFolders folders;
    std::unique_ptr<MultiFxFrame> frame;
    ModulatableMultiFxProduct* product = nullptr;
};

/** Every band type on every channel routing, a dynamic band, a linear-phase band, a band whose
    frequency a host slot automates and both saturation stages; 4x oversampling of the given type. */
struct ReferenceState
{
    EQSceneBand* glided = nullptr;
    EQSceneBand* automated = nullptr;
    juce::AudioProcessorParameter* slotEntry = nullptr;

    ReferenceState (Instance& instance, int oversamplerType, bool mixDry)
    {
        auto& eq = instance.eq();
        auto& scene = eq.getScene();
        eq.getFilter().setOrder (11.0);
        eq.getRealtimeOversampler().getTypeParameter().setValue (oversamplerType);
        eq.getRealtimeOversampler().setRatioExponent (2);

        glided = addBand (scene, bandtype::peak, 1200.0, 6.0, 1.5, 0);
        addBand (scene, bandtype::lowShelf, 120.0, 4.0, 0.7, 1);
        addBand (scene, bandtype::highShelf, 8000.0, -5.0, 0.7, 2);
        addBand (scene, bandtype::bandPass, 2500.0, 0.0, 0.5, 4);
        addBand (scene, bandtype::lowPass, 16000.0, 0.0, 0.8, 0);
        addBand (scene, bandtype::highPass, 25.0, 0.0, 0.8, 3);
        addBand (scene, bandtype::notch, 3300.0, 0.0, 4.0, 0);
        addBand (scene, bandtype::gain, 1000.0, -2.0, 1.0, 2);
        addBand (scene, bandtype::highPass18dB, 40.0, 0.0, 1.0, 0);
        addBand (scene, bandtype::highPass6dB, 30.0, 0.0, 1.0, 4);
        addBand (scene, bandtype::lowPass6dB, 18000.0, 0.0, 1.0, 3);

        auto* dynamic = addBand (scene, bandtype::peak, 400.0, -9.0, 1.0, 0);
        dynamic->getRatioParameter().setValue (1.0);
        dynamic->getDetector().setThreshold (-30.0);
        dynamic->getDetector().setAttack (0.2);
        dynamic->getDetector().setRelease (0.5);
        dynamic->updateDetectorBand (false);

        auto* linear = addBand (scene, bandtype::peak, 5000.0, 5.0, 2.0, 0);
        linear->getLinearPhaseParameter().setValue (1.0);

        automated = addBand (scene, bandtype::highShelf, 6000.0, 3.0, 0.7, 3);
        auto* source = instance.product->getHostSources().getHostSource (hostSlot);
        if (automated->getFrequencyParameter().connectToSource (source, 0, nullptr) != nullptr)
            slotEntry = instance.frame->getParameters()[source->getSlot()];

        scene.getGainParameter().setValue (-1.5);
        scene.getInputStage().getMixParameter().setValue (0.4);
        scene.getOutputStage().getMixParameter().setValue (0.25);
        if (mixDry)
        {
            eq.getDryParameter().setValue (0.3);
            eq.getWetParameter().setValue (0.8);
        }
    }
};

/** Noise with a slow swell and a sine, so the dynamic band opens and closes. */
float inputSample (juce::Random& random, int channel, int frame)
{
    const double t = frame / rate;
    const double swell = 0.05 + 0.45 * (0.5 - 0.5 * std::cos (6.283185307179586 * 3.0 * t));
    const double tone = 0.2 * std::sin (6.283185307179586 * (channel == 0 ? 410.0 : 620.0) * t);
    return (float) (swell * (random.nextFloat() * 2.0f - 1.0f) + tone);
}

std::vector<float> renderPass (int oversamplerType, bool mixDry)
{
    Instance instance;
    ReferenceState state (instance, oversamplerType, mixDry);
    EXPECT_NE (state.slotEntry, nullptr);

    instance.frame->prepareToPlay (rate, preparedBlock);
    test::pumpMessages (100);

    std::vector<float> out;
    out.reserve ((size_t) framesPerPass * 2);
    juce::Random random (oversamplerType * 1000 + (mixDry ? 1 : 0) + 17);
    juce::MidiBuffer midi;

    int start = 0;
    for (size_t k = 0; start < framesPerPass; ++k)
    {
        // Edits between blocks, as the message thread would make them: a gain jump the band
        // glides through, and host automation of the shelf's frequency.
        if (k == 3)
            state.glided->setGainValue (-8.0 / instance.eq().getScene().getLevelRange());
        if (state.slotEntry != nullptr && k % 4 == 1)
            state.slotEntry->setValue ((float) (0.4 + 0.1 * (double) (k % 5)));

        const int n = std::min (blockSizes[k % std::size (blockSizes)], framesPerPass - start);
        juce::AudioBuffer<float> buffer (2, n);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, inputSample (random, c, start + i));

        instance.frame->processBlock (buffer, midi);

        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 2; ++c)
                out.push_back (buffer.getSample (c, i));
        start += n;
    }

    instance.frame->releaseResources();
    return out;
}

std::vector<float> render()
{
    auto all = renderPass (oversampling::polyphase, false);
    const auto second = renderPass (oversampling::linearPhase, true);
    all.insert (all.end(), second.begin(), second.end());
    return all;
}
} // namespace

TEST (ReferenceRender, ThePluginsOutputIsBitForBitTheCommittedRender)
{
    const auto rendered = render();

    for (size_t i = 0; i < rendered.size(); ++i)
        ASSERT_TRUE (std::isfinite (rendered[i])) << "at " << i;

    if (const char* write = std::getenv ("PALLVENOR_WRITE_REFERENCE"); write != nullptr && std::strcmp (write, "1") == 0)
    {
        auto file = referenceFile();
        file.deleteFile();
        ASSERT_TRUE (file.replaceWithData (rendered.data(), rendered.size() * sizeof (float)));
        GTEST_SKIP() << "wrote " << file.getFullPathName();
    }

    juce::MemoryBlock stored;
    ASSERT_TRUE (referenceFile().loadFileAsData (stored)) << referenceFile().getFullPathName();
    ASSERT_EQ (stored.getSize(), rendered.size() * sizeof (float));

    std::vector<float> reference (rendered.size());
    std::memcpy (reference.data(), stored.getData(), stored.getSize());

    // The output must carry the bands' work: it differs from the input and is not silent.
    double energy = 0.0;
    for (auto x : reference)
        energy += (double) x * x;
    EXPECT_GT (energy, 1.0);

    size_t differing = 0, first = rendered.size();
    float largest = 0.0f;
    for (size_t i = 0; i < rendered.size(); ++i)
        if (std::memcmp (&rendered[i], &reference[i], sizeof (float)) != 0)
        {
            if (differing++ == 0)
                first = i;
            largest = std::max (largest, std::abs (rendered[i] - reference[i]));
        }

    EXPECT_EQ (differing, 0u) << "first at frame " << first / 2 << " channel " << first % 2
                              << " (pass " << first / (2 * framesPerPass) << "), largest difference " << largest;
}

TEST (ReferenceRender, TheOutputIsWithinAMillionthOfADecibelOfTheFirstSound)
{
    const auto rendered = render();
    const auto first = loadRender (firstSoundFile());
    ASSERT_EQ (first.size(), rendered.size()) << firstSoundFile().getFullPathName();

    // Per channel and stretch of frames, the difference's RMS against the first sound's: a
    // difference that small cannot move the stretch's level by more than 1e-6 dB either way.
    const double limit = std::pow (10.0, 1.0e-6 / 20.0) - 1.0;
    constexpr size_t stretch = 256;
    const size_t frames = rendered.size() / 2;
    double worst = 0.0;
    size_t worstAt = 0;

    for (size_t start = 0; start < frames; start += stretch)
        for (size_t c = 0; c < 2; ++c)
        {
            double error = 0.0, level = 0.0;
            for (size_t f = start; f < std::min (frames, start + stretch); ++f)
            {
                const double d = (double) rendered[2 * f + c] - first[2 * f + c];
                error += d * d;
                level += (double) first[2 * f + c] * first[2 * f + c];
            }
            // the stretches the latency keeps silent stay silent, far below any level a listener meets
            if (level == 0.0)
            {
                EXPECT_LE (std::sqrt (error / stretch), 1.0e-9) << "a silent stretch at frame " << start << " is not";
                continue;
            }
            if (const double r = std::sqrt (error / level); r > worst)
            {
                worst = r;
                worstAt = start;
            }
        }

    EXPECT_LE (worst, limit) << "worst stretch at frame " << worstAt << " (pass " << worstAt / framesPerPass << "): "
                             << 20.0 * std::log10 (1.0 + worst) << " dB";
}

TEST (ReferenceRender, TwoRendersOfTheSameStateAreIdentical)
{
    // The comparison above is only meaningful when the render itself is repeatable.
    const auto a = renderPass (oversampling::linearPhase, true);
    const auto b = renderPass (oversampling::linearPhase, true);
    ASSERT_EQ (a.size(), b.size());
    EXPECT_EQ (std::memcmp (a.data(), b.data(), a.size() * sizeof (float)), 0);
}
