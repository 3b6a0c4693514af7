/*
 * Tests the list of references that an instance keeps to the analysers of its group: its own one,
 * called the master, and others added on request. Instances built with the same group name meet
 * through getAnalyzerList, and a stored reference finds its analyser by id. State travels as XML,
 * with the analyser written and read before the list so that ids are settled when references are
 * resolved. News from the group arrives through the message loop, so tests pump it before they
 * look at another instance's list.
 */
#include "analysis/AnalyserReferences.h"
#include "analysis/StereoAnalyzer.h"
#include "common/TestSupport.h"
#include "object/VEXOHistory.h"
#include "services/ModifierSeam.h"

#include <gtest/gtest.h>

#include <memory>

using namespace pallvenor;

namespace
{
juce::String uniqueGroupName()
{
    // Groups last beyond a single test, so a reused name could bring in analysers from elsewhere.
    // The prefix keeps "refs-test-1" apart from the names of other tests that also count from 1.
    static int counter = 0;
    return "refs-test-" + juce::String (++counter);
}

/** One instance's side of a tap: settings, an instance name, the analyser in the group and the
    reference list, put together and taken apart in the order a tap does. */
struct Instance
{
    Instance (const juce::String& groupName, const juce::String& instanceName)
        : name (instanceName), group (getAnalyzerList (groupName))
    {
        analyser = std::make_unique<StereoAnalyzer> (settings);
        analyser->setInstanceNameObject (&name);
        // Joining comes before the list is built, because add may give the analyser a fresh id
        // when its own is taken. The master then starts out with the id that stays.
        group->add (analyser.get());
        references = std::make_unique<AnalyserReferences> (analyser.get(), group);
    }

    ~Instance()
    {
        // Leaving the group comes first, so that others stop finding an analyser about to go. The
        // list was built on a raw pointer to the analyser and is therefore destroyed before it.
        group->remove (analyser.get());
        references.reset();
        analyser.reset();
    }

    /** The state of the list and the analyser, as a tap writes them. */
    std::unique_ptr<juce::XmlElement> save() const
    {
        auto e = std::make_unique<juce::XmlElement> ("tap");
        analyser->writeXml (*e, readmode::hostState);
        references->writeXml (*e, readmode::hostState);
        return e;
    }

    void restore (const juce::XmlElement& e)
    {
        analyser->readXml (e, readmode::hostState, nullptr);
        // The analyser is in the group already, but the id just read may belong to another member.
        // Adding it again keeps one entry and settles the clash, and this has to happen before the
        // references are read.
        group->add (analyser.get());
        references->readXml (e, readmode::hostState, nullptr);
    }

    AnalyserReference* referenceTo (const Instance& other) const
    {
        // Gives null when the list has no reference to that analyser, which several tests rely on.
        return references->findReferenceFor (other.analyser.get());
    }

    // The order of the members matters: the analyser uses the settings and the name, so both are
    // declared ahead of it and destroyed after it.
    AnalyserSettings settings;
    SimpleNamableObject name;
    AnalyzerList* group;
    std::unique_ptr<StereoAnalyzer> analyser;
    std::unique_ptr<AnalyserReferences> references;
};

// Counts the stored references including the master, so an instance alone gives 1 and one with a
// single added reference gives 2.
int countRefs (const juce::XmlElement& tap)
{
    int n = 0;
    for (auto* list : tap.getChildIterator())
        if (list->getTagName() == "analyserreferences")
            for (auto* r : list->getChildWithTagNameIterator ("ref"))
                n += r != nullptr ? 1 : 0;
    return n;
}
} // namespace

TEST (AnalyserReferences, AnInstanceAloneHasOnlyItsMaster)
{
    Instance a (uniqueGroupName(), "a");
    ASSERT_EQ (a.references->getNumItems(), 1);
    auto* master = a.references->getMaster();
    ASSERT_NE (master, nullptr);
    EXPECT_EQ (master->getTarget(), a.analyser.get());
    EXPECT_TRUE (master->isMaster());
    EXPECT_EQ (master->getIdText(), a.analyser->getIdText());
    EXPECT_EQ (master->getName(), "a");
    EXPECT_NE (dynamic_cast<StereoAnalyzerReference*> (master), nullptr);

    // A stereo analyser makes no display clients.
    auto* stereo = dynamic_cast<StereoAnalyzerReference*> (master);
    // With a channel switched on, an empty client list cannot be put down to everything being off.
    stereo->getSwitches().setValue (ChannelSwitches::left, 1.0);
    juce::Array<AnalyzerClient*> clients;
    master->getClients (clients);
    EXPECT_TRUE (clients.isEmpty());
}

