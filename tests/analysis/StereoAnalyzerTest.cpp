/*
 * Pushes known signals into an analyser and compares the spectra that a renderer reads from it
 * with the direct sum or with values worked out by hand. Samples go from two vectors through
 * pushStereo into the analyser, and a renderer attached to it computes four channels on request:
 * left, right, sum and difference. The other tests cover the control side: when a request computes
 * anew, what a change of order or a lost analyser does to the result, renderers coming and going
 * during pushes, and a history that is dropped while nobody reads it. Renderers are attached
 * before the audio they are checked against is pushed.
 */
#include "AnalyserTestSupport.h"
#include "analysis/StereoAnalyzer.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace pallvenor;

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

/** Pushes left/right sample vectors as frames (lane 1 left, lane 0 right) in blocks. */
void pushStereo (StereoAnalyzer& a, const std::vector<double>& left, const std::vector<double>& right, int block = 256)
{
    SSE2Buffer frames (block);
    for (size_t start = 0; start < left.size(); start += (size_t) block)
    {
        // The last block may be shorter: 3172 frames in blocks of 300 end with one of 172. Both
        // vectors need the same length, since the left one alone sets the count.
        const int n = (int) std::min ((size_t) block, left.size() - start);
        for (int i = 0; i < n; ++i)
            frames[i] = makePair (left[start + (size_t) i], right[start + (size_t) i]);
        a.pushBlock (frames.getData(), n);
    }
}

// Gives a sine with a whole number of periods (bin) in every n samples. Such a tone falls on one
// bin of an n-point transform whatever frame the window starts at, so the tests need no window
// function and see no leakage.
std::vector<double> sine (int n, double amplitude, int bin, int length)
{
    std::vector<double> v ((size_t) length);
    for (int i = 0; i < length; ++i)
        v[(size_t) i] = amplitude * std::sin (twoPi * bin * (double) ((long long) i % n) / n);
    return v;
}

// Compares the largest deviation over the whole packed spectrum, real and imaginary slots alike,
// so one failure is reported per channel and not one per slot. The actual data must hold at least
// as many values as the expected vector.
void expectMatches (const float* actual, const std::vector<double>& expected, const char* what)
{
    double worst = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        worst = std::max (worst, std::abs ((double) actual[i] - expected[i]));
    EXPECT_LT (worst, 2e-6) << what;
}
} // namespace

TEST (StereoAnalyzer, SpectraOfLeftRightSumAndDifferenceMatchADirectDft)
{
    AnalyserSettings settings;
    // The order is the base-2 logarithm of the transform size, so 10 gives the 1024 points used
    // below.
    settings.getOrderParameter().setValue (10.0);
    const int n = 1024;

    StereoAnalyzer analyser (settings);
    StereoAnalyzerRenderer renderer (settings);
    renderer.setAnalyser (&analyser);

    // Different tones on the two sides, longer than N, so the ring wraps and only the latest
    // N frames count; a cosine part on the right makes the imaginary half matter too.
    const int length = 3 * n + 100;
    auto left = sine (n, 0.5, 37, length);
    auto right = sine (n, 0.25, 81, length);
    for (int i = 0; i < length; ++i)
        right[(size_t) i] += 0.125 * std::cos (twoPi * 200 * (double) (i % n) / n);
    pushStereo (analyser, left, right, 300);

    const auto& spectra = renderer.getSpectra();
    ASSERT_EQ (spectra.getNumChannels(), 4);
    ASSERT_EQ (spectra.getNumSamples(), n);

    // With 3172 frames pushed, the window has to start at frame 2148. That is 100 frames into a
    // tone period, so a window taken from the wrong place would show up as a wrong phase in the
    // real and imaginary slots, even though the magnitudes would agree.
    const std::vector<double> lastLeft (left.end() - n, left.end()), lastRight (right.end() - n, right.end());
    std::vector<double> sum ((size_t) n), difference ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        sum[(size_t) i] = lastLeft[(size_t) i] + lastRight[(size_t) i];
        difference[(size_t) i] = lastLeft[(size_t) i] - lastRight[(size_t) i];
    }

    expectMatches (spectra.getReadPointer (0), test::referenceSpectrum (lastLeft), "left");
    expectMatches (spectra.getReadPointer (1), test::referenceSpectrum (lastRight), "right");
    expectMatches (spectra.getReadPointer (2), test::referenceSpectrum (sum), "sum");
    expectMatches (spectra.getReadPointer (3), test::referenceSpectrum (difference), "difference");

    // A sine of amplitude A at bin k shows A / 2 there.
    EXPECT_EQ (test::peakBin (spectra.getReadPointer (0), n), 37);
    EXPECT_NEAR (test::binMagnitude (spectra.getReadPointer (0), n, 37), 0.25, 1e-6);
    // The cosine at bin 200 has amplitude 0.125 and shows 0.0625, half of what the sine at bin 81
    // shows, so the peak stays at 81.
    EXPECT_EQ (test::peakBin (spectra.getReadPointer (1), n), 81);
    EXPECT_NEAR (test::binMagnitude (spectra.getReadPointer (1), n, 81), 0.125, 1e-6);
    EXPECT_NEAR (test::binMagnitude (spectra.getReadPointer (1), n, 37), 0.0, 1e-6) << "left stays out of the right";
    EXPECT_NEAR (test::binMagnitude (spectra.getReadPointer (0), n, 81), 0.0, 1e-6) << "right stays out of the left";
}

