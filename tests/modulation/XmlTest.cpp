/*
 * Follows connections through XML and back: a parameter writes its connections inside its own
 * element, and reading rebuilds them on sources that are found by id. Host states name the source
 * by id alone, so the source list has to be restored too, before or after the parameters; a target
 * that finds no source keeps the stored element and waits until resolvePending. Presets carry a
 * copy of the source in addition, which gets a new id when loaded. The other tests cover broken or
 * incomplete elements, lost sources, sources that refuse a connection and targets that change
 * lists while they wait.
 */
#include "ModulationTestSupport.h"

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
/** A state of one parameter holding one connection, and the source list it needs. */
struct Stored
{
    std::unique_ptr<juce::XmlElement> parameters { new juce::XmlElement ("parameters") };
    std::unique_ptr<juce::XmlElement> sources { new juce::XmlElement ("state") };
};

// The Graph dies with this call, so the result is XML alone and a test has to rebuild the objects
// from it. The mode decides whether the connection takes a copy of its source along.
Stored makeState (int mode)
{
    Graph g;
    auto& p = g.makeTarget<SimpleParameter> ("cutoff", 0.0, 1.0, 0.5);
    p.setValue (0.625);
    auto* s = g.sources.add();
    s->setName ("lfo one");
    auto* c = p.connectToSource (s, 0, nullptr);
    // These values differ from those of a new connection, so a field that is not restored is
    // noticed.
    c->getDepthParameter().setValue (-0.5);
    c->getSpeedParameter().setValue (0.25);
    c->setPoly (true);
    c->setTargetIndex (2);

    Stored st;
    p.writeParameterXml (*st.parameters, mode, {});
    g.sources.writeXml (*st.sources, mode);
    return st;
}

// Walks from parameter through modulations to the connection and gives null when a level is
// absent. The pointer refers into the given tree, which must outlive it.
const juce::XmlElement* connectionOf (const juce::XmlElement& parameters)
{
    auto* parameter = findChildExact (parameters, "parameter");
    auto* modulations = parameter != nullptr ? findChildExact (*parameter, "modulations") : nullptr;
    return modulations != nullptr ? findChildExact (*modulations, "modulationconnection") : nullptr;
}
} // namespace

TEST (ModulationXml, AConnectionIsWrittenInsideItsParameter)
{
    const auto st = makeState (readmode::hostState);
    const auto* c = connectionOf (*st.parameters);
    ASSERT_NE (c, nullptr) << xmlText (*st.parameters);

    // A source id is stored as 32 characters, without dashes.
    EXPECT_EQ (c->getStringAttribute ("sourceid").length(), 32);
    EXPECT_EQ (c->getStringAttribute ("poly"), "1");
    EXPECT_EQ (c->getStringAttribute ("voiceconstant"), "0");
    EXPECT_EQ (c->getDoubleAttribute ("stepping"), 1.0);
    EXPECT_EQ (c->getIntAttribute ("targetindex"), 2);
    EXPECT_EQ (c->getStringAttribute ("name"), "modulation");
    EXPECT_EQ (c->getStringAttribute ("active"), "1");
    EXPECT_TRUE (c->hasAttribute ("muted"));
    EXPECT_TRUE (c->hasAttribute ("id"));

    int parameters = 0;

    for (auto* child : c->getChildIterator())
    {
        ASSERT_TRUE (child->hasTagName ("parameter"));
        ++parameters;
        // Depth and speed are parameters themselves and so have a modulations element of their
        // own.
        EXPECT_NE (findChildExact (*child, "modulations"), nullptr);

        if (child->getStringAttribute ("name") == "speed")
        {
            EXPECT_EQ (child->getDoubleAttribute ("value"), 0.25);
        }
        else
        {
            EXPECT_EQ (child->getStringAttribute ("name"), "modmodedepth");
            EXPECT_EQ (child->getDoubleAttribute ("value"), -0.5);
        }
    }

    EXPECT_EQ (parameters, 2);
    EXPECT_EQ (findChildExact (*c, "source"), nullptr) << "host states carry no source copy";

    for (int mode : { 2 })
        EXPECT_EQ (findChildExact (*connectionOf (*makeState (mode).parameters), "source"), nullptr);

    // Held in a variable because the pointers taken below refer into its tree.
    const auto preset = makeState (readmode::preset);
    const auto* holder = findChildExact (*connectionOf (*preset.parameters), "source");
    ASSERT_NE (holder, nullptr);
    EXPECT_NE (findChildExact (*holder, "testsource"), nullptr);
}

