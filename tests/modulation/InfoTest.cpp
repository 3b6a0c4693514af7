/*
 * Checks how a target takes over, gives up and replaces the modulation list, providers and
 * creators of another info object, and how a display name borrowed from another object ends with
 * that object. The first test is one chain of steps on a single parameter, so each expectation
 * depends on the calls before it.
 */
#include "ModulationTestSupport.h"

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
// Creates nothing; in this test it serves as an address to be found in the creators array.
struct Creator : ModulationSourceFactory
{
    ModulationSource* createSource (int, ModulationTarget*, juce::Component*) override { return nullptr; }
    juce::String getName() const override { return "creator"; }
};

struct Namable : SimpleNamableObject
{
    explicit Namable (const juce::String& n) : SimpleNamableObject (n) {}
};
} // namespace

TEST (ModulationInfo, CopyReleaseAndAssign)
{
    ModulationList list, otherList;
    TestSourceList a, b;
    Creator c1, c2;

    ModulationInfo root;
    root.setModulationList (&list);
    root.addProvider (&a);
    root.addProvider (&b);
    root.addCreator (&c1);

    ModulationInfo second;
    second.setModulationList (&otherList);
    second.addProvider (&b);
    second.addCreator (&c2);

    SimpleParameter p ("p", 0.0, 1.0, 0.0);
    p.copyFrom (root);
    EXPECT_EQ (p.getModulationList(), &list);
    EXPECT_EQ (p.getProviders(), (juce::Array<ModulationSourceList*> { &a, &b }));

    // Copying again appends, duplicates kept, and takes the other's list.
    p.copyFrom (second);
    EXPECT_EQ (p.getModulationList(), &otherList);
    EXPECT_EQ (p.getProviders(), (juce::Array<ModulationSourceList*> { &a, &b, &b }));
    EXPECT_EQ (p.getCreators(), (juce::Array<ModulationSourceFactory*> { &c1, &c2 }));

    // Releasing another info drops what it holds (every instance) and the list.
    p.release (second);
    // second holds b and c2, so both entries of b go, including the one that came from root, while
    // a and c1 stay.
    EXPECT_EQ (p.getModulationList(), nullptr);
    EXPECT_EQ (p.getProviders(), (juce::Array<ModulationSourceList*> { &a }));
    EXPECT_EQ (p.getCreators(), (juce::Array<ModulationSourceFactory*> { &c1 }));

    // Assigning makes an exact copy.
    p.assign (second);
    EXPECT_EQ (p.getModulationList(), &otherList);
    EXPECT_EQ (p.getProviders(), (juce::Array<ModulationSourceList*> { &b }));
    EXPECT_EQ (p.getCreators(), (juce::Array<ModulationSourceFactory*> { &c2 }));

    // The argument is the object itself, so release empties the very arrays it takes its entries
    // from and must not miss any.
    p.release (p);
    EXPECT_TRUE (p.getProviders().isEmpty());
    EXPECT_TRUE (p.getCreators().isEmpty());
    EXPECT_FALSE (p.canConnectFrom (a.add())) << "without a list nothing connects";
}

TEST (ModulationInfo, ADeletedDisplayNameSourceShowsTheOwnNameAgain)
{
    TestSource p;
    p.setName ("own");
    auto shown = std::make_unique<Namable> ("segment 3");
    p.setDisplayNameSource (shown.get());
    EXPECT_EQ (p.getDisplayName(), "segment 3");
    // The source still has the deleted object set as its display name source, so the next call
    // must notice that it is gone.
    shown.reset();
    EXPECT_EQ (p.getDisplayName(), "own");
}
