/*
 * Tests MultiOverSampler, which works out a factor and filter from the chosen ratio, minimum rate
 * and base rate, and its Renderer, which resamples blocks with those settings. Changes are
 * announced to listeners; a bound renderer is one of them and rebuilds when it hears one. An
 * offline oversampler can follow a realtime one as its sync source, and a renderer given the
 * offline one then binds to the source. Rendering on another thread holds the oversampler's lock.
 * The last tests cover the parameters and the XML form.
 */
#include "chain/MultiOverSampler.h"
#include "dsp/OverSamplingRoundTrip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <atomic>
#include <vector>

using namespace pallvenor;

namespace
{
using namespace oversamplingtest;
using Renderer = MultiOverSampler::Renderer;

// Records what one listener hears. The optional log is shared between several listeners and shows
// the order among them, which their separate rate lists can't; it has to outlive them.
struct RecordingListener : MultiOverSampler::Listener
{
    explicit RecordingListener (std::vector<std::string>* log = nullptr, std::string id = {}) : calls (log), name (std::move (id)) {}
    void sampleRateChanged (double r) override
    {
        rates.push_back (r);
        if (calls != nullptr)
            calls->push_back (name);
    }
    void latencyChanged() override { ++latencyCalls; }
    std::vector<double> rates;
    int latencyCalls = 0;
    std::vector<std::string>* calls;
    std::string name;
};
} // namespace

TEST (OverSamplerShell, ConstructionGivesFactorOneWithLinearPhase)
{
    MultiOverSampler o;
    EXPECT_EQ (o.getName(), "Oversampler");
    EXPECT_EQ (o.getFactor(), 1);
    EXPECT_EQ (o.getStages(), 0);
    EXPECT_EQ (o.getFilterType(), oversampling::linearPhase);
    EXPECT_EQ (o.getRatioExponent(), 0);
    EXPECT_EQ (o.getMinRate(), 20000.0);
    EXPECT_TRUE (o.getSync());
    EXPECT_EQ (o.getSampleRate(), 0.0);
    // getLatency() gives the filter's delay even at factor 1, where no filter runs;
    // getLatencySamples() gives the delay in force, 0 here and 48 once the ratio is 2x.
    EXPECT_EQ (o.getLatency(), 48);
    EXPECT_EQ (o.getLatencySamples(), 0);

    o.setRatioExponent (1);
    EXPECT_EQ (o.getLatencySamples(), 48);
    o.setFilterType (oversampling::polyphase);
    EXPECT_EQ (o.getLatencySamples(), 4);
}

