/*
 * Checks how parameters and parameter lists write themselves to XML and read it back, and how a
 * DeZipper derives its coefficients. A parameter has two forms: the list form, written by
 * createParameterXml and writeParameterXml and read by restoreFromParameterXml, and the object
 * form of writeXml and readXml, which also carries a type and an id. A ParameterList puts
 * list-form elements under one parameters element and finds them again by name. The round-trip
 * tests write one object, read the result into a second and compare the values or the whole XML.
 */
#include "common/TestSupport.h"
#include "parameters/DeZipper.h"
#include "parameters/ParameterKinds.h"
#include "parameters/ParameterList.h"

#include <gtest/gtest.h>

#include <memory>

using namespace pallvenor;

namespace
{
// The extra attribute and the future element are there to show a loss: code that rebuilt the
// modulations from the fields it knows would drop them, and the comparisons below would fail.
const char* const storedModulations =
    R"(<modulations extra="kept"><modulationconnection sourceid="0123456789abcdef0123456789abcdef" poly="0" )"
    R"(voiceconstant="0" stepping="1" targetindex="0" active="1"><parameter name="speed" value="0.25"><modulations/>)"
    R"(</parameter><parameter name="modmodedepth" value="-0.5"><modulations/></parameter><future kind="x">text</future>)"
    R"(</modulationconnection></modulations>)";

// Wraps the stored modulations in an element of the given tag and attributes. The attributes are
// pasted in as raw XML text, so they must already be quoted and escaped.
std::unique_ptr<juce::XmlElement> elementWithModulations (const juce::String& tag, const juce::String& attributes)
{
    return test::parseXml ("<" + tag + " " + attributes + ">" + storedModulations + "</" + tag + ">");
}

// Returns the match number index among the direct children with this tag, or null when there are
// fewer. The counter sits behind the tag test, so children with other tags do not advance it:
// index 1 is the second match, wherever it stands.
const juce::XmlElement* child (const juce::XmlElement& e, const char* tag, int index = 0)
{
    int n = 0;
    for (auto* c : e.getChildIterator())
        if (c->getTagName() == tag && n++ == index)
            return c;
    return nullptr;
}
} // namespace

TEST (ParameterXml, ParameterElementCarriesNameValueAndModulations)
{
    SimpleParameter p ("gain", -24.0, 24.0, 0.0);
    p.setValue (-3.25);

    // The suffix is appended to the name, so gain with "1" is stored as gain1. The caller owns the
    // returned element, hence the unique_ptr.
    std::unique_ptr<juce::XmlElement> e (p.createParameterXml ("1", readmode::hostState));
    EXPECT_EQ (e->getTagName(), "parameter");
    EXPECT_EQ (e->getStringAttribute ("name"), "gain1");
    EXPECT_EQ (e->getDoubleAttribute ("value"), -3.25);
    ASSERT_NE (child (*e, "modulations"), nullptr);
    // The modulations element is written even when there is nothing to put in it.
    EXPECT_EQ (child (*e, "modulations")->getNumChildElements(), 0);
}

TEST (ParameterXml, UnknownModulationsSurviveRoundTripsVerbatim)
{
    SimpleParameter p ("gain", -24.0, 24.0, 0.0);
    auto stored = elementWithModulations ("parameter", R"(name="gain" value="6.5")");

    p.restoreFromParameterXml (*stored, readmode::preset, nullptr, {});
    EXPECT_EQ (p.getValue(), 6.5);

    juce::XmlElement parent ("parent");
    p.writeParameterXml (parent, readmode::hostState, {});
    const auto* written = child (parent, "parameter");
    ASSERT_NE (written, nullptr);
    // Passing false makes the order of attributes count too, so name has to be written before
    // value, just as in the stored text.
    EXPECT_TRUE (written->isEquivalentTo (stored.get(), false)) << written->toString();

    // Written and read a second time, it is still the same.
    SimpleParameter q ("gain", -24.0, 24.0, 0.0);
    // Reads the written element in another mode and into a fresh parameter, so that nothing kept
    // inside p can help the second round.
    q.restoreFromParameterXml (*written, readmode::hostState, nullptr, {});
    juce::XmlElement again ("parent");
    q.writeParameterXml (again, readmode::hostState, {});
    EXPECT_TRUE (child (again, "parameter")->isEquivalentTo (stored.get(), false));

    // An element without modulations takes the old ones away.
    q.restoreFromParameterXml (*test::parseXml (R"(<parameter name="gain" value="1"/>)"), readmode::preset, nullptr, {});
    std::unique_ptr<juce::XmlElement> plain (q.createParameterXml ({}, readmode::hostState));
    // The element is still present but empty. Restoring from a found element replaces the
    // modulations, even if that means clearing them; only a parameter whose element is not found
    // keeps its old ones.
    EXPECT_EQ (child (*plain, "modulations")->getNumChildElements(), 0);
}

