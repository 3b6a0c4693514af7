/*
 * Drives a mute/solo set through its items' setters and checks what it reports back to items and
 * listeners. Fixture joins four named members to a set and keeps the last audible list as text, so
 * a test changes a flag and then reads the recorded result at once, with no message loop. Later
 * tests cover exclusive solo, items leaving or outliving a set, XML storage and undo. The closing
 * test is separate and checks how tags compare and clone.
 */
#include "common/TestSupport.h"
#include "object/MuteSolo.h"
#include "object/TaggedItems.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace pallvenor
{
namespace
{
// Counts its own notifications and carries a name, so that results can be compared as readable
// text.
struct Member : MuteSoloItem
{
    explicit Member (juce::String n) : name (n) {}
    void muteSoloChanged() override { ++audibilityCalls; }

    juce::String name;
    int audibilityCalls = 0;
};

struct RecordingSetListener : MuteSoloSet::Listener
{
    // The static_cast holds only while every item in the listened set is a Member or derives from
    // it; a different item type joined to such a set would need another listener.
    void muteSoloChanged (const juce::Array<MuteSoloItem*>& audible) override
    {
        ++calls;
        juce::StringArray names;

        for (auto* item : audible)
            names.add (static_cast<Member*> (item)->name);

        // Keeps the order in which the set reports, so D and A audible give "D,A", while an empty
        // audible set gives an empty string.
        last = names.joinIntoString (",");
    }

    int calls = 0;
    juce::String last;
};

/** A set of members A, B, C, D (joined in this order) with a listener. */
struct Fixture
{
    Fixture()
    {
        // The listener goes in before the members join. The row with no flags needs this: its
        // setters change nothing, so the expected "D,C,B,A" can only come from the notifications
        // sent while joining.
        set.addListener (&listener);

        for (auto n : { "A", "B", "C", "D" })
        {
            members.push_back (std::make_unique<Member> (n));
            members.back()->setMuteSoloSet (&set);
        }
    }

    ~Fixture()
    {
        // Runs before any field is destroyed. The members then go first, being declared last, and
        // leave a set that still exists but no longer calls the listener.
        set.removeListener (&listener);
    }

    // Dereferences without a check, so an index whose member was reset, as one test does with D,
    // must not be used afterwards. The same holds for audibleFlags().
    Member& operator[] (size_t i) { return *members[i]; }

    // Asks each item itself instead of the set, and in joining order. With A and D soloed it gives
    // "A--D", while the listener's text for the same state is "D,A".
    juce::String audibleFlags()
    {
        juce::String flags;

        for (auto& m : members)
            flags << (m->isAudible() ? m->name : juce::String ("-"));

        return flags;
    }

    MuteSoloSet set;
    RecordingSetListener listener;
    std::vector<std::unique_ptr<Member>> members;
};
} // namespace

// Each row gives the flags of A..D (m = muted, s = soloed, b = both, . = neither); the audible set
// is reported from the set's last item to its first.
TEST (MuteSolo, AudibleSetFollowsTheFlagsOfAllItems)
{
    struct Row
    {
        const char* flags;
        const char* audible;
        const char* audibleFlags;
    };

    const Row rows[] = {
        { "....", "D,C,B,A", "ABCD" }, // nothing muted or soloed: everything plays
        { "m.m.", "D,B", "-B-D" },     // muted items drop out
        { "mmmm", "", "----" },        // all muted: silence
        { ".s..", "B", "-B--" },       // solo of one
        { "s..s", "D,A", "A--D" },     // solo of several
        { ".b..", "B", "-B--" },       // soloed and muted: the solo wins
        { "mbs.", "C,B", "-BC-" },     // solo over mute, the muted unsoloed one stays silent
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.flags);
        // A new fixture for each row keeps the flags of the previous row out of this one.
        Fixture f;

        for (size_t i = 0; i < 4; ++i)
        {
            const char c = row.flags[i];
            // Both setters run for every item, so the set passes through intermediate states; only
            // the state after D's flags are set is compared below.
            f[i].setMuted (c == 'm' || c == 'b');
            f[i].setSoloed (c == 's' || c == 'b');
        }

        EXPECT_EQ (f.listener.last, row.audible);
        EXPECT_EQ (f.audibleFlags(), row.audibleFlags);

        juce::StringArray soloed;
        for (auto* item : f.set.getSoloedItems())
            soloed.add (static_cast<Member*> (item)->name);

        juce::StringArray expectedSoloed;
        // Counts down because the soloed items are also expected from last to first. For "mbs." it
        // collects C, then B. The index is signed so that the loop can end at -1.
        for (int i = 3; i >= 0; --i)
            if (row.flags[i] == 's' || row.flags[i] == 'b')
                expectedSoloed.add (f[(size_t) i].name);

        EXPECT_EQ (soloed, expectedSoloed);
    }
}

