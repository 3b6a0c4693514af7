#pragma once

#include "object/HistorySource.h"
#include "object/OwnedList.h"
#include "object/VEXOHistory.h"
#include "object/XmlAbleList.h"

#include <memory>
#include <vector>

namespace pallvenor::test
{
/** A stored, named list item that counts its deletions and remembers what its hooks saw. */
class NamedTestItem : public XmlAbleListItem
{
    PALLVENOR_XMLABLE_TYPE ("NamedTestItem")

public:
    explicit NamedTestItem (const juce::String& itemName = {}, int* deletionCounter = nullptr)
        : name (itemName), deletions (deletionCounter)
    {
    }

    ~NamedTestItem() override
    {
        if (deletions != nullptr)
            ++*deletions;
    }

    juce::String getName() const override { return name; }
    void setName (const juce::String& newName) override { name = newName; }

    bool canBeDeleted() override { return ! locked; }
    void setActiveState (bool active) override { activeStates.push_back (active); }
    void aboutToBeTrashed (juce::UndoManager*) override { ++trashWarnings; }
    void aboutToChangeList (List* newOwner, juce::UndoManager*) override { announcedOwners.push_back (newOwner); }
    void ownerListChanged (List* newOwner) override { reportedOwners.push_back (newOwner); }

    void writeXmlContent (juce::XmlElement& element, int mode) const override
    {
        XmlAble::writeXmlContent (element, mode);
        element.setAttribute ("name", name);
    }

    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override
    {
        XmlAble::readXmlContent (element, mode, history);
        name = element.getStringAttribute ("name", name);
        lastReadMode = mode;
    }

    bool locked = false;
    int trashWarnings = 0;
    int lastReadMode = -1;
    std::vector<bool> activeStates;
    std::vector<List*> announcedOwners;
    std::vector<List*> reportedOwners;

private:
    juce::String name;
    int* deletions;
};

/** An item of another class, for lists that take only their own kind. */
class OtherTestItem : public NamedTestItem
{
public:
    using NamedTestItem::NamedTestItem;
};

/** A stored list of NamedTestItems; children with another tag make no item. */
class NamedTestItemList : public XmlAbleList<NamedTestItem>
{
    PALLVENOR_XMLABLE_TYPE ("NamedTestItemList")

public:
    NamedTestItem* createItem (const juce::XmlElement* xml) override
    {
        if (xml != nullptr && ! xml->hasTagName (NamedTestItem::getStaticXmlTypeName()))
            return nullptr;

        return new NamedTestItem ("new", deletions);
    }

    int* deletions = nullptr;
};

/** A component that answers an undo history, as the frame editor does. */
class HistoryHolder : public juce::Component, public HistorySource
{
public:
    explicit HistoryHolder (VEXOHistory* historyToUse) : history (historyToUse) {}
    VEXOHistory* getHistory() override { return history; }

private:
    VEXOHistory* history;
};

/** Names of a list's items in order, joined by commas. */
inline juce::String namesOf (const ListReadInterface& list)
{
    juce::StringArray names;

    for (int i = 0; i < list.getNumItems(); ++i)
        names.add (list.getItem (i) != nullptr ? list.getItem (i)->getName() : juce::String ("<null>"));

    return names.joinIntoString (",");
}

/** Fills list with fresh items of the given names, without undo; answers them in order. */
inline std::vector<NamedTestItem*> fill (List& list, const juce::StringArray& names, int* deletions = nullptr)
{
    std::vector<NamedTestItem*> made;

    for (auto& n : names)
    {
        auto* item = new NamedTestItem (n, deletions);
        item->moveToList (&list, -1, nullptr);
        made.push_back (item);
    }

    return made;
}
} // namespace pallvenor::test
