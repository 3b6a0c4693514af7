#include "dsp/OverSampling.h"

#include <juce_core/juce_core.h>

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pallvenor
{
namespace oversampling
{
namespace
{
// The minimum-rate rule divides two rates; a ratio that is a whole number up to rounding must
// not be pushed to the next power of two.
constexpr double ratioTolerance = 1e-9;

// Peak positions of the polyphase round trip's impulse response, per number of stages. The
// allpass half-bands are not linear phase: their low-frequency group delay is 3.3, 5.0, 5.8,
// 6.3, 6.5 and 6.6 frames, and the peak is where an impulse reappears.
constexpr int polyphaseDelay[maxStages + 1] = { 0, 4, 6, 7, 7, 7, 7 };

// Cut-off of the FIR as a fraction of the base rate: 21.5 kHz at 44.1 kHz, scaled with the rate
// so that the whole audio band passes at higher rates and images are removed at lower ones.
constexpr double cutOffFraction = 21500.0 / 44100.0;
constexpr double kaiserBeta = 10.0;
} // namespace

OverSamplingSettings computeSettings (int ratioExponent, int filterType, double minRate, double sampleRate) noexcept
{
    OverSamplingSettings s;
    s.filterType = std::clamp (filterType, polyphase, linearPhase);
    s.stages = std::clamp (ratioExponent, 0, maxStages);
    s.factor = 1 << s.stages;

    if (std::isfinite (minRate) && std::isfinite (sampleRate) && sampleRate > 0.0 && sampleRate < minRate)
    {
        const double needed = minRate / sampleRate;
        int stages = 0;
        while (stages < maxStages && (double) (1 << stages) < needed - ratioTolerance)
            ++stages;

        if (stages > s.stages)
        {
            s.stages = stages;
            s.factor = 1 << stages;
        }
    }
    return s;
}

int latencySamples (const OverSamplingSettings& s) noexcept
{
    if (s.stages <= 0)
        return 0;
    if (s.filterType == linearPhase)
        return tapsPerFactor;
    return polyphaseDelay[std::min (s.stages, maxStages)];
}

double besselI0 (double x) noexcept
{
    const double halfX = 0.5 * x;
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 1000; ++k)
    {
        const double f = halfX / (double) k;
        term *= f * f;
        sum += term;
        if (term <= 1e-6 * sum)
            break;
    }
    return sum;
}

void designKernel (int factor, double* h) noexcept
{
    factor = std::clamp (factor, 1, maxFactor);
    const int taps = kernelTaps (factor);
    const int d = (taps - 1) / 2;
    const double a = 2.0 * cutOffFraction / (double) factor;
    const double i0Beta = besselI0 (kaiserBeta);

    for (int j = 0; j <= d; ++j)
    {
        const double sinc = j == 0 ? a : std::sin (juce::MathConstants<double>::pi * j * a) / (juce::MathConstants<double>::pi * j);
        const double r = (double) j / (double) d;
        const double w = besselI0 (kaiserBeta * std::sqrt (std::max (0.0, 1.0 - r * r))) / i0Beta;
        h[d + j] = h[d - j] = sinc * w;
    }
}
} // namespace oversampling