TEST (AnalyserReferences, AReferenceToAClosedInstanceIsKeptAndAttachesWhenItComesBack)
{
    const auto groupName = uniqueGroupName();
    Instance a (groupName, "a");
    auto b = std::make_unique<Instance> (groupName, "b");
    test::pumpMessages (20);
    EXPECT_EQ (a.references->getNumItems(), 1) << "other analysers are added by the user only";

    // The null second argument adds the reference without an undo step.
    auto* toB = dynamic_cast<StereoAnalyzerReference*> (a.references->addReference (b->analyser.get(), nullptr));
    ASSERT_NE (toB, nullptr);
    toB->getSwitches().setValue (ChannelSwitches::side, 1.0);
    EXPECT_EQ (toB->getName(), "b");

    const auto stateOfB = b->save();
    const auto idOfB = b->analyser->getIdText();
    const auto firstSave = a.save();
    EXPECT_EQ (countRefs (*firstSave), 2);

    // From here on toB is left alone and the entry is fetched from the list again, since closing B
    // may change what the list holds.
    b.reset();
    test::pumpMessages (20);
    ASSERT_EQ (a.references->getNumItems(), 2);
    auto* gone = a.references->getTypedItem (1);
    EXPECT_EQ (gone->getTarget(), nullptr) << "reads as gone, never dangles";
    EXPECT_EQ (gone->getIdText(), idOfB);
    EXPECT_EQ (gone->getName(), "b");
    juce::Array<AnalyzerClient*> clients;
    gone->getClients (clients);
    EXPECT_TRUE (clients.isEmpty());

    // Saved again while B is away: the reference and its switches are still in the state.
    const auto secondSave = a.save();
    EXPECT_EQ (countRefs (*secondSave), 2);

    // A fresh A restored from that state, then B reopened in the same process.
    Instance restoredA (groupName, "x");
    // The first A is still in the group with the id stored in this state, so the restored one ends
    // up with another. B's id is free at this point, and the reference to it has to wait without a
    // target.
    restoredA.restore (*secondSave);
    Instance reopenedB (groupName, "y");
    // B joined the group under a new id a line earlier and gets its stored id back here. The
    // waiting reference must therefore attach when an id changes, not just when an analyser joins.
    reopenedB.restore (*stateOfB);
    EXPECT_EQ (reopenedB.analyser->getIdText(), idOfB);
    test::pumpMessages (50);

    auto* back = dynamic_cast<StereoAnalyzerReference*> (restoredA.referenceTo (reopenedB));
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->getTarget(), reopenedB.analyser.get());
    EXPECT_TRUE (back->getSwitches().isOn (ChannelSwitches::side));
    EXPECT_EQ (restoredA.references->getNumItems(), 2);
}

TEST (AnalyserReferences, AStoredMasterRestoresTheMastersSwitchesWithoutASecondReference)
{
    const auto groupName = uniqueGroupName();
    Instance a (groupName, "a");
    auto* master = dynamic_cast<StereoAnalyzerReference*> (a.references->getMaster());
    ASSERT_NE (master, nullptr);
    master->getSwitches().setValue (ChannelSwitches::right, 1.0);
    const auto state = a.save();

    // Switched off after saving, so finding it on again proves that the value came from the stored
    // state.
    master->getSwitches().setValue (ChannelSwitches::right, 0.0);
    a.restore (*state);

    ASSERT_EQ (a.references->getNumItems(), 1);
    // Fetched again instead of reusing the earlier pointer, since reading the state may replace
    // the reference object.
    auto* restored = dynamic_cast<StereoAnalyzerReference*> (a.references->getMaster());
    ASSERT_NE (restored, nullptr);
    EXPECT_TRUE (restored->getSwitches().isOn (ChannelSwitches::right));
    EXPECT_EQ (restored->getTarget(), a.analyser.get());
}

