#include "dsp/OverSampling.h"

#include <juce_core/juce_core.h>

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
constexpr int upChunkFrames = 4096;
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

/** Sums of h[l] * x[j * factor + l] over a symmetric kernel of 2d + 1 taps for M consecutive
    outputs j, folding mirrored frames first; each tap is loaded once for all M. */
template <int M>
inline void decimateBlock (const pair* h, const pair* x, int d, int factor, pair* out) noexcept
{
    pair s[M];
    for (int j = 0; j < M; ++j)
        s[j] = _mm_setzero_pd();

    for (int l = 0; l < d; ++l)
    {
        const pair c = h[l];
        for (int j = 0; j < M; ++j)
        {
            const pair* xj = x + j * factor;
            s[j] += c * (xj[l] + xj[2 * d - l]);
        }
    }
    for (int j = 0; j < M; ++j)
        out[j] = s[j] + h[d] * x[j * factor + d];
}

/** P phases of the interpolator for M consecutive frames at once, so that each kernel tap and
    each history frame is loaded once for several outputs. The sum runs over the taps in order. */
template <int P, int M>
inline void interpolateBlock (const pair* c, const pair* x, pair* o, int factor) noexcept
{
    pair s[M][P];
    for (int j = 0; j < M; ++j)
        for (int p = 0; p < P; ++p)
            s[j][p] = _mm_setzero_pd();

    for (int k = 0; k < phaseTaps; ++k)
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
            interpolateBlock<P, M> (kernel + p * phaseTaps, x + i, out + (size_t) i * (size_t) factor + p, factor);
    for (; i < m; ++i)
        for (int p = 0; p < factor; p += P)
            interpolateBlock<P, 1> (kernel + p * phaseTaps, x + i, out + (size_t) i * (size_t) factor + p, factor);
}

inline void copyFrames (pair* dst, const pair* src, int n) noexcept
{
    if (n > 0 && dst != src)
        std::memmove (static_cast<void*> (dst), static_cast<const void*> (src), sizeof (pair) * (size_t) n);
}
} // namespace

OverSamplingRenderer::OverSamplingRenderer() noexcept
{
    for (auto& s : upStages)
        clearStage (s);
    for (auto& s : downStages)
        clearStage (s);
}

OverSamplingRenderer::~OverSamplingRenderer() = default;

void OverSamplingRenderer::prepare()
{
    if (prepared)
        return;

    upKernel.setSize (oversampling::maxFactor * phaseTaps);
    downKernel.setSize (maxKernelTaps);
    upWork.setSize (historyFrames + upChunkFrames);
    downWork.setSize (maxKernelTaps - 1 + downChunkOversampled);
    scratch.setSize (scratchFrames);
    upKernel.clear();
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

    std::fill (upWork.getData(), upWork.getData() + historyFrames, zeroPair());
    std::fill (downWork.getData(), downWork.getData() + kernelSize - 1, zeroPair());
}

void OverSamplingRenderer::clearStage (Stage& s) noexcept
{
    for (int i = 0; i < sections; ++i)
        s.a.x1[i] = s.a.y1[i] = s.b.x1[i] = s.b.y1[i] = zeroPair();
}

void OverSamplingRenderer::interpolate (Stage& s, const pair* in, int n, pair* out) noexcept
{
    Stage st = s;
    for (int i = 0; i < n; ++i)
    {
        const pair x = in[i];
        out[2 * i] = runChain (x, st.a.x1, st.a.y1, chainA);
        out[2 * i + 1] = runChain (x, st.b.x1, st.b.y1, chainB);
    }
    s = st;
}

void OverSamplingRenderer::decimate (Stage& s, const pair* in, int nOut, pair* out) noexcept
{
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
        interpolate (upStages[0], in, n, out);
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
            interpolate (upStages[(size_t) i], src, len, dst);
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
        decimate (downStages[(size_t) i], in, len, in);
    }
    decimate (downStages[(size_t) (stages - 1)], in, nOut, out);
}

void OverSamplingRenderer::upsampleLinear (const pair* in, int n, pair* out) noexcept
{
    const int factor = current.factor;
    pair* work = upWork.getData();
    const pair* kernel = upKernel.getData();

    for (int start = 0; start < n; start += upChunkFrames)
    {
        const int m = std::min (upChunkFrames, n - start);
        copyFrames (work + historyFrames, in + start, m);
        pair* o = out + (size_t) start * (size_t) factor;

        if (factor == 2)
            interpolateFrames<2, 4> (kernel, work, m, o, factor);
        else if (factor == 4)
            interpolateFrames<4, 2> (kernel, work, m, o, factor);
        else
            interpolateFrames<8, 1> (kernel, work, m, o, factor);

        copyFrames (work, work + m, historyFrames);
    }
}

void OverSamplingRenderer::downsampleLinear (const pair* in, int nOut, pair* out) noexcept
{
    const int factor = current.factor;
    const int delayFrames = kernelSize - 1;
    const int half = delayFrames / 2;
    const int chunk = std::max (1, downChunkOversampled / factor);
    pair* work = downWork.getData();
    const pair* kernel = downKernel.getData();

    for (int start = 0; start < nOut; start += chunk)
    {
        const int m = std::min (chunk, nOut - start);
        copyFrames (work + delayFrames, in + (size_t) start * (size_t) factor, m * factor);

        int j = 0;
        for (; j + 4 <= m; j += 4)
            decimateBlock<4> (kernel, work + (size_t) j * (size_t) factor, half, factor, out + start + j);
        for (; j < m; ++j)
            decimateBlock<1> (kernel, work + (size_t) j * (size_t) factor, half, factor, out + start + j);

        copyFrames (work, work + (size_t) m * (size_t) factor, delayFrames);
    }
}
} // namespace pallvenor
