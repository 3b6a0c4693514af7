/*
 * Connects an owner component to the drag container of its window and turns JUCE's drag callbacks
 * into zone highlighting and drops. The target registers itself in the container's list whenever
 * the owner's place in the hierarchy changes. During a drag the move callback tracks the hovered
 * zone, and a drop passes the shared drag state to objectsDropped. That state gets the history of
 * the owner's surroundings before the handler runs, so edits are recorded there.
 */
#include "ui/DrovankDragAndDropTarget.h"

#include "object/TaggedItems.h"
#include "object/VEXOHistory.h"
#include "ui/AudioDragAndDropContainer.h"
#include "ui/TarvilLook.h"

namespace pallvenor
{
AudioDragAndDropTarget::AudioDragAndDropTarget (juce::Component& ownerComponent) : owner (&ownerComponent) {}

// Takes the target out of the container's list, which holds plain pointers to it.
AudioDragAndDropTarget::~AudioDragAndDropTarget() { setContainer (nullptr); }

void AudioDragAndDropTarget::setContainer (juce::Component* newContainerComponent)
{
    auto* newContainer = dynamic_cast<AudioDragAndDropContainer*> (newContainerComponent);
    auto* old = container.get();

    // Staying with the same container is a no-op only while this target is still in its list;
    // otherwise the code below enters it again.
    if (newContainer == old && (old == nullptr || old->targets.contains (this)))
        return;

    if (old != nullptr)
    {
        // The two flags describe a drag of the old container, so they are cleared on leaving it
        // and paintDropZones stops drawing.
        old->targets.removeAllInstancesOf (this);
        dragging = interested = false;
    }

    container = newContainer;

    if (newContainer != nullptr)
        newContainer->targets.addIfNotAlreadyThere (this);
}

AudioDragAndDropContainer* AudioDragAndDropTarget::getContainer() const { return container.get(); }

void AudioDragAndDropTarget::filesDropped (const juce::StringArray& paths, int x, int y)
{
    auto& state = AudioDragAndDropContainer::getDragState();
    {
        // The lock covers emptying and refilling the state as one step. It is released before
        // objectsDropped, so the handler does not run under it.
        const juce::ScopedLock sl (state.getLock());
        state.reset();

        for (int i = paths.size(); --i >= 0;)
            state.addDraggedFile (paths[i]);
    }

    // what the files do is recorded where they landed, not in the history of an earlier drag
    state.setHistory (VEXOHistory::findFor (owner.getComponent()));
    objectsDropped (x, y, state);
}

void AudioDragAndDropTarget::repaintOwner()
{
    if (auto* c = owner.getComponent())
        c->repaint();
}

//==============================================================================
DrovankDragAndDropTarget::DrovankDragAndDropTarget (juce::Component& ownerComponent)
    : AudioDragAndDropTarget (ownerComponent),
      defaultZone (std::make_unique<DropZone> (ownerComponent.getLocalBounds(), juce::String()))
{
    ownerComponent.addComponentListener (this);
}

DrovankDragAndDropTarget::~DrovankDragAndDropTarget()
{
    if (auto* c = owner.getComponent())
        c->removeComponentListener (this);
}

void DrovankDragAndDropTarget::componentParentHierarchyChanged (juce::Component& component)
{
    // JUCE also reports this when a parent further up is moved to another window, so the target
    // follows its owner at any depth.
    if (&component != owner.getComponent())
        return;

    // follows the owner into and out of windows, so a target only hears of its own window's drags
    auto* outermost = AudioDragAndDropContainer::findOutermost (&component);
    setContainer (dynamic_cast<juce::Component*> (outermost));
}

juce::Array<DropZone*> DrovankDragAndDropTarget::getZones()
{
    if (! zones.isEmpty())
        return zones;

    // The default zone was sized when the target was constructed, so it takes the owner's current
    // size on each request.
    if (auto* c = owner.getComponent())
        defaultZone->bounds = c->getLocalBounds();

    return { defaultZone.get() };
}

DropZone* DrovankDragAndDropTarget::findZoneAt (juce::Point<int> position)
{
    const auto all = getZones();

    // Searched from the end, so where zones overlap the one added last wins.
    for (int i = all.size(); --i >= 0;)
        if (all.getUnchecked (i)->bounds.contains (position))
            return all.getUnchecked (i);

    return nullptr;
}

void DrovankDragAndDropTarget::paintDropZones (juce::Graphics& g)
{
    if (! dragging || ! interested)
        return;

    auto* look = TarvilLook::getInstance();

    if (look == nullptr)
        return;

    const auto all = getZones();

    for (int i = all.size(); --i >= 0;)
    {
        auto* zone = all.getUnchecked (i);
        g.setColour (look->accentColour.withAlpha (zone == hoveredZone.get() ? 0.666f : 0.333f));
        g.fillRect (zone->bounds);
        g.drawRect (zone->bounds, 1);
        g.drawFittedText (zone->name, zone->bounds, juce::Justification::centred, 2, 0.0f);
    }
}

bool DrovankDragAndDropTarget::isInterestedInState (DrovankTreeItemDragAndDropComponent&)
{
    // The cast goes sideways: it succeeds when the deriving class is also a TaggedItemHandler.
    if (auto* handler = dynamic_cast<TaggedItemHandler*> (this))
        return AudioDragAndDropContainer::isDragging (handler);

    return false;
}

bool DrovankDragAndDropTarget::isInterestedInDragSource (const SourceDetails& details)
{
    auto& state = AudioDragAndDropContainer::getDragState();
    const auto d = details.description.toString();

    // A drag that is not described as dragSource is decided by its description and the two accept
    // switches alone. A dragSource drag, or a target whose owner is the state component itself,
    // goes on to isInterestedInState.
    if (owner.getComponent() != &state && d != dragdescription::dragSource)
        return (acceptsTreeItems() && d == dragdescription::treeItem)
               || (d == dragdescription::chainElement && acceptsChainElements());

    return isInterestedInState (state);
}

void DrovankDragAndDropTarget::itemDragEnter (const SourceDetails&) { repaintOwner(); }

void DrovankDragAndDropTarget::itemDragMove (const SourceDetails& details)
{
    auto* zone = findZoneAt (details.localPosition);

    // Repaints when the zone changes rather than on every mouse move; leaving all zones counts as
    // a change to null.
    if (zone != hoveredZone.get())
    {
        hoveredZone = zone;
        repaintOwner();
    }
}

void DrovankDragAndDropTarget::itemDragExit (const SourceDetails&)
{
    hoveredZone = nullptr;
    repaintOwner();
}

void DrovankDragAndDropTarget::itemDropped (const SourceDetails& details)
{
    auto& state = AudioDragAndDropContainer::getDragState();
    state.setHistory (VEXOHistory::findFor (owner.getComponent()));

    const auto d = details.description.toString();
    // a drop may rebuild the rows and delete this target with its owner
    juce::Component::SafePointer<juce::Component> alive (owner.getComponent());

    if (d == dragdescription::dragSource || d == dragdescription::treeItem)
        objectsDropped (details.localPosition.x, details.localPosition.y, state);

    // With the owner gone this object may be gone too, so no member may be touched after this
    // point.
    if (alive == nullptr)
        return;

    dragging = interested = false;
    hoveredZone = nullptr;
    repaintOwner();
}
} // namespace pallvenor
