/*
 * Tests the list an instance keeps of references to the instances in its group, itself included.
 * reconcile matches the list to the registry; references then resolve to live instances by id, and
 * the family, children and band views and the mix presets work on what resolves. Many tests use
 * FakeInstance with plain fields and call reconcile themselves, so they need not wait for
 * messages; those about automatic updates pump messages instead. The band reader needs real scenes
 * and is tested with EQScenes.
 */
#include "common/TestSupport.h"
#include "eq/EQScenes.h"
#include "eq/EQScenesChildren.h"
#include "eq/InstanceTestSupport.h"
#include "object/VEXOHistory.h"

#include <gtest/gtest.h>

#include <memory>

using namespace pallvenor;
using pallvenor::test::FakeInstance;
using pallvenor::test::pumpMessages;
using pallvenor::test::pumpUntil;

namespace
{
/** An instance with its reference list, as the EQ element holds one: the list exists before the
    instance registers at the end of its construction. */
struct Holder
{
    // The instance is built unregistered so that its list can be made on it first; the body
    // registers it once both are in place.
    explicit Holder (double group = 1.0) : instance (std::make_unique<FakeInstance> ("EQ", group, false)),
                                           references (std::make_unique<EQScenesChildren> (*instance))
    {
        instance->registerInstance();
    }

    // The instance leaves the registry while its list still exists, and the list goes before the
    // instance it was built on.
    ~Holder()
    {
        instance->unregisterInstance();
        references.reset();
    }

    // Declared before references and so initialised first: the initialiser of the list
    // dereferences it.
    std::unique_ptr<FakeInstance> instance;
    std::unique_ptr<EQScenesChildren> references;
};

// A reference may be in the list without resolving, so finding it is not enough; it has to lead to
// this very instance.
bool resolvesTo (EQScenesChildren& list, const EQInstance& instance)
{
    auto* reference = list.findReference (&instance);
    return reference != nullptr && reference->findReferencedScenes() == &instance;
}
} // namespace

TEST (EQReferences, InstancesOfOneGroupReferenceEachOtherAndThemselves)
{
    Holder a, b;
    a.references->reconcile();
    b.references->reconcile();

    for (auto* h : { &a, &b })
    {
        EXPECT_EQ (h->references->getNumItems(), 2);
        EXPECT_TRUE (resolvesTo (*h->references, *a.instance));
        EXPECT_TRUE (resolvesTo (*h->references, *b.instance));
    }

    // b moves to group 2: its reference in a's list stays, unresolved, until the groups match.
    b.instance->referenceGroup = 2.0;
    a.references->reconcile();
    EXPECT_EQ (a.references->getNumItems(), 2);
    ASSERT_NE (a.references->findReference (b.instance.get()), nullptr);
    EXPECT_EQ (a.references->findReference (b.instance.get())->findReferencedScenes(), nullptr);
    // The list still has 2 items, but only the reference to a itself counts here, because this
    // view leaves out what does not resolve.
    EXPECT_EQ (a.references->getReferencesInGroup().size(), 1);

    b.instance->referenceGroup = 1.0;
    a.references->reconcile();
    EXPECT_TRUE (resolvesTo (*a.references, *b.instance));
    EXPECT_EQ (a.references->getReferencesInGroup().size(), 2);
}

