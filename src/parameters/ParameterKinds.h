#pragma once

#include "parameters/SimpleParameter.h"

#include <atomic>

namespace pallvenor
{
/** A switch: options "off" = 0 and "on" = 1. */
class OnOffParameter : public SimpleParameter
{
public:
    OnOffParameter (const juce::String& parameterName, bool defaultOn);
};

/** Integer steps 1..n, one option per step, named by Roman numerals or decimal numbers. */
class SteppedParameter : public SimpleParameter
{
public:
    SteppedParameter (const juce::String& parameterName, int count, bool roman);

    /** The value truncated to an integer, as a Roman numeral. */
    juce::String getText (Parameter& parameter) override;
    /** A Roman numeral, else an integer; the current value when the text is neither. */
    double parseText (Parameter& parameter, const juce::String& text) override;
};

/** A level in decibels. Its audio-side copy is the linear gain; modulation multiplies it. */
class DBParameter : public SimpleParameter
{
public:
    DBParameter (const juce::String& parameterName, double minimumDb, double maximumDb, double defaultDb);

    void valueChanged (double newValue) override;
    juce::String getText (Parameter& parameter) override;

    /** 10^(dB / 20), for the audio code. */
    double getLinearGain() const noexcept { return linearGain.load (std::memory_order_relaxed); }

private:
    std::atomic<double> linearGain { 1.0 };
};

/** Stereo position -1..1; its modulation depth spans -2..2. */
class PanParameter : public SimpleParameter
{
public:
    explicit PanParameter (const juce::String& parameterName);
};

/** A fraction shown in percent. */
class PercentageParameter : public SimpleParameter
{
public:
    PercentageParameter (const juce::String& parameterName, double initialValue, double minValue, double maxValue);

    juce::String getText (Parameter& parameter) override;
    double parseText (Parameter& parameter, const juce::String& text) override;
};

/** A compression ratio: the value v in 0..1 reads as 1 / (1 - v) ":1". */
class RatioParameter : public SimpleParameter
{
public:
    RatioParameter (const juce::String& parameterName, double initialValue);

    juce::String getText (Parameter& parameter) override;
    double parseText (Parameter& parameter, const juce::String& text) override;
};

/** Its audio-side copy is the square of the value. */
class ExponentialParameter : public SimpleParameter
{
public:
    ExponentialParameter (const juce::String& parameterName, double minValue, double maxValue, double initialValue);

    void valueChanged (double newValue) override;
};

/** Which channels something acts on: all, left, right, mid or side. */
class TargetChannelParameter : public SimpleParameter
{
public:
    TargetChannelParameter();
};
} // namespace pallvenor
