#include "PaintChecks.h"
#include "UiTestSupport.h"
#include "object/UIStateSource.h"
#include "ui/ContentSizedComponent.h"
#include "ui/SimpleStrecher.h"

#include <gtest/gtest.h>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
struct StateHost : EditorHost, UIStateSource
{
    StateHost() { setSize (400, 400); }
    juce::XmlElement* getUIState() override { return &uistate; }

    juce::XmlElement* find (const juce::String& id)
    {
        for (auto* child = uistate.getFirstChildElement(); child != nullptr; child = child->getNextElement())
            if (child->getStringAttribute ("id") == id)
                return child;
        return nullptr;
    }

    juce::XmlElement* rowOf (const juce::String& id, int index)
    {
        if (auto* state = find (id))
            for (auto* child = state->getFirstChildElement(); child != nullptr; child = child->getNextElement())
                if (child->getIntAttribute ("index", -1) == index)
                    return child;
        return nullptr;
    }

    juce::XmlElement uistate { "uistate" };
};

juce::Component* box (int w, int h, const juce::String& id = {})
{
    auto* c = new juce::Component();
    c->setSize (w, h);
    c->setComponentID (id);
    return c;
}

double preferredOf (SimpleStrecher& s, int layoutIndex)
{
    double min = 0, max = 0, preferred = 0;
    s.getLayout().getItemLayout (layoutIndex, min, max, preferred);
    return preferred;
}
} // namespace

TEST (ContentSizedComponents, RowsStackLastAddedFirstAndCountAtLeastOneRowHeight)
{
    ContentSizedComponent strip (0);
    strip.setSize (120, 0);
    auto* a = box (50, 10);
    auto* b = box (50, 40);
    auto* c = box (50, 10);
    strip.addChild (a);
    strip.addChild (b);
    strip.addChild (c);

    EXPECT_EQ (strip.getContentExtent(), 24 + 40 + 24);
    strip.updateSize();
    EXPECT_EQ (strip.getHeight(), 88);
    EXPECT_EQ (c->getBounds(), juce::Rectangle<int> (0, 0, 120, 24));
    EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (0, 24, 120, 40));
    EXPECT_EQ (a->getBounds(), juce::Rectangle<int> (0, 64, 120, 24));
    EXPECT_EQ (strip.indexOfChild (b), 1);
    EXPECT_EQ (strip.indexOfChild (&strip), -1);

    // a row that grows makes the strip grow
    b->setSize (120, 100);
    EXPECT_EQ (strip.getHeight(), 148);
    EXPECT_EQ (a->getY(), 124);

    ContentSizedComponent across (1);
    across.setSize (0, 30);
    auto* left = box (60, 5);
    auto* right = box (5, 5);
    across.addChild (left);
    across.addChild (right);
    across.updateSize();
    EXPECT_EQ (across.getWidth(), 84);
    EXPECT_EQ (right->getBounds(), juce::Rectangle<int> (0, 0, 24, 30));
    EXPECT_EQ (left->getBounds(), juce::Rectangle<int> (24, 0, 60, 30));
}

TEST (Strechers, AFixedRowAndAFillRowShareTheExtentAcrossADisabledBar)
{
    SimpleStrecher s (true);
    auto* fixed = box (10, 10);
    auto* rest = box (10, 10);
    s.addRow (fixed, 50, 50, 50);
    s.addRow (rest, 20, 1000, 100, true);
    s.setSize (200, 300);

    ASSERT_EQ (s.getNumBars(), 1);
    EXPECT_DOUBLE_EQ (preferredOf (s, 2), 300 - (50 + 6));
    EXPECT_FALSE (s.getBar (0)->isEnabled());
    EXPECT_EQ (fixed->getBounds(), juce::Rectangle<int> (0, 0, 200, 50));
    EXPECT_EQ (s.getBar (0)->getBounds(), juce::Rectangle<int> (0, 50, 200, 6));
    EXPECT_EQ (rest->getBounds(), juce::Rectangle<int> (0, 56, 200, 244));
}

TEST (Strechers, FixedRowsLargerThanTheStrecherLeaveTheFillRowItsMinimum)
{
    SimpleStrecher s (false);
    auto* wide = box (10, 10);
    auto* rest = box (10, 10);
    s.addRow (wide, 400, 400, 400);
    s.addRow (rest, 20, 1000, 100, true);
    s.setSize (300, 100);

    EXPECT_DOUBLE_EQ (preferredOf (s, 2), 20.0) << "never a negative size, which would be read as a proportion";
    EXPECT_LE (rest->getWidth(), 1000);
    EXPECT_GE (rest->getWidth(), 0);
}

