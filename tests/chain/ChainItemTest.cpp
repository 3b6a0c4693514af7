/*
 * Checks a chain of effect elements through its stored XML, presets and undo, change messages,
 * create menu and drag and drop. Each test first makes a Factories object, which fills the shared
 * factory manager used to create elements by name. Most of the state checks follow one path: build
 * sets up a chain with nested content, stored turns it into an XML element, and a second such
 * element taken after reading, loading or undoing is compared with the first. The menu test
 * replaces the popup with a handler and holds back the answer, so it can look at the chain before
 * and after the choice.
 */
#include "ChainTestSupport.h"
#include "object/Preset.h"
#include "object/PresetList.h"
#include "modulation/ModulationList.h"
#include "object/VEXOHistory.h"
#include "object/DrovankTreeItemDragAndDropComponent.h"
#include "services/MenuSeam.h"

#include <map>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
// Gives a test its own set of factories in the process-wide manager. Declare it before any chain:
// locals are destroyed in reverse order, so the chains and their elements go before the manager is
// deleted.
struct Factories
{
    Factories()
    {
        // Drops whatever an earlier test left behind, so the menu test sees exactly the three
        // names registered here.
        MultiFXChainElemtentManager::deleteInstance();
        auto& m = *MultiFXChainElemtentManager::getInstance();
        m.addFactory ("fx", new DelayElementFactory ("Delay"));
        // The true lets "Keeper" into a restricted chain, while "Delay" stays barred. The menu and
        // drop tests depend on this difference.
        m.addFactory ("fx", new DelayElementFactory ("Keeper", true));
        m.addFactory ("fx", new MultiFXSubChain::Factory());
    }
    ~Factories() { MultiFXChainElemtentManager::deleteInstance(); }
};

// Looks the factory up by name and returns the new element, by then held by the chain, or null
// when no factory fits or the chain refuses the element. Callers have to check for null.
MultiFXChainElement* add (MultiFXChain& chain, const juce::String& factoryName)
{
    auto& m = *MultiFXChainElemtentManager::getInstance();
    for (int i = 0; i < m.getNumFactories(); ++i)
        if (m.getFactory (i)->getName() == factoryName)
        {
            auto* e = dynamic_cast<MultiFXChainElement*> (m.getFactory (i)->createProduct (nullptr));
            // Index -1 appends, so the order of the add calls is the order that getTypedItem sees
            // later. An element the chain refuses still belongs to this function and is deleted
            // below.
            if (e != nullptr && e->moveToList (&chain, -1, nullptr))
                return e;
            delete e;
        }
    return nullptr;
}

/** Oversamplers keep their own identities: only a host state restores them. */
void withoutOversamplerIds (juce::XmlElement& e)
{
    if (e.getTagName().endsWith ("multioversampler"))
        e.removeAttribute ("id");
    // The recursion reaches elements inside nested sub-chains too, at any depth.
    for (auto* child : e.getChildIterator())
        withoutOversamplerIds (*child);
}

/** The chain's stored element; without its own name and id when asked. */
std::unique_ptr<juce::XmlElement> stored (const MultiFXChain& chain, bool withIdentity = true)
{
    // writeXml adds its result as a child of the element it is given, so a throwaway parent is
    // needed. The parent owns that child and dies on return, hence the deep copy.
    juce::XmlElement parent ("p");
    chain.writeXml (parent, readmode::preset);
    auto e = std::make_unique<juce::XmlElement> (*parent.getFirstChildElement());
    withoutOversamplerIds (*e);
    if (! withIdentity)
    {
        // Only the outermost chain loses its name and id. Those of nested chains and elements stay
        // in the comparison, so a lost "inner" would still show.
        e->removeAttribute ("name");
        e->removeAttribute ("id");
    }
    return e;
}

/** A chain of two delays (one muted) and a sub-chain holding a third, named, disabled. */
void build (MultiFXChain& chain)
{
    // Name and enabled state are set away from what a new chain has ("chain", enabled), so a
    // reader that skipped them could not pass by luck.
    chain.setName ("mix bus");
    chain.setMuted (true);
    chain.setEnabled (false);
    auto* a = add (chain, "Delay");
    auto* b = add (chain, "Keeper");
    auto* sub = dynamic_cast<MultiFXSubChain*> (add (chain, "subChain"));
    // A fatal assertion needs a void function and leaves only build, not the test that called it.
    ASSERT_TRUE (a != nullptr && b != nullptr && sub != nullptr);
    a->setName ("first");
    a->getDryParameter().setValue (0.25);
    b->setMuted (true);
    b->getWetParameter().setValue (0.5);
    sub->getChain().setName ("inner");
    auto* c = add (sub->getChain(), "Delay");
    ASSERT_NE (c, nullptr);
    c->getMonoParameter().setValue (1.0);
}