TEST (EQReferences, AVanishedInstanceReadsAsGoneAndComesBackWithItsId)
{
    Holder a;
    auto b = std::make_unique<FakeInstance>();
    b->setName ("Bass");
    a.references->reconcile();

    // Kept through the whole test: the same object must survive the loss of its target and then
    // serve the instance that takes over the id.
    auto* reference = a.references->findReference (b.get());
    ASSERT_NE (reference, nullptr);
    EXPECT_EQ (reference->getName(), "Bass");
    const auto id = b->getId();
    const auto colour = b->getInstanceColour();

    b.reset();
    EXPECT_EQ (reference->findReferencedScenes(), nullptr);
    EXPECT_EQ (reference->getCachedTarget(), nullptr);
    EXPECT_EQ (reference->createStateXml(), nullptr);
    EXPECT_EQ (reference->getName(), "Bass") << "its own last values";
    EXPECT_EQ (reference->getColour(), colour);
    juce::XmlElement state ("state");
    // Without a target this has nothing to change and must simply return, while setColour changes
    // the reference's own colour.
    reference->applyState (state, nullptr);
    reference->setColour (juce::Colours::red);
    EXPECT_EQ (reference->getColour(), juce::Colours::red);

    FakeInstance revived ("Bass");
    // The reference is matched by id, not by address: revived is another object with the old id.
    revived.setId (id);
    a.references->reconcile();
    EXPECT_EQ (a.references->findReference (id), reference);
    EXPECT_EQ (reference->findReferencedScenes(), &revived);
    // With a target again, the colour is handed on to the instance.
    reference->setColour (juce::Colours::blue);
    EXPECT_EQ (revived.getInstanceColour(), juce::Colours::blue);

    // Purging keeps what resolves and removes what does not.
    auto gone = std::make_unique<FakeInstance>();
    a.references->reconcile();
    // These are a, revived and gone; the purge leaves the first two.
    EXPECT_EQ (a.references->getNumItems(), 3);
    gone.reset();
    a.references->purgeUnresolved (nullptr);
    EXPECT_EQ (a.references->getNumItems(), 2);
}

TEST (EQReferences, FamilyAndChildrenViewsFollowParentLinksEvenInCycles)
{
    Holder owner, child, sibling, other;
    child.instance->setParent (owner.instance.get());
    // owner and sibling have no parent, other's parent is not registered: no parent either.
    juce::Uuid stray;
    // A default-constructed juce::Uuid is random, so it names no registered instance.
    other.instance->setParentId (stray);
    owner.references->reconcile();

    // Sorting takes the order of the view out of the comparison.
    auto names = [] (const juce::Array<EQScenesInstanceReference*>& view)
    {
        juce::StringArray result;
        for (auto* r : view)
            result.add (r->getName());
        result.sort (false);
        return result.joinIntoString (",");
    };

    EXPECT_EQ (names (owner.references->getChildrenView()), child.instance->getName());
    // The family is owner, its child, and the two that read as having no parent, as owner does.
    // Giving sibling the parent other takes it out, which leaves 3.
    EXPECT_EQ (owner.references->getFamilyView().size(), 4);
    sibling.instance->setParent (other.instance.get());
    owner.references->reconcile();
    EXPECT_EQ (owner.references->getFamilyView().size(), 3);
    EXPECT_EQ (owner.references->findReference (sibling.instance.get())->findReferencedScenes(), sibling.instance.get());

    // Two stored states naming each other as parent: reconcile still ends.
    owner.instance->setParent (child.instance.get());
    // Now owner and child are each the other's parent, so each has one child in its own list.
    owner.references->reconcile();
    child.references->reconcile();
    EXPECT_EQ (owner.references->getChildrenView().size(), 1);
    EXPECT_EQ (child.references->getChildrenView().size(), 1);
}

