/*
 * Carries files and tagged objects from a source component to the registered targets by drag and
 * drop. What is dragged lies in one shared state component, which is reset and filled first;
 * startDraggingComponent() then draws it into the drag image and hands it to the outermost
 * container above the source. The queries about dragged items read the same state, so their
 * answers do not depend on which container runs the drag. When a drag starts or ends,
 * notifyTargets() sets or clears the flags of the targets.
 */
#include "ui/AudioDragAndDropContainer.h"
#include "ui/DragCursor.h"

#include "object/TaggedItems.h"
#include "object/VEXOHistory.h"
#include "ui/DrovankDragAndDropTarget.h"
#include "ui/SVGIcon.h"
#include "ui/TarvilLook.h"

namespace pallvenor
{
namespace
{
int getRowHeight()
{
    if (auto* look = TarvilLook::getInstance())
        return look->rowHeight;

    return 24;
}

/** One icon per dragged object, each in its square from the left; files take room, show nothing. */
void paintDragImage (DrovankTreeItemDragAndDropComponent& state, juce::Graphics& g)
{
    auto* look = TarvilLook::getInstance();
    auto* icons = SVGIcon::getInstance();

    if (look == nullptr || icons == nullptr)
        return;

    g.setColour (look->textColour);
    const auto h = (float) state.getHeight();
    const auto objects = state.getDraggedObjects();

    for (int i = 0; i < objects.size(); ++i)
    {
        auto path = icons->getIconPath (objects.getUnchecked (i)->getIconName());

        if (path.isEmpty())
            continue;

        path.applyTransform (path.getTransformToScaleToFit ((float) i * h, 0.0f, h, h, true));
        g.fillPath (path);
    }
}

bool sameName (const TaggedItemBase& tag, const juce::String& name)
{
    return tag.getTagCategory().equalsIgnoreCase (name);
}
} // namespace

AudioDragAndDropContainer::AudioDragAndDropContainer()
{
    DrovankTreeItemDragAndDropComponent::setImagePainter (&paintDragImage);
}

// A container that goes during a drag sends no closing notifyTargets(), so the flags are cleared
// here.
AudioDragAndDropContainer::~AudioDragAndDropContainer()
{
    // the targets outlive us only as strangers: they keep a dead weak reference
    for (auto* target : targets)
        target->dragging = target->interested = false;
}

//==============================================================================
DrovankTreeItemDragAndDropComponent& AudioDragAndDropContainer::getDragState()
{
    auto* state = DrovankTreeItemDragAndDropComponent::getInstance();
    jassert (state != nullptr);
    return *state;
}

void AudioDragAndDropContainer::resetDragState()
{
    auto& state = getDragState();
    const juce::ScopedLock sl (state.getLock());
    state.reset();
}

void AudioDragAndDropContainer::setDragSource (VEXOHistory* history) { getDragState().setHistory (history); }

void AudioDragAndDropContainer::addDraggedItem (DraggableObject* object) { getDragState().addDraggedItem (object); }

bool AudioDragAndDropContainer::startDraggingComponent (juce::Component* source)
{
    auto* container = findOutermost (source);

    if (container == nullptr || container->isDragAndDropActive())
        return false;

    // the framework takes a drag only from a mouse that is really dragging
    if (juce::Desktop::getInstance().getNumDraggingMouseSources() == 0)
        return false;

    auto& state = getDragState();
    const auto count = state.getDraggedFiles().size() + state.getDraggedObjects().size();

    // nothing to carry, and no image of no width
    if (count == 0)
        return false;

    const auto h = getRowHeight();
    // One square per file and object: with rows of 24, two objects and a file make 72 by 24. The
    // size comes first because the image and the icon painter both take it from the state.
    state.setSize (h * count, h);

    juce::Image image (juce::Image::ARGB, state.getWidth(), state.getHeight(), true);
    {
        juce::Graphics g (image);
        state.paintEntireComponent (g, false);
    }

    // Set before the start, because the framework reports the drag from inside startDragging(),
    // and the targets are asked then.
    state.setSourceComponent (source);
    container->startDragging (state, image);
    return container->isDragAndDropActive();
}

bool AudioDragAndDropContainer::startDraggingObjects (juce::Component* source, const juce::Array<DraggableObject*>& objects,
                                                      juce::ModifierKeys modifiers)
{
    if (source == nullptr || objects.isEmpty())
        return false;

    auto* container = findOutermost (source);

    // a running drag keeps what it carries
    if (container == nullptr || container->isDragAndDropActive())
        return false;

    // Emptied before filling, so that items of an earlier drag do not travel along.
    resetDragState();
    setDragSource (VEXOHistory::findFor (source));

    for (auto* object : objects)
        addDraggedItem (object);

    getDragState().setModifiers (modifiers);
    return startDraggingComponent (source);
}

// One accepted tag among the dragged ones is enough. The answer rests on the shared state alone;
// whether a drag is running is not looked at.
bool AudioDragAndDropContainer::isDragging (TaggedItemHandler* handler)
{
    if (handler == nullptr)
        return false;

    for (auto* tag : getDragState().getDraggedTaggedItems())
        if (handler->acceptsTaggedItem (*tag))
            return true;

    return false;
}

juce::Array<TaggedItemBase*> AudioDragAndDropContainer::getDraggedItemsOfType (TaggedItemHandler* handler)
{
    juce::ignoreUnused (handler);
    return getDragState().getDraggedTaggedItems();
}

bool AudioDragAndDropContainer::isDraggedItem (const juce::String& name)
{
    for (auto* tag : getDragState().getDraggedTaggedItems())
        if (sameName (*tag, name))
            return true;

    return false;
}

// Gives the value of the first tag whose category matches the name, ignoring case, or an empty
// string when there is none.
juce::String AudioDragAndDropContainer::describeDraggedItems (const juce::String& name)
{
    for (auto* tag : getDragState().getDraggedTaggedItems())
        if (sameName (*tag, name))
            return tag->getTagValue();

    return {};
}

// Also 0 when no tag matches or its value does not start with a number; isDraggedItem() tells a
// missing tag from a real 0.
int AudioDragAndDropContainer::indexOfDraggedItem (const juce::String& name)
{
    return describeDraggedItems (name).getIntValue();
}

// Returns the dragged files, not the objects the state carries beside them.
juce::StringArray AudioDragAndDropContainer::getDraggedObjects() { return getDragState().getDraggedFiles(); }

//==============================================================================
void AudioDragAndDropContainer::startDragging (DrovankTreeItemDragAndDropComponent& state, const juce::Image& image)
{
    // Both members must be set before the base class starts: it calls dragOperationStarted() at
    // once, and notifyTargets() builds its details from them.
    dragStateComponent = &state;
    description = dragdescription::dragSource;
    // The false keeps the drag image inside this container instead of giving it a desktop window
    // of its own.
    juce::DragAndDropContainer::startDragging (description, &state, juce::ScaledImage (image), false, nullptr, nullptr);
}

// Goes on to the top instead of stopping at the first container found, so the drag can reach
// targets in the whole of the outermost one. The component itself counts too, and null gives null.
AudioDragAndDropContainer* AudioDragAndDropContainer::findOutermost (juce::Component* component)
{
    AudioDragAndDropContainer* outermost = nullptr;

    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (auto* container = dynamic_cast<AudioDragAndDropContainer*> (c))
            outermost = container;

    return outermost;
}

juce::Component* AudioDragAndDropContainer::asComponent() noexcept { return dynamic_cast<juce::Component*> (this); }

void AudioDragAndDropContainer::notifyTargets (bool started)
{
    // a target may go away while others are asked: walk a copy, skip the ones that left
    const auto registered = targets;

    for (int i = registered.size(); --i >= 0;)
    {
        auto* target = registered.getUnchecked (i);

        if (! targets.contains (target))
            continue;

        if (started)
        {
            // The position is left at zero, so a target can judge what is dragged but not where.
            const juce::DragAndDropTarget::SourceDetails details (description, dragStateComponent.get(), {});
            target->dragging = true;
            target->interested = target->isInterestedInDragSource (details);
        }
        else
        {
            target->dragging = target->interested = false;
        }

        if (targets.contains (target))
        {
            // Cleared at both ends of a drag, so no zone stays marked from an earlier one.
            target->hoveredZone = nullptr;
            target->repaintOwner();
        }
    }
}

void AudioDragAndDropContainer::dragOperationStarted (const juce::DragAndDropTarget::SourceDetails&)
{
    if (auto* c = asComponent())
        c->setMouseCursor (draggingHandCursor());

    notifyTargets (true);
}

void AudioDragAndDropContainer::dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&)
{
    // Sets the normal cursor, not the one the component had before the drag.
    if (auto* c = asComponent())
        c->setMouseCursor (juce::MouseCursor::NormalCursor);

    notifyTargets (false);
}

bool AudioDragAndDropContainer::shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails&,
                                                                      juce::StringArray& files, bool& canMoveFiles)
{
    // Replaces the list only for a drag begun by startDragging() above. A drag of objects alone
    // leaves it empty, and the framework then starts no external drag.
    if (description == dragdescription::dragSource)
        files = getDraggedObjects();

    // a right-button drag asks move or copy inside the window; outside it never takes the files away
    canMoveFiles = false;
    return true;
}
} // namespace pallvenor
