/*
 * Runs noise, impulses, tones and constants through a delaying chain element and checks what comes
 * out: the routing of channels, the reported latency, the mix of dry and processed signal,
 * per-sample modulation and the stored XML. The signal tests set channel counts or oversampling,
 * prepare the element, choose the mix and then feed the input in a given pattern of block sizes.
 * Results are compared bit by bit where samples must pass unaltered or two runs must agree, and
 * within a limit where rounding or filters come in. Fresh elements are used wherever state left by
 * an earlier run would affect the comparison.
 */
#include "ChainTestSupport.h"
#include "../modulation/ModulationTestSupport.h"

#include <cstring>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
const char* typeName (int type) { return type == oversampling::linearPhase ? "linear" : "polyphase"; }

// Counts notifications, so a test can tell a change that was announced once from one announced
// twice or not at all.
struct LatencyCounter : MultiFXChainElement::Listener
{
    void latencyChanged() override { ++calls; }
    int calls = 0;
};
} // namespace

//======================================================================================
// Packing

TEST (ChainElementPacking, ChannelsReachTheirLanesAndComeBack)
{
    struct Case
    {
        int inputs, outputs;
        bool mono;
        // expected output channel c = input channel source[c] (-1: silence)
        std::vector<int> source;
    };
    const Case cases[] = {
        { 2, 2, false, { 0, 1 } },
        { 2, 2, true, { 0, 0 } },     // the left input feeds both lanes and both outputs
        { 2, 1, false, { 0 } },       // the single output gets the first input
        { 1, 1, false, { 0 } },
        { 4, 2, false, { 0, 1 } },    // only pair 0 is processed and unpacked
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.inputs) + "/" + std::to_string (c.outputs) + (c.mono ? " mono" : ""));
        DelayElement e;
        e.getMonoParameter().setValue (c.mono ? 1.0 : 0.0);
        e.setChannelCounts (c.inputs, c.outputs);
        e.prepareToPlay (48000, 256);
        // Stereo input needs an even number of inputs, mono switched off and more than one output:
        // 2/2 and 4/2 qualify, while 2/1 does not although it has two inputs.
        EXPECT_EQ (e.isStereoInput(), c.inputs % 2 == 0 && ! c.mono && c.outputs != 1);

        // As many channels as the larger side has, since the outputs are compared with inputs by
        // channel number.
        const auto x = noiseChannels (std::max (c.inputs, c.outputs), 300, 3);
        const auto y = runElement (e, x, { "100", { 100 } });
        // Comparing the bytes means that not even the last bit of a sample may change on the way
        // through packing and unpacking.
        for (size_t ch = 0; ch < c.source.size(); ++ch)
            EXPECT_EQ (std::memcmp (y[ch].data(), x[(size_t) c.source[ch]].data(), sizeof (float) * 300), 0) << "output " << ch;

        if (c.inputs == 4)
        {
            // Pair 1 (the side chain) is up-sampled with the rest.
            ASSERT_GE (e.getNumPairs(), 2);
            const auto* side = e.getOversampledPair (1);
            ASSERT_NE (side, nullptr);
            // What remains after the run is the last block of 100 frames, so its index 99 is frame
            // 299 of the input. Inputs 2 and 3 are the left and right lane of pair 1.
            ASSERT_EQ (side->getSize(), 100);
            EXPECT_EQ ((float) leftOf ((*side)[99]), x[2][299]);
            EXPECT_EQ ((float) rightOf ((*side)[99]), x[3][299]);
        }
    }
}

