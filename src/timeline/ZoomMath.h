#pragma once

#include <cmath>

namespace pallvenor::zoommath
{
/** The widest or tallest a zoomed content may become, in pixels: far beyond any useful zoom, and
    small enough that every coordinate is exact in a float and sums of two stay inside an int. */
constexpr int maxExtent = 1 << 24;

/** v limited to +-maxExtent; NaN becomes 0. */
inline double limited (double v) noexcept
{
    if (std::isnan (v))
        return 0.0;

    return v < -(double) maxExtent ? -(double) maxExtent : (v > (double) maxExtent ? (double) maxExtent : v);
}

/** Rounds half to even (the default floating-point mode) into an int that cannot overflow. */
inline int roundEven (double v) noexcept { return (int) std::nearbyint (limited (v)); }

/** Truncates toward zero into an int that cannot overflow. */
inline int trunc (double v) noexcept { return (int) limited (v); }

/** a / b, or fallback when the quotient would not be finite. */
inline double ratio (double a, double b, double fallback = 0.0) noexcept
{
    if (b == 0.0)
        return fallback;

    const double q = a / b;
    return std::isfinite (q) ? q : fallback;
}
} // namespace pallvenor::zoommath
