#pragma once

#include "JuceHeader.h"
#include "object/List.h"

#include <type_traits>

namespace pallvenor
{
/** A list that owns its items (of class T or derived) and deletes them with itself, last first. */
template <class T>
class OwnedList : public List, public juce::ListBoxModel
{
    static_assert (std::is_base_of<ListItem, T>::value, "OwnedList holds list items");

public:
    OwnedList() = default;

    ~OwnedList() override
    {
        // Items must not reach back into a list that is going away.
        clearWeakReferences();
        deleteHeldItems (false);
    }

    ListItem* getItem (int index) const override
    {
        return juce::isPositiveAndBelow (index, items.size()) ? items.getUnchecked (index) : nullptr;
    }

    int getNumItems() const override { return items.size(); }

    int indexOf (ListItem* item) const override
    {
        // Compared as list items rather than cast to T: an item leaving its list from its own
        // destructor no longer is a T.
        if (item != nullptr)
            for (int i = items.size(); --i >= 0;)
                if (static_cast<ListItem*> (items.getUnchecked (i)) == item)
                    return i;

        return -1;
    }

    bool acceptsItem (ListItem* item) const override { return dynamic_cast<T*> (item) != nullptr; }

    /** Inserts an item of class T that is not yet in the list (index below 0 or beyond the end
        appends); listeners and change listeners hear about it in every case. */
    void insertItem (ListItem* item, int index) override
    {
        if (auto* typed = dynamic_cast<T*> (item))
            if (! items.contains (typed))
                items.insert (index, typed);

        callItemAdded (item);
        sendChangeMessage();
    }

    void removeItem (ListItem* item) override
    {
        const int index = indexOf (item);

        if (index >= 0)
        {
            items.remove (index);
            // A removed item may be deleted later (trash cleared); the selection must not keep it.
            selection.deselect (item);
        }

        callItemRemoved (item);
        sendChangeMessage();
    }

    T* getTypedItem (int index) const { return items[index]; }
    const juce::Array<T*>& getTypedItems() const noexcept { return items; }

    /** Deletes every item at once, last first, whether it can be deleted or not, without undo. */
    virtual void deleteAllItemsNow()
    {
        deleteHeldItems (true);
        sendChangeMessage();
    }

    int getNumRows() override { return getNumItems(); }

    void paintListBoxItem (int /*row*/, juce::Graphics& g, int width, int height, bool rowIsSelected) override
    {
        if (rowIsSelected)
            g.fillAll (juce::Colour (0xffff0000));

        if (width > 0)
        {
            g.setColour (juce::Colour (0xff000000));
            g.fillRect (0, height - 1, width, 1);
        }
    }

protected:
    juce::Array<T*> items;

private:
    void deleteHeldItems (bool updateSelection)
    {
        while (! items.isEmpty())
        {
            auto* item = items.removeAndReturn (items.size() - 1);

            if (updateSelection)
                selection.deselect (item);

            setOwnerOf (*item, nullptr);
            delete item;
        }
    }
};

using SimpleOwnedList = OwnedList<ListItem>;

/** Where removed items wait while an undo can still bring them back; owned by the undo history. */
class TrashList : public SimpleOwnedList
{
public:
    TrashList() = default;
};

} // namespace pallvenor
