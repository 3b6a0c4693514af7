#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
class Parameter;

/** Where the parameter editors plug in: a parameter makes its control and its property row
    through these, and the UI installs the makers at start. Without a maker nothing is made. */
struct ParameterEditors
{
    using ControlMaker = juce::Component* (*) (Parameter&);
    using RowMaker = juce::PropertyComponent* (*) (Parameter&);

    static void setControlMaker (ControlMaker maker) noexcept;
    static void setRowMaker (RowMaker maker) noexcept;

    /** A new control for the parameter (owned by the caller), or null. */
    static juce::Component* createControl (Parameter& parameter);
    /** A new property-panel row for the parameter (owned by the caller), or null. */
    static juce::PropertyComponent* createRow (Parameter& parameter);
};

/** One row per parameter (none for a null entry); the caller owns them until a panel takes them. */
juce::Array<juce::PropertyComponent*> makeParameterRows (const juce::Array<Parameter*>& parameters);
} // namespace pallvenor
