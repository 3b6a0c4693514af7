#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
class Parameter;

/** A finished user gesture, in normalised values. Its first perform changes nothing: the gesture
    has already set the value. */
class ParameterChangeHistoryItem : public juce::UndoableAction
{
public:
    ParameterChangeHistoryItem (Parameter* parameter, double normalisedEnd);

    bool perform() override;
    bool undo() override;

private:
    juce::WeakReference<Parameter> target;
    double start, end;
    bool skipFirstPerform = true;
};

/** A programmatic change (an XML restore, say), in plain units. */
class UndoableParameterChange : public juce::UndoableAction
{
public:
    UndoableParameterChange (Parameter* parameter, double newValue);

    bool perform() override;
    bool undo() override;

private:
    juce::WeakReference<Parameter> target;
    double oldValue, newValue;
};
} // namespace pallvenor
