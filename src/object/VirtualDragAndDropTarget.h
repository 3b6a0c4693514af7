#pragma once

namespace pallvenor
{
class DrovankTreeItemDragAndDropComponent;

/** A model object's answer to drops onto its row: the row component asks the object behind it.
    The drag state says what is dragged (objects, tags, files, modifiers, the source's history). */
class VirtualDragAndDropTarget
{
public:
    virtual ~VirtualDragAndDropTarget() = default;

    virtual bool isInterestedInDrop (DrovankTreeItemDragAndDropComponent* source) { return false; }

    virtual void itemDropped (DrovankTreeItemDragAndDropComponent* source) {}

    virtual void dropHook() {}
};
} // namespace pallvenor
