#pragma once

#include "JuceHeader.h"
#include "object/OwnedList.h"
#include "object/XmlAble.h"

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

        if (xml != nullptr)
            item->readXmlContent (*xml, mode, history);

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

    /** Appends one item per child element, in document order; items are always read in mode 0. */
    void readXmlContent (const juce::XmlElement& element, int /*mode*/, juce::UndoManager* history) override
    {
        for (auto* child : element.getChildIterator())
            createItemFromXml (history, child, 0);
    }
};

} // namespace pallvenor
