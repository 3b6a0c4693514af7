#pragma once

#include "JuceHeader.h"
#include "ui/DrovankDragAndDropTarget.h"
#include "ui/IconButton.h"
#include "ui/MuteSoloButtons.h"
#include "ui/NamableObjectLabel.h"

#include <memory>

namespace pallvenor
{
class AudioItem;
class ListItem;
class ListReadInterface;

/** The light row of a list item: its name and a delete button, selection by mouse and arrow keys,
    a tinted background while the item is selected (stronger for the current, last selected one).

    The item, its list and the list view are held weakly; a row whose item has gone paints nothing
    and ignores the user. The selection is the list view's while there is one, else the owner
    list's, else that of the list the item was in when the row was made. */
class AudioItemCompLight : public juce::Component
{
public:
    explicit AudioItemCompLight (ListItem& item);
    ~AudioItemCompLight() override;

    ListItem* getListItem() const;

    /** The list whose items and selection the row works with; null keeps to the item's own lists. */
    void setListView (ListReadInterface* view);
    ListReadInterface* getListView() const;

    /** Makes the item the current one: Shift and Ctrl add it, no modifier selects it alone.
        It is taken out first, so Ctrl never unselects here. */
    virtual void selectItem (ListItem* itemToSelect, juce::ModifierKeys modifiers);

    /** The selection the row shows and changes. */
    juce::SelectedItemSet<ListItem*>& getSelection() const;

    /** The items and indices the row navigates: the list view, else the item's owner list. */
    ListReadInterface* getNavigationList() const;

    NamableObjectLabel& getNameLabel() noexcept { return *nameLabel; }
    IconButton& getDeleteButton() noexcept { return *deleteButton; }

    void resized() override;
    void paint (juce::Graphics& g) override;
    void parentHierarchyChanged() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;

    /** A change of the item, of its list's selection or of the list view's selection (null: a
        refresh asked for): the current row takes the keys, and the row repaints. Rows listen
        through a member, so derived rows may be change and button listeners themselves. */
    virtual void itemOrSelectionChanged (juce::ChangeBroadcaster* source);

    /** A click on one of the row's own buttons. */
    virtual void rowButtonClicked (juce::Button* button);

protected:
    /** Whether the press came from a slider inside the row: such presses only select on release. */
    bool isOnSlider (const juce::MouseEvent& e) const;

    /** Clicks on the button reach rowButtonClicked. */
    void watchButton (juce::Button& button) { button.addListener (&watcher); }
    void unwatchButton (juce::Button& button) { button.removeListener (&watcher); }

    /** Removes the item into the history's trash, under the lock and in a transaction of that name. */
    void removeItem (const juce::String& transactionName);

    bool mouseDownSelected = false;

private:
    struct Watcher : juce::ChangeListener, juce::Button::Listener
    {
        explicit Watcher (AudioItemCompLight& o) : owner (o) {}
        void changeListenerCallback (juce::ChangeBroadcaster* source) override { owner.itemOrSelectionChanged (source); }
        void buttonClicked (juce::Button* button) override { owner.rowButtonClicked (button); }
        AudioItemCompLight& owner;
    };

    void listenToSelections();
    void stopListeningToSelections();

    Watcher watcher { *this };
    juce::WeakReference<ListItem> item;
    juce::WeakReference<ListReadInterface> itemList;
    juce::WeakReference<ListReadInterface> listView;
    juce::SelectedItemSet<ListItem*>* itemListSelection = nullptr;
    juce::SelectedItemSet<ListItem*>* listViewSelection = nullptr;
    bool listViewFromListComp = false;
    std::unique_ptr<NamableObjectLabel> nameLabel;
    std::unique_ptr<IconButton> deleteButton;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioItemCompLight)
    JUCE_DECLARE_NON_COPYABLE (AudioItemCompLight)
};

/** The full row of an audio item: the light row with mute and solo, a drag of the item once the
    mouse moves with a button down, "drop before" and "drop after" zones, and the item menu
    (remove, duplicate, insert a new item before or after). A right click without moving shows the
    menu. Dropping an item of the same list on a zone moves it there (Alt copies), one undo step. */
class AudioItemComp : public AudioItemCompLight,
                      public DrovankDragAndDropTarget
{
public:
    explicit AudioItemComp (AudioItem& item);
    ~AudioItemComp() override;

    AudioItem* getItem() const;

    /** Adds the entries, their ids counted from firstId. */
    virtual void fillItemMenu (juce::PopupMenu& menu, int firstId);
    /** Carries out a chosen entry (id counted from the first id); unknown ids do nothing. */
    virtual void handleItemMenuResult (int id);

    /** Shows the item menu at the mouse, through the menu seam; the row may be gone when it answers. */
    void showItemMenu();

    MuteButton& getMuteButton() noexcept { return *muteButton; }
    SoloButton& getSoloButton() noexcept { return *soloButton; }
    DropZone& getDropBeforeZone() noexcept { return *dropBeforeZone; }
    DropZone& getDropAfterZone() noexcept { return *dropAfterZone; }

    void resized() override;
    void paintOverChildren (juce::Graphics& g) override;
    void parentHierarchyChanged() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void rowButtonClicked (juce::Button* button) override;

    bool isInterestedInState (DrovankTreeItemDragAndDropComponent& state) override;
    void objectsDropped (int x, int y, DrovankTreeItemDragAndDropComponent& state) override;

private:
    /** The dragged item when the drop is a move or copy inside this row's list. */
    ListItem* findReorderedItem (DrovankTreeItemDragAndDropComponent& state) const;
    void dropAt (ListItem& dragged, int x, int y, DrovankTreeItemDragAndDropComponent& state);

    juce::WeakReference<AudioItem> audioItem;
    std::unique_ptr<MuteButton> muteButton;
    std::unique_ptr<SoloButton> soloButton;
    std::unique_ptr<DropZone> dropBeforeZone;
    std::unique_ptr<DropZone> dropAfterZone;
    bool dragStarted = false;

    JUCE_DECLARE_NON_COPYABLE (AudioItemComp)
};
} // namespace pallvenor
