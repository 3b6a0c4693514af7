/*
 * Tests how chains and their elements are made, stored in XML, nested and prepared. Factories sit
 * in one process-wide manager, so a test that needs them opens a ManagerScope first, registers
 * them there and then refers to them by index in order of registration. addElement looks a factory
 * up by name and puts its product into a chain, which the test then writes, reads back, prepares
 * or searches for parameters.
 */
#include "ChainTestSupport.h"
#include "object/PresetList.h"

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
/** Registers test factories with the process-wide manager for one test and empties it afterwards. */
struct ManagerScope
{
    // Clearing on entry as well drops whatever ran earlier left registered, so the indices used by
    // a test start at 0.
    ManagerScope() { MultiFXChainElemtentManager::deleteInstance(); }
    ~ManagerScope() { MultiFXChainElemtentManager::deleteInstance(); }
    MultiFXChainElemtentManager& manager() { return *MultiFXChainElemtentManager::getInstance(); }
};

// Returns a borrowed pointer to an element now in the chain's list. If the list refuses the
// element it is deleted here and the search goes on; null means that no factory of that name gave
// an element the chain took.
DelayElement* addElement (MultiFXChain& chain, const juce::String& factoryName)
{
    auto* f = MultiFXChainElemtentManager::getInstance();
    for (int i = 0; i < f->getNumFactories(); ++i)
        if (f->getFactory (i)->getName() == factoryName)
        {
            auto* e = dynamic_cast<DelayElement*> (f->getFactory (i)->createProduct (nullptr));
            if (e != nullptr && e->moveToList (&chain, -1, nullptr))
                return e;
            delete e;
        }
    return nullptr;
}
} // namespace

TEST (ChainFactories, ElementsAreMadeOnlyByTheFactoryOfTheirTypename)
{
    // Declared first and therefore destroyed last, after the chains and elements that refer to its
    // factories.
    ManagerScope scope;
    EXPECT_EQ (scope.manager().getNumFactories(), 0) << "the manager starts empty";
    scope.manager().addFactory ("fx", new DelayElementFactory ("Delay"));
    scope.manager().addFactory ("fx", new DelayElementFactory ("FooBar"));
    scope.manager().addFactory ("fx", new DelayElementFactory (""));

    struct Case
    {
        const char* xml;
        const char* factory; // null: no element
    };
    const Case cases[] = {
        { "<delayelement typename='Delay'/>", "Delay" },
        { "<delayelement typename='FooBar'/>", "FooBar" },
        { "<delayelement typename='foobar'/>", nullptr }, // names match exactly
        { "<delayelement typename='Unknown'/>", nullptr },
        { "<delayelement/>", "" },                         // only the empty-named factory
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.xml);
        auto xml = parseXml (c.xml);
        ASSERT_NE (xml, nullptr);
        MultiFXChain chain;
        // createItem() makes the element without putting it into the chain, so the test owns it.
        std::unique_ptr<AudioItem> made (chain.createItem (xml.get()));
        if (c.factory == nullptr)
        {
            EXPECT_EQ (made, nullptr);
            continue;
        }
        ASSERT_NE (made, nullptr);
        EXPECT_EQ (made->getFactory()->getName(), c.factory);
    }

    // The lookup is asked for a lower-case name: "FooBar" finds "foobar", while "Delay" finds
    // nothing and falls back to "fx". It is static state, so it is set back to null before other
    // tests run.
    MultiFXChainElementFactory::setIconLookup ([] (const juce::String& n) { return n == "foobar"; });
    EXPECT_EQ (scope.manager().getFactory (1)->getIconName(), "foobar");
    EXPECT_EQ (scope.manager().getFactory (0)->getIconName(), "fx");
    MultiFXChainElementFactory::setIconLookup (nullptr);
    EXPECT_EQ (scope.manager().getFactory (1)->getIconName(), "fx");

    // Presets of an element kind live in the factory's folder.
    {
        // Made without a factory, this element has no folder for presets and so no list.
        DelayElement loose;
        EXPECT_EQ (loose.getPresetList(), nullptr);
        std::unique_ptr<MultiFXChainElement> made (dynamic_cast<MultiFXChainElement*> (scope.manager().getFactory (0)->createProduct (nullptr)));
        ASSERT_NE (made, nullptr);
        auto* presets = made->getPresetList();
        ASSERT_NE (presets, nullptr);
        EXPECT_EQ (made->getPresetList(), presets);
        EXPECT_EQ (presets->getName(), "Delay");
        EXPECT_EQ (presets->getFolderName(), "Delay/presets");
        EXPECT_EQ (presets->getPresetSource(), made.get());
    }

    // "typename" is the factory's name in the element's stored form.
    MultiFXChain chain;
    auto* e = addElement (chain, "FooBar");
    ASSERT_NE (e, nullptr);
    juce::XmlElement parent ("p");
    e->writeXml (parent, readmode::hostState);
    EXPECT_EQ (parent.getChildElement (0)->getStringAttribute ("typename"), "FooBar");
}

