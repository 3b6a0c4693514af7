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
    const auto t = designTerms (type, sn, c, a, width, [] (double v) { return v; });
    BiquadCoefficients r;
    r.b0 = t.b0;
    r.b1 = t.b1;
    r.b2 = t.b2;
    r.a1 = t.a1;
    r.a2 = t.a2;
    r.inverseA0 = t.inverseA0;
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
