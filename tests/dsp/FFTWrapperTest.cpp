/*
 * Compares the real-input FFT with hand-computed four-point results, with direct summation in long
 * double and with its own inverse. A buffer carries two independent signals, one per lane, and the
 * tests index lanes directly: lane 0 is the right value of makePair, lane 1 the left. dftBin gives
 * the reference bin and expectedEntry maps it to the packed real layout the wrapper writes.
 * Neither direction scales, so a forward and inverse pass multiply by n until rescale divides it
 * out.
 */
#include "dsp/FFTWrapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

using namespace pallvenor;

namespace
{
constexpr long double pi = 3.141592653589793238462643383279502884L;

// The seed fixes the data. The two draws are separate statements because the evaluation order of
// function arguments is unspecified, which could swap the lanes between compilers.
void fillRandom (SSE2Buffer& b, int n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    b.setSize (n);
    for (int i = 0; i < n; ++i)
    {
        const double right = dist (rng);
        const double left = dist (rng);
        b[i] = makePair (left, right);
    }
}

/** Bin k of one lane by direct summation, in long double. */
void dftBin (const SSE2Buffer& x, int lane, int k, long double& re, long double& im)
{
    const int n = x.getSize();
    re = 0;
    im = 0;
    // At order 18 the product k * i reaches about 3.4e10, too large for 32 bits, so it is formed
    // as a long long before the remainder is taken.
    for (int i = 0; i < n; ++i)
    {
        // Reduce the phase exactly in integers before the trigonometry.
        const long double phase = -2.0L * pi * (long double) (((long long) k * i) % n) / (long double) n;
        re += (long double) x[i][lane] * std::cos (phase);
        im += (long double) x[i][lane] * std::sin (phase);
    }
}

/** The expected spectrum entry at index j of one lane. */
long double expectedEntry (const SSE2Buffer& x, int lane, int j)
{
    // Entries 0 to h are the real parts of bins 0 to h, entries h + 1 to n - 1 the negated
    // imaginary parts of bins 1 to h - 1. With n = 8, entry 6 is minus the imaginary part of bin
    // 2. Bins 0 and h have no imaginary part for real input, so n numbers are enough.
    const int n = x.getSize();
    const int h = n / 2;
    long double re, im;
    if (j <= h)
    {
        dftBin (x, lane, j, re, im);
        return re;
    }
    dftBin (x, lane, j - h, re, im);
    return -im;
}
} // namespace

TEST (FFTWrapper, FourPointExampleIsExact)
{
    FFTWrapper w;
    SSE2Buffer x (4), f (4), y (4);
    x[0] = makePair (0.0, 1.0); // lane 0 = 1

    w.doFft (f.getData(), x.getData(), 2);
    // A unit impulse has the value 1 in each bin: three real parts of 1 and one imaginary part of
    // 0.
    const double expected[4] = { 1.0, 1.0, 1.0, 0.0 };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (f[i][0], expected[i]) << i;
        EXPECT_EQ (f[i][1], 0.0) << i;
    }

    // The inverse doesn't divide by n, so the impulse comes back as 4; rescale then brings it to
    // 1.
    w.doIfft (f.getData(), y.getData(), 2);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (y[i][0], i == 0 ? 4.0 : 0.0) << i;
        EXPECT_EQ (y[i][1], 0.0) << i;
    }

    w.rescale (y.getData(), 2);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (y[i][0], i == 0 ? 1.0 : 0.0) << i;
}

TEST (FFTWrapper, FourPointLayoutOfGeneralInput)
{
    // f = (x0+x1+x2+x3, x0-x2, x0-x1+x2-x3, x1-x3), per lane.
    FFTWrapper w;
    SSE2Buffer x (4), f (4);
    // Small integers keep the sums exact, so equality can be asked for. Lane 0 holds 3, -5, 7, 11
    // and must give 16, -4, 4, -16.
    const double a[4] = { 3, -5, 7, 11 }, b[4] = { -2, 13, 1, 4 };
    for (int i = 0; i < 4; ++i)
        x[i] = makePair (b[i], a[i]);

    w.doFft (f.getData(), x.getData(), 2);
    for (int lane = 0; lane < 2; ++lane)
    {
        const double* v = lane == 0 ? a : b;
        EXPECT_EQ (f[0][lane], v[0] + v[1] + v[2] + v[3]);
        EXPECT_EQ (f[1][lane], v[0] - v[2]);
        EXPECT_EQ (f[2][lane], v[0] - v[1] + v[2] - v[3]);
        EXPECT_EQ (f[3][lane], v[1] - v[3]);
    }
}

