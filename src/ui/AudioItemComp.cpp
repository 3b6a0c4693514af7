/*
 * Shows a list item as a row and turns clicks, arrow keys, buttons and drops on it into changes of
 * the selection and the list. The light row handles name, delete and selection; the full row
 * builds on it with mute, solo, the menu and dragging. Both work on a shared SelectedItemSet whose
 * last entry counts as the current item. Input changes that set, its change message comes back
 * through the watcher, and itemOrSelectionChanged then moves the focus and repaints. The item and
 * its lists are held weakly, so handlers fetch the item anew and give up once it has gone.
 * Removing, inserting and dropping hold the component lock and use the VEXOHistory found from the
 * row.
 */
#include "ui/AudioItemComp.h"

#include "items/AudioItem.h"
#include "items/AudioItemList.h"
#include "object/LockSource.h"
#include "object/VEXOHistory.h"
#include "services/MenuSeam.h"
#include "ui/AudioDragAndDropContainer.h"
#include "ui/ListComp.h"
#include "ui/ParameterSlider.h"
#include "ui/SVGIcon.h"
#include "ui/TarvilLook.h"

namespace pallvenor
{
namespace
{
juce::SelectedItemSet<ListItem*>& emptySelection()
{
    // rows of items that belong to no list read and change this one; nothing else does
    static juce::SelectedItemSet<ListItem*> none;
    return none;
}

// Only the component's own flag counts; the one for its children is read because the call fills
// both. The row also hears presses on its name label as a listener, so the handlers must ask this
// themselves to keep a row that ignores clicks quiet.
bool intercepts (const juce::Component& c)
{
    bool self = true, children = true;
    c.getInterceptsMouseClicks (self, children);
    return self;
}

// Compares the present position with the press, so a mouse that wandered off and came back counts
// as not moved. mouseWasDraggedSinceMouseDown, used in mouseUp, remembers the drag instead.
bool mouseMoved (const juce::MouseEvent& e) { return juce::roundToInt (e.getDistanceFromDragStart()) != 0; }

juce::Colour menuIconColour()
{
    auto* look = TarvilLook::getInstance();
    return look != nullptr ? look->textColour : juce::Colours::white;
}

int rowHeight()
{
    auto* look = TarvilLook::getInstance();
    return look != nullptr ? look->rowHeight : 24;
}

// Null when there is no icon set; the menu entry then shows its text alone.
std::unique_ptr<juce::Drawable> menuIcon (const juce::String& name)
{
    if (auto* icons = SVGIcon::getInstance())
        return icons->createIconDrawable (name, rowHeight(), menuIconColour());

    return nullptr;
}

/** Menu ids, counted from the first id the menu was filled with. */
enum MenuEntry
{
    // Ids start at 1 because a popup menu answers 0 when it is dismissed.
    removeEntry = 1,
    duplicateEntry = 4,
    insertBeforeEntry = 5,
    insertAfterEntry = 6
};
} // namespace

//==============================================================================
AudioItemCompLight::AudioItemCompLight (ListItem& itemToShow)
    : item (&itemToShow),
      itemList (static_cast<ListReadInterface*> (itemToShow.getOwnerList())),
      nameLabel (std::make_unique<NamableObjectLabel> (itemToShow)),
      deleteButton (std::make_unique<IconButton> ("delete"))
{
    // Listening goes through the watcher member, so the destructor has to take the same watcher
    // off whatever still exists: the item, the selections and the button.
    itemToShow.addChangeListener (&watcher);
    setWantsKeyboardFocus (true);

    nameLabel->setJustificationType (juce::Justification::centred);
    nameLabel->setWantsKeyboardFocus (false);
    addAndMakeVisible (*nameLabel);
    // a press on the name selects and drags the row
    nameLabel->addMouseListener (this, true);

    addAndMakeVisible (*deleteButton);
    deleteButton->addListener (&watcher);

    listenToSelections();
}

AudioItemCompLight::~AudioItemCompLight()
{
    stopListeningToSelections();

    if (auto* i = item.get())
        i->removeChangeListener (&watcher);

    nameLabel->removeMouseListener (this);
    deleteButton->removeListener (&watcher);
}

ListItem* AudioItemCompLight::getListItem() const { return item.get(); }
ListReadInterface* AudioItemCompLight::getListView() const { return listView.get(); }

// Keeps plain pointers to the sets beside the weak references to their lists. The pointers tell
// where a change message came from, and they are followed later only after the list has proved to
// be alive.
void AudioItemCompLight::listenToSelections()
{
    if (auto* l = itemList.get())
    {
        itemListSelection = &l->getSelection();
        itemListSelection->addChangeListener (&watcher);
    }

    if (auto* v = listView.get())
    {
        listViewSelection = &v->getSelection();
        listViewSelection->addChangeListener (&watcher);
    }
}

void AudioItemCompLight::stopListeningToSelections()
{
    // a selection whose list has gone went with it; a reader that answers another selection
    // now (its source went) no longer has the one the row listened to
    if (auto* l = itemList.get(); l != nullptr && itemListSelection == &l->getSelection())
        itemListSelection->removeChangeListener (&watcher);

    if (auto* v = listView.get(); v != nullptr && listViewSelection == &v->getSelection())
        listViewSelection->removeChangeListener (&watcher);

    // Cleared so that a later change message cannot match a set the row no longer listens to.
    itemListSelection = listViewSelection = nullptr;
}

void AudioItemCompLight::setListView (ListReadInterface* view)
{
    // The same view is not enough to return early: a view that now answers with another selection
    // has to be registered again. Null after null has nothing to do.
    if (view == listView.get() && (view == nullptr || &view->getSelection() == listViewSelection))
        return;

    // both may be the same set, registered once: drop both and register again
    stopListeningToSelections();
    listView = view;
    listenToSelections();
    itemOrSelectionChanged (nullptr);
}

// Looked up on each call rather than cached, so an item that has moved is answered by its present
// owner list. The list remembered from construction serves only when the item is gone or belongs
// to no list.
juce::SelectedItemSet<ListItem*>& AudioItemCompLight::getSelection() const
{
    if (auto* v = listView.get())
        return v->getSelection();

    if (auto* i = item.get())
        if (auto* owner = i->getOwnerList())
            return owner->getSelection();

    if (auto* l = itemList.get())
        return l->getSelection();

    return emptySelection();
}

ListReadInterface* AudioItemCompLight::getNavigationList() const
{
    if (auto* v = listView.get())
        return v;

    if (auto* i = item.get())
        return i->getOwnerList();

    return nullptr;
}

void AudioItemCompLight::selectItem (ListItem* itemToSelect, juce::ModifierKeys modifiers)
{
    if (itemToSelect == nullptr)
        return;

    auto& selection = getSelection();
    // addToSelection leaves an item that is already in the set at its old place, so it is taken
    // out first to land at the end and become current. With A, B, C selected, adding A gives B, C,
    // A.
    selection.deselect (itemToSelect);

    if (modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isCommandDown())
        selection.addToSelection (itemToSelect);
    else
        selection.selectOnly (itemToSelect);
}

void AudioItemCompLight::resized()
{
    const int w = getWidth(), h = getHeight();
    // The delete button is a square as wide as the row is high. A row of 200 by 24 gives the name
    // 176 pixels and the button the last 24.
    nameLabel->setBounds (0, 0, w - h, h);
    deleteButton->setBounds (w - h, 0, h, h);
}

void AudioItemCompLight::paint (juce::Graphics& g)
{
    auto* i = item.get();

    if (i == nullptr)
        return;

    auto& selection = getSelection();

    if (! selection.isSelected (i))
        return;

    auto* look = TarvilLook::getInstance();
    const auto accent = look != nullptr ? look->accentColour : juce::Colours::steelblue;
    // The set keeps the order of selection, so its last entry is the current item and gets the
    // stronger tint.
    const bool current = selection.getItemArray().getLast() == i;
    g.setColour (accent.withAlpha (current ? 0.5f : 0.25f));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);
}

