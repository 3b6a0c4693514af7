/*
 * Tests the named analyser groups and the ids, channels, switches and instance names of the
 * analysers in them. A group is looked up by name and the same list comes back for the same name,
 * so tests that need an empty group ask for it under a name not used before. The lists outlive the
 * analysers on the stack, which is why analysers are removed before their scope ends. Change
 * messages are delivered later on the message loop, so a test pumps it before it reads a count.
 */
#include "analysis/StereoAnalyzer.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace pallvenor;

namespace
{
juce::String uniqueGroupName()
{
    // The static keeps counting across tests, so the first call gives "group-test-1" and the next
    // "group-test-2". It has no lock; the threaded test makes its name before it starts any
    // thread.
    static int counter = 0;
    return "group-test-" + juce::String (++counter);
}

// Counts callbacks, not changes: JUCE merges change messages that are still pending into one
// callback. Tests should therefore compare counts with "more than before" and not expect an exact
// number.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};
} // namespace

TEST (AnalyserGroups, AddingTwiceKeepsOneEntryAndStillBroadcasts)
{
    // Declared before the analyser, which takes it by reference, so that it is destroyed after it.
    AnalyserSettings settings;
    StereoAnalyzer a (settings);
    auto* group = getAnalyzerList (uniqueGroupName());
    ChangeCounter counter;
    group->addChangeListener (&counter);

    group->add (&a);
    test::pumpMessages (20);
    // Read after the first add has been delivered. Without the pump before it, that message could
    // arrive late and pass for the broadcast of the second add.
    const int afterFirst = counter.count;
    group->add (&a);
    test::pumpMessages (20);

    EXPECT_EQ (group->size(), 1);
    EXPECT_GT (counter.count, afterFirst);

    group->remove (&a);
    EXPECT_EQ (group->size(), 0);
    group->removeChangeListener (&counter);
}

TEST (AnalyserGroups, AClashingNewcomerTakesAFreshIdTheOtherKeepsItsOwn)
{
    AnalyserSettings settings;
    StereoAnalyzer first (settings), second (settings);
    // The clash is set up while neither analyser is in a group, so it is add that has to settle
    // it, in favour of the one that joined first.
    second.setId (first.getId());
    const auto original = first.getId();

    auto* group = getAnalyzerList (uniqueGroupName());
    group->add (&first);
    group->add (&second);

    EXPECT_EQ (first.getId(), original);
    EXPECT_NE (second.getId(), original);
    EXPECT_EQ (group->findAnalyser (original), &first);
    EXPECT_EQ (group->findAnalyser (second.getId()), &second);

    group->remove (&first);
    group->remove (&second);
}

TEST (AnalyserGroups, AnEmptiedGroupIsFoundAgainNotRemade)
{
    const auto name = uniqueGroupName();
    auto* group = getAnalyzerList (name);
    {
        AnalyserSettings settings;
        StereoAnalyzer a (settings);
        group->add (&a);
        group->remove (&a);
    }
    EXPECT_EQ (getAnalyzerList (name), group);
    EXPECT_EQ (group->size(), 0);
    EXPECT_NE (getAnalyzerList (uniqueGroupName()), group);
    EXPECT_EQ (group->getAnalyser (5), nullptr) << "an index outside the group reads as nothing";
}

TEST (AnalyserGroups, GroupsAreFoundByNameFromSeveralThreads)
{
    const auto name = uniqueGroupName();
    // Sized before the threads start and not resized later, so every thread writes its own slot
    // and no lock is needed. The slots are read after all the joins.
    std::vector<AnalyzerList*> found (8, nullptr);
    std::vector<std::thread> threads;

    for (size_t i = 0; i < found.size(); ++i)
        threads.emplace_back ([&found, i, name] { found[i] = getAnalyzerList (name); });

    for (auto& t : threads)
        t.join();

    for (auto* g : found)
        EXPECT_EQ (g, found.front());
}

