/*
 * Checks that a host automation slot can be lent to a parameter and given back. HostGraph lays out
 * a host table with the frame's parameters first and 64 placeholders behind them; connecting a
 * target to a host source puts the target into that source's slot, and disconnecting restores the
 * placeholder. SpyTable stands at the host's end: it records reports going out and plays
 * automation coming in. The tests look at who holds the slot, what was reported and what value the
 * parameter has. Construction order matters, since the first slot is the number of parameters
 * already in the table.
 */
#include "ModulationTestSupport.h"

#include "modulation/HostModulation.h"

#include <set>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
/** A host table over a weak parameter list that records what the host is told. */
struct SpyTable : public ParameterListHostTable
{
    SpyTable() : ParameterListHostTable (hostList) {}

    // While emptied is set the table claims to have no entries, though the list behind it is
    // untouched. A test can thus clear the flag again and see whether an entry was changed
    // meanwhile.
    int getNumHostParameters() override { return emptied ? 0 : ParameterListHostTable::getNumHostParameters(); }

    void hostParameterInfoChanged (int index) override { infoChanges.push_back (index); }
    void hostValueChanged (int index, float v) override { reports.emplace_back (index, v); }

    /** What the host does when it automates an entry. */
    void hostSets (int index, float v)
    {
        // v is the host's normalised position and is mapped onto the entry's range: 0.75 on
        // -48..48 gives -48 + 0.75 * 96 = 24. An index without an entry is ignored.
        if (auto* p = getHostParameter (index))
            p->setValueFromAudioThread (p->getMinimum() + v * p->getRange());
    }

    // Compares floats exactly, so ask for values that are exact in binary, such as 0.4375 or 0.75.
    bool reported (int index, float v) const
    {
        for (auto& r : reports)
            if (r.first == index && r.second == v)
                return true;

        return false;
    }

    ParameterList hostList { false };
    std::vector<int> infoChanges;
    std::vector<std::pair<int, float>> reports;
    bool emptied = false;
};

/** The frame's own parameters, the table, the host sources and the connection list. */
struct HostGraph
{
    explicit HostGraph (int frameParameters = 3)
    {
        for (int i = 0; i < frameParameters; ++i)
        {
            // The frame's parameters go in before the sources are built below, which is what
            // places the placeholders behind them. With the default of three, source k sits in
            // slot 3 + k.
            own.emplace_back (new SimpleParameter ("frame" + juce::String (i), 0.0, 1.0, 0.0));
            table.appendHostParameter (own.back().get());
        }

        sources = std::make_unique<HostModulationSources> (table);
        info.setModulationList (&list);
        info.addProvider (sources.get());
    }

    ~HostGraph()
    {
        // The targets go first, while the sources, table and list their connections refer to still
        // exist. Member order would give the same result, but the explicit call keeps it if the
        // members are rearranged.
        targets.clear();
    }

    SimpleParameter& makeTarget (const juce::String& name, double lo, double hi, double v)
    {
        auto* p = new SimpleParameter (name, lo, hi, lo);
        // The value is set before the modulation info is copied and before a connection exists, so
        // this move does not appear among the table's reports.
        p->setValue (v);
        p->copyFrom (info);
        targets.emplace_back (p);
        return *p;
    }

    // Dereferences without a check, so k must be from 0 to 63 and sources must not have been
    // reset.
    HostModulationSource& source (int k) { return *sources->getHostSource (k); }
    int slotOf (int k) { return source (k).getSlot(); }

    // Members are destroyed from the bottom up, so the list and the table outlive the sources, and
    // the sources outlive the targets. Keep this order when adding members.
    ModulationList list;
    SpyTable table;
    std::vector<std::unique_ptr<SimpleParameter>> own;
    std::unique_ptr<HostModulationSources> sources;
    ModulationInfo info;
    std::vector<std::unique_ptr<SimpleParameter>> targets;
};
} // namespace

TEST (HostModulation, SixtyFourPlaceholdersFollowTheFramesParameters)
{
    HostGraph g (5);
    ASSERT_EQ (g.sources->getFirstSlot(), 5);
    ASSERT_EQ (g.sources->getNumSources(), HostModulationSources::numSources);
    ASSERT_EQ (g.table.getNumHostParameters(), 5 + 64);
    EXPECT_EQ (g.sources->getName(), "host automation");

    for (int k = 0; k < 64; ++k)
    {
        auto* entry = g.table.getHostParameter (5 + k);
        ASSERT_NE (entry, nullptr);
        EXPECT_EQ (entry, &g.source (k).getPlaceholder());
        EXPECT_EQ (entry->getName(), "parameter-" + juce::String (5 + k));
        EXPECT_EQ (entry->getValue(), 0.0);
        EXPECT_EQ (entry->getMinimum(), 0.0);
        EXPECT_EQ (entry->getMaximum(), 1.0);
        EXPECT_EQ (g.source (k).getSlot(), 5 + k);
        EXPECT_EQ (g.source (k).getName(), "--");
        EXPECT_EQ (g.source (k).getIconName(), "automation");
        EXPECT_FALSE (g.source (k).canBeDeleted());
    }

    EXPECT_EQ (g.source (0).getXmlTagName(), "hostmodulationsource");
    EXPECT_EQ (g.sources->getXmlTagName(), "hostmodulationsources");
    EXPECT_TRUE (g.table.infoChanges.empty()) << "building the table renames nothing";
}

