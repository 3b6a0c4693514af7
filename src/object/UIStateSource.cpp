#include "object/UIStateSource.h"

namespace pallvenor
{
juce::XmlElement* UIStateSource::getStateElement (const juce::String& id)
{
    auto* state = getUIState();

    if (state == nullptr)
        return nullptr;

    for (auto* child = state->getFirstChildElement(); child != nullptr; child = child->getNextElement())
        if (child->getTagName() == "state" && child->getStringAttribute ("id") == id)
            return child;

    auto* created = state->createNewChildElement ("state");
    created->setAttribute ("id", id);
    return created;
}

UIStateSource* UIStateSource::findFor (const juce::Component* component)
{
    for (auto* parent = component != nullptr ? component->getParentComponent() : nullptr; parent != nullptr;
         parent = parent->getParentComponent())
        if (auto* source = dynamic_cast<UIStateSource*> (parent))
            return source;

    return nullptr;
}

juce::XmlElement* UIStateSource::getStateElementFor (const juce::Component* component, const juce::String& id)
{
    auto* source = findFor (component);
    return source != nullptr ? source->getStateElement (id) : nullptr;
}
} // namespace pallvenor
