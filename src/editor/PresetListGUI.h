#pragma once

#include "JuceHeader.h"
#include "ui/ContentSizedComponent.h"
#include "ui/DrovankDragAndDropTarget.h"

#include <memory>

namespace pallvenor
{
class IconButton;
class PresetListBase;
class PresetListListener;
class VEXOHistory;

/** One numbered button per snapshot of a preset list, the newest on the left: a click loads that
    snapshot as one undo step, an Alt-click deletes it. The strip is as wide as its buttons. */
class SnapshotListGUI : public ContentSizedComponent,
                        public juce::ChangeListener
{
public:
    explicit SnapshotListGUI (PresetListBase& list);
    ~SnapshotListGUI() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** The buttons in snapshot order (button i loads snapshot i); every change of the list
        makes new ones. */
    juce::Array<juce::TextButton*> getButtons() const;

private:
    void rebuild();

    juce::WeakReference<PresetListBase> list;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnapshotListGUI)
};

/** The row through which the user works with a preset list: previous and next, the preset menu
    behind the name, open and save, and the snapshots. Everything it shows lives in the list; every
    change goes through the list's operations and, inside an editor window, its undo history.
    Message thread only. */
class PresetListGUI : public juce::Component,
                      public juce::Button::Listener,
                      public juce::ChangeListener,
                      public DrovankDragAndDropTarget
{
public:
    PresetListGUI (PresetListBase& list, PresetListListener* listener = nullptr);
    ~PresetListGUI() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void parentHierarchyChanged() override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void resized() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

    bool isInterestedInState (DrovankTreeItemDragAndDropComponent& state) override;
    void objectsDropped (int x, int y, DrovankTreeItemDragAndDropComponent& state) override;

    /** The snapshot menu, newest first (item i + 1 loads snapshot i), then "clear" (10000). In
        delete mode the items show the "delete" icon and choosing one deletes that snapshot. */
    juce::PopupMenu createSnapshotMenu (bool deleteMode);
    /** What choosing item id of the snapshot menu does. */
    void applySnapshotMenuResult (int id, bool deleteMode);

    IconButton& getLoadButton() noexcept { return *loadButton; }
    IconButton& getSaveButton() noexcept { return *saveButton; }
    IconButton& getNextButton() noexcept { return *nextButton; }
    IconButton& getPreviousButton() noexcept { return *previousButton; }
    IconButton& getSnapshotButton() noexcept { return *snapshotButton; }
    juce::TextButton& getNameButton() noexcept { return nameButton; }
    SnapshotListGUI& getSnapshotStrip() noexcept { return *snapshotStrip; }
    PresetListBase* getPresetList() const { return list.get(); }

private:
    VEXOHistory* findHistory();

    PresetListListener* listener = nullptr;
    std::unique_ptr<SnapshotListGUI> snapshotStrip;
    std::unique_ptr<IconButton> snapshotButton, loadButton, saveButton, nextButton, previousButton;
    juce::TextButton nameButton;
    juce::WeakReference<PresetListBase> list;
    juce::WeakReference<VEXOHistory> history;
    bool dragStarted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetListGUI)
};
} // namespace pallvenor