TEST (ChainElementPacking, ThreeInputsBeforeAndAfterPreparingStayInBounds)
{
    DelayElement e;
    e.setChannelCounts (3, 2);
    e.prepareToPlay (44100, 64);
    const auto x = noiseChannels (3, 200, 4);
    const auto y = runElement (e, x, { "64", { 64 } });
    // The input side is not in pair mode (pair i holds channel i on both lanes), the output side
    // is: both outputs come from pair 0, the first input.
    EXPECT_EQ (std::memcmp (y[0].data(), x[0].data(), sizeof (float) * 200), 0);
    EXPECT_EQ (std::memcmp (y[1].data(), x[0].data(), sizeof (float) * 200), 0);
    // The channel counts change here with no new call to prepareToPlay in between. The run has to
    // cope with a fourth input on an element that was prepared for three.
    e.setChannelCounts (4, 2);
    const auto y2 = runElement (e, noiseChannels (4, 200, 5), { "64", { 64 } });
    EXPECT_EQ (y2.size(), 4u);
}

//======================================================================================
// Latency

TEST (ChainElementLatency, ReportedLatencyIsTheImpulseDelayThroughTheElementRoad)
{
    // The renderer tests measure every factor, type and rate; this walks the element's road
    // (packing, chunks longer than prepared, dry path) over the same table at fewer rates.
    for (double rate : { 44100.0, 96000.0 })
        for (int stages = 0; stages <= oversampling::maxStages; ++stages)
            for (int type : { 0, 1 })
                for (const auto& pattern : hostBlockPatterns())
                {
                    SCOPED_TRACE (std::string (typeName (type)) + " stages " + std::to_string (stages) + " rate "
                                  + std::to_string ((int) rate) + " blocks " + pattern.name);
                    DelayElement e;
                    setOversampling (e, stages, type);
                    e.prepareToPlay (rate, 512);
                    // Dry and wet are equally loud, so both copies of the impulse have to land on
                    // the same frame; an undelayed dry copy would leave a spike of its own at
                    // frame 200.
                    e.getDryParameter().setValue (0.5);
                    e.getWetParameter().setValue (0.5);

                    // With the impulse at frame 200 of 600, there are 399 frames after it for the
                    // delayed peak to appear in.
                    Channels x (2, std::vector<float> (600));
                    x[0][200] = 1.0f;
                    x[1][200] = -0.5f;
                    const auto y = runElement (e, x, pattern);
                    size_t peak = 0;
                    // The strict comparison keeps the first of equally large samples.
                    for (size_t i = 0; i < y[0].size(); ++i)
                        if (std::abs (y[0][i]) > std::abs (y[0][peak]))
                            peak = i;
                    // The delay is the distance from the impulse: with a latency of 48 the peak
                    // sits at frame 248.
                    EXPECT_EQ ((int) peak - 200, e.getLatencySamples());
                    // The right channel carried -0.5 times the left impulse, so the same ratio at
                    // the peak shows that the two lanes are neither mixed nor shifted against each
                    // other.
                    EXPECT_NEAR (y[1][peak], -0.5f * y[0][peak], 1e-6f);
                }
}

TEST (ChainElementLatency, ListenersHearChangesOfTheLatencyInForceOnly)
{
    DelayElement e;
    e.prepareToPlay (48000, 64);
    LatencyCounter counter;
    e.addListener (&counter);
    auto& rt = e.getRealtimeOversampler();
    auto& off = e.getOfflineOversampler();

    setOversampling (e, 0, 1);
    EXPECT_EQ (e.getLatencySamples(), 0);
    // The setup above may have notified already; counting starts from here.
    counter.calls = 0;

    rt.setRatioExponent (1); // linear phase 2x: 48
    EXPECT_EQ (e.getLatencySamples(), 48);
    EXPECT_EQ (counter.calls, 1);
    rt.setRatioExponent (2); // still 48
    EXPECT_EQ (counter.calls, 1);
    rt.setFilterType (0);
    EXPECT_EQ (e.getLatencySamples(), rt.getLatencySamples());
    EXPECT_EQ (counter.calls, 2);

    // Offline with sync on keeps the realtime settings.
    off.setRatioExponent (0);
    // Going offline swaps nothing while sync is on: the realtime oversampler stays active, the
    // latency is unchanged and the count stays at 2.
    e.setNonRealtime (true);
    EXPECT_EQ (&e.getActiveOversampler(), &rt);
    EXPECT_EQ (e.getLatencySamples(), rt.getLatencySamples());
    EXPECT_EQ (counter.calls, 2);

    // Sync off while rendering offline: the offline settings (1x) are in force at once.
    off.setSync (false);
    EXPECT_EQ (&e.getActiveOversampler(), &off);
    EXPECT_EQ (e.getLatencySamples(), 0);
    EXPECT_EQ (counter.calls, 3);
    // The renderers follow the offline oversampler: at 1x the road is exact.
    const auto x = noiseChannels (2, 100, 1);
    const auto y = runElement (e, x, { "50", { 50 } });
    EXPECT_EQ (std::memcmp (y[0].data(), x[0].data(), sizeof (float) * 100), 0);

    // Back in realtime the other oversampler takes over again. The latency leaves 0, which is one
    // change and one more call.
    e.setNonRealtime (false);
    EXPECT_EQ (e.getLatencySamples(), rt.getLatencySamples());
    EXPECT_EQ (counter.calls, 4);
    // The counter was declared after the element and is destroyed first, so it must leave the
    // listener list before the scope ends.
    e.removeListener (&counter);
}

