/*
 * Checks the menu on a band's handle: what it offers, what each command does to the selected bands
 * and what is recorded for undo. choose() runs the path from right click to answer with scripted
 * menus, and leaves the entries of the menu in shown for the test to read. Two plugins live side
 * by side so that "copy to" and "move to" have a second instance to name. The ids of those entries
 * are a base plus the instance's position in a common list, so the tests compute them when they
 * need them.
 */
#include "GraphTestSupport.h"
#include "eq/EQInstanceList.h"

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
// The members are public because the command table's lambdas reach them through a BandMenuTest&;
// protected access would be refused there, as TEST_F puts the test body in a derived class.
class BandMenuTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        TemporaryDataFolders::clear();
        a = plugin.add (bandtype::peak, 0.3, 0.2);
        b = plugin.add (bandtype::peak, 0.6, -0.4);
        pumpMessages (20);
        // Both bands are selected, so a command chosen on one handle has to act on both.
        host.selection().selectOnly (a);
        host.selection().addToSelection (b);
    }
    void TearDown() override { TemporaryDataFolders::clear(); }

    /** A right click without movement on the band's handle, answered with id. */
    void choose (EQSceneBand* band, int id)
    {
        auto* h = host.handleOf (band);
        ASSERT_NE (h, nullptr);
        // The script has to stand before the click, since the menu is answered from it. An id of 0
        // is JUCE's result for a dismissed menu.
        ScriptedMenus menus ({ id });
        const juce::Point<float> c (15, 15);
        h->mouseDown (mouseOn (*h, c, c, juce::ModifierKeys::rightButtonModifier));
        h->mouseUp (mouseOn (*h, c, c, juce::ModifierKeys::rightButtonModifier));
        ASSERT_EQ (menus.shown.size(), 1u);
        // Kept in the fixture because menus ends with this method; the next choose() overwrites
        // it.
        shown = entriesOf (menus.shown.front());
        pumpMessages (20);
    }

    /** The menu position of a type among the type parameter's options. */
    int optionIndexOf (int type)
    {
        // Menu ids follow the position of an option, not its value. A type that is not offered
        // gives -1, and 101 + -1 = 100 falls just outside the type ids.
        auto& options = a->getTypeParameter().getOptions();
        for (int i = 0; i < options.size(); ++i)
            if ((int) options[i]->value == type)
                return i;
        return -1;
    }

    // Looked up at each use, as positions in the list can shift when instances come and go.
    int indexOf (GraphPlugin& p) { return getEQInstanceList()->indexOf (&p.eq()); }

    GraphPlugin plugin, other;
    // Built from plugin, so it has to be declared after it; it is then also destroyed before it.
    PaneHost host { plugin };
    EQSceneBand* a = nullptr;
    EQSceneBand* b = nullptr;
    std::vector<MenuEntry> shown;
};
} // namespace

TEST_F (BandMenuTest, TheMenuOffersWhatTheBandCanDo)
{
    choose (a, 0);
    // The parent is part of the key because an instance's name stands under both "move to" and
    // "copy to".
    const auto find = [this] (const juce::String& text, const juce::String& parent = {}) -> const MenuEntry*
    {
        for (auto& e : shown)
            if (e.text == text && e.parentMenu == parent)
                return &e;
        return nullptr;
    };
    for (auto [text, id] : { std::pair { "remove", 1 }, { "duplicate", 2 }, { "mirror", 3 }, { "enabled", 4 } })
    {
        auto* e = find (text);
        ASSERT_NE (e, nullptr) << text;
        EXPECT_EQ (e->id, id);
    }
    EXPECT_TRUE (find ("enabled")->ticked) << "ticked while the band is not muted";
    for (auto* header : { "filter type", "filter kind", "target channel", "track" })
        ASSERT_TRUE (find (header) != nullptr && find (header)->header) << header;

    // type options from 101, the current one ticked; kinds from 151; channels from 201
    int types = 0, kinds = 0, channels = 0;
    for (auto& e : shown)
    {
        if (e.id > 100 && e.id <= 111)
        {
            ++types;
            // Compares both ways: the peak entry has to be ticked and the other types must not be.
            EXPECT_EQ (e.ticked, e.id == 101 + optionIndexOf (bandtype::peak)) << e.text;
        }
        // Each comparison adds 0 or 1. The windows are wider than the counts expected below, 151
        // to 159 for two kinds and 201 to 209 for five channels, so a surplus entry inside them
        // shows as a wrong count.
        kinds += e.id > 150 && e.id < 160;
        channels += e.id > 200 && e.id < 210;
    }
    EXPECT_EQ (types, 11);
    EXPECT_EQ (kinds, 2);
    EXPECT_EQ (channels, 5);

    // the instances: the own one cannot be moved to
    const auto own = find (plugin.eq().getName(), "move to"), them = find (other.eq().getName(), "move to");
    ASSERT_TRUE (own != nullptr && them != nullptr);
    EXPECT_FALSE (own->enabled);
    EXPECT_TRUE (own->ticked);
    EXPECT_TRUE (them->enabled);
    // With the own instance at position 0 and the other at 1, the move ids are 2000 and 2001 and
    // the copy ids 1000 and 1001.
    EXPECT_EQ (own->id, 2000 + indexOf (plugin));
    EXPECT_EQ (them->id, 2000 + indexOf (other));
    // Unlike moving, copying into the own instance is allowed.
    EXPECT_TRUE (find (plugin.eq().getName(), "copy to")->enabled);
    EXPECT_EQ (find (other.eq().getName(), "copy to")->id, 1000 + indexOf (other));

    // dismissed: nothing changes, nothing is recorded
    EXPECT_EQ (plugin.scene().getNumItems(), 2);
    EXPECT_FALSE (host.history.canUndo());
}