TEST (ChainFactories, RestrictedChainsOfferAndKeepOnlyAllowedElements)
{
    ManagerScope scope;
    scope.manager().addFactory ("fx", new DelayElementFactory ("Free", true));
    scope.manager().addFactory ("fx", new DelayElementFactory ("Full", false));
    EXPECT_TRUE (scope.manager().getFactory (0)->isAvailable (1));
    EXPECT_FALSE (scope.manager().getFactory (1)->isAvailable (1));
    EXPECT_TRUE (scope.manager().getFactory (1)->isAvailable (0));

    juce::PopupMenu menu;
    scope.manager().fillCreateMenu (menu, 1);
    int items = 0;
    // The iterator also descends into submenus. Entries that open a submenu count as 0, which
    // leaves the one element that can be created, "Free".
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        items += it.getItem().subMenu == nullptr ? 1 : 0;
    EXPECT_EQ (items, 1);

    MultiFXChain restricted (true);
    auto* allowed = addElement (restricted, "Free");
    // The restricted chain does take this element, so the pointer isn't null; the restriction
    // shows only in prepareToPlay(), which mutes it.
    auto* foreign = addElement (restricted, "Full");
    ASSERT_NE (allowed, nullptr);
    ASSERT_NE (foreign, nullptr);
    restricted.prepareToPlay (48000, 64);
    EXPECT_FALSE (allowed->isMuted());
    EXPECT_TRUE (foreign->isMuted()) << "an element of a non-restricted factory is muted when prepared";
}

TEST (ChainList, EnabledFlagAndItsOlderForm)
{
    struct Case
    {
        const char* xml;
        bool enabled;
    };
    // The older "muted" is the inverse of "enabled" and counts only when "enabled" is missing: the
    // second row has muted='0' and still reads as disabled.
    const Case cases[] = {
        { "<multifxchain enabled='1'/>", true },
        { "<multifxchain enabled='0' muted='0'/>", false },
        { "<multifxchain muted='1'/>", false },
        { "<multifxchain muted='0'/>", true },
        { "<multifxchain/>", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.xml);
        auto xml = parseXml (c.xml);
        MultiFXChain chain;
        // Starting from the opposite state proves that reading sets the flag. For the empty
        // element the chain is disabled first and must come back enabled.
        chain.setEnabled (! c.enabled);
        chain.readXmlContent (*xml, readmode::hostState, nullptr);
        EXPECT_EQ (chain.isEnabled(), c.enabled);

        juce::XmlElement parent ("p");
        chain.writeXml (parent, readmode::hostState);
        // The default of -1 tells a missing attribute from a stored 0.
        EXPECT_EQ (parent.getChildByName ("multifxchain")->getIntAttribute ("enabled", -1), c.enabled ? 1 : 0);
    }
}

TEST (ChainList, StoredChainRoundTripsItsElements)
{
    ManagerScope scope;
    scope.manager().addFactory ("fx", new DelayElementFactory ("Delay"));
    MultiFXChain a;
    auto* e1 = addElement (a, "Delay");
    auto* e2 = addElement (a, "Delay");
    ASSERT_NE (e2, nullptr);
    // Different parameters are changed on the two elements, so a swapped order would show. Both
    // values are exact in binary and can be compared with EXPECT_EQ.
    e1->getDryParameter().setValue (0.75);
    e2->getWetParameter().setValue (0.25);
    a.setEnabled (false);

    juce::XmlElement parent ("p");
    a.writeXml (parent, readmode::hostState);
    MultiFXChain b;
    b.readXml (parent, readmode::hostState, nullptr);
    ASSERT_EQ (b.getTypedItems().size(), 2);
    EXPECT_FALSE (b.isEnabled());
    EXPECT_EQ (b.getTypedItem (0)->getDryParameter().getValue(), 0.75);
    EXPECT_EQ (b.getTypedItem (1)->getWetParameter().getValue(), 0.25);
    EXPECT_EQ (b.getTypedItem (0)->getOwner(), &b);

    // An unknown element is skipped, the rest read.
    auto hostile = parseXml ("<p><multifxchain><delayelement typename='Gone'/><delayelement typename='Delay'/></multifxchain></p>");
    MultiFXChain c;
    c.readXml (*hostile, readmode::hostState, nullptr);
    EXPECT_EQ (c.getTypedItems().size(), 1);
}

