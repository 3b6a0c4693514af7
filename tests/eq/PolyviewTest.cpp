/*
 * Checks a pair of analyser taps that share one set of settings: audio pushed into a tap becomes
 * spectra, taps register in the "pre" and "post" groups, and settings, names, ids and references
 * travel through XML and back. The spectrum tests push sines that fall exactly on a bin and judge
 * the renderer's channels by bin, level and a reference transform. The state tests write one
 * instance, then read the XML into another or back into the same one. The groups outlive the
 * instances, so membership is counted against the size found at the start.
 */
#include "../analysis/AnalyserTestSupport.h"
#include "common/TestSupport.h"
#include "eq/Polyview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace pallvenor;

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// Channel c gets a sine of amplitude tones[c].first with tones[c].second whole periods in n
// samples, so tones needs an entry for each channel. Taking i % n first makes sample 2048 repeat
// sample 0 exactly for n = 2048, and a stretch of n samples holds whole periods wherever it
// starts.
juce::AudioBuffer<float> toneBlock (int channels, int length, int n, const std::vector<std::pair<double, int>>& tones)
{
    juce::AudioBuffer<float> b (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            b.setSample (c, i, (float) (tones[(size_t) c].first * std::sin (twoPi * tones[(size_t) c].second * (double) (i % n) / n)));
    return b;
}

// Copies the newest n samples, the stretch the spectrum is expected to cover. The block must hold
// at least n: with 3000 samples and n = 2048 the copy begins at index 952.
std::vector<double> lastSamples (const juce::AudioBuffer<float>& b, int channel, int n)
{
    std::vector<double> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = (double) b.getSample (channel, b.getNumSamples() - n + i);
    return v;
}

double worstDifference (const float* actual, const std::vector<double>& expected)
{
    double worst = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        worst = std::max (worst, std::abs ((double) actual[i] - expected[i]));
    return worst;
}
} // namespace

TEST (AnalyserTaps, ASineThroughATapShowsInTheRightChannelBinAndLevel)
{
    polyviewIO taps;
    auto& settings = taps.getAnalyserSettings().getSettings();
    // The transform length is two to the order, so 11 must go with the 2048 of n below.
    settings.getOrderParameter().setValue (11.0);
    const int n = 2048;

    StereoAnalyzerRenderer renderer (settings);
    renderer.setAnalyser (&taps.getPre().getAnalyser());

    // Channel 0 (left) 0.8 at bin 100, channel 1 (right) 0.2 at bin 333; a block longer than the
    // tap's hand-over size goes through in parts.
    const auto block = toneBlock (2, 3000, n, { { 0.8, 100 }, { 0.2, 333 } });
    taps.getPre().push (block);

    const auto& s = renderer.getSpectra();
    // The checks below read four channels of n values through raw pointers, so a wrong size has to
    // end the test here.
    ASSERT_EQ (s.getNumChannels(), 4);
    ASSERT_EQ (s.getNumSamples(), n);

    const auto left = lastSamples (block, 0, n), right = lastSamples (block, 1, n);
    std::vector<double> sum ((size_t) n), difference ((size_t) n);
    // Channels 2 and 3 are the plain sum and difference of the sides, without halving.
    for (int i = 0; i < n; ++i)
    {
        sum[(size_t) i] = left[(size_t) i] + right[(size_t) i];
        difference[(size_t) i] = left[(size_t) i] - right[(size_t) i];
    }

    EXPECT_LT (worstDifference (s.getReadPointer (0), test::referenceSpectrum (left)), 2e-6);
    EXPECT_LT (worstDifference (s.getReadPointer (1), test::referenceSpectrum (right)), 2e-6);
    EXPECT_LT (worstDifference (s.getReadPointer (2), test::referenceSpectrum (sum)), 2e-6);
    EXPECT_LT (worstDifference (s.getReadPointer (3), test::referenceSpectrum (difference)), 2e-6);

    // A sine splits its amplitude between positive and negative frequency, so 0.8 reads as 0.4 and
    // 0.2 as 0.1.
    EXPECT_EQ (test::peakBin (s.getReadPointer (0), n), 100);
    EXPECT_NEAR (test::binMagnitude (s.getReadPointer (0), n, 100), 0.4, 1e-6);
    EXPECT_EQ (test::peakBin (s.getReadPointer (1), n), 333);
    EXPECT_NEAR (test::binMagnitude (s.getReadPointer (1), n, 333), 0.1, 1e-6);
    // Both tones run whole periods, so neither leaks into the other's bin. The difference still
    // shows 0.1 at bin 333 because a magnitude drops the minus sign.
    EXPECT_NEAR (test::binMagnitude (s.getReadPointer (2), n, 100), 0.4, 1e-6);
    EXPECT_NEAR (test::binMagnitude (s.getReadPointer (3), n, 333), 0.1, 1e-6);

    // Frames keep the pair order: the first channel in lane 1, the second in lane 0.
    SSE2Buffer latest (1);
    taps.getPre().getAnalyser().readLatest (latest, 1);
    EXPECT_EQ (latest[0][1], (double) block.getSample (0, 2999));
    EXPECT_EQ (latest[0][0], (double) block.getSample (1, 2999));

    // The "post" tap saw nothing.
    StereoAnalyzerRenderer postRenderer (settings);
    postRenderer.setAnalyser (&taps.getPost().getAnalyser());
    // Without audio the result has no channels at all, rather than channels full of zeros.
    EXPECT_EQ (postRenderer.getSpectra().getNumChannels(), 0);
}