TEST (ModulationXml, WriteRestoreWriteIsByteIdenticalInEitherOrderOfRestoring)
{
    const auto st = makeState (readmode::hostState);
    // The stored text is the yardstick: a difference in a number, an attribute or their order
    // fails the comparison.
    const auto original = xmlText (*st.parameters);

    for (bool sourcesFirst : { true, false })
    {
        SCOPED_TRACE (sourcesFirst ? "sources first" : "targets first");
        Graph g;
        auto& p = g.makeTarget<SimpleParameter> ("cutoff", 0.0, 1.0, 0.5);

        if (sourcesFirst)
        {
            g.sources.readXml (*st.sources, readmode::hostState, nullptr);
            p.restoreFromParameterXml (*st.parameters, readmode::hostState, nullptr, {});
        }
        else
        {
            p.restoreFromParameterXml (*st.parameters, readmode::hostState, nullptr, {});
            // No source exists yet, so the stored connection stays as XML and the target is
            // entered as pending.
            EXPECT_FALSE (p.hasConnections());
            EXPECT_TRUE (g.list.isPending (&p));

            // Written while waiting, the connection is still there.
            juce::XmlElement waiting ("parameters");
            p.writeParameterXml (waiting, readmode::hostState, {});
            EXPECT_EQ (xmlText (waiting), original);

            g.sources.readXml (*st.sources, readmode::hostState, nullptr);
            // The sources are back with their stored ids, and this call lets the waiting target
            // find them.
            g.list.resolvePending (readmode::hostState, nullptr);
        }

        ASSERT_EQ (p.getNumConnections(), 1);
        auto* c = p.getConnections().getFirst();
        EXPECT_TRUE (c->isBound());
        EXPECT_TRUE (c->isPoly());
        EXPECT_EQ (c->getDepthParameter().getValue(), -0.5);
        EXPECT_EQ (c->getSpeedParameter().getValue(), 0.25);
        EXPECT_EQ (c->getTargetIndex(), 2);
        EXPECT_EQ (c->getSource()->getName(), "lfo one");
        EXPECT_FALSE (g.list.isPending (&p));

        juce::XmlElement again ("parameters");
        p.writeParameterXml (again, readmode::hostState, {});
        EXPECT_EQ (xmlText (again), original);

        // A second resolve makes nothing twice.
        g.list.resolvePending (readmode::hostState, nullptr);
        // The element was used up by the first resolve, so neither the target nor the list gains a
        // second connection.
        EXPECT_EQ (p.getNumConnections(), 1);
        EXPECT_EQ (g.list.getNumItems(), 1);
    }
}

TEST (ModulationXml, ReadingReplacesTheConnectionsAndReloadingSourcesReconnects)
{
    const auto st = makeState (readmode::hostState);
    Graph g;
    auto& p = g.makeTarget<SimpleParameter> ("cutoff", 0.0, 1.0, 0.5);
    g.sources.readXml (*st.sources, readmode::hostState, nullptr);
    p.restoreFromParameterXml (*st.parameters, readmode::hostState, nullptr, {});
    ASSERT_EQ (p.getNumConnections(), 1);

    // The same state again, targets first: the old sources are deleted by the source list's
    // read, the connections wait and come back on the new sources.
    p.restoreFromParameterXml (*st.parameters, readmode::hostState, nullptr, {});
    g.sources.readXml (*st.sources, readmode::hostState, nullptr);
    // The read of the list alone does not reconnect; that takes the resolvePending below.
    EXPECT_EQ (p.getNumConnections(), 0);
    g.list.resolvePending (readmode::hostState, nullptr);
    ASSERT_EQ (p.getNumConnections(), 1);
    EXPECT_EQ (p.getConnections().getFirst()->getSource(), g.sources.getSource (0));
    // The list has not kept the connection to the deleted source beside the new one.
    EXPECT_EQ (g.list.getNumItems(), 1);

    // An element without connections takes them away, also with an empty "modulations".
    p.restoreFromParameterXml (*parseXml (R"(<parameter name="cutoff" value="0.5"><modulations/></parameter>)"),
                               readmode::hostState, nullptr, {});
    EXPECT_EQ (p.getNumConnections(), 0);
    EXPECT_EQ (g.list.getNumItems(), 0);
}