TEST (Strechers, SizesAndVisibilityGoToTheUIStateAndComeBack)
{
    StateHost host;
    auto* strecher = new SimpleStrecher (true);
    std::unique_ptr<SimpleStrecher> owner (strecher);
    strecher->setComponentID ("screen");
    auto* top = box (10, 10, "graph");
    auto* middle = box (10, 10);
    auto* bottom = box (10, 10);
    strecher->addRow (top, 20, 500, 100);
    strecher->addRow (middle, 20, 500, 80);
    strecher->addRow (bottom, 20, 1000, 100, true);
    host.addAndMakeVisible (*strecher);
    strecher->setBounds (0, 0, 200, 300);

    EXPECT_TRUE (strecher->hasRestoredUIState());
    EXPECT_EQ (top->getHeight(), 100);
    EXPECT_EQ (middle->getHeight(), 80);
    EXPECT_EQ (bottom->getHeight(), 300 - 100 - 80 - 12);

    // what a bar drag does: a new position, then the strecher lays out and saves
    strecher->getLayout().setItemPosition (1, 140);
    strecher->resized();
    EXPECT_EQ (top->getHeight(), 140);
    ASSERT_NE (host.rowOf ("screen", 0), nullptr);
    EXPECT_DOUBLE_EQ (host.rowOf ("screen", 0)->getDoubleAttribute ("size"), 140.0);
    EXPECT_EQ (host.rowOf ("screen", 0)->getIntAttribute ("visible"), 1);
    EXPECT_LT (host.rowOf ("screen", 2)->getDoubleAttribute ("size"), 0.0) << "the fill row keeps a proportion";
    EXPECT_EQ (host.find ("graph")->getIntAttribute ("visible"), 1) << "a row with an ID also has its own state";

    middle->setVisible (false);
    EXPECT_EQ (host.rowOf ("screen", 1)->getIntAttribute ("visible"), 0);

    // a new strecher under the same state comes back with the same rows
    StateHost second;
    second.uistate = host.uistate;
    SimpleStrecher again (true);
    again.setComponentID ("screen");
    auto* top2 = box (10, 10, "graph");
    auto* middle2 = box (10, 10);
    auto* bottom2 = box (10, 10);
    again.addRow (top2, 20, 500, 100);
    again.addRow (middle2, 20, 500, 80);
    again.addRow (bottom2, 20, 1000, 100, true);
    second.addAndMakeVisible (again);
    again.setBounds (0, 0, 200, 300);

    EXPECT_FALSE (middle2->isVisible());
    EXPECT_EQ (again.getNumBars(), 1) << "no bar for the hidden row";
    EXPECT_EQ (top2->getHeight(), 140);
    EXPECT_EQ (bottom2->getY(), 146);
}

TEST (Strechers, HidingARowAfterTheStateWasReadShrinksTheStrecherAndDropsItsBar)
{
    StateHost host;
    SimpleStrecher s (true);
    s.setComponentID ("rows");
    auto* a = box (10, 10);
    auto* b = box (10, 10);
    auto* c = box (10, 10);
    s.addRow (a, 40, 40, 40);
    s.addRow (b, 20, 500, 60);
    s.addRow (c, 20, 1000, 100, true);
    host.addAndMakeVisible (s);
    s.setBounds (0, 0, 200, 300);
    ASSERT_TRUE (s.hasRestoredUIState());
    ASSERT_EQ (s.getNumBars(), 2);

    b->setVisible (false);
    EXPECT_EQ (s.getHeight(), 300 - 60 - 6);
    EXPECT_EQ (s.getNumBars(), 1);
    EXPECT_EQ (c->getY(), 46);

    b->setVisible (true);
    EXPECT_EQ (s.getHeight(), 300);
    EXPECT_EQ (s.getNumBars(), 2);
    EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (0, 46, 200, 60));
}

