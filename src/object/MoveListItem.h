#pragma once

#include "JuceHeader.h"
#include "object/List.h"

namespace pallvenor
{
class VEXOHistory;

/** The undoable move of one item from the list it is in (or, for an item in no list, from the
    history's trash) to a target list. Everything is held weakly: once the item or the list it
    would go to is gone, perform and undo change nothing and answer false. */
class MoveListItem : public juce::UndoableAction
{
public:
    MoveListItem (ListItem* item, List* target, juce::UndoManager* history, int newIndex);

    bool perform() override;
    bool undo() override;

private:
    int oldIndex = -1;
    int newIndex = -1;
    juce::WeakReference<ListItem> item;
    juce::WeakReference<List> source;
    juce::WeakReference<List> target;
    juce::WeakReference<List> current;
    juce::WeakReference<VEXOHistory> history;

    bool moveTo (List* destination, int index);

    JUCE_DECLARE_NON_COPYABLE (MoveListItem)
};

} // namespace pallvenor
