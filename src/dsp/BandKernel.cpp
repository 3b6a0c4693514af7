#include "dsp/BandKernel.h"

#include "dsp/BandChannel.h"
#include "dsp/SmoothedButterworth.h"

#include <algorithm>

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
        double sinW0 = 0.0, cosW0 = 1.0, trigW0 = std::nan ("");
        GlideFrames f;
        // in locals for the block: the target might share memory with the band, as far as the
        // compiler knows, and would be read again every frame
        const double tW0 = target.w0, tA = target.a, tQ = target.width;
        double w0 = glideW0, a = glideA, q = glideQ;
        auto gliding = [&] { return std::abs (w0 - tW0) > 1.0e-8 || std::abs (a - tA) > 1.0e-8 || std::abs (q - tQ) > 1.0e-8; };

        while (i < n && gliding())
        {
            // the steps of a stretch of frames, ending where the glide arrives
            int m = 0;
            for (; m < glideChunk && i + m < n && gliding(); ++m)
            {
                w0 = tW0 * k + w0 * oneMinusK;
                a = tA * k + a * oneMinusK;
                q = tQ * k + q * oneMinusK;
                if (! (w0 == trigW0))
                {
                    trigW0 = w0;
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
} // namespace pallvenor