TEST (OverSamplerShell, SampleRateChangeRerunsTheMinimumRateRule)
{
    MultiOverSampler o;
    RecordingListener l;
    o.addListener (&l);

    o.setMinRate (96000);
    EXPECT_EQ (o.getFactor(), 1) << "no base rate yet";

    // The factor doubles until the base rate times the factor reaches the minimum: 2 * 44100 =
    // 88200 falls short of 96000, so it becomes 4. At 48000 a factor of 2 gives exactly 96000,
    // which is enough.
    o.setSampleRate (44100);
    EXPECT_EQ (o.getFactor(), 4);
    EXPECT_EQ (o.getStages(), 2);
    ASSERT_FALSE (l.rates.empty());
    EXPECT_EQ (l.rates.back(), 176400.0);

    o.setSampleRate (96000);
    EXPECT_EQ (o.getFactor(), 1);
    EXPECT_EQ (l.rates.back(), 96000.0);

    o.setSampleRate (48000);
    EXPECT_EQ (o.getFactor(), 2);
    EXPECT_EQ (l.rates.back(), 96000.0);

    // The latency went from 0 to 48, back to 0 and to 48 again.
    EXPECT_EQ (l.latencyCalls, 3) << "each change between factor 1 and more changed the latency";
    o.setMinRate (96001);
    EXPECT_EQ (l.latencyCalls, 3) << "4x now, but the same latency";
    o.setFilterType (oversampling::polyphase);
    EXPECT_EQ (l.latencyCalls, 4);

    o.setMinRate (std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (o.getMinRate(), 96001.0) << "a non-finite value keeps the current one";
    // A finite value below the range is clamped to 20000 rather than ignored. 48000 already
    // exceeds that, so the factor drops to 1.
    o.setMinRate (5);
    EXPECT_EQ (o.getMinRate(), 20000.0);
    EXPECT_EQ (o.getFactor(), 1);
    // The listener is declared after the oversampler and destroyed before it, so it has to be
    // removed first or the oversampler would be left with a dangling pointer.
    o.removeListener (&l);
}

TEST (OverSamplerShell, ListenersHearTheRateInTheOrderAdded)
{
    MultiOverSampler o;
    std::vector<std::string> calls;
    RecordingListener a (&calls, "a"), b (&calls, "b"), c (&calls, "c");
    o.addListener (&a);
    o.addListener (&b);
    o.addListener (&c);
    // Adding b again neither calls it twice nor moves it, and one removeListener() is enough to
    // take it out.
    o.addListener (&b);
    o.setSampleRate (48000);
    EXPECT_EQ (calls, (std::vector<std::string> { "a", "b", "c" }));
    o.removeListener (&b);
    calls.clear();
    o.setRatioExponent (3);
    EXPECT_EQ (calls, (std::vector<std::string> { "a", "c" }));
    EXPECT_EQ (a.rates.back(), 384000.0);
    o.removeListener (&a);
    o.removeListener (&c);
}

TEST (OverSamplerShell, SyncFollowsALiveSourceAndAnnouncesWhenToggled)
{
    // Held by pointer so that the source can be destroyed while the offline oversampler still
    // refers to it.
    auto realtime = std::make_unique<MultiOverSampler>();
    MultiOverSampler offline;
    realtime->setSampleRate (44100);
    realtime->setRatioExponent (2);
    offline.setSampleRate (44100);
    offline.setRatioExponent (5);
    offline.setSyncSource (realtime.get());

    RecordingListener l;
    // Added after the setup, so the list holds only what the sync changes below announce.
    offline.addListener (&l);
    EXPECT_TRUE (offline.isSynced());
    EXPECT_EQ (&offline.getEffective(), realtime.get());
    // The source's 4x is in force; the oversampler's own exponent of 5 is kept and gives 32x as
    // soon as sync is off.
    EXPECT_EQ (offline.getOversampledRate(), 4 * 44100.0);

    offline.setSync (false);
    EXPECT_FALSE (offline.isSynced());
    ASSERT_EQ (l.rates.size(), 1u) << "toggling sync changes the settings in force, so it is announced";
    EXPECT_EQ (l.rates.back(), 32 * 44100.0);
    EXPECT_EQ (l.latencyCalls, 1);

    offline.setSync (true);
    EXPECT_EQ (l.rates.back(), 4 * 44100.0);
    offline.setSync (true);
    EXPECT_EQ (l.rates.size(), 2u) << "no change, no announcement";

    realtime.reset();
    EXPECT_FALSE (offline.isSynced()) << "a dead source is ignored";
    EXPECT_EQ (&offline.getEffective(), &offline);
    // The last recorded rate is still the source's 4x, so an explicit announcement is needed
    // before listeners learn of the fallback to 32x.
    offline.announce();
    EXPECT_EQ (l.rates.back(), 32 * 44100.0);

    // Following itself would make the search for the effective oversampler circular, so the source
    // ends up null.
    offline.setSyncSource (&offline);
    EXPECT_EQ (offline.getSyncSource(), nullptr);
    offline.removeListener (&l);
}

//======================================================================================
// Renderer binding and rebuild

TEST (OverSamplerRenderer, BindingFollowsTheSyncSourceAndRebuildsOnAnnouncement)
{
    MultiOverSampler realtime, offline;
    realtime.setSampleRate (48000);
    offline.setSampleRate (48000);
    offline.setRatioExponent (4);
    offline.setSyncSource (&realtime);

    Renderer r (&offline);
    EXPECT_EQ (r.getOverSampler(), &realtime);
    EXPECT_EQ (r.getSettings().factor, 1);

    // The renderer gets no call here; it picks up the new factor from the realtime oversampler's
    // announcement.
    realtime.setRatioExponent (3);
    EXPECT_EQ (r.getSettings().factor, 8);
    realtime.setFilterType (oversampling::polyphase);
    EXPECT_EQ (r.getSettings().filterType, oversampling::polyphase);
    EXPECT_EQ (r.getLatencySamples(), 7);

    offline.setSync (false);
    // Sync is now off, so binding to the same offline oversampler again resolves to itself instead
    // of the source.
    r.bindTo (&offline);
    EXPECT_EQ (r.getOverSampler(), &offline);
    EXPECT_EQ (r.getSettings().factor, 16) << "binding takes over the new oversampler's settings";
    EXPECT_EQ (r.getSettings().filterType, oversampling::linearPhase);

    realtime.setRatioExponent (1);
    EXPECT_EQ (r.getSettings().factor, 16) << "no longer listening to the old one";
}

TEST (OverSamplerRenderer, DestroyedRendererLeavesNoDanglingListener)
{
    MultiOverSampler o;
    {
        Renderer r (&o);
        o.setRatioExponent (2);
        EXPECT_EQ (r.getSettings().factor, 4);
    }
    o.setRatioExponent (3); // would touch the destroyed renderer if it were still registered
    auto owner = std::make_unique<MultiOverSampler>();
    Renderer r (owner.get());
    // The opposite order of destruction: the oversampler goes first, the renderer's pointer turns
    // null, and unbinding afterwards has nothing left to unregister from.
    owner.reset();
    EXPECT_EQ (r.getOverSampler(), nullptr);
    r.bindTo (nullptr);
}

TEST (OverSamplerRenderer, ReportedLatencyIsTheMeasuredImpulseDelay)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int stages = 0; stages <= oversampling::maxStages; ++stages)
            for (int type : { 0, 1 })
                for (const auto& pattern : blockPatterns())
                {
                    SCOPED_TRACE (std::string (typeName (type)) + " stages " + std::to_string (stages) + " rate "
                                  + std::to_string ((int) rate) + " blocks " + pattern.name);
                    MultiOverSampler o;
                    o.setSampleRate (rate);
                    o.setFilterType (type);
                    o.setRatioExponent (stages);
                    Renderer r (&o);
                    ASSERT_EQ (r.getSettings(), o.getSettings());

                    constexpr int at = 150;
                    std::vector<Frame> x (400);
                    // The right lane is the left one times -0.5, so one ratio at the peak shows
                    // whether both lanes get the same filter.
                    x[at] = makePair (1.0, -0.5);
                    const auto y = runRoundTrip (r, x, pattern).output;

                    size_t peak = 0;
                    // If the output were silent, peak would stay 0 and the measured delay would be
                    // -150, which fails the comparison below.
                    for (size_t i = 0; i < y.size(); ++i)
                        if (std::abs (leftOf (y[i])) > std::abs (leftOf (y[peak])))
                            peak = i;
                    EXPECT_EQ ((int) peak - at, o.getLatencySamples());
                    EXPECT_EQ (r.getLatencySamples(), o.getLatencySamples());
                    EXPECT_NEAR (rightOf (y[peak]), -0.5 * leftOf (y[peak]), 1e-12) << "lanes are processed alike";
                    for (int i = 0; i < at; ++i)
                        ASSERT_EQ (leftOf (y[(size_t) i]), 0.0) << "nothing comes out before the impulse";

                    if (type == oversampling::linearPhase && stages > 0)
                    {
                        // Linear phase means a response symmetric about its peak. With the peak at
                        // 150 + 48 = 198, k up to 47 reads samples 151 to 245, well inside the
                        // 400.
                        for (int k = 1; k < 48; ++k)
                            EXPECT_NEAR (leftOf (y[peak + (size_t) k]), leftOf (y[peak - (size_t) k]), 1e-12) << "symmetric response " << k;
                    }
                }
}

