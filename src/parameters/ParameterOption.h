#pragma once

#include "object/Object.h"

namespace pallvenor
{
class Parameter;
class ParameterOption;

/** Takes over the choice of an option: answering true means the parameter's value is not set. */
class ParameterOptionHandler
{
public:
    virtual ~ParameterOptionHandler() = default;
    virtual bool handleOption (Parameter* parameter, ParameterOption* option) = 0;
};

/** A named value of a parameter, owned by the parameter. */
class ParameterOption : public SimpleNamableObject
{
public:
    ParameterOption (const juce::String& optionName, double optionValue, const juce::String& optionIcon)
        : SimpleNamableObject (optionName), iconName (optionIcon), value (optionValue) {}

    ParameterOption (const juce::String& optionName, double optionValue)
        : ParameterOption (optionName, optionValue, {}) {}

    juce::String iconName;
    double value;
    /** An option whose tag equals the parameter's current option tag is current even when the value differs. */
    const void* tag = nullptr;
    ParameterOptionHandler* handler = nullptr;
};
} // namespace pallvenor