TEST (ModulationXml, APresetCarriesItsOwnedSource)
{
    const auto st = makeState (readmode::preset);
    Graph g;
    auto& p = g.makeTarget<SimpleParameter> ("cutoff", 0.0, 1.0, 0.5);

    p.restoreFromParameterXml (*st.parameters, readmode::preset, nullptr, {});
    ASSERT_EQ (p.getNumConnections(), 1);
    // The list was empty, so this source was made from the copy inside the connection element.
    ASSERT_EQ (g.sources.getNumSources(), 1);
    auto* s = g.sources.getSource (0);
    EXPECT_TRUE (s->isOwned());
    EXPECT_EQ (s->getName(), "lfo one");
    // A new id keeps two sources from sharing one when the preset is loaded beside its original.
    EXPECT_NE (s->getIdString(), connectionOf (*st.parameters)->getStringAttribute ("sourceid")) << "a copy gets its own id";
}

TEST (ModulationXml, HostileConnectionsAreHandledSafely)
{
    Graph g;
    auto& p = g.makeTarget<SimpleParameter> ("p", 0.0, 1.0, 0.0);
    auto* s = g.sources.add();
    const auto id = s->getIdString();

    // Five connection elements and one foreign element. Two find no source and wait, two share the
    // same source with index 0 and give one connection, and the last uses index 3 and gives the
    // second.
    const juce::String text = R"(<parameter name="p" value="0.5"><modulations>)"
        // unknown source
        R"(<modulationconnection sourceid="ffffffffffffffffffffffffffffffff" targetindex="0"/>)"
        // no source id at all, garbage numbers
        R"(<modulationconnection targetindex="zz" stepping="nan"/>)"
        // non-finite depth and speed
        R"(<modulationconnection sourceid=")" + id + R"(" targetindex="0"><parameter name="modmodedepth" value="nan"/>)"
        R"(<parameter name="speed" value="inf"/></modulationconnection>)"
        // the same pair again
        R"(<modulationconnection sourceid=")" + id + R"(" targetindex="0"/>)"
        // far out of range depth, another index
        R"(<modulationconnection sourceid=")" + id + R"(" targetindex="3" stepping="inf"><parameter name="modmodedepth" value="1e300"/></modulationconnection>)"
        R"(<somethingelse keep="1"/>)"
        R"(</modulations></parameter>)";

    p.restoreFromParameterXml (*parseXml (text), readmode::hostState, nullptr, {});

    ASSERT_EQ (p.getNumConnections(), 2);
    // The source and the target index together identify a connection, so the two survivors are
    // told apart by index.
    auto* plain = p.findConnectionFrom (s, 0);
    auto* wide = p.findConnectionFrom (s, 3);
    ASSERT_NE (plain, nullptr);
    ASSERT_NE (wide, nullptr);
    EXPECT_EQ (plain->getDepthParameter().getValue(), 1.0) << "a non-finite depth keeps the default";
    EXPECT_EQ (plain->getSpeedParameter().getValue(), 0.0);
    EXPECT_FALSE (plain->isSmoothed());
    EXPECT_EQ (wide->getDepthParameter().getValue(), 1.0) << "an out of range depth is limited";
    // An infinite stepping falls back to 0.
    EXPECT_EQ (wide->getStepping(), 0.0f);

    // The connections whose source is unknown are kept, and written back.
    EXPECT_EQ (p.getNumPendingConnections(), 2);
    juce::XmlElement out ("out");
    p.writeParameterXml (out, readmode::hostState, {});
    const auto written = xmlText (out);
    EXPECT_TRUE (written.contains ("ffffffffffffffffffffffffffffffff"));
    // An element that is no connection is carried along as well, though it is not among the two
    // counted as pending.
    EXPECT_TRUE (written.contains ("somethingelse"));

    // Folding stays finite.
    s->setConstant (1.0, 8);
    // Folds both connections with a source at a constant 1.0, so a non-finite depth or speed that
    // slipped through would show in the buffer.
    p.processModulation (8);

    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE (std::isfinite (p.getBuffer().data[i]));
}