TEST (StereoAnalyzer, AMonoSignalHasNoDifferenceAndTwiceTheSum)
{
    AnalyserSettings settings;
    settings.getOrderParameter().setValue (8.0);
    StereoAnalyzer analyser (settings);
    StereoAnalyzerRenderer renderer (settings);
    renderer.setAnalyser (&analyser);

    const auto x = sine (256, 0.7, 19, 256);
    pushStereo (analyser, x, x);
    const auto& s = renderer.getSpectra();
    for (int i = 0; i < 256; ++i)
    {
        // Both comparisons are exact: equal samples subtract to zero, and doubling a float changes
        // its exponent without rounding.
        EXPECT_EQ (s.getSample (3, i), 0.0f);
        EXPECT_EQ (s.getSample (2, i), 2.0f * s.getSample (0, i));
    }
}

TEST (StereoAnalyzer, FramesMissingSinceConstructionCountAsZeros)
{
    AnalyserSettings settings;
    settings.getOrderParameter().setValue (9.0);
    const int n = 512;
    StereoAnalyzer analyser (settings);
    StereoAnalyzerRenderer renderer (settings);
    renderer.setAnalyser (&analyser);

    const std::vector<double> left (100, 1.0), right (100, -0.5);
    pushStereo (analyser, left, right);

    std::vector<double> expectedLeft ((size_t) n, 0.0), expectedRight ((size_t) n, 0.0);
    // The 100 pushed frames are the newest and sit at the end of the window, at 412 to 511; the
    // 412 older places hold the zeros.
    for (int i = n - 100; i < n; ++i)
    {
        expectedLeft[(size_t) i] = 1.0;
        expectedRight[(size_t) i] = -0.5;
    }

    const auto& s = renderer.getSpectra();
    expectMatches (s.getReadPointer (0), test::referenceSpectrum (expectedLeft), "left");
    expectMatches (s.getReadPointer (1), test::referenceSpectrum (expectedRight), "right");
}

TEST (StereoAnalyzerRenderer, ComputesOnlyWhenNewAudioArrived)
{
    AnalyserSettings settings;
    settings.getOrderParameter().setValue (8.0);
    StereoAnalyzer analyser (settings);
    StereoAnalyzerRenderer first (settings), second (settings);

    EXPECT_EQ (first.getSpectra().getNumChannels(), 0) << "nothing to draw before any audio";

    first.setAnalyser (&analyser);
    second.setAnalyser (&analyser);
    // Attaching to the same analyser a second time must not register a second listener, or the
    // count below would be 3.
    first.setAnalyser (&analyser);
    EXPECT_EQ (analyser.getNumListeners(), 2) << "attached once each";

    // Being attached is not enough for a computation: no block has come in yet, so the result
    // stays without channels and the counter at 0.
    EXPECT_EQ (first.getSpectra().getNumChannels(), 0);
    EXPECT_EQ (first.getNumComputations(), 0);

    pushStereo (analyser, sine (256, 1.0, 3, 256), sine (256, 1.0, 5, 256));
    // The sample is copied out, so it can be compared with what a later call returns.
    const float before = first.getSpectra().getSample (0, 3);
    EXPECT_EQ (first.getNumComputations(), 1);
    first.getSpectra();
    EXPECT_EQ (first.getNumComputations(), 1) << "no block in between: no FFT";
    EXPECT_EQ (first.getSpectra().getSample (0, 3), before);

    // Computing one renderer leaves the other's news alone.
    EXPECT_TRUE (second.hasNewData());
    // The news flag belongs to each renderer: had the first one cleared a shared flag, this call
    // would find nothing to do and the counter would stay at 0.
    second.getSpectra();
    EXPECT_EQ (second.getNumComputations(), 1);

    // Ten frames are far fewer than the 256 of a transform, yet any new block is enough for
    // another computation.
    pushStereo (analyser, std::vector<double> (10, 0.0), std::vector<double> (10, 0.0));
    first.getSpectra();
    EXPECT_EQ (first.getNumComputations(), 2);
}