//======================================================================================
// Block-size invariance and dry/wet

TEST (ChainElementRoad, OutputIsIdenticalWhateverTheBlockSize)
{
    const auto x = noiseChannels (2, 12000, 9);
    const auto patterns = hostBlockPatterns();
    // The stages stand for factors of 1, 2, 8 and 64.
    for (int stages : { 0, 1, 3, 6 })
        for (int type : { 0, 1 })
        {
            SCOPED_TRACE (std::string (typeName (type)) + " stages " + std::to_string (stages));
            // Builds a new element for every run: filter and delay contents left over from one
            // pattern would otherwise leak into the start of the next.
            auto make = [&] {
                auto e = std::make_unique<DelayElement> (7);
                setOversampling (*e, stages, type);
                e->prepareToPlay (48000, 512);
                e->getDryParameter().setValue (0.3);
                e->getWetParameter().setValue (0.6);
                return e;
            };
            auto reference = make();
            const auto expected = runElement (*reference, x, patterns[0]);
            // The first pattern is run again here, on a second element, which also shows that two
            // fresh elements give the same result.
            for (const auto& pattern : patterns)
            {
                auto e = make();
                const auto got = runElement (*e, x, pattern);
                for (int c = 0; c < 2; ++c)
                    EXPECT_EQ (std::memcmp (got[(size_t) c].data(), expected[(size_t) c].data(), sizeof (float) * x[0].size()), 0)
                        << pattern.name << " channel " << c;
            }
        }
}

/** A host switching to offline rendering and back while the offline oversampler follows the
    realtime one changes nothing in force: a steady sine comes out bit-identical to a run without
    the switches. Offline settings of their own do rebuild the filters. */