TEST (ModulationXml, SourceListsCreateSourcesByType)
{
    Graph g;
    // The tag picks the type, and the source goes into the list and takes owned and name from the
    // attributes.
    auto made = g.sources.createSourceFromXml (*parseXml (R"(<testsource type="testsource" owned="1" name="made"/>)"), nullptr);
    ASSERT_NE (made, nullptr);
    EXPECT_TRUE (made->isOwned());
    EXPECT_EQ (made->getName(), "made");
    EXPECT_EQ (g.sources.getNumSources(), 1);

    // A tag this list does not know gives null and adds nothing.
    EXPECT_EQ (g.sources.createSourceFromXml (*parseXml (R"(<lfo type="lfo"/>)"), nullptr), nullptr);
    EXPECT_EQ (g.sources.getNumSources(), 1);

    // Reading the list replaces its sources with the stored ones, ids kept.
    juce::XmlElement state ("state");
    g.sources.writeXml (state, readmode::hostState);
    const auto id = made->getIdString();
    Graph other;
    other.sources.add();
    other.sources.readXml (state, readmode::hostState, nullptr);
    ASSERT_EQ (other.sources.getNumSources(), 1);
    EXPECT_EQ (other.sources.getSource (0)->getIdString(), id);
    EXPECT_EQ (other.sources.findById (id), other.sources.getSource (0));

    // Without an undo history a new source is still appended.
    EXPECT_NE (g.sources.createSource (0, nullptr, nullptr), nullptr);
    EXPECT_EQ (g.sources.getNumSources(), 2);

    // The row menu offers "remove" only for sources that can be deleted.
    auto hidden = g.sources.add();
    hidden->setHidden (true);
    // Rows count from 0: made is row 0, the source just created is row 1 and the hidden one is row
    // 2.
    const auto menu = g.sources.createRowMenu (2);
    juce::PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().text, "remove");
    // The item stays in the menu but is greyed out, because a hidden source cannot be deleted.
    EXPECT_FALSE (it.getItem().isEnabled);
}

TEST (ModulationXml, AConnectionWhoseSourceIsGoneIsStillWritten)
{
    VEXOHistory history;
    Graph g;
    auto& p = g.makeTarget<SimpleParameter> ("p", 0.0, 1.0, 0.0);
    auto* s = g.sources.add();
    auto* c = p.connectToSource (s, 0, nullptr);
    c->getDepthParameter().setValue (0.25);
    const auto id = s->getIdString();

    // The connection goes to the trash, then its source is deleted outright (a state read), then
    // undo brings the connection back without a source.
    history.beginNewTransaction ("remove modulation");
    // The history keeps the trashed connection alive, so c can still be used after the undo.
    c->moveToTrash (&history);
    // With a null history the source is deleted and no undo step can bring it back.
    g.sources.deleteAllItems (nullptr);
    ASSERT_TRUE (history.undo());
    ASSERT_EQ (p.getNumConnections(), 1);
    EXPECT_EQ (c->getSource(), nullptr);
    EXPECT_FALSE (c->isBound());

    juce::XmlElement saved ("parameters");
    p.writeParameterXml (saved, readmode::hostState, {});
    const auto* written = connectionOf (saved);
    ASSERT_NE (written, nullptr) << xmlText (saved);
    // The id outlives the source itself, which is what lets another graph reconnect.
    EXPECT_EQ (written->getStringAttribute ("sourceid"), id);

    // Read where that source exists, the connection is made with its depth.
    Graph other;
    auto& q = other.makeTarget<SimpleParameter> ("p", 0.0, 1.0, 0.0);
    auto* again = other.sources.add();
    // Must be set before the restore, which looks the source up by id.
    again->setId (juce::Uuid (id));
    q.restoreFromParameterXml (saved, readmode::hostState, nullptr, {});
    ASSERT_TRUE (q.hasConnectionFrom (again, 0));
    EXPECT_EQ (q.findConnectionFrom (again, 0)->getDepthParameter().getValue(), 0.25);
}

TEST (ModulationXml, ActiveIsWrittenAndRead)
{
    for (bool active : { false, true })
    {
        SCOPED_TRACE (active ? "active" : "inactive");
        Graph g;
        auto& p = g.makeTarget<SimpleParameter> ("p", 0.0, 1.0, 0.0);
        auto* s = g.sources.add();
        p.connectToSource (s, 0, nullptr)->setItemActive (active);

        juce::XmlElement saved ("parameters");
        p.writeParameterXml (saved, readmode::hostState, {});
        EXPECT_EQ (connectionOf (saved)->getStringAttribute ("active"), active ? "1" : "0");

        p.restoreFromParameterXml (saved, readmode::hostState, nullptr, {});
        // Reading into the same parameter replaces its connection, so the count stays at 1.
        ASSERT_EQ (p.getNumConnections(), 1);
        EXPECT_EQ (p.getConnections().getFirst()->isItemActive(), active);
    }

    // Elements written without it come back active, as new connections are.
    Graph g;
    auto& p = g.makeTarget<SimpleParameter> ("p", 0.0, 1.0, 0.0);
    auto* s = g.sources.add();
    p.restoreFromParameterXml (*parseXml (R"(<parameter name="p" value="0"><modulations><modulationconnection sourceid=")"
                                          + s->getIdString() + R"("/></modulations></parameter>)"),
                               readmode::hostState, nullptr, {});
    ASSERT_EQ (p.getNumConnections(), 1);
    EXPECT_TRUE (p.getConnections().getFirst()->isItemActive());
}