namespace
{
const pair chainA[5] = { splat (0.0514576), splat (0.359787), splat (0.672548), splat (0.859088), splat (0.954021) };
const pair chainB[5] = { splat (0.186219), splat (0.529951), splat (0.781026), splat (0.914182), splat (0.985475) };

constexpr int historyFrames = oversampling::tapsPerFactor;
constexpr int phaseTaps = historyFrames + 1;
constexpr int downChunkOversampled = 8192;
constexpr int scratchFrames = 8192;
constexpr int maxKernelTaps = oversampling::kernelTaps (oversampling::maxFactor);

inline pair zeroPair() noexcept { return _mm_setzero_pd(); }

/** Five first-order allpass sections in series: y = a * (x - y') + x'. */
inline pair runChain (pair x, pair* x1, pair* y1, const pair* coef) noexcept
{
    for (int i = 0; i < 5; ++i)
    {
        const pair y = coef[i] * (x - y1[i]) + x1[i];
        x1[i] = x;
        y1[i] = y;
        x = y;
    }
    return x;
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
 #define PALLVENOR_WIDE_REGISTERS 1
 // 256-bit registers without fused multiply-adds: a fused form would round differently.
 #define PALLVENOR_WIDE __attribute__ ((target ("avx")))
#else
 #define PALLVENOR_WIDE_REGISTERS 0
#endif

bool processorHasWideRegisters() noexcept
{
#if PALLVENOR_WIDE_REGISTERS
    // The library's check includes the system's saving of the upper register halves.
    static const bool has = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx") != 0;
    }();
    return has;
#else
    return false;
#endif
}

/* The decimator's input is kept split into its `factor` phases, each a delay line of
   historyFrames frames followed by a chunk: phase q holds oversampled frames q, q + factor, ...
   Then the frames one output frame's tap meets are consecutive across consecutive outputs, and
   several outputs are summed side by side with plain loads. */
constexpr int halfTaps = historyFrames / 2;

/** Output j of the symmetric kernel h of 2d + 1 taps (d = halfTaps * factor), from the split
    input w (phases `stride` frames apart): sum over l < d of h[l] * (x[jF + l] + x[jF + 2d - l]),
    l ascending, then the middle tap. M consecutive outputs from j. */
template <int M>
inline void decimatePhases (const pair* h, const pair* w, int stride, int factor, int j, pair* out) noexcept
{
    pair s[M];
    for (int u = 0; u < M; ++u)
        s[u] = _mm_setzero_pd();

    for (int m = 0; m < halfTaps; ++m)
        for (int q = 0; q < factor; ++q)
        {
            const pair c = h[m * factor + q];
            const pair* a = w + q * stride + j + m;
            const pair* b = q == 0 ? w + j + historyFrames - m : w + (factor - q) * stride + j + historyFrames - 1 - m;
            for (int u = 0; u < M; ++u)
                s[u] += c * (a[u] + b[u]);
        }

    const pair c = h[halfTaps * factor];
    const pair* middle = w + j + halfTaps;
    for (int u = 0; u < M; ++u)
        out[u] = s[u] + c * middle[u];
}

/** P phases of the interpolator for M consecutive frames at once, so that each kernel tap and
    each history frame is loaded once for several outputs. The sum runs over the taps in order;
    from kStart, as tap 0 of every phase but the first is zero. */
template <int P, int M>
inline void interpolateBlock (const pair* c, const pair* x, pair* o, int factor, int kStart) noexcept
{
    pair s[M][P];
    for (int j = 0; j < M; ++j)
        for (int p = 0; p < P; ++p)
            s[j][p] = _mm_setzero_pd();

    for (int k = kStart; k < phaseTaps; ++k)
        for (int j = 0; j < M; ++j)
        {
            const pair xv = x[j + k];
            for (int p = 0; p < P; ++p)
                s[j][p] += c[p * phaseTaps + k] * xv;
        }

    for (int j = 0; j < M; ++j)
        for (int p = 0; p < P; ++p)
            o[j * factor + p] = s[j][p];
}

/** out[factor * i + p] for frames i < m, from the history-led window x (factor a multiple of P). */
template <int P, int M>
inline void interpolateFrames (const pair* kernel, const pair* x, int m, pair* out, int factor) noexcept
{
    int i = 0;
    for (; i + M <= m; i += M)
        for (int p = 0; p < factor; p += P)
            interpolateBlock<P, M> (kernel + p * phaseTaps, x + i, out + (size_t) i * (size_t) factor + p, factor, p == 0 ? 0 : 1);
    for (; i < m; ++i)
        for (int p = 0; p < factor; p += P)
            interpolateBlock<P, 1> (kernel + p * phaseTaps, x + i, out + (size_t) i * (size_t) factor + p, factor, p == 0 ? 0 : 1);
}

template <int M>
void decimateFrames (const pair* h, const pair* w, int stride, int factor, int m, pair* out) noexcept
{
    int j = 0;
    for (; j + M <= m; j += M)
        decimatePhases<M> (h, w, stride, factor, j, out + j);
    for (; j < m; ++j)
        decimatePhases<1> (h, w, stride, factor, j, out + j);
}

#if PALLVENOR_WIDE_REGISTERS
/** decimatePhases on 256-bit registers: two consecutive outputs per register, 2M from j. The
    factor is a template argument where it is known, so that the loop over phases unrolls. */
template <int M, int knownFactor>
PALLVENOR_WIDE inline void decimatePhasesWide (const pair* h, const pair* w, int stride, int runtimeFactor, int j, pair* out) noexcept
{
    const int factor = knownFactor > 0 ? knownFactor : runtimeFactor;

    __m256d s[M];
    for (int u = 0; u < M; ++u)
        s[u] = _mm256_setzero_pd();

    for (int m = 0; m < halfTaps; ++m)
        for (int q = 0; q < factor; ++q)
        {
            const __m256d c = _mm256_broadcast_sd (reinterpret_cast<const double*> (h + m * factor + q));
            const auto* a = reinterpret_cast<const double*> (w + q * stride + j + m);
            const auto* b = reinterpret_cast<const double*> (q == 0 ? w + j + historyFrames - m
                                                                    : w + (factor - q) * stride + j + historyFrames - 1 - m);
            for (int u = 0; u < M; ++u)
                s[u] = _mm256_add_pd (s[u], _mm256_mul_pd (c, _mm256_add_pd (_mm256_loadu_pd (a + 4 * u), _mm256_loadu_pd (b + 4 * u))));
        }

    const __m256d c = _mm256_broadcast_sd (reinterpret_cast<const double*> (h + halfTaps * factor));
    const auto* middle = reinterpret_cast<const double*> (w + j + halfTaps);
    for (int u = 0; u < M; ++u)
        _mm256_storeu_pd (reinterpret_cast<double*> (out + 2 * u), _mm256_add_pd (s[u], _mm256_mul_pd (c, _mm256_loadu_pd (middle + 4 * u))));
}

template <int knownFactor>
PALLVENOR_WIDE void decimateFramesWide (const pair* h, const pair* w, int stride, int factor, int m, pair* out) noexcept
{
    int j = 0;
    for (; j + 8 <= m; j += 8)
        decimatePhasesWide<4, knownFactor> (h, w, stride, factor, j, out + j);
    for (; j + 2 <= m; j += 2)
        decimatePhasesWide<1, knownFactor> (h, w, stride, factor, j, out + j);
    if (j < m)
        decimatePhases<1> (h, w, stride, factor, j, out + j);
}

/** G pairs of phases of the interpolator for M consecutive frames, one register holding phases
    p and p + 1 of a frame; c holds per pair of phases and tap {c_p, c_p, c_p+1, c_p+1}. */
template <int G, int M>
PALLVENOR_WIDE inline void interpolateBlockWide (const pair* c, const pair* x, pair* o, int factor, int kStart) noexcept
{
    __m256d s[M][G];
    for (int j = 0; j < M; ++j)
        for (int g = 0; g < G; ++g)
            s[j][g] = _mm256_setzero_pd();

    for (int k = kStart; k < phaseTaps; ++k)
        for (int j = 0; j < M; ++j)
        {
            const __m256d xv = _mm256_broadcast_pd (x + j + k);
            for (int g = 0; g < G; ++g)
                s[j][g] = _mm256_add_pd (s[j][g], _mm256_mul_pd (_mm256_loadu_pd (reinterpret_cast<const double*> (c + 2 * (g * phaseTaps + k))), xv));
        }

    for (int j = 0; j < M; ++j)
        for (int g = 0; g < G; ++g)
            _mm256_storeu_pd (reinterpret_cast<double*> (o + j * factor + 2 * g), s[j][g]);
}

/** The five allpass sections of chain A in the lower half of a register and of chain B in the
    upper half, each lane with the same operations as runChain. */
struct WideChains
{
    __m256d x1[5], y1[5], c[5];
};

PALLVENOR_WIDE inline void loadChains (WideChains& w, const pair* ax1, const pair* ay1, const pair* bx1, const pair* by1) noexcept
{
    for (int i = 0; i < 5; ++i)
    {
        w.x1[i] = _mm256_set_m128d (bx1[i], ax1[i]);
        w.y1[i] = _mm256_set_m128d (by1[i], ay1[i]);
        w.c[i] = _mm256_set_m128d (chainB[i], chainA[i]);
    }
}

PALLVENOR_WIDE inline void storeChains (const WideChains& w, pair* ax1, pair* ay1, pair* bx1, pair* by1) noexcept
{
    for (int i = 0; i < 5; ++i)
    {
        ax1[i] = _mm256_castpd256_pd128 (w.x1[i]);
        ay1[i] = _mm256_castpd256_pd128 (w.y1[i]);
        bx1[i] = _mm256_extractf128_pd (w.x1[i], 1);
        by1[i] = _mm256_extractf128_pd (w.y1[i], 1);
    }
}

PALLVENOR_WIDE inline __m256d runChainsWide (__m256d x, WideChains& w) noexcept
{
    for (int i = 0; i < 5; ++i)
    {
        const __m256d y = _mm256_add_pd (_mm256_mul_pd (w.c[i], _mm256_sub_pd (x, w.y1[i])), w.x1[i]);
        w.x1[i] = x;
        w.y1[i] = y;
        x = y;
    }
    return x;
}

/** One interpolating 2x stage: chain A gives the even output frame, chain B the odd one. */
PALLVENOR_WIDE void interpolateWide (pair* ax1, pair* ay1, pair* bx1, pair* by1, const pair* in, int n, pair* out) noexcept
{
    WideChains w;
    loadChains (w, ax1, ay1, bx1, by1);
    for (int i = 0; i < n; ++i)
        _mm256_storeu_pd (reinterpret_cast<double*> (out + 2 * i), runChainsWide (_mm256_broadcast_pd (in + i), w));
    storeChains (w, ax1, ay1, bx1, by1);
}

/** One decimating 2x stage: chain A on the even input frame, chain B on the odd one; an output
    is half the sum of A's latest and B's previous output. in and out may be the same storage. */
PALLVENOR_WIDE void decimateWide (pair* ax1, pair* ay1, pair* bx1, pair* by1, const pair* in, int nOut, pair* out) noexcept
{
    WideChains w;
    loadChains (w, ax1, ay1, bx1, by1);
    pair previousB = by1[4];
    for (int j = 0; j < nOut; ++j)
    {
        const __m256d y = runChainsWide (_mm256_loadu_pd (reinterpret_cast<const double*> (in + 2 * j)), w);
        out[j] = pairs::half * (_mm256_castpd256_pd128 (y) + previousB);
        previousB = _mm256_extractf128_pd (y, 1);
    }
    storeChains (w, ax1, ay1, bx1, by1);
}

template <int G, int M>
PALLVENOR_WIDE void interpolateFramesWide (const pair* kernel, const pair* x, int m, pair* out, int factor) noexcept
{
    const int pairsOfPhases = factor / 2;
    int i = 0;
    for (; i + M <= m; i += M)
        for (int g = 0; g < pairsOfPhases; g += G)
            interpolateBlockWide<G, M> (kernel + 2 * g * phaseTaps, x + i, out + (size_t) i * (size_t) factor + 2 * g, factor, g == 0 ? 0 : 1);
    for (; i < m; ++i)
        for (int g = 0; g < pairsOfPhases; g += G)
            interpolateBlockWide<G, 1> (kernel + 2 * g * phaseTaps, x + i, out + (size_t) i * (size_t) factor + 2 * g, factor, g == 0 ? 0 : 1);
}
#endif

inline void copyFrames (pair* dst, const pair* src, int n) noexcept
{
    if (n > 0 && dst != src)
        std::memmove (static_cast<void*> (dst), static_cast<const void*> (src), sizeof (pair) * (size_t) n);
}
} // namespace