TEST (ParameterXml, ObjectFormRoundTripsWithIdAndModulations)
{
    SimpleParameter p ("depth", 0.0, 1.0, 0.0);
    p.setValue (0.625);

    juce::XmlElement parent ("parent");
    p.writeXml (parent, readmode::hostState);
    const auto* e = child (parent, "parameter");
    ASSERT_NE (e, nullptr);
    EXPECT_EQ (e->getStringAttribute ("type"), "parameter");
    EXPECT_EQ (e->getStringAttribute ("id"), p.getIdText());
    EXPECT_EQ (e->getStringAttribute ("name"), "depth");
    EXPECT_EQ (e->getDoubleAttribute ("value"), 0.625);
    EXPECT_NE (child (*e, "modulations"), nullptr);

    SimpleParameter q ("other", 0.0, 1.0, 0.0);
    // The object form is given the parent, not the parameter element itself. Reading also takes
    // over identity: q starts as "other" and ends with the id and name of p.
    q.readXml (parent, readmode::preset, nullptr);
    EXPECT_EQ (q.getIdText(), p.getIdText());
    EXPECT_EQ (q.getName(), "depth");
    EXPECT_EQ (q.getValue(), 0.625);
    // The read mode applies during the read and must be back to none once it is done.
    EXPECT_EQ (q.getReadMode(), readmode::none);

    // Modulations the object form reads come back out unchanged.
    auto stored = elementWithModulations ("parameter", R"(type="parameter" name="depth" value="0.5")");
    juce::XmlElement holder ("holder");
    // The holder takes ownership of its child and deletes it, so it gets a copy; the original is
    // still needed for the comparison below.
    holder.addChildElement (new juce::XmlElement (*stored));
    q.readXml (holder, readmode::preset, nullptr);
    juce::XmlElement out ("out");
    q.writeXml (out, readmode::hostState);
    EXPECT_TRUE (child (*child (out, "parameter"), "modulations")->isEquivalentTo (child (*stored, "modulations"), false));

    // A missing value or name keeps what the parameter has.
    auto bare = test::parseXml (R"(<holder><parameter type="parameter"/></holder>)");
    q.readXml (*bare, readmode::preset, nullptr);
    EXPECT_EQ (q.getValue(), 0.5);
    EXPECT_EQ (q.getName(), "depth");
}

TEST (ParameterXml, LockedParametersKeepTheirValue)
{
    SimpleParameter p ("x", 0.0, 10.0, 1.0);
    auto state = test::parseXml (R"(<holder><parameter type="parameter" name="x" value="7" locked="1"/></holder>)");

    // The lock and the value come from the same element. The value 7 must still be applied
    // although that element also locks the parameter.
    p.readXml (*state, readmode::hostState, nullptr);
    EXPECT_TRUE (p.isLocked());
    EXPECT_EQ (p.getValue(), 7.0);

    auto preset = test::parseXml (R"(<holder><parameter type="parameter" name="x" value="3"/></holder>)");
    p.readXml (*preset, readmode::preset, nullptr);
    EXPECT_EQ (p.getValue(), 7.0) << "a locked parameter ignores presets";

    // For a locked parameter the list form is refused even in host state mode, unlike the object
    // form read further down.
    p.restoreFromParameterXml (*test::parseXml (R"(<parameter name="x" value="2"/>)"), readmode::hostState, nullptr, {});
    EXPECT_EQ (p.getValue(), 7.0) << "and the list form";

    // The same XML that was ignored as a preset is accepted here, so the mode decides and not the
    // content.
    p.readXml (*preset, readmode::hostState, nullptr);
    EXPECT_EQ (p.getValue(), 3.0) << "the host state still reads it";
}

