#pragma once

#include "JuceHeader.h"
#include "object/IconSource.h"
#include "object/TaggedItemBase.h"

#include <memory>

namespace pallvenor
{
class VEXOHistory;

/** What an internal drag carries: the dragged model objects (tags among them), file paths from a
    desktop drop, the modifier keys and mouse buttons of the drag, and the undo history of the
    component the drag started from. Drop handlers of the model read it. Objects are not owned. */
class DrovankTreeItemDragAndDropComponent : public juce::Component
{
public:
    DrovankTreeItemDragAndDropComponent();
    ~DrovankTreeItemDragAndDropComponent() override;

    juce::CriticalSection& getLock() noexcept { return lock; }

    /** Empties the dragged objects and files; modifiers and history stay. */
    void reset();

    void addDraggedItem (DraggableObject* object);
    void setDraggedFiles (const juce::StringArray& paths);
    void setModifiers (juce::ModifierKeys newModifiers) noexcept { modifiers = newModifiers; }
    void setHistory (VEXOHistory* newHistory);

    juce::Array<DraggableObject*> getDraggedObjects() const;
    DraggableObject* getFirstDraggedObject() const;
    juce::StringArray getDraggedFiles() const;
    juce::ModifierKeys getModifiers() const noexcept { return modifiers; }
    VEXOHistory* getHistory() const;

    /** The dragged objects that are tags, last added first. */
    juce::Array<TaggedItemBase*> getDraggedTaggedItems() const;

    bool hasTagOfCategory (const juce::String& category) const;

    /** The value of the last added tag of that category; empty when none. */
    juce::String getTagValue (const juce::String& category) const;

    /** That value parsed as XML (depth-bounded); null when there is no such tag or it is no XML. */
    std::unique_ptr<juce::XmlElement> getTagValueAsXml (const juce::String& category) const;

private:
    mutable juce::CriticalSection lock;
    juce::ModifierKeys modifiers;
    juce::Array<DraggableObject*> draggedObjects;
    juce::StringArray files;
    juce::WeakReference<VEXOHistory> history;

    JUCE_DECLARE_NON_COPYABLE (DrovankTreeItemDragAndDropComponent)
};
} // namespace pallvenor
