#include "frame/UIStateComponentManager.h"

#include "object/UIStateSource.h"

namespace pallvenor
{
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
        component.setVisible (state->getBoolAttribute ("visible", component.isVisible()));
    }
}
} // namespace pallvenor