TEST (ChainElementRoad, SwitchingToOfflineWithTheSameSettingsKeepsTheFiltersState)
{
    for (int type : { 0, 1 })
    {
        SCOPED_TRACE (typeName (type));
        // 180 blocks of 256 frames make 46080 frames, enough to leave a long stretch after the
        // last switch at block 90.
        const int block = 256, frames = 180 * block;
        Channels x (2, std::vector<float> ((size_t) frames));
        for (int i = 0; i < frames; ++i)
            x[0][(size_t) i] = x[1][(size_t) i] = (float) (0.5 * std::sin (0.031 * i));

        // Processes the whole sine with one element. The first flag adds the switches to offline
        // and back; the second gives the offline oversampler the other filter type and takes it
        // out of sync, so that a switch really changes what is in force.
        auto run = [&] (bool toggle, bool ownOfflineSettings)
        {
            DelayElement e;
            setOversampling (e, 2, type);
            if (ownOfflineSettings)
            {
                e.getOfflineOversampler().setSync (false);
                e.getOfflineOversampler().setFilterType (1 - type);
                e.getOfflineOversampler().setRatioExponent (2);
            }
            e.prepareToPlay (48000.0, block);
            Channels y (2, std::vector<float> ((size_t) frames));
            juce::AudioBuffer<float> buffer (2, block);
            for (int start = 0, b = 0; start < frames; start += block, ++b)
            {
                // Block 40 goes offline, block 41 returns to realtime, and block 90 goes offline
                // again and stays there to the end. This covers both a single offline block and a
                // long offline stretch.
                if (toggle && (b == 40 || b == 41 || b == 90))
                    e.setNonRealtime (b != 41);
                for (int c = 0; c < 2; ++c)
                    std::copy (x[(size_t) c].begin() + start, x[(size_t) c].begin() + start + block, buffer.getWritePointer (c));
                // The buffer is input and output at once, so it is refilled before this call and
                // copied out after it.
                e.processBlockLocked (buffer);
                for (int c = 0; c < 2; ++c)
                    std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + block, y[(size_t) c].begin() + start);
            }
            return y;
        };

        const auto plain = run (false, false), toggled = run (true, false);
        // Stops at the first differing frame and names it; a filter rebuilt by the switch would
        // show from block 40 on, at frame 10240.
        for (size_t i = 0; i < (size_t) frames; ++i)
            ASSERT_EQ (std::memcmp (&plain[0][i], &toggled[0][i], sizeof (float)), 0) << "frame " << i;

        // With settings of its own the offline render runs other filters.
        const auto own = run (true, true);
        bool differs = false;
        for (size_t i = 0; i < (size_t) frames && ! differs; ++i)
            differs = own[0][i] != plain[0][i];
        EXPECT_TRUE (differs);
    }
}

TEST (ChainElementRoad, DryWetOfAPureDelayNullsAgainstTheDelayedInput)
{
    // With the dry copy delayed as much as the processed path, any mix is the wet-only output
    // scaled by dry + wet: the difference is float rounding (below -120 dB).
    const auto x = noiseChannels (2, 6000, 21);
    // The element's delay counts oversampled frames, so most of these combinations are not a whole
    // number of frames at the base rate. The dry copy has to match those as well.
    for (int stages : { 0, 1, 2, 4 })
        for (int type : { 0, 1 })
            for (int delay : { 1, 8, 37 })
            {
                auto run = [&] (double dry, double wet) {
                    DelayElement e (delay);
                    setOversampling (e, stages, type);
                    e.prepareToPlay (44100, 441);
                    e.getDryParameter().setValue (dry);
                    e.getWetParameter().setValue (wet);
                    return runElement (e, x, { "441", { 441 } });
                };
                // The wet-only run supplies the delayed signal, so the comparison needs no model
                // of what the filters do to the noise.
                const auto wetOnly = run (0.0, 1.0);
                for (auto [dry, wet] : { std::pair { 0.5, 0.5 }, { 0.25, 0.75 }, { 1.0, 0.0 }, { 0.8, 0.1 }, { 1.0, 1.0 } })
                {
                    SCOPED_TRACE (std::string (typeName (type)) + " stages " + std::to_string (stages) + " delay "
                                  + std::to_string (delay) + " dry " + std::to_string (dry) + " wet " + std::to_string (wet));
                    const auto mixed = run (dry, wet);
                    for (int c = 0; c < 2; ++c)
                    {
                        std::vector<float> want (wetOnly[(size_t) c]);
                        // For dry 0.8 and wet 0.1 every sample is expected at 0.9 times the
                        // wet-only one; for 1.0 and 1.0 it is doubled. The pair 1.0 and 0.0
                        // compares the dry path alone with the processed one.
                        for (auto& v : want)
                            v = (float) ((dry + wet) * v);
                        EXPECT_LT (errorDb (mixed[(size_t) c], want, 0), -120.0) << "channel " << c;
                    }
                }

                // Of the delays above, 8 is the one that qualifies, at 1 and 2 stages: it is no
                // multiple of the factor 16 at 4 stages, and 1 and 37 are odd.
                if (delay % (1 << stages) == 0 && stages > 0 && type == oversampling::linearPhase)
                {
                    // Whole base-rate frames of delay: a tone comes out delayed by latency + delay / factor.
                    SCOPED_TRACE ("tone, stages " + std::to_string (stages) + " delay " + std::to_string (delay));
                    Channels tone (2, std::vector<float> (4000));
                    for (size_t i = 0; i < 4000; ++i)
                        tone[0][i] = tone[1][i] = (float) (0.5 * std::sin (2 * 3.141592653589793 * 3000.0 / 44100.0 * (double) i));
                    DelayElement e (delay);
                    setOversampling (e, stages, type);
                    e.prepareToPlay (44100, 441);
                    e.getDryParameter().setValue (0.5);
                    e.getWetParameter().setValue (0.5);
                    const auto y = runElement (e, tone, { "441", { 441 } });
                    // The filters add 48 frames and the delay of 8 is divided by the factor: 48 +
                    // 8 / 2 = 52 at one stage, 48 + 8 / 4 = 50 at two.
                    const int total = 48 + delay / (1 << stages);
                    EXPECT_EQ (e.getLatencySamples(), total);
                    // Cutting the latency off the front of the output and the same number of
                    // frames off the end of the input lines both up at equal length.
                    std::vector<float> got (y[0].begin() + total, y[0].end());
                    std::vector<float> want (tone[0].begin(), tone[0].end() - total);
                    EXPECT_LT (errorDb (got, want, 500), -90.0);
                }
            }
}