TEST (OverSamplerRenderer, SettingsChangeWhileRenderingUnderTheLock)
{
    MultiOverSampler o;
    o.setSampleRate (48000);
    Renderer r (&o);
    r.prepare();

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        SSE2Buffer in, up, down;
        // Starts at the size for the largest factor; upsample() then sets it to the block it made,
        // which the check below compares with 256 * factor.
        up.setSize (256 * oversampling::maxFactor);
        while (! stop.load())
        {
            // Held for the whole round trip: a change between upsample() and downsample() would
            // leave a block made with one factor to be reduced with another.
            const juce::ScopedLock sl (o.getLock());
            in.setSize (256);
            for (int i = 0; i < 256; ++i)
                in[i] = makePair (0.25, -0.25);
            r.upsample (in, up);
            const int factor = r.getSettings().factor;
            if (up.getSize() != 256 * factor)
                ADD_FAILURE() << "oversampled block does not match the factor in force";
            r.downsample (up, down);
            if (down.getSize() != 256)
                ADD_FAILURE() << "base-rate block changed length";
            ++blocks;
        }
    });

    for (int i = 0; i < 200; ++i)
    {
        // 7 and 2 share no divisor, so within 14 rounds every exponent from 0 to 6 is paired with
        // both filter types.
        o.setRatioExponent (i % 7);
        o.setFilterType (i % 2);
        if (i % 5 == 0)
            o.setSampleRate (i % 10 == 0 ? 44100 : 96000);
        std::this_thread::yield();
    }
    while (blocks.load() < 20)
        std::this_thread::yield();
    stop = true;
    audio.join();
    // Compared after the join, when no thread changes or uses the renderer any more.
    EXPECT_EQ (r.getSettings(), o.getSettings());
}