TEST (AnalyserChannels, ColourIsStoredAndMissingColourIsTransparent)
{
    AnalyserSettings settings;
    StereoAnalyzer analyser (settings);

    AnalyserChannel fresh (analyser);
    // A channel built directly starts as opaque black. One read from an element without a colour
    // gets 0, which is fully transparent, so the two must not be mixed up.
    EXPECT_EQ (fresh.getColour().getARGB(), 0xff000000u);

    auto* stored = analyser.createItemFromXml (nullptr, test::parseXml ("<analyserchannel type=\"analyserchannel\" name=\"left\"/>").get(), 0);
    ASSERT_NE (stored, nullptr);
    auto* channel = dynamic_cast<AnalyserChannel*> (stored);
    ASSERT_NE (channel, nullptr);
    EXPECT_EQ (channel->getColour().getARGB(), 0u);

    channel->setColour (juce::Colour (0x80123456));
    juce::XmlElement parent ("p");
    analyser.writeXml (parent, readmode::hostState);

    AnalyserSettings otherSettings;
    StereoAnalyzer copy (otherSettings);
    copy.readXml (parent, readmode::hostState, nullptr);
    ASSERT_EQ (copy.getNumItems(), 1);
    EXPECT_EQ (copy.getTypedItem (0)->getColour().getARGB(), 0x80123456u);
    EXPECT_EQ (copy.getId(), analyser.getId());
}

TEST (AnalyserChannels, ChannelAllIsShownExactlyWhenMidIs)
{
    AnalyserSettings settings;
    StereoAnalyzer analyser (settings);
    auto* item = analyser.createItemFromXml (nullptr, test::parseXml ("<analyserchannel name=\"all\"/>").get(), 0);
    auto* all = dynamic_cast<StereoAnalyzerChannel*> (item);
    ASSERT_NE (all, nullptr);

    for (double mid : { 1.0, 0.0, 1.0 })
    {
        analyser.getSwitches().setValue (ChannelSwitches::mid, mid);
        // The "all" switch gets the opposite of mid (mid 1 with all 0, mid 0 with all 1), so the
        // result can only match if it is taken from mid.
        analyser.getSwitches().setValue (ChannelSwitches::all, 1.0 - mid);
        EXPECT_EQ (all->isChannelEnabled(), mid != 0.0);
    }
}

TEST (AnalyserChannels, AHostileElementCannotMakeChannelsWithoutBound)
{
    AnalyserSettings settings;
    StereoAnalyzer analyser (settings);
    juce::XmlElement element ("postanalyser");
    for (int i = 0; i < 5000; ++i)
        element.createNewChildElement ("analyserchannel");

    analyser.readXmlContent (element, readmode::hostState, nullptr);
    EXPECT_EQ (analyser.getNumItems(), Analyser::maxChannelsRead);
}

TEST (AnalyserNames, AnAnalyserWithoutInstanceNameObjectStandsInItself)
{
    AnalyserSettings settings;
    StereoAnalyzer analyser (settings);
    // The cast makes both sides addresses of the NamableObject base, which need not be the address
    // of the whole analyser.
    EXPECT_EQ (&analyser.getInstanceNameObject(), static_cast<NamableObject*> (&analyser));

    auto name = std::make_unique<SimpleNamableObject> ("mix bus");
    // Ownership stays with the test. The reset below destroys the object while it is still set,
    // and the analyser must then fall back to itself.
    analyser.setInstanceNameObject (name.get());
    EXPECT_EQ (analyser.getInstanceNameObject().getName(), "mix bus");

    // Reading without "instanceName" keeps the current name.
    analyser.readXmlContent (juce::XmlElement ("x"), readmode::hostState, nullptr);
    EXPECT_EQ (name->getName(), "mix bus");
    analyser.readXmlContent (*test::parseXml ("<x instanceName=\"vox\"/>"), readmode::hostState, nullptr);
    EXPECT_EQ (name->getName(), "vox");

    name.reset();
    EXPECT_EQ (&analyser.getInstanceNameObject(), static_cast<NamableObject*> (&analyser)) << "never dangles";
}

TEST (AnalyserChannels, AnAttachedMirrorFollowsTheChannels)
{
    AnalyserSettings settings;
    StereoAnalyzer analyser (settings);
    AnalyzerChannelList mirror;
    analyser.setChannelMirror (&mirror);

    auto* a = analyser.createItemFromXml (nullptr, test::parseXml ("<analyserchannel name=\"left\"/>").get(), 0);
    analyser.createItemFromXml (nullptr, test::parseXml ("<analyserchannel name=\"right\"/>").get(), 0);
    EXPECT_EQ (mirror.getChannels().size(), 2);

    // Takes the channel out of its list before it is deleted; the mirror must drop it as well,
    // going from two channels to one.
    a->moveToList (nullptr, -1, nullptr);
    delete a;
    EXPECT_EQ (mirror.getChannels().size(), 1);

    analyser.deleteAllItemsNow();
    EXPECT_TRUE (mirror.getChannels().isEmpty());
}