TEST (ParameterXml, FindingTheParameterElement)
{
    SimpleParameter p ("freq", 0.0, 20000.0, 0.0);

    struct Case { const char* xml; double expected; };
    // The element may be the one passed in or one of its children. Inside a parameters element a
    // band with the right name does not count, while under another root it does, and so does
    // PARAMETER in capitals. An attribute called like the parameter beats value: freq="400" wins
    // over value="1".
    const Case cases[] = {
        { R"(<parameter name="freq" value="100"/>)", 100.0 },
        { R"(<parameter name="other" value="100"/>)", 0.0 },
        { R"(<parameters><parameter name="a" value="1"/><parameter name="freq" value="200"/></parameters>)", 200.0 },
        { R"(<parameters><band name="freq" value="5"/></parameters>)", 0.0 },
        { R"(<root><band name="freq" value="300"/></root>)", 300.0 },
        { R"(<root><parameter name="freq" freq="400" value="1"/></root>)", 400.0 },
        { R"(<root><PARAMETER name="freq" value="500"/></root>)", 500.0 },
        { R"(<root/>)", 0.0 },
    };

    for (const auto& c : cases)
    {
        // Starts each case from zero, so a case that finds no element reads 0.0 and not the result
        // of the case before it.
        p.setValue (0.0);
        p.restoreFromParameterXml (*test::parseXml (c.xml), readmode::preset, nullptr, {});
        EXPECT_EQ (p.getValue(), c.expected) << c.xml;
    }

    // The suffix is part of the name.
    p.restoreFromParameterXml (*test::parseXml (R"(<parameter name="freq2" value="42"/>)"), readmode::preset, nullptr, "2");
    EXPECT_EQ (p.getValue(), 42.0);
}

TEST (ParameterXml, StoredValuesOutsideTheRangeAndUnreadableOnes)
{
    SimpleParameter p ("x", 0.0, 10.0, 5.0);

    // a stored value is trusted no more than a typed one: the host reads 0..1 of what it restored
    p.restoreFromParameterXml (*test::parseXml (R"(<parameter name="x" value="25"/>)"), readmode::preset, nullptr, {});
    EXPECT_EQ (p.getValue(), 10.0) << "a stored value above the range is clamped";
    EXPECT_TRUE (p.isRangeLimited());
    p.restoreFromParameterXml (*test::parseXml (R"(<parameter name="x" value="-3"/>)"), readmode::hostState, nullptr, {});
    EXPECT_EQ (p.getValue(), 0.0) << "a stored value below the range is clamped";
    EXPECT_DOUBLE_EQ (p.getNormalisedValue(), 0.0);
    p.setValue (30.0);
    EXPECT_EQ (p.getValue(), 10.0) << "the next change clamps";

    // a parameter without range limit keeps what was stored
    SimpleParameter free ("y", 0.0, 10.0, 5.0);
    // Must come before the restore, since the limit is applied as the value is taken in: 25 stays
    // 25 here but became 10 for x above.
    free.setRangeLimited (false);
    free.restoreFromParameterXml (*test::parseXml (R"(<parameter name="y" value="25"/>)"), readmode::preset, nullptr, {});
    EXPECT_EQ (free.getValue(), 25.0);

    // Missing, empty, non-numeric and overflowing values all leave the parameter alone. It holds
    // 10 at this point, left by the clamped 30, and not its default of 5, so a fallback to the
    // default would be noticed.
    for (const char* bad : { R"(<parameter name="x"/>)", R"(<parameter name="x" value=""/>)",
                             R"(<parameter name="x" value="nan"/>)", R"(<parameter name="x" value="inf"/>)",
                             R"(<parameter name="x" value="garbage"/>)", R"(<parameter name="x" value="1e999"/>)" })
    {
        p.restoreFromParameterXml (*test::parseXml (bad), readmode::preset, nullptr, {});
        EXPECT_EQ (p.getValue(), 10.0) << bad;
    }

    DBParameter db ("g", -24.0, 24.0, 0.0);
    db.restoreFromParameterXml (*test::parseXml (R"(<parameter name="g" value="1000"/>)"), readmode::preset, nullptr, {});
    // As a linear gain, 1000 dB would be 10^50, far beyond the largest float of about 3.4e38, so
    // an unchecked conversion would give infinity.
    EXPECT_TRUE (std::isfinite (db.getFloatValue()));
}

