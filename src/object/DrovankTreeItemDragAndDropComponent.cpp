#include "object/DrovankTreeItemDragAndDropComponent.h"

#include "object/VEXOHistory.h"
#include "object/XmlHelpers.h"

namespace pallvenor
{
DrovankTreeItemDragAndDropComponent::DrovankTreeItemDragAndDropComponent() = default;
DrovankTreeItemDragAndDropComponent::~DrovankTreeItemDragAndDropComponent() = default;

void DrovankTreeItemDragAndDropComponent::reset()
{
    const juce::ScopedLock sl (lock);
    draggedObjects.clear();
    files.clear();
}

void DrovankTreeItemDragAndDropComponent::addDraggedItem (DraggableObject* object)
{
    if (object == nullptr)
        return;

    const juce::ScopedLock sl (lock);
    draggedObjects.add (object);
}

void DrovankTreeItemDragAndDropComponent::setDraggedFiles (const juce::StringArray& paths)
{
    const juce::ScopedLock sl (lock);
    files = paths;
}

void DrovankTreeItemDragAndDropComponent::setHistory (VEXOHistory* newHistory) { history = newHistory; }

VEXOHistory* DrovankTreeItemDragAndDropComponent::getHistory() const { return history.get(); }

juce::Array<DraggableObject*> DrovankTreeItemDragAndDropComponent::getDraggedObjects() const
{
    const juce::ScopedLock sl (lock);
    return draggedObjects;
}

DraggableObject* DrovankTreeItemDragAndDropComponent::getFirstDraggedObject() const
{
    const juce::ScopedLock sl (lock);
    return draggedObjects.getFirst();
}

juce::StringArray DrovankTreeItemDragAndDropComponent::getDraggedFiles() const
{
    const juce::ScopedLock sl (lock);
    return files;
}

juce::Array<TaggedItemBase*> DrovankTreeItemDragAndDropComponent::getDraggedTaggedItems() const
{
    const juce::ScopedLock sl (lock);
    juce::Array<TaggedItemBase*> tags;

    for (int i = draggedObjects.size(); --i >= 0;)
        if (auto* tag = dynamic_cast<TaggedItemBase*> (draggedObjects.getUnchecked (i)))
            tags.add (tag);

    return tags;
}

bool DrovankTreeItemDragAndDropComponent::hasTagOfCategory (const juce::String& category) const
{
    for (auto* tag : getDraggedTaggedItems())
        if (tag->getTagCategory() == category)
            return true;

    return false;
}

juce::String DrovankTreeItemDragAndDropComponent::getTagValue (const juce::String& category) const
{
    for (auto* tag : getDraggedTaggedItems())
        if (tag->getTagCategory() == category)
            return tag->getTagValue();

    return {};
}

std::unique_ptr<juce::XmlElement> DrovankTreeItemDragAndDropComponent::getTagValueAsXml (const juce::String& category) const
{
    const auto text = getTagValue (category);
    return text.isEmpty() ? nullptr : parseXmlBounded (text);
}
} // namespace pallvenor
