/*
 * Checks the process-wide registry of EQ instances by letting FakeInstance objects join it when
 * built and leave it when destroyed. The fixture fetches the registry before a test and insists
 * that it is empty, so the tests can state exact names, indices and counts. Lookups, parent links
 * and audibility are then read back while instances come, go or change. A vanished instance has to
 * read as null wherever it was known by name or id.
 */
#include "common/TestSupport.h"
#include "eq/InstanceTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace pallvenor;
using pallvenor::test::FakeInstance;

namespace
{
// The registry outlives a single test, so instances made in a body must be gone by its end;
// otherwise an automatic name such as "EQ" would be taken in the next test.
class EQInstanceListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registry = getEQInstanceList();
        ASSERT_NE (registry, nullptr);
        ASSERT_EQ (registry->size(), 0) << "an earlier test left an instance registered";
    }

    EQInstanceList* registry = nullptr;
};

// A text that does not parse is reported but the function still returns, since gtest's ASSERT
// macros cannot be used in a function that returns a value.
juce::Uuid idFrom (const char* text)
{
    juce::Uuid id;
    EXPECT_TRUE (IdObject::parseIdText (text, id));
    return id;
}
} // namespace

TEST_F (EQInstanceListTest, OneRegistryPerProcess)
{
    EXPECT_EQ (getEQInstanceList(), registry);
    EXPECT_EQ (EQInstanceList::getInstanceWithoutCreating(), registry);
}

TEST_F (EQInstanceListTest, InstancesFindEachOtherAndGetUniqueNames)
{
    // Holding the instances by pointer keeps their addresses stable when the vector grows; being
    // alive together makes the later ones find the earlier names taken.
    std::vector<std::unique_ptr<FakeInstance>> instances;

    for (int i = 0; i < 4; ++i)
        instances.push_back (std::make_unique<FakeInstance>());

    const char* expected[] = { "EQ", "EQ1", "EQ2", "EQ3" };

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (instances[(size_t) i]->getName(), expected[i]);
        EXPECT_EQ (registry->findByName (expected[i]), instances[(size_t) i].get());
        EXPECT_EQ (registry->findById (instances[(size_t) i]->getId()), instances[(size_t) i].get());
        EXPECT_EQ (registry->indexOf (instances[(size_t) i].get()), i);
    }

    // Renaming: the own name does not count, another instance's does; case matters.
    instances[1]->setName ("EQ1");
    EXPECT_EQ (instances[1]->getName(), "EQ1");
    instances[1]->setName ("EQ2");
    // "EQ2" belongs to instances[2], so a number is appended to the wanted name: "EQ2" and 1 give
    // "EQ21".
    EXPECT_EQ (instances[1]->getName(), "EQ21");
    EXPECT_EQ (registry->findByName ("EQ21"), instances[1].get());
    EXPECT_EQ (registry->findByName ("EQ1"), nullptr);
    instances[3]->setName ("eq");
    EXPECT_EQ (instances[3]->getName(), "eq");
    EXPECT_EQ (registry->findByName ("eq"), instances[3].get());
    EXPECT_EQ (registry->findByName ("EQ"), instances[0].get());

    // A name freed by a destroyed instance is given out again.
    instances[0].reset();
    EXPECT_EQ (registry->findByName ("EQ"), nullptr);
    FakeInstance again;
    EXPECT_EQ (again.getName(), "EQ");
}

TEST_F (EQInstanceListTest, NewestRegisteredWinsAndDestroyedInstancesAreGone)
{
    auto older = std::make_unique<FakeInstance>();
    auto newer = std::make_unique<FakeInstance>();
    const auto shared = idFrom ("0123456789abcdef0123456789abcdef");
    // setId takes the id without refusing a clash, unlike adoptStoredId, which is how two live
    // instances come to share one here.
    older->setId (shared);
    newer->setId (shared);

    EXPECT_EQ (registry->findById (shared), newer.get());
    newer.reset();
    EXPECT_EQ (registry->findById (shared), older.get());

    const auto id = older->getId();
    older.reset();
    EXPECT_EQ (registry->findById (id), nullptr);
    EXPECT_EQ (registry->size(), 0);
}