TEST (MuteSolo, EveryChangeRecomputesAtOnceAndTellsItemsAndListeners)
{
    Fixture f;
    // Joining has already caused notifications, so the test compares against these starting counts
    // and not against zero.
    const int callsBefore = f.listener.calls;
    const int itemCallsBefore = f[0].audibilityCalls;

    // The flag changes on B, but the item count is read from A, which shows that unaffected items
    // are told as well.
    f[1].setMuted (true);
    EXPECT_EQ (f.listener.calls, callsBefore + 1);
    EXPECT_EQ (f[0].audibilityCalls, itemCallsBefore + 1) << "every item hears about every recomputation";
    EXPECT_EQ (f.listener.last, "D,C,A");

    // B is already muted and C was never soloed, so neither setter changes a flag and the count
    // stays one above the start.
    f[1].setMuted (true);
    EXPECT_EQ (f.listener.calls, callsBefore + 1) << "an unchanged flag recomputes nothing";
    f[2].setSoloed (false);
    EXPECT_EQ (f.listener.calls, callsBefore + 1);
}

TEST (MuteSolo, ItemsAndListenersAreToldFromTheLastToTheFirst)
{
    juce::StringArray log;

    // Writes into a log shared with the listeners, which makes the order between items and
    // listeners visible. The log is declared first in the test, so it outlives everything that
    // refers to it.
    struct Logging : Member
    {
        Logging (juce::String n, juce::StringArray& l) : Member (n), entries (l) {}
        void muteSoloChanged() override { entries.add (name); }
        juce::StringArray& entries;
    };

    struct LoggingListener : MuteSoloSet::Listener
    {
        LoggingListener (juce::String n, juce::StringArray& l) : name (n), entries (l) {}
        void muteSoloChanged (const juce::Array<MuteSoloItem*>&) override { entries.add (name); }
        juce::String name;
        juce::StringArray& entries;
    };

    MuteSoloSet set;
    LoggingListener first ("L1", log), second ("L2", log);
    set.addListener (&first);
    set.addListener (&second);
    // Adding L1 again must neither duplicate nor move it. It stays before L2 in the list and is
    // therefore told after it; had it moved to the end, the text below would finish with "L1 L2".
    set.addListener (&first);
    Logging a ("A", log), b ("B", log), c ("C", log);

    for (auto* m : { &a, &b, &c })
        m->setMuteSoloSet (&set);

    // Joining the set wrote entries too; clearing leaves just those of the next change.
    log.clear();
    b.setMuted (true);
    EXPECT_EQ (log.joinIntoString (" "), "C B A L2 L1") << "a listener added twice is told once";

    set.removeListener (&second);
    log.clear();
    b.setMuted (false);
    EXPECT_EQ (log.joinIntoString (" "), "C B A L1");
    set.removeListener (&first);
    for (auto* m : { &a, &b, &c })
        m->setMuteSoloSet (nullptr);
}

TEST (MuteSolo, ExclusiveSoloUnsolosTheOthers)
{
    Fixture f;
    f.set.setExclusive (true);

    // A is soloed first, then C. The second call has to clear A's flag, leaving C as the one
    // audible item.
    f[0].setSoloed (true);
    f[2].setSoloed (true);
    EXPECT_FALSE (f[0].isSoloed());
    EXPECT_TRUE (f[2].isSoloed());
    EXPECT_EQ (f.listener.last, "C");

    // Re-soloing C changes no flag, yet an exclusive set notifies again, unlike the plain set
    // tested above. The check asks for more calls, not for an exact number.
    const int calls = f.listener.calls;
    f[2].setSoloed (true);
    EXPECT_GT (f.listener.calls, calls) << "soloing an already soloed item still recomputes";
    EXPECT_TRUE (f[2].isSoloed());
    EXPECT_EQ (f.listener.last, "C");
}

TEST (MuteSolo, LeavingASetKeepsTheFlagsAndTheSetForgetsTheItem)
{
    Fixture f;
    MuteSoloSet other;
    f[1].setSoloed (true);
    f[1].setMuted (true);
    EXPECT_EQ (f.listener.last, "B");

    // B was the only soloed item. Once it leaves, no solo remains in the set and the other three
    // become audible, although B keeps both of its own flags.
    f[1].setMuteSoloSet (nullptr);
    EXPECT_TRUE (f[1].isSoloed());
    EXPECT_TRUE (f[1].isMuted());
    EXPECT_EQ (f[1].getMuteSoloSet(), nullptr);
    EXPECT_EQ (f.listener.last, "D,C,A");
    EXPECT_EQ (f.set.getItems().size(), 3);

    // Joining another set takes the item out of its old one without a separate call with nullptr.
    f[2].setMuteSoloSet (&other);
    EXPECT_EQ (f.listener.last, "D,A");
    EXPECT_EQ (other.getItems().size(), 1);

    f.members[3].reset(); // a destroyed item leaves its set
    EXPECT_EQ (f.listener.last, "A");
    EXPECT_EQ (f.set.getItems().size(), 1);

    auto lonely = std::make_unique<Member> ("E");
    {
        // The set dies first here, so it must clear the item's pointer to it. The later setMuted()
        // then works on an item that belongs to no set.
        MuteSoloSet shortLived;
        lonely->setMuteSoloSet (&shortLived);
    }
    EXPECT_EQ (lonely->getMuteSoloSet(), nullptr) << "an item outlives its set safely";
    lonely->setMuted (true);
}