//======================================================================================
// Parameters and stored form

TEST (OverSamplerParameters, ParametersDriveTheSettingsAndCarryTheirTexts)
{
    MultiOverSampler o;
    o.setSampleRate (44100);
    RecordingListener l;
    o.addListener (&l);

    EXPECT_EQ (o.getTypeParameter().getValue(), 1.0) << "linear phase from construction";
    ASSERT_EQ (o.getRatioParameter().getNumOptions(), 7);
    const char* names[] = { "1x", "2x", "4x", "8x", "16x", "32x", "64x" };
    for (int v = 0; v < 7; ++v)
    {
        EXPECT_EQ (o.getRatioParameter().getOptions()[v]->getName(), names[v]);
        // An option's value is the exponent, not the factor: "8x" has the value 3.
        EXPECT_EQ (o.getRatioParameter().getOptions()[v]->value, (double) v);
    }
    EXPECT_EQ (o.getTypeParameter().getOptions()[0]->getName(), "polyphase");
    EXPECT_EQ (o.getTypeParameter().getOptions()[1]->getName(), "linearphase");

    o.getRatioParameter().setValue (3);
    EXPECT_EQ (o.getFactor(), 8);
    ASSERT_FALSE (l.rates.empty());
    EXPECT_EQ (l.rates.back(), 8 * 44100.0);

    o.getTypeParameter().setValue (0);
    EXPECT_EQ (o.getSettings().filterType, oversampling::polyphase);

    // Back to 1x first, because the earlier 8x would already exceed the minimum rate and hide its
    // effect.
    o.getRatioParameter().setValue (0);
    o.getMinRateParameter().setValue (96000);
    EXPECT_EQ (o.getFactor(), 4) << "2.18x needed at 44.1 kHz";

    MultiOverSampler offline ("offline");
    o.setName ("realtime oversampling");
    offline.setSyncSource (&o);
    // The text takes the name of the source, not that of the oversampler owning the parameter.
    EXPECT_EQ (offline.getSyncParameter().getLongName(), "same as: realtime oversampling");
    EXPECT_EQ (offline.getPropertyParameters().size(), 4);
    EXPECT_EQ (o.getPropertyParameters().size(), 3) << "no sync row without a source";
    o.removeListener (&l);
}