TEST (ChainElementRoad, DryIsReadOncePerBlock)
{
    // dry going from 0 to 1 between the input and the output stage must not add a copy that was
    // never taken; the next block mixes normally and starts from a cleared dry delay.
    DelayElement e (3);
    e.prepareToPlay (48000, 64);
    int blocks = 0;
    // Runs in the middle of a block, after the input stage, and raises dry during the second one.
    e.duringProcess = [&] {
        if (++blocks == 2)
            e.getDryParameter().setValue (1.0);
    };
    Channels x (2, std::vector<float> (192, 0.25f));
    const auto y = runElement (e, x, { "64", { 64 } });
    // Block 1: wet only, delayed by 3. Block 2 as well (dry read as 0 at its start).
    for (int i = 3; i < 128; ++i)
        ASSERT_FLOAT_EQ (y[0][(size_t) i], 0.25f) << i;
    // Block 3: wet plus dry through a cleared 3-frame delay.
    EXPECT_FLOAT_EQ (y[0][128], 0.25f);
    EXPECT_FLOAT_EQ (y[0][130], 0.25f);
    // The third block starts at frame 128, and its dry copy needs 3 frames to come through the
    // cleared delay. Frames 128 to 130 are therefore wet alone at 0.25, and from 131 on it is 0.25
    // + 0.25 = 0.5.
    EXPECT_FLOAT_EQ (y[0][131], 0.5f);
    EXPECT_FLOAT_EQ (y[0][191], 0.5f);
}

TEST (ChainElementRoad, DryDelayClearsWhenItChangesAndWhenDryComesBack)
{
    DelayElement e (4);
    e.prepareToPlay (48000, 32);
    e.getDryParameter().setValue (1.0);
    // With wet at 0 the output is the dry path alone, so its delay can be read directly from the
    // first frame that holds a one.
    e.getWetParameter().setValue (0.0);
    Channels x (2, std::vector<float> (32, 1.0f));
    auto y = runElement (e, x, { "32", { 32 } });
    EXPECT_EQ (y[0][3], 0.0f);
    EXPECT_EQ (y[0][4], 1.0f);

    e.delay = 6; // a new length: the first block carries silence for it
    y = runElement (e, x, { "32", { 32 } });
    // The previous run filled the old delay with ones. Had they been kept for the new length, this
    // frame would be 1 instead of 0.
    EXPECT_EQ (y[0][5], 0.0f);
    EXPECT_EQ (y[0][6], 1.0f);

    e.getDryParameter().setValue (0.0);
    // The 0.7 differs from the ones before and after it, so anything taken into the dry delay
    // while dry was 0 could be recognised in the next run.
    runElement (e, Channels (2, std::vector<float> (32, 0.7f)), { "32", { 32 } });
    e.getDryParameter().setValue (1.0);
    y = runElement (e, x, { "32", { 32 } });
    EXPECT_EQ (y[0][0], 0.0f) << "nothing from before dry went to 0";
    EXPECT_EQ (y[0][6], 1.0f);
}

