#include "dsp/BiquadDesign.h"

#include <algorithm>
#include <cmath>

namespace pallvenor
{
bool BiquadCoefficients::isFinite() const noexcept
{
    return std::isfinite (b0) && std::isfinite (b1) && std::isfinite (b2)
        && std::isfinite (a1) && std::isfinite (a2) && std::isfinite (inverseA0);
}

namespace biquad
{
double clampFrequency (double hz, double sampleRate) noexcept
{
    const double lo = minFrequencyRatio * sampleRate;
    const double hi = maxFrequencyRatio * sampleRate;
    if (std::isnan (hz))
        return hi;
    return std::clamp (hz, lo, hi);
}

double sanitiseQ (double q) noexcept
{
    if (std::isnan (q))
        return 1.0;
    return std::clamp (q, minQ, maxQ);
}

double mapShelfSlope (double s) noexcept
{
    return s > 1.0 ? 1.0 + 0.1 * std::sqrt (s / 100.0) : s;
}

double shelfTerm (double a, double s) noexcept
{
    // At a radicand of 0 the poles sit on the unit circle and the shelf rings for ever; the floor
    // is the term of a shelf Q of maxShelfQ (the term is sqrt(A) / Q).
    const double radicand = (a * a + 1.0) / s - (a - 1.0) * (a - 1.0);
    return std::sqrt (std::max (a / (maxShelfQ * maxShelfQ), radicand));
}

BiquadCoefficients design (int type, double w0, double a, double width) noexcept
{
    return designFromSinCos (type, std::sin (w0), std::cos (w0), a, width);
}

BiquadCoefficients designFromSinCos (int type, double sn, double c, double a, double width) noexcept
{
    BiquadCoefficients r;
    double a0 = 1.0;

    switch (type)
    {
        case bandtype::peak:
        {
            const double alpha = sn / (2.0 * width);
            const double alphaOverA = sn / (2.0 * a * width);
            a0 = 1.0 + alphaOverA;
            r.b0 = 1.0 + alpha * a;
            r.b1 = -2.0 * c;
            r.b2 = 1.0 - alpha * a;
            r.a1 = -2.0 * c;
            r.a2 = 1.0 - alphaOverA;
            break;
        }
        case bandtype::lowShelf:
        {
            const double s = sn * width;
            a0 = (a + 1.0) + (a - 1.0) * c + s;
            r.b0 = a * ((a + 1.0) - (a - 1.0) * c + s);
            r.b1 = 2.0 * a * ((a - 1.0) - (a + 1.0) * c);
            r.b2 = a * ((a + 1.0) - (a - 1.0) * c - s);
            r.a1 = -2.0 * ((a - 1.0) + (a + 1.0) * c);
            r.a2 = (a + 1.0) + (a - 1.0) * c - s;
            break;
        }
        case bandtype::highShelf:
        {
            const double s = sn * width;
            a0 = (a + 1.0) - (a - 1.0) * c + s;
            r.b0 = a * ((a + 1.0) + (a - 1.0) * c + s);
            r.b1 = -2.0 * a * ((a - 1.0) + (a + 1.0) * c);
            r.b2 = a * ((a + 1.0) + (a - 1.0) * c - s);
            r.a1 = 2.0 * ((a - 1.0) - (a + 1.0) * c);
            r.a2 = (a + 1.0) - (a - 1.0) * c - s;
            break;
        }
        case bandtype::bandPass:
        {
            const double alpha = sn / (2.0 * width);
            a0 = 1.0 + alpha;
            r.b0 = alpha;
            r.b1 = 0.0;
            r.b2 = -alpha;
            r.a1 = -2.0 * c;
            r.a2 = 1.0 - alpha;
            break;
        }
        case bandtype::lowPass:
        {
            const double alpha = sn / (2.0 * width);
            a0 = 1.0 + alpha;
            r.b0 = (1.0 - c) / 2.0;
            r.b1 = 1.0 - c;
            r.b2 = (1.0 - c) / 2.0;
            r.a1 = -2.0 * c;
            r.a2 = 1.0 - alpha;
            break;
        }
        case bandtype::highPass:
        {
            const double alpha = sn / (2.0 * width);
            a0 = 1.0 + alpha;
            r.b0 = (1.0 + c) / 2.0;
            r.b1 = -(1.0 + c);
            r.b2 = (1.0 + c) / 2.0;
            r.a1 = -2.0 * c;
            r.a2 = 1.0 - alpha;
            break;
        }
        case bandtype::notch:
        {
            const double alpha = sn / (2.0 * width);
            a0 = 1.0 + alpha;
            r.b0 = 1.0;
            r.b1 = -2.0 * c;
            r.b2 = 1.0;
            r.a1 = -2.0 * c;
            r.a2 = 1.0 - alpha;
            break;
        }
        case bandtype::gain:
            r.b0 = a;
            r.inverseA0 = 0.0;
            return r;

        default:
            return r;
    }

    const double inv = 1.0 / a0;
    r.inverseA0 = inv;
    r.b0 *= inv;
    r.b1 *= inv;
    r.b2 *= inv;
    r.a1 *= inv;
    r.a2 *= inv;
    return r;
}

double magnitude (const BiquadCoefficients& c, double w) noexcept
{
    // Evaluated as |B(e^jw)| / |A(e^jw)| rather than from the expanded squares, which lose all
    // precision next to a zero (a notch's centre).
    const double c1 = std::cos (w), s1 = std::sin (w);
    const double c2 = std::cos (2.0 * w), s2 = std::sin (2.0 * w);
    const double nr = c.b0 + c.b1 * c1 + c.b2 * c2;
    const double ni = c.b1 * s1 + c.b2 * s2;
    const double dr = 1.0 + c.a1 * c1 + c.a2 * c2;
    const double di = c.a1 * s1 + c.a2 * s2;
    return std::hypot (nr, ni) / std::hypot (dr, di);
}
} // namespace biquad

double magnitudeToDb (double magnitude) noexcept
{
    return magnitude >= 9.0e-51 ? 20.0 * std::log10 (magnitude) : -1000.0;
}
} // namespace pallvenor