// Inside a ListComp the row takes over that component's view. The flag records where the view came
// from, so leaving the ListComp drops only a view that was taken from one.
void AudioItemCompLight::parentHierarchyChanged()
{
    // a list view given by someone else (an item editor) stays
    if (auto* listComp = findParentComponentOfClass<ListComp>())
    {
        setListView (listComp->getListView());
        listViewFromListComp = true;
    }
    else if (listViewFromListComp)
    {
        setListView (nullptr);
        listViewFromListComp = false;
    }
}

bool AudioItemCompLight::isOnSlider (const juce::MouseEvent& e) const
{
    // The row hears events of its children, so the walk starts at the component that was really
    // pressed and climbs until it reaches the row. A slider that is a parent of the row does not
    // count.
    for (auto* c = e.originalComponent; c != nullptr && c != this; c = c->getParentComponent())
        if (dynamic_cast<ParameterSlider*> (c) != nullptr)
            return true;

    return false;
}

void AudioItemCompLight::mouseDown (const juce::MouseEvent& e)
{
    if (! intercepts (*this))
        return;

    if (isOnSlider (e))
    {
        // Acts as if the item had been selected already: the press changes nothing, and mouseUp
        // selects the row if the mouse was not dragged. Turning a slider therefore leaves the
        // selection alone.
        mouseDownSelected = true;
        return;
    }

    auto* i = item.get();

    // True comes back when the item was selected before a press that is not a popup click. The
    // change then waits for the release, so starting a drag does not reduce a multiple selection
    // to one item. Items without a list are left out.
    if (i != nullptr && i->getOwnerList() != nullptr)
        mouseDownSelected = getSelection().addToSelectionOnMouseDown (i, e.mods);
}