struct MenuEntry
{
    juce::String text;
    int id;
};

// Flattens the menu depth first. A submenu's own heading is not recorded, and entries with id 0
// are skipped because JUCE reserves 0 for "nothing chosen".
void collect (const juce::PopupMenu& menu, std::vector<MenuEntry>& out)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
            collect (*item.subMenu, out);
        else if (item.itemID != 0)
            out.push_back ({ item.text, item.itemID });
    }
}
} // namespace

TEST (ChainItem, NameMuteEnabledAndElementsRoundTrip)
{
    Factories f;
    MultiFXChain a;
    build (a);
    const auto first = stored (a);
    // The attributes are checked directly as well, since a writer and reader that shared the same
    // mistake would still round-trip.
    EXPECT_EQ (first->getStringAttribute ("name"), "mix bus");
    EXPECT_TRUE (first->getBoolAttribute ("muted"));
    // The default of -1 tells a missing attribute apart from a stored 0.
    EXPECT_EQ (first->getIntAttribute ("enabled", -1), 0);

    for (const int mode : { readmode::hostState, readmode::preset })
    {
        SCOPED_TRACE (mode);
        juce::XmlElement parent ("p");
        // The parent takes ownership of the child it is given, so each pass gets a copy and first
        // stays intact for the next mode and the final comparison.
        parent.addChildElement (new juce::XmlElement (*first));
        MultiFXChain b;
        b.readXml (parent, mode, nullptr);
        EXPECT_EQ (b.getName(), "mix bus");
        EXPECT_TRUE (b.isMuted());
        EXPECT_FALSE (b.isEnabled());
        EXPECT_FALSE (b.isMuteSoloEnabled()) << "a disabled chain takes no part in mute and solo";
        // Reading directly takes over the stored id in both modes. Loading through the preset
        // list, tested further down, leaves the chain its own.
        EXPECT_EQ (b.getIdText(), a.getIdText());
        ASSERT_EQ (b.getTypedItems().size(), 3);
        EXPECT_EQ (b.getTypedItem (0)->getName(), "first");
        EXPECT_TRUE (b.getTypedItem (1)->isMuted());
        auto* sub = dynamic_cast<MultiFXSubChain*> (b.getTypedItem (2));
        ASSERT_NE (sub, nullptr);
        EXPECT_EQ (sub->getChain().getName(), "inner");
        ASSERT_EQ (sub->getChain().getTypedItems().size(), 1);
        EXPECT_EQ (sub->getChain().getTypedItem (0)->getMonoParameter().getValue(), 1.0);
        for (auto* e : b.getTypedItems())
            EXPECT_EQ (e->getOwner(), &b);

        // Written again, the stored form is the same.
        EXPECT_TRUE (stored (b)->isEquivalentTo (first.get(), false)) << stored (b)->toString();
    }
}

TEST (ChainItem, OlderAndHostileStoredFormsReadSafely)
{
    Factories f;
    struct Case
    {
        const char* xml;
        int elements;
        bool enabled;
        juce::String name;
    };
    // Without an enabled attribute, muted='1' gives a disabled chain; 'nan' also reads as
    // disabled. An empty name is kept, not replaced by "chain". Of the four children in the fourth
    // case only "Keeper" survives: an unknown tag, a missing typename and an unknown typename are
    // each dropped. Nested chains count as one element, as only the top level is counted. A child
    // with another tag leaves the chain at its defaults.
    const Case cases[] = {
        { "<multifxchain muted='1'><delayelement typename='Delay'/></multifxchain>", 1, false, "chain" },
        { "<multifxchain name='old' enabled='yes'/>", 0, true, "old" },
        { "<multifxchain enabled='nan' id='not-an-id' name=''/>", 0, false, "" },
        { "<multifxchain><x/><delayelement/><delayelement typename='Gone'/><delayelement typename='Keeper' dry='1e308'/></multifxchain>", 1, true, "chain" },
        { "<multifxchain><multifxsubchain typename='subChain'><multifxchain><multifxsubchain typename='subChain'>"
          "<multifxchain><delayelement typename='Delay'/></multifxchain></multifxsubchain></multifxchain></multifxsubchain></multifxchain>",
          1, true, "chain" },
        { "<other name='no'/>", 0, true, "chain" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.xml);
        auto parent = parseXml (juce::String ("<p>") + c.xml + "</p>");
        ASSERT_NE (parent, nullptr);
        MultiFXChain chain;
        const auto id = chain.getIdText();
        chain.readXml (*parent, readmode::hostState, nullptr);
        EXPECT_EQ (chain.getTypedItems().size(), c.elements);
        EXPECT_EQ (chain.isEnabled(), c.enabled);
        EXPECT_EQ (chain.getName(), c.name);
        if (juce::String (c.xml).contains ("not-an-id"))
        {
            EXPECT_EQ (chain.getIdText(), id) << "a malformed id keeps the chain's own";
        }
        for (auto* e : chain.getTypedItems())
        {
            // The upper bound alone would let minus infinity through, so finiteness is tested
            // separately. The stored dry='1e308' is finite and is caught by the bound.
            EXPECT_TRUE (std::isfinite (e->getDryParameter().getValue()));
            EXPECT_LE (e->getDryParameter().getValue(), 1.0);
        }
        // Has no expectation of its own: whatever was read must still leave a chain that can be
        // prepared.
        chain.prepareToPlay (44100, 64);
    }
}

