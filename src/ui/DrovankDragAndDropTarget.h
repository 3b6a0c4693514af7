#pragma once

#include "JuceHeader.h"
#include "object/DrovankTreeItemDragAndDropComponent.h"

#include <memory>

namespace pallvenor
{
class AudioDragAndDropContainer;

/** A named rectangle of a drop target, in its owner's coordinates. */
class DropZone
{
public:
    DropZone() = default;
    DropZone (juce::Rectangle<int> area, const juce::String& zoneName) : bounds (area), name (zoneName) {}

    juce::Rectangle<int> bounds;
    juce::String name;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (DropZone)
};

/** The drop part of a component that accepts drags: it registers with the container of its
    window, learns there when a drag starts and ends, and hands drops to objectsDropped. It is not
    a component itself: the owner component derives from it, after its component base. */
class AudioDragAndDropTarget : public juce::DragAndDropTarget,
                               public juce::FileDragAndDropTarget,
                               public juce::ComponentListener
{
public:
    explicit AudioDragAndDropTarget (juce::Component& owner);
    ~AudioDragAndDropTarget() override;

    bool shouldDrawDragImageWhenOver() override { return true; }

    virtual bool acceptsChainElements() { return true; }

    /** A drop reached this target: x and y in the owner's coordinates. */
    virtual void objectsDropped (int x, int y, DrovankTreeItemDragAndDropComponent& state) = 0;

    /** Registers with the container (a component that is one; null leaves the current one). */
    void setContainer (juce::Component* container);
    AudioDragAndDropContainer* getContainer() const;

    /** Desktop files become a drag state holding their paths, last path first. */
    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    bool isDragging() const noexcept { return dragging; }
    bool isInterested() const noexcept { return interested; }
    DropZone* getHoveredZone() const { return hoveredZone.get(); }
    juce::Component* getOwnerComponent() const { return owner.getComponent(); }

protected:
    void repaintOwner();

    juce::WeakReference<AudioDragAndDropContainer> container;
    juce::Component::SafePointer<juce::Component> owner;
    juce::WeakReference<DropZone> hoveredZone;
    bool dragging = false;
    bool interested = false;

private:
    friend class AudioDragAndDropContainer;

    JUCE_DECLARE_NON_COPYABLE (AudioDragAndDropTarget)
};

/** A drop target with named zones, painted while a drag runs. Internal drags are judged by
    isInterestedInState; foreign tree items and chain elements by the two switches. */
class DrovankDragAndDropTarget : public AudioDragAndDropTarget
{
public:
    explicit DrovankDragAndDropTarget (juce::Component& owner);
    ~DrovankDragAndDropTarget() override;

    /** The owner entered a window: register with its outermost container (none when it left). */
    void componentParentHierarchyChanged (juce::Component& component) override;

    /** The zones, or one unnamed zone over the whole owner while none are set. */
    juce::Array<DropZone*> getZones();
    /** The owner calls it from its painting. */
    void paintDropZones (juce::Graphics& g);

    /** Default: a tag handler asks whether it takes a dragged tag; anything else refuses. */
    virtual bool isInterestedInState (DrovankTreeItemDragAndDropComponent& state);
    virtual bool acceptsTreeItems() { return true; }

    void objectsDropped (int, int, DrovankTreeItemDragAndDropComponent&) override {}

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

protected:
    /** Owned by the deriving component. */
    juce::Array<DropZone*> zones;

private:
    DropZone* findZoneAt (juce::Point<int> position);

    std::unique_ptr<DropZone> defaultZone;
};
} // namespace pallvenor
