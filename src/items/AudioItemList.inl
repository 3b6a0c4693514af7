// Member templates of TypedAudioItemList, included at the end of AudioItemList.h.

#include "object/VEXOHistory.h"
#include "object/DrovankTreeItemDragAndDropComponent.h"
#include "services/MenuSeam.h"

namespace pallvenor
{
template <class T>
bool TypedAudioItemList<T>::isInterestedInDrop (DrovankTreeItemDragAndDropComponent* source)
{
    if (source == nullptr)
        return false;

    if (dynamic_cast<T*> (source->getFirstDraggedObject()) != nullptr)
        return true;

    return AudioItemList::isInterestedInDrop (source);
}

template <class T>
int TypedAudioItemList<T>::dropActionFor (juce::ModifierKeys modifiers)
{
    if (modifiers.isRightButtonDown())
        return 0;

    return modifiers.isAltDown() ? 2 : 1;
}

template <class T>
void TypedAudioItemList<T>::itemDropped (DrovankTreeItemDragAndDropComponent* source)
{
    if (source == nullptr)
        return;

    auto* dragged = dynamic_cast<T*> (source->getFirstDraggedObject());

    if (dragged == nullptr)
    {
        loadDroppedPresetFiles (source);
        getMuteSoloSet().handleAsyncUpdate();
        return;
    }

    auto* history = source->getHistory();
    const int action = dropActionFor (source->getModifiers());

    if (action != 0)
    {
        performDrop (action, dragged, history);
        return;
    }

    juce::PopupMenu menu;
    menu.addItem (1, "move");
    menu.addItem (2, "copy");

    juce::WeakReference<AudioItemList> self (this);
    juce::WeakReference<AudioItem> item (dragged);
    juce::WeakReference<VEXOHistory> weakHistory (history);

    MenuSeam::show (menu, juce::PopupMenu::Options(), [self, item, weakHistory] (int chosen) {
        auto* list = dynamic_cast<TypedAudioItemList*> (self.get());

        if (list == nullptr || item.get() == nullptr || chosen == 0)
            return;

        list->performDrop (chosen, item.get(), weakHistory.get());
    });
}

template <class T>
void TypedAudioItemList<T>::performDrop (int action, AudioItem* dragged, VEXOHistory* history)
{
    if (action == 1)
    {
        if (history != nullptr)
            history->beginNewTransaction ("move");

        dragged->moveToList (this, -1, history);
    }
    else if (action == 2)
    {
        if (history != nullptr)
            history->beginNewTransaction ("copy");

        dragged->duplicateInto (this, history);
    }

    getMuteSoloSet().handleAsyncUpdate();
}

} // namespace pallvenor