TEST (HostModulation, IdsAreDistinctAndFollowTheHostSlot)
{
    // The frame sizes are chosen so that the same slot falls on different sources: slot 5 is
    // source 3 of a and source 0 of later. Comparing a.source (k + 3) with later.source (k)
    // therefore compares equal slots, and it stops where a runs out of sources.
    HostGraph a (2), b (2), later (5), first (0);
    std::set<juce::String> ids;

    for (int k = 0; k < 64; ++k)
    {
        const auto id = a.source (k).getIdText();
        // insert reports false in second when the id is already in the set, so a shared id is
        // caught at the first repeat.
        EXPECT_TRUE (ids.insert (id).second) << "source " << k << " shares its id " << id;
        EXPECT_EQ (id, b.source (k).getIdText()) << "another instance of the same build";
        EXPECT_EQ (a.sources->findById (id), &a.source (k));

        juce::Uuid parsed;
        EXPECT_TRUE (IdObject::parseIdText (id, parsed));
    }

    // A build whose own slots grew keeps each slot's id: stored automation stays on its slot.
    for (int k = 0; k + 3 < 64; ++k)
        EXPECT_EQ (a.source (k + 3).getIdText(), later.source (k).getIdText()) << "slot " << k + 5;

    // Fixed for all time: stored connections carry it (MD5 name-based ids of the slot number,
    // worked out apart).
    const std::pair<int, const char*> fixed[] = { { 0, "d2ece683e82b3e839a3badbd8adcd48e" },
                                                  { 3, "ee8b435e78b53bb1a8d1798f908fd790" },
                                                  { 30, "52436b1675613021a89b329f69cae5be" },
                                                  { 63, "cdd48e2b483c3e588eaebe470e9341bd" } };

    for (auto& [slot, text] : fixed)
    {
        EXPECT_EQ (first.source (slot).getIdText(), text) << slot;
        EXPECT_EQ (first.source (slot).getSlot(), slot);
    }

    // Source 1 behind two frame parameters is slot 3, and so has the id that source 3 has when
    // there are no frame parameters.
    EXPECT_EQ (a.source (1).getIdText(), "ee8b435e78b53bb1a8d1798f908fd790") << "slot 3";
}

TEST (HostModulation, ConnectingPutsTheParameterIntoTheSlotAndReportsItsChanges)
{
    HostGraph g;
    auto& gain = g.makeTarget ("gain", -48.0, 48.0, -6.0);
    const int slot = g.slotOf (3);

    auto* c = gain.connectToSource (&g.source (3), 0, nullptr);
    ASSERT_NE (c, nullptr);
    EXPECT_NE (dynamic_cast<HostModulationConnection*> (c), nullptr);

    EXPECT_EQ (g.table.getHostParameter (slot), &gain);
    // -6 on the range -48..48 is (-6 + 48) / 96 = 0.4375, the normalised form in which the host
    // gets its values.
    EXPECT_TRUE (g.table.reported (slot, 0.4375f));
    EXPECT_NE (std::find (g.table.infoChanges.begin(), g.table.infoChanges.end(), slot), g.table.infoChanges.end())
        << "the host is told that the slot's name changed";
    EXPECT_EQ (g.source (3).getName(), "gain");
    EXPECT_EQ (g.source (3).getTargetValue(), 0.4375f);
    EXPECT_EQ (g.source (3).getTargetValueText(), gain.getValueText());
    EXPECT_EQ (gain.getValue(), -6.0) << "connecting does not move the parameter";
    EXPECT_EQ (g.source (3).getPlaceholder().getValue(), 0.4375) << "the placeholder took the value";

    // Editor moves are reported under the slot.
    g.table.reports.clear();
    gain.setValue (0.0);
    EXPECT_TRUE (g.table.reported (slot, 0.5f));
    // Exactly one report, so a single move is not sent to the host twice.
    EXPECT_EQ (g.table.reports.size(), 1u);

    // Host automation of the slot moves the parameter, exactly, and is echoed to the host.
    g.table.reports.clear();
    g.table.hostSets (slot, 0.75f);
    EXPECT_EQ (gain.getValue(), 24.0);
    // The parameter has moved at once, but the echo is waited for, unlike the report of the editor
    // move above, which is there as soon as setValue returns.
    pumpUntil ([&] { return g.table.reported (slot, 0.75f); });
    EXPECT_TRUE (g.table.reported (slot, 0.75f));
    EXPECT_EQ (gain.getValue(), 24.0);

    // The fold gains nothing from a host connection.
    EXPECT_FALSE (gain.processModulation (16));

    // One slot, one parameter.
    auto& other = g.makeTarget ("freq", 0.0, 1.0, 0.5);
    // canConnect and connectToSource must agree: the first says no, the second returns null, and
    // the slot's holder stays as it was.
    EXPECT_FALSE (g.list.canConnect (&g.source (3), &other));
    EXPECT_EQ (other.connectToSource (&g.source (3), 0, nullptr), nullptr);
    EXPECT_EQ (g.table.getHostParameter (slot), &gain);

    // Other slots stay free.
    EXPECT_EQ (g.table.getHostParameter (g.slotOf (4)), &g.source (4).getPlaceholder());
}