//======================================================================================
// Per-sample modulation

TEST (ChainElementModulation, FillIsTheFoldThroughTheOversampledRoad)
{
    Graph g;
    auto* additive = new SimpleParameter ("gain", -10, 10, 0);
    auto* multiplying = new MultiplyingParameter ("scale", 0, 4, 1);
    DelayElement e;
    // The order of adding matters: the offsets set further down address the parameters by index, 0
    // for the additive and 1 for the multiplying one.
    e.getParameterList().addParameter (additive);
    e.getParameterList().addParameter (multiplying);
    e.assign (g.info);
    additive->copyFrom (g.info);
    multiplying->copyFrom (g.info);
    // Three stages mean a factor of 8, but the blocks below are handed over as already oversampled
    // pairs, so the expected modulation has one value per frame of the block.
    setOversampling (e, 3, oversampling::linearPhase);
    e.prepareToPlay (48000, 256);

    auto* s1 = g.sources.add();
    auto* s2 = g.sources.add();
    auto* c1 = additive->connectToSource (s1, 0, nullptr);
    auto* c2 = multiplying->connectToSource (s2, 0, nullptr);
    ASSERT_NE (c1, nullptr);
    ASSERT_NE (c2, nullptr);
    c1->getDepthParameter().setValue (0.5);
    c2->getDepthParameter().setValue (0.25);
    additive->setValue (2.0);
    multiplying->setValue (3.0);
    e.setModulationOffset (0, 1.5f); // additive offset
    e.setModulationOffset (1, 2.0f); // multiplying offset

    // The size grows from 16 to 256 and shrinks to 100 again, so a buffer that kept its largest
    // size would fail the size checks.
    for (int n : { 16, 256, 100 })
    {
        SCOPED_TRACE ("block " + std::to_string (n));
        std::vector<double> a ((size_t) n), b ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            a[(size_t) i] = std::sin (0.1 * i);
            b[(size_t) i] = 0.5 + 0.01 * i;
        }
        s1->setBlock (a);
        s2->setBlock (b);

        SSE2Buffer block (n);
        e.processPairBuffer (block);
        ASSERT_EQ (block.getSize(), n);

        const auto& ba = additive->getBuffer();
        const auto& bb = multiplying->getBuffer();
        ASSERT_EQ (ba.size, n);
        ASSERT_EQ (bb.size, n);
        for (int i = 0; i < n; ++i)
        {
            // Offset plus value: 1.5 + 2.0 = 3.5. The source is then added with its depth, so the
            // first frame, where the sine is 0, stays at 3.5.
            const double startA = (double) (1.5f + 2.0f);
            EXPECT_DOUBLE_EQ (ba.data[i], startA + 0.5f * a[(size_t) i]) << i;
            // The parameter itself says whether its offset is added or multiplied: 2 + 3 = 5 or 2
            // * 3 = 6.
            const double startB = multiplying->isOffsetAdded() ? (double) (2.0f + 3.0f) : (double) (2.0f * 3.0f);
            // The part of the start value that the source does not scale. If the depth maximum
            // were 1, keep would be 0.75, and the first frame with source 0.5 and start 6 would be
            // 6 * 0.5 * 0.25 + 0.75 * 6 = 5.25.
            const float d = 0.25f, keep = 1.0f - d / multiplying->getDepthMaximum();
            EXPECT_DOUBLE_EQ (bb.data[i], startB * b[(size_t) i] * d + keep * startB) << i;
        }
    }

    // A muted source adds nothing; processModulated starts from the offsets alone.
    s1->setMuted (true);
    float l[64] = {}, r[64] = {};
    // The parameter's own value of 2.0 must stay out on this path, which leaves the offset of 1.5
    // in every frame.
    e.processModulated (64, l, r, nullptr);
    for (int i = 0; i < 64; ++i)
        ASSERT_DOUBLE_EQ (additive->getBuffer().data[i], 1.5) << i;
}