OverSamplingRenderer::OverSamplingRenderer() noexcept : wide (processorHasWideRegisters())
{
    for (auto& s : upStages)
        clearStage (s);
    for (auto& s : downStages)
        clearStage (s);
}

OverSamplingRenderer::~OverSamplingRenderer() = default;

void OverSamplingRenderer::allowWideRegisters (bool allowed) noexcept
{
    wide = allowed && processorHasWideRegisters();
}

void OverSamplingRenderer::prepare()
{
    if (prepared)
        return;

    upKernel.setSize (oversampling::maxFactor * phaseTaps);
    upKernelWide.setSize (oversampling::maxFactor * phaseTaps);
    downKernel.setSize (maxKernelTaps);
    upWork.setSize (2 * historyFrames);
    downWork.setSize (maxKernelTaps - 1 + downChunkOversampled);
    scratch.setSize (scratchFrames);
    upKernel.clear();
    upKernelWide.clear();
    downKernel.clear();
    upWork.clear();
    downWork.clear();
    scratch.clear();
    prepared = true;
}

void OverSamplingRenderer::configure (const OverSamplingSettings& newSettings)
{
    OverSamplingSettings s = newSettings;
    s.stages = std::clamp (s.stages, 0, oversampling::maxStages);
    s.factor = 1 << s.stages;
    s.filterType = std::clamp (s.filterType, oversampling::polyphase, oversampling::linearPhase);
    current = s;
    stagesInForce.store (s.stages, std::memory_order_release);

    if (s.stages == 0)
        return;

    prepare();

    for (auto& st : upStages)
        clearStage (st);
    for (auto& st : downStages)
        clearStage (st);

    const int factor = s.factor;
    kernelSize = oversampling::kernelTaps (factor);

    double h[maxKernelTaps];
    oversampling::designKernel (factor, h);

    for (int k = 0; k < kernelSize; ++k)
        downKernel[k] = splat (h[k]);

    // Phase p of the interpolator weighs history frame k with factor * h[k * factor - p].
    for (int p = 0; p < factor; ++p)
    {
        pair* c = upKernel.getData() + p * phaseTaps;
        for (int k = 0; k < phaseTaps; ++k)
        {
            const int index = k * factor - p;
            c[k] = index >= 0 ? splat ((double) factor * h[index]) : zeroPair();
        }
    }

    for (int p = 0; p < factor; p += 2)
        for (int k = 0; k < phaseTaps; ++k)
        {
            pair* c = upKernelWide.getData() + 2 * ((p / 2) * phaseTaps + k);
            c[0] = upKernel[p * phaseTaps + k];
            c[1] = upKernel[(p + 1) * phaseTaps + k];
        }

    std::fill (upWork.getData(), upWork.getData() + historyFrames, zeroPair());
    const int downStride = historyFrames + downChunkOversampled / factor;
    for (int q = 0; q < factor; ++q)
        std::fill (downWork.getData() + q * downStride, downWork.getData() + q * downStride + historyFrames, zeroPair());
}

