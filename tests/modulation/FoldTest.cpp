/*
 * Checks the modulation fold against a second implementation of its rule, then covers what
 * surrounds it: smoothing, per-voice reading, refilling of unconnected targets and stable storage.
 * The table test gives the same connections to a real target and to expectedFold and compares
 * sample by sample within 1e-12. That tolerance works because expectedFold rounds value and depth
 * to float first. Each of the tests builds its own graph and calls processModulation before it
 * reads the target's buffer.
 */
#include "ModulationTestSupport.h"

#include <cmath>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
struct LinkCase
{
    double depth;
    std::vector<double> source;
    bool muted = false;
};

struct FoldCase
{
    const char* name;
    bool additive;
    double value;
    std::vector<LinkCase> connections;
};

/** The fold written out independently: connections from last to first, additive adds depth times
    the source, multiplicative blends value times source by depth over the range. */
std::vector<double> expectedFold (const FoldCase& c, int n, float range)
{
    // The detour through float is deliberate: 0.3 becomes about 0.300000012, an error near 1e-8,
    // which is far above the 1e-12 the comparison allows. Starting from the plain double would
    // make such cases fail.
    std::vector<double> out ((size_t) n, (double) (float) c.value);

    for (int k = (int) c.connections.size(); --k >= 0;)
    {
        const auto& link = c.connections[(size_t) k];

        // Skipping depth 0 changes no result, as both rules leave the sample as it was: out + 0 *
        // x, and out * x * 0 + 1 * out.
        if (link.muted || link.depth == 0.0)
            continue;

        // Rounded to float like the value above, for the same reason: depths such as 0.3 and 0.9
        // are not exact in binary.
        const float d = (float) link.depth;

        for (int i = 0; i < n; ++i)
        {
            // Past its end a short source repeats its last sample. The ramp 1 to 5 over 16 samples
            // therefore reads 1, 2, 3, 4, 5 and then 5 for the rest. A link that is not skipped
            // needs at least one sample, or the index would be -1.
            const double x = link.source[(size_t) std::min (i, (int) link.source.size() - 1)];

            if (c.additive)
                out[(size_t) i] = out[(size_t) i] + d * x;
            else
                out[(size_t) i] = out[(size_t) i] * x * d + (1.0f - d / range) * out[(size_t) i];
        }
    }

    return out;
}

// Computes each sample from its index instead of adding up steps, so rounding errors do not build
// up along the ramp.
std::vector<double> ramp (int n, double from, double step)
{
    std::vector<double> v;

    for (int i = 0; i < n; ++i)
        v.push_back (from + step * i);

    return v;
}
} // namespace