TEST (OverSamplerXml, TagsRoundTripAndDefaultsOfTheStoredForm)
{
    // The constructor's argument becomes a prefix of the XML tag, which lets two oversamplers
    // store themselves in the same parent.
    MultiOverSampler a, b ("offline");
    a.setRatioExponent (4);
    a.setFilterType (0);
    a.setMinRate (50000);
    b.setSync (false);

    juce::XmlElement parent ("element");
    a.writeXml (parent, readmode::hostState);
    b.writeXml (parent, readmode::hostState);
    ASSERT_NE (parent.getChildByName ("multioversampler"), nullptr);
    ASSERT_NE (parent.getChildByName ("offlinemultioversampler"), nullptr);
    const auto* stored = parent.getChildByName ("multioversampler");
    EXPECT_EQ (stored->getIntAttribute ("ratio"), 4);
    EXPECT_EQ (stored->getIntAttribute ("mode"), 0);
    EXPECT_EQ (stored->getDoubleAttribute ("minRate"), 50000.0);

    MultiOverSampler c, d ("offline");
    c.readXml (parent, readmode::hostState, nullptr);
    d.readXml (parent, readmode::hostState, nullptr);
    EXPECT_EQ (c.getRatioExponent(), 4);
    EXPECT_EQ (c.getFilterType(), 0);
    EXPECT_EQ (c.getMinRate(), 50000.0);
    // The false sync value was written under the offline tag, so c must not pick it up.
    EXPECT_TRUE (c.getSync());
    EXPECT_FALSE (d.getSync());

    struct Case
    {
        const char* xml;
        int ratio, mode;
        double minRate;
    };
    // Readable numbers outside the range are clamped, unreadable ones take the default: ratio 9
    // becomes 6, but the twenty-digit ratio becomes 1, and an infinite minimum rate gives 20000
    // rather than 1000000. 44100.4 is rounded to a whole number. The default ratio of a stored
    // element is 1, unlike the 0 of a new oversampler.
    const Case cases[] = {
        { "<e><multioversampler/></e>", 1, 1, 20000 },                                  // missing: 2x linear phase
        { "<e><multioversampler ratio='9' mode='5' minRate='5e9'/></e>", 6, 1, 1000000 }, // clamped
        { "<e><multioversampler ratio='-3' mode='-1' minRate='-7'/></e>", 0, 0, 20000 },
        { "<e><multioversampler ratio='x' mode='' minRate='nan'/></e>", 1, 1, 20000 },    // unreadable
        { "<e><multioversampler ratio='2' mode='0' minRate='inf'/></e>", 2, 0, 20000 },
        { "<e><multioversampler ratio='99999999999999999999' minRate='44100.4'/></e>", 1, 1, 44100 },
    };
    for (const auto& c2 : cases)
    {
        SCOPED_TRACE (c2.xml);
        MultiOverSampler o;
        o.setSampleRate (48000);
        auto xml = juce::parseXML (c2.xml);
        ASSERT_NE (xml, nullptr);
        o.readXml (*xml, readmode::hostState, nullptr);
        EXPECT_EQ (o.getRatioExponent(), c2.ratio);
        EXPECT_EQ (o.getFilterType(), c2.mode);
        EXPECT_EQ (o.getMinRate(), c2.minRate);
        // Also checks that reading recomputes the settings in force for the 48000 base rate, not
        // just the stored values.
        EXPECT_EQ (o.getSettings(), oversampling::computeSettings (c2.ratio, c2.mode, c2.minRate, 48000));
    }

    // No element at all keeps what the oversampler has.
    MultiOverSampler kept;
    kept.setRatioExponent (5);
    // An element that is present but empty would have reset the exponent to 1, as in the first
    // case above.
    kept.readXml (juce::XmlElement ("e"), readmode::hostState, nullptr);
    EXPECT_EQ (kept.getRatioExponent(), 5);
}