TEST (AnalyserTaps, AOneChannelBlockFillsBothLanes)
{
    polyviewIO taps;
    auto& settings = taps.getAnalyserSettings().getSettings();
    settings.getOrderParameter().setValue (9.0);
    StereoAnalyzerRenderer renderer (settings);
    renderer.setAnalyser (&taps.getPost().getAnalyser());

    taps.getPost().push (toneBlock (1, 512, 512, { { 0.5, 7 } }));
    const auto& s = renderer.getSpectra();
    for (int i = 0; i < 512; ++i)
    {
        // Exact comparison is meant: both lanes receive the same samples, so their difference is
        // zero and not merely small.
        EXPECT_EQ (s.getSample (3, i), 0.0f);
        EXPECT_EQ (s.getSample (0, i), s.getSample (1, i));
    }
    EXPECT_NEAR (test::binMagnitude (s.getReadPointer (2), 512, 7), 0.5, 1e-6);
}

TEST (AnalyserTaps, TapsOfSeveralInstancesJoinTheirGroups)
{
    auto* pre = getAnalyzerList ("pre");
    auto* post = getAnalyzerList ("post");
    const int preBefore = pre->size(), postBefore = post->size();
    {
        // Leaving this scope destroys both instances; the counts after it show that their taps
        // left the lists again.
        polyviewIO one, two;
        EXPECT_EQ (pre->size(), preBefore + 2);
        EXPECT_EQ (post->size(), postBefore + 2);
        EXPECT_TRUE (pre->contains (&one.getPre().getAnalyser()));
        EXPECT_TRUE (pre->contains (&two.getPre().getAnalyser()));
        EXPECT_TRUE (post->contains (&one.getPost().getAnalyser()));
        EXPECT_FALSE (pre->contains (&one.getPost().getAnalyser()));
        EXPECT_EQ (pre->findAnalyser (two.getPre().getAnalyser().getId()), &two.getPre().getAnalyser());
        EXPECT_EQ (one.getPre().getGroup(), pre);
    }
    EXPECT_EQ (pre->size(), preBefore);
    EXPECT_EQ (post->size(), postBefore);
}

TEST (AnalyserTaps, TheOutputDisplayStartsWithTheMidOfItsOwnAnalyser)
{
    polyviewIO taps;
    auto* master = dynamic_cast<StereoAnalyzerReference*> (taps.getPost().getReferences().getMaster());
    ASSERT_NE (master, nullptr);
    EXPECT_TRUE (master->getSwitches().isOn (ChannelSwitches::mid));
    EXPECT_EQ (master->getTarget(), &taps.getPost().getAnalyser());

    auto* preMaster = dynamic_cast<StereoAnalyzerReference*> (taps.getPre().getReferences().getMaster());
    ASSERT_NE (preMaster, nullptr);
    // The starting switch differs between the taps, so one common default for both would fail
    // either this check or the one for the post side.
    EXPECT_FALSE (preMaster->getSwitches().isOn (ChannelSwitches::mid));
}

