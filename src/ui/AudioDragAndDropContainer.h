#pragma once

#include "JuceHeader.h"
#include "object/DrovankTreeItemDragAndDropComponent.h"

namespace pallvenor
{
class AudioDragAndDropTarget;
class TaggedItemHandler;
class VEXOHistory;

/** The drag descriptions. Internal drags carry only dragSource: the payload waits in the drag
    state. Tree items and chain elements come from foreign components; the object and browser-file
    names are known but produced by nothing here, and like any other description no target takes them. */
namespace dragdescription
{
inline constexpr const char* dragSource = "vexodndsource";
inline constexpr const char* draggedObject = "vexodndobject";
inline constexpr const char* browserFiles = "browserfiles";
inline constexpr const char* chainElement = "pluginchainelement";
inline constexpr const char* treeItem = "tarviltreeitem";
} // namespace dragdescription

/** The drag container of an editor window: it starts the framework's drags with the process-wide
    drag state as source and image, keeps the drop targets inside the window and tells them when a
    drag starts and ends, so they can show their drop zones. The class that mixes it in must be a
    component. The static operations fill and read the drag state for sources and drop handlers.
    Message thread only. */
class AudioDragAndDropContainer : public juce::DragAndDropContainer,
                                  public juce::Timer,
                                  public juce::FileDragAndDropTarget
{
public:
    AudioDragAndDropContainer();
    ~AudioDragAndDropContainer() override;

    //==============================================================================
    /** The process-wide drag state. */
    static DrovankTreeItemDragAndDropComponent& getDragState();

    /** Empties the dragged objects and files; modifiers, history and source component stay. */
    static void resetDragState();
    static void setDragSource (VEXOHistory* history);
    static void addDraggedItem (DraggableObject* object);

    /** Starts a drag of the drag state from source in its outermost container. False when source
        lies in no container, that container already drags, or nothing is being dragged. */
    static bool startDraggingComponent (juce::Component* source);

    /** What a source does once the mouse has moved from the press: fills the drag state with the
        objects, the source's history and the event's modifiers, then starts the drag. */
    static bool startDraggingObjects (juce::Component* source, const juce::Array<DraggableObject*>& objects,
                                      juce::ModifierKeys modifiers);

    /** Whether the handler accepts one of the dragged tags (asked from the last added). */
    static bool isDragging (TaggedItemHandler* handler);
    /** Every dragged tag, last added first; callers filter them. */
    static juce::Array<TaggedItemBase*> getDraggedItemsOfType (TaggedItemHandler* handler);
    /** Tags are named by their category, compared ignoring case. */
    static bool isDraggedItem (const juce::String& name);
    static juce::String describeDraggedItems (const juce::String& name);
    static int indexOfDraggedItem (const juce::String& name);
    /** The file paths of the drag state. */
    static juce::StringArray getDraggedObjects();

    //==============================================================================
    void startDragging (DrovankTreeItemDragAndDropComponent& state, const juce::Image& image);

    /** The outermost ancestor of component that is a container; null when there is none. */
    static AudioDragAndDropContainer* findOutermost (juce::Component* component);

    const juce::Array<AudioDragAndDropTarget*>& getTargets() const noexcept { return targets; }
    const juce::String& getDescription() const noexcept { return description; }

    void dragOperationStarted (const juce::DragAndDropTarget::SourceDetails&) override;
    void dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&) override;

    /** Only copies leave the window: a drag out never moves the user's files away. */
    bool shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails&,
                                               juce::StringArray& files, bool& canMoveFiles) override;

    /** Desktop files go to the targets under the mouse, never to the window itself. */
    bool isInterestedInFileDrag (const juce::StringArray&) override { return false; }
    void filesDropped (const juce::StringArray&, int, int) override {}

    void timerCallback() override {}

private:
    friend class AudioDragAndDropTarget;

    juce::Component* asComponent() noexcept;
    void notifyTargets (bool started);

    juce::String description;
    juce::WeakReference<juce::Component> dragStateComponent;
    juce::Array<AudioDragAndDropTarget*> targets;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioDragAndDropContainer)
    JUCE_DECLARE_NON_COPYABLE (AudioDragAndDropContainer)
};
} // namespace pallvenor