TEST (ChainItem, PresetsRestoreTheChainExactlyAndKeepItsNameAndIdentity)
{
    Factories f;
    TemporaryDataFolders::clear();
    MultiFXChain chain;
    build (chain);
    auto* presets = chain.getPresetList();
    ASSERT_NE (presets, nullptr);
    // Taken without identity because the chain is renamed before the preset is loaded, and the
    // name is expected to survive that.
    const auto saved = stored (chain, false);
    const auto file = presets->getPresetFolder().getChildFile ("bus.xml");
    ASSERT_NE (presets->saveToFile (file), nullptr);
    EXPECT_TRUE (presets->isPresetFileFor (file)) << "the saved file is one of the chain's presets";

    // Change everything the preset holds, and the chain's own name.
    chain.setEnabled (true);
    chain.setMuted (false);
    chain.getTypedItem (0)->getDryParameter().setValue (0.0);
    // Removes the sub-chain, and the add below brings the count back to three. Comparing sizes
    // would therefore not notice a failed restore; comparing the XML does.
    chain.getTypedItem (2)->moveToTrash (nullptr);
    add (chain, "Delay");
    chain.setName ("renamed");
    const auto id = chain.getIdText();
    // Includes name and id, and is the state that the undo, the empty preset and the snapshot must
    // all end in.
    const auto changed = stored (chain);

    VEXOHistory history;
    ASSERT_TRUE (presets->loadPresetFile (file, &history));
    EXPECT_EQ (chain.getName(), "renamed");
    EXPECT_EQ (chain.getIdText(), id);
    EXPECT_TRUE (stored (chain, false)->isEquivalentTo (saved.get(), false)) << stored (chain, false)->toString();
    for (auto* e : chain.getTypedItems())
        EXPECT_EQ (e->getOwner(), &chain);

    // One undo brings back the chain as it was before the preset.
    ASSERT_TRUE (history.undo());
    EXPECT_TRUE (stored (chain)->isEquivalentTo (changed.get(), false)) << stored (chain)->toString();

    // A preset that holds no chain changes nothing.
    auto empty = std::make_unique<Preset> (juce::XmlElement ("multifxchain"));
    presets->setCurrentPreset (std::move (empty), nullptr, readmode::preset);
    EXPECT_TRUE (stored (chain)->isEquivalentTo (changed.get(), false));

    // A snapshot re-applied restores the same way.
    ASSERT_NE (presets->takeSnapshot(), nullptr);
    // The snapshot was taken while the chain equalled changed, so this edit gives applySnapshot
    // something to revert.
    chain.getTypedItem (0)->getWetParameter().setValue (0.1);
    presets->applySnapshot (0, nullptr);
    EXPECT_TRUE (stored (chain)->isEquivalentTo (changed.get(), false));
}

TEST (ChainItem, TheChainSpeaksForItsModulationGraphNotForEachElementChange)
{
    Factories f;
    ModulationList graph;
    ModulationInfo info;
    info.setModulationList (&graph);
    MultiFXChain chain;
    // Set before the element is added, so the element can only get the graph by joining the chain.
    chain.setModulationInfo (info);
    auto* e = add (chain, "Delay");
    ASSERT_NE (e, nullptr);
    EXPECT_EQ (e->getModulationList(), &graph) << "an element added learns the chain's graph";
    // Change messages arrive asynchronously. Those caused by the setup are delivered here, before
    // the listener is attached, so they are not counted.
    pumpMessages (50);

    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } heard;
    chain.addChangeListener (&heard);

    e->toggleExpanded();
    // Absence can only be shown by waiting a fixed time, whereas the graph's message below is
    // polled for until it arrives.
    pumpMessages (100);
    EXPECT_EQ (heard.count, 0);

    graph.sendChangeMessage();
    EXPECT_TRUE (pumpUntil ([&] { return heard.count > 0; }));
    // The listener is declared after the chain and is destroyed first, so it must be detached
    // here.
    chain.removeChangeListener (&heard);
}