TEST (ParameterXml, RestoreThroughHistoryIsUndoablePerParameter)
{
    juce::UndoManager history;
    ParameterList list;
    list.setName ("a");
    auto* p1 = new SimpleParameter ("p1", 0.0, 10.0, 1.0);
    auto* p2 = new SimpleParameter ("p2", 0.0, 10.0, 2.0);
    list.addParameter (p1);
    list.addParameter (p2);

    // The children are in a different order from the list, so a restore that went by position
    // would swap the two values.
    auto state = test::parseXml (R"(<s><parameters name="a"><parameter name="p2" value="20"/>)"
                                 R"(<parameter name="p1" value="5"/></parameters></s>)");
    // Opens a transaction so that both restored values land in it and a single undo takes them
    // back together.
    history.beginNewTransaction();
    list.restoreFromXml (*state, readmode::preset, &history);
    EXPECT_EQ (p1->getValue(), 5.0);
    EXPECT_EQ (p2->getValue(), 10.0) << "the stored value is clamped";
    // One undoable action per parameter, not one for the whole list.
    EXPECT_EQ (history.getNumActionsInCurrentTransaction(), 2);

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (p1->getValue(), 1.0);
    EXPECT_EQ (p2->getValue(), 2.0);
    ASSERT_TRUE (history.redo());
    EXPECT_EQ (p1->getValue(), 5.0);
    EXPECT_EQ (p2->getValue(), 10.0) << "a redo clamps";
}

TEST (ParameterXml, ListWritesReverseOrderAndRestoresByName)
{
    ParameterList list;
    list.setName ("a");
    auto* p1 = new SimpleParameter ("p1", 0.0, 1.0, 0.0);
    auto* p2 = new DBParameter ("p2", -24.0, 24.0, 0.0);
    auto* p3 = new OnOffParameter ("p3", false);
    list.addParameter (p1);
    list.addParameter (p2);
    list.addParameter (p3);
    p1->setValue (0.3);
    p2->setValue (-7.5);
    p3->setValue (1.0);

    juce::XmlElement parent ("state");
    // The list adds a parameters element of its own to the parent, so the state element can hold
    // several lists.
    list.writeXml (parent, readmode::hostState);
    const auto* element = child (parent, "parameters");
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getStringAttribute ("name"), "a");
    ASSERT_EQ (element->getNumChildElements(), 3);
    // The parameter added last is written first, which gives p3, p2, p1. Restoring goes by name
    // and does not rely on this order.
    EXPECT_EQ (element->getChildElement (0)->getStringAttribute ("name"), "p3");
    EXPECT_EQ (element->getChildElement (1)->getStringAttribute ("name"), "p2");
    EXPECT_EQ (element->getChildElement (2)->getStringAttribute ("name"), "p1");

    ParameterList other;
    other.setName ("a");
    auto* q1 = new SimpleParameter ("p1", 0.0, 1.0, 0.0);
    auto* q2 = new DBParameter ("p2", -24.0, 24.0, 0.0);
    auto* q3 = new OnOffParameter ("p3", false);
    other.addParameter (q1);
    other.addParameter (q2);
    other.addParameter (q3);
    other.restoreFromXml (parent, readmode::hostState, nullptr);
    // Compared exactly, not approximately: the number written as text must have enough digits for
    // 0.3 to read back as the same double.
    EXPECT_EQ (q1->getValue(), 0.3);
    EXPECT_EQ (q2->getValue(), -7.5);
    EXPECT_DOUBLE_EQ (q2->getLinearGain(), std::pow (10.0, -7.5 / 20.0));
    EXPECT_EQ (q3->getValue(), 1.0);

    juce::XmlElement again ("state");
    other.writeXml (again, readmode::hostState);
    // The second list writes the same XML, including the order of elements and attributes, so
    // saving a restored state does not change it.
    EXPECT_TRUE (again.isEquivalentTo (&parent, false));
}