void AudioItemCompLight::mouseUp (const juce::MouseEvent& e)
{
    if (! intercepts (*this) || (isOnSlider (e) && e.mods.isCtrlDown()))
        return;

    // Held weakly and checked again below, because selectItem is virtual and the selection steps
    // may run other code before the item is used again.
    juce::WeakReference<ListItem> i (item.get());

    if (i == nullptr || i->getOwnerList() == nullptr || mouseMoved (e))
        return;

    auto& selection = getSelection();

    // mouseDownSelected is false when this press has just added the item, which makes it the last
    // entry and the one before it the other end of the range.
    if (! mouseDownSelected && e.mods.isShiftDown() && selection.getNumSelected() >= 2)
    {
        // the range between the last two selected items, counted in the list the row navigates,
        // so indices and items come from the same list
        if (auto* list = getNavigationList())
        {
            const auto& selected = selection.getItemArray();
            // Both ends are read before the loop, since selectItem reorders the very array they
            // come from. With row 1 selected and Shift pressed on row 4, a is 4 and b is 1, and
            // rows 1 to 4 are added in rising order.
            const int a = list->indexOf (selected.getLast());
            const int b = list->indexOf (selected[selected.size() - 2]);

            if (a >= 0 && b >= 0)
                for (int index = juce::jmin (a, b); index <= juce::jmax (a, b); ++index)
                    selectItem (list->getItem (index), e.mods);
        }
    }

    // Completes the choice that mouseDown put off. The condition has already checked both facts,
    // so they are passed as constants: not dragged, and selected at the press.
    if (mouseDownSelected && ! e.mouseWasDraggedSinceMouseDown())
        selection.addToSelectionOnMouseUp (i.get(), e.mods, false, true);

    // Puts the clicked item last so that it is the current one. A range from row 4 up to row 1 is
    // added as 1, 2, 3, 4 and would otherwise leave row 4 current.
    if (i != nullptr && selection.isSelected (i.get()) && selection.getItemArray().getLast() != i.get())
    {
        selection.deselect (i.get());
        selection.addToSelection (i.get());
    }

    if (i != nullptr)
        i->itemClicked (e);
}

// Works only inside a ListComp, whose direction decides which pair of arrows counts. Returning
// false passes the key on to the parent components.
bool AudioItemCompLight::keyPressed (const juce::KeyPress& key)
{
    auto* listComp = findParentComponentOfClass<ListComp>();
    auto* list = getNavigationList();

    if (listComp == nullptr || list == nullptr || item.get() == nullptr)
        return false;

    const bool horizontal = listComp->isHorizontal();
    const int previousKey = horizontal ? juce::KeyPress::leftKey : juce::KeyPress::upKey;
    const int nextKey = horizontal ? juce::KeyPress::rightKey : juce::KeyPress::downKey;
    const int code = key.getKeyCode();

    if (code != previousKey && code != nextKey)
        return false;

    const int n = list->getNumItems();

    // Also keeps the remainder below from dividing by zero.
    if (n == 0)
        return false;

    // moves go from the current item (normally this row's own, since the current row takes the
    // focus); the focus may stay on another row while the current one is out of view
    int index = list->indexOf (getSelection().getItemArray().getLast());

    if (index < 0)
        index = list->indexOf (item.get());

    // When neither the current item nor the row's own is in the list, the first item is selected
    // without a step. Otherwise the move wraps round: with five items, next from 4 gives 0, and
    // previous from 0 gives (0 + 4) % 5 = 4.
    if (index < 0)
        index = 0;
    else
        index = code == nextKey ? (index + 1) % n : (index + n - 1) % n;

    selectItem (list->getItem (index), key.getModifiers());
    return true;
}