TEST_F (BandMenuTest, EveryCommandIsOneUndoStepOnTheSelection)
{
    // what the user sees of every band, in list order
    const auto state = [this]
    {
        // The name goes in as a hash so that one numeric comparison covers it together with the
        // parameters.
        std::vector<std::vector<double>> bands;
        for (auto* band : plugin.scene().getTypedItems())
            bands.push_back ({ band->getFrequencyValue(), band->getGainValue(), band->getWidthValue(), (double) band->getTypeIndex(),
                               (double) band->getChannelIndex(), band->getLinearPhaseParameter().getValue(),
                               (double) band->getName().hashCode() });
        return bands;
    };
    const auto same = [] (const std::vector<std::vector<double>>& x, const std::vector<std::vector<double>>& y)
    {
        // The sizes are compared first because the loops below index y by the extent of x.
        if (x.size() != y.size())
            return false;
        for (size_t i = 0; i < x.size(); ++i)
            for (size_t k = 0; k < x[i].size(); ++k)
                if (std::abs (x[i][k] - y[i][k]) > 1e-9)
                    return false;
        return true;
    };
    // the sound at the first band's frequency tells whether the command reached the audio
    const auto sound = [this] { return sineLevelDb (*plugin.plugin.frame, a->getFrequencyHz()); };
    const struct { int id; const char* undoName; std::function<void (BandMenuTest&)> check; } commands[] = {
        { 1, "remove", [] (BandMenuTest& t) { EXPECT_EQ (t.plugin.scene().getNumItems(), 0); } },
        { 2, "duplicate", [] (BandMenuTest& t)
          {
              ASSERT_EQ (t.plugin.scene().getNumItems(), 4);
              int copies = 0;
              // Copies are known by name. The condition yields one bool per band, so a copy counts
              // once even if both sources had the same name.
              for (auto* band : t.plugin.scene().getTypedItems())
                  copies += band->getName() == t.a->getName() + " copy" || band->getName() == t.b->getName() + " copy";
              EXPECT_EQ (copies, 2);
          } },
        { 3, "mirror band(s)", [] (BandMenuTest& t)
          {
              // Mirroring flips the sign of each gain: 0.2 becomes -0.2 and -0.4 becomes 0.4.
              EXPECT_NEAR (t.a->getGainValue(), -0.2, 1e-12);
              EXPECT_NEAR (t.b->getGainValue(), 0.4, 1e-12);
          } },
        { 101 + optionIndexOf (bandtype::notch), "change type", [] (BandMenuTest& t)
          {
              EXPECT_EQ (t.a->getTypeIndex(), bandtype::notch);
              EXPECT_EQ (t.b->getTypeIndex(), bandtype::notch);
          } },
        { 152, "change kind", [] (BandMenuTest& t) { EXPECT_TRUE (t.a->isLinearPhase() && t.b->isLinearPhase()); } },
        // to the side signal, which a signal alike in both channels does not have
        { 201 + 4, "change channel", [] (BandMenuTest& t) { EXPECT_EQ (t.a->getChannelIndex(), 4); EXPECT_EQ (t.b->getChannelIndex(), 4); } },
    };

    for (auto& c : commands)
    {
        SCOPED_TRACE (c.undoName);
        const auto before = state();
        const double heard = sound();
        choose (a, c.id);
        c.check (*this);
        // a new kind keeps the magnitude: only the other commands change what is heard
        if (c.id < 150 || c.id > 199)
        {
            // The distance counts in either direction, since a command may raise or lower the
            // level. One that changed the parameters but never reached the audio would leave it
            // near 0.
            EXPECT_GT (std::abs (sound() - heard), 0.5);
        }
        // Read before the undo, because the description names the step that undo() would take back
        // next.
        EXPECT_EQ (host.history.getUndoDescription(), c.undoName);
        ASSERT_TRUE (host.history.undo());
        pumpMessages (20);
        EXPECT_TRUE (same (state(), before)) << "one undo step takes the whole command back";
        // An empty history makes the next description belong to the next command alone, and the
        // selection is rebuilt so that each command starts from both bands.
        host.history.clearUndoHistory();
        host.selection().selectOnly (a);
        host.selection().addToSelection (b);
    }

    // "enabled" toggles the mute of the selection and records nothing
    choose (a, 4);
    EXPECT_TRUE (a->isMuted() && b->isMuted());
    // The loop left the history empty, so a step found here could only come from the toggle.
    EXPECT_FALSE (host.history.canUndo());
}

