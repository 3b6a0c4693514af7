#include "AudioItemTestSupport.h"
#include "common/TestSupport.h"
#include "items/AudioItemClient.h"

#include <gtest/gtest.h>

namespace pallvenor
{
using namespace test;

namespace
{
/** The stored element of a client referring to item. */
std::unique_ptr<juce::XmlElement> storedClient (AudioItem& item, int mode = readmode::hostState)
{
    AudioItemClient client;
    client.setItem (&item, nullptr);
    auto parent = std::make_unique<juce::XmlElement> ("state");
    client.writeXml (*parent, mode);
    return parent;
}
} // namespace

TEST (ItemReferences, StoredFormCarriesRefidAndTheItemsWholeState)
{
    CountingItemList list;
    auto* item = addItem (list, "ref");
    item->setMuted (true);

    auto parent = storedClient (*item);
    auto* element = parent->getFirstChildElement();
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getTagName(), "audioitemclient");
    EXPECT_EQ (element->getStringAttribute ("type"), "audioitemclient");
    EXPECT_TRUE (element->hasAttribute ("id"));
    EXPECT_EQ (element->getStringAttribute ("refid"), item->getIdText());
    ASSERT_EQ (element->getNumChildElements(), 1);
    auto* copy = element->getFirstChildElement();
    EXPECT_EQ (copy->getTagName(), "audioitem");
    EXPECT_EQ (copy->getStringAttribute ("name"), "ref");
    EXPECT_EQ (copy->getStringAttribute ("muted"), "1");

    // An empty client stores no copy and no refid.
    AudioItemClient empty;
    juce::XmlElement holder ("h");
    empty.writeXml (holder, readmode::hostState);
    EXPECT_FALSE (holder.getFirstChildElement()->hasAttribute ("refid"));
    EXPECT_EQ (holder.getFirstChildElement()->getNumChildElements(), 0);
}

TEST (ItemReferences, ReadModesDecideBetweenReattachingAndRecreating)
{
    struct Case
    {
        int mode;
        bool itemPresent;
        bool reattaches; // else a fresh copy is appended
    };

    const Case cases[] = {
        { readmode::hostState, true, true },
        { readmode::likeHostState, true, true },
        { readmode::preset, true, false },
        { readmode::hostState, false, false },
        { readmode::preset, false, false },
    };

    for (const auto& c : cases)
    {
        CountingItemList list;
        auto* item = addItem (list, "target");
        auto stored = storedClient (*item);

        if (! c.itemPresent)
            delete item;

        const int before = list.getNumItems();
        AudioItemClient client (&list);
        client.readXml (*stored, c.mode, nullptr);
        ASSERT_NE (client.getItem(), nullptr) << c.mode;

        if (c.reattaches)
        {
            EXPECT_EQ (client.getItem(), item);
            EXPECT_EQ (list.getNumItems(), before) << "nothing is created";
        }
        else
        {
            EXPECT_EQ (list.getNumItems(), before + 1);
            EXPECT_EQ (list.getAudioItem (before), client.getItem()) << "appended";
            EXPECT_EQ (client.getItem()->getName(), "target");
            EXPECT_NE (client.getItem()->getIdText(), stored->getFirstChildElement()->getStringAttribute ("refid"))
                << "a re-created copy gets a fresh id";
        }

        EXPECT_TRUE (client.getItem()->getClients().contains (&client));
    }
}

TEST (ItemReferences, RefreshModeCopiesStoredStateIntoTheReferencedItem)
{
    CountingItemList list;
    auto* item = addItem (list, "live");
    auto stored = storedClient (*item);
    stored->getFirstChildElement()->getFirstChildElement()->setAttribute ("muted", "1");
    stored->getFirstChildElement()->getFirstChildElement()->setAttribute ("name", "refreshed");

    AudioItemClient client (&list);
    client.setItem (item, nullptr);
    client.readXml (*stored, readmode::refreshReference, nullptr);
    EXPECT_EQ (client.getItem(), item);
    EXPECT_EQ (item->getName(), "refreshed");
    EXPECT_TRUE (item->isMuted());
    EXPECT_EQ (list.getNumItems(), 1);

    // A stored client without a copy refreshes nothing and keeps the reference.
    auto bare = std::make_unique<juce::XmlElement> ("state");
    bare->createNewChildElement ("audioitemclient");
    client.readXml (*bare, readmode::refreshReference, nullptr);
    EXPECT_EQ (client.getItem(), item);
}

