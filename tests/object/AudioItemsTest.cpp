/*
 * Checks how audio items behave when they are stored, copied, moved, deleted, dropped on and given
 * a preset, with items that count their prepares, releases and deletions. Items join a typed list
 * through addItems, and the checks then compare two views of that list: itemNames for its full
 * order, and processingNames for the items the audio side would walk. Where a VEXOHistory is
 * passed, removed items wait in its trash list, so undo can bring back the same objects and the
 * raw pointers kept by a test stay usable. Passing a null history makes the same calls take effect
 * without an undo step.
 */
#include "AudioItemTestSupport.h"
#include "common/TestSupport.h"
#include "items/AudioItemClient.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace pallvenor
{
using namespace test;

TEST (AudioItems, ContentCarriesFlagsNameAndIdentityInThatOrder)
{
    CountingAudioItem item ("band");
    item.setMuted (true);

    // writeXml adds a child element to the parent it is given, so the item's own element is
    // fetched from inside the holder.
    juce::XmlElement parent ("p");
    item.writeXml (parent, readmode::hostState);
    auto* element = parent.getFirstChildElement();
    ASSERT_NE (element, nullptr);

    EXPECT_EQ (element->getTagName(), "audioitem");
    juce::StringArray names;
    for (int i = 0; i < element->getNumAttributes(); ++i)
        names.add (element->getAttributeName (i));
    // juce keeps one attribute per name: the content's "id" rewrites the first one in place.
    EXPECT_EQ (names.joinIntoString (","), "type,id,muted,soloed,name");
    EXPECT_EQ (element->getStringAttribute ("muted"), "1");
    EXPECT_EQ (element->getStringAttribute ("name"), "band");
    EXPECT_EQ (element->getStringAttribute ("id"), item.getIdText());

    // A copy of the content carries the identity too.
    CountingAudioItem other ("other");
    // Identity is copied here on purpose. duplicateInto, checked further down, is the call that
    // ends with a different id.
    other.copyFrom (item, nullptr, readmode::hostState);
    EXPECT_EQ (other.getId(), item.getId());
    EXPECT_EQ (other.getName(), "band");
    EXPECT_TRUE (other.isMuted());
}

TEST (AudioItems, ReadingContentWithoutNameOrIdKeepsThem)
{
    // The name and id are recorded before reading, because an element without these attributes
    // must leave both as they were, not reset them.
    CountingAudioItem item ("kept");
    const auto id = item.getId();

    juce::XmlElement bare ("audioitem");
    item.readXmlContent (bare, readmode::hostState, nullptr);
    EXPECT_EQ (item.getName(), "kept");
    EXPECT_EQ (item.getId(), id);

    // A damaged id is not adopted either.
    juce::XmlElement damaged ("audioitem");
    damaged.setAttribute ("id", "zz12");
    damaged.setAttribute ("name", "renamed");
    // Attributes are judged one by one: the id is refused, yet the name from the same element is
    // still taken over.
    item.readXmlContent (damaged, readmode::hostState, nullptr);
    EXPECT_EQ (item.getId(), id);
    EXPECT_EQ (item.getName(), "renamed");
}

TEST (AudioItems, LockedItemSurvivesClearingItsList)
{
    for (const bool withHistory : { false, true })
    {
        VEXOHistory history;
        int deletions = 0;
        CountingItemList list;
        auto items = addItems (list, { "a", "b", "c" }, &deletions);
        // The lock sits on the middle item, so the clearing has to step over b and still reach c
        // behind it.
        items[1]->getLockedParameter().setValue (1.0);
        EXPECT_EQ (items[1]->getLockedParameter().getName(), "locked");

        list.deleteAllItems (withHistory ? &history : nullptr);
        EXPECT_EQ (itemNames (list), "b") << withHistory;
        EXPECT_EQ (processingNames (list), "b");
        // With a history, a and c are only moved to its trash list, so no destructor has run and
        // the count is 0. Without one they are deleted on the spot, which gives 2.
        EXPECT_EQ (deletions, withHistory ? 0 : 2);
    }
}

TEST (AudioItems, DuplicateIsANewObjectWithEqualContent)
{
    VEXOHistory history;
    CountingItemList list;
    auto items = addItems (list, { "x", "y" });
    items[0]->setMuted (true);

    // Listeners must never see two items with one id.
    struct IdWatcher : ListListener
    {
        // Compares each pair of items while the list is still announcing the new one. A copy that
        // entered with the id of x and got its own id afterwards would be counted as a clash, even
        // though the final ids differ.
        void itemAdded (List* l, ListItem*) override
        {
            auto& al = *dynamic_cast<AudioItemList*> (l);
            for (int i = 0; i < al.getNumItems(); ++i)
                for (int j = i + 1; j < al.getNumItems(); ++j)
                    clashes += al.getAudioItem (i)->getId() == al.getAudioItem (j)->getId() ? 1 : 0;
        }
        int clashes = 0;
    } watcher;
    list.addListListener (&watcher);

    history.beginNewTransaction ("copy");
    // A null target means the item's own list, and the copy goes to its end: x,y becomes x,y,x
    // copy.
    auto* copy = items[0]->duplicateInto (nullptr, &history);
    // The watcher is a local object that the list holds by pointer, so it has to be taken off
    // before it goes out of scope.
    list.removeListListener (&watcher);

    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (watcher.clashes, 0);
    EXPECT_EQ (itemNames (list), "x,y,x copy");
    EXPECT_NE (copy->getId(), items[0]->getId());
    EXPECT_TRUE (copy->isMuted());
    EXPECT_EQ (copy->getOwnerAudioItemList(), &list);

    // Content equal apart from identity and name.
    juce::XmlElement a ("a"), b ("a");
    items[0]->writeXmlContent (a, readmode::hostState);
    copy->writeXmlContent (b, readmode::hostState);
    a.removeAttribute ("id"), b.removeAttribute ("id");
    a.removeAttribute ("name"), b.removeAttribute ("name");
    // Both holders were given the tag "a" because isEquivalentTo compares tag names too. The false
    // argument makes the order of attributes count as well.
    EXPECT_TRUE (a.isEquivalentTo (&b, false));

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (itemNames (list), "x,y");
    // The undone copy is kept in the trash list, not deleted, so the step still has an object to
    // work with.
    EXPECT_EQ (history.getTrashList().getNumItems(), 1);

    // Without target and without owner list nothing is made.
    CountingAudioItem loose ("loose");
    EXPECT_EQ (loose.duplicateInto (nullptr, nullptr), nullptr);
}

TEST (AudioItems, TrashReleasesOnceAndUndoPreparesAgain)
{
    VEXOHistory history;
    CountingItemList list;
    // The list is prepared before it has items, so an item added later must receive the stored
    // rate and block size on entry.
    list.prepareToPlay (48000.0, 256);
    auto* item = addItem (list, "a");
    EXPECT_EQ (item->prepares, 1);
    EXPECT_EQ (item->preparedRate, 48000.0);
    EXPECT_EQ (item->preparedBlock, 256);

    // Without history: straight into a trash list.
    TrashList trash;
    item->moveToList (&trash, -1, nullptr);
    EXPECT_EQ (item->releases, 1) << "released once, although two hooks ask for it";
    EXPECT_EQ (item->getOwnerAudioItemList(), &list) << "the item remembers where it came from";
    // Coming back from a trash list counts as a fresh entry, so the item is prepared a second
    // time.
    item->moveToList (&list, -1, nullptr);
    EXPECT_EQ (item->prepares, 2);

    // With history: removal and undo.
    history.beginNewTransaction ("remove");
    ASSERT_TRUE (item->moveToTrash (&history));
    EXPECT_EQ (item->releases, 2);
    EXPECT_EQ (processingNames (list), "");
    ASSERT_TRUE (history.undo());
    // The third prepare: one for the first add, one for the return from the separate trash list,
    // one for this undo. The release count stood at 2 before it, one for each stay in a trash.
    EXPECT_EQ (item->prepares, 3);
    EXPECT_EQ (processingNames (list), "a");
}

TEST (AudioItems, ReorderKeepsTheItemPreparedAndInTheProcessingArray)
{
    VEXOHistory history;
    CountingItemList list;
    auto items = addItems (list, { "a", "b", "c" });
    // The list itself was never given a rate here, so the count is taken as a baseline and
    // compared later, with no fixed number assumed.
    const int prepares = items[0]->prepares;

    history.beginNewTransaction ("move");
    // The index is the item's final position: moving a to 2 in a,b,c gives b,c,a, and the
    // processing array has to follow the same order.
    ASSERT_TRUE (items[0]->moveTo (2, &history));
    EXPECT_EQ (itemNames (list), "b,c,a");
    EXPECT_EQ (processingNames (list), "b,c,a");
    EXPECT_EQ (items[0]->prepares, prepares) << "a reorder does not prepare under the list's lock";
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (processingNames (list), "a,b,c");
}

TEST (AudioItems, RemovalWithHistoryDropsReferencesAndUndoRestoresThem)
{
    VEXOHistory history;
    CountingItemList list;
    auto items = addItems (list, { "a", "b" });
    AudioItemClient first (&list), second (&list);
    // The references are set without a history, so the undo below can restore them only because
    // the removal itself recorded them.
    first.setItem (items[1], nullptr);
    second.setItem (items[1], nullptr);
    items[1]->selectOnlyInList();

    history.beginNewTransaction ("remove");
    ASSERT_TRUE (items[1]->moveToTrash (&history));
    EXPECT_EQ (first.getItem(), nullptr);
    EXPECT_EQ (second.getItem(), nullptr);
    // Reading items[1] after its removal is valid because the history's trash list still owns the
    // object.
    EXPECT_TRUE (items[1]->getClients().isEmpty());
    EXPECT_EQ (list.getFirstSelectedItem(), nullptr);

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (itemNames (list), "a,b");
    EXPECT_EQ (first.getItem(), items[1]);
    EXPECT_EQ (second.getItem(), items[1]);
    EXPECT_EQ (list.getFirstSelectedItem(), items[1]) << "selected before it went, selected again";
}

TEST (AudioItems, DestroyedItemLeavesNoDanglingReferences)
{
    CountingItemList list;
    auto* item = addItem (list, "a");
    item->selectOnlyInList();

    // Declared before the clients, so it outlives the client that holds it as a listener.
    struct Recorder : AudioItemClient::Listener
    {
        void itemChanged (AudioItemClient*, AudioItem* newItem) override { last = newItem, ++calls; }
        AudioItem* last = nullptr;
        int calls = 0;
    } recorder;

    AudioItemClient first (&list), second (&list);
    first.addListener (&recorder);
    first.setItem (item, nullptr);
    second.setItem (item, nullptr);
    EXPECT_EQ (recorder.last, item);

    // Deletes the item while it is still in the list, selected and referenced twice. Its
    // destruction has to undo all of these links, since no list call or history takes part.
    delete item;
    EXPECT_EQ (first.getItem(), nullptr);
    EXPECT_EQ (second.getItem(), nullptr);
    EXPECT_EQ (recorder.last, nullptr) << "a listener keeping the item hears that it is gone";
    EXPECT_EQ (list.getNumItems(), 0);
    EXPECT_EQ (list.getSelection().getNumSelected(), 0);
    EXPECT_EQ (processingNames (list), "");
}

TEST (AudioItems, ActiveFlagDecidesProcessingAndMarkingSendsAChange)
{
    CountingItemList list;
    auto* item = addItem (list, "a");
    EXPECT_TRUE (item->isActive());
    item->setActive (false);
    // An inactive item leaves the processing array, and setting the flag back puts it in again
    // without a new add.
    EXPECT_EQ (processingNames (list), "");
    item->setActive (true);
    EXPECT_EQ (processingNames (list), "a");

    EXPECT_FALSE (item->isMarked());
    item->setMarked (true);
    EXPECT_TRUE (item->isMarked());
    EXPECT_EQ (item->getIconName(), "star");
    EXPECT_EQ (item->getContextEditorCategory(), "audioitem");
}

TEST (AudioItems, DropReplacesTheItemInOneUndoableStep)
{
    VEXOHistory history;
    CountingItemList list;
    auto items = addItems (list, { "A", "B", "C" });
    // The mute does two jobs: it shows that the replacement takes over B's content, and it keeps B
    // and its copy out of the processing array.
    items[1]->setMuted (true);
    const auto idA = items[0]->getId();

    DrovankTreeItemDragAndDropComponent drag;
    // The tag holds B's stored element, id included, so the replacement must be given a new id
    // after it is read.
    auto tag = tagFor (*items[1]);
    drag.addDraggedItem (items[1]);
    drag.addDraggedItem (tag.get());
    drag.setHistory (&history);

    ASSERT_TRUE (items[0]->isInterestedInDrop (&drag));
    items[0]->itemDropped (&drag);

    EXPECT_EQ (itemNames (list), "B,B,C") << "the replacement takes the dropped-on item's place";
    // The test opens no transaction itself; the drop starts its own, named after the item that is
    // replaced.
    EXPECT_EQ (history.getUndoDescription(), "replace A");
    EXPECT_EQ (items[0]->getOwnerList(), &history.getTrashList());
    auto* replacement = list.getAudioItem (0);
    EXPECT_TRUE (replacement->isMuted());
    EXPECT_NE (replacement->getId(), items[1]->getId()) << "two live items never share an id";
    // A is in the trash and both B items are muted, which leaves C. After undo A is back and B is
    // still muted, so the array reads A,C.
    EXPECT_EQ (processingNames (list), "C");

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (itemNames (list), "A,B,C");
    // Undo returns the same object, not one rebuilt from XML, so pointers and the id held before
    // the drop match again.
    EXPECT_EQ (list.getAudioItem (0), items[0]);
    EXPECT_EQ (items[0]->getId(), idA);
    EXPECT_EQ (processingNames (list), "A,C");

    ASSERT_TRUE (history.redo());
    EXPECT_EQ (itemNames (list), "B,B,C");
}

TEST (AudioItems, ADropTheListCannotReadRemovesNothing)
{
    VEXOHistory history;
    CountingItemList list;
    auto items = addItems (list, { "A", "B" });
    history.beginNewTransaction ("mute");
    // The empty element changes neither name nor id. Its purpose is to put a real step named
    // "mute" into the history, which a failed drop must not cover.
    history.perform (new XmlAbleUndoableAction (*items[1], juce::XmlElement ("a"), readmode::hostState));

    // The tag's category matches the item, so the drop is accepted at first sight; the mismatch
    // shows only in the root element of its value.
    SimpleTaggedItem foreignRoot (items[0]->getXmlTagName(), "<eqscene name=\"S\"/>");
    auto tagOfB = tagFor (*items[1]);

    const struct
    {
        const char* what;
        SimpleTaggedItem* tag;
        bool refuse;
        bool checkTags;
    } cases[] = {
        { "the list makes no item", tagOfB.get(), true, true },
        { "a root of another kind", &foreignRoot, false, false },
    };

    for (const auto& c : cases)
    {
        // In the first case the factory returns null. In the second it would build an item from
        // the foreign root, so the refusal has to come from the list's own check.
        list.refuseAll = c.refuse;
        list.checkTags = c.checkTags;

        DrovankTreeItemDragAndDropComponent drag;
        drag.addDraggedItem (c.tag);
        drag.setHistory (&history);
        items[0]->itemDropped (&drag);

        EXPECT_EQ (itemNames (list), "A,B") << c.what;
        EXPECT_EQ (items[0]->getOwnerList(), &list) << c.what;
        EXPECT_EQ (history.getTrashList().getNumItems(), 0) << c.what;
        // A transaction opened before the replacement was known to be readable would show up here
        // as "replace A".
        EXPECT_EQ (history.getUndoDescription(), "mute") << "the user's last edit stays the one to undo: " << c.what;
    }
}

TEST (AudioItems, DropEdgeCases)
{
    CountingItemList list;
    auto items = addItems (list, { "A", "B" });

    // Without a history nothing is trashed; the replacement still comes.
    {
        DrovankTreeItemDragAndDropComponent drag;
        auto tag = tagFor (*items[1]);
        drag.addDraggedItem (tag.get());
        items[0]->itemDropped (&drag);
        // The new B goes in at index 0, where A stood, and A moves to index 1. The blocks below
        // therefore start from three items.
        EXPECT_EQ (itemNames (list), "B,A,B");
        EXPECT_NE (list.getAudioItem (0)->getId(), items[1]->getId());
    }

    // A tag of another category or an unreadable value changes nothing.
    {
        DrovankTreeItemDragAndDropComponent drag;
        SimpleTaggedItem other ("eqscene", "<eqscene/>");
        SimpleTaggedItem broken (items[1]->getXmlTagName(), "< >");
        drag.addDraggedItem (&other);
        EXPECT_FALSE (items[0]->isInterestedInDrop (&drag));
        drag.addDraggedItem (&broken);
        // Interest depends on the tag's category alone. The value is parsed at the drop, so a
        // broken one is still welcomed and then has no effect.
        EXPECT_TRUE (items[0]->isInterestedInDrop (&drag));
        items[0]->itemDropped (&drag);
        EXPECT_EQ (list.getNumItems(), 3);
    }

    // Dropping an item onto itself replaces nothing.
    {
        VEXOHistory history;
        DrovankTreeItemDragAndDropComponent drag;
        auto tag = tagFor (*items[0]);
        // The dragged object and its tag are both present, as in a real replacement, so the
        // content could be read; the drop is ignored because source and target are the same item.
        drag.addDraggedItem (items[0]);
        drag.addDraggedItem (tag.get());
        drag.setHistory (&history);
        items[0]->itemDropped (&drag);
        EXPECT_EQ (list.getNumItems(), 3);
        EXPECT_FALSE (history.canUndo());
    }
}

TEST (AudioItems, ArePresetListenersThatReadAChosenPresetUndoably)
{
    // One listener part however many chain, scene or band bases an item has.
    static_assert (std::is_base_of_v<PresetListListener, AudioItem>);

    CountingAudioItem item ("before");
    // The call goes through the listener base, the way a preset list would reach the item.
    PresetListListener& listener = item;
    EXPECT_TRUE (listener.isActive());

    juce::XmlElement preset ("audioitem");
    preset.setAttribute ("name", "after");
    preset.setAttribute ("muted", 1);

    VEXOHistory history;
    history.beginNewTransaction ("preset");
    listener.presetChosen (nullptr, preset, &history, readmode::preset);
    EXPECT_EQ (item.getName(), "after");
    EXPECT_TRUE (item.isMuted());

    ASSERT_TRUE (history.undo());
    // Name and mute were read in one action, so a single undo takes both back.
    EXPECT_EQ (item.getName(), "before");
    EXPECT_FALSE (item.isMuted());
}
} // namespace pallvenor