void AudioItemCompLight::itemOrSelectionChanged (juce::ChangeBroadcaster* source)
{
    auto* i = item.get();
    const bool fromSelection = source != nullptr && (source == itemListSelection || source == listViewSelection);

    // Only a message from one of the two selections may take the focus; a change of the item
    // itself or a requested refresh just repaints. The null test on source matters because the
    // stored pointers can be null too.
    if (fromSelection && i != nullptr && getWantsKeyboardFocus() && isEnabled() && isShowing()
        && getSelection().getItemArray().getLast() == i)
        grabKeyboardFocus();

    repaint();
}

void AudioItemCompLight::removeItem (const juce::String& transactionName)
{
    auto* i = item.get();

    // Checked here so that the delete button and the menu obey the same rule.
    if (i == nullptr || ! i->canBeDeleted())
        return;

    const juce::ScopedLock sl (getComponentLock (this));

    // Without a history there is no trash to move the item to, so it stays.
    if (auto* history = VEXOHistory::findFor (this))
    {
        history->beginNewTransaction (transactionName);
        i->moveToTrash (history);
    }
}

void AudioItemCompLight::rowButtonClicked (juce::Button* button)
{
    if (button == deleteButton.get())
        removeItem ("remove " + getName());
}

//==============================================================================
AudioItemComp::AudioItemComp (AudioItem& itemToShow)
    : AudioItemCompLight (itemToShow),
      DrovankDragAndDropTarget (static_cast<juce::Component&> (*this)),
      audioItem (&itemToShow),
      muteButton (std::make_unique<MuteButton> (itemToShow)),
      soloButton (std::make_unique<SoloButton> (itemToShow)),
      dropBeforeZone (std::make_unique<DropZone> (juce::Rectangle<int>(), "drop before")),
      dropAfterZone (std::make_unique<DropZone> (juce::Rectangle<int>(), "drop after"))
{
    // A single click is kept for selecting the row; a double click edits the name if the item
    // allows it.
    getNameLabel().setEditable (false, itemToShow.canBeRenamed());

    addAndMakeVisible (*muteButton);
    addAndMakeVisible (*soloButton);
    watchButton (*muteButton);
    watchButton (*soloButton);

    zones.add (dropBeforeZone.get());
    zones.add (dropAfterZone.get());
}

AudioItemComp::~AudioItemComp()
{
    unwatchButton (*muteButton);
    unwatchButton (*soloButton);
    // The list of zones belongs to the base class, which outlives the zones owned here, so it is
    // emptied before they are destroyed.
    zones.clear();
}

AudioItem* AudioItemComp::getItem() const { return audioItem.get(); }

void AudioItemComp::resized()
{
    const int w = getWidth(), h = getHeight();
    // The lower zone takes what the division leaves over, so the halves meet without a gap: a
    // height of 25 gives 12 and 13.
    dropBeforeZone->bounds = { 0, 0, w, h / 2 };
    dropAfterZone->bounds = { 0, h / 2, w, h - h / 2 };
    muteButton->setBounds (0, 0, h, h);
    soloButton->setBounds (h, 0, h, h);
    // The name gets what remains after three squares: in a row of 200 by 25 it starts at 50 and is
    // 125 wide.
    getNameLabel().setBounds (2 * h, 0, w - h - 2 * h, h);
    getDeleteButton().setBounds (w - h, 0, h, h);
}

// Drawn after the children so that the zones lie over the name and the buttons.
void AudioItemComp::paintOverChildren (juce::Graphics& g) { paintDropZones (g); }

void AudioItemComp::parentHierarchyChanged()
{
    AudioItemCompLight::parentHierarchyChanged();

    // the item finds the context-editor manager above the row; forwarded rather than registered
    // as a listener of the row, which would leave the row calling an item that has gone
    if (auto* i = audioItem.get())
        i->ContextEditorSource::componentParentHierarchyChanged (*this);
}