TEST (AnalyserReferences, OfTwoStoredRefsWithOneIdTheLaterIsUsed)
{
    const auto groupName = uniqueGroupName();
    Instance a (groupName, "a");
    Instance b (groupName, "b");
    const auto idB = b.analyser->getIdText();

    juce::XmlElement tap ("tap");
    a.analyser->writeXml (tap, readmode::hostState);
    auto* list = tap.createNewChildElement ("analyserreferences");
    list->setAttribute ("type", "analyserreferences");
    // Two refs with the same id, the first with "left" on and the second with "side" on.
    // Afterwards side is on and left is off, so the later ref replaces the earlier one and their
    // switches are not merged. The count of 2 is the master plus one reference.
    for (const char* channel : { "left", "side" })
    {
        auto* ref = list->createNewChildElement ("ref");
        ref->setAttribute ("id", idB);
        ref->setAttribute ("master", "0");
        // A reference without an analyser, used just to write its switches in the form the reader
        // expects.
        StereoAnalyzerReference model;
        model.getSwitches().setValue (ChannelSwitches::findChannel (channel), 1.0);
        model.writeState (*ref);
    }

    a.restore (tap);
    auto* toB = dynamic_cast<StereoAnalyzerReference*> (a.referenceTo (b));
    ASSERT_NE (toB, nullptr);
    EXPECT_TRUE (toB->getSwitches().isOn (ChannelSwitches::side));
    EXPECT_FALSE (toB->getSwitches().isOn (ChannelSwitches::left));
    EXPECT_EQ (a.references->getNumItems(), 2);
}

TEST (AnalyserReferences, HostileOrEmptyStateLeavesOnlyTheMaster)
{
    const auto groupName = uniqueGroupName();
    Instance a (groupName, "a");
    Instance b (groupName, "b");
    // With this reference in place, the first pass also shows that reading replaces the list: the
    // state does not mention B, so B's reference has to go.
    a.references->addReference (b.analyser.get(), nullptr);
    ASSERT_EQ (a.references->getNumItems(), 2);

    // The cases are an empty list, refs with a missing or unusable id next to stray text, and a
    // child with a foreign tag. The ref with id "zzz" claims to be the master but must not
    // displace the real one.
    for (const char* text : { "<analyserreferences/>",
                              "<analyserreferences><ref/><ref id=\"zzz\" master=\"1\"><x/></ref>text</analyserreferences>",
                              "<analyserreferences><other id=\"1\"/></analyserreferences>" })
    {
        juce::XmlElement tap ("tap");
        // The tap element takes ownership of the added child, hence the release.
        tap.addChildElement (test::parseXml (text).release());
        a.references->readXml (tap, readmode::hostState, nullptr);
        ASSERT_EQ (a.references->getNumItems(), 1) << text;
        EXPECT_EQ (a.references->getMaster()->getTarget(), a.analyser.get());
    }
}

TEST (AnalyserReferences, UnresolvedStoredRefsAreWrittenBackUnchanged)
{
    const auto groupName = uniqueGroupName();
    Instance a (groupName, "a");
    // The id belongs to no analyser in this new group, so the ref cannot be resolved. It has to
    // survive reading and saving, or the link would be lost while its instance is closed.
    const auto text = juce::String ("<analyserreferences><ref id=\"0123456789abcdef0123456789abcdef\" master=\"0\">"
                                    "<refchannelswitches type=\"channelswitches\"/></ref></analyserreferences>");
    juce::XmlElement tap ("tap");
    tap.addChildElement (test::parseXml (text).release());
    a.references->readXml (tap, readmode::hostState, nullptr);

    const auto saved = a.save();
    auto* list = findChildExact (*saved, "analyserreferences");
    ASSERT_NE (list, nullptr);
    auto* kept = list->getChildByAttribute ("id", "0123456789abcdef0123456789abcdef");
    ASSERT_NE (kept, nullptr);
    // Passing false makes the order of the attributes count too. The parsed temporary lives until
    // the end of the statement, so the pointer to its child stays valid during the comparison.
    EXPECT_TRUE (kept->isEquivalentTo (test::parseXml (text)->getFirstChildElement(), false));
}