TEST (EQReferences, MixPresetsApplyByIdThenNameOnlyToTheSelection)
{
    Holder a;
    FakeInstance b, c;
    b.setName ("B");
    c.setName ("C");
    a.references->reconcile();
    a.instance->stateValue = 1;
    b.stateValue = 2;
    c.stateValue = 3;

    // The stored states are 1, 2 and 3; the live ones are then zeroed so that applying the preset
    // shows.
    auto preset = a.references->createMixPresetXml();
    ASSERT_EQ (preset->getNumChildElements(), 3);

    a.instance->stateValue = b.stateValue = c.stateValue = 0;
    a.references->applyMixPreset (*preset, nullptr);
    EXPECT_EQ (a.instance->stateValue, 1);
    EXPECT_EQ (b.stateValue, 2);
    EXPECT_EQ (c.stateValue, 3);

    // With a selection only the selected references' instances change; a locked one never does.
    a.instance->stateValue = b.stateValue = c.stateValue = 0;
    a.references->getSelection().selectOnly (a.references->findReference (&b));
    a.references->applyMixPreset (*preset, nullptr);
    EXPECT_EQ (a.instance->stateValue, 0);
    EXPECT_EQ (b.stateValue, 2);
    EXPECT_EQ (c.stateValue, 0);
    // With one reference selected the current instance is the one behind it; with none it is the
    // owner, as checked below.
    EXPECT_EQ (a.references->getCurrentScenes(), &b);

    b.stateValue = 0;
    b.locked = true;
    // b is still selected here, so only the lock keeps its value at 0.
    a.references->applyMixPreset (*preset, nullptr);
    EXPECT_EQ (b.stateValue, 0);
    a.references->getSelection().deselectAll();
    EXPECT_EQ (a.references->getCurrentScenes(), a.instance.get());

    // An entry whose id matches nothing is applied by name; one matching neither is skipped.
    juce::XmlElement byName ("mixpreset");
    // The outer element says which instance is meant, the inner one holds the state to apply.
    auto* entry = byName.createNewChildElement ("state");
    // A new random id matches no instance, so the name "C" decides.
    entry->setAttribute ("id", juce::Uuid().toString());
    entry->setAttribute ("name", "C");
    entry->createNewChildElement ("state")->setAttribute ("value", 9);
    auto* stray = byName.createNewChildElement ("state");
    stray->setAttribute ("id", "garbage");
    stray->setAttribute ("name", "nobody");
    stray->createNewChildElement ("state")->setAttribute ("value", 5);
    // Nothing is selected any more, so a wrong match would show on any unlocked instance.
    a.references->applyMixPreset (byName, nullptr);
    EXPECT_EQ (c.stateValue, 9);
    EXPECT_EQ (a.instance->stateValue, 0);
}

TEST (EQReferences, StoredModesRoundTripAndHostileValuesKeepTheCurrentOnes)
{
    Holder a;
    a.references->reconcile();
    auto* reference = a.references->findReference (a.instance.get());
    ASSERT_NE (reference, nullptr);
    reference->setCurveVisible (0);
    reference->setAnalyserVisible (2);

    juce::XmlElement element (reference->getXmlTagName());
    EXPECT_EQ (element.getTagName(), "eqscenesinstancereference");
    reference->writeXmlContent (element, 0);

    // A second reference outside the list, made to show that the modes travel through the element.
    EQScenesInstanceReference copy (a.instance->getId(), a.instance.get());
    copy.readXmlContent (element, 0, nullptr);
    EXPECT_EQ (copy.getCurveMode(), 0);
    EXPECT_EQ (copy.getAnalyserMode(), 2);
    EXPECT_EQ (copy.getId(), a.instance->getId());

    juce::XmlElement hostile ("eqscenesinstancereference");
    // 1e309 is beyond the largest double, about 1.8e308, and -4 is negative; neither may replace
    // the 0 and 2 read before.
    hostile.setAttribute ("curve", "1e309");
    hostile.setAttribute ("analyser", "-4");
    // An existing reference keeps its own id, whatever id the element carries.
    hostile.setAttribute ("id", juce::Uuid().toString());
    copy.readXmlContent (hostile, 0, nullptr);
    EXPECT_EQ (copy.getCurveMode(), 0);
    EXPECT_EQ (copy.getAnalyserMode(), 2);
    EXPECT_EQ (copy.getId(), a.instance->getId());

    // The list makes stored references for the id they carry; a damaged id names nothing.
    std::unique_ptr<EQScenesInstanceReference> made (a.references->createItem (&element));
    // Only the id in the element leads to a: the item was made without a pointer to the instance.
    EXPECT_EQ (made->findReferencedScenes(), a.instance.get());
    element.setAttribute ("id", "not an id");
    made.reset (a.references->createItem (&element));
    EXPECT_TRUE (made->getId().isNull());
    EXPECT_EQ (made->findReferencedScenes(), nullptr);
}