TEST (ItemReferences, UnknownOrMissingTargets)
{
    CountingItemList list;
    auto* item = addItem (list, "a");
    auto stored = storedClient (*item);
    auto* element = stored->getFirstChildElement();

    // Without a list nothing can be found or made.
    {
        AudioItemClient listless;
        listless.readXml (*stored, readmode::hostState, nullptr);
        EXPECT_EQ (listless.getItem(), nullptr);
    }

    // An unknown refid with a copy re-creates the item.
    element->setAttribute ("refid", juce::Uuid().toString());
    {
        AudioItemClient client (&list);
        client.readXml (*stored, readmode::hostState, nullptr);
        ASSERT_NE (client.getItem(), nullptr);
        EXPECT_NE (client.getItem(), item);
        EXPECT_EQ (list.getNumItems(), 2);
    }

    // Without a copy the client ends with no item; a damaged refid finds nothing.
    element->deleteAllChildElements();
    for (const char* refid : { "0123", "zz", "" })
    {
        element->setAttribute ("refid", refid);
        AudioItemClient client (&list);
        client.setItem (item, nullptr);
        client.readXml (*stored, readmode::hostState, nullptr);
        EXPECT_EQ (client.getItem(), nullptr) << refid;
    }
}

TEST (ItemReferences, ChangesUndoAndAVanishedItemUndoesToNull)
{
    VEXOHistory history;
    CountingItemList list;
    auto items = addItems (list, { "a", "b" });
    AudioItemClient client (&list);

    history.beginNewTransaction ("pick a");
    client.setItem (items[0], &history);
    history.beginNewTransaction ("pick b");
    client.setItem (items[1], &history);
    EXPECT_FALSE (items[0]->getClients().contains (&client));
    EXPECT_TRUE (items[1]->getClients().contains (&client));

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (client.getItem(), items[0]);
    ASSERT_TRUE (history.redo());
    EXPECT_EQ (client.getItem(), items[1]);

    delete items[0];
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (client.getItem(), nullptr) << "the earlier item was deleted meanwhile";

    // A client that has gone makes its actions fail.
    auto gone = std::make_unique<AudioItemClient> (&list);
    AudioItemClientItemChangeAction action (gone.get(), items[1]);
    gone.reset();
    EXPECT_FALSE (action.perform());
    EXPECT_FALSE (action.undo());
}

TEST (ItemReferences, DestroyingAClientUnregistersIt)
{
    CountingItemList list;
    auto* item = addItem (list, "a");
    {
        AudioItemClient client (&list);
        client.setItem (item, nullptr);
        EXPECT_EQ (item->getClients().size(), 1);
    }
    EXPECT_TRUE (item->getClients().isEmpty());
}

TEST (ItemReferences, ReferencesByIdSurviveAStateRoundTrip)
{
    // An owner storing a list and two references into it.
    auto writeState = [] (CountingItemList& list, AudioItemClient& first, AudioItemClient& second) {
        auto state = std::make_unique<juce::XmlElement> ("state");
        list.writeXml (*state, readmode::hostState);
        auto* refs = state->createNewChildElement ("refs");
        first.writeXml (*refs, readmode::hostState);
        auto* refs2 = state->createNewChildElement ("refs2");
        second.writeXml (*refs2, readmode::hostState);
        return state;
    };

    CountingItemList list;
    auto items = addItems (list, { "a", "b", "c" });
    AudioItemClient first (&list), second (&list);
    first.setItem (items[2], nullptr);
    second.setItem (items[0], nullptr);
    auto state = writeState (list, first, second);

    // Restored into fresh objects: the list first, then the references find the items by id.
    CountingItemList restoredList;
    AudioItemClient restoredFirst (&restoredList), restoredSecond (&restoredList);
    restoredList.readXml (*state, readmode::hostState, nullptr);
    restoredFirst.readXml (*findChildExact (*state, "refs"), readmode::hostState, nullptr);
    restoredSecond.readXml (*findChildExact (*state, "refs2"), readmode::hostState, nullptr);

    EXPECT_EQ (itemNames (restoredList), "a,b,c") << "nothing re-created";
    EXPECT_EQ (restoredFirst.getItem(), restoredList.getAudioItem (2));
    EXPECT_EQ (restoredSecond.getItem(), restoredList.getAudioItem (0));
    EXPECT_EQ (restoredFirst.getItem()->getId(), items[2]->getId());

    // And the restored state writes back the same.
    auto again = writeState (restoredList, restoredFirst, restoredSecond);
    EXPECT_TRUE (again->isEquivalentTo (state.get(), false));
}
} // namespace pallvenor