TEST (Strechers, StoredRowsOutOfRangeOrHostileAreIgnoredOrClamped)
{
    struct Case
    {
        const char* index;
        const char* size;
        const char* visible;
        int row;              // the row expected to change, -1 for none
        double expectedSize;  // that row's preferred size afterwards
        bool expectedVisible;
    };

    // row 0: pixels 20..500 (100); row 1: a proportion (-0.25); row 2: the fill row
    const Case cases[] = {
        { "0", "140", "1", 0, 140.0, true },
        { "0", "-50", "1", 0, 20.0, true },      // a negative pixel size is no proportion here
        { "0", "1e300", "1", 0, 500.0, true },
        { "0", "nan", "0", 0, 100.0, false },
        { "0", "12abc", "maybe", 0, 100.0, true },
        { "1", "-1e300", "1", 1, -1.0, true },
        { "1", "-0.5", "1", 1, -0.5, true },
        { "2", "50", "1", 2, -1.0, true },      // a fill row's size is not taken
        { "3", "50", "0", -1, 0.0, true },
        { "-1", "50", "0", -1, 0.0, true },
        { "1e9", "50", "0", -1, 0.0, true },
        { "0.5", "50", "0", -1, 0.0, true },
        { "", "150", "1", -1, 0.0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.index) + " " + c.size + " " + c.visible);
        StateHost host;
        auto* state = host.uistate.createNewChildElement ("state");
        state->setAttribute ("id", "s");
        auto* row = state->createNewChildElement ("row");
        row->setAttribute ("index", c.index);
        row->setAttribute ("size", c.size);
        row->setAttribute ("visible", c.visible);

        SimpleStrecher s (true);
        s.setComponentID ("s");
        s.addRow (box (10, 10), 20, 500, 100);
        s.addRow (box (10, 10), -0.1, -0.9, -0.25);
        s.addRow (box (10, 10), 20, 1000, 100, true);
        const double before[] = { 100.0, -0.25 };

        // read while the strecher has no size yet, so no layout reads the sizes back
        host.addAndMakeVisible (s);
        ASSERT_TRUE (s.hasRestoredUIState());

        for (int i = 0; i < 2; ++i)
            EXPECT_DOUBLE_EQ (s.getRow (i)->preferred, i == c.row ? c.expectedSize : before[i]) << "row " << i;

        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (s.getRow (i)->component->isVisible(), i == c.row ? c.expectedVisible : true) << "row " << i;

        s.setBounds (0, 0, 200, 400);

        for (int i = 0; i < 3; ++i)
        {
            EXPECT_GE (s.getRow (i)->component->getHeight(), 0);
            EXPECT_LE (s.getRow (i)->component->getBottom(), 400);
        }
    }
}

TEST (StrecherWindows, DraggingABarMovesItAndTheStateKeepsIt)
{
    PALLVENOR_NEEDS_DISPLAY();
    StateHost host;
    SimpleStrecher s (true);
    s.setComponentID ("drag");
    auto* upper = box (10, 10);
    auto* lower = box (10, 10);
    s.addRow (upper, 20, 500, 100);
    s.addRow (lower, 20, 1000, 100, true);
    host.addAndMakeVisible (s);
    s.setBounds (0, 0, 200, 300);
    host.setBounds (100, 100, 400, 400);
    host.addToDesktop (0);
    host.setVisible (true);
    pumpMessages (50);
    PeerMouse mouse (host);

    ASSERT_EQ (s.getNumBars(), 1);
    auto* bar = s.getBar (0);
    ASSERT_TRUE (bar->isEnabled());
    EXPECT_EQ (bar->getY(), 100);

    const juce::Point<float> from (100.0f, 103.0f);
    mouse.move (from);
    mouse.down (from);
    for (int i = 1; i <= 4; ++i)
        mouse.send (from + juce::Point<float> (0.0f, 10.0f * (float) i), juce::ModifierKeys::leftButtonModifier);
    mouse.up (from + juce::Point<float> (0.0f, 40.0f));
    pumpMessages (20);

    EXPECT_EQ (bar->getY(), 140);
    EXPECT_EQ (upper->getHeight(), 140);
    EXPECT_EQ (lower->getBounds(), juce::Rectangle<int> (0, 146, 200, 154));
    EXPECT_DOUBLE_EQ (host.rowOf ("drag", 0)->getDoubleAttribute ("size"), 140.0);
    host.removeFromDesktop();
}

TEST (Strechers, AStrecherFittedToItsRowsMakesRoomForItsBars)
{
    SimpleStrecher s (true);
    s.setFitToContent (true);
    auto* a = box (10, 10);
    auto* b = box (10, 10);
    auto* c = box (10, 10);
    s.addRow (a, 20, 500, 100);
    s.addRow (b, 20, 500, 80);
    s.addRow (c, 30, 30, 30);
    s.setBounds (0, 0, 200, 50);

    EXPECT_EQ (s.getHeight(), 100 + 6 + 80 + 6 + 30);
    EXPECT_EQ (a->getBounds(), juce::Rectangle<int> (0, 0, 200, 100));
    EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (0, 106, 200, 80));
    EXPECT_EQ (c->getBounds(), juce::Rectangle<int> (0, 192, 200, 30));
    EXPECT_TRUE (s.getBar (0)->isEnabled());
    EXPECT_FALSE (s.getBar (1)->isEnabled());
}