TEST (EQReferences, ListsFollowTheRegistryWithoutBeingAsked)
{
    Holder a;
    // This test makes no call to reconcile; the list has to follow the registry by itself, which
    // needs the message loop to run.
    pumpMessages (50);
    EXPECT_TRUE (resolvesTo (*a.references, *a.instance));

    auto b = std::make_unique<Holder>();
    EXPECT_TRUE (pumpUntil ([&] { return resolvesTo (*a.references, *b->instance); }));

    // A group change is told through the registry's change message.
    b->instance->referenceGroup = 3.0;
    // Setting the field sends nothing by itself, so the test sends the message that makes the list
    // look again.
    getEQInstanceList()->sendChangeMessage();
    EXPECT_TRUE (pumpUntil ([&] { return a.references->getReferencesInGroup().size() == 1; }));

    auto* reference = a.references->findReference (b->instance.get());
    b.reset();
    pumpMessages (50);
    ASSERT_EQ (a.references->findReference (reference->getId()), reference);
    EXPECT_EQ (reference->getCachedTarget(), nullptr);
    EXPECT_EQ (reference->findReferencedScenes(), nullptr);
}

TEST (EQReferences, APurgedReferenceComesBackFromTheTrashInsteadOfBeingMadeTwice)
{
    VEXOHistory history;
    Holder a;
    FakeInstance b ("B");
    a.references->reconcile();
    auto* reference = a.references->findReference (&b);
    ASSERT_NE (reference, nullptr);

    b.referenceGroup = 2.0;
    history.beginNewTransaction ("purge");
    // b is alive but in another group, so its reference does not resolve and is purged like that
    // of a destroyed instance.
    a.references->purgeUnresolved (&history);
    ASSERT_EQ (a.references->getNumItems(), 1);
    EXPECT_EQ (a.references->findReference (b.getId()), reference) << "found in the trash";
    EXPECT_EQ (a.references->findReferenceByName ("B"), reference);

    // The instance is back in the group: the same reference returns, and undoing the purge
    // leaves one reference per instance.
    b.referenceGroup = 1.0;
    a.references->reconcile();
    ASSERT_EQ (a.references->getNumItems(), 2);
    EXPECT_EQ (a.references->findReference (&b), reference);
    EXPECT_EQ (reference->getOwnerList(), a.references.get());
    EXPECT_EQ (reference->findReferencedScenes(), &b);

    // The reference is already back in the list, so undoing its removal must not insert it a
    // second time.
    history.undo();
    EXPECT_EQ (a.references->getNumItems(), 2);
    // Dropping the history's actions must not delete the reference, which the list holds again.
    history.clearHistory();
    EXPECT_EQ (a.references->findReference (&b), reference);
}

