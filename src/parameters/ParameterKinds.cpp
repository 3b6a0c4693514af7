/*
 * Adapts SimpleParameter to particular units: constructors fix range, default and options, getText
 * and parseText convert between value and text, and two valueChanged overrides replace the float
 * copy with a derived number. The text methods read the parameter passed in, not this object, so
 * one kind can convert for another parameter. Text that cannot be read gives back the current
 * value.
 */
#include "parameters/ParameterKinds.h"

#include "parameters/ParameterText.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace pallvenor
{

//==============================================================================
OnOffParameter::OnOffParameter (const juce::String& parameterName, bool defaultOn)
    : SimpleParameter (parameterName, 0.0, 1.0, defaultOn ? 1.0 : 0.0)
{
    addOption (new ParameterOption ("off", 0.0));
    addOption (new ParameterOption ("on", 1.0));
}

//==============================================================================
SteppedParameter::SteppedParameter (const juce::String& parameterName, int count, bool roman)
    : SimpleParameter (parameterName, 1.0, (double) juce::jmax (1, count), 1.0)
{
    setInteger();

    // The count is held to at least 1 here as in the range above, so a count of 0 still yields one
    // option with value 1.
    for (int i = 1; i <= juce::jmax (1, count); ++i)
        addOption (new ParameterOption (roman ? parametertext::toRoman (i) : juce::String (i), (double) i));
}

juce::String SteppedParameter::getText (Parameter& parameter)
{
    // A value restored without range limiting may be anything; its numeral must stay small.
    const double v = juce::jlimit (0.0, juce::jmax (1.0, parameter.getMaximum()), parameter.getValue());
    return parametertext::toRoman ((int) v);
}

double SteppedParameter::parseText (Parameter& parameter, const juce::String& text)
{
    if (text.trim().isEmpty())
        return parameter.getValue();

    // Numerals are tried first and the exception only means "not a numeral", so "XII" gives 12
    // while "7.9" falls through to the number reader and is cut to 7.
    try
    {
        return (double) parametertext::fromRoman (text.trim());
    }
    catch (const std::invalid_argument&)
    {
    }

    if (const auto v = parametertext::readNumber (text))
        return std::trunc (*v);

    return parameter.getValue();
}

//==============================================================================
DBParameter::DBParameter (const juce::String& parameterName, double minimumDb, double maximumDb, double defaultDb)
    : SimpleParameter (parameterName, minimumDb, maximumDb, defaultDb)
{
    additive = false;
    offsetIsAdded = false;
    setIconName ("volume");
    // During the base constructor this class's override was not yet active, so linearGain still
    // holds 1.0. Running it now derives the gain from the default: -20 dB gives 0.1.
    valueChanged (getValue());
}

void DBParameter::valueChanged (double x)
{
    // The base call comes first because it writes the plain decibel value as float copy, which the
    // gain must then overwrite. The value is read back afterwards, so anything the base stored
    // anew counts.
    SimpleParameter::valueChanged (x);

    const double gain = std::pow (10.0, getValue() / 20.0);
    linearGain.store (gain, std::memory_order_relaxed);

    // A level restored far outside the range must not turn into an infinite float gain.
    setFloatValue ((float) juce::jmin (gain, (double) FLT_MAX));
}

juce::String DBParameter::getText (Parameter& parameter)
{
    return parametertext::formatFixed (parameter.getValue(), 2) + "db";
}

//==============================================================================
PanParameter::PanParameter (const juce::String& parameterName)
    : SimpleParameter (parameterName, -1.0, 1.0, 0.0)
{
    // The range is 2 wide, so a depth of 2 can carry the position from one edge to the other.
    depthMinimum = -2.0f;
    depthMaximum = 2.0f;
    setIconName ("pan");
}

//==============================================================================
PercentageParameter::PercentageParameter (const juce::String& parameterName, double initialValue, double minValue, double maxValue)
    : SimpleParameter (parameterName, minValue, maxValue, initialValue)
{
    setStepSize (0, true, 10.0);
}

juce::String PercentageParameter::getText (Parameter& parameter)
{
    return parametertext::formatFixed (parameter.getValue() * 100.0, 2) + "%";
}

double PercentageParameter::parseText (Parameter& parameter, const juce::String& text)
{
    // The percent sign is optional: "45%" and "45" both give 0.45. The result is not held to the
    // range here.
    if (const auto v = parametertext::readNumber (text.removeCharacters ("%")))
        return *v / 100.0;

    return parameter.getValue();
}

//==============================================================================
RatioParameter::RatioParameter (const juce::String& parameterName, double initialValue)
    : SimpleParameter (parameterName, 0.0, 1.0, initialValue)
{
    setStepSize (0, true, 10.0);
}

juce::String RatioParameter::getText (Parameter& parameter)
{
    const double v = parameter.getValue();

    // Exactly 1 would divide by zero below; 0.75 reads as "4.00:1".
    if (v == 1.0)
        return "inf:1";

    return parametertext::formatFixed (1.0 / (1.0 - v), 2) + ":1";
}

double RatioParameter::parseText (Parameter& parameter, const juce::String& text)
{
    // Only the part before the colon counts, and the colon may be missing: "4:1" and "4" both give
    // 0.75.
    const auto a = parametertext::readNumber (text.upToFirstOccurrenceOf (":", false, false));

    if (! a)
        return parameter.getValue();

    // 1 - 1/0 is minus infinity, which the range turns into its minimum.
    if (*a == 0.0)
        return parameter.getMinimum();

    return 1.0 - 1.0 / *a;
}

//==============================================================================
ExponentialParameter::ExponentialParameter (const juce::String& parameterName, double minValue, double maxValue,
                                            double initialValue)
    : SimpleParameter (parameterName, minValue, maxValue, initialValue)
{
    // The base constructor set the value before this class's valueChanged existed.
    valueChanged (getValue());
}

void ExponentialParameter::valueChanged (double x)
{
    SimpleParameter::valueChanged (x);
    const float v = (float) getValue();
    // Squaring drops the sign, so 0.5 and -0.5 both give 0.25; getValue() still answers the
    // unsquared value.
    setFloatValue (v * v);
}

//==============================================================================
TargetChannelParameter::TargetChannelParameter()
    : SimpleParameter ("chan", 0.0, 4.0, 0.0)
{
    const char* const names[] = { "all", "left", "right", "mid", "side" };

    // The index is the option's value, so reordering the names would change which channel a stored
    // number selects.
    for (int i = 0; i < 5; ++i)
        addOption (new ParameterOption (names[i], (double) i, juce::String ("c_") + names[i]));

    setLongName ("channel");
}
} // namespace pallvenor