//======================================================================================
// Stored form

TEST (ChainElementXml, RoundTripReadsOversamplersOnlyWhenRestoringTheHostState)
{
    DelayElement a;
    a.getParameterList().addParameter (new SimpleParameter ("gain", -10, 10, 0));
    a.getParameterList().getParameter (0)->setValue (4.5);
    a.getDryParameter().setValue (0.25);
    a.getWetParameter().setValue (0.5);
    a.getMonoParameter().setValue (1.0);
    // These settings differ from what a new element holds, so the checks below can tell a restored
    // setting from an untouched one.
    a.getRealtimeOversampler().setRatioExponent (3);
    a.getOfflineOversampler().setSync (false);
    a.getOfflineOversampler().setRatioExponent (5);

    juce::XmlElement parent ("root");
    a.writeXml (parent, readmode::hostState);
    const auto* stored = parent.getChildElement (0);
    ASSERT_NE (stored, nullptr);
    EXPECT_NE (stored->getChildByName ("multioversampler"), nullptr);
    EXPECT_NE (stored->getChildByName ("offlinemultioversampler"), nullptr);

    // The same stored element is read in both modes, each time into a new object. The parameters,
    // the mix and mono come back either way; the oversampler settings do so in the host mode
    // alone.
    for (int mode : { readmode::hostState, readmode::preset })
    {
        SCOPED_TRACE ("mode " + std::to_string (mode));
        DelayElement b;
        b.getParameterList().addParameter (new SimpleParameter ("gain", -10, 10, 0));
        b.readXmlContent (*stored, mode, nullptr);
        EXPECT_EQ (b.getParameterList().getParameter (0)->getValue(), 4.5);
        EXPECT_EQ (b.getDryParameter().getValue(), 0.25);
        EXPECT_EQ (b.getWetParameter().getValue(), 0.5);
        EXPECT_EQ (b.getMonoParameter().getValue(), 1.0);
        EXPECT_EQ (b.getRealtimeOversampler().getRatioExponent(), mode == readmode::hostState ? 3 : 0);
        EXPECT_EQ (b.getOfflineOversampler().getRatioExponent(), mode == readmode::hostState ? 5 : 0);
        // Sync was stored as off: restoring the host state clears it, and the preset mode leaves
        // it on as in a new element.
        EXPECT_EQ (b.getOfflineOversampler().getSync(), mode != readmode::hostState);
    }

    // Older files: the list under the host list's name; a missing oversampler element keeps the settings.
    auto legacy = parseXml ("<delayelement><parameters name='pluginParameters'><parameter name='gain' value='-3'/></parameters></delayelement>");
    ASSERT_NE (legacy, nullptr);
    DelayElement c;
    c.getParameterList().addParameter (new SimpleParameter ("gain", -10, 10, 0));
    // Set before reading, because the stored text has no oversampler element: a reader that fell
    // back to defaults would turn the 2 into 0.
    c.getRealtimeOversampler().setRatioExponent (2);
    c.readXmlContent (*legacy, readmode::hostState, nullptr);
    EXPECT_EQ (c.getParameterList().getParameter (0)->getValue(), -3.0);
    EXPECT_EQ (c.getRealtimeOversampler().getRatioExponent(), 2);
}