TEST (MuteSolo, FlagsRoundTripThroughXmlAndMissingAttributesClearThem)
{
    Member a ("A");
    a.setMuted (true);
    a.setSoloed (true);

    juce::XmlElement parent ("parent");
    // writeXml() appends a child element to the parent, whereas writeXmlContent() further down
    // puts the attributes straight on the element it is given, whatever its tag.
    a.writeXml (parent, 0);
    auto* element = parent.getChildElement (0);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getTagName(), "mutesoloitem");
    EXPECT_EQ (element->getStringAttribute ("type"), "mutesoloitem");
    EXPECT_EQ (element->getStringAttribute ("muted"), "1");
    EXPECT_EQ (element->getStringAttribute ("soloed"), "1");

    Member b ("B");
    // Reading restores the identity along with the flags, so b ends up with the same id text as a.
    b.readXml (parent, 0, nullptr);
    EXPECT_TRUE (b.isMuted());
    EXPECT_TRUE (b.isSoloed());
    EXPECT_EQ (b.getIdText(), a.getIdText());

    // Both flags are true beforehand, so this shows that absent attributes are read as false and
    // do not leave the old values.
    b.readXmlContent (juce::XmlElement ("mutesoloitem"), 0, nullptr);
    EXPECT_FALSE (b.isMuted());
    EXPECT_FALSE (b.isSoloed());

    Member c ("C");
    juce::XmlElement cleared ("x");
    c.writeXmlContent (cleared, 0);
    EXPECT_EQ (cleared.getStringAttribute ("muted"), "0");
    EXPECT_EQ (cleared.getStringAttribute ("soloed"), "0");
}

TEST (MuteSolo, UndoableMuteChangesInBothFormsAndOnAVanishedItem)
{
    Fixture f;
    juce::UndoManager history;

    // Each change gets its own transaction. Without the second beginNewTransaction() both would
    // form one step, and the first undo() would revert A as well as B.
    history.beginNewTransaction ("toggle mute");
    // The history takes ownership of the action. Without a second argument the action flips the
    // current flag; with one it sets that value.
    ASSERT_TRUE (history.perform (new UndoAbleMutoSoloChange (&f[0])));
    EXPECT_TRUE (f[0].isMuted());
    EXPECT_EQ (f.listener.last, "D,C,B");

    history.beginNewTransaction ("mute");
    ASSERT_TRUE (history.perform (new UndoAbleMutoSoloChange (&f[1], true)));
    EXPECT_EQ (f.listener.last, "D,C");

    ASSERT_TRUE (history.undo());
    EXPECT_FALSE (f[1].isMuted());
    ASSERT_TRUE (history.undo());
    EXPECT_FALSE (f[0].isMuted());
    EXPECT_EQ (f.listener.last, "D,C,B,A");
    ASSERT_TRUE (history.redo());
    EXPECT_TRUE (f[0].isMuted());

    auto gone = std::make_unique<Member> ("gone");
    // This action stays outside the history, so its return values can be read directly. After the
    // item is destroyed, both directions report failure and touch nothing.
    UndoAbleMutoSoloChange toggle (gone.get());
    ASSERT_TRUE (toggle.perform());
    gone.reset();
    EXPECT_FALSE (toggle.undo());
    EXPECT_FALSE (toggle.perform());
}

//==============================================================================
TEST (Tags, SimpleTagsCompareByCategoryAndValueAndCloneEverything)
{
    SimpleTaggedItem tag ("EQ presets", "/presets/user/Warm.xml", "Warm");
    EXPECT_EQ (tag.getTagCategory(), "EQ presets");
    EXPECT_EQ (tag.getTagValue(), "/presets/user/Warm.xml");
    EXPECT_EQ (tag.getName(), "Warm");
    EXPECT_EQ (tag.getIconName(), "star");

    // clone() hands over a new object that the caller must delete, hence the unique_ptr. The cast
    // checks that the copy has the concrete type and not just the base.
    std::unique_ptr<TaggedItemBase> copy (tag.clone());
    auto* simpleCopy = dynamic_cast<SimpleTaggedItem*> (copy.get());
    ASSERT_NE (simpleCopy, nullptr);
    EXPECT_EQ (simpleCopy->getName(), "Warm");
    EXPECT_TRUE (*copy == tag);

    struct Row
    {
        const char* category;
        const char* value;
        bool same;
    };

    const Row rows[] = {
        { "EQ presets", "/presets/user/Warm.xml", true },
        { "EQ presets", "/presets/user/warm.xml", false }, // values compare exactly
        { "eq presets", "/presets/user/Warm.xml", false }, // categories compare exactly
        { "EQ presets", "", false },
    };

    for (const auto& row : rows)
    {
        // The name differs in each row, including the one expected to be equal, so it plays no
        // part in the comparison.
        SimpleTaggedItem other (row.category, row.value, "another name");
        EXPECT_EQ (other == tag, row.same) << row.category << " " << row.value;
    }
}

} // namespace pallvenor