TEST (HostModulation, RemovingTheConnectionGivesTheSlotBackAndUndoTakesItAgain)
{
    HostGraph g;
    VEXOHistory history;
    auto& gain = g.makeTarget ("gain", -48.0, 48.0, 12.0);
    const int slot = g.slotOf (10);
    ASSERT_NE (gain.connectToSource (&g.source (10), 0, &history), nullptr);
    ASSERT_EQ (g.table.getHostParameter (slot), &gain);
    // Starts a new undo step, so that the undo below takes back the removal and leaves the
    // connecting before it in place.
    history.beginNewTransaction();

    g.table.infoChanges.clear();
    gain.removeAllConnections (&history);
    EXPECT_EQ (g.table.getHostParameter (slot), &g.source (10).getPlaceholder());
    EXPECT_EQ (g.table.getHostParameter (slot)->getName(), "parameter-" + juce::String (slot));
    EXPECT_EQ (g.source (10).getName(), "--");
    // The list was cleared just before the removal, so this requires one notice for this slot and
    // none for others.
    EXPECT_EQ (g.table.infoChanges, std::vector<int> { slot });
    EXPECT_TRUE (g.list.canConnect (&g.source (10), &gain)) << "a free slot takes a connection again";

    // Host moves of the free slot no longer reach the parameter.
    g.table.hostSets (slot, 0.0f);
    // Had the move still reached the parameter, 0 would have put it at -48.
    EXPECT_EQ (gain.getValue(), 12.0);

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (g.table.getHostParameter (slot), &gain);
    EXPECT_EQ (g.source (10).getName(), "gain");

    ASSERT_TRUE (history.redo());
    EXPECT_EQ (g.table.getHostParameter (slot), &g.source (10).getPlaceholder());
}

TEST (HostModulation, ADeletedParameterLeavesItsSlotToThePlaceholder)
{
    HostGraph g;
    auto& gain = g.makeTarget ("gain", -48.0, 48.0, 0.0);
    const int slot = g.slotOf (0);
    ASSERT_NE (gain.connectToSource (&g.source (0), 0, nullptr), nullptr);

    // Destroys the parameter, so gain is a dangling reference from here on; what follows uses the
    // slot number saved above.
    g.targets.clear();
    EXPECT_EQ (g.table.getHostParameter (slot), &g.source (0).getPlaceholder());
    EXPECT_EQ (g.source (0).getName(), "--");
    g.table.hostSets (slot, 0.5f);
    EXPECT_EQ (g.source (0).getPlaceholder().getValue(), 0.5);
}