TEST (ParameterXml, ListPicksItsOwnParametersElement)
{
    ParameterList list;
    list.setName ("a");
    auto* p = new SimpleParameter ("p", 0.0, 10.0, 0.0);
    list.addParameter (p);

    // The element of list b comes first and also has a parameter p, but its name differs, so it is
    // passed over and p becomes 2.
    list.restoreFromXml (*test::parseXml (R"(<s><parameters name="b"><parameter name="p" value="1"/></parameters>)"
                                          R"(<parameters name="a"><parameter name="p" value="2"/></parameters></s>)"),
                         readmode::preset, nullptr);
    EXPECT_EQ (p->getValue(), 2.0);

    list.restoreFromXml (*test::parseXml (R"(<s><parameters><parameter name="p" value="3"/></parameters>)"
                                          R"(<parameters name="a"><parameter name="p" value="4"/></parameters></s>)"),
                         readmode::preset, nullptr);
    EXPECT_EQ (p->getValue(), 3.0) << "a first element without a name is taken by any list";

    list.restoreFromXml (*test::parseXml (R"(<s><parameter name="p" value="5"/></s>)"), readmode::preset, nullptr);
    EXPECT_EQ (p->getValue(), 5.0) << "without a parameters element the parent is searched";

    // Parameters with a capital P is not taken for a parameters element. The search then falls
    // back to the direct children of s, and p sits one level deeper, so nothing is found and 5
    // remains.
    list.restoreFromXml (*test::parseXml (R"(<s><Parameters name="a"><parameter name="p" value="6"/></Parameters></s>)"),
                         readmode::preset, nullptr);
    EXPECT_EQ (p->getValue(), 5.0) << "tags compare exactly";
}

TEST (ParameterXml, MissingElementLeavesValueAndModulations)
{
    ParameterList list;
    list.setName ("a");
    auto* p = new SimpleParameter ("p", 0.0, 10.0, 0.0);
    list.addParameter (p);
    // Gives p a value and modulations that differ from a new parameter, so that the restore below
    // has something it could wrongly erase.
    p->restoreFromParameterXml (*elementWithModulations ("parameter", R"(name="p" value="4")"), readmode::preset, nullptr, {});
    ASSERT_NE (p->getPendingModulationXml(), nullptr);

    // The list finds its own element, but there is no p in it. That leaves p untouched, whereas an
    // element for p without modulations would have cleared them.
    list.restoreFromXml (*test::parseXml (R"(<s><parameters name="a"><parameter name="q" value="1"/></parameters></s>)"),
                         readmode::preset, nullptr);
    EXPECT_EQ (p->getValue(), 4.0);
    ASSERT_NE (p->getPendingModulationXml(), nullptr);
    EXPECT_EQ (p->getPendingModulationXml()->getNumChildElements(), 1);
}

