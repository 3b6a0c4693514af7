#pragma once

namespace pallvenor
{
/** Band types by their stored value. */
namespace bandtype
{
enum : int
{
    peak = 0,
    lowShelf = 1,
    highShelf = 2,
    bandPass = 3,
    lowPass = 4,
    highPass = 5,
    notch = 6,
    gain = 7,
    highPass18dB = 8,
    highPass6dB = 9,
    lowPass6dB = 10,

    first = peak,
    last = lowPass6dB
};

/** Types 8 to 10 are filtered by Butterworth designs rather than by one biquad. */
constexpr bool usesButterworth (int type) noexcept { return type >= highPass18dB && type <= lowPass6dB; }
constexpr bool isShelf (int type) noexcept         { return type == lowShelf || type == highShelf; }
} // namespace bandtype

/** Five biquad coefficients already divided by a0, and 1/a0 itself. */
struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double inverseA0 = 1.0;

    bool isFinite() const noexcept;
};

namespace biquad
{
/** Design frequencies stay strictly below Nyquist: at w0 >= pi the sine turns negative and the
    poles leave the unit circle. The top is 0.49 of the rate, the bottom 1e-6 of it. */
constexpr double maxFrequencyRatio = 0.49;
constexpr double minFrequencyRatio = 1.0e-6;
/** The range of Q (or shelf slope) the design accepts; a zero, negative or non-finite Q from a hook
    is taken as the nearest end, so no division by zero reaches the coefficients. */
constexpr double minQ = 1.0e-5;
constexpr double maxQ = 1.0e6;

/** Frequency in Hz kept inside [minFrequencyRatio, maxFrequencyRatio] times the rate. */
double clampFrequency (double hz, double sampleRate) noexcept;
/** Q kept inside [minQ, maxQ]; NaN becomes 1. */
double sanitiseQ (double q) noexcept;

/** The shelf slope as the band maps it: up to 1 unchanged, above 1 compressed to 1 + 0.1 sqrt(S / 100). */
double mapShelfSlope (double s) noexcept;
/** The steepest shelf: a slope beyond what the gain allows is held at this shelf Q. */
constexpr double maxShelfQ = 100.0;
/** sqrt((A^2 + 1) / S - (A - 1)^2), the radicand held at or above A / maxShelfQ^2 so that a
    slope steeper than the gain allows stays a stable shelf; S is the already mapped slope. */
double shelfTerm (double a, double s) noexcept;

/** Coefficients of a band of types 0 to 7 from w0, A and the width term (Q, or for the shelves
    the shelf term). Other types answer unity. Used by the coefficient object and by per-frame
    gliding, so both produce the same numbers from the same values. */
BiquadCoefficients design (int type, double w0, double a, double width) noexcept;
/** The same design from sin w0 and cos w0, for a caller that keeps them while w0 stands still. */
BiquadCoefficients designFromSinCos (int type, double sinW0, double cosW0, double a, double width) noexcept;

/** The five coefficients and 1/a0 in any number type that has the four operations: double,
    or two designs side by side in one SSE2 pair. */
template <typename T>
struct DesignTerms
{
    T b0, b1, b2, a1, a2, inverseA0;
};

/** The terms of a peak that depend on w0 and the width alone: made once while only A moves. */
template <typename T>
struct PeakTerms
{
    T sn, c, width, alpha;
};

template <typename T, typename Constant>
inline PeakTerms<T> peakTerms (T sn, T c, T width, Constant constant) noexcept
{
    return { sn, c, width, sn / (constant (2.0) * width) };
}

/** The peak's coefficients before the division by a0, which goes to a0. */
template <typename T, typename Constant>
inline DesignTerms<T> peakDesign (const PeakTerms<T>& p, T a, T& a0, Constant constant) noexcept
{
    const T one = constant (1.0), two = constant (2.0);
    const T alphaOverA = p.sn / (two * a * p.width);
    DesignTerms<T> r;
    r.b0 = one + p.alpha * a;
    r.b1 = -two * p.c;
    r.b2 = one - p.alpha * a;
    r.a1 = -two * p.c;
    r.a2 = one - alphaOverA;
    r.inverseA0 = one;
    a0 = one + alphaOverA;
    return r;
}

/** Coefficients divided by a0. */
template <typename T, typename Constant>
inline DesignTerms<T> normalised (DesignTerms<T> r, T a0, Constant constant) noexcept
{
    const T inv = constant (1.0) / a0;
    r.inverseA0 = inv;
    r.b0 = r.b0 * inv;
    r.b1 = r.b1 * inv;
    r.b2 = r.b2 * inv;
    r.a1 = r.a1 * inv;
    r.a2 = r.a2 * inv;
    return r;
}

/** The design itself, written once for every number type: a design of two frames at once in a
    pair gives each frame exactly the numbers the scalar design does. constant makes a T of a
    double. */
template <typename T, typename Constant>
inline DesignTerms<T> designTerms (int type, T sn, T c, T a, T width, Constant constant) noexcept
{
    const T one = constant (1.0), two = constant (2.0), zero = constant (0.0);
    DesignTerms<T> r { one, zero, zero, zero, zero, one };
    T a0 = one;

    switch (type)
    {
        case bandtype::peak:
            r = peakDesign (peakTerms (sn, c, width, constant), a, a0, constant);
            break;
        case bandtype::lowShelf:
        {
            const T s = sn * width;
            a0 = (a + one) + (a - one) * c + s;
            r.b0 = a * ((a + one) - (a - one) * c + s);
            r.b1 = two * a * ((a - one) - (a + one) * c);
            r.b2 = a * ((a + one) - (a - one) * c - s);
            r.a1 = -two * ((a - one) + (a + one) * c);
            r.a2 = (a + one) + (a - one) * c - s;
            break;
        }
        case bandtype::highShelf:
        {
            const T s = sn * width;
            a0 = (a + one) - (a - one) * c + s;
            r.b0 = a * ((a + one) + (a - one) * c + s);
            r.b1 = -two * a * ((a - one) + (a + one) * c);
            r.b2 = a * ((a + one) + (a - one) * c - s);
            r.a1 = two * ((a - one) - (a + one) * c);
            r.a2 = (a + one) - (a - one) * c - s;
            break;
        }
        case bandtype::bandPass:
        {
            const T alpha = sn / (two * width);
            a0 = one + alpha;
            r.b0 = alpha;
            r.b1 = zero;
            r.b2 = -alpha;
            r.a1 = -two * c;
            r.a2 = one - alpha;
            break;
        }
        case bandtype::lowPass:
        {
            const T alpha = sn / (two * width);
            a0 = one + alpha;
            r.b0 = (one - c) / two;
            r.b1 = one - c;
            r.b2 = (one - c) / two;
            r.a1 = -two * c;
            r.a2 = one - alpha;
            break;
        }
        case bandtype::highPass:
        {
            const T alpha = sn / (two * width);
            a0 = one + alpha;
            r.b0 = (one + c) / two;
            r.b1 = -(one + c);
            r.b2 = (one + c) / two;
            r.a1 = -two * c;
            r.a2 = one - alpha;
            break;
        }
        case bandtype::notch:
        {
            const T alpha = sn / (two * width);
            a0 = one + alpha;
            r.b0 = one;
            r.b1 = -two * c;
            r.b2 = one;
            r.a1 = -two * c;
            r.a2 = one - alpha;
            break;
        }
        case bandtype::gain:
            r.b0 = a;
            r.inverseA0 = zero;
            return r;

        default:
            return r;
    }

    return normalised (r, a0, constant);
}

/** |H(e^jw)| of the stored coefficients at w = 2 pi f / rate. */
double magnitude (const BiquadCoefficients& c, double w) noexcept;
} // namespace biquad

/** A magnitude in decibels: -1000 below 9e-51 (and for NaN), else 20 log10 m. */
double magnitudeToDb (double magnitude) noexcept;
} // namespace pallvenor
