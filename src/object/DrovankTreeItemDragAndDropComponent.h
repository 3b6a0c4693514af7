#pragma once

#include "JuceHeader.h"
#include "object/IconSource.h"
#include "object/Singleton.h"
#include "object/TaggedItemBase.h"

#include <memory>

namespace pallvenor
{
class VEXOHistory;

/** What an internal drag carries: the dragged model objects (tags among them), file paths from a
    desktop drop, the modifier keys and mouse buttons of the drag, the component the drag started
    from and the undo history of the drag's source (the target's once dropped). Drop handlers of the
    model read it. It is also the component drawn as the drag image.

    Objects are held weakly: one deleted while the drag runs (an undo by key, a list rebuilt)
    simply drops out. One instance serves the process (getInstance); tests may make their own.
    Message thread. */
class DrovankTreeItemDragAndDropComponent : public juce::Component,
                                            public juce::DeletedAtShutdown
{
public:
    DrovankTreeItemDragAndDropComponent();
    ~DrovankTreeItemDragAndDropComponent() override;

    juce::CriticalSection& getLock() noexcept { return lock; }

    /** Empties the dragged objects and files; modifiers, history and source component stay. */
    void reset();

    void addDraggedItem (DraggableObject* object);
    void setDraggedFiles (const juce::StringArray& paths);
    void addDraggedFile (const juce::String& path);
    void setModifiers (juce::ModifierKeys newModifiers) noexcept { modifiers = newModifiers; }
    void setHistory (VEXOHistory* newHistory);
    void setSourceComponent (juce::Component* source) { sourceComponent = source; }

    /** The dragged objects that still exist, in the order added. */
    juce::Array<DraggableObject*> getDraggedObjects() const;
    /** The first dragged object that still exists, or null. */
    DraggableObject* getFirstDraggedObject() const;
    /** How many objects the drag was started with (deleted ones included). */
    int getNumDraggedObjectsAdded() const;
    juce::StringArray getDraggedFiles() const;
    juce::ModifierKeys getModifiers() const noexcept { return modifiers; }
    VEXOHistory* getHistory() const;
    juce::Component* getSourceComponent() const { return sourceComponent.get(); }

    /** The living dragged objects of class T, last added first (AudioItems, sources...). */
    template <class T>
    juce::Array<T*> getDraggedObjectsOfType() const
    {
        juce::Array<T*> found;
        const auto objects = getDraggedObjects();

        for (int i = objects.size(); --i >= 0;)
            if (auto* typed = dynamic_cast<T*> (objects.getUnchecked (i)))
                found.add (typed);

        return found;
    }

    /** The dragged objects that are tags, last added first. */
    juce::Array<TaggedItemBase*> getDraggedTaggedItems() const;

    bool hasTagOfCategory (const juce::String& category) const;

    /** The value of the last added tag of that category; empty when none. */
    juce::String getTagValue (const juce::String& category) const;

    /** That value parsed as XML (depth-bounded); null when there is no such tag or it is no XML. */
    std::unique_ptr<juce::XmlElement> getTagValueAsXml (const juce::String& category) const;

    /** Draws the drag image; the toolkit installs it (the model floor has no look or icons). */
    using ImagePainter = void (*) (DrovankTreeItemDragAndDropComponent&, juce::Graphics&);
    static void setImagePainter (ImagePainter painter) noexcept;

    void paint (juce::Graphics& g) override;

    PALLVENOR_DECLARE_SINGLETON (DrovankTreeItemDragAndDropComponent)

private:
    mutable juce::CriticalSection lock;
    juce::ModifierKeys modifiers;
    juce::Array<juce::WeakReference<DraggableObject>> draggedObjects;
    juce::StringArray files;
    juce::WeakReference<juce::Component> sourceComponent;
    juce::WeakReference<VEXOHistory> history;

    JUCE_DECLARE_NON_COPYABLE (DrovankTreeItemDragAndDropComponent)
};
} // namespace pallvenor