TEST_F (EQInstanceListTest, RegistryListenersHearJoinsAndLeaves)
{
    struct Recorder : EQInstanceList::Listener
    {
        void instanceAdded (EQInstanceList&, EQInstance& i) override { events.add ("+" + i.getName()); }
        // The leaving instance must still answer getName while this callback runs.
        void instanceRemoved (EQInstanceList&, EQInstance& i) override { events.add ("-" + i.getName()); }
        juce::StringArray events;
    } recorder;

    registry->addInstanceListener (&recorder);
    {
        // Locals are destroyed in reverse order, so b, named "EQ1", leaves before a.
        FakeInstance a, b;
    }
    // recorder is a local, so it has to be taken off the registry, which lives on.
    registry->removeInstanceListener (&recorder);
    EXPECT_EQ (recorder.events.joinIntoString (" "), "+EQ +EQ1 -EQ1 -EQ");
}

TEST_F (EQInstanceListTest, StoredIdsAreAdoptedOnlyWhenWellFormedAndFree)
{
    FakeInstance a, b;
    const auto before = b.getId();

    struct Case { const char* text; bool changes; };
    // Text that is no usable id leaves the current one in place; the last entry has 31 hex digits,
    // one short of the 32 accepted below.
    const Case malformed[] = { { "", false }, { "zz", false }, { "00000000000000000000000000000000", false },
                               { "0123456789abcdef0123456789abcde", false } };

    for (auto& c : malformed)
    {
        EXPECT_FALSE (b.adoptStoredId (c.text)) << c.text;
        EXPECT_EQ (b.getId(), before) << c.text;
    }

    // False does not mean refusal: it is returned for malformed text as well as for an id that was
    // taken over. True reports that a clash led to a fresh id.
    EXPECT_FALSE (b.adoptStoredId ("fedcba9876543210fedcba9876543210"));
    EXPECT_EQ (b.getId(), idFrom ("fedcba9876543210fedcba9876543210"));

    // Restoring a's own state into b (a duplicated track): b gets a fresh id, a keeps its own.
    const auto aId = a.getId();
    EXPECT_TRUE (b.adoptStoredId (a.getIdText()));
    EXPECT_NE (b.getId(), aId);
    EXPECT_FALSE (b.getId().isNull());
    EXPECT_EQ (registry->findById (aId), &a);
    EXPECT_EQ (registry->findById (b.getId()), &b);

    // Its own id again is no clash.
    const auto bId = b.getId();
    EXPECT_FALSE (b.adoptStoredId (b.getIdText()));
    EXPECT_EQ (b.getId(), bId);
}

TEST_F (EQInstanceListTest, ParentOfAVanishedInstanceReadsAsNone)
{
    auto parent = std::make_unique<FakeInstance>();
    FakeInstance child;
    child.setParent (parent.get());

    EXPECT_EQ (child.getParentInstance(), parent.get());
    EXPECT_TRUE (child.isDescendantOf (parent.get()));
    // The link is stored in the child, yet dependsOn also holds from the parent down to it.
    EXPECT_TRUE (parent->dependsOn (&child));

    const auto parentId = parent->getId();
    parent.reset();
    // The child keeps the id of its parent, so the link outlasts the object and simply resolves to
    // null.
    EXPECT_EQ (child.getParentId(), parentId);
    EXPECT_EQ (child.getParentInstance(), nullptr);

    // An instance registering with that id becomes the parent again.
    FakeInstance revived;
    revived.setId (parentId);
    EXPECT_EQ (child.getParentInstance(), &revived);

    // An instance never is its own parent.
    child.setParentId (child.getId());
    EXPECT_EQ (child.getParentInstance(), nullptr);
    EXPECT_FALSE (child.isDescendantOf (&child));
}