TEST (ChainItem, CreateMenuOffersTheChainsFactoriesAndAppendsTheChoice)
{
    Factories f;
    struct Case
    {
        bool restricted;
        juce::String choose; // empty: dismissed
        std::vector<juce::String> offered;
    };
    // The offered names are in sorted order, capitals before lower case, because the collected
    // texts are sorted before comparing.
    const Case cases[] = {
        { false, "Delay", { "Delay", "Keeper", "subChain" } },
        { true, "Keeper", { "Keeper", "subChain" } },
        { false, "", { "Delay", "Keeper", "subChain" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.choose);
        MultiFXChain chain (c.restricted);
        std::vector<MenuEntry> shown;
        MenuSeam::ResultCallback pending;
        // Stands in for showing the menu: it records the entries and keeps the callback, so the
        // test decides when the answer comes.
        MenuSeam::setHandler ([&] (const juce::PopupMenu& menu, MenuSeam::ResultCallback done) {
            collect (menu, shown);
            pending = std::move (done);
        });
        chain.showCreateMenu (nullptr);
        // The handler captures locals of this iteration by reference and must not outlive them.
        MenuSeam::setHandler ({});
        ASSERT_TRUE (pending != nullptr);
        EXPECT_EQ (chain.getTypedItems().size(), 0) << "nothing before the answer";

        std::vector<juce::String> texts;
        // Stays 0 when the choice is empty, which is the result of a dismissed menu.
        int id = 0;
        for (auto& s : shown)
        {
            texts.push_back (s.text);
            if (s.text == c.choose)
                id = s.id;
        }
        std::sort (texts.begin(), texts.end());
        EXPECT_EQ (texts, c.offered);

        pending (id);
        if (c.choose.isEmpty())
        {
            EXPECT_EQ (chain.getTypedItems().size(), 0);
            continue;
        }
        ASSERT_EQ (chain.getTypedItems().size(), 1);
        auto* e = chain.getTypedItem (0);
        EXPECT_EQ (e->getOwner(), &chain);
        EXPECT_EQ (e->getFactory()->getName(), c.choose);
        EXPECT_FALSE (e->isMuted()) << "an allowed element stays audible";
    }

    // The chain is gone before the answer: the new element is not leaked into nowhere.
    MenuSeam::ResultCallback pending;
    int delayId = 0;
    MenuSeam::setHandler ([&] (const juce::PopupMenu& menu, MenuSeam::ResultCallback done) {
        std::vector<MenuEntry> shown;
        collect (menu, shown);
        for (auto& s : shown)
            if (s.text == "Delay")
                delayId = s.id;
        pending = std::move (done);
    });
    auto chain = std::make_unique<MultiFXChain>();
    chain->showCreateMenu (nullptr);
    MenuSeam::setHandler ({});
    // Destroys the chain while its callback is still pending. The call below passes a valid id, so
    // it takes the path of a real choice and has to cope without the chain.
    chain.reset();
    ASSERT_TRUE (pending != nullptr);
    pending (delayId);
}

TEST (ChainItem, ElementsPassDropsOnToTheirChain)
{
    Factories f;
    MultiFXChain from, to, restricted (true);
    auto* moving = add (from, "Delay");
    auto* target = add (to, "Delay");
    auto* keeper = add (restricted, "Keeper");
    ASSERT_TRUE (moving != nullptr && target != nullptr && keeper != nullptr);

    DrovankTreeItemDragAndDropComponent drag;
    drag.addDraggedItem (moving);
    EXPECT_TRUE (target->isInterestedInDrop (&drag));
    EXPECT_FALSE (keeper->isInterestedInDrop (&drag)) << "the restricted chain refuses an element of an open chain";
    // Dropped despite the refusal above: the drop itself must check again and leave the element
    // where it was.
    keeper->itemDropped (&drag);
    EXPECT_EQ (from.getTypedItems().size(), 1);

    target->itemDropped (&drag);
    EXPECT_EQ (from.getTypedItems().size(), 0);
    ASSERT_EQ (to.getTypedItems().size(), 2);
    // The same pointer shows that the element was moved, not rebuilt from a copy.
    EXPECT_EQ (to.getTypedItem (1), moving);
    EXPECT_EQ (moving->getOwner(), &to);

    // An element without a chain takes no drops of other elements.
    MultiFXChainElement loose;
    EXPECT_FALSE (loose.isInterestedInDrop (&drag));
    loose.itemDropped (&drag);
    EXPECT_EQ (to.getTypedItems().size(), 2);
}
