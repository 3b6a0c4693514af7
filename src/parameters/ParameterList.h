#pragma once

#include "parameters/Parameter.h"

namespace pallvenor
{
/** A named list of parameters keyed by long name, stored as one element "parameters" holding one
    "parameter" per parameter (in reverse list order) and restored parameter by parameter by name.

    A list normally owns its parameters and deletes them, last first. A list that only gathers
    parameters owned elsewhere (the host parameters) is made with ownsParameters false; it holds
    them weakly, so a parameter deleted by its owner reads as null. */
class ParameterList : public ParameterSource,
                      public SimpleNamableObject,
                      public juce::ChangeListener
{
public:
    explicit ParameterList (bool ownsParameters = true);
    ~ParameterList() override;

    /** Appends; the key is the given one or else the parameter's long name. An owning list takes
        each parameter once. */
    void addParameter (Parameter* parameter, const juce::String& key = {});
    void insertParameterFirst (Parameter* parameter, const juce::String& key = {});
    /** Replaces the entry at index (the old parameter is not deleted), or appends when index is at
        or beyond the end. */
    void setParameter (int index, Parameter* parameter);

    int getNumParameters() override { return parameters.size(); }
    /** Null for an index out of range or a parameter that is gone. */
    Parameter* getParameter (int index) override;
    int indexOf (Parameter* parameter) const;
    juce::Array<Parameter*> getParameters() const;
    juce::String getLongNameOf (int index) const;
    /** The parameter added under key, or null. */
    Parameter* getParameterForKey (const juce::String& key) const;
    juce::StringArray getKeys() const { return keys; }
    bool ownsParameters() const noexcept { return owning; }

    void writeXml (juce::XmlElement& parent, int mode) const;
    void restoreFromXml (const juce::XmlElement& parent, int mode, juce::UndoManager* history);

    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

private:
    void insertAt (int index, Parameter* parameter, const juce::String& key);

    juce::HashMap<juce::String, Parameter*> byKey { 101 };
    juce::StringArray keys;
    juce::Array<juce::WeakReference<Parameter>> parameters;
    const bool owning;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ParameterList)
    JUCE_DECLARE_NON_COPYABLE (ParameterList)
};
} // namespace pallvenor
