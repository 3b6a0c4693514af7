/*
 * Checks the time arithmetic that sequences and tempos are built on: snapping beats to a grid,
 * converting between beats, seconds and samples, and sharing one tempo among several objects. The
 * grid and bar tests compare doubles exactly, so a bar line that is off by one rounding step
 * counts as a failure. The later tests follow the link between a root tempo and its followers,
 * which both sides hold, so a change of master or a destroyed object has to show at both ends.
 */
#include "modulation/Sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace pallvenor
{
namespace
{
class FixedSequence : public Sequence
{
public:
    explicit FixedSequence (double lengthInBeats) : beats (lengthInBeats) {}
    double getLength() const override { return beats; }
    double beats;
};

struct SnapCase
{
    double in, out;
};

class SequenceSnap : public ::testing::TestWithParam<SnapCase>
{
};

// The table follows from multiplying by 4, rounding to the nearest whole number with ties to even,
// and dividing again. So 0.125 becomes 0.5 and goes to 0, 0.375 becomes 1.5 and goes to 2, giving
// 0.5, and 0.625 becomes 2.5 and also goes to 2.
TEST_P (SequenceSnap, QuartersWithHalvesToEven)
{
    FixedSequence s (16.0);
    // EXPECT_EQ treats 0.0 and -0.0 as equal, so the sign of a zero result is not checked.
    EXPECT_EQ (s.snap (GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P (Table, SequenceSnap,
                          ::testing::Values (SnapCase { 0.13, 0.25 }, SnapCase { 0.125, 0.0 }, SnapCase { 0.375, 0.5 },
                                             SnapCase { 0.625, 0.5 }, SnapCase { 0.874, 0.75 }, SnapCase { -0.13, -0.25 },
                                             SnapCase { -0.125, -0.0 }, SnapCase { 4.0, 4.0 }, SnapCase { 3.999999, 4.0 },
                                             SnapCase { 4.100, 4.0 }, SnapCase { 1.0e12 + 0.3, 1.0e12 + 0.25 },
                                             // far beyond any 32-bit count of quarters
                                             SnapCase { 3.0e9 + 0.2, 3.0e9 + 0.25 }));

TEST (Sequence, SnappingOffAndNonFiniteValuesComeBackUnchanged)
{
    FixedSequence s (16.0);
    EXPECT_TRUE (s.isSnapEnabled());
    EXPECT_EQ (s.getSnapDivisions(), 4);

    // NaN compares unequal to itself, so isnan is needed here in place of EXPECT_EQ.
    EXPECT_TRUE (std::isnan (s.snap (std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ (s.snap (std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());

    s.setSnapEnabled (false);
    for (double x : { 0.13, 0.125, 0.375, -7.3, 1.0e300 })
        EXPECT_EQ (s.snap (x), x);

    s.setSnapEnabled (true);
    s.setSnapDivisions (0);
    // Zero divisions are raised to 1, which makes the grid whole beats: 2.4 goes to 2.
    EXPECT_EQ (s.getSnapDivisions(), 1);
    EXPECT_EQ (s.snap (2.4), 2.0);
}

TEST (Sequence, BarBoundariesAreExactInBeatsSecondsAndSnaps)
{
    // 4/4 at 120 bpm: a bar is 4 beats, 2 seconds, 96000 samples at 48 kHz
    for (int bars = 0; bars <= 1000; ++bars)
    {
        FixedSequence s (4.0 * bars);
        EXPECT_EQ (s.getLengthInSeconds(), 2.0 * bars);
        EXPECT_EQ (s.getLengthInSecondsAt (60.0), 4.0 * bars);
        EXPECT_EQ (s.getTempo().secondsToBeats (2.0 * bars), 4.0 * bars);
        EXPECT_EQ (s.getTempo().beatsToSeconds (4.0 * bars), 2.0 * bars);
        EXPECT_EQ (s.snap (4.0 * bars), 4.0 * bars);
        EXPECT_EQ (s.snap (4.0 * bars + 0.1), 4.0 * bars);
        EXPECT_EQ (s.snap (4.0 * bars - 0.1), 4.0 * bars);

        // a marker's fraction of the sequence, snapped in beats, lands on the bar itself
        if (bars > 0)
        {
            const double L = s.getLength();
            const double p = 1.0 / bars;
            // The product of 1 / bars and 4 * bars can miss 4 by a rounding error, which the snap
            // takes away.
            EXPECT_EQ (s.snap (p * L), 4.0);
        }
    }
}

TEST (Tempo, NewTempoIsItsOwnRootAt120)
{
    Tempo t;
    EXPECT_EQ (t.getBpm(), 120.0);
    EXPECT_TRUE (t.isRoot());
    EXPECT_EQ (t.getMaster(), &t);
    // A root lists itself among its own followers, so a count of 1 means nobody else follows it.
    ASSERT_EQ (t.getFollowers().size(), 1);
    EXPECT_EQ (t.getFollowers()[0], &t);
    EXPECT_EQ (t.secondsToBeats (1.0), 2.0);
    // Both ratios read 0 until a sample rate is set, so a caller must not divide by them before
    // that.
    EXPECT_EQ (t.getBeatsPerSample(), 0.0);
    EXPECT_EQ (t.getSamplesPerBeat(), 0.0);
}

struct RateCase
{
    double rate, samplesPerBeat;
};

class TempoRates : public ::testing::TestWithParam<RateCase>
{
};

TEST_P (TempoRates, RatiosAtASampleRate)
{
    Tempo t;
    const double beatsPerSample = t.setSampleRate (GetParam().rate);
    EXPECT_EQ (t.getSamplesPerBeat(), GetParam().samplesPerBeat);
    // Beats per sample is bpm / (rate * 60): at 48000 Hz that is 120 / 2880000, or one beat in
    // 24000 samples.
    EXPECT_DOUBLE_EQ (beatsPerSample, 120.0 / (GetParam().rate * 60.0));
    EXPECT_EQ (t.getBeatsPerSample(), beatsPerSample);
    // a bar of four beats is a whole number of samples
    EXPECT_EQ (4.0 * t.getSamplesPerBeat(), 4.0 * GetParam().samplesPerBeat);
    EXPECT_EQ (t.recalculate(), beatsPerSample);
}

INSTANTIATE_TEST_SUITE_P (Table, TempoRates,
                          ::testing::Values (RateCase { 44100.0, 22050.0 }, RateCase { 48000.0, 24000.0 },
                                             RateCase { 96000.0, 48000.0 }, RateCase { 192000.0, 96000.0 }));

TEST (Tempo, InvalidRatesAndTemposAreIgnored)
{
    Tempo t;
    t.setSampleRate (48000.0);

    for (double bad : { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        t.setSampleRate (bad);
        t.setOwnBpm (bad);
    }

    // The last valid values survive the four bad ones, and the ratio is still the one for 120 bpm
    // at 48 kHz.
    EXPECT_EQ (t.getSampleRate(), 48000.0);
    EXPECT_EQ (t.getBpm(), 120.0);
    EXPECT_EQ (t.getSamplesPerBeat(), 24000.0);
}

TEST (Tempo, CopyTakesTheTempoAndKeepsTheRate)
{
    Tempo a, b;
    a.setSampleRate (48000.0);
    b.setOwnBpm (90.0);
    a.copyFrom (b);
    EXPECT_EQ (a.getBpm(), 90.0);
    EXPECT_EQ (a.getSampleRate(), 48000.0);
    // 48000 * 60 / 90 = 32000, so the copy also recomputes the ratio from the new tempo and the
    // kept rate.
    EXPECT_EQ (a.getSamplesPerBeat(), 32000.0);
}

TEST (Tempo, FollowersUseTheRootsTempo)
{
    Tempo root, follower;
    root.setOwnBpm (60.0);
    follower.setMaster (&root);
    EXPECT_EQ (follower.getMaster(), &root);
    EXPECT_EQ (follower.getBpm(), 60.0);
    EXPECT_EQ (follower.secondsToBeats (2.0), 2.0);
    EXPECT_TRUE (root.getFollowers().contains (&follower));
    EXPECT_TRUE (follower.getFollowers().isEmpty());
}

TEST (Tempo, ARootThatFollowsAnotherTakesItsFollowersAlong)
{
    Tempo oldRoot, newRoot, a, b;
    a.setMaster (&oldRoot);
    b.setMaster (&oldRoot);
    oldRoot.setMaster (&newRoot);

    for (auto* t : { &oldRoot, &a, &b })
    {
        EXPECT_EQ (t->getMaster(), &newRoot);
        EXPECT_TRUE (t->getFollowers().isEmpty());
        // Counting as well as contains catches a follower entered twice while the group moves
        // over.
        EXPECT_EQ (std::count (newRoot.getFollowers().begin(), newRoot.getFollowers().end(), t), 1);
        EXPECT_TRUE (newRoot.getFollowers().contains (t));
    }

    // following a follower means following its root
    Tempo c;
    c.setMaster (&a);
    EXPECT_EQ (c.getMaster(), &newRoot);

    // and a follower can become a root again
    a.setMaster (nullptr);
    EXPECT_TRUE (a.isRoot());
    EXPECT_FALSE (newRoot.getFollowers().contains (&a));
}

TEST (Tempo, DestroyingARootLeavesEachFollowerItsOwnRoot)
{
    Tempo a, b;
    {
        Tempo root;
        root.setOwnBpm (80.0);
        a.setMaster (&root);
        b.setMaster (&root);
    }

    for (auto* t : { &a, &b })
    {
        EXPECT_TRUE (t->isRoot());
        // Not 80: the root's tempo goes with the root, and the follower falls back to its own 120.
        EXPECT_EQ (t->getBpm(), 120.0);
        ASSERT_EQ (t->getFollowers().size(), 1);
        EXPECT_EQ (t->getFollowers()[0], t);
    }
}

TEST (Tempo, DestroyingAFollowerLeavesTheRootClean)
{
    Tempo root;
    {
        Tempo f;
        f.setMaster (&root);
    }
    ASSERT_EQ (root.getFollowers().size(), 1);
    EXPECT_EQ (root.getFollowers()[0], &root);
}

TEST (Part, AWeakReferenceReadsEmptyOnceThePartIsGone)
{
    auto s = std::make_unique<FixedSequence> (8.0);
    juce::WeakReference<Part> ref (s.get());
    EXPECT_EQ (ref.get(), s.get());
    s.reset();
    EXPECT_EQ (ref.get(), nullptr);
}
} // namespace
} // namespace pallvenor