TEST_F (EQInstanceListTest, StoredParentCyclesEnd)
{
    // Cycles of one to four instances, as stored states naming each other can make.
    for (int length = 1; length <= 4; ++length)
    {
        std::vector<std::unique_ptr<FakeInstance>> ring;

        for (int i = 0; i < length; ++i)
            ring.push_back (std::make_unique<FakeInstance>());

        if (length == 1)
            ring[0]->setParentId (ring[0]->getId());
        else
            for (int i = 0; i < length; ++i)
                ring[(size_t) i]->setParent (ring[(size_t) ((i + 1) % length)].get());

        // No ring member leads to this one, so a search for it has to go round the whole cycle and
        // still stop.
        FakeInstance outsider;

        for (auto& member : ring)
        {
            EXPECT_FALSE (member->isDescendantOf (&outsider)) << length;
            EXPECT_FALSE (member->dependsOn (&outsider)) << length;
            // A member counts the others but not itself: a ring of 1 gives 0, a ring of 4 gives 3.
            EXPECT_EQ (member->getDependencies().size(), length - 1) << length;

            for (auto& other : ring)
                if (other != member)
                {
                    EXPECT_TRUE (member->isDescendantOf (other.get())) << length;
                    EXPECT_TRUE (member->dependsOn (other.get())) << length;
                }
        }

        EXPECT_TRUE (outsider.getDependencies().isEmpty());
    }
}

TEST_F (EQInstanceListTest, MuteAndSoloAcrossInstances)
{
    // Soloed instances are heard (muted or not) when any is soloed, else the unmuted ones.
    struct Case { const char* flags; const char* audible; };
    // One character per instance: 'm' muted, 's' soloed, 'S' both. In "Sm-" the first is soloed,
    // so it is heard despite its mute and the unmuted third is not, which gives "100".
    const Case cases[] = {
        { "---", "111" }, { "m--", "011" }, { "mmm", "000" }, { "s--", "100" },
        { "-s-", "010" }, { "ms-", "010" }, { "S--", "100" }, { "s-s", "101" }, { "Sm-", "100" },
    };

    for (auto& c : cases)
    {
        FakeInstance a, b, x;
        FakeInstance* all[] = { &a, &b, &x };

        for (int i = 0; i < 3; ++i)
        {
            const char f = c.flags[i];
            all[i]->getInstanceMuteSolo()->setMuted (f == 'm' || f == 'S');
            all[i]->getInstanceMuteSolo()->setSoloed (f == 's' || f == 'S');
        }

        juce::String heard;

        for (auto* instance : all)
            heard << (instance->isAudibleAmongInstances() ? "1" : "0");

        EXPECT_EQ (heard, c.audible) << c.flags;
    }
}

TEST_F (EQInstanceListTest, LeavingInstanceNoLongerSilencesOthers)
{
    FakeInstance a;
    auto soloist = std::make_unique<FakeInstance>();
    soloist->getInstanceMuteSolo()->setSoloed (true);
    // a is not muted itself; the other instance's solo alone silences it.
    EXPECT_FALSE (a.isAudibleAmongInstances());

    soloist.reset();
    EXPECT_TRUE (a.isAudibleAmongInstances());
    EXPECT_EQ (registry->getMuteSoloSet().getItems().size(), 1);

    // Registering again replaces the membership instead of adding a second one.
    a.unregisterInstance();
    EXPECT_TRUE (registry->getMuteSoloSet().getItems().isEmpty());
    a.registerInstance();
    a.registerInstance();
    EXPECT_EQ (registry->getMuteSoloSet().getItems().size(), 1);
    EXPECT_EQ (registry->size(), 1);
}

TEST_F (EQInstanceListTest, ListBoxRowsPaintNamesWithoutInstancesToo)
{
    FakeInstance a;
    EXPECT_EQ (registry->getNumRows(), 1);
    juce::Image image (juce::Image::ARGB, 100, 20, true);
    juce::Graphics g (image);
    registry->paintListBoxItem (0, g, 100, 20, true);
    // Rows 5 and -1 have no instance behind them. No pixels are compared; the calls only have to
    // return.
    registry->paintListBoxItem (5, g, 100, 20, false);
    registry->paintListBoxItem (-1, g, 0, 0, false);
}
