#include "frame/UIStateComponentManager.h"

#include "object/UIStateSource.h"

namespace pallvenor
{
namespace
{
/** The stored flag; text that is no flag (juce would read most of it as false and hide the
    component) keeps the current visibility. */
bool readVisible (const juce::XmlElement& state, bool current)
{
    const auto text = state.getStringAttribute ("visible").trim();

    if (text == "1" || text.equalsIgnoreCase ("true"))
        return true;

    if (text == "0" || text.equalsIgnoreCase ("false"))
        return false;

    return current;
}
} // namespace

UIStateComponentManager::UIStateComponentManager (juce::Component& component) : watched (&component)
{
    component.addComponentListener (this);
}

UIStateComponentManager::~UIStateComponentManager()
{
    if (auto* component = watched.getComponent())
        component->removeComponentListener (this);
}

void UIStateComponentManager::componentVisibilityChanged (juce::Component& component)
{
    const auto id = component.getComponentID();

    // a component that has not been given a size yet is being set up, not hidden by the user
    if (id.isEmpty() || component.getWidth() < 1 || component.getHeight() < 1)
        return;

    if (auto* state = UIStateSource::getStateElementFor (&component, id))
        state->setAttribute ("visible", component.isVisible() ? 1 : 0);
}

void UIStateComponentManager::componentParentHierarchyChanged (juce::Component& component)
{
    if (restored)
        return;

    const auto id = component.getComponentID();
    auto* source = UIStateSource::findFor (&component);

    if (id.isEmpty() || source == nullptr)
        return;

    if (auto* state = source->getStateElement (id))
    {
        restored = true;
        component.setVisible (readVisible (*state, component.isVisible()));
    }
}
} // namespace pallvenor
