/*
 * Tests the two value tables behind a velocity mapping: DrawableMap, a row of drawn steps, and
 * VeloMap, which fills a lookup table from a curve, from a DrawableMap or with a constant. A
 * change to the curve's nodes or the drawn steps reaches the table through an asynchronous change
 * message, so the tests pump the message loop before they look at the result. Stored forms are
 * checked for exact doubles and for damaged input. The shared maps are static state, which the
 * test that uses them clears at both ends.
 */
#include "common/TestSupport.h"
#include "modulation/VeloMap.h"
#include "object/VEXOHistory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace pallvenor
{
namespace
{
struct ChangeCount : public juce::ChangeListener
{
    // Registers on construction and unregisters on destruction, so a counter must be destroyed
    // before the broadcaster it refers to.
    explicit ChangeCount (juce::ChangeBroadcaster& b) : broadcaster (b) { b.addChangeListener (this); }
    ~ChangeCount() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int collect()
    {
        // Change messages arrive through the message loop, so the count is right only after
        // pumping. Several changes may merge into one callback, which is why the tests ask for at
        // least 1.
        test::pumpMessages (50);
        return std::exchange (count, 0);
    }
    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

std::vector<double> valuesOf (const DrawableMap& map)
{
    return std::vector<double> (map.getValues(), map.getValues() + map.getNumSteps());
}

bool sameBits (double a, double b)
{
    // An == would accept -0.0 for 0.0; comparing bytes does not.
    return std::memcmp (&a, &b, sizeof (double)) == 0;
}

//==============================================================================
TEST (DrawableMap, RendersPeriodicallyWithLinearInterpolation)
{
    DrawableMap map (4);
    const double v[] = { 0.0, 1.0, 0.0, 1.0 };
    map.setValues (v, 4);

    std::vector<double> out (8);
    map.renderToArray (out.data(), 8);
    // Eight outputs over four steps move half a step at a time, so output 1 lies between 0.0 and
    // 1.0 and gives 0.5.
    EXPECT_EQ (out, (std::vector<double> { 0.0, 0.5, 1.0, 0.5, 0.0, 0.5, 1.0, 0.5 }));

    std::vector<double> same (4);
    map.renderToArray (same.data(), 4);
    EXPECT_EQ (same, (std::vector<double> { 0.0, 1.0, 0.0, 1.0 }));

    const double ramp[] = { 0.0, 0.25, 0.5, 0.75 };
    map.setValues (ramp, 4);
    std::vector<double> fewer (2);
    map.renderToArray (fewer.data(), 2);
    // Two outputs from four steps read positions 0 and 2, with no averaging of the steps between.
    EXPECT_EQ (fewer, (std::vector<double> { 0.0, 0.5 }));
    std::vector<double> wrapped (8);
    map.renderToArray (wrapped.data(), 8);
    // Output 7 is at position 3.5, halfway between 0.75 and the first value 0.0, hence 0.375.
    EXPECT_EQ (wrapped[7], 0.375); // from the last value back to the first

    map.renderToArray (nullptr, 8);
    map.renderToArray (out.data(), 0);
}

TEST (DrawableMap, GeneratedShapes)
{
    DrawableMap rect (5);
    rect.setShape ((int) DrawableMap::Shape::rect);
    // With an odd count the low half is the shorter one: 5 / 2 = 2 zeros, then three ones.
    EXPECT_EQ (valuesOf (rect), (std::vector<double> { 0, 0, 1, 1, 1 }));

    DrawableMap ramp (5);
    ramp.setShape ((int) DrawableMap::Shape::ramp);
    // The ramp divides by the number of steps minus one, so the last step reaches 1: step 1 of 5
    // is 1 / 4 = 0.25.
    EXPECT_EQ (valuesOf (ramp), (std::vector<double> { 0, 0.25, 0.5, 0.75, 1 }));

    DrawableMap sine (8);
    sine.setShape ((int) DrawableMap::Shape::sine);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR (sine.getValue (i), 0.5 + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * i / 8.0), 1e-7);

    // With a single step that divisor is 0, so this checks that no 0 / 0 ends up in the map.
    DrawableMap one (1);
    one.setShape ((int) DrawableMap::Shape::ramp);
    EXPECT_TRUE (std::isfinite (one.getValue (0)));

    // an unknown shape leaves the values but still tells the listeners
    ChangeCount changes (rect);
    rect.setShape (77);
    EXPECT_EQ (valuesOf (rect), (std::vector<double> { 0, 0, 1, 1, 1 }));
    EXPECT_GE (changes.collect(), 1);
}

TEST (DrawableMap, StoredFormGivesBitIdenticalDoubles)
{
    const double tricky[] = { -0.0, 0.0, std::numeric_limits<double>::denorm_min(), 1.0e-310, 0.1 + 0.2, 1.0,
                              std::nextafter (1.0, 0.0), 1.0 / 3.0 };
    DrawableMap map (8);
    map.setValues (tricky, 8);
    auto xml = map.createXml();
    EXPECT_EQ (xml->getTagName(), "drawablemap");
    EXPECT_EQ (xml->getIntAttribute ("numsteps"), 8);

    DrawableMap back (3);
    back.readXml (xml.get());
    ASSERT_EQ (back.getNumSteps(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE (sameBits (back.getValue (i), tricky[i])) << i;

    EXPECT_TRUE (back.createXml()->isEquivalentTo (xml.get(), false));

    // and through text, as a file holds it
    auto parsed = test::parseXml (xml->toString());
    DrawableMap fromText (2);
    fromText.readXml (parsed.get());
    EXPECT_EQ (valuesOf (fromText), valuesOf (back));
}

TEST (DrawableMap, HostileStoredFormsKeepTheValuesOrTakeWhatIsThere)
{
    DrawableMap source (4);
    const double four[] = { 0.1, 0.2, 0.3, 0.4 };
    source.setValues (four, 4);
    const auto text = source.createXml()->getAllSubText();

    struct Case
    {
        juce::String xml;
        int expectedSteps;
    };

    // The smaller of the stated count and the decoded count wins: 4000 with four values gives 4,
    // and 2 gives 2. A count below 1, or text that cannot be decoded, leaves the three old steps.
    const Case cases[] = {
        { "<drawablemap numsteps=\"4000\">" + text + "</drawablemap>", 4 },     // more steps than data
        { "<drawablemap numsteps=\"2\">" + text + "</drawablemap>", 2 },        // fewer
        { "<drawablemap numsteps=\"0\">" + text + "</drawablemap>", 3 },        // none: kept
        { "<drawablemap numsteps=\"-5\">" + text + "</drawablemap>", 3 },
        { "<drawablemap numsteps=\"2000000000\">" + text + "</drawablemap>", 4 },
        { "<drawablemap>" + text + "</drawablemap>", 3 },                       // no count
        { "<drawablemap numsteps=\"4\">this is not base64 at all</drawablemap>", 3 },
        { "<drawablemap numsteps=\"4\">999999999999.AAAA</drawablemap>", 3 },   // a huge allocation asked for
        { "<drawablemap numsteps=\"4\">-8.AAAA</drawablemap>", 3 },
        { "<drawablemap numsteps=\"4\"/>", 3 },                                 // no text
        { "<drawablemap numsteps=\"4\"><x/>" + text + "</drawablemap>", 3 },    // first child no text
    };

    for (const auto& c : cases)
    {
        // A fresh map for each case, with values that occur in no stored form, so kept and read
        // data cannot be confused.
        DrawableMap map (3);
        const double kept[] = { 0.7, 0.8, 0.9 };
        map.setValues (kept, 3);
        auto xml = test::parseXml (c.xml);
        map.readXml (xml.get());
        EXPECT_EQ (map.getNumSteps(), c.expectedSteps) << c.xml;

        if (c.expectedSteps == 3)
            EXPECT_EQ (valuesOf (map), (std::vector<double> { 0.7, 0.8, 0.9 })) << c.xml;
        else
            for (int i = 0; i < c.expectedSteps; ++i)
                EXPECT_EQ (map.getValue (i), four[i]);
    }

    DrawableMap map (2);
    map.readXml (nullptr);
    EXPECT_EQ (map.getNumSteps(), 2);

    // values that are not finite or leave 0..1 never come in
    const double bad[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -4.0, 9.0 };
    juce::MemoryBlock bytes (bad, sizeof (bad));
    auto hostile = test::parseXml ("<drawablemap numsteps=\"4\">" + bytes.toBase64Encoding() + "</drawablemap>");
    map.readXml (hostile.get());
    // NaN and infinity become 0, -4 is raised to 0 and 9 is lowered to 1.
    EXPECT_EQ (valuesOf (map), (std::vector<double> { 0.0, 0.0, 0.0, 1.0 }));
}

TEST (DrawableMap, AStrokeIsUndoneAndRedoneAndAVanishedMapIsLeftAlone)
{
    VEXOHistory history;
    auto map = std::make_unique<DrawableMap> (4);
    map->setShape ((int) DrawableMap::Shape::ramp);
    const auto before = map->copyValues();

    {
        // The lock is held across the loop, so another thread that takes it cannot see half of the
        // stroke.
        const juce::ScopedLock sl (map->getLock());
        for (int i = 0; i < 4; ++i)
            map->setValue (i, 0.5);
    }

    auto changes = std::make_unique<ChangeCount> (*map);
    history.beginNewTransaction ("change map");
    // The new values are already in the map, so this first perform changes nothing visible; the
    // action needs both copies to move back and forth.
    ASSERT_TRUE (history.perform (new DrawableMap::UndoableChange (*map, before, map->copyValues())));
    EXPECT_EQ (valuesOf (*map), (std::vector<double> (4, 0.5)));
    changes->collect();

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (map->copyValues(), before);
    EXPECT_GE (changes->collect(), 1);
    ASSERT_TRUE (history.redo());
    EXPECT_EQ (valuesOf (*map), (std::vector<double> (4, 0.5)));

    DrawableMap::UndoableChange orphan (*map, before, before);
    // The counter goes first because its destructor still calls the map; the orphaned action then
    // finds the map gone and returns false.
    changes.reset();
    map.reset();
    EXPECT_FALSE (orphan.perform());
    EXPECT_FALSE (orphan.undo());
}

//==============================================================================
struct CountingClient : public VeloMapClient
{
    // The clients share one log, so its letters give the order in which they were called.
    CountingClient (juce::String& l, char n) : log (l), name (n) {}
    void mapChanged (VeloMap* m) override
    {
        log << name;
        VeloMapClient::mapChanged (m);
    }
    juce::String& log;
    char name;
};

TEST (VeloMap, ANewMapIsTheIdentityRamp)
{
    VeloMap map ("m");
    EXPECT_EQ (map.getTableSize(), 128);
    EXPECT_EQ (map.getLastIndex(), 127.0f);
    EXPECT_EQ (map.getMode(), VeloMap::Mode::curve);
    EXPECT_EQ (map.getLoop().getNumNodes(), 2);
    EXPECT_FALSE (map.getLoop().growable);

    // The two ramps use different divisors: the table reaches 127 / 128 at its last entry, the
    // drawn map 127 / 127 = 1.
    for (int k = 0; k < 128; ++k)
        EXPECT_DOUBLE_EQ (map.getTable()[k], k / 128.0) << k;

    for (int i = 0; i < 128; ++i)
        EXPECT_NEAR (map.getDrawnMap().getValue (i), i / 127.0, 1e-15);

    VeloMap curved ("c", 64, 2.0); // the drawn curve starts as x^(2^2)
    EXPECT_EQ (curved.getExponent(), 4.0);
    EXPECT_NEAR (curved.getDrawnMap().getValue (32), std::pow (32.0 / 63.0, 4.0), 1e-15);

    // the pinned end nodes cannot move
    auto* first = map.getLoop().getNode (0);
    EXPECT_TRUE (first->isFixed());
    first->setPosition (0.5, true);
    EXPECT_EQ (first->getPosition(), 0.0);
}

TEST (VeloMap, ModesSwitchTheTableAndTellTheClientsLastFirst)
{
    VeloMap map ("m");
    juce::String log;
    CountingClient a (log, 'a'), b (log, 'b');
    a.setMap (&map);
    b.setMap (&map);
    log.clear();

    map.setMode (VeloMap::Mode::disabled);
    EXPECT_EQ (log, "ba");
    for (int k = 0; k < 128; ++k)
        ASSERT_EQ (map.getTable()[k], 1.0);

    map.getDrawnMap().setShape ((int) DrawableMap::Shape::rect);
    map.setMode (VeloMap::Mode::draw);
    // Still one call per client for this mode switch: the change of shape alone has not reached
    // the clients yet, as its message waits in the loop.
    EXPECT_EQ (log, "baba");
    for (int k = 0; k < 128; ++k)
        ASSERT_EQ (map.getTable()[k], map.getDrawnMap().getValue (k));

    map.setMode (VeloMap::Mode::curve);
    for (int k = 0; k < 128; ++k)
        ASSERT_DOUBLE_EQ (map.getTable()[k], k / 128.0);

    // a drawn change rebuilds the table when it arrives
    map.setMode (VeloMap::Mode::draw);
    map.getDrawnMap().setShape ((int) DrawableMap::Shape::ramp);
    test::pumpMessages (50);
    EXPECT_NEAR (map.getTable()[64], 64.0 / 127.0, 1e-7);

    // a node change rebuilds it in curve mode
    map.setMode (VeloMap::Mode::curve);
    map.getLoop().addNode (0.0f, 0.5, false, nullptr); // value 0 at the middle: 1 there
    test::pumpMessages (50);
    // Position 0.5 falls on entry 0.5 * 128 = 64, exactly on the node.
    EXPECT_DOUBLE_EQ (map.getTable()[64], 1.0);

    b.setMap (nullptr);
    EXPECT_EQ (map.getNumClients(), 1);
}

TEST (VeloMap, ClientsSwitchMapsAndSelectSharedOnes)
{
    // The shared maps outlive a test, so the count below holds only from a cleared start.
    VeloMap::clearSharedMaps();
    VeloMap own ("own");
    juce::String log;
    CountingClient client (log, 'c');
    ChangeCount changes (client);

    client.setMap (&own);
    EXPECT_EQ (client.getMap(), &own);
    EXPECT_GE (changes.collect(), 1);
    log.clear();
    client.setMap (&own);
    EXPECT_EQ (log, "");
    EXPECT_EQ (changes.collect(), 0);

    EXPECT_EQ (VeloMap::getNumSharedMaps(), 0);
    client.selectMap (3);
    // The first selection creates the default map at index 0, even though index 3 matches nothing
    // and the client keeps its own map.
    EXPECT_EQ (VeloMap::getNumSharedMaps(), 1);
    EXPECT_EQ (client.getMap(), &own); // nothing at 3
    client.selectMap (0);
    ASSERT_NE (client.getMap(), nullptr);
    EXPECT_EQ (client.getMap()->getName(), "default map");
    EXPECT_EQ (client.getSelectedIndex(), 0);
    EXPECT_EQ (own.getNumClients(), 0);

    auto* named = VeloMap::createNamedMap ("velocity");
    client.selectMap (1);
    EXPECT_EQ (client.getMap(), named);
    client.selectMap (-1);
    // A negative index leaves the selection as it is, like an index past the end.
    EXPECT_EQ (client.getMap(), named);

    // a map that goes leaves its clients without one
    VeloMap::clearSharedMaps();
    EXPECT_EQ (client.getMap(), nullptr);
}

// Builds a map that differs from a new one in name, exponent, nodes, drawn steps and mode, so a
// part lost in storing shows up. With the two end nodes it has four nodes.
std::unique_ptr<VeloMap> shapedMap()
{
    auto map = std::make_unique<VeloMap> ("shaped", 128, 1.5);
    map->setName ("shaped map");
    auto& loop = map->getLoop();
    loop.addNode (0.3f, 0.25, false, nullptr)->setMode (NodeShape::sine);
    loop.addNode (0.8f, 0.6, false, nullptr)->setMode (NodeShape::exponential);
    loop.getNode (0)->setCurve (0.2);
    map->getDrawnMap().setShape ((int) DrawableMap::Shape::sine);
    map->setMode (VeloMap::Mode::draw);
    return map;
}

TEST (VeloMap, StoredFormRoundTripsExactly)
{
    auto map = shapedMap();
    auto xml = map->createXml (1);
    EXPECT_EQ (xml->getTagName(), "velomap");
    EXPECT_EQ (xml->getIntAttribute ("mode"), 1);
    EXPECT_EQ (xml->getStringAttribute ("name"), "shaped map");
    ASSERT_NE (findChildExact (*xml, "drawablemap"), nullptr);
    ASSERT_NE (findChildExact (*xml, "automationloop"), nullptr);

    VeloMap back ("other");
    back.readXml (xml.get());
    EXPECT_EQ (back.getName(), "shaped map");
    EXPECT_EQ (back.getMode(), VeloMap::Mode::draw);
    EXPECT_EQ (back.getLoop().getNumNodes(), 4);
    EXPECT_TRUE (back.createXml (1)->isEquivalentTo (xml.get(), false));

    // Both tables are compared, because the stored mode uses just one of them and would hide a
    // difference in the other.
    for (auto mode : { VeloMap::Mode::curve, VeloMap::Mode::draw })
    {
        map->setMode (mode);
        back.setMode (mode);
        for (int k = 0; k < 128; ++k)
            ASSERT_EQ (back.getTable()[k], map->getTable()[k]);
    }

    // without "mode" the map switches to its curve
    xml->removeAttribute ("mode");
    // Disabled first, so that the switch to the curve can be seen as the effect of the read.
    back.setMode (VeloMap::Mode::disabled);
    back.readXml (xml.get());
    EXPECT_EQ (back.getMode(), VeloMap::Mode::curve);
    back.readXml (nullptr);
    EXPECT_EQ (back.getName(), "shaped map");
}

TEST (VeloMap, HostileStoredFormsGiveAValidBoundedTable)
{
    juce::String text ("<velomap x=\"nan\" mode=\"42\" name=\"../../x\">"
                       "<drawablemap numsteps=\"999999\">12.AAAA</drawablemap>"
                       "<automationloop length=\"-1\">");
    // The positions run unsorted from -0.5 to 1.5, the values from -1 to 3 and the modes from 0 to
    // 8: node 1 is at 37 / 50 - 0.5 = 0.24.
    for (int i = 0; i < 3000; ++i)
        text << "<automationnode pos=\"" << ((i * 37) % 101) / 50.0 - 0.5 << "\" value=\"" << (i % 5) - 1 << "\" mode=\"" << i % 9 << "\"/>";
    text << "<automationnode pos=\"inf\" value=\"nan\"/></automationloop></velomap>";

    VeloMap map ("m");
    auto xml = test::parseXml (text);
    map.readXml (xml.get());
    EXPECT_EQ (map.getTableSize(), 128);
    EXPECT_LE (map.getLoop().getNumNodes(), AutomationLoop::maxNodesRead);
    EXPECT_EQ (map.getExponent(), 0.0);

    for (auto mode : { VeloMap::Mode::curve, VeloMap::Mode::draw, VeloMap::Mode::disabled })
    {
        map.setMode (mode);
        // A NaN fails both comparisons, so this also proves the entries are numbers.
        for (int k = 0; k < 128; ++k)
            ASSERT_TRUE (map.getTable()[k] >= 0.0 && map.getTable()[k] <= 1.0) << k;
    }
}

TEST (VeloMap, APresetIsTheMapsStateAndLoadsAsOneUndoStep)
{
    VEXOHistory history;
    auto source = shapedMap();
    std::unique_ptr<Preset> preset (source->createPreset (&source->getPresets(), 1));
    ASSERT_NE (preset, nullptr);
    EXPECT_EQ (source->getPresetKind(), "map");
    EXPECT_EQ (source->getContextEditorCategory(), "map");
    EXPECT_EQ (source->getPresets().getName(), "VeloMap");

    VeloMap target ("target");
    // Kept as the reference for undo, which has to restore name, nodes and drawn steps together in
    // one step.
    const auto before = target.createXml (1);
    history.beginNewTransaction ("change preset");
    target.presetChosen (&target.getPresets(), *preset, &history, 1);
    EXPECT_EQ (target.getName(), "shaped map");
    EXPECT_EQ (target.getLoop().getNumNodes(), 4);

    ASSERT_TRUE (history.undo());
    EXPECT_TRUE (target.createXml (1)->isEquivalentTo (before.get(), false));
    ASSERT_TRUE (history.redo());
    EXPECT_EQ (target.getName(), "shaped map");
}
} // namespace
} // namespace pallvenor