TEST (EQReferences, MixPresetsRoundTripThroughTheirPresetFolder)
{
    // Files left by an earlier test would add to the preset paths, which are compared with exactly
    // one file below.
    pallvenor::test::TemporaryDataFolders::clear();
    Holder a;
    FakeInstance b ("B"), locked ("L");
    a.references->reconcile();
    a.instance->stateValue = 11;
    b.stateValue = 22;
    locked.stateValue = 33;

    auto& presets = a.references->getMixPresets();
    EXPECT_EQ (presets.getName(), "mixpreset");
    EXPECT_TRUE (presets.getPresetFolder().isAChildOf (pallvenor::test::TemporaryDataFolders::userRoot()));
    const auto file = presets.getPresetFolder().getChildFile ("both.xml");
    ASSERT_NE (presets.saveToFile (file), nullptr);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (presets.isPresetFileFor (file));
    EXPECT_EQ (presets.getPresetPaths(), juce::StringArray (file.getFullPathName()));

    // Applied with a selection of b and the locked one: only b changes.
    a.instance->stateValue = b.stateValue = 0;
    locked.stateValue = 0;
    locked.locked = true;
    auto& chosen = a.references->getSelection();
    chosen.selectOnly (a.references->findReference (&b));
    // The locked instance is selected too, so it is the lock and not the selection that keeps it
    // at 0.
    chosen.addToSelection (a.references->findReference (&locked));
    ASSERT_TRUE (presets.loadPresetFile (file, nullptr));
    EXPECT_EQ (a.instance->stateValue, 0);
    EXPECT_EQ (b.stateValue, 22);
    EXPECT_EQ (locked.stateValue, 0);

    // Without a selection every unlocked instance takes its stored state.
    chosen.deselectAll();
    b.stateValue = 0;
    ASSERT_TRUE (presets.loadPresetFile (file, nullptr));
    EXPECT_EQ (a.instance->stateValue, 11);
    EXPECT_EQ (b.stateValue, 22);
    EXPECT_EQ (locked.stateValue, 0);

    // An entry for a reference that does not resolve is stored without a state.
    std::unique_ptr<Preset> preset (a.references->createPreset (&presets, 0));
    ASSERT_NE (preset, nullptr);
    EXPECT_EQ (preset->getNumChildElements(), 3);
    // The group changes without a reconcile, so whether a reference resolves is decided when the
    // preset is made.
    locked.referenceGroup = 2.0;
    preset.reset (a.references->createPreset (&presets, 0));
    int withState = 0;
    // An entry has one inner element if it carries a state and none otherwise, so the sum counts
    // the entries with a state: 2 of 3.
    for (auto* entry : preset->getChildIterator())
        withState += entry->getNumChildElements();
    EXPECT_EQ (withState, 2);
    pallvenor::test::TemporaryDataFolders::clear();
}

TEST (EQReferences, HostileMixPresetElementsChangeNothing)
{
    Holder a;
    FakeInstance b ("B");
    a.references->reconcile();
    a.instance->stateValue = 1;
    b.stateValue = 2;

    // The elements fail in different ways, such as having no entry at all, an entry without id and
    // name, an id that cannot be parsed beside an unknown name, or a wrong tag. An inner value of
    // 7 would show if it were applied.
    const char* cases[] = {
        "<preset type='mixpreset'/>",
        "<preset type='mixpreset'><state/></preset>",
        "<preset type='mixpreset'><state id='' name=''/></preset>",
        "<preset type='mixpreset'><state id='{not-an-id}' name='nobody'><state value='7'/></state></preset>",
        "<preset type='mixpreset'><bogus><state value='7'/></bogus></preset>",
        "<preset type='mixpreset'><state id='00000000000000000000000000000000'><state value='7'/></state></preset>",
    };

    for (auto* text : cases)
    {
        auto element = pallvenor::test::parseXml (text);
        ASSERT_NE (element, nullptr) << text;
        a.references->applyPreset (*element, nullptr);
        // Both ways of handing a preset to the list must turn the element down.
        a.references->presetChosen (&a.references->getMixPresets(), *element, nullptr, 0);
        EXPECT_EQ (a.instance->stateValue, 1) << text;
        EXPECT_EQ (b.stateValue, 2) << text;
    }

    // A matching entry without an inner state leaves the instance as it is.
    auto bare = pallvenor::test::parseXml ("<preset><state name='B'/></preset>");
    a.references->applyPreset (*bare, nullptr);
    EXPECT_EQ (b.stateValue, 2);
}