TEST (ChainList, ParametersAreCountedThroughTheElementsInOrder)
{
    ManagerScope scope;
    scope.manager().addFactory ("fx", new DelayElementFactory ("Delay"));
    MultiFXChain chain;
    auto* e1 = addElement (chain, "Delay");
    auto* e2 = addElement (chain, "Delay");
    auto* p0 = new SimpleParameter ("a", 0, 1, 0);
    auto* p1 = new SimpleParameter ("b", 0, 1, 0);
    auto* p2 = new SimpleParameter ("c", 0, 1, 0);
    e1->getParameterList().addParameter (p0);
    e2->getParameterList().addParameter (p1);
    e2->getParameterList().addParameter (p2);
    // Indices run on from one element to the next: e1 supplies index 0, e2 indices 1 and 2. The
    // total of 3 also shows that the dry and wet parameters aren't counted here.
    EXPECT_EQ (chain.getNumParameters(), 3);
    EXPECT_EQ (chain.getParameter (0), p0);
    EXPECT_EQ (chain.getParameter (1), p1);
    EXPECT_EQ (chain.getParameter (2), p2);
    EXPECT_EQ (chain.getParameter (3), nullptr);
    EXPECT_EQ (chain.getParameter (-1), nullptr);
    chain.prepareToPlay (44100, 128);
    EXPECT_EQ (chain.getTotalParameterCount(), 3);
}

TEST (ChainSubChain, ElementsCannotGoIntoAChainInsideThemselves)
{
    ManagerScope scope;
    scope.manager().addFactory ("fx", new MultiFXSubChain::Factory());
    scope.manager().addFactory ("fx", new DelayElementFactory ("Delay"));
    std::unique_ptr<MultiFXSubChain> outer (scope.manager().createSubChain());
    ASSERT_NE (outer, nullptr);
    std::unique_ptr<MultiFXSubChain> inner (scope.manager().createSubChain());
    // Taken before release() empties the unique_ptr; afterwards the outer chain's list holds the
    // element.
    auto* innerRaw = inner.get();
    ASSERT_TRUE (inner.release()->moveToList (&outer->getChain(), -1, nullptr));

    EXPECT_TRUE (outer->getSubChains().contains (&outer->getChain()));
    EXPECT_TRUE (outer->getSubChains().contains (&innerRaw->getChain()));
    // The inner chain is among outer's sub-chains, so taking outer would make it contain itself.
    // The next line is the same case one level up, and an unrelated chain accepts it.
    EXPECT_FALSE (innerRaw->getChain().canTakeElement (outer.get())) << "a cycle";
    EXPECT_FALSE (outer->getChain().canTakeElement (outer.get()));
    MultiFXChain other;
    EXPECT_TRUE (other.canTakeElement (outer.get()));

    // A sub-chain's inner elements run at its oversampled rate, the dry path delayed by them.
    auto* d = addElement (innerRaw->getChain(), "Delay");
    ASSERT_NE (d, nullptr);
    d->delay = 4;
    outer->prepareToPlay (48000, 64);
    // The delay of 4 passes up through both levels: d reports it to the inner sub-chain, whose
    // latency becomes the outer dry delay and the outer latency.
    EXPECT_EQ (outer->getDryDelaySamples(), innerRaw->getLatencySamples());
    EXPECT_EQ (outer->getLatencySamples(), 4);

    // Dry and wet of the outer element meet in phase: the mix is the input delayed by 4.
    outer->getDryParameter().setValue (0.5);
    // Two halves add up to the plain input only when they line up. An undelayed dry path would
    // give 0.5 * x[i] + 0.5 * x[i - 4], which noise input makes visible.
    outer->getWetParameter().setValue (0.5);
    const auto x = noiseChannels (2, 500, 12);
    const auto y = runElement (*outer, x, { "64", { 64 } });
    for (size_t i = 4; i < 500; ++i)
        ASSERT_NEAR (y[0][i], x[0][i - 4], 1e-6f) << i;
}

TEST (ChainSubChain, ManagerWithoutASubChainFactoryMakesNone)
{
    ManagerScope scope;
    scope.manager().addFactory ("fx", new DelayElementFactory ("Delay"));
    EXPECT_EQ (scope.manager().createSubChain(), nullptr);
}