void OverSamplingRenderer::clearStage (Stage& s) noexcept
{
    for (int i = 0; i < sections; ++i)
        s.a.x1[i] = s.a.y1[i] = s.b.x1[i] = s.b.y1[i] = zeroPair();
}

void OverSamplingRenderer::interpolate (Stage& s, const pair* in, int n, pair* out, bool wide) noexcept
{
#if PALLVENOR_WIDE_REGISTERS
    if (wide)
        return interpolateWide (s.a.x1, s.a.y1, s.b.x1, s.b.y1, in, n, out);
#else
    juce::ignoreUnused (wide);
#endif
    Stage st = s;
    for (int i = 0; i < n; ++i)
    {
        const pair x = in[i];
        out[2 * i] = runChain (x, st.a.x1, st.a.y1, chainA);
        out[2 * i + 1] = runChain (x, st.b.x1, st.b.y1, chainB);
    }
    s = st;
}

void OverSamplingRenderer::decimate (Stage& s, const pair* in, int nOut, pair* out, bool wide) noexcept
{
#if PALLVENOR_WIDE_REGISTERS
    if (wide)
        return decimateWide (s.a.x1, s.a.y1, s.b.x1, s.b.y1, in, nOut, out);
#else
    juce::ignoreUnused (wide);
#endif
    // Reads frames 2j and 2j + 1 before writing frame j, so in and out may be the same storage.
    Stage st = s;
    for (int j = 0; j < nOut; ++j)
    {
        const pair e = in[2 * j];
        const pair o = in[2 * j + 1];
        const pair a = runChain (e, st.a.x1, st.a.y1, chainA);
        out[j] = pairs::half * (a + st.b.y1[sections - 1]);
        runChain (o, st.b.x1, st.b.y1, chainB);
    }
    s = st;
}

