#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
/** An object that offers rows for a property panel (settings pages, context editors). */
class PropertySource
{
public:
    virtual ~PropertySource() = default;

    virtual juce::String getPropertySectionName() { return "properties"; }

    /** New rows; the caller owns them until it hands them to a panel. */
    virtual juce::Array<juce::PropertyComponent*> getPropertyComponents() { return {}; }

    /** Adds the rows as one open section titled with the section name; no rows add nothing. */
    virtual void addPropertiesTo (juce::PropertyPanel& panel);
};
} // namespace pallvenor