void AudioItemComp::mouseDown (const juce::MouseEvent& e)
{
    // The flag covers one press: it stops mouseDrag from starting a second drag and mouseUp from
    // opening the menu after one.
    dragStarted = false;
    AudioItemCompLight::mouseDown (e);
}

void AudioItemComp::mouseUp (const juce::MouseEvent& e)
{
    // The base handler ends in the item's itemClicked, which may delete this row, so the pointer
    // is tested before any member is read.
    juce::Component::SafePointer<AudioItemComp> self (this);
    AudioItemCompLight::mouseUp (e);

    if (self != nullptr && e.mods.isPopupMenu() && ! dragStarted && ! mouseMoved (e) && ! isOnSlider (e)
        && audioItem.get() != nullptr && intercepts (*this))
        showItemMenu();
}

void AudioItemComp::mouseDrag (const juce::MouseEvent& e)
{
    if (dragStarted || isOnSlider (e) || ! mouseMoved (e))
        return;

    // Carries this row's item alone, even if several are selected. If the drag cannot start the
    // flag stays false, and the next mouse movement tries again.
    if (auto* i = audioItem.get())
        dragStarted = AudioDragAndDropContainer::startDraggingObjects (this, { i }, e.mods);
}

void AudioItemComp::rowButtonClicked (juce::Button* button)
{
    auto* i = audioItem.get();

    if (i == nullptr)
        return;

    if (button == &getDeleteButton())
    {
        // an item that may not be deleted stays, as it does for the menu and for clearing the list
        removeItem ("remove");
        return;
    }

    if (button != muteButton.get() && button != soloButton.get())
        return;

    auto& selection = getSelection();

    // A button on a row outside the selection affects only its own item.
    if (! selection.isSelected (i))
        return;

    // the button has switched its own item already: the other selected items follow it
    const juce::ScopedLock sl (getComponentLock (this));
    auto* history = VEXOHistory::findFor (this);

    for (auto* selected : selection.getItemArray())
    {
        auto* other = dynamic_cast<AudioItem*> (selected);

        if (other == nullptr || other == i)
            continue;

        if (button == muteButton.get())
        {
            // Items that already have the wanted state are passed over, so they add nothing to the
            // history.
            if (other->isMuted() == i->isMuted())
                continue;

            if (history != nullptr)
                history->perform (new UndoAbleMutoSoloChange (other, i->isMuted()));
            else
                other->setMuted (i->isMuted());
        }
        else if (other->isSoloed() != i->isSoloed())
        {
            other->setSoloed (i->isSoloed());
        }
    }
}

// The caller takes firstId off the chosen id before handing it to handleItemMenuResult. Filled
// from 100, "remove" is 101 and comes back as 1; showItemMenu fills from 0, so its ids need no
// change.
void AudioItemComp::fillItemMenu (juce::PopupMenu& menu, int firstId)
{
    auto* i = audioItem.get();

    if (i == nullptr)
        return;

    if (i->canBeDeleted())
    {
        bool removable = true;

        // a list that needs an item keeps its last one
        if (auto* list = i->getOwnerAudioItemList())
            removable = ! list->isItemRequired() || list->getNumItems() > 1;

        // An item that may not be deleted gets no entry at all; the last one of a list that needs
        // an item gets a greyed one.
        menu.addItem (firstId + removeEntry, "remove", removable, false, menuIcon ("delete"));
    }

    menu.addItem (firstId + duplicateEntry, "duplicate", true, false, menuIcon ("duplicate"));
    menu.addSectionHeader ("insert new");
    menu.addItem (firstId + insertBeforeEntry, "before", true, false, menuIcon ("top"));
    menu.addItem (firstId + insertAfterEntry, "after", true, false, menuIcon ("bottom"));
}

