#pragma once

#include "parameters/ParameterKinds.h"

#include <vector>

namespace pallvenor
{
/** The coefficients of the one-pole smoothing a modulation connection applies: k = 44100 / sample
    rate x speed and keep = 1 - k. Speed 0 gives keep exactly 1, which reads the source unsmoothed. */
class DeZipper : public ParamaterRecalculator
{
public:
    DeZipper();
    ~DeZipper() override;

    void recalculate (Parameter*) override;
    /** Rates that are not positive and finite are ignored. */
    void setSampleRate (double newRate);
    /** Sets k and keep for speed s without changing the "speed" parameter. */
    void setSpeed (double s);

    PercentageParameter& getSpeedParameter() noexcept { return speed; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getK() const noexcept { return k; }
    double getKeep() const noexcept { return keep; }

    // State of the smoothing code that uses these coefficients.
    double state = 0.0;
    int counter = 1000;
    std::vector<double> block;

private:
    void update (double s);

    PercentageParameter speed { "speed", 0.0, 0.0, 1.0 };
    double sampleRate = 44100.0;
    double k = 0.0, keep = 1.0;
};
} // namespace pallvenor
