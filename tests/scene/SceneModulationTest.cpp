#include "SceneTestSupport.h"
#include "../modulation/ModulationTestSupport.h"

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;
constexpr size_t length = 96000; // two seconds: every glide has settled well before the end

Stereo noise (size_t n)
{
    juce::Random random (4711);
    Stereo s (n);
    for (size_t i = 0; i < n; ++i)
    {
        s.left[i] = 0.5 * (random.nextDouble() * 2.0 - 1.0);
        s.right[i] = 0.5 * (random.nextDouble() * 2.0 - 1.0);
    }
    return s;
}

/** A scene whose bands reach a connection list and a list of test sources. */
struct ModulatedScene
{
    ModulatedScene()
    {
        scene.getModulationInfo().setModulationList (&list);
        scene.getModulationInfo().addProvider (&sources);
        band = addSceneBand (scene, bandtype::peak, 1000.0, 6.0, 2.0, 0);
    }

    ~ModulatedScene()
    {
        band->getGainParameter().removeAllConnections (nullptr);
        band->getFrequencyParameter().removeAllConnections (nullptr);
        band->getWidthParameter().removeAllConnections (nullptr);
        band->getRangeParameter().removeAllConnections (nullptr);
    }

    /** A source holding value in every frame, connected to p with depth. */
    ModulationConnection* connect (Parameter& p, double value, double depth)
    {
        auto* s = sources.add();
        s->setConstant (value, block);
        auto* c = p.connectToSource (s, 0, nullptr);
        if (c != nullptr)
            c->getDepthParameter().setValue (depth);
        return c;
    }

    Stereo run (const Stereo& in)
    {
        scene.prepareToPlay (rate, block);
        return runScene (scene, in, block);
    }

    ModulationList list;
    TestSourceList sources;
    EQScene scene;
    EQSceneBand* band = nullptr;
};

bool sameBits (const Stereo& a, const Stereo& b)
{
    return a.left == b.left && a.right == b.right;
}

double largestDifference (const Stereo& a, const Stereo& b, size_t from)
{
    double d = 0;
    for (size_t i = from; i < a.size(); ++i)
        d = std::max ({ d, std::abs (a.left[i] - b.left[i]), std::abs (a.right[i] - b.right[i]) });
    return d;
}

struct ModulationCase
{
    const char* name;
    std::function<Parameter& (EQSceneBand&)> parameter;
    double base, source, depth;
    double expected; // the value the band's kernel should work with
};

// Gain and range multiply (decibel kinds), frequency and width add.
const ModulationCase cases[] = {
    { "gain", [] (EQSceneBand& b) -> Parameter& { return b.getGainParameter(); }, 0.4, 0.5, 1.0, 0.2 },
    { "gainHalfDepth", [] (EQSceneBand& b) -> Parameter& { return b.getGainParameter(); }, 0.4, 0.5, 0.5, 0.4 * 0.5 * 0.5 + 0.5 * 0.4 },
    { "frequency", [] (EQSceneBand& b) -> Parameter& { return b.getFrequencyParameter(); }, 0.4, 0.25, 0.5, 0.525 },
    { "width", [] (EQSceneBand& b) -> Parameter& { return b.getWidthParameter(); }, 0.0, 1.0, -0.25, -0.25 },
    { "range", [] (EQSceneBand& b) -> Parameter& { return b.getRangeParameter(); }, -6.0, 0.5, 1.0, -3.0 },
};

void PrintTo (const ModulationCase& c, std::ostream* os)
{
    *os << c.name;
}

class SceneBandModulation : public ::testing::TestWithParam<ModulationCase>
{
};
} // namespace

// A band whose setting a source modulates sounds as the same band with the setting at the
// modulated value; the unmodulated band sounds different.
TEST_P (SceneBandModulation, TheKernelWorksWithTheModulatedValue)
{
    const auto& c = GetParam();
    const auto in = noise (length);

    auto prepareBand = [&] (EQSceneBand& b)
    {
        // range acts on a dynamic band only
        if (std::string (c.name) == "range")
        {
            b.getRatioParameter().setValue (1.0);
            b.getDetector().setThreshold (-50.0);
        }
    };

    ModulatedScene modulated;
    prepareBand (*modulated.band);
    c.parameter (*modulated.band).setValue (c.base);
    ASSERT_NE (modulated.connect (c.parameter (*modulated.band), c.source, c.depth), nullptr);
    const auto heard = modulated.run (in);
    EXPECT_NEAR (c.parameter (*modulated.band).getModulatedValue(), c.expected, 1e-12);
    EXPECT_EQ (c.parameter (*modulated.band).getValue(), c.base) << "modulation never moves the value itself";

    ModulatedScene reference;
    prepareBand (*reference.band);
    c.parameter (*reference.band).setValue (c.expected);
    const auto expected = reference.run (in);

    ModulatedScene plain;
    prepareBand (*plain.band);
    c.parameter (*plain.band).setValue (c.base);
    const auto unmodulated = plain.run (in);

    EXPECT_LT (largestDifference (heard, expected, length - 8192), 1e-9);
    EXPECT_GT (largestDifference (heard, unmodulated, length - 8192), 1e-3);
}

INSTANTIATE_TEST_SUITE_P (Settings, SceneBandModulation, ::testing::ValuesIn (cases),
                          [] (const ::testing::TestParamInfo<ModulationCase>& caseInfo) { return std::string (caseInfo.param.name); });

