#pragma once

#include "JuceHeader.h"
#include "object/OwnedList.h"
#include "object/XmlAble.h"

#include <set>

namespace pallvenor
{
/** A list item that stores itself as XML. */
class XmlAbleListItem : public ListItem, public virtual XmlAble
{
public:
    XmlAbleListItem() = default;
};

/** An owned list that stores its items as one child element each, in list order, and makes
    its items itself (it is its own item factory). */
template <class T>
class XmlAbleList : public SimpleOwnedList, public virtual XmlAble, public ListItemFactory
{
public:
    XmlAbleList() { setItemFactory (this); }

    using List::createNewItem;

    ListItem* createNewItem() override { return createItem (nullptr); }

    /** Makes an item (from xml when given, reading its content in mode) and appends it,
        undoably with a history. Null when nothing was made or the list refused it. */
    virtual T* createItemFromXml (juce::UndoManager* history, const juce::XmlElement* xml, int mode)
    {
        auto* item = createItem (xml);

        if (item == nullptr)
            return nullptr;

        // Asked before the content is read: reading may record steps in the history, which would
        // stay behind there (and fail on undo) for an item that is then thrown away.
        if (! acceptsItem (item) || (history != nullptr && history->isPerformingUndoRedo()))
        {
            delete item;
            return nullptr;
        }

        if (xml != nullptr)
        {
            item->readXmlContent (*xml, mode, history);

            // Items that keep their id in their content could bring one this list already has
            // (a copy, a damaged or hostile file); lookups by id need each to be unique here,
            // before any listener sees the item.
            giveUniqueId (*item);
        }

        item->moveToList (this, -1, history);

        if (item->getOwnerList() == nullptr)
        {
            delete item;
            return nullptr;
        }

        return item;
    }

    /** The concrete list decides the class of a new item; xml may be null. */
    virtual T* createItem (const juce::XmlElement* xml) = 0;

    void writeXmlContent (juce::XmlElement& element, int mode) const override
    {
        for (auto* item : items)
            if (auto* stored = dynamic_cast<XmlAble*> (item))
                stored->writeXml (element, mode);
    }

    /** Appends one item per child element, in document order; items are always read in mode 0.
        Text between the elements is not an item, and reading stops once the list holds
        getMaxNumItemsRead() items. */
    void readXmlContent (const juce::XmlElement& element, int /*mode*/, juce::UndoManager* history) override
    {
        readItemElements (element, 0, history);
    }

    /** The most items a read fills the list up to; the rest of a larger (hostile) element is
        ignored. No stored state comes near it, and it keeps a hostile element from costing
        unbounded memory and time. */
    virtual int getMaxNumItemsRead() const { return 10000; }

protected:
    /** Appends one item per child element that is not text, read in mode, until the list holds
        getMaxNumItemsRead() items; each read item's id is made unique at the cost of one lookup. */
    void readItemElements (const juce::XmlElement& element, int mode, juce::UndoManager* history)
    {
        std::set<juce::Uuid> ids;

        for (auto* item : items)
            if (auto* identified = dynamic_cast<IdObject*> (item))
                ids.insert (identified->getId());

        const juce::ScopedValueSetter<std::set<juce::Uuid>*> scope (idsWhileReading, &ids);
        const int limit = getMaxNumItemsRead();

        for (auto* child : element.getChildIterator())
        {
            if (getNumItems() >= limit)
                break;

            if (! child->isTextElement())
                createItemFromXml (history, child, mode);
        }
    }

private:
    void giveUniqueId (IdObject& item)
    {
        const auto isTaken = [this, &item] (const juce::Uuid& id)
        {
            if (idsWhileReading != nullptr)
                return idsWhileReading->count (id) != 0;

            for (auto* other : items)
                if (auto* identified = dynamic_cast<IdObject*> (other))
                    if (identified != &item && identified->getId() == id)
                        return true;

            return false;
        };

        while (isTaken (item.getId()))
            item.renewId();

        if (idsWhileReading != nullptr)
            idsWhileReading->insert (item.getId());
    }

    std::set<juce::Uuid>* idsWhileReading = nullptr;
};

} // namespace pallvenor
