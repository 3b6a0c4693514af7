/*
 * Pins down what a modulation target does by default, mostly through a bare subclass that adds
 * nothing but an empty icon name. A few parameter kinds are then held against those defaults. The
 * remaining cases cover the modulation buffer, the XML state, the display name, the pointer lists
 * in ModulationInfo and the change message. Each case builds its own objects, so none depends on
 * another having run.
 */
#include "common/TestSupport.h"
#include "modulation/ModulationTarget.h"
#include "parameters/ParameterKinds.h"

#include <gtest/gtest.h>

using namespace pallvenor;

namespace
{
struct PlainTarget : public ModulationTarget
{
    juce::String getIconName() override { return {}; }
};
} // namespace

TEST (ModulationTarget, BufferGrowsAndNeverShrinks)
{
    ModulationBuffer b;
    EXPECT_EQ (b.size, 0);
    EXPECT_EQ (b.lastIndex, -1.0f);
    EXPECT_EQ (b.data, nullptr);

    b.resize (64);
    ASSERT_NE (b.data, nullptr);
    // Keeping the first address lets the shrink below prove that the block is neither freed nor
    // moved.
    const auto* storage = b.data;
    EXPECT_EQ (b.capacity, 64);
    // lastIndex is size minus one, kept as a float: 63 for 64 entries and -1 for an empty buffer.
    EXPECT_EQ (b.lastIndex, 63.0f);

    b.resize (16);
    EXPECT_EQ (b.size, 16);
    EXPECT_EQ (b.capacity, 64);
    EXPECT_EQ (b.data, storage);
    b.fill (0.5);
    EXPECT_EQ (b.data[15], 0.5);

    // A negative size counts as zero, so the buffer reads as empty.
    b.resize (-3);
    EXPECT_EQ (b.size, 0);
    EXPECT_EQ (b.lastIndex, -1.0f);
}

TEST (ModulationTarget, DefaultsAndTheFlagsOfTheKinds)
{
    PlainTarget t;
    EXPECT_TRUE (t.isAdditive());
    EXPECT_TRUE (t.isOffsetAdded());
    EXPECT_TRUE (t.isPerBlock());
    EXPECT_TRUE (t.hasConnectionOptions());
    EXPECT_TRUE (t.showsConnectionControls());
    EXPECT_FALSE (t.isPoly());
    EXPECT_EQ (t.getBaseOffset(), 0.0f);
    EXPECT_EQ (t.getDepthMinimum(), -1.0f);
    EXPECT_EQ (t.getDepthMaximum(), 1.0f);
    EXPECT_EQ (t.getDepthDefault(), 1.0f);
    EXPECT_FALSE (t.hasConnections());
    EXPECT_EQ (t.getXmlTagName(), "modulationtarget");

    DBParameter db ("g", -24.0, 24.0, 0.0);
    EXPECT_FALSE (db.isAdditive());
    EXPECT_FALSE (db.isOffsetAdded());

    PanParameter pan ("pan");
    EXPECT_EQ (pan.getDepthMinimum(), -2.0f);
    EXPECT_EQ (pan.getDepthMaximum(), 2.0f);

    SimpleParameter s ("s", 0.0, 1.0, 0.0);
    EXPECT_EQ (s.getXmlTagName(), "parameter");
    EXPECT_EQ (s.getTargetName(), "s");
}

TEST (ModulationTarget, ModulationsElementPassesThroughTheObjectForm)
{
    PlainTarget t;
    // The inner connection element has to be written back just as it was read. The comparison
    // below passes false for ignoring attribute order, so the order counts too.
    auto stored = test::parseXml (R"(<holder><modulationtarget type="modulationtarget" id="00112233445566778899aabbccddeeff">)"
                                  R"(<modulations><modulationconnection sourceid="x" future="1"/></modulations>)"
                                  R"(</modulationtarget></holder>)");
    t.readXml (*stored, readmode::hostState, nullptr);
    EXPECT_EQ (t.getIdText(), "00112233445566778899aabbccddeeff");

    juce::XmlElement out ("holder");
    t.writeXml (out, readmode::hostState);
    EXPECT_TRUE (out.isEquivalentTo (stored.get(), false)) << out.toString();
}

TEST (ModulationTarget, DisplayNameFollowsItsSourceWhileItLives)
{
    PlainTarget t;
    t.setName ("own");
    EXPECT_EQ (t.getDisplayName(), "own");

    auto source = std::make_unique<SimpleNamableObject> ("segment");
    t.setDisplayNameSource (source.get());
    EXPECT_EQ (t.getDisplayName(), "segment");
    // Destroying the source must not leave the target with a stale pointer.
    source.reset();
    EXPECT_EQ (t.getDisplayName(), "own");
}

TEST (ModulationTarget, InfoCopiesReleasesAndAssigns)
{
    // These addresses are invented and point at no object, so the calls below may store and
    // compare them but not dereference them.
    auto* p1 = reinterpret_cast<ModulationSourceList*> (0x10);
    auto* p2 = reinterpret_cast<ModulationSourceList*> (0x20);
    auto* c1 = reinterpret_cast<ModulationSourceFactory*> (0x30);

    ModulationInfo a, b;
    a.addProvider (p1);
    a.addCreator (c1);
    b.addProvider (p1);
    b.addProvider (p2);

    ModulationInfo c;
    c.copyFrom (a);
    c.copyFrom (b);
    EXPECT_EQ (c.getProviders(), (juce::Array<ModulationSourceList*> { p1, p1, p2 })) << "duplicates are kept";
    EXPECT_EQ (c.getCreators().size(), 1);

    // Releasing removes every copy of a listed pointer: a names p1 once, yet both p1 entries go.
    c.release (a);
    EXPECT_EQ (c.getProviders(), (juce::Array<ModulationSourceList*> { p2 }));
    EXPECT_TRUE (c.getCreators().isEmpty());

    c.assign (a);
    EXPECT_EQ (c.getProviders(), (juce::Array<ModulationSourceList*> { p1 }));
    EXPECT_EQ (c.getCreators().size(), 1);

    // Here the list being read is also the one being emptied.
    c.release (c);
    EXPECT_TRUE (c.getProviders().isEmpty());
    EXPECT_EQ (c.getModulationList(), nullptr);
}

TEST (ModulationTarget, RestrictedFlagAnnounces)
{
    PlainTarget t;
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++n; }
        int n = 0;
    } counter;
    t.addChangeListener (&counter);
    t.setRestricted (true);
    // ChangeBroadcaster delivers its message asynchronously, so the count stays at zero until the
    // queue has run.
    test::pumpMessages();
    EXPECT_TRUE (t.isRestricted());
    EXPECT_EQ (counter.n, 1);
    t.removeChangeListener (&counter);
}