TEST (EQReferences, TheBandReaderShowsTheSelectedInstancesBandsElseTheOwners)
{
    EQScenes a, b;
    juce::UndoManager history;
    auto& list = a.getReferences();
    list.reconcile();
    ASSERT_NE (a.getScene().addBand (0.3, 0.5, &history, bandtype::peak), nullptr);
    ASSERT_NE (b.getScene().addBand (0.6, 0.5, &history, bandtype::peak), nullptr);
    ASSERT_NE (b.getScene().addBand (0.7, 0.5, &history, bandtype::peak), nullptr);

    auto& reader = list.getBandReader();
    // Compares the item pointers in order, scene after scene, so a wrong order fails as well as a
    // missing band.
    auto shows = [&reader] (juce::Array<EQScene*> scenes)
    {
        juce::Array<ListItem*> expected;
        for (auto* scene : scenes)
            for (auto* item : scene->getAllItems())
                expected.add (item);
        return reader.getAllItems() == expected;
    };

    // Nothing selected: the owner's bands.
    list.rebuildBandReader();
    EXPECT_EQ (reader.getNumItems(), a.getScene().getNumItems());
    EXPECT_TRUE (shows ({ &a.getScene() }));

    // Selecting follows through the selection's change message.
    auto* toA = list.findReference (static_cast<EQInstance*> (&a));
    auto* toB = list.findReference (static_cast<EQInstance*> (&b));
    ASSERT_NE (toA, nullptr);
    ASSERT_NE (toB, nullptr);
    list.getSelection().selectOnly (toB);
    EXPECT_TRUE (pumpUntil ([&] { return shows ({ &b.getScene() }); }));

    list.getSelection().addToSelection (toA);
    list.rebuildBandReader();
    EXPECT_EQ (reader.getNumItems(), a.getScene().getNumItems() + b.getScene().getNumItems());

    // A selected band of an instance no longer shown leaves the reader's selection; one still
    // shown stays selected.
    auto* bandOfA = a.getScene().getItem (0);
    // One band of each instance is selected, so the rebuild has one to drop and one to keep.
    reader.getSelection().selectOnly (b.getScene().getItem (0));
    reader.getSelection().addToSelection (bandOfA);
    list.getSelection().selectOnly (toA);
    list.rebuildBandReader();
    EXPECT_TRUE (shows ({ &a.getScene() }));
    EXPECT_EQ (reader.getSelection().getNumSelected(), 1);
    EXPECT_TRUE (reader.getSelection().isSelected (bandOfA));

    // A selection of references that do not resolve shows no bands, not the owner's.
    list.getSelection().selectOnly (toB);
    // Adding 1 moves b out of the group it shares with a, so the selected reference no longer
    // resolves.
    b.getReferenceGroupOption().setValue (b.getReferenceGroupOption().getValue() + 1.0);
    list.rebuildBandReader();
    EXPECT_EQ (reader.getNumItems(), 0);

    list.getSelection().deselectAll();
    EXPECT_TRUE (pumpUntil ([&] { return shows ({ &a.getScene() }); }));
}

TEST (EQReferences, TheViewsTellTheirListenersWhenReplaced)
{
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    };

    Holder owner, child;
    child.instance->setParent (owner.instance.get());
    Counter childrenCount, familyCount;
    // Listening starts before reconcile, since filling the views is what has to be reported.
    owner.references->getChildrenReader().addChangeListener (&childrenCount);
    owner.references->getFamilyReader().addChangeListener (&familyCount);
    owner.references->reconcile();
    // JUCE delivers change messages later and may merge several into one, so the test pumps and
    // asks for at least one rather than an exact number.
    EXPECT_TRUE (pumpUntil ([&] { return childrenCount.count > 0 && familyCount.count > 0; }));
    EXPECT_EQ (owner.references->getChildrenReader().getNumItems(), 1);
    EXPECT_EQ (owner.references->getChildrenReader().getItem (0), owner.references->findReference (child.instance.get()));
    EXPECT_EQ (owner.references->getFamilyReader().getNumItems(), 2);
    // The counters are declared after owner and so destroyed before it; the readers must not keep
    // pointers to them.
    owner.references->getChildrenReader().removeChangeListener (&childrenCount);
    owner.references->getFamilyReader().removeChangeListener (&familyCount);
}
