#include "common/TestSupport.h"
#include "object/ListReaders.h"
#include "object/ListTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace pallvenor
{
using test::fill;
using test::namesOf;
using test::NamedTestItem;
using test::NamedTestItemList;

namespace
{
/** An item that keeps its id in its content, as audio items do. */
class IdKeepingItem : public NamedTestItem
{
public:
    using NamedTestItem::NamedTestItem;

    void writeXmlContent (juce::XmlElement& element, int mode) const override
    {
        NamedTestItem::writeXmlContent (element, mode);
        element.setAttribute ("id", getIdText());
    }

    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override
    {
        NamedTestItem::readXmlContent (element, mode, history);
        juce::Uuid stored;
        if (parseIdText (element.getStringAttribute ("id"), stored))
            setId (stored);
    }
};

/** Takes only its own items' tag. */
class IdKeepingList : public XmlAbleList<NamedTestItem>
{
    PALLVENOR_XMLABLE_TYPE ("IdKeepingList")

public:
    NamedTestItem* createItem (const juce::XmlElement* xml) override
    {
        if (xml != nullptr && xml->getTagName() != "namedtestitem")
            return nullptr;

        return new IdKeepingItem ("new");
    }

    int limit = 10000;
    int getMaxNumItemsRead() const override { return limit; }
};

/** Makes an item of whatever it is handed, as a list with one item class may. */
class LenientList : public XmlAbleList<NamedTestItem>
{
    PALLVENOR_XMLABLE_TYPE ("LenientList")

public:
    NamedTestItem* createItem (const juce::XmlElement*) override { return new NamedTestItem ("new"); }
};

juce::StringArray idsOf (const ListReadInterface& list)
{
    juce::StringArray ids;

    for (int i = 0; i < list.getNumItems(); ++i)
        ids.add (dynamic_cast<XmlAble*> (list.getItem (i))->getIdText());

    return ids;
}

bool allDistinct (const juce::StringArray& ids)
{
    return std::set<juce::String> (ids.begin(), ids.end()).size() == (size_t) ids.size();
}

const char* const idX = "0123456789abcdef0123456789abcdef";
const char* const idY = "fedcba9876543210fedcba9876543210";

std::unique_ptr<juce::XmlElement> element (const juce::String& children)
{
    return test::parseXml ("<list>" + children + "</list>");
}
} // namespace

//==============================================================================
// Lists read from damaged or hostile XML keep every item they can make, give each a unique id
// and never crash (these run under the sanitizers).
TEST (ListHostileXml, KeepWhatTheyCanAndNeverShareAnId)
{
    struct Case
    {
        const char* what;
        juce::String children;
        const char* names;
        const char* idOfFirst; // the stored id the first item keeps, or null when it must be fresh
    };

    const juce::String X (idX), Y (idY);
    const Case cases[] = {
        { "unknown and wrongly cased tags make no item",
          "<namedtestitem name='A'/><bogus name='X'/><NamedTestItem name='Y'/><namedtestitem name='B'/>", "A,B", nullptr },
        { "text between elements is not an item",
          "stray text<namedtestitem name='A'/>&lt;more&gt;<![CDATA[<namedtestitem name='Z'/>]]>", "A", nullptr },
        { "duplicate ids: the first keeps it, the later ones get fresh ones",
          "<namedtestitem name='A' id='" + X + "'/><namedtestitem name='B' id='" + X + "'/>"
          "<namedtestitem name='C' id='" + Y + "'/><namedtestitem name='D' id='" + Y + "'/>", "A,B,C,D", idX },
        { "malformed and all-zero ids are not adopted",
          "<namedtestitem name='A' id='zz12'/><namedtestitem name='B' id='00000000000000000000000000000000'/>"
          "<namedtestitem name='C' id=''/>", "A,B,C", nullptr },
        { "children of unknown items are not read",
          "<bogus><namedtestitem name='inner'/></bogus><namedtestitem name='A'><namedtestitem name='deeper'/></namedtestitem>",
          "A", nullptr },
        { "no children", "", "", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto xml = element (c.children);
        ASSERT_NE (xml, nullptr);

        IdKeepingList list;
        list.readXmlContent (*xml, 1, nullptr);
        EXPECT_EQ (namesOf (list), c.names);
        EXPECT_TRUE (allDistinct (idsOf (list))) << idsOf (list).joinIntoString (",");

        for (auto& id : idsOf (list))
        {
            EXPECT_NE (id, "00000000000000000000000000000000");
        }

        if (c.idOfFirst != nullptr)
        {
            EXPECT_EQ (idsOf (list)[0], c.idOfFirst);
        }

        // What was read writes back and reads again to the same items.
        juce::XmlElement written ("list");
        list.writeXmlContent (written, 0);
        IdKeepingList again;
        again.readXmlContent (written, 0, nullptr);
        EXPECT_EQ (namesOf (again), c.names);
        EXPECT_EQ (idsOf (again), idsOf (list));
    }
}

TEST (ListHostileXml, ItemsAlreadyInTheListKeepTheirIdAndReadCopiesGetFreshOnes)
{
    IdKeepingList list;
    auto* kept = new IdKeepingItem ("kept");
    kept->moveToList (&list, -1, nullptr);
    const auto keptId = kept->getIdText();

    // Reading the list's own state again (a locked item that stays, a pasted copy) duplicates ids.
    juce::XmlElement written ("list");
    list.writeXmlContent (written, 0);
    list.readXmlContent (written, 0, nullptr);
    list.readXmlContent (written, 0, nullptr);

    EXPECT_EQ (namesOf (list), "kept,kept,kept");
    EXPECT_EQ (kept->getIdText(), keptId);
    EXPECT_TRUE (allDistinct (idsOf (list)));

    // One item made from a stored copy outside a whole read (a drop) gets a fresh id as well.
    auto* copy = list.createItemFromXml (nullptr, written.getChildElement (0), 1);
    ASSERT_NE (copy, nullptr);
    EXPECT_NE (copy->getIdText(), keptId);
    EXPECT_TRUE (allDistinct (idsOf (list)));
}

TEST (ListHostileXml, TextIsNeverTakenForAnItemEvenByALenientList)
{
    auto xml = element ("junk<a name='A'/> more junk <b name='B'/>");
    ASSERT_NE (xml, nullptr);

    LenientList list;
    list.readXmlContent (*xml, 0, nullptr);
    EXPECT_EQ (namesOf (list), "A,B");
}

TEST (ListHostileXml, HugeCountsStopAtTheLimitQuickly)
{
    auto xml = std::make_unique<juce::XmlElement> ("list");

    // Built from the end: appending walks the whole child chain each time.
    for (int i = 30000; --i >= 0;)
    {
        auto* child = new juce::XmlElement ("namedtestitem");
        child->setAttribute ("name", i);
        xml->prependChildElement (child);
    }

    {
        IdKeepingList list;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        list.readXmlContent (*xml, 0, nullptr);
        EXPECT_EQ (list.getNumItems(), 10000);
        EXPECT_EQ (list.getItem (9999)->getName(), "9999") << "the first ones are kept, in order";
        // Generous even for sanitizer builds; a read that slows down with the square of the
        // count takes far longer.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 20000.0);
    }

    {
        // The limit counts what the list already holds, with a history too.
        VEXOHistory history;
        IdKeepingList list;
        list.limit = 5;
        fill (list, { "p", "q" });
        history.beginNewTransaction ("load");
        list.readXmlContent (*xml, 0, &history);
        EXPECT_EQ (namesOf (list), "p,q,0,1,2");
        ASSERT_TRUE (history.undo());
        EXPECT_EQ (namesOf (list), "p,q");
    }
}

TEST (ListHostileXml, RefusedInsertionsAreNotSelectedByReaders)
{
    using OnlyOthers = OwnedList<test::OtherTestItem>;
    OnlyOthers others;
    AggregatedOwnedListReader reader;
    reader.addOwnedList (&others);

    NamedTestItem stranger ("stranger");
    others.insertItem (&stranger, 7);
    others.insertItem (nullptr, -3);
    EXPECT_EQ (others.getNumItems(), 0);
    EXPECT_EQ (reader.getSelection().getNumSelected(), 0);

    auto* other = new test::OtherTestItem ("other");
    other->moveToList (&others, 99, nullptr);
    EXPECT_EQ (others.getItem (0), other) << "an index beyond the end appends";
    EXPECT_TRUE (reader.getSelection().isSelected (other));
}

//==============================================================================
// A step the user did not take must never be undone: operations that fail record nothing,
// so the next undo undoes exactly the user's previous transaction, whether or not the failing
// operation began a transaction of its own.
namespace
{
struct CountingAction : juce::UndoableAction
{
    CountingAction (int& p, int& u) : performs (p), undos (u) {}
    bool perform() override { ++performs; return true; }
    bool undo() override { ++undos; return true; }
    int& performs;
    int& undos;
};

/** An item whose hooks record work of their own in the history, as items with clients do. */
class HookRecordingItem : public NamedTestItem
{
public:
    using NamedTestItem::NamedTestItem;

    void aboutToChangeList (List* newOwner, juce::UndoManager* history) override
    {
        NamedTestItem::aboutToChangeList (newOwner, history);
        history->perform (new CountingAction (hookPerforms, hookUndos));
    }

    void aboutToBeTrashed (juce::UndoManager* history) override
    {
        NamedTestItem::aboutToBeTrashed (history);
        history->perform (new CountingAction (hookPerforms, hookUndos));
    }

    int hookPerforms = 0;
    int hookUndos = 0;
};

/** An item whose content, when read with a history, records a step of its own there. */
class ContentRecordingItem : public NamedTestItem
{
public:
    ContentRecordingItem (int& p, int& u) : NamedTestItem ("content"), performs (p), undos (u) {}

    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override
    {
        NamedTestItem::readXmlContent (element, mode, history);
        if (history != nullptr)
            history->perform (new CountingAction (performs, undos));
    }

    int& performs;
    int& undos;
};

/** A stored list that makes items it then refuses, as a typed list may. */
class RefusingList : public XmlAbleList<NamedTestItem>
{
    PALLVENOR_XMLABLE_TYPE ("RefusingList")

public:
    NamedTestItem* createItem (const juce::XmlElement*) override { return new ContentRecordingItem (performs, undos); }
    bool acceptsItem (ListItem*) const override { return false; }

    int performs = 0;
    int undos = 0;
};

struct NullFactory : ListItemFactory
{
    ListItem* createNewItem() override { return nullptr; }
};

struct PlainFactory : ListItemFactory
{
    ListItem* createNewItem() override { return new NamedTestItem ("made"); }
};
} // namespace

TEST (UndoSteps, FailingOperationsNeverLeaveAStepThatUndoesAnEarlierTransaction)
{
    using OnlyOthers = OwnedList<test::OtherTestItem>;

    struct Fixture
    {
        VEXOHistory history;
        NamedTestItemList list;
        OnlyOthers others;
        RefusingList refusing;
        NullFactory nullFactory;
        PlainFactory plainFactory;
        HookRecordingItem* hooked = nullptr;
        int deletions = 0;
    };

    struct Case
    {
        const char* what;
        std::function<bool (Fixture&)> fail; // answers what the operation answered
    };

    const Case cases[] = {
        { "a factory that makes nothing", [] (Fixture& f) {
              f.list.setItemFactory (&f.nullFactory);
              return f.list.createNewItem (&f.history) != nullptr; } },
        { "a list that refuses what its factory made", [] (Fixture& f) {
              f.others.setItemFactory (&f.plainFactory);
              return f.others.createNewItem (&f.history) != nullptr; } },
        { "a stored element of another kind", [] (Fixture& f) {
              juce::XmlElement foreign ("bogus");
              return f.list.createItemFromXml (&f.history, &foreign, 1) != nullptr; } },
        { "a stored element for a list that refuses the item it makes", [] (Fixture& f) {
              juce::XmlElement stored ("namedtestitem");
              const bool made = f.refusing.createItemFromXml (&f.history, &stored, 1) != nullptr;
              return made || f.refusing.performs != 0; } },
        { "a move into a list that refuses the item", [] (Fixture& f) {
              return f.hooked->moveToList (&f.others, -1, &f.history); } },
        { "a move into no list", [] (Fixture& f) {
              return f.hooked->moveToList (nullptr, -1, &f.history); } },
        { "a removal through an undo manager without a trash", [] (Fixture& f) {
              juce::UndoManager plain;
              const bool moved = f.hooked->moveToTrash (&plain);
              return moved || plain.canUndo(); } },
    };

    for (const bool beginsOwnTransaction : { true, false })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + (beginsOwnTransaction ? ", own transaction" : ", no transaction"));
            Fixture f;
            fill (f.list, { "A", "B" });
            f.hooked = new HookRecordingItem ("H");
            f.hooked->moveToList (&f.list, -1, nullptr);

            // The user's earlier step: B to the front.
            f.history.beginNewTransaction ("earlier");
            ASSERT_TRUE (f.list.getItem (1)->moveTo (0, &f.history));
            ASSERT_EQ (namesOf (f.list), "B,A,H");

            if (beginsOwnTransaction)
                f.history.beginNewTransaction ("failing");

            EXPECT_FALSE (c.fail (f));
            EXPECT_EQ (namesOf (f.list), "B,A,H") << "a failed operation changes nothing";
            EXPECT_EQ (f.hooked->hookPerforms, 0) << "no hook ran for a move that did not happen";
            EXPECT_EQ (f.hooked->getOwnerList(), &f.list);
            EXPECT_EQ (f.history.getUndoDescriptions(), juce::StringArray ("earlier"));

            ASSERT_TRUE (f.history.undo());
            EXPECT_EQ (namesOf (f.list), "A,B,H") << "the undo undoes the earlier step, all of it";
            EXPECT_EQ (f.hooked->hookUndos, 0);
            EXPECT_FALSE (f.history.canUndo());
            EXPECT_EQ (f.history.getTrashList().getNumItems(), 0);

            ASSERT_TRUE (f.history.redo());
            EXPECT_EQ (namesOf (f.list), "B,A,H");
        }
    }
}

