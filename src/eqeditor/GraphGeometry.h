#pragma once

#include "JuceHeader.h"

#include <cmath>

namespace pallvenor
{
class FreqPane;

/** The pixel geometry every layer of a frequency graph shares (grid, curves, fills, handles,
    spectra): column x of a graph W pixels wide stands for the position x / (W - 1) on the
    logarithmic axis, so the first and the last column are the two ends of the axis and a value
    mapped to a pixel and back comes home. Rows map a level fraction -1..1 (bottom to top) to
    y = H (0.5 - fraction / 2).

    Every answer is finite, whatever the size (0 or 1 pixel) or the value (infinite, NaN), so no
    caller turns a NaN into an int. */
struct GraphGeometry
{
    GraphGeometry() = default;
    GraphGeometry (int w, int h) noexcept : width (juce::jmax (0, w)), height (juce::jmax (0, h)) {}
    explicit GraphGeometry (const juce::Component& c) noexcept : GraphGeometry (c.getWidth(), c.getHeight()) {}

    /** The largest magnitude a coordinate is given, far outside any screen. */
    static constexpr double coordinateLimit = 1.0e6;

    static double finiteOr (double v, double fallback) noexcept { return std::isfinite (v) ? v : fallback; }
    static double limitCoordinate (double v) noexcept
    {
        return juce::jlimit (-coordinateLimit, coordinateLimit, finiteOr (v, 0.0));
    }

    /** The number of columns between the first and the last; 0 below two columns. */
    double span() const noexcept { return width > 1 ? (double) (width - 1) : 0.0; }

    /** Position 0..1 on the axis of column x (not clamped); 0 for a graph under two columns wide. */
    double positionAtX (double x) const noexcept
    {
        return width > 1 ? finiteOr (x, 0.0) / span() : 0.0;
    }
    /** The column of a position (not clamped). */
    double xAtPosition (double position) const noexcept { return limitCoordinate (position * span()); }

    /** The level fraction -1..1 at row y (not clamped); 0 for an empty graph. */
    double fractionAtY (double y) const noexcept
    {
        return height > 0 ? (0.5 - finiteOr (y, 0.0) / height) * 2.0 : 0.0;
    }
    /** The row of a level fraction. */
    double yAtFraction (double fraction) const noexcept { return limitCoordinate (height * (0.5 - fraction * 0.5)); }

    /** The row of a level in dB on a scale of -range..+range dB; mid-height for a range of 0. */
    double yAtDb (double dB, double range) const noexcept
    {
        if (! (std::isfinite (range) && range != 0.0))
            return height * 0.5;
        return yAtFraction (finiteOr (dB, dB > 0 ? coordinateLimit : -coordinateLimit) / range);
    }

    /** The column of a frequency in Hz on the pane's axis. */
    double xAtFrequency (const FreqPane& pane, double hz) const;
    /** The frequency in Hz of a column. */
    double frequencyAtX (const FreqPane& pane, double x) const;

    int width = 0, height = 0;
};
} // namespace pallvenor
