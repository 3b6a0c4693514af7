// Per-frame cost of the Butterworth slopes, against a plain copy of the pairs and a naive
// two-channel scalar biquad measured in the same run. Times are printed as ratios; absolute
// numbers depend on the machine. The bands as the plug-in runs them are timed in eq_element.

#include "BenchSupport.h"
#include "eq/EQBand.h"
#include "dsp/SmoothedButterworth.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace pallvenor;

namespace
{
using bench::fillNoise;

// Every benchmark ends here because RatioReporter depends on the "frames" counter: a run without
// it is left out of the ratio table, and the others have their time divided by it. It is a plain
// counter, so it reaches the reporter as n itself and not as a rate.
void setFrames (benchmark::State& state, int n)
{
    state.counters["frames"] = n;
    state.SetItemsProcessed ((int64_t) state.iterations() * n);
}

void BM_Copy (benchmark::State& state)
{
    const int n = (int) state.range (0);
    SSE2Buffer in, out;
    fillNoise (in, n);
    out.setSize (n);
    for (auto _ : state)
    {
        for (int i = 0; i < n; ++i)
            out[i] = in[i];
        // Makes the buffer's address and contents count as observed, so the compiler can't drop
        // the copy as a dead store.
        benchmark::DoNotOptimize (out.getData());
        benchmark::ClobberMemory();
    }
    setFrames (state, n);
}

/** Two channels of doubles, each through its own scalar direct-form-I loop. */
void BM_NaiveScalarBiquad (benchmark::State& state)
{
    const int n = (int) state.range (0);
    std::vector<double> ch[2] = { std::vector<double> ((size_t) n), std::vector<double> ((size_t) n) };
    for (int i = 0; i < n; ++i)
    {
        ch[0][(size_t) i] = std::sin (0.01 * i);
        ch[1][(size_t) i] = std::cos (0.013 * i);
    }
    // The band only supplies coefficients and filters no audio here. They are read after gain and
    // sample rate are set, and kept in a local copy that stays fixed through the timed loop.
    EQBand coeffs;
    coeffs.setGainValue (0.5);
    coeffs.prepareToPlay (48000.0, n);
    const auto c = coeffs.getCoefficients();
    // Per channel: the last two inputs, then the last two outputs. It lives outside the timed loop
    // so that each block continues where the previous one ended.
    double st[2][4] = {};
    for (auto _ : state)
    {
        for (int k = 0; k < 2; ++k)
        {
            double x1 = st[k][0], x2 = st[k][1], y1 = st[k][2], y2 = st[k][3];
            double* d = ch[k].data();
            for (int i = 0; i < n; ++i)
            {
                const double x = d[i];
                const double y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
                // The older sample must be shifted first; assigning x1 before x2 would leave both
                // holding the current input.
                x2 = x1;
                x1 = x;
                y2 = y1;
                y1 = y;
                d[i] = y;
            }
            st[k][0] = x1;
            st[k][1] = x2;
            st[k][2] = y1;
            st[k][3] = y2;
        }
        benchmark::DoNotOptimize (ch[0].data());
        benchmark::DoNotOptimize (ch[1].data());
        benchmark::ClobberMemory();
    }
    setFrames (state, n);
}

void butterworthSteady (benchmark::State& state, int bandType)
{
    const int n = (int) state.range (0);
    auto f = SmoothedButterworth::createForBandType (bandType, 48000.0);
    // Set once before timing, so no parameter changes inside the loop. The order follows from the
    // band type, which lets one helper serve both the 6 dB and the 18 dB slopes.
    f->setParams ({ 48000.0, (double) SmoothedButterworth::orderForBandType (bandType), 300.0, 0.0, 1.0 });
    SSE2Buffer b;
    fillNoise (b, n);
    for (auto _ : state)
    {
        f->process (b);
        benchmark::DoNotOptimize (b.getData());
        benchmark::ClobberMemory();
    }
    setFrames (state, n);
}

void BM_ButterworthHP18Steady (benchmark::State& state) { butterworthSteady (state, bandtype::highPass18dB); }
void BM_ButterworthHP6Steady (benchmark::State& state)  { butterworthSteady (state, bandtype::highPass6dB); }
void BM_ButterworthLP6Steady (benchmark::State& state)  { butterworthSteady (state, bandtype::lowPass6dB); }

/** A glide restarted before every block: each frame is redesigned (at 512 frames, 480 of them). */
void BM_ButterworthHP18Gliding (benchmark::State& state)
{
    const int n = (int) state.range (0);
    auto f = SmoothedButterworth::createForBandType (bandtype::highPass18dB, 48000.0);
    f->setParams ({ 48000.0, 3.0, 300.0, 0.0, 1.0 });
    SSE2Buffer b;
    fillNoise (b, n);
    bool up = false;
    for (auto _ : state)
    {
        // The target alternates between 300 and 3000 from block to block. The call sits inside the
        // timed loop, so its own cost is spread over the block's frames too.
        f->setParams ({ 48000.0, 3.0, up ? 3000.0 : 300.0, 0.0, 1.0 });
        up = ! up;
        f->process (b);
        benchmark::DoNotOptimize (b.getData());
        benchmark::ClobberMemory();
    }
    setFrames (state, n);
}

// Ratios are matched by block size: a size added to a filter below needs the same size on both
// baselines, or its columns print nan.
BENCHMARK (BM_Copy)->Arg (64)->Arg (512);
BENCHMARK (BM_NaiveScalarBiquad)->Arg (64)->Arg (512);
BENCHMARK (BM_ButterworthHP18Steady)->Arg (64)->Arg (512);
BENCHMARK (BM_ButterworthHP6Steady)->Arg (64)->Arg (512);
BENCHMARK (BM_ButterworthLP6Steady)->Arg (64)->Arg (512);
BENCHMARK (BM_ButterworthHP18Gliding)->Arg (64)->Arg (512);

/** Prints the console report, then every benchmark's time per frame as ratios to the baselines. */
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& r : runs)
        {
            // With repetitions the library also reports aggregates such as mean and deviation;
            // only real, successful measurements may enter the table.
            if (r.run_type != Run::RT_Iteration || r.error_occurred)
                continue;
            const auto it = r.counters.find ("frames");
            if (it == r.counters.end())
                continue;
            const double frames = it->second.value;
            const std::string name = r.benchmark_name();
            // "BM_Copy/64" gives "BM_Copy"; a name without a slash is kept whole.
            const std::string base = name.substr (0, name.find ('/'));
            // The adjusted time is per iteration, and an iteration is one block: 128 ns at 64
            // frames is stored as 2 ns per frame.
            results.push_back ({ name, base, (int) frames, r.GetAdjustedRealTime() / frames });
        }
    }

    void printRatios() const
    {
        // Baselines are collected by frame count in a pass of their own, so registration order
        // doesn't matter. With repetitions, the last run of a baseline wins.
        std::map<int, double> copy, naive;
        for (const auto& e : results)
        {
            if (e.base == "BM_Copy")
                copy[e.frames] = e.perFrame;
            if (e.base == "BM_NaiveScalarBiquad")
                naive[e.frames] = e.perFrame;
        }
        std::printf ("\n%-34s %12s %14s\n", "per frame (stereo pair)", "x plain copy", "x naive biquad");
        for (const auto& e : results)
        {
            const auto c = copy.find (e.frames);
            const auto nv = naive.find (e.frames);
            // At 6 ns per frame against baselines of 2 and 4, this prints 3.00 and 1.50. A
            // baseline excluded by a filter gives nan.
            std::printf ("%-34s %12.2f %14.2f\n", e.name.c_str(),
                         c != copy.end() ? e.perFrame / c->second : std::nan (""),
                         nv != naive.end() ? e.perFrame / nv->second : std::nan (""));
        }
    }

    struct Entry
    {
        std::string name, base;
        int frames;
        double perFrame;
    };
    std::vector<Entry> results;
};
} // namespace

int main (int argc, char** argv)
{
    // Removes the flags the library knows from argv, so whatever the next check finds is a
    // mistyped or unsupported argument.
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