TEST (HostModulation, ShutdownInEitherOrderLeavesNoDanglingSlot)
{
    // The sources go while a parameter is connected: the slot holds nothing that is gone.
    {
        HostGraph g;
        auto& gain = g.makeTarget ("gain", -48.0, 48.0, 0.0);
        const int slot = g.slotOf (5);
        ASSERT_NE (gain.connectToSource (&g.source (5), 0, nullptr), nullptr);

        g.sources.reset();
        // The entry becomes null but is not taken out: the count stays at 67, so the indices the
        // host knows do not shift.
        EXPECT_EQ (g.table.getHostParameter (slot), nullptr);
        EXPECT_EQ (g.table.getNumHostParameters(), 3 + 64);
        // The parameter outlives its source here, and setting it must work with the connection's
        // source gone.
        gain.setValue (24.0);
        EXPECT_EQ (gain.getValue(), 24.0);
    }

    // The host table goes first (the frame empties it), then the product.
    {
        // Built by hand instead of with HostGraph, because the table has to be destroyed while the
        // sources and the parameter live on.
        auto table = std::make_unique<SpyTable>();
        ModulationList list;
        auto sources = std::make_unique<HostModulationSources> (*table);
        ModulationInfo info;
        info.setModulationList (&list);
        info.addProvider (sources.get());
        auto gain = std::make_unique<SimpleParameter> ("gain", 0.0, 1.0, 0.0);
        gain->copyFrom (info);
        ASSERT_NE (gain->connectToSource (sources->getHostSource (1), 0, nullptr), nullptr);

        table.reset();
        gain->setValue (0.25);
        gain->removeAllConnections (nullptr);
        // Connecting must still succeed without a table. It also leaves a live connection for the
        // next line, where the sources go before the parameter.
        ASSERT_NE (gain->connectToSource (sources->getHostSource (1), 0, nullptr), nullptr);
        sources.reset();
        gain.reset();
    }

    // A table emptied before the product goes.
    {
        HostGraph g;
        auto& gain = g.makeTarget ("gain", 0.0, 1.0, 0.0);
        ASSERT_NE (gain.connectToSource (&g.source (2), 0, nullptr), nullptr);
        g.table.emptied = true;
        gain.removeAllConnections (nullptr);
        // Switched off just to look at the entry. It is set again below and stays set while g is
        // destroyed, so the teardown meets an emptied table too.
        g.table.emptied = false;
        EXPECT_EQ (g.table.getHostParameter (g.slotOf (2)), &gain) << "an emptied table is left alone";
        g.table.emptied = true;
        EXPECT_EQ (g.table.getNumHostParameters(), 0);
    }
}

TEST (HostModulation, StoredConnectionsComeBackOnTheSameSlots)
{
    auto stored = std::make_unique<juce::XmlElement> ("parameters");

    {
        HostGraph g;
        auto& gain = g.makeTarget ("gain", -48.0, 48.0, -6.0);
        auto& freq = g.makeTarget ("freq", 20.0, 20000.0, 1000.0);
        ASSERT_NE (gain.connectToSource (&g.source (13), 0, nullptr), nullptr);
        ASSERT_NE (freq.connectToSource (&g.source (31), 0, nullptr), nullptr);
        // Both parameters write into the same element; the graph is then destroyed, and the XML is
        // all that reaches the second instance.
        gain.writeParameterXml (*stored, readmode::hostState, {});
        freq.writeParameterXml (*stored, readmode::hostState, {});
    }

    // Another instance, whose frame put one more parameter before the slots: what the host
    // automated on a slot stays on that slot, now the source one place earlier.
    HostGraph g (4);
    // The start values differ from the stored -6 and 1000, so a restore that did nothing would be
    // noticed.
    auto& gain = g.makeTarget ("gain", -48.0, 48.0, 0.0);
    auto& freq = g.makeTarget ("freq", 20.0, 20000.0, 20.0);
    gain.restoreFromParameterXml (*stored, readmode::hostState, nullptr, {});
    freq.restoreFromParameterXml (*stored, readmode::hostState, nullptr, {});

    EXPECT_EQ (gain.getValue(), -6.0);
    EXPECT_EQ (g.source (12).getNumConnections(), 1);
    EXPECT_EQ (g.source (30).getNumConnections(), 1);
    // The first instance used slot 3 + 13 = 16, and with four frame parameters that is source 12,
    // as 4 + 12 = 16. In the same way slot 34 moves from source 31 to source 30.
    EXPECT_EQ (g.slotOf (12), 3 + 13);
    EXPECT_EQ (g.table.getHostParameter (3 + 13), &gain);
    EXPECT_EQ (g.table.getHostParameter (3 + 31), &freq);
    EXPECT_TRUE (g.table.reported (3 + 13, 0.4375f));

    for (int k = 0; k < 64; ++k)
    {
        const bool expected = k == 12 || k == 30;
        EXPECT_EQ (g.source (k).hasConnections(), expected) << k;
    }
}

TEST (HostModulation, ThePlaceholderDrivesVoiceConstantConnections)
{
    HostGraph g;
    auto& gain = g.makeTarget ("gain", 0.0, 1.0, 0.0);
    auto* c = gain.connectToSource (&g.source (7), 0, nullptr);
    ASSERT_NE (c, nullptr);

    // Sets the placeholder directly, although the slot now holds gain. The connection has to pick
    // the value up from there as its voice constant, rounded to float, hence the float comparison.
    g.source (7).getPlaceholder().setValue (0.3);
    EXPECT_FLOAT_EQ (c->getVoiceConstantValue(), 0.3f);
}