void OverSamplingRenderer::upsample (SSE2Buffer& in, SSE2Buffer& out)
{
    if (current.stages == 0)
    {
        if (&in != &out)
            in.swapWith (out);
        return;
    }

    jassert (&in != &out);
    const int n = in.getSize();
    out.setSize (n * current.factor);
    if (n == 0)
        return;

    if (current.filterType == oversampling::linearPhase)
        upsampleLinear (in.getData(), n, out.getData());
    else
        upsamplePolyphase (in.getData(), n, out.getData());
}

void OverSamplingRenderer::downsample (SSE2Buffer& in, SSE2Buffer& out)
{
    if (current.stages == 0)
    {
        if (&in != &out)
            in.swapWith (out);
        return;
    }

    const int nOut = in.getSize() / current.factor;
    pair* src = in.getData();
    out.setSize (nOut);
    if (nOut == 0)
        return;

    if (current.filterType == oversampling::linearPhase)
        downsampleLinear (src, nOut, out.getData());
    else
        downsamplePolyphase (src, nOut, out.getData());
}

void OverSamplingRenderer::upsamplePolyphase (const pair* in, int n, pair* out) noexcept
{
    const int stages = current.stages;
    const int factor = current.factor;

    if (stages == 1)
    {
        interpolate (upStages[0], in, n, out, wide);
        return;
    }

    // Intermediate stages alternate between out and scratch so that the last one lands in out;
    // scratch never holds more than half the final length of a chunk.
    const int chunk = std::max (1, scratchFrames / (factor / 2));
    for (int start = 0; start < n; start += chunk)
    {
        const int m = std::min (chunk, n - start);
        pair* finalDst = out + (size_t) start * (size_t) factor;
        const pair* src = in + start;
        int len = m;
        for (int i = 0; i < stages; ++i)
        {
            const bool intoOut = ((stages - 1 - i) % 2) == 0;
            pair* dst = intoOut ? finalDst : scratch.getData();
            interpolate (upStages[(size_t) i], src, len, dst, wide);
            src = dst;
            len *= 2;
        }
    }
}