namespace
{
/** Makes sources that refuse to be connected. */
class RefusingSourceList : public TestSourceList
{
public:
    ModulationSource* createItem (const juce::XmlElement* xml) override
    {
        // A cast of null gives null, so a refused tag passes through unchanged.
        auto* s = dynamic_cast<TestSource*> (TestSourceList::createItem (xml));

        if (s != nullptr)
            s->refuseConnections = true;

        return s;
    }
};
} // namespace

TEST (ModulationXml, ACopiedSourceWhoseConnectionFailsIsNotLeftBehind)
{
    const auto st = makeState (readmode::preset);

    for (bool withHistory : { false, true })
    {
        SCOPED_TRACE (withHistory ? "with history" : "without");
        VEXOHistory history;
        // Built by hand because Graph holds a plain TestSourceList, whose sources do not refuse.
        // The parameter is declared last and so destroyed first, before the lists it refers to.
        ModulationList list;
        RefusingSourceList sources;
        ModulationInfo info;
        info.setModulationList (&list);
        info.addProvider (&sources);
        SimpleParameter p ("cutoff", 0.0, 1.0, 0.5);
        p.copyFrom (info);

        // The preset's source is copied first and then asked for a connection, which it refuses;
        // the copy has to be taken out again with or without a history.
        p.restoreFromParameterXml (*st.parameters, readmode::preset, withHistory ? &history : nullptr, {});
        EXPECT_EQ (p.getNumConnections(), 0);
        EXPECT_EQ (sources.getNumSources(), 0);
        EXPECT_EQ (p.getNumPendingConnections(), 1) << "the stored connection is kept";
    }
}

TEST (ModulationXml, ATargetReadBeforeItReachesTheGraphConnectsLater)
{
    const auto st = makeState (readmode::hostState);

    // Read while the parameter knows no list: the connection waits in its XML.
    Graph g;
    g.sources.readXml (*st.sources, readmode::hostState, nullptr);
    SimpleParameter p ("cutoff", 0.0, 1.0, 0.5);
    p.restoreFromParameterXml (*st.parameters, readmode::hostState, nullptr, {});
    // With no list to register with, the parameter itself keeps the stored connection.
    EXPECT_EQ (p.getNumPendingConnections(), 1);

    // Given a list without providers first, then the full info.
    ModulationInfo listOnly;
    listOnly.setModulationList (&g.list);
    p.copyFrom (listOnly);
    g.list.resolvePending (readmode::hostState, nullptr);
    // The list is known but offers no sources, so the resolve fails and the target stays
    // registered.
    EXPECT_TRUE (g.list.isPending (&p));

    p.copyFrom (g.info);
    // The info now has a provider, so the same pending entry can be resolved.
    g.list.resolvePending (readmode::hostState, nullptr);
    ASSERT_EQ (p.getNumConnections(), 1);
    EXPECT_EQ (p.getNumPendingConnections(), 0);
    EXPECT_EQ (p.getConnections().getFirst()->getSource(), g.sources.getSource (0));
    p.removeAllConnections (nullptr);
}

TEST (ModulationXml, AWaitingTargetThatMovesToAnotherListIsForgottenByTheFirst)
{
    const auto st = makeState (readmode::hostState);
    Graph first, second;
    // Created with new so that the test decides when it is destroyed, which is before both lists.
    auto* p = new SimpleParameter ("cutoff", 0.0, 1.0, 0.5);
    p->copyFrom (first.info);
    p->restoreFromParameterXml (*st.parameters, readmode::hostState, nullptr, {});
    ASSERT_TRUE (first.list.isPending (p));

    p->assign (second.info);
    EXPECT_FALSE (first.list.isPending (p));
    // The target takes its waiting state along to the new list, so one list at a time refers to
    // it.
    EXPECT_TRUE (second.list.isPending (p));

    // Ends the registration while the target lives on. It is then assigned again, so that the
    // delete happens to a target that belongs to a list.
    p->release (*p);
    EXPECT_FALSE (second.list.isPending (p));
    p->assign (second.info);
    delete p;

    // Neither list holds the deleted target (a resolve would reach it).
    first.list.resolvePending (readmode::hostState, nullptr);
    second.list.resolvePending (readmode::hostState, nullptr);
    // Shows that the delete has left no entry behind in either list.
    EXPECT_EQ (first.list.getNumPendingTargets(), 0);
    EXPECT_EQ (second.list.getNumPendingTargets(), 0);
}
