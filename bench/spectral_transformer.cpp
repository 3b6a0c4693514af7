// The FFT front end against a direct DFT and against FFTW run straight on the interleaved
// pairs, and the linear-phase filter's cost against a plain copy of the same frames.
// Every figure of interest is a ratio to a baseline measured in the same run.

#include "analysis/FFTWrapper.h"
#include "eq/SpectralTransformer.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

using namespace pallvenor;

namespace
{
using Clock = std::chrono::steady_clock;

void fillNoise (SSE2Buffer& b, int n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> d (-1.0, 1.0);
    b.setSize (n);
    for (int i = 0; i < n; ++i)
        b[i] = _mm_set_pd (d (rng), d (rng));
}

template <typename Fn>
double secondsPerCall (Fn&& fn, int minCalls = 3, double minSeconds = 0.05)
{
    int calls = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    while (calls < minCalls || elapsed < minSeconds)
    {
        fn();
        ++calls;
        elapsed = std::chrono::duration<double> (Clock::now() - start).count();
    }
    return elapsed / calls;
}

/** Both lanes' spectra by direct summation with a table of twiddles. */
void naiveDft (const SSE2Buffer& x, SSE2Buffer& f, const std::vector<double>& cosTable, const std::vector<double>& sinTable)
{
    const int n = x.getSize(), h = n / 2;
    for (int k = 0; k <= h; ++k)
    {
        pair re = _mm_setzero_pd(), im = _mm_setzero_pd();
        for (int i = 0; i < n; ++i)
        {
            const int idx = (int) (((long long) k * i) & (n - 1));
            re += x[i] * splat (cosTable[(size_t) idx]);
            im -= x[i] * splat (sinTable[(size_t) idx]);
        }
        f[k] = re;
        if (k > 0 && k < h)
            f[h + k] = -im;
    }
}

void copyFrames (pair* dst, const pair* src, int n)
{
    std::memcpy (dst, src, sizeof (pair) * (size_t) n);
    benchmark::ClobberMemory();
}
} // namespace

// Forward transform of N pairs. Counters: how many times faster than a direct DFT (small
// orders), than FFTW's strided real-to-halfcomplex transform run in place on the pairs, and
// the cost in plain copies of N pairs.
static void FFT_Forward (benchmark::State& state)
{
    const int order = (int) state.range (0), n = 1 << order;
    FFTWrapper wrapper;
    wrapper.prepare (order);
    auto* t = wrapper.get (order);
    SSE2Buffer x, f (n), scratch (n);
    fillNoise (x, n, 1);

    for (auto _ : state)
    {
        t->do_fft (f.getData(), x.getData());
        benchmark::ClobberMemory();
    }

    const double ours = secondsPerCall ([&] { t->do_fft (f.getData(), x.getData()); });
    const double copy = secondsPerCall ([&] { copyFrames (scratch.getData(), x.getData(), n); }, 20);
    state.counters["copies"] = ours / copy;

    // FFTW on the interleaved pairs directly, stride 2 (the same spectrum up to the layout).
    {
        fftw_r2r_kind kind = FFTW_R2HC;
        auto* d = reinterpret_cast<double*> (scratch.getData());
        fftw_plan plan = fftw_plan_many_r2r (1, &n, 2, d, nullptr, 2, 1, d, nullptr, 2, 1, &kind,
                                             FFTW_ESTIMATE | FFTW_UNALIGNED);
        const double strided = secondsPerCall ([&] {
            copyFrames (scratch.getData(), x.getData(), n);
            fftw_execute_r2r (plan, d, d);
        });
        fftw_destroy_plan (plan);
        state.counters["x_vs_strided_fftw"] = strided / ours;
    }

    if (order <= 12)
    {
        std::vector<double> c ((size_t) n), s ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            c[(size_t) i] = std::cos (6.283185307179586 * i / n);
            s[(size_t) i] = std::sin (6.283185307179586 * i / n);
        }
        const double naive = secondsPerCall ([&] { naiveDft (x, f, c, s); }, 1);
        state.counters["x_vs_direct_dft"] = naive / ours;
    }
}
BENCHMARK (FFT_Forward)->DenseRange (1, 18, 1)->Unit (benchmark::kMicrosecond);