TEST (ModulationFold, MatchesTheRuleForEveryKindOfConnection)
{
    constexpr int n = 16;

    const std::vector<FoldCase> cases = {
        { "no connection", true, 0.3, {} },
        { "additive half depth of ones", true, 0.25, { { 0.5, std::vector<double> (n, 1.0) } } },
        { "additive negative depth on a ramp", true, 0.5, { { -0.75, ramp (n, -1.0, 0.125) } } },
        { "additive two connections", true, 0.1, { { 0.5, ramp (n, 0.0, 0.1) }, { 0.25, std::vector<double> (n, -1.0) } } },
        { "multiplicative full depth", false, 0.8, { { 1.0, ramp (n, 0.0, 1.0 / n) } } },
        { "multiplicative half depth", false, 0.8, { { 0.5, ramp (n, 1.0, -0.05) } } },
        { "multiplicative negative depth", false, 0.6, { { -0.5, std::vector<double> (n, 0.5) } } },
        { "multiplicative two in order", false, 0.7, { { 0.3, ramp (n, 0.2, 0.05) }, { 0.9, ramp (n, 1.0, -0.03) } } },
        { "muted source adds nothing", true, 0.2, { { 1.0, std::vector<double> (n, 5.0), true }, { 0.5, std::vector<double> (n, 1.0) } } },
        { "muted multiplying source", false, 0.9, { { 1.0, std::vector<double> (n, 0.0), true } } },
        { "short source holds its last value", true, 0.0, { { 1.0, ramp (5, 1.0, 1.0) } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Graph g;
        // Both arms are cast to Parameter* because the conditional operator needs one common type,
        // and the two targets are of different classes.
        Parameter* p = c.additive ? static_cast<Parameter*> (&g.makeTarget<SimpleParameter> ("p", 0.0, 1.0, 0.0))
                                  : static_cast<Parameter*> (&g.makeTarget<MultiplyingParameter> ("p", 0.0, 1.0, 0.0));
        p->setValue (c.value);

        for (const auto& link : c.connections)
        {
            auto* s = g.sources.add();
            s->setBlock (link.source);
            auto* connection = p->connectToSource (s, 0, nullptr);
            ASSERT_NE (connection, nullptr);
            connection->getDepthParameter().setValue (link.depth);
            s->setMuted (link.muted);

            // Connecting a source twice with the same index is refused.
            EXPECT_EQ (p->connectToSource (s, 0, nullptr), nullptr);
        }

        // The sources were appended in order; their connections bound in that order.
        const bool contributed = p->processModulation (n);
        // Range 1 is the R both kinds of target are expected to have here; another depth maximum
        // is tested separately below.
        const auto expected = expectedFold (c, n, 1.0f);
        const auto got = bufferValues (p->getBuffer());
        // Asserted, not just expected, because the loop below indexes got up to n - 1.
        ASSERT_EQ (got.size(), (size_t) n);

        for (int i = 0; i < n; ++i)
            EXPECT_NEAR (got[(size_t) i], expected[(size_t) i], 1e-12) << "sample " << i;

        // The return value tells whether an unmuted connection took part. With only muted links,
        // or none, it must be false. No case uses depth 0, so the table leaves open what is
        // returned then.
        bool anyAudible = false;

        for (const auto& link : c.connections)
            anyAudible = anyAudible || ! link.muted;

        EXPECT_EQ (contributed, anyAudible);
    }
}

TEST (ModulationFold, DepthMaximumIsTheRangeOfTheMultiplicativeFold)
{
    constexpr int n = 8;
    Graph g;
    auto& pan = g.makeTarget<PanParameter> ("pan");
    pan.setValue (0.5);
    ASSERT_EQ (pan.getDepthMaximum(), 2.0f);

    // A pan target adds; make a multiplying twin with the same depth range to see R at work.
    struct WideMultiplier : MultiplyingParameter
    {
        // The bounds are set in the constructor, before a connection exists, and the connection's
        // depth parameter then shows the same maximum of 2. With the base class range, a depth of
        // 2 would lie outside what the other multiplying cases use.
        WideMultiplier() : MultiplyingParameter ("w", 0.0, 1.0, 0.5) { depthMinimum = -2.0f; depthMaximum = 2.0f; }
    };

    auto& w = g.makeTarget<WideMultiplier>();
    auto* s = g.sources.add();
    s->setBlock (ramp (n, 0.0, 0.25));
    auto* c = w.connectToSource (s, 0, nullptr);
    ASSERT_NE (c, nullptr);
    EXPECT_EQ (c->getDepthParameter().getMaximum(), 2.0);
    c->getDepthParameter().setValue (2.0);

    w.processModulation (n);
    // Repeats the value, depth and source given to the target above; the two have to be changed
    // together. With depth 2 and R = 2 the share of the untouched value is 1 - 2 / 2 = 0, so just
    // the product remains.
    const FoldCase fc { "wide", false, 0.5, { { 2.0, ramp (n, 0.0, 0.25) } } };
    const auto expected = expectedFold (fc, n, 2.0f);

    for (int i = 0; i < n; ++i)
        EXPECT_NEAR (w.getBuffer().data[i], expected[(size_t) i], 1e-12);

    // At the maximum the value is simply multiplied by twice the source.
    EXPECT_NEAR (w.getBuffer().data[3], 0.5 * 0.75 * 2.0, 1e-12);
}

TEST (ModulationFold, NeutralOffsetsLeaveTheStartValueUnchanged)
{
    Graph g;
    auto& db = g.makeTarget<DBParameter> ("gain", -24.0, 24.0, 0.0);
    db.setValue (6.0);
    EXPECT_FALSE (db.isOffsetAdded());
    EXPECT_EQ (db.getNeutralOffset(), 1.0f);

    // A dB target folds from its value (its linear gain), never from value times zero.
    EXPECT_FALSE (db.processModulation (4));

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (db.getBuffer().data[i], (double) db.getFloatValue());

    // 6 dB is a linear gain of about 1.995. This rules out a buffer filled with zeros, with the
    // neutral 1 or with the decibel figure's default.
    EXPECT_GT (db.getBuffer().data[0], 1.9);

    auto& plain = g.makeTarget<SimpleParameter> ("x", 0.0, 1.0, 0.25);
    EXPECT_EQ (plain.getNeutralOffset(), 0.0f);
    plain.processModulation (3);
    EXPECT_EQ (plain.getBuffer().data[2], 0.25);
}

TEST (ModulationFold, SmoothingFollowsTheOnePoleWithTheDeZippersCoefficients)
{
    constexpr int n = 32;
    Graph g;
    auto& p = g.makeTarget<SimpleParameter> ("p", 0.0, 1.0, 0.0);
    auto* s = g.sources.add();
    auto* c = p.connectToSource (s, 0, nullptr);
    ASSERT_NE (c, nullptr);
    c->getDepthParameter().setValue (0.5);
    c->setSampleRate (88200.0);
    c->getSpeedParameter().setValue (0.6);

    ASSERT_TRUE (c->isSmoothed());
    // The speed is scaled by 44100 over the sample rate: 0.5 * 0.6 = 0.3, which leaves a keep of
    // 0.7.
    EXPECT_DOUBLE_EQ (c->getK(), 44100.0 / 88200.0 * 0.6);
    EXPECT_DOUBLE_EQ (c->getKeep(), 1.0 - c->getK());
    EXPECT_TRUE (c->readsOwnBuffer());

    const double k = c->getK(), keep = c->getKeep();
    // Declared outside the block loop because the filter must carry its state from one block into
    // the next. A restart at zero would show at the first sample of the second block.
    double state = 0.0;

    for (int block = 0; block < 3; ++block)
    {
        // The first block rises from -0.5, the second jumps to 1 and rises, the third drops back
        // to a flat -0.5. The jumps lie on block borders, where a lost state would be most
        // visible.
        const auto input = ramp (n, block == 1 ? 1.0 : -0.5, block == 2 ? 0.0 : 0.03);
        s->setBlock (input);
        p.processModulation (n);

        for (int i = 0; i < n; ++i)
        {
            state = k * input[(size_t) i] + keep * state;
            EXPECT_NEAR (p.getBuffer().data[i], (double) 0.5f * state, 1e-12) << "block " << block << " sample " << i;
        }
    }

    // Speed 0 reads the source directly again.
    c->getSpeedParameter().setValue (0.0);
    EXPECT_FALSE (c->isSmoothed());
    EXPECT_FALSE (c->readsOwnBuffer());
    s->setConstant (0.4, n);
    p.processModulation (n);
    // Without smoothing the last sample is simply 0.5 * 0.4 = 0.2, with no trace of the earlier
    // state.
    EXPECT_NEAR (p.getBuffer().data[n - 1], (double) 0.5f * 0.4, 1e-12);
}

TEST (ModulationFold, PolyConnectionsReadTheVoiceBufferAndVoiceConstantOnesAreNotFolded)
{
    constexpr int n = 4;
    Graph g;
    auto& p = g.makeTarget<SimpleParameter> ("p", 0.0, 1.0, 0.0);
    auto* s = g.sources.add();
    s->setConstant (1.0, n);
    // The voice block differs from the source's own block of ones, so the 0.5 read below shows
    // which of the two was folded.
    s->setVoiceBlock ({ 0.5, 0.5, 0.5, 0.5 });

    auto* c = p.connectToSource (s, 0, nullptr);
    ASSERT_NE (c, nullptr);
    c->setPoly (true);
    EXPECT_TRUE (s->getPolyConnections().contains (c));
    EXPECT_EQ (c->getReadBuffer(), &s->getVoiceBuffer());
    p.processModulation (n);
    EXPECT_DOUBLE_EQ (p.getBuffer().data[0], 0.5);

    c->setVoiceConstant (true);
    EXPECT_FALSE (p.getBlockConnections().contains (c));
    EXPECT_TRUE (p.getVoiceConstantConnections().contains (c));
    EXPECT_TRUE (s->getVoiceConstantConnections().contains (c));
    // The source still has its blocks, yet the target falls back to its value 0 because its one
    // connection has left the block connections.
    EXPECT_FALSE (p.processModulation (n));
    EXPECT_DOUBLE_EQ (p.getBuffer().data[0], 0.0);

    // Once per voice, the carried value with the same rule.
    c->setVoiceConstantValue (0.5f);
    c->getDepthParameter().setValue (0.5);
    // 0.1 + 0.5 * 0.5 = 0.35: start value plus depth times the carried value. The result is
    // returned and not written to the buffer checked above.
    EXPECT_DOUBLE_EQ (p.applyVoiceConstantConnections (0.1), 0.1 + (double) 0.5f * 0.5);
}

TEST (ModulationFold, ATargetWithoutConnectionsOnlyRefillsWhenItsValueChanges)
{
    Graph g;
    auto& p = g.makeTarget<SimpleParameter> ("p", 0.0, 1.0, 0.5);

    EXPECT_FALSE (p.processModulation (8));
    EXPECT_EQ (bufferValues (p.getBuffer()), std::vector<double> (8, 0.5));

    // Scribble into the block: with the value unchanged the fold does not touch it again.
    p.getBuffer().data[3] = 42.0;
    p.processModulation (8);
    // The stray 42 is the evidence that the second call skipped the fill. Code that writes into
    // this buffer cannot count on the next call to restore it.
    EXPECT_EQ (p.getBuffer().data[3], 42.0);

    p.setValue (0.75);
    p.processModulation (8);
    EXPECT_EQ (bufferValues (p.getBuffer()), std::vector<double> (8, 0.75));

    // A longer block fills again.
    p.processModulation (12);
    EXPECT_EQ (bufferValues (p.getBuffer()), std::vector<double> (12, 0.75));
}

TEST (ModulationFold, PreparedTargetsDoNotReallocateOnTheAudioThread)
{
    Graph g;
    auto& p = g.makeTarget<SimpleParameter> ("p", 0.0, 1.0, 0.0);
    auto* s = g.sources.add();
    s->prepareToPlay (44100.0, 256);
    auto* c = p.connectToSource (s, 0, nullptr);
    // A speed above 0 makes the connection smooth into its own buffer, so there is a second
    // storage to watch. This and the connecting come before prepareModulation, which has to find
    // the buffer in use.
    c->getSpeedParameter().setValue (0.5);
    p.prepareModulation (256);

    const auto* targetStorage = p.getBuffer().storage.get();
    const auto* ownStorage = c->getOwnBuffer().storage.get();
    ASSERT_NE (targetStorage, nullptr);
    ASSERT_NE (ownStorage, nullptr);

    // The sizes go up to the prepared 256 and back down, so neither growing nor shrinking within
    // that limit may replace the storage.
    for (int n : { 1, 256, 17, 128 })
    {
        s->setConstant (1.0, n);
        p.processModulation (n);
        EXPECT_EQ (p.getBuffer().storage.get(), targetStorage);
        EXPECT_EQ (c->getOwnBuffer().storage.get(), ownStorage);
    }
}
