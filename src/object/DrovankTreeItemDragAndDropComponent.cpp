/*
 * Stores the contents of a drag and answers questions about them. Objects and files are added
 * under the lock, and readers get copies of the lists. The tag queries build on one another:
 * living objects are filtered to tags, then matched by category, then read as text or XML.
 */
#include "object/DrovankTreeItemDragAndDropComponent.h"

#include "object/VEXOHistory.h"
#include "object/XmlHelpers.h"

#include <atomic>

namespace pallvenor
{
namespace
{
// Shared by all instances. It is null until a painter is installed, and paint() then draws
// nothing.
std::atomic<DrovankTreeItemDragAndDropComponent::ImagePainter> imagePainter { nullptr };
}

PALLVENOR_IMPLEMENT_SINGLETON (DrovankTreeItemDragAndDropComponent)

DrovankTreeItemDragAndDropComponent::DrovankTreeItemDragAndDropComponent()
{
    // Neither this component nor its children take mouse clicks, so a search for the component
    // under the mouse finds what lies beneath the drag image.
    setInterceptsMouseClicks (false, false);
}

DrovankTreeItemDragAndDropComponent::~DrovankTreeItemDragAndDropComponent() { clearSingletonInstance(); }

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
    // Replaces the whole list, unlike addDraggedFile(), which appends.
    files = paths;
}

void DrovankTreeItemDragAndDropComponent::addDraggedFile (const juce::String& path)
{
    const juce::ScopedLock sl (lock);
    files.add (path);
}

void DrovankTreeItemDragAndDropComponent::setHistory (VEXOHistory* newHistory) { history = newHistory; }

VEXOHistory* DrovankTreeItemDragAndDropComponent::getHistory() const { return history.get(); }

juce::Array<DraggableObject*> DrovankTreeItemDragAndDropComponent::getDraggedObjects() const
{
    // The lock covers the list, not the objects. The result holds plain pointers, to be used
    // before anything can delete what they point to.
    const juce::ScopedLock sl (lock);
    juce::Array<DraggableObject*> living;

    // Deleted objects are skipped here but keep their entry: with three added and one deleted,
    // this returns two while getNumDraggedObjectsAdded() still says three.
    for (auto& object : draggedObjects)
        if (auto* alive = object.get())
            living.add (alive);

    return living;
}

DraggableObject* DrovankTreeItemDragAndDropComponent::getFirstDraggedObject() const
{
    // With no living object the array is empty, and getFirst() then gives null.
    return getDraggedObjects().getFirst();
}

int DrovankTreeItemDragAndDropComponent::getNumDraggedObjectsAdded() const
{
    const juce::ScopedLock sl (lock);
    return draggedObjects.size();
}

juce::StringArray DrovankTreeItemDragAndDropComponent::getDraggedFiles() const
{
    const juce::ScopedLock sl (lock);
    return files;
}

juce::Array<TaggedItemBase*> DrovankTreeItemDragAndDropComponent::getDraggedTaggedItems() const
{
    return getDraggedObjectsOfType<TaggedItemBase>();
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
    // The tags come last added first, so the newest match wins: after values "1" and "2" for one
    // category the result is "2". A match with an empty value looks the same as no match;
    // hasTagOfCategory() tells them apart.
    for (auto* tag : getDraggedTaggedItems())
        if (tag->getTagCategory() == category)
            return tag->getTagValue();

    return {};
}

std::unique_ptr<juce::XmlElement> DrovankTreeItemDragAndDropComponent::getTagValueAsXml (const juce::String& category) const
{
    const auto text = getTagValue (category);
    // A missing tag and a tag with an empty value both give null without reaching the parser.
    return text.isEmpty() ? nullptr : parseXmlBounded (text);
}

void DrovankTreeItemDragAndDropComponent::setImagePainter (ImagePainter painter) noexcept { imagePainter = painter; }

void DrovankTreeItemDragAndDropComponent::paint (juce::Graphics& g)
{
    // Loaded once, so the null test and the call use the same pointer even if setImagePainter()
    // runs in between.
    if (auto painter = imagePainter.load())
        painter (*this, g);
}
} // namespace pallvenor