// Connections that contribute nothing (a muted source, a source without a block) leave every
// bit of the output as it is without them; once a connection goes, its modulation goes too.
TEST (SceneBandModulation, WithoutContributingModulationTheOutputIsUnchanged)
{
    const auto in = noise (length / 2);

    ModulatedScene plain;
    const auto unmodulated = plain.run (in);

    ModulatedScene idle;
    auto* silent = idle.sources.add(); // no block at all
    ASSERT_NE (idle.band->getFrequencyParameter().connectToSource (silent, 0, nullptr), nullptr);
    auto* muted = idle.connect (idle.band->getGainParameter(), 0.25, 1.0);
    ASSERT_NE (muted, nullptr);
    muted->getSource()->setMuted (true);
    EXPECT_TRUE (sameBits (idle.run (in), unmodulated));
    EXPECT_FALSE (idle.band->getGainParameter().isModulated());

    ModulatedScene removed;
    ASSERT_NE (removed.connect (removed.band->getGainParameter(), 0.25, 1.0), nullptr);
    removed.run (in);
    EXPECT_TRUE (removed.band->getGainParameter().isModulated());
    removed.band->getGainParameter().removeAllConnections (nullptr);
    SSE2Buffer pairs (block);
    removed.scene.process (pairs);
    EXPECT_FALSE (removed.band->getGainParameter().isModulated());
    EXPECT_EQ (removed.band->getSettings().gainDb, plain.band->getSettings().gainDb);
}

// A band that has been playing unmodulated hears a connection made meanwhile from the next
// block on, and a connection removed no longer from the next block on.
TEST (SceneBandModulation, AConnectionMadeWhilePlayingIsFoldedFromTheNextBlock)
{
    ModulatedScene scene;
    auto& gain = scene.band->getGainParameter();
    gain.setValue (0.4);
    scene.run (noise (4096));
    EXPECT_FALSE (gain.isModulated());

    SSE2Buffer pairs (block);
    for (int pass = 0; pass < 3; ++pass)
    {
        ASSERT_NE (scene.connect (gain, 0.5, 1.0), nullptr);
        scene.scene.process (pairs);
        EXPECT_TRUE (gain.isModulated());
        EXPECT_NEAR (gain.getModulatedValue(), 0.2, 1e-12);

        gain.removeAllConnections (nullptr);
        scene.scene.process (pairs);
        EXPECT_FALSE (gain.isModulated());
        EXPECT_EQ (gain.getModulatedValue(), 0.4);
    }
}

// While no connection is bound anywhere the bands pass over their folds; one bound to any band
// is folded from the next block, whichever band it is, and going away (with its target too)
// lets the others pass over again.
TEST (SceneBandModulation, AnIdleBandFoldsAgainOnceAnyConnectionIsBound)
{
    ModulatedScene scene;
    auto* other = addSceneBand (scene.scene, bandtype::peak, 300.0, -4.0, 1.0, 0);
    auto& gain = other->getGainParameter();
    scene.run (noise (4096));
    ASSERT_FALSE (ModulationTarget::anyBlockConnectionBound());

    SSE2Buffer pairs (block);
    for (int pass = 0; pass < 3; ++pass)
    {
        const double plain = gain.getValue();
        ASSERT_NE (scene.connect (gain, 0.5, 1.0), nullptr);
        EXPECT_TRUE (ModulationTarget::anyBlockConnectionBound());
        scene.scene.process (pairs);
        EXPECT_TRUE (gain.isModulated());
        EXPECT_NEAR (gain.getModulatedValue(), plain * 0.5, 1e-12);
        EXPECT_FALSE (scene.band->getGainParameter().isModulated());

        gain.removeAllConnections (nullptr);
        EXPECT_FALSE (ModulationTarget::anyBlockConnectionBound());
        scene.scene.process (pairs);
        EXPECT_FALSE (gain.isModulated());
        EXPECT_EQ (gain.getModulatedValue(), plain);
    }

    // a band deleted with its connection bound takes it out of the count
    ASSERT_NE (scene.connect (gain, 0.5, 1.0), nullptr);
    other->moveToList (nullptr, -1, nullptr);
    delete other;
    EXPECT_FALSE (ModulationTarget::anyBlockConnectionBound());
    scene.scene.process (pairs);
}

// What is shown and stored is the band's own setting: a modulated band writes the same state
// and answers the same values as the band without its connections.
TEST (SceneBandModulation, TheModulatedValueIsHeardButNeitherShownNorStored)
{
    ModulatedScene scene;
    auto& band = *scene.band;
    const double hz = band.getFrequencyHz(), dB = band.getGainDb(), q = band.getQ();
    // the number each parameter stores (the frequency in Hz)
    auto storedValues = [&] {
        juce::StringArray values;
        for (auto* p : band.getParameterList().getParameters())
        {
            std::unique_ptr<juce::XmlElement> e (p->createParameterXml ({}, readmode::preset));
            values.add (e != nullptr ? e->getStringAttribute ("value") : juce::String());
        }
        return values;
    };
    const auto before = storedValues();

    ASSERT_NE (scene.connect (band.getGainParameter(), 0.5, 1.0), nullptr);
    ASSERT_NE (scene.connect (band.getFrequencyParameter(), 0.3, 1.0), nullptr);
    scene.run (noise (4096));

    ASSERT_TRUE (band.getFrequencyParameter().isModulated());
    EXPECT_NE (band.getSettings().w0, 0.0);
    EXPECT_EQ (band.getFrequencyHz(), hz);
    EXPECT_EQ (band.getGainDb(), dB);
    EXPECT_EQ (band.getQ(), q);
    EXPECT_NE (band.getDesignFrequencyHz(), hz);
    EXPECT_NEAR (band.getSettings().gainDb, dB * 0.5, 1e-12);
    EXPECT_EQ (storedValues(), before);
}