TEST (StereoAnalyzerRenderer, OrderChangeClearsHistoryAndTakesEffectWithTheNextBlock)
{
    AnalyserSettings settings;
    settings.getOrderParameter().setValue (8.0);
    StereoAnalyzer analyser (settings);
    StereoAnalyzerRenderer renderer (settings);
    renderer.setAnalyser (&analyser);

    // 2000 frames fill the 256-frame window completely, so the 0 Hz value is 256 * 1 / 256 = 1.
    pushStereo (analyser, std::vector<double> (2000, 1.0), std::vector<double> (2000, 1.0));
    const auto& s = renderer.getSpectra();
    ASSERT_EQ (s.getNumSamples(), 256);
    const float dc = s.getSample (0, 0);
    EXPECT_NEAR (dc, 1.0f, 1e-6);

    // The new order alone must not trigger a computation: no block has arrived since the last one,
    // so the size and the values remain those of order 8.
    settings.getOrderParameter().setValue (10.0);
    EXPECT_EQ (renderer.getSpectra().getNumSamples(), 256) << "no new data: previous spectra";
    EXPECT_EQ (renderer.getSpectra().getSample (0, 0), dc);

    // Eight ones in an otherwise silent window of 1024 give 8 / 1024 = 0.0078125 at 0 Hz. Had the
    // ones from before the change been kept, the value would be far larger, up to 1.
    pushStereo (analyser, std::vector<double> (8, 1.0), std::vector<double> (8, 1.0));
    const auto& after = renderer.getSpectra();
    ASSERT_EQ (after.getNumSamples(), 1024);
    EXPECT_NEAR (after.getSample (0, 0), 8.0f / 1024.0f, 1e-7) << "the history held zeros before that block";
}

TEST (StereoAnalyzerRenderer, DetachedOrVanishedAnalyserGivesZerosOfThePreviousSize)
{
    AnalyserSettings settings;
    settings.getOrderParameter().setValue (8.0);
    StereoAnalyzerRenderer renderer (settings);
    // Held by pointer so that it can be destroyed while the renderer, declared earlier, is still
    // alive and attached.
    auto analyser = std::make_unique<StereoAnalyzer> (settings);
    renderer.setAnalyser (analyser.get());

    pushStereo (*analyser, std::vector<double> (256, 0.5), std::vector<double> (256, 0.5));
    // Makes sure there is something to clear; without it the zeros checked after detaching could
    // simply have been there from the start.
    ASSERT_NE (renderer.getSpectra().getSample (0, 0), 0.0f);

    renderer.setAnalyser (nullptr);
    EXPECT_EQ (analyser->getNumListeners(), 0);
    const auto& detached = renderer.getSpectra();
    EXPECT_EQ (detached.getNumSamples(), 256);
    // The upper end of the range is the largest value of channel 0. Stale spectra would still hold
    // 0.5 at 0 Hz, so a maximum of zero shows that they were cleared.
    EXPECT_EQ (detached.findMinMax (0, 0, 256).getEnd(), 0.0f);

    renderer.setAnalyser (analyser.get());
    pushStereo (*analyser, std::vector<double> (256, 0.5), std::vector<double> (256, 0.5));
    ASSERT_NE (renderer.getSpectra().getSample (0, 0), 0.0f);

    // The analyser goes away without the renderer being detached first. The renderer must notice
    // this by itself and report no analyser, and the next request must give zeros instead of
    // reaching into the destroyed object.
    analyser.reset();
    EXPECT_EQ (renderer.getAnalyser(), nullptr);
    const auto& gone = renderer.getSpectra();
    EXPECT_EQ (gone.getNumSamples(), 256);
    EXPECT_EQ (gone.findMinMax (0, 0, 256).getEnd(), 0.0f);
    renderer.setAnalyser (nullptr); // detaching from a vanished analyser is harmless
}

TEST (StereoAnalyzerRenderer, TheViewersOrderDecidesTheSize)
{
    AnalyserSettings analysedSettings, viewerSettings;
    analysedSettings.getOrderParameter().setValue (8.0);
    // The viewer asks for 2^16 = 65536 points while the analyser's own settings say 256. Full
    // resolution at bin 1000 shows that the history reaches back as far as the viewer needs,
    // beyond the size in the analyser's settings.
    viewerSettings.getOrderParameter().setValue (16.0);
    StereoAnalyzer analyser (analysedSettings);
    StereoAnalyzerRenderer renderer (viewerSettings);
    renderer.setAnalyser (&analyser);

    pushStereo (analyser, sine (65536, 1.0, 1000, 65536), std::vector<double> (65536, 0.0), 4096);
    const auto& s = renderer.getSpectra();
    ASSERT_EQ (s.getNumSamples(), 65536);
    EXPECT_EQ (test::peakBin (s.getReadPointer (0), 65536), 1000);
    EXPECT_NEAR (test::binMagnitude (s.getReadPointer (0), 65536, 1000), 0.5, 1e-5);
}