void OverSamplingRenderer::downsamplePolyphase (pair* in, int nOut, pair* out) noexcept
{
    const int stages = current.stages;
    int len = nOut * current.factor;
    for (int i = 0; i < stages - 1; ++i)
    {
        len /= 2;
        decimate (downStages[(size_t) i], in, len, in, wide);
    }
    decimate (downStages[(size_t) (stages - 1)], in, nOut, out, wide);
}

void OverSamplingRenderer::interpolateLinear (const pair* x, int m, pair* out) noexcept
{
    const int factor = current.factor;
#if PALLVENOR_WIDE_REGISTERS
    if (wide)
    {
        const pair* kernelWide = upKernelWide.getData();
        if (factor == 2)
            interpolateFramesWide<1, 8> (kernelWide, x, m, out, factor);
        else if (factor == 4)
            interpolateFramesWide<2, 4> (kernelWide, x, m, out, factor);
        else
            interpolateFramesWide<4, 2> (kernelWide, x, m, out, factor);
        return;
    }
#endif
    const pair* kernel = upKernel.getData();
    if (factor == 2)
        interpolateFrames<2, 4> (kernel, x, m, out, factor);
    else if (factor == 4)
        interpolateFrames<4, 2> (kernel, x, m, out, factor);
    else
        interpolateFrames<8, 1> (kernel, x, m, out, factor);
}

void OverSamplingRenderer::upsampleLinear (const pair* in, int n, pair* out) noexcept
{
    // Frame i reads the window of historyFrames + 1 frames from i of the history followed by in:
    // only the first historyFrames frames reach into the history, and only those are copied
    // behind it; the rest read in itself.
    pair* work = upWork.getData();
    const int first = std::min (n, historyFrames);
    copyFrames (work + historyFrames, in, first);
    interpolateLinear (work, first, out);

    if (n > first)
    {
        interpolateLinear (in, n - first, out + (size_t) first * (size_t) current.factor);
        copyFrames (work, in + n - historyFrames, historyFrames);
    }
    else
    {
        copyFrames (work, work + n, historyFrames);
    }
}

void OverSamplingRenderer::downsampleLinear (const pair* in, int nOut, pair* out) noexcept
{
    const int factor = current.factor;
    const int chunk = downChunkOversampled / factor;
    const int stride = historyFrames + chunk;
    pair* work = downWork.getData();
    const pair* kernel = downKernel.getData();

    for (int start = 0; start < nOut; start += chunk)
    {
        const int m = std::min (chunk, nOut - start);
        const pair* src = in + (size_t) start * (size_t) factor;
        for (int q = 0; q < factor; ++q)
        {
            pair* phase = work + q * stride + historyFrames;
            for (int t = 0; t < m; ++t)
                phase[t] = src[(size_t) t * (size_t) factor + (size_t) q];
        }

#if PALLVENOR_WIDE_REGISTERS
        if (wide && factor == 2)
            decimateFramesWide<2> (kernel, work, stride, factor, m, out + start);
        else if (wide && factor == 4)
            decimateFramesWide<4> (kernel, work, stride, factor, m, out + start);
        else if (wide)
            decimateFramesWide<0> (kernel, work, stride, factor, m, out + start);
        else
#endif
            decimateFrames<4> (kernel, work, stride, factor, m, out + start);

        for (int q = 0; q < factor; ++q)
            copyFrames (work + q * stride, work + q * stride + m, historyFrames);
    }
}
} // namespace pallvenor