TEST (ParameterXml, StepTablesStayWithTheirParameter)
{
    ParameterList list;
    list.setName ("a");
    auto* p1 = new SimpleParameter ("p1", 0.0, 1.0, 0.0);
    auto* p2 = new SimpleParameter ("p2", 0.0, 1.0, 0.0);
    list.addParameter (p1);
    list.addParameter (p2);
    // The first argument holds the modifier flags and the second selects the wheel table when
    // true. The last one is the number of steps across the range, not the size of a step.
    p1->setStepSize (0, false, 100.0);
    p1->setStepSize (stepmodifier::shift, false, 1000.0);
    p2->setStepSize (0, false, 7.0);
    // A wheel entry, which adds no element to the stored state. The expected count of five is two
    // parameters plus three drag entries.
    p2->setStepSize (0, true, 3.0);

    juce::XmlElement parent ("state");
    list.writeXml (parent, readmode::hostState);
    const auto* element = child (parent, "parameters");
    // p2, its step, p1, its two steps.
    ASSERT_EQ (element->getNumChildElements(), 5);
    // Step entries have no parameter name; they belong to the parameter element they follow. Index
    // 1 comes right after p2, so it holds the 7 steps of p2. Reordering the children of a stored
    // list would give steps to the wrong parameter.
    EXPECT_EQ (element->getChildElement (1)->getTagName(), "stepsize");
    EXPECT_EQ (element->getChildElement (1)->getIntAttribute ("flags"), 0);
    EXPECT_EQ (element->getChildElement (1)->getDoubleAttribute ("value"), 7.0);

    ParameterList other;
    other.setName ("a");
    auto* q1 = new SimpleParameter ("p1", 0.0, 1.0, 0.0);
    auto* q2 = new SimpleParameter ("p2", 0.0, 1.0, 0.0);
    other.addParameter (q1);
    other.addParameter (q2);
    other.restoreFromXml (parent, readmode::hostState, nullptr);

    EXPECT_EQ (q1->getDragTable(), p1->getDragTable());
    EXPECT_EQ (q2->getDragTable(), p2->getDragTable());
    EXPECT_TRUE (q2->getWheelTable().empty()) << "the wheel table is not stored";
    // The range of 1.0 divided by the 1000 steps stored for shift.
    EXPECT_DOUBLE_EQ (q1->getStepSize (stepmodifier::shift, false), 1.0 / 1000);

    // Within one parameter's run, the entry read last wins; unusable entries are skipped.
    SimpleParameter r ("r", 0.0, 1.0, 0.0);
    // Flags 1 is read as 10 and then replaced by 20. The entries with 0, nan and -5 are skipped
    // without ending the run. The other element does end it, so flags 16 is never reached and one
    // entry is left.
    r.restoreFromParameterXml (*test::parseXml (R"(<parameters><parameter name="r" value="0"/>)"
                                                R"(<stepsize flags="1" value="10"/><stepsize flags="1" value="20"/>)"
                                                R"(<stepsize flags="2" value="0"/><stepsize flags="4" value="nan"/>)"
                                                R"(<stepsize flags="8" value="-5"/><other/><stepsize flags="16" value="9"/>)"
                                                R"(</parameters>)"),
                               readmode::preset, nullptr, {});
    ASSERT_EQ (r.getDragTable().size(), 1u);
    EXPECT_EQ (r.getDragTable().at (1), 20.0);
}

TEST (ParameterXml, ListKeysAndReplacement)
{
    ParameterList list;
    auto* a = new SimpleParameter ("a", 0.0, 1.0, 0.0);
    auto* b = new SimpleParameter ("b", 0.0, 1.0, 0.0);
    auto* c = new SimpleParameter ("c", 0.0, 1.0, 0.0);
    list.addParameter (a);
    list.addParameter (b, "custom");
    // Inserting at the front moves the rest up by one, so the order is now c, a, b.
    list.insertParameterFirst (c);

    EXPECT_EQ (list.getNumParameters(), 3);
    EXPECT_EQ (list.getParameter (0), c);
    EXPECT_EQ (list.getParameter (2), b);
    // An index past the end gives null instead of failing.
    EXPECT_EQ (list.getParameter (3), nullptr);
    EXPECT_EQ (list.indexOf (a), 1);
    // A parameter added without a key is listed under its name; b keeps the key it was given.
    EXPECT_EQ (list.getKeys(), juce::StringArray ({ "c", "a", "custom" }));
    EXPECT_EQ (list.getParameterForKey ("custom"), b);
    EXPECT_EQ (list.getLongNameOf (1), "a");

    // Replacing the entry added under a key of its own takes that key's entry away.
    std::unique_ptr<SimpleParameter> replacement (new SimpleParameter ("d", 0.0, 1.0, 0.0));
    // The new entry is filed under its own name d and does not inherit the key custom. The old
    // parameter leaves the list without being deleted, so the caller has to do that.
    list.setParameter (2, replacement.get());
    EXPECT_EQ (list.getParameterForKey ("custom"), nullptr);
    EXPECT_EQ (list.getParameterForKey ("d"), replacement.get());
    delete b; // a replaced parameter is not deleted by the list

    // An owning list takes a parameter once: a second entry would delete it twice.
    list.addParameter (a);
    // None of these three calls changes anything: a is already in the list, so the count stays at
    // 3, a stays at index 1 and c keeps its place at index 0.
    list.insertParameterFirst (a);
    list.setParameter (0, a);
    EXPECT_EQ (list.getNumParameters(), 3);
    EXPECT_EQ (list.indexOf (a), 1);

    // Takes d out of the list again, which leaves the unique_ptr as its one owner. The list now
    // owns f instead.
    list.setParameter (2, new SimpleParameter ("f", 0.0, 1.0, 0.0));
    EXPECT_EQ (list.getParameterForKey ("d"), nullptr);
}