TEST (StereoAnalyzerRenderer, RenderersComeAndGoWhileAudioIsPushed)
{
    AnalyserSettings settings;
    settings.getOrderParameter().setValue (9.0);
    StereoAnalyzer analyser (settings);
    std::atomic<bool> running { true };

    // The pushing thread runs until told to stop, so listeners are added and removed at arbitrary
    // moments relative to a push.
    std::thread audio ([&] {
        SSE2Buffer frames (64);
        for (int i = 0; i < 64; ++i)
            frames[i] = makePair (std::sin (i * 0.3), std::cos (i * 0.2));
        while (running.load())
            analyser.pushBlock (frames.getData(), 64);
    });

    for (int round = 0; round < 200; ++round)
    {
        // Both renderers are destroyed at the end of every round, and nothing here detaches them.
        // Their destructors have to do it, which the final listener count of 0 confirms.
        StereoAnalyzerRenderer a (settings), b (settings);
        a.setAnalyser (&analyser);
        b.setAnalyser (&analyser);
        a.getSpectra();
        // Every seventh round changes the order, to 8 on even rounds and 9 on odd ones: round 0
        // sets 8, round 7 sets 9, round 14 sets 8. The change falls between two reads while blocks
        // keep coming.
        if (round % 7 == 0)
            settings.getOrderParameter().setValue (round % 2 == 0 ? 8.0 : 9.0);
        b.getSpectra();
    }

    // The thread uses the analyser and the flag by reference, so it must be joined before either
    // goes out of scope.
    running.store (false);
    audio.join();
    EXPECT_EQ (analyser.getNumListeners(), 0);
}

TEST (StereoAnalyzer, AHistoryNobodyReadsIsNoLongerKeptAndStartsFromSilenceWhenReadAgain)
{
    AnalyserSettings settings;
    settings.getOrderParameter().setValue (9.0);
    const int n = 512;
    StereoAnalyzer analyser (settings);
    StereoAnalyzerRenderer renderer (settings);
    renderer.setAnalyser (&analyser);

    // Read now and then: the history is kept however long the audio runs.
    const auto loud = sine (n, 0.9, 11, 4096);
    // Sixteen rounds push 65536 frames between two reads, which has to stay below the idle limit,
    // while the whole loop runs to about three times that limit.
    for (int round = 0; round < 3 * StereoAnalyzer::idleAfterFrames / 4096; ++round)
    {
        pushStereo (analyser, loud, loud);
        if (round % 16 == 0)
            renderer.getSpectra();
    }
    EXPECT_TRUE (analyser.isKeepingHistory());

    // Unread for longer than the limit: no longer kept.
    renderer.getSpectra();
    // The <= makes the total exceed the limit: with a limit of 8192 the loop would push three
    // blocks, 12288 frames.
    for (int pushed = 0; pushed <= StereoAnalyzer::idleAfterFrames; pushed += 4096)
        pushStereo (analyser, loud, loud);
    EXPECT_FALSE (analyser.isKeepingHistory());
    renderer.getSpectra();
    // Taken after the read that asks for the history again, so the increase of one below belongs
    // to the new block alone.
    const int computed = renderer.getNumComputations();

    // A display looked: the next block is kept, after silence, never with the audio of long ago.
    const std::vector<double> left (100, 1.0), right (100, -0.5);
    pushStereo (analyser, left, right);
    EXPECT_TRUE (analyser.isKeepingHistory());
    std::vector<double> expectedLeft ((size_t) n, 0.0), expectedRight ((size_t) n, 0.0);
    for (int i = n - 100; i < n; ++i)
    {
        expectedLeft[(size_t) i] = 1.0;
        expectedRight[(size_t) i] = -0.5;
    }
    // Only the 100 new frames may appear; any of the loud tone left in the window would show
    // around bin 11.
    const auto& s = renderer.getSpectra();
    EXPECT_EQ (renderer.getNumComputations(), computed + 1);
    expectMatches (s.getReadPointer (0), test::referenceSpectrum (expectedLeft), "left");
    expectMatches (s.getReadPointer (1), test::referenceSpectrum (expectedRight), "right");
}