TEST (AnalyserTaps, OneStateRestoredIntoTwoInstancesLeavesDistinctAnalyserIds)
{
    juce::XmlElement state ("state");
    {
        // The original is destroyed before its state is read, so the only clash of ids is between
        // the two restored instances.
        polyviewIO original;
        original.writeXml (state, readmode::hostState);
    }

    polyviewIO one, two;
    one.readXml (state, readmode::hostState, nullptr);
    two.readXml (state, readmode::hostState, nullptr);
    // Both reads offer the same stored id. References find their target by id, so two live
    // analysers sharing one would make that lookup ambiguous.
    EXPECT_NE (one.getPre().getAnalyser().getId(), two.getPre().getAnalyser().getId());
    EXPECT_NE (one.getPost().getAnalyser().getId(), two.getPost().getAnalyser().getId());
}

TEST (AnalyserTaps, TheStateKeepsEverySettingNameAndBackgroundImage)
{
    const auto image = test::TemporaryDataFolders::userRoot().getChildFile ("back ground.png");
    juce::XmlElement state ("state");
    {
        polyviewIO original;
        auto& s = original.getAnalyserSettings().getSettings();
        s.getReleaseParameter().setValue (0.9);
        s.getCenterParameter().setValue (10.0);
        s.getRangeParameter().setValue (120.0);
        s.getSlopeParameter().setValue (3.0);
        s.getSmoothParameter().setValue (0.25);
        s.getOrderParameter().setValue (13.0);
        s.getRefreshRateParameter().setValue (30.0);
        original.getAnalyserSettings().getInstanceNameObject().setName ("kick");
        original.getPre().getBackgroundFile().setFile (image);
        original.writeXml (state, readmode::hostState);
    }

    auto* element = findChildExact (state, "polyviewio");
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getStringAttribute ("type"), "polyviewio");
    EXPECT_EQ (element->getStringAttribute ("name"), "kick");
    const juce::StringArray tags { "parameter", "stepsize", "prepolyview", "postpolyview" };
    // Tag names are collected in order of first appearance, so comparing indices below compares
    // the order of the elements.
    juce::StringArray seen;
    for (auto* c : element->getChildIterator())
        seen.addIfNotAlreadyThere (c->getTagName());
    for (const auto& t : { "prepolyview", "postpolyview" })
        EXPECT_TRUE (seen.contains (t)) << t;
    EXPECT_GT (seen.indexOf ("postpolyview"), seen.indexOf ("prepolyview"));
    auto* preTap = findChildExact (*element, "prepolyview");
    ASSERT_NE (preTap, nullptr);
    EXPECT_NE (findChildExact (*preTap, "preanalyser"), nullptr);
    EXPECT_NE (findChildExact (*preTap, "preanalyserreferences"), nullptr);
    EXPECT_EQ (preTap->getStringAttribute ("bgimage"), image.getFullPathName());

    polyviewIO restored;
    restored.readXml (state, readmode::hostState, nullptr);
    const auto& s = restored.getAnalyserSettings().getSettings();
    // Equality is exact on purpose: 0.9 has no finite binary form, so the state must keep enough
    // digits to give back the same double.
    EXPECT_EQ (const_cast<AnalyserSettings&> (s).getReleaseParameter().getValue(), 0.9);
    EXPECT_EQ (const_cast<AnalyserSettings&> (s).getCenterParameter().getValue(), 10.0);
    EXPECT_EQ (const_cast<AnalyserSettings&> (s).getRangeParameter().getValue(), 120.0);
    EXPECT_EQ (const_cast<AnalyserSettings&> (s).getSlopeParameter().getValue(), 3.0);
    EXPECT_EQ (const_cast<AnalyserSettings&> (s).getSmoothParameter().getValue(), 0.25);
    EXPECT_EQ (s.getOrder(), 13);
    EXPECT_EQ (const_cast<AnalyserSettings&> (s).getRefreshRateParameter().getValue(), 30.0);
    EXPECT_EQ (restored.getAnalyserSettings().getInstanceNameObject().getName(), "kick");
    EXPECT_EQ (restored.getPre().getBackgroundFile().getFile(), image);
    EXPECT_EQ (restored.getPost().getBackgroundFile().getFullPathName(), "");
}