void AudioItemComp::handleItemMenuResult (int id)
{
    auto* i = audioItem.get();

    if (i == nullptr)
        return;

    switch (id)
    {
        case removeEntry:
            removeItem ("remove " + i->getName());
            break;

        case duplicateEntry:
        {
            const juce::ScopedLock sl (getComponentLock (this));
            auto* history = VEXOHistory::findFor (this);

            if (history != nullptr)
                history->beginNewTransaction ("duplicate " + i->getName());

            i->duplicateInto (i->getOwnerAudioItemList(), history);
            break;
        }

        case insertBeforeEntry:
        case insertAfterEntry:
        {
            auto* list = i->getOwnerList();

            if (list == nullptr)
                break;

            const juce::ScopedLock sl (getComponentLock (this));
            auto* history = VEXOHistory::findFor (this);
            // For the item at index 2, "before" places the new one at 2 and "after" at 3. The
            // index is read before the new item is made.
            const int index = i->getIndex() + (id == insertAfterEntry ? 1 : 0);

            if (history != nullptr)
                history->beginNewTransaction ("insert item");

            // The transaction has begun by now, so making the item and placing it belong together.
            // If no item is made, nothing is placed.
            if (auto* made = list->createNewItem (history))
                made->moveToList (list, index, history);

            break;
        }

        default:
            break;
    }
}

void AudioItemComp::showItemMenu()
{
    juce::PopupMenu menu;
    fillItemMenu (menu, 0);

    juce::Component::SafePointer<AudioItemComp> self (this);
    MenuSeam::show (menu, juce::PopupMenu::Options().withMousePosition(), [self] (int chosen) {
        // The answer may come after the row has been deleted, hence the weak pointer; 0 means that
        // nothing was chosen.
        if (self != nullptr && chosen != 0)
            self->handleItemMenuResult (chosen);
    });
}

// Looks at the first dragged object only. It may come from another list, since the owner list's
// acceptsItem decides; dropping an item on its own row gives null.
ListItem* AudioItemComp::findReorderedItem (DrovankTreeItemDragAndDropComponent& state) const
{
    auto* own = getListItem();
    auto* dragged = dynamic_cast<ListItem*> (state.getFirstDraggedObject());
    auto* list = own != nullptr ? own->getOwnerList() : nullptr;

    if (dragged == nullptr || list == nullptr || dragged == own || ! list->acceptsItem (dragged))
        return nullptr;

    return dragged;
}

bool AudioItemComp::isInterestedInState (DrovankTreeItemDragAndDropComponent& state)
{
    // Written into the state before the item is asked, and it stays there even when the answer is
    // false.
    state.setSourceComponent (this);

    auto* i = audioItem.get();

    if (i == nullptr)
        return false;

    return i->isInterestedInDrop (&state) || findReorderedItem (state) != nullptr;
}

void AudioItemComp::objectsDropped (int x, int y, DrovankTreeItemDragAndDropComponent& state)
{
    auto* i = audioItem.get();

    if (i == nullptr)
        return;

    // Set before either path runs, so the item's own drop handling and dropAt both find this row's
    // history in the state.
    state.setHistory (VEXOHistory::findFor (this));

    // The item's own interest goes first; a drop it takes is never treated as a reorder.
    if (i->isInterestedInDrop (&state))
    {
        i->itemDropped (&state);
        return;
    }

    if (auto* dragged = findReorderedItem (state))
        dropAt (*dragged, x, y, state);
}

// Relies on findReorderedItem having returned the dragged item: that guarantees an item in this
// row and an owner list. A point outside the lower zone counts as before.
void AudioItemComp::dropAt (ListItem& dragged, int x, int y, DrovankTreeItemDragAndDropComponent& state)
{
    auto* own = getListItem();
    auto* list = own->getOwnerList();
    int index = own->getIndex();

    if (dropAfterZone->bounds.contains (x, y))
        ++index;

    auto* history = state.getHistory();
    const juce::ScopedLock sl (getComponentLock (this));

    // The modifiers come from the drag state, not from the keyboard at this moment. A copy leaves
    // the original in place, so the index is used without the correction made below for a move.
    if (state.getModifiers().isAltDown())
    {
        auto* original = dynamic_cast<AudioItem*> (&dragged);

        if (original == nullptr)
            return;

        if (history != nullptr)
            history->beginNewTransaction ("copy");

        if (auto* copy = original->duplicateInto (dynamic_cast<AudioItemList*> (list), history))
            copy->moveToList (list, index, history);

        return;
    }

    // the index counts the dragged item where it is now; once out, the places after it move up
    if (dragged.getOwnerList() == list && dragged.getIndex() < index)
        --index;

    if (history != nullptr)
        history->beginNewTransaction ("move");

    dragged.moveToList (list, index, history);
}
} // namespace pallvenor
