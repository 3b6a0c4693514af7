#include "dsp/BandKernel.h"

#include "dsp/BandChannel.h"
#include "dsp/SmoothedButterworth.h"

#include <algorithm>
#include <type_traits>

namespace pallvenor
{
void BandKernel::prepare (double sampleRate) noexcept
{
    if (! (std::isfinite (sampleRate) && sampleRate > 0))
        return;
    k = (44100.0 / sampleRate) * 0.001;
    oneMinusK = 1.0 - k;
}

void BandKernel::reset (const BandSettings& target) noexcept
{
    state.reset();
    glideW0 = target.w0;
    glideA = target.a;
    glideQ = target.width;
}

namespace
{
// Frames a glide steps at a time before filtering them: their designs are then made two by two
// in pairs, so the divisions of two frames share one instruction.
constexpr int glideChunk = 32;
constexpr double glideTolerance = 1.0e-8;

struct GlideFrames
{
    // one frame more than a chunk, for an odd count, and every array a whole number of pairs
    alignas (16) double sinW0[glideChunk + 2];
    alignas (16) double cosW0[glideChunk + 2];
    alignas (16) double a[glideChunk + 2];
    alignas (16) double q[glideChunk + 2];
};

/** Frames x[0 .. n-1] through the biquad, each with its own design from f (n may be odd: the
    frame past the end is designed as a copy of the last and not used). The designs of two
    frames are made together, and run while the biquad works through the previous two. */
void filterFrames (int type, const GlideFrames& f, BiquadState& s, pair* x, int n) noexcept
{
    for (int j = 0; j < n; j += 2)
    {
        const auto t = biquad::designTerms (type, _mm_load_pd (f.sinW0 + j), _mm_load_pd (f.cosW0 + j),
                                            _mm_load_pd (f.a + j), _mm_load_pd (f.q + j), [] (double v) { return splat (v); });
        BiquadPairCoefficients c;
        c.b0 = _mm_unpacklo_pd (t.b0, t.b0);
        c.b1 = _mm_unpacklo_pd (t.b1, t.b1);
        c.b2 = _mm_unpacklo_pd (t.b2, t.b2);
        c.a1 = _mm_unpacklo_pd (t.a1, t.a1);
        c.a2 = _mm_unpacklo_pd (t.a2, t.a2);
        x[j] = s.step (c, pairs::finiteOrZero (x[j]));

        if (j + 1 < n)
        {
            c.b0 = _mm_unpackhi_pd (t.b0, t.b0);
            c.b1 = _mm_unpackhi_pd (t.b1, t.b1);
            c.b2 = _mm_unpackhi_pd (t.b2, t.b2);
            c.a1 = _mm_unpackhi_pd (t.a1, t.a1);
            c.a2 = _mm_unpackhi_pd (t.a2, t.a2);
            x[j + 1] = s.step (c, pairs::finiteOrZero (x[j + 1]));
        }
    }
}

double stepTowards (double target, double current, double k, double oneMinusK) noexcept
{
    return target * k + current * oneMinusK;
}

/** The coefficients of lane 0 or 1 of a pair of designs, spread over both lanes. */
template <int lane, typename Terms>
BiquadPairCoefficients spread (const Terms& t) noexcept
{
    auto both = [] (pair v) { return lane == 0 ? _mm_unpacklo_pd (v, v) : _mm_unpackhi_pd (v, v); };
    BiquadPairCoefficients c;
    c.b0 = both (t.b0);
    c.b1 = both (t.b1);
    c.b2 = both (t.b2);
    c.a1 = both (t.a1);
    c.a2 = both (t.a2);
    return c;
}

/** Frames x[0 .. n-1] while A alone glides, designed by design (a pair of A to a pair of designs),
    until the glide arrives; answers the frames done and leaves aInOut where it stands. The step,
    the test and the design of every frame are the ones the full glide makes. A few frames at a
    time: their steps, then their designs two by two, then the biquad through them, so that the
    designs' divisions overlap the recursion of the frames before. Everything stays in locals: a
    store of the frames could otherwise be taken for a store to the glide or the memory. */
template <typename Design>
int glideGain (Design design, double tA, double& aInOut, bool othersGliding, double k, double oneMinusK,
               BiquadState& memory, pair* x, int n) noexcept
{
    constexpr int chunk = 8;
    pair steps[chunk / 2];
    BiquadPairCoefficients c[chunk];
    double a = aInOut;
    BiquadState s = memory;
    int i = 0;
    auto gliding = [&] { return othersGliding || std::abs (a - tA) > glideTolerance; };

    for (;;)
    {
        // the steps two by two, each pair made in registers: one wide load of two narrow stores
        // would wait for both to retire
        int m = 0;
        while (m < chunk && i + m < n && gliding())
        {
            const double first = a = stepTowards (tA, a, k, oneMinusK);
            ++m;
            const bool second = i + m < n && gliding(); // chunk is even: m is odd here
            if (second)
            {
                a = stepTowards (tA, a, k, oneMinusK);
                ++m;
            }
            steps[(m - 1) / 2] = _mm_set_pd (a, first); // an odd count designs the last frame twice
            if (! second)
                break;
        }

        if (m == 0)
            break;

        for (int j = 0; j < m; j += 2)
        {
            const auto t = design (steps[j / 2]);
            c[j] = spread<0> (t);
            c[j + 1] = spread<1> (t);
        }

        for (int j = 0; j < m; ++j)
            x[i + j] = s.step (c[j], pairs::finiteOrZero (x[i + j]));

        i += m;
        if (m < chunk)
            break;
    }

    aInOut = a;
    memory = s;
    return i;
}

/** glideGain for a band type, with w0 and the width standing still: whatever the design makes of
    them alone is made once for the block. Not inlined: the frequency glide's loop, which calls
    the library's sine and cosine, keeps more of its registers without it. */
[[gnu::noinline]] int glideGain (int type, double sinW0, double cosW0, double width, double tA, double& a, bool othersGliding,
               double k, double oneMinusK, BiquadState& s, pair* x, int n) noexcept
{
    const auto constant = [] (double v) { return splat (v); };
    const pair sn = splat (sinW0), c = splat (cosW0), w = splat (width);
    auto run = [&] (auto design) { return glideGain (design, tA, a, othersGliding, k, oneMinusK, s, x, n); };
    auto ofType = [&] (auto typeConstant) {
        return run ([&] (pair g) { return biquad::designTerms (decltype (typeConstant)::value, sn, c, g, w, constant); });
    };

    switch (type)
    {
        case bandtype::peak:
        {
            const auto terms = biquad::peakTerms (sn, c, w, constant);
            return run ([&] (pair g) {
                pair a0;
                const auto r = biquad::peakDesign (terms, g, a0, constant);
                return biquad::normalised (r, a0, constant);
            });
        }
        case bandtype::lowShelf:  return ofType (std::integral_constant<int, bandtype::lowShelf>());
        case bandtype::highShelf: return ofType (std::integral_constant<int, bandtype::highShelf>());
        case bandtype::gain:      return ofType (std::integral_constant<int, bandtype::gain>());
        default:
            return run ([&] (pair g) { return biquad::designTerms (type, sn, c, g, w, constant); });
    }
}
} // namespace

void BandKernel::glide (const BandSettings& target, pair* data, int n) noexcept
{
    BiquadState s = state;
    int i = 0;

    // While gliding, every frame moves the design a step towards the target and redesigns; a
    // settled band asks once and runs the plain biquad.
    if (isGliding (target))
    {
        const int type = (int) target.type;
        // The glided frequency comes to rest within a few dozen frames of a gain or width
        // glide; its sine and cosine are kept while it stands still.
        double sinW0 = trigSin, cosW0 = trigCos, lastW0 = trigW0;
        GlideFrames f;
        // in locals for the block: the target might share memory with the band, as far as the
        // compiler knows, and would be read again every frame
        const double tW0 = target.w0, tA = target.a, tQ = target.width;
        double w0 = glideW0, a = glideA, q = glideQ;
        auto gliding = [&] {
            return std::abs (w0 - tW0) > glideTolerance || std::abs (a - tA) > glideTolerance || std::abs (q - tQ) > glideTolerance;
        };

        while (i < n && gliding())
        {
            // Once w0 and the width stand where their steps give them back, they never move again
            // on the way to this target: while the gain goes on gliding, only A is designed anew.
            if (stepTowards (tW0, w0, k, oneMinusK) == w0 && stepTowards (tQ, q, k, oneMinusK) == q)
            {
                if (! (w0 == lastW0))
                {
                    lastW0 = w0;
                    sinW0 = std::sin (w0);
                    cosW0 = std::cos (w0);
                }
                const bool othersGliding = std::abs (w0 - tW0) > glideTolerance || std::abs (q - tQ) > glideTolerance;
                i += glideGain (type, sinW0, cosW0, q, tA, a, othersGliding, k, oneMinusK, s, data + i, n - i);
                break;
            }

            // the steps of a stretch of frames, ending where the glide arrives
            int m = 0;
            for (; m < glideChunk && i + m < n && gliding(); ++m)
            {
                w0 = tW0 * k + w0 * oneMinusK;
                a = tA * k + a * oneMinusK;
                q = tQ * k + q * oneMinusK;
                if (! (w0 == lastW0))
                {
                    lastW0 = w0;
                    sinW0 = std::sin (w0);
                    cosW0 = std::cos (w0);
                }
                f.sinW0[m] = sinW0;
                f.cosW0[m] = cosW0;
                f.a[m] = a;
                f.q[m] = q;
            }

            if (m % 2 != 0)
            {
                f.sinW0[m] = sinW0;
                f.cosW0[m] = cosW0;
                f.a[m] = a;
                f.q[m] = q;
            }
            filterFrames (type, f, s, data + i, m);

            i += m;
        }

        glideW0 = w0;
        glideA = a;
        glideQ = q;
        trigW0 = lastW0;
        trigSin = sinW0;
        trigCos = cosW0;
    }

    if (i < n)
    {
        glideW0 = target.w0;
        glideA = target.a;
        glideQ = target.width;
        s.process<true> (BiquadPairCoefficients (target.coefficients), data + i, n - i);
    }

    s.resetIfNotFinite();
    state = s;
}

bool BandKernel::runsAsBiquad (const BandSettings& settings, const SmoothedButterworth* slope) const noexcept
{
    return slope == nullptr && settings.channel == bandchannel::all && ! isGliding (settings);
}

CascadeStage BandKernel::settledStage (const BandSettings& settings, int n) noexcept
{
    if (n > 0)
    {
        glideW0 = settings.w0;
        glideA = settings.a;
        glideQ = settings.width;
    }
    return { &settings.coefficients, &state };
}

void BandKernel::filter (const BandSettings& settings, SmoothedButterworth* slope, const pair* in, pair* out, int n) noexcept
{
    const int m = (int) settings.channel;
    auto run = [&] {
        if (slope != nullptr)
            slope->process (out, n);
        else
            glide (settings, out, n);
    };

    // "all" needs no encoding: the frames are filtered where they are.
    if (m == bandchannel::all)
    {
        if (in != out)
            std::copy (in, in + n, out);
        run();
        return;
    }

    for (int i = 0; i < n; ++i)
        out[i] = bandchannel::encode (in[i], m);

    run();

    for (int i = 0; i < n; ++i)
        out[i] = bandchannel::decode (bandchannel::encode (in[i], m), out[i], m);
}

double BandKernel::blend (const BandSettings& settings, pair* io, const pair* filtered, const pair* envelope,
                          int n, double h) noexcept
{
    const double r = settings.ratio;
    const float g = settings.reachDb();
    const pair rangeGain = splat (std::pow (10.0, settings.rangeDb / 20.0));
    auto mix = [&] (int i, pair hp) noexcept {
        const pair y = r > 0 ? hp * filtered[i] + (pairs::one - hp) * io[i] : hp * io[i] + (pairs::one - hp) * filtered[i];
        io[i] = y * rangeGain;
    };

    int i = 0;
    const double reach = std::abs ((double) g);

    // The gains of two frames at once, as dynamicGain gives them one by one: lane 0 the first.
    if (std::isfinite (r) && std::isfinite (reach) && reach != 0 && r != 0)
    {
        const pair slope = splat (std::abs (r)), top = splat (reach), zero = _mm_setzero_pd();
        for (; i + 1 < n; i += 2)
        {
            const pair e = _mm_unpacklo_pd (envelope[i], envelope[i + 1]);
            const pair d = e - e;
            const pair gains = _mm_div_pd (_mm_max_pd (_mm_min_pd (top, e * slope), zero), top);
            const pair hs = _mm_and_pd (gains, _mm_cmpord_pd (d, d)); // a non-finite envelope gives 0
            mix (i, _mm_unpacklo_pd (hs, hs));
            mix (i + 1, _mm_unpackhi_pd (hs, hs));
            h = hs[1];
        }
    }

    for (; i < n; ++i)
    {
        h = LevelDetector::dynamicGain (envelope[i][0], r, g);
        mix (i, splat (h));
    }
    return h;
}

namespace
{
// Frames worked at a time, in three passes over a stretch that stays in the first-level cache:
// the biquads, the levels, then the smoothing and the blend. Each pass is one short recursion
// or none, so the processor overlaps its frames; one loop doing all of it waits on each in turn.
constexpr int dynamicChunk = 32;

template <bool withDetectorBand>
double processDynamicFrames (BiquadState& band, const BiquadPairCoefficients& cb, BiquadState& side,
                             const BiquadPairCoefficients& cs, LevelDetector& detector,
                             const BandSettings& settings, pair* io, int n, double h) noexcept
{
    LevelDetector::Follower follower (detector, settings.thresholdDb, settings.attack, settings.release);
    const double r = settings.ratio;
    const float g = settings.reachDb();
    const double reach = std::abs ((double) g);
    const bool reaches = std::isfinite (r) && std::isfinite (reach) && reach != 0 && r != 0;
    const bool filterMore = r > 0;
    const pair rangeGain = splat (std::pow (10.0, settings.rangeDb / 20.0));
    const pair slope = splat (std::abs (r)), top = splat (reach);

    auto mix = [&] (pair dry, pair wet, pair hp) noexcept {
        const pair y = filterMore ? hp * wet + (pairs::one - hp) * dry : hp * dry + (pairs::one - hp) * wet;
        return y * rangeGain;
    };

    alignas (16) pair wet[dynamicChunk];
    alignas (16) pair sideChain[withDetectorBand ? dynamicChunk : 1];
    alignas (16) double over[dynamicChunk];

    BiquadState b = band, d = side;

    for (int start = 0; start < n; start += dynamicChunk)
    {
        const int m = std::min (dynamicChunk, n - start);
        pair* x = io + start;

        // the two recursions are independent: each fills the other's wait
        for (int j = 0; j < m; ++j)
        {
            wet[j] = b.step (cb, pairs::finiteOrZero (x[j]));
            if (withDetectorBand)
                sideChain[j] = d.step (cs, pairs::finiteOrZero (x[j]));
        }

        const pair* sc = withDetectorBand ? sideChain : x;
        int j = 0;
        for (; j + 1 < m; j += 2)
            _mm_store_pd (over + j, follower.overOf (sc[j], sc[j + 1]));
        if (j < m)
            over[j] = follower.overOf (sc[j]);

        for (j = 0; j + 1 < m; j += 2)
        {
            const pair e0 = follower.followInLane (_mm_load_sd (over + j));
            const pair e1 = follower.followInLane (_mm_load_sd (over + j + 1));

            // as blend makes them: a non-finite envelope gives 0
            const pair e = _mm_unpacklo_pd (e0, e1);
            const pair z = e - e;
            const pair gains = _mm_div_pd (_mm_max_pd (_mm_min_pd (top, e * slope), _mm_setzero_pd()), top);
            const pair hs = reaches ? _mm_and_pd (gains, _mm_cmpord_pd (z, z)) : _mm_setzero_pd();

            x[j] = mix (x[j], wet[j], _mm_unpacklo_pd (hs, hs));
            x[j + 1] = mix (x[j + 1], wet[j + 1], _mm_unpackhi_pd (hs, hs));
            h = hs[1];
        }

        // only the block's last stretch can be odd
        if (j < m)
        {
            h = LevelDetector::dynamicGain (follower.follow (over[j]), r, g);
            x[j] = mix (x[j], wet[j], splat (h));
        }
    }

    b.resetIfNotFinite();
    band = b;
    if (withDetectorBand)
    {
        d.resetIfNotFinite();
        side = d;
    }
    detector.keep (follower);
    return h;
}
} // namespace

double BandKernel::processDynamic (BandKernel& band, const BandSettings& settings, BandKernel* detectorBand,
                                   const BandSettings* detectorSettings, LevelDetector& detector, pair* io, int n,
                                   double lastGain) noexcept
{
    if (n <= 0)
        return lastGain;

    // settled: the glide stands exactly at the target from here on
    auto settle = [] (BandKernel& k, const BandSettings& s) noexcept {
        k.glideW0 = s.w0;
        k.glideA = s.a;
        k.glideQ = s.width;
        return BiquadPairCoefficients (s.coefficients);
    };

    const BiquadPairCoefficients cb = settle (band, settings);
    if (detectorBand != nullptr && detectorSettings != nullptr)
    {
        const BiquadPairCoefficients cs = settle (*detectorBand, *detectorSettings);
        return processDynamicFrames<true> (band.state, cb, detectorBand->state, cs, detector, settings, io, n, lastGain);
    }

    BiquadState unused;
    return processDynamicFrames<false> (band.state, cb, unused, cb, detector, settings, io, n, lastGain);
}
} // namespace pallvenor