TEST_F (BandMenuTest, CopyAndMoveReachTheOtherInstance)
{
    host.selection().selectOnly (a);

    choose (a, 1000 + indexOf (other));
    ASSERT_EQ (other.scene().getNumItems(), 1);
    auto* copy = other.scene().getTypedItems().getFirst();
    // Compared exactly: the copy has to carry the values over without rounding.
    EXPECT_EQ (copy->getFrequencyValue(), a->getFrequencyValue());
    EXPECT_EQ (copy->getGainValue(), a->getGainValue());
    EXPECT_EQ (copy->getWidthValue(), a->getWidthValue());
    EXPECT_EQ (plugin.scene().getNumItems(), 2);
    EXPECT_EQ (host.history.getUndoDescription(), "copy band");
    // One history serves both instances: undoing in this host takes the copy out of the other
    // scene.
    ASSERT_TRUE (host.history.undo());
    EXPECT_EQ (other.scene().getNumItems(), 0);

    choose (a, 2000 + indexOf (other));
    EXPECT_EQ (other.scene().getNumItems(), 1);
    EXPECT_EQ (plugin.scene().getNumItems(), 1) << "the source went to the trash";
    EXPECT_EQ (host.history.getUndoDescription(), "move band");
    // The move is a single step, so this one undo both empties the other scene and brings the
    // source back.
    ASSERT_TRUE (host.history.undo());
    EXPECT_EQ (other.scene().getNumItems(), 0);
    EXPECT_EQ (plugin.scene().getNumItems(), 2);

    // an instance gone while the menu was open: nothing happens
    pumpMessages (20);
    auto* h = host.handleOf (a);
    {
        GraphPlugin passing;
        const int index = indexOf (passing);
        ScriptedMenus menus ({});
        MenuSeam::ResultCallback later;
        // Stores the answer instead of giving it, which keeps the menu open while the instance
        // goes away.
        MenuSeam::setHandler ([&later] (const juce::PopupMenu&, MenuSeam::ResultCallback done) { later = std::move (done); });
        const juce::Point<float> c (15, 15);
        h->mouseDown (mouseOn (*h, c, c, juce::ModifierKeys::rightButtonModifier));
        h->mouseUp (mouseOn (*h, c, c, juce::ModifierKeys::rightButtonModifier));
        ASSERT_TRUE (later != nullptr);
        // The handler refers to the local variable later, so it is taken off before that goes out
        // of scope.
        MenuSeam::setHandler ({});
        // The position was read while the instance was still listed; by the time the answer
        // arrives it no longer stands for that instance, and the command has to do nothing.
        passing.plugin.frame.reset();
        later (1000 + index);
    }
    EXPECT_EQ (other.scene().getNumItems(), 0);
    EXPECT_EQ (plugin.scene().getNumItems(), 2);
}
