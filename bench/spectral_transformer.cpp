// The FFT front end against a direct DFT and against FFTW run straight on the interleaved
// pairs, and the linear-phase filter's cost against a plain copy of the same frames.
// Every figure of interest is a ratio to a baseline measured in the same run.

#include "dsp/FFTWrapper.h"
#include "eq/SpectralTransformer.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>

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

/** CPU time in seconds spent so far by this process's threads named "fft" (the filter
    workers), from the scheduler's own account of each thread. */
double fftThreadsCpuSeconds()
{
    double total = 0;
    if (DIR* dir = opendir ("/proc/self/task"))
    {
        while (const dirent* e = readdir (dir))
        {
            if (e->d_name[0] == '.')
                continue;
            const std::string task = std::string ("/proc/self/task/") + e->d_name;
            std::string name;
            std::ifstream (task + "/comm") >> name;
            if (name != "fft")
                continue;
            long long ns = 0;
            std::ifstream (task + "/schedstat") >> ns;
            total += (double) ns * 1e-9;
        }
        closedir (dir);
    }
    return total;
}

double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + (double) ts.tv_nsec * 1e-9;
}

/** Runs the calling thread at a real-time priority below the workers' for its lifetime, as
    a host runs its audio thread, when the system allows it. */
struct RealtimeAudioThread
{
    RealtimeAudioThread()
    {
        pthread_getschedparam (pthread_self(), &oldPolicy, &oldParam);
        sched_param p {};
        p.sched_priority = sched_get_priority_max (SCHED_FIFO) - 20;
        granted = pthread_setschedparam (pthread_self(), SCHED_FIFO, &p) == 0;
    }
    ~RealtimeAudioThread() { pthread_setschedparam (pthread_self(), oldPolicy, &oldParam); }

    int oldPolicy = 0;
    sched_param oldParam {};
    bool granted = false;
};

struct Response final : SpectralTransformer::Source
{
    void renderResponse (SSE2Buffer& lr, SSE2Buffer&) override
    {
        const int h = lr.getSize() / 2;
        for (int k = 0; k < h; ++k)
        {
            const double g = 0.5 + 0.5 / (1.0 + (k / 50.0) * (k / 50.0));
            lr[k] = splat (g);
            if (k > 0)
                lr[h + k] = splat (g);
        }
    }
};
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

// Many filters on one audio thread, as in an EQ with that many linear-phase bands, paced at
// real time (44.1 kHz, blocks of 512). Counters:
//   worker_hop_share   CPU time of the workers per job (one job per filter and hop), as a
//                      share of the hop's real-time budget H / rate;
//   audio_block_share  the audio thread's mean time per block for all filters (copies plus
//                      any wait for a late worker), as a share of the block's duration;
//   worst_block_share  the longest block, likewise;
//   x_plain_copy       the mean block against copying the same frames through one ring per
//                      filter;
//   workers_realtime   1 when the workers got real-time scheduling.
// The reported time is the audio thread's mean time per block.
static void SpectralTransformer_FiltersAtOnce (benchmark::State& state)
{
    const int order = (int) state.range (0), count = (int) state.range (1), block = 512;
    const double rate = 44100.0;
    const int hop = 1 << (order - 1);

    Response response;
    std::vector<std::unique_ptr<SpectralTransformer>> filters;
    std::vector<std::unique_ptr<SSE2Buffer>> frames;
    for (int i = 0; i < count; ++i)
    {
        auto f = std::make_unique<SpectralTransformer>();
        f->setOrder (order);
        f->setOffset (block);
        f->setActive (true);
        f->updateResponse (response);
        filters.push_back (std::move (f));
        auto b = std::make_unique<SSE2Buffer>();
        fillNoise (*b, block, 10u + (unsigned) i);
        frames.push_back (std::move (b));
    }
    bool realtime = true;
    for (auto& f : filters)
        realtime = realtime && f->workersAreRealtime();

    SSE2Buffer source;
    fillNoise (source, block, 5);
    const auto period = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (block / rate));

    // Two hops to fill the pipelines, then four measured.
    const long warmBlocks = (2L * hop + block - 1) / block;
    const long measuredBlocks = (4L * hop + block - 1) / block;

    auto runBlock = [&] {
        for (int i = 0; i < count; ++i)
        {
            copyFrames (frames[(size_t) i]->getData(), source.getData(), block);
            filters[(size_t) i]->pushBlock (*frames[(size_t) i]);
        }
    };

    const RealtimeAudioThread audioThread;
    for (auto _ : state)
    {
        auto deadline = Clock::now();
        for (long b = 0; b < warmBlocks; ++b)
        {
            runBlock();
            deadline += period;
            std::this_thread::sleep_until (deadline);
        }

        const double workerStart = fftThreadsCpuSeconds();
        double total = 0, worst = 0, worstCpu = 0;
        for (long b = 0; b < measuredBlocks; ++b)
        {
            const auto start = Clock::now();
            const double cpuStart = threadCpuSeconds();
            runBlock();
            const double took = std::chrono::duration<double> (Clock::now() - start).count();
            total += took;
            worst = std::max (worst, took);
            worstCpu = std::max (worstCpu, threadCpuSeconds() - cpuStart);
            deadline += period;
            std::this_thread::sleep_until (deadline);
        }
        const double workerSeconds = fftThreadsCpuSeconds() - workerStart;

        const double perBlock = total / (double) measuredBlocks;
        state.SetIterationTime (perBlock);

        const double jobs = (double) count * (double) (measuredBlocks * block) / (double) hop;
        state.counters["worker_hop_share"] = workerSeconds / jobs / (hop / rate);
        state.counters["audio_block_share"] = perBlock / (block / rate);
        state.counters["worst_block_share"] = worst / (block / rate);
        state.counters["worst_block_cpu_share"] = worstCpu / (block / rate);

        std::vector<std::unique_ptr<DelaySS2E>> rings;
        for (int i = 0; i < count; ++i)
            rings.push_back (std::make_unique<DelaySS2E> (1 << order));
        const double copy = secondsPerCall ([&] {
            for (int i = 0; i < count; ++i)
            {
                copyFrames (frames[(size_t) i]->getData(), source.getData(), block);
                auto& ring = *rings[(size_t) i];
                auto& f = *frames[(size_t) i];
                for (int k = 0; k < block; ++k)
                    f[k] = ring.delay (f[k]);
            }
            benchmark::ClobberMemory();
        }, 100);
        state.counters["x_plain_copy"] = perBlock / copy;
    }
    state.counters["workers_realtime"] = realtime ? 1.0 : 0.0;
    state.counters["audio_realtime"] = audioThread.granted ? 1.0 : 0.0;
}
BENCHMARK (SpectralTransformer_FiltersAtOnce)
    ->ArgsProduct ({ { 12, 13, 14, 15, 16 }, { 1, 8, 30 } })
    ->ArgNames ({ "order", "filters" })
    ->UseManualTime()->Iterations (1)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    // The filter's order parameter sends change messages.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