// With lane 0 silent its output must be exactly 0 in both directions; even a rounding-sized leak
// from the other lane fails.
TEST (FFTWrapper, LanesNeverMix)
{
    FFTWrapper w;
    for (int order : { 1, 2, 5, 10, 13 })
    {
        const int n = 1 << order;
        SSE2Buffer x, f (n), y (n);
        fillRandom (x, n, 7u + (unsigned) order);
        for (int i = 0; i < n; ++i)
            x[i] = makePair (x[i][1], 0.0); // left only: lane 1

        w.doFft (f.getData(), x.getData(), order);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (f[i][0], 0.0) << "order " << order << " index " << i;

        w.doIfft (f.getData(), y.getData(), order);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (y[i][0], 0.0) << "order " << order << " index " << i;
    }
}

TEST (FFTWrapper, SmallOrdersMatchDirectSummation)
{
    FFTWrapper w;
    for (int order = 1; order <= 10; ++order)
    {
        const int n = 1 << order;
        SSE2Buffer x, f (n);
        fillRandom (x, n, 100u + (unsigned) order);
        w.doFft (f.getData(), x.getData(), order);

        // The tolerance grows with the length: about 1e-10 at order 10, where n is 1024.
        const double tol = 1e-13 * n;
        for (int lane = 0; lane < 2; ++lane)
            for (int j = 0; j < n; ++j)
                ASSERT_NEAR (f[j][lane], (double) expectedEntry (x, lane, j), tol)
                    << "order " << order << " lane " << lane << " index " << j;
    }
}

TEST (FFTWrapper, LargeOrdersMatchDirectSummationAtSampledIndices)
{
    FFTWrapper w;
    std::mt19937 rng (5);
    for (int order = 11; order <= 18; ++order)
    {
        const int n = 1 << order;
        SSE2Buffer x, f (n);
        fillRandom (x, n, 200u + (unsigned) order);
        w.doFft (f.getData(), x.getData(), order);

        // Direct summation costs n steps per entry, so only ten are checked: both ends, the
        // middle, where real parts give way to imaginary ones, and four random picks.
        std::vector<int> indices { 0, 1, n / 2 - 1, n / 2, n / 2 + 1, n - 1 };
        std::uniform_int_distribution<int> pick (0, n - 1);
        for (int i = 0; i < 4; ++i)
            indices.push_back (pick (rng));

        const double tol = 1e-11 * std::sqrt ((double) n);
        for (int lane = 0; lane < 2; ++lane)
            for (int j : indices)
                ASSERT_NEAR (f[j][lane], (double) expectedEntry (x, lane, j), tol)
                    << "order " << order << " lane " << lane << " index " << j;
    }
}

TEST (FFTWrapper, RoundTripGivesNTimesTheInputForEveryOrder)
{
    FFTWrapper w;
    for (int order = FFTWrapper::minOrder; order <= FFTWrapper::maxOrder; ++order)
    {
        const int n = 1 << order;
        SSE2Buffer x, f (n), y (n);
        fillRandom (x, n, 300u + (unsigned) order);
        w.doFft (f.getData(), x.getData(), order);
        w.doIfft (f.getData(), y.getData(), order);

        double worst = 0;
        for (int i = 0; i < n; ++i)
            for (int lane = 0; lane < 2; ++lane)
                worst = std::max (worst, std::abs (y[i][lane] - n * x[i][lane]));
        // The bound scales with n, because the output is n times the input, and with the order,
        // the number of halvings of the length.
        EXPECT_LT (worst, 1e-14 * n * order) << "order " << order;

        w.rescale (y.getData(), order);
        // Long transforms are sampled at 64 places. Below 64 points n / 64 is 0, and the max keeps
        // the step at 1 so that the loop advances.
        for (int i = 0; i < n; i += std::max (1, n / 64))
            ASSERT_NEAR (y[i][0], x[i][0], 1e-13 * order) << "order " << order;
    }
}

