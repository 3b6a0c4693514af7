#include "parameters/DeZipper.h"

#include <cmath>

namespace pallvenor
{
DeZipper::DeZipper()
{
    speed.setIconName ("clock");
    speed.setRecalculator (this);
}

DeZipper::~DeZipper()
{
    speed.setRecalculator (nullptr);
}

void DeZipper::recalculate (Parameter*)
{
    update (speed.getValue());
}

void DeZipper::setSampleRate (double newRate)
{
    if (! (newRate > 0.0) || ! std::isfinite (newRate))
        return;

    sampleRate = newRate;
    update (speed.getValue());
}

void DeZipper::setSpeed (double s)
{
    update (s);
}

void DeZipper::update (double s)
{
    // Below 44100 Hz a high speed would give k above 1, and a smoother that overshoots and diverges.
    k = std::isfinite (s) ? juce::jlimit (0.0, 1.0, 44100.0 / sampleRate * s) : 0.0;
    keep = 1.0 - k;
}
} // namespace pallvenor
