/*
 * Tests the modulation menu that a right click on a parameter slider opens, without showing it.
 * The fixture puts a handler into MenuSeam that turns the menu into lines of text and keeps the
 * answer callback. A test clicks, compares the text, then calls the callback with an id as if that
 * item had been picked. The effects are read from the parameter's connections and from the undo
 * history of the component that holds the slider.
 */
#include "ModulationTestSupport.h"
#include "object/HistorySource.h"
#include "object/LockSource.h"
#include "services/MenuSeam.h"
#include "ui/ParameterSlider.h"

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
// Parent of the slider. The slider is handed no history of its own; its steps are looked for in
// this one.
struct Host : juce::Component, HistorySource, LockSource
{
    VEXOHistory* getHistory() override { return &history; }
    juce::CriticalSection& getLock() override { return lock; }
    // Declared before the history, which is built with its address and must be destroyed first.
    juce::CriticalSection lock;
    VEXOHistory history { &lock };
};

/** Each item of the menu as "id text", sub-menus' items indented under their title; disabled ones marked. */
void listItems (const juce::PopupMenu& menu, juce::StringArray& out, const juce::String& indent = {})
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSectionHeader)
            out.add (indent + "[" + item.text + "]");
        else if (item.subMenu != nullptr)
        {
            out.add (indent + item.text + ">");
            listItems (*item.subMenu, out, indent + "  ");
        }
        else
            out.add (indent + juce::String (item.itemID) + " " + item.text + (item.isEnabled ? "" : " (off)"));
    }
}

// Order of addProvider calls matters, because a list's position goes into the ids of its items.
struct ModulationMenuTest : ::testing::Test
{
    ModulationMenuTest()
    {
        for (int i = 0; i < 3; ++i)
            a.add()->setName ("a" + juce::String (i));
        for (int i = 0; i < 2; ++i)
            b.add()->setName ("b" + juce::String (i));

        a.setListName ("A");
        b.setListName ("B");
        g.info.addProvider (&a);
        g.info.addProvider (&empty);
        g.info.addProvider (&b);
        p = &g.makeTarget<SimpleParameter> ("p", 0.0, 1.0, 0.0);
        slider.setParameter (p);

        host.addAndMakeVisible (slider);
        slider.setBounds (0, 0, 100, 20);

        // The handler captures this fixture, so the destructor has to clear it before the fixture
        // goes.
        MenuSeam::setHandler ([this] (const juce::PopupMenu& menu, MenuSeam::ResultCallback answer) {
            shown.clear();
            listItems (menu, shown);
            pending = std::move (answer);
        });
    }

    ~ModulationMenuTest() override
    {
        slider.setParameter (nullptr);
        MenuSeam::setHandler ({});
    }

    void rightClick()
    {
        // Cleared first, so the final check proves that this click opened a menu and not an
        // earlier one.
        pending = nullptr;
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f },
                                  juce::ModifierKeys::rightButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &slider, &slider,
                                  now, { 5.0f, 5.0f }, now, 1, false);
        slider.mouseDown (e);
        slider.mouseUp (e);
        ASSERT_TRUE (pending != nullptr);
    }

    struct Named : TestSourceList
    {
        // Uses the base version, so the names set with setListName appear as the menu titles.
        juce::String getName() const override { return ModulationSourceList::getName(); }
    };

    Graph g;
    Named a, b, empty;
    Host host;
    SimpleParameter* p = nullptr;
    ParameterSlider slider { nullptr };
    juce::StringArray shown;
    MenuSeam::ResultCallback pending;
};
} // namespace

TEST_F (ModulationMenuTest, ItemsAreNumberedByProviderAndSourceAndAChosenSourceConnectsUndoably)
{
    b.at (1)->refuseConnections = true;
    // Connected without a history, so the first undo step in this test comes from the menu.
    p->connectToSource (b.at (0), 0, nullptr);

    rightClick();
    // the graph's own test list comes first and has no sources; the empty list keeps its index
    EXPECT_EQ (shown, juce::StringArray ({ "[modulation]", "A>", "  200 a0", "  201 a1", "  202 a2", "B>", "  b0>",
                                           "    400 remove connection", "  401 b1" }));

    pending (201);
    EXPECT_TRUE (p->hasConnectionFrom (a.at (1), 0));
    EXPECT_EQ (host.history.getUndoDescription(), "add modulation");

    // a connected source is removed again as one step
    rightClick();
    // The same id now removes the connection, as a step separate from adding it.
    pending (201);
    EXPECT_FALSE (p->hasConnectionFrom (a.at (1), 0));
    EXPECT_EQ (host.history.getUndoDescription(), "remove modulation");
    host.history.undo();
    EXPECT_TRUE (p->hasConnectionFrom (a.at (1), 0));

    // a source that makes no connection leaves no step; ids out of range do nothing
    const int steps = host.history.getNumActionsInCurrentTransaction();
    const auto before = host.history.getUndoDescription();
    rightClick();
    pending (401);
    EXPECT_FALSE (p->hasConnectionFrom (b.at (1), -1));
    EXPECT_EQ (host.history.getUndoDescription(), before);
    pending (999);
    // By the same sum, 999 and 5000 mean lists 8 and 49, which do not exist.
    pending (5000);
    EXPECT_EQ (host.history.getNumActionsInCurrentTransaction(), steps);
}
