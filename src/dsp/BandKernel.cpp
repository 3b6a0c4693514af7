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
        for (; i < n && isGliding (target); ++i)
        {
            glideW0 = target.w0 * k + glideW0 * oneMinusK;
            glideA = target.a * k + glideA * oneMinusK;
            glideQ = target.width * k + glideQ * oneMinusK;
            if (! (glideW0 == trigW0))
            {
                trigW0 = glideW0;
                sinW0 = std::sin (glideW0);
                cosW0 = std::cos (glideW0);
            }
            const BiquadPairCoefficients c (biquad::designFromSinCos (type, sinW0, cosW0, glideA, glideQ));
            data[i] = s.step (c, pairs::finiteOrZero (data[i]));
        }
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

    for (int i = 0; i < n; ++i)
    {
        h = LevelDetector::dynamicGain (envelope[i][0], r, g);
        const pair hp = splat (h);
        const pair y = r > 0 ? hp * filtered[i] + (pairs::one - hp) * io[i] : hp * io[i] + (pairs::one - hp) * filtered[i];
        io[i] = y * rangeGain;
    }
    return h;
}
} // namespace pallvenor
