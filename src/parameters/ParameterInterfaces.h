#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
class Parameter;

/** Told after every value change of a parameter it listens to. */
class ParameterListener
{
public:
    virtual ~ParameterListener() = default;
    virtual void parameterChanged (Parameter* parameter, juce::UndoManager* history) = 0;
    /** A user's gesture on the parameter (a drag, a typed edit) starts or ends. */
    virtual void parameterGestureChanged (Parameter*, bool /*starting*/) {}
};

/** Produces a parameter's value text; another object may take over a parameter's text. */
class ParameterTextConverter
{
public:
    virtual ~ParameterTextConverter() { masterReference.clear(); }

    /** The value with exactly two decimals. */
    virtual juce::String getText (Parameter& parameter);
    virtual juce::String getLongName (Parameter& parameter);

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (ParameterTextConverter)
};

/** Turns typed text into a value for a parameter. */
class ParameterTextReader
{
public:
    virtual ~ParameterTextReader() { masterReference.clear(); }
    virtual double parseText (Parameter& parameter, const juce::String& text) = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (ParameterTextReader)
};

/** Told after every value change of the parameter it is installed in. */
class ParamaterRecalculator
{
public:
    virtual ~ParamaterRecalculator() { masterReference.clear(); }
    virtual void recalculate (Parameter* parameter) = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (ParamaterRecalculator)
};

/** Told by editors about the user's interaction with a parameter. */
class ParameterInteractionListener
{
public:
    virtual ~ParameterInteractionListener() = default;
    virtual void interactionStarted (Parameter*, const juce::MouseEvent&) {}
    virtual void interactionEnded (Parameter*, const juce::MouseEvent&) {}
    virtual void interactionMoved (Parameter*, const juce::MouseEvent&) {}
    virtual void interactionDoubleClicked (Parameter*, const juce::MouseEvent&) {}
};

/** Something that offers parameters by index. */
class ParameterSource : public virtual juce::ChangeBroadcaster
{
public:
    ~ParameterSource() override = default;
    virtual int getNumParameters() = 0;
    virtual Parameter* getParameter (int index) = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (ParameterSource)
};
} // namespace pallvenor
