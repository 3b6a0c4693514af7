#include "parameters/SimpleParameter.h"

#include "object/StoredNumbers.h"
#include "parameters/ParameterText.h"

#include <cmath>

namespace pallvenor
{
SimpleParameter::SimpleParameter (const juce::String& parameterName, double min, double max, double def,
                                  bool integerValues)
    : rangeMinimum (min), rangeMaximum (max), defaultNumber (def), integer (integerValues)
{
    setName (parameterName);
    setTextReaderToSelf (this);
    setValue (def);
}

SimpleParameter::~SimpleParameter() = default;

void SimpleParameter::valueChanged (double x)
{
    if (integer)
    {
        x = std::nearbyint (x);
        storeValue (x);
    }

    Parameter::valueChanged (x);
}

double SimpleParameter::parseText (Parameter& parameter, const juce::String& text)
{
    if (parameter.getNumOptions() > 0)
    {
        const auto& opts = parameter.getOptions();

        for (int i = opts.size(); --i >= 0;)
            if (opts.getUnchecked (i)->getName() == text)
                return opts.getUnchecked (i)->value;

        return parameter.getValue();
    }

    if (const auto v = parametertext::readNumber (text))
        return *v;

    return parameter.getValue();
}

//==============================================================================
double SimpleParameter::getStepSize (int modifiers, bool wheel) const
{
    const auto& table = wheel ? wheelTable : dragTable;

    auto entry = [&table] (int code)
    {
        const auto it = table.find (code);
        return it != table.end() ? it->second : 0.0;
    };

    // While dragging a mouse button is down too: an entry for the keys alone still applies.
    double divisions = entry (modifiers);

    if (divisions <= 0.0 && (modifiers & stepmodifier::mouseButtons) != 0)
        divisions = entry (modifiers & ~stepmodifier::mouseButtons);

    if (divisions > 0.0)
        return 1.0 / divisions;

    double c = 500.0;

    if (wheel)
    {
        c = entry (0);

        if (c <= 0.0)
        {
            c = getRange();

            if (c <= 2.0)
                c *= 100.0;
        }
    }

    if ((modifiers & stepmodifier::keys) != 0)
        c *= 10.0;

    // An empty range has no step; an infinite one would turn the next value into NaN.
    if (! (c > 0.0) || ! std::isfinite (c))
        return 0.0;

    return 1.0 / c;
}

void SimpleParameter::setStepSize (int modifiers, bool wheel, double divisions)
{
    (wheel ? wheelTable : dragTable)[modifiers] = divisions;
}

void SimpleParameter::writeParameterXml (juce::XmlElement& parent, int mode, const juce::String& nameSuffix)
{
    Parameter::writeParameterXml (parent, mode, nameSuffix);

    for (const auto& [flags, divisions] : dragTable)
    {
        auto* step = parent.createNewChildElement ("stepsize");
        step->setAttribute ("flags", flags);
        setStoredNumber (*step, "value", divisions);
    }
}

void SimpleParameter::restoreFromParameterXml (const juce::XmlElement& element, int mode, juce::UndoManager* history,
                                               const juce::String& nameSuffix)
{
    Parameter::restoreFromParameterXml (element, mode, history, nameSuffix);

    // The "stepsize" elements written after a parameter's element belong to that parameter alone;
    // reading every "stepsize" of a list would give each parameter the tables of all the others.
    const auto* own = findXmlElement (element, nameSuffix);

    if (own == nullptr)
        return;

    for (auto* step = own->getNextElement(); step != nullptr && step->getTagName() == "stepsize";
         step = step->getNextElement())
    {
        const auto divisions = parametertext::readNumber (step->getStringAttribute ("value"));

        if (divisions && *divisions > 0.0)
            dragTable[step->getIntAttribute ("flags", 0)] = *divisions;
    }
}
} // namespace pallvenor