TEST (UndoSteps, HooksOfAMoveThatHappensShareItsStep)
{
    VEXOHistory history;
    NamedTestItemList list, other;
    fill (list, { "A" });
    auto* hooked = new HookRecordingItem ("H");
    hooked->moveToList (&list, -1, nullptr);

    history.beginNewTransaction ("earlier");
    ASSERT_TRUE (list.getItem (0)->moveToList (&other, -1, &history));

    history.beginNewTransaction ("remove H");
    ASSERT_TRUE (hooked->moveToTrash (&history));
    EXPECT_EQ (hooked->hookPerforms, 2) << "trash warning and list change, both recorded";
    EXPECT_EQ (history.getUndoDescriptions(), juce::StringArray ({ "remove H", "earlier" }));

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (hooked->hookUndos, 2);
    EXPECT_EQ (namesOf (list), "H");
    EXPECT_EQ (namesOf (other), "A") << "the earlier step stays done";
    EXPECT_EQ (history.getUndoDescription(), "earlier");
}

TEST (UndoSteps, AMoveAskedForFromInsideAnUndoIsRefusedWithoutSideEffects)
{
    VEXOHistory history;
    NamedTestItemList list, other;
    auto* hooked = new HookRecordingItem ("H");
    hooked->moveToList (&list, -1, nullptr);

    // An action whose undo (wrongly) moves an item through the history: the framework would
    // discard the move, so the item must stay put and its hooks must not run.
    struct NestedMove : juce::UndoableAction
    {
        NestedMove (ListItem& i, List& t, juce::UndoManager& h) : item (i), target (t), history (h) {}
        bool perform() override { return true; }
        bool undo() override { refused = ! item.moveToList (&target, -1, &history); return true; }
        ListItem& item;
        List& target;
        juce::UndoManager& history;
        bool refused = false;
    };

    auto* nested = new NestedMove (*hooked, other, history);
    history.beginNewTransaction ("odd");
    ASSERT_TRUE (history.perform (nested));
    ASSERT_TRUE (history.undo());
    EXPECT_TRUE (nested->refused);
    EXPECT_EQ (hooked->getOwnerList(), &list);
    EXPECT_TRUE (hooked->announcedOwners.empty()) << "no hook for a move that cannot happen";
}
} // namespace pallvenor
