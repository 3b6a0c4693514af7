#pragma once

#include "JuceHeader.h"

#include <cmath>

namespace pallvenor::pixels
{
/** Far past any screen, small enough that sums of a few stay inside an int. */
constexpr double farOut = 1.0e7;

/** A pixel coordinate from a computed one: damaged positions never overflow, NaN gives 0. */
inline int rounded (double x) noexcept
{
    return std::isfinite (x) ? juce::roundToInt (juce::jlimit (-farOut, farOut, x)) : 0;
}

inline int truncated (double x) noexcept
{
    return std::isfinite (x) ? (int) juce::jlimit (-farOut, farOut, x) : 0;
}

/** Whole pixels the mouse moved since the press, along x or y. */
inline int draggedX (const juce::MouseEvent& e) noexcept { return rounded ((double) e.position.x - e.mouseDownPosition.x); }
inline int draggedY (const juce::MouseEvent& e) noexcept { return rounded ((double) e.position.y - e.mouseDownPosition.y); }

/** Whether the mouse moved since the press, by a distance that rounds to a whole pixel. */
inline bool moved (const juce::MouseEvent& e) noexcept
{
    return rounded (e.position.getDistanceFrom (e.mouseDownPosition)) != 0;
}
} // namespace pallvenor::pixels