TEST (FFTWrapper, InverseLeavesItsInputAloneAndTransformsMayRunInPlace)
{
    FFTWrapper w;
    const int order = 9, n = 1 << order;
    SSE2Buffer x, f (n), copy (n), y (n);
        fillRandom (x, n, 42);
    w.doFft (f.getData(), x.getData(), order);
    for (int i = 0; i < n; ++i)
        copy[i] = f[i];

    w.doIfft (f.getData(), y.getData(), order);
    for (int i = 0; i < n; ++i)
    {
        ASSERT_EQ (f[i][0], copy[i][0]);
        ASSERT_EQ (f[i][1], copy[i][1]);
    }

    // In place: the same array as input and output.
    SSE2Buffer z (n);
    // Works on a copy, since the in-place transform overwrites its input and x is the reference
    // for nothing else but must stay whole for f.
    for (int i = 0; i < n; ++i)
        z[i] = x[i];
    w.doFft (z.getData(), z.getData(), order);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ (z[i][1], f[i][1]);
    w.doIfft (z.getData(), z.getData(), order);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ (z[i][0], y[i][0]);
}

TEST (FFTWrapper, OrdersWithoutATransformLeaveDataAlone)
{
    FFTWrapper w;
    EXPECT_EQ (w.get (0), nullptr);
    EXPECT_EQ (w.get (19), nullptr);
    EXPECT_EQ (w.get (-3), nullptr);
    for (int o = 1; o <= 18; ++o)
        EXPECT_NE (w.get (o), nullptr);

    // These buffers hold four frames, while order 19 would mean 524288, so the calls must return
    // before touching the data. The two values checked at the end lie in the would-be outputs.
    SSE2Buffer x (4), f (4);
    x[0] = makePair (2.0, 3.0);
    f[0] = makePair (9.0, 9.0);
    w.doFft (f.getData(), x.getData(), 0);
    w.doIfft (x.getData(), f.getData(), 19);
    w.rescale (f.getData(), -1);
    EXPECT_EQ (f[0][0], 9.0);
    EXPECT_EQ (x[0][1], 2.0);
}

TEST (FFTWrapper, WrappersOnSeveralThreadsShareNothingMutable)
{
    // Each thread makes its own wrapper (the plans of an order are made once and shared)
    // and must get the same, correct result.
    const int order = 12, n = 1 << order;
    SSE2Buffer x, reference (n);
        fillRandom (x, n, 9);
    {
        // The reference comes from a wrapper that is gone before the threads start.
        FFTWrapper w;
        w.doFft (reference.getData(), x.getData(), order);
    }

    std::vector<std::thread> threads;
    // One preallocated counter per thread: no two threads write the same element, so no atomics
    // are needed.
    std::vector<int> failures (6, 0);
    for (int t = 0; t < 6; ++t)
        threads.emplace_back ([&, t] {
            FFTWrapper w;
            // The threads prepare orders 12, 13 and 14, two threads each, yet all transform at
            // order 12. Planning thus overlaps with transforms running elsewhere.
            w.prepare (order + (t % 3)); // planning other orders at the same time
            SSE2Buffer f (n);
            for (int rep = 0; rep < 20; ++rep)
            {
                w.doFft (f.getData(), x.getData(), order);
                // Exact comparison: the same plan on the same input must give the same values on
                // whichever thread it runs.
                for (int i = 0; i < n; ++i)
                    if (f[i][0] != reference[i][0] || f[i][1] != reference[i][1])
                        ++failures[(size_t) t];
            }
        });
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ (failures[(size_t) t], 0) << "thread " << t;
}