// One worker job: forward, gain multiply, inverse and rescale. Counter: the share of one
// hop's real-time budget at 44.1 kHz (a job per hop of N/2 frames).
static void FFT_WorkerJobBudget (benchmark::State& state)
{
    const int order = (int) state.range (0), n = 1 << order;
    FFTWrapper wrapper;
    wrapper.prepare (order);
    auto* t = wrapper.get (order);
    SSE2Buffer x, f (n), y (n), g (n);
    fillNoise (x, n, 2);
    for (int i = 0; i < n; ++i)
        g[i] = splat (0.5);

    auto job = [&] {
        t->do_fft (f.getData(), x.getData());
        for (int k = 0; k < n; ++k)
            f[k] *= g[k];
        t->do_ifft (f.getData(), y.getData());
        t->rescale (y.getData());
        benchmark::ClobberMemory();
    };

    for (auto _ : state)
        job();

    const double perJob = secondsPerCall (job);
    state.counters["hop_budget_share"] = perJob / ((n / 2) / 44100.0);
}
BENCHMARK (FFT_WorkerJobBudget)->DenseRange (10, 18, 2)->Unit (benchmark::kMicrosecond);

// The audio thread's cost per host block, paced at four times real time so the workers keep
// up, against a plain copy of the block into a ring. Counters: the ratio to the copy, and the
// longest block as a share of the block's real-time duration.
static void SpectralTransformer_AudioThreadPerBlock (benchmark::State& state)
{
    const int order = (int) state.range (0), block = (int) state.range (1);
    SpectralTransformer filter;
    filter.setOrder (order);
    filter.setOffset (block);
    filter.setActive (true);

    SSE2Buffer frames, source;
    fillNoise (source, block, 3);
    frames.setSize (block);
    DelaySS2E ring (filter.getSize());
    const auto period = std::chrono::duration<double> (block / 44100.0 / 4.0);

    double total = 0, worst = 0;
    long blocks = 0;
    for (auto _ : state)
    {
        copyFrames (frames.getData(), source.getData(), block);
        const auto start = Clock::now();
        filter.pushBlock (frames);
        const double took = std::chrono::duration<double> (Clock::now() - start).count();
        state.SetIterationTime (took);
        total += took;
        worst = std::max (worst, took);
        ++blocks;
        std::this_thread::sleep_until (start + std::chrono::duration_cast<Clock::duration> (period));
    }

    const double copy = secondsPerCall ([&] {
        for (int i = 0; i < block; ++i)
            ring.delay (frames[i]);
        benchmark::ClobberMemory();
    }, 100);
    state.counters["x_plain_copy"] = (total / (double) blocks) / copy;
    state.counters["worst_block_share"] = worst / (block / 44100.0);
}
BENCHMARK (SpectralTransformer_AudioThreadPerBlock)
    ->Args ({ 13, 64 })->Args ({ 13, 512 })->Args ({ 16, 512 })->Args ({ 10, 441 })
    ->UseManualTime()->Iterations (600)->Unit (benchmark::kMicrosecond);

// Pushed as fast as possible, the filter runs at the pace of its workers. Counter: how many
// times faster than real time at 44.1 kHz the whole filter goes.
static void SpectralTransformer_Throughput (benchmark::State& state)
{
    const int order = (int) state.range (0), block = 512;
    SpectralTransformer filter;
    filter.setOrder (order);
    filter.setOffset (block);
    filter.setActive (true);
    SSE2Buffer frames;
    fillNoise (frames, block, 4);

    long pushed = 0;
    const auto start = Clock::now();
    for (auto _ : state)
    {
        filter.pushBlock (frames);
        pushed += block;
    }
    const double seconds = std::chrono::duration<double> (Clock::now() - start).count();
    state.counters["x_realtime"] = (pushed / 44100.0) / seconds;
}
BENCHMARK (SpectralTransformer_Throughput)->DenseRange (10, 18, 2)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    // The filter's order parameter sends change messages.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