TEST (AnalyserTaps, ABackgroundPathFromOutsideIsTakenOnlyWhenAbsolute)
{
    for (const char* path : { "relative/image.png", "../../etc/passwd", "", "C:" })
    {
        juce::XmlElement state ("state");
        polyviewIO taps;
        // A valid path is in place before the read, so the empty result below shows that a refused
        // path clears the old one instead of leaving it.
        taps.getPre().getBackgroundFile().setPath ("/tmp/before.png");
        taps.writeXml (state, readmode::hostState);
        findChildExact (*findChildExact (state, "polyviewio"), "prepolyview")->setAttribute ("bgimage", path);
        taps.readXml (state, readmode::hostState, nullptr);
        EXPECT_EQ (taps.getPre().getBackgroundFile().getFullPathName(), "") << path;
    }
}

TEST (AnalyserTaps, TheSampleRateReachesTheSettingsAndBothAnalysers)
{
    polyviewIO taps;
    taps.setAnalyserSampleRate (48000.0);
    EXPECT_EQ (taps.getAnalyserSettings().getSettings().getSampleRate(), 48000.0);
    EXPECT_EQ (taps.getAnalyserSettings().getSettings().getTopFrequency(), 24000.0);
    EXPECT_EQ (taps.getPre().getAnalyser().getAnalyserSampleRate(), 48000.0);
    EXPECT_EQ (taps.getPost().getAnalyser().getAnalyserSampleRate(), 48000.0);
}

TEST (AnalyserTaps, AnotherInstancesTapIsOfferedAndFoundById)
{
    // Held by pointer so that it can be closed in mid-test, while the second instance and its
    // reference list live on.
    auto first = std::make_unique<polyviewIO>();
    polyviewIO second;
    first->getAnalyserSettings().getInstanceNameObject().setName ("guitar");

    auto& refs = second.getPre().getReferences();
    auto* toFirst = refs.addReference (&first->getPre().getAnalyser(), nullptr);
    ASSERT_NE (toFirst, nullptr);
    EXPECT_EQ (toFirst->getName(), "guitar");
    EXPECT_EQ (refs.getGroup()->findAnalyser (first->getPre().getAnalyser().getId()), &first->getPre().getAnalyser());

    juce::XmlElement saved ("saved");
    first->writeXml (saved, readmode::hostState);
    first.reset();
    // Closing the target empties the reference but does not remove it: toFirst stays in the list
    // and is used again below.
    EXPECT_EQ (toFirst->getTarget(), nullptr);

    // The closed instance opens again from its state: the reference finds it by id.
    polyviewIO reopened;
    // The first instance is gone, so its stored id is free for the reopened one to take up, and
    // that id is what the waiting reference looks for.
    reopened.readXml (saved, readmode::hostState, nullptr);
    test::pumpMessages (50);
    EXPECT_EQ (toFirst->getTarget(), &reopened.getPre().getAnalyser());
    EXPECT_EQ (toFirst->getName(), "guitar");
}

TEST (AnalyserTaps, DamagedStateKeepsWhatItCannotRead)
{
    polyviewIO taps;
    auto& s = taps.getAnalyserSettings().getSettings();
    s.getRangeParameter().setValue (80.0);
    taps.getAnalyserSettings().getInstanceNameObject().setName ("keep");
    const auto preId = taps.getPre().getAnalyser().getId();

    const char* states[] = {
        "<state/>",
        "<state><polyviewio/></state>",
        "<state><polyviewio id=\"not-an-id\"><parameter name=\"range\" value=\"banana\"/>"
        "<prepolyview><preanalyser id=\"00000000000000000000000000000000\"/>"
        "<preanalyserreferences><REF id=\"x\"/><ref/></preanalyserreferences></prepolyview>"
        "<PostPolyview bgimage=\"/x.png\"/></polyviewio></state>",
    };

    // The states are read one after another into the same instance, so a value lost to an early
    // one also fails the checks for those that follow.
    for (const char* text : states)
    {
        taps.readXml (*test::parseXml (text), readmode::hostState, nullptr);
        EXPECT_EQ (s.getRangeParameter().getValue(), 80.0) << text;
        EXPECT_EQ (taps.getAnalyserSettings().getInstanceNameObject().getName(), "keep") << text;
        EXPECT_EQ (taps.getPre().getAnalyser().getId(), preId) << text;
        EXPECT_EQ (taps.getPost().getBackgroundFile().getFullPathName(), "") << "tags are matched exactly";
        // The one item is the master the list starts with; the damaged reference entries must not
        // add to it.
        EXPECT_EQ (taps.getPre().getReferences().getNumItems(), 1) << text;
        EXPECT_NE (taps.getPre().getReferences().getMaster(), nullptr);
    }
}