TEST (AnalyserReferences, RenamingAReferenceRenamesTheInstanceEverywhere)
{
    const auto groupName = uniqueGroupName();
    Instance a (groupName, "a");
    Instance b (groupName, "b");
    Instance c (groupName, "c");
    auto* fromA = a.references->addReference (b.analyser.get(), nullptr);
    auto* fromC = c.references->addReference (b.analyser.get(), nullptr);
    ASSERT_NE (fromA, nullptr);
    ASSERT_NE (fromC, nullptr);

    // The new name goes through to the instance name object of B, where it can be read at once.
    // The reference held by C hears of it through a message, hence the wait.
    fromA->setName ("bass");
    EXPECT_EQ (b.name.getName(), "bass");
    ASSERT_TRUE (test::pumpUntil ([&] { return fromC->getName() == "bass"; }));
    EXPECT_EQ (b.references->getMaster()->getName(), "bass");
}

TEST (AnalyserReferences, AddingAndRemovingAreUndoable)
{
    const auto groupName = uniqueGroupName();
    Instance a (groupName, "a");
    Instance b (groupName, "b");
    VEXOHistory history;

    auto* added = a.references->addReference (b.analyser.get(), &history);
    ASSERT_NE (added, nullptr);
    EXPECT_EQ (a.references->getNumItems(), 2);
    EXPECT_EQ (history.getUndoDescription(), "add reference");

    ASSERT_TRUE (a.references->removeReference (added, &history));
    EXPECT_EQ (a.references->getNumItems(), 1);
    EXPECT_EQ (history.getUndoDescription(), "remove reference");

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (a.references->getNumItems(), 2);
    // Undo brings back the same object and not a copy, so the pointer is still good for the second
    // removal.
    EXPECT_EQ (a.referenceTo (b), added);

    // A removed reference stays removed across later group changes and saves.
    ASSERT_TRUE (a.references->removeReference (added, &history));
    // A newcomer makes the group report a change. The list of A must not take that as a reason to
    // add B again, and the save holds the master alone.
    Instance d (groupName, "d");
    test::pumpMessages (30);
    EXPECT_EQ (a.referenceTo (b), nullptr);
    EXPECT_EQ (countRefs (*a.save()), 1);
}

TEST (AnalyserReferences, AfterAnIdClashReferencesFollowTheAnalyserThatKeptTheId)
{
    const auto groupName = uniqueGroupName();
    Instance a (groupName, "a");
    Instance b (groupName, "b");
    a.references->addReference (b.analyser.get(), nullptr);
    const auto stateOfB = b.save();
    const auto idB = b.analyser->getId();

    // A duplicate of B restores B's state: it must take a new id.
    Instance duplicate (groupName, "b copy");
    // The duplicate joined with an id of its own and now reads the one of B. Adding it again
    // inside restore finds the clash, and B, which held the id first, keeps it.
    duplicate.restore (*stateOfB);
    EXPECT_NE (duplicate.analyser->getId(), idB);
    EXPECT_EQ (b.analyser->getId(), idB);
    test::pumpMessages (30);

    EXPECT_EQ (a.referenceTo (b)->getTarget(), b.analyser.get());
    EXPECT_EQ (a.referenceTo (duplicate), nullptr);
}

TEST (AnalyserReferences, AltOnTheMastersSwitchesAppliesToEveryReference)
{
    const auto groupName = uniqueGroupName();
    Instance a (groupName, "a");
    Instance b (groupName, "b");
    auto* toB = dynamic_cast<StereoAnalyzerReference*> (a.references->addReference (b.analyser.get(), nullptr));
    auto* master = dynamic_cast<StereoAnalyzerReference*> (a.references->getMaster());
    ASSERT_NE (toB, nullptr);
    ASSERT_NE (master, nullptr);

    master->getSwitches().setValue (ChannelSwitches::mid, 1.0);
    {
        // Alt counts as held until this block ends. The callback is called directly because the
        // queued change message would arrive after the keys are released.
        const ModifierSeam::ScopedKeys alt (juce::ModifierKeys (juce::ModifierKeys::altModifier));
        master->changeListenerCallback (&master->getSwitches());
    }
    EXPECT_TRUE (toB->getSwitches().isOn (ChannelSwitches::mid));

    master->getSwitches().setValue (ChannelSwitches::left, 1.0);
    master->changeListenerCallback (&master->getSwitches());
    EXPECT_FALSE (toB->getSwitches().isOn (ChannelSwitches::left)) << "without Alt only the master changes";
}
