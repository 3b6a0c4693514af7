#include "object/PropertySource.h"

namespace pallvenor
{
void PropertySource::addPropertiesTo (juce::PropertyPanel& panel)
{
    const auto components = getPropertyComponents();

    if (components.isEmpty())
        return;

    for (auto* c : components)
    {
        c->setPreferredHeight (20);
        c->setColour (juce::PropertyComponent::labelTextColourId, juce::Colours::white);
    }

    panel.addSection (getPropertySectionName(), components, true);
}
} // namespace pallvenor