TEST (ParameterXml, GatheringListHoldsParametersWeakly)
{
    auto owned = std::make_unique<SimpleParameter> ("x", 0.0, 1.0, 0.0);
    {
        // Passing false makes a list that does not own its parameters. The inner scope destroys
        // it, and reading the value afterwards shows that x is still alive.
        ParameterList gathering (false);
        gathering.addParameter (owned.get());
        EXPECT_EQ (gathering.getParameter (0), owned.get());
    }
    EXPECT_EQ (owned->getValue(), 0.0) << "a gathering list does not delete";

    ParameterList gathering (false);
    gathering.addParameter (owned.get());
    owned.reset();
    // The entry of a deleted parameter turns into null rather than a dangling pointer, both by
    // index and by key.
    EXPECT_EQ (gathering.getParameter (0), nullptr);
    EXPECT_EQ (gathering.getParameterForKey ("x"), nullptr);
    juce::XmlElement parent ("s");
    // Writing and restoring have to step over the dead entry. The parameters element is still
    // written, with no children.
    gathering.writeXml (parent, readmode::hostState);
    gathering.restoreFromXml (parent, readmode::hostState, nullptr);
    EXPECT_EQ (child (parent, "parameters")->getNumChildElements(), 0);
}

TEST (DeZipper, CoefficientsFollowSpeedAndRate)
{
    DeZipper z;
    // The starting state has speed zero: k is 0 and keep is 1, since the two add up to 1.
    EXPECT_EQ (z.getSampleRate(), 44100.0);
    EXPECT_EQ (z.getK(), 0.0);
    EXPECT_EQ (z.getKeep(), 1.0);
    EXPECT_EQ (z.getSpeedParameter().getName(), "speed");
    EXPECT_EQ (z.getSpeedParameter().getIconName(), "clock");

    z.setSampleRate (48000.0);
    z.getSpeedParameter().setValue (0.5);
    // k is the speed scaled by 44100 over the sample rate: 0.5 * 44100 / 48000 = 0.459375, and
    // keep is the rest up to 1. Setting the parameter is enough to update both.
    EXPECT_DOUBLE_EQ (z.getK(), 0.459375);
    EXPECT_DOUBLE_EQ (z.getKeep(), 0.540625);

    z.setSpeed (0.0);
    EXPECT_EQ (z.getKeep(), 1.0);
    // setSpeed changes the coefficients directly and does not write back to the speed parameter,
    // which still says 0.5.
    EXPECT_EQ (z.getSpeedParameter().getValue(), 0.5);

    // Below 44100 Hz a full speed stays a stable smoother.
    z.setSampleRate (16000.0);
    z.setSpeed (1.0);
    // Unlimited, k would be 44100 / 16000 = 2.75625 and keep would be -1.75625. Capping k at 1
    // keeps both between 0 and 1.
    EXPECT_EQ (z.getK(), 1.0);
    EXPECT_EQ (z.getKeep(), 0.0);

    // A rate of zero or below is ignored and the last valid one stays, which also keeps the
    // division by the rate defined.
    z.setSampleRate (0.0);
    z.setSampleRate (-1.0);
    EXPECT_EQ (z.getSampleRate(), 16000.0);
}
