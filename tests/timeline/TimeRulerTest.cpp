/*
 * Checks a time ruler in two ways: as pure geometry, by asking its static layout function for
 * ticks and labels from plain numbers, and as a component that paints, caches an image, opens a
 * menu on a click and follows a sequence. The geometry tests need neither window nor sequence; the
 * component tests bind a ruler to an AutomationLoop and inspect painted pixels or the loop's snap
 * flag. Menus go through a handler installed in MenuSeam, so a test must keep its ScriptedMenus
 * object alive around the click. Just the last test drives a real window and needs a display.
 */
#include "ZoomTestSupport.h"

#include "services/MenuSeam.h"

#include <cmath>
#include <set>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
// Keeps the order and any duplicates of the layout's tick list, so comparing against a literal
// vector also checks the order in which ticks are produced.
std::vector<int> tickColumns (const TimeRulerGUI::Layout& layout, int level)
{
    std::vector<int> xs;
    for (const auto& t : layout.ticks)
        if (t.level == level)
            xs.push_back (t.x);
    return xs;
}

std::vector<juce::String> labelTexts (const TimeRulerGUI::Layout& layout)
{
    std::vector<juce::String> texts;
    for (const auto& l : layout.labels)
        texts.push_back (l.text);
    return texts;
}

// Gives 0 for a layout without ticks, because tick levels start at 1 for beats.
int levels (const TimeRulerGUI::Layout& layout)
{
    int deepest = 0;
    for (const auto& t : layout.ticks)
        deepest = juce::jmax (deepest, t.level);
    return deepest;
}

/** Answers every menu with a fixed choice and remembers what it showed. */
struct ScriptedMenus
{
    explicit ScriptedMenus (int answer)
    {
        // The handler holds this object's address, so the object has to stay where it was built
        // until its destructor clears the handler. It answers before returning, which lets a test
        // check the effect of a choice right after mouseUp.
        MenuSeam::setHandler ([this, answer] (const juce::PopupMenu& menu, MenuSeam::ResultCallback onResult) {
            ++shown;
            // Items are replaced at each showing while the count of showings adds up, so items
            // describes the latest menu.
            items.clear();
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            {
                auto& item = it.getItem();
                // Text and flags are copied before the answer is given, so they show the menu as
                // it was before the choice took effect.
                items.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked });
            }
            onResult (answer);
        });
    }

    ~ScriptedMenus() { MenuSeam::setHandler ({}); }

    struct Item
    {
        int id;
        juce::String text;
        bool enabled, ticked;
    };

    int shown = 0;
    std::vector<Item> items;
};
} // namespace

// Four beats on 400 pixels put beats 100 pixels apart and quarters 25 apart; two seconds over four
// beats make each beat label 0.5 further on.
TEST (TimeRuler, FourBeatsAt120OnFourHundredPixels)
{
    const auto layout = TimeRulerGUI::layout (400.0f, 10.0f, 4.0f, 2.0f);

    EXPECT_EQ (tickColumns (layout, 1), (std::vector<int> { 0, 100, 200, 300 }));
    EXPECT_EQ (labelTexts (layout), (std::vector<juce::String> { "0.0", "0.5", "1.0", "1.5" }));
    // A label starts 2 pixels right of its beat tick: the beat at 100 gets a box from 102 that is
    // 20 wide.
    EXPECT_EQ (layout.labels[1].area, juce::Rectangle<int> (102, 1, 20, 8));

    // Level 2 has a tick for every quarter, including those that fall on a beat, hence 16 and not
    // 12.
    const auto quarters = tickColumns (layout, 2);
    ASSERT_EQ (quarters.size(), 16u);
    for (size_t i = 0; i < quarters.size(); ++i)
        EXPECT_EQ (quarters[i], (int) i * 25);

    for (const auto& t : layout.ticks)
        EXPECT_FLOAT_EQ (t.top, t.level == 1 ? 0.0f : 5.0f) << "beats full height, quarters half";

    EXPECT_EQ (levels (layout), 2) << "64 ticks are not below 40";
}

/** The same sequence at several zooms of the view: the ruler is as wide as the zoomed content. */
TEST (TimeRuler, LabelsAndLevelsAtSeveralZooms)
{
    struct Case
    {
        float width, beats, bpm;
        // Deepest level expected. Each level has four times the ticks of the one before, and it
        // appears while its count stays below a tenth of the width. For 800 pixels and 4 beats the
        // limit is 80: 4, 16 and 64 pass, 256 does not, so 3.
        int levels;
        std::vector<juce::String> labels;
    };

    const Case cases[] = {
        { 400.0f, 4.0f, 120.0f, 2, { "0.0", "0.5", "1.0", "1.5" } },
        { 800.0f, 4.0f, 120.0f, 3, { "0.0", "0.5", "1.0", "1.5" } },
        { 2800.0f, 4.0f, 120.0f, 4, { "0.0", "0.5", "1.0", "1.5" } },
        { 400.0f, 8.0f, 90.0f, 2, { "0.0", "0.7", "1.3", "2.0", "2.7", "3.3", "4.0", "4.7" } },
        { 400.0f, 3.0f, 60.0f, 2, { "0.0", "1.0", "2.0" } },
        { 1000.0f, 2.5f, 150.0f, 3, { "0.0", "0.4", "0.8" } },
        { 80000.0f, 4.0f, 120.0f, 6, { "0.0", "0.5", "1.0", "1.5" } },
    };

    for (const auto& c : cases)
    {
        // Beats divided by beats per second: 8 beats at 90 bpm last 8 / 1.5 = 5.33 seconds, so
        // labels step by 0.667 and read 0.7, 1.3, 2.0.
        const float seconds = c.beats / (c.bpm / 60.0f);
        const auto layout = TimeRulerGUI::layout (c.width, 10.0f, c.beats, seconds);
        EXPECT_EQ (levels (layout), c.levels) << c.width << " px, " << c.beats << " beats";
        EXPECT_EQ (labelTexts (layout), c.labels) << c.width << " px, " << c.beats << " beats";

        // every beat tick sits where the beat is
        const auto beats = tickColumns (layout, 1);
        // The expected column is truncated, not rounded: with 3 beats on 400 pixels the third
        // beat, at 266.67, belongs in column 266.
        for (size_t i = 0; i < beats.size(); ++i)
            EXPECT_EQ (beats[i], (int) ((float) i * (c.width / c.beats)));
    }
}

TEST (TimeRuler, TooManyBeatsNoLengthAndBadLengthsDrawNothingAndEnd)
{
    // 40 beats on 400 pixels is the exact boundary: the beat count must be below width / 10, so
    // spacing of exactly 10 pixels already draws nothing.
    for (const float beats : { 40.0f, 41.0f, 1.0e9f, 0.0f, -4.0f, -1.0e-6f, std::nanf (""), INFINITY, -INFINITY })
    {
        const auto layout = TimeRulerGUI::layout (400.0f, 10.0f, beats, 2.0f);
        EXPECT_TRUE (layout.ticks.empty()) << beats;
        EXPECT_TRUE (layout.labels.empty()) << beats;
    }

    for (const float width : { 0.0f, -400.0f, std::nanf (""), INFINITY })
        EXPECT_TRUE (TimeRulerGUI::layout (width, 10.0f, 4.0f, 2.0f).ticks.empty()) << width;

    // a vanishing length is finite work too
    const auto tiny = TimeRulerGUI::layout (400.0f, 10.0f, 1.0e-30f, 1.0e-30f);
    // From 1e-30 beats it takes about fifty fourfold steps to reach the limit of 40 ticks, so this
    // checks that the subdivision ends and its ticks stay within the width.
    EXPECT_FALSE (tiny.ticks.empty());
    for (const auto& t : tiny.ticks)
        EXPECT_TRUE (t.x >= 0 && t.x < 400);
}

TEST (TimeRuler, OnlyTheVisiblePartOfAWideRulerIsLaidOut)
{
    const auto all = TimeRulerGUI::layout (80000.0f, 10.0f, 4.0f, 2.0f);
    const auto part = TimeRulerGUI::layout (80000.0f, 10.0f, 4.0f, 2.0f, 20000.0f, 20400.0f);

    // Multisets keep repeated ticks, so a tick listed twice in one layout and once in the other
    // shows up as a differing count.
    std::multiset<std::pair<int, int>> inAll, inPart;
    // beat ticks are listed from 22 pixels to the left, for their labels
    for (const auto& t : all.ticks)
        if (t.x >= 20000 - (t.level == 1 ? 22 : 1) && t.x < 20400)
            inAll.insert ({ t.x, t.level });
    for (const auto& t : part.ticks)
        inPart.insert ({ t.x, t.level });

    EXPECT_FALSE (inPart.empty());
    // The comparison runs one way: every visible tick of the full layout must be in the partial
    // one, which may hold a few extra at the edges. The bound of 200 below keeps those extras from
    // growing into the whole ruler.
    for (const auto& t : inAll)
        EXPECT_EQ (inPart.count (t), inAll.count (t)) << t.first;
    EXPECT_LE (part.ticks.size(), 200u);
    // Beats are 20000 pixels apart here, so just the second one, at 20000, falls in the visible
    // range.
    EXPECT_EQ (labelTexts (part), (std::vector<juce::String> { "0.5" }));
}

TEST (TimeRuler, SecondsAreWrittenWithOneDecimal)
{
    struct Case
    {
        float seconds;
        const char* text;
    };

    // Halves round upwards, towards positive infinity: 0.25 becomes 0.3 but -1.25 becomes -1.2. A
    // negative value that rounds to zero loses its sign, and values that are not finite are
    // written as 0.0.
    for (const auto& c : { Case { 0.0f, "0.0" }, Case { -0.0f, "0.0" }, Case { 0.5f, "0.5" }, Case { 1.5f, "1.5" },
                           Case { 0.35f, "0.4" }, Case { 0.25f, "0.3" }, Case { 0.04f, "0.0" }, Case { 59.96f, "60.0" },
                           Case { 12.0f, "12.0" }, Case { -2.5f, "-2.5" }, Case { -0.04f, "0.0" }, Case { -0.06f, "-0.1" },
                           Case { -1.25f, "-1.2" }, Case { std::nanf (""), "0.0" }, Case { INFINITY, "0.0" } })
        EXPECT_EQ (TimeRulerGUI::formatSeconds (c.seconds), juce::String (c.text)) << c.seconds;
}

TEST (TimeRuler, PaintsBeatTicksFullHeightAndQuarterTicksHalfHeight)
{
    AutomationLoop loop;
    loop.setLength (4.0);
    TimeRulerGUI ruler (loop);
    ruler.setSize (400, 10);
    const auto image = paintInto (400, 10, [&] (juce::Graphics& g) { ruler.paintEntireComponent (g, false); },
                                  juce::Colours::black);

    // Beat columns are sampled at the top and bottom rows; 50 pixels on lies a quarter tick,
    // sampled at the bottom row.
    for (const int x : { 100, 200, 300 })
    {
        EXPECT_TRUE (closeTo (image.getPixelAt (x, 0), juce::Colours::white)) << x;
        EXPECT_TRUE (closeTo (image.getPixelAt (x, 9), juce::Colours::white)) << x;
        EXPECT_TRUE (closeTo (image.getPixelAt (x + 50, 9), juce::Colours::white)) << x + 50;
    }

    // These columns lie outside the label boxes, which cover 2 to 22 pixels after each beat, so
    // label text cannot disturb the black check in row 3.
    for (const int x : { 25, 50, 75, 325, 375 })
    {
        EXPECT_TRUE (closeTo (image.getPixelAt (x, 7), juce::Colours::white)) << x;
        EXPECT_TRUE (closeTo (image.getPixelAt (x, 3), juce::Colours::black)) << x << ": only half high";
    }

    EXPECT_TRUE (closeTo (image.getPixelAt (37, 8), juce::Colours::black)) << "nothing between quarters";
    EXPECT_TRUE (closeTo (image.getPixelAt (390, 8), juce::Colours::black));

    loop.setLength (40.0);
    const auto none = paintInto (400, 10, [&] (juce::Graphics& g) { ruler.paintEntireComponent (g, false); },
                                 juce::Colours::black);
    EXPECT_TRUE (inkBounds (none, juce::Colours::black).isEmpty()) << "beats 10 pixels apart get no ticks";
}

TEST (TimeRuler, ARulerWiderThanItsImageLimitPaintsDirectly)
{
    AutomationLoop loop;
    loop.setLength (4.0);
    TimeRulerGUI ruler (loop);
    ruler.setSize (400, 10);
    EXPECT_NE (ruler.getCachedComponentImage(), nullptr);
    // The width of 2^24 pixels must drop the cached image that the 400-pixel ruler had.
    ruler.setSize (1 << 24, 10);
    EXPECT_EQ (ruler.getCachedComponentImage(), nullptr);

    // a view onto the middle of it is painted
    const auto image = paintInto (200, 10, [&] (juce::Graphics& g) {
        // Moves the ruler's middle, 2^23, to image column 0. With four beats that is exactly beat
        // two, and powers of two keep the position exact in float.
        g.setOrigin (-(1 << 23), 0);
        ruler.paintEntireComponent (g, false);
    }, juce::Colours::black);
    EXPECT_TRUE (closeTo (image.getPixelAt (0, 9), juce::Colours::white)) << "the beat at two";
}

TEST (TimeRuler, TheSnapItemShowsAndSwitchesTheFlag)
{
    AutomationLoop loop;
    loop.setLength (4.0);
    TimeRulerGUI ruler (loop);
    ruler.setSize (400, 10);
    // Read rather than assumed, so the test holds whichever way the flag starts.
    const bool first = loop.isSnapEnabled();

    {
        ScriptedMenus menus (TimeRulerGUI::snapItemId);
        ruler.mouseUp (mouseOn (ruler, { 50.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier));
        ASSERT_EQ (menus.shown, 1);
        ASSERT_EQ (menus.items.size(), 1u);
        EXPECT_EQ (menus.items[0].id, 1);
        EXPECT_EQ (menus.items[0].text, "snap");
        EXPECT_TRUE (menus.items[0].enabled);
        EXPECT_EQ (menus.items[0].ticked, first);
        EXPECT_EQ (loop.isSnapEnabled(), ! first);

        ruler.mouseUp (mouseOn (ruler, { 50.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier));
        EXPECT_EQ (menus.items[0].ticked, ! first);
        EXPECT_EQ (loop.isSnapEnabled(), first) << "twice restores it";

        ruler.mouseUp (mouseOn (ruler, { 50.0f, 5.0f }, juce::ModifierKeys::rightButtonModifier));
        ruler.mouseUp (mouseOn (ruler, { 50.0f, 5.0f }, juce::ModifierKeys::middleButtonModifier));
        EXPECT_EQ (menus.shown, 2) << "other buttons show nothing";
    }

    {
        // The scope above has ended, so its destructor cannot clear this new handler. Result 0 is
        // what JUCE reports for a menu closed without a choice, and it must leave the flag alone.
        ScriptedMenus dismissed (0);
        ruler.mouseUp (mouseOn (ruler, { 50.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier));
        EXPECT_EQ (dismissed.shown, 1);
        EXPECT_EQ (loop.isSnapEnabled(), first);
    }
}

TEST (TimeRuler, AGoneSequenceDrawsNothingAndShowsNoMenu)
{
    // Held by pointer so that it can be destroyed while the ruler still exists.
    auto loop = std::make_unique<AutomationLoop>();
    loop->setLength (4.0);
    TimeRulerGUI ruler (*loop);
    ruler.setSize (400, 10);
    loop.reset();

    EXPECT_EQ (ruler.getSequence(), nullptr);
    // Installed so that a menu opened by mistake would be counted instead of going unnoticed.
    ScriptedMenus menus (TimeRulerGUI::snapItemId);
    ruler.mouseUp (mouseOn (ruler, { 50.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (menus.shown, 0);

    const auto image = paintInto (400, 10, [&] (juce::Graphics& g) { ruler.paintEntireComponent (g, false); });
    EXPECT_TRUE (inkBounds (image).isEmpty());
}

TEST (TimeRuler, AChangeOfTheSequenceRepaintsTheRuler)
{
    AutomationLoop loop;
    loop.setLength (4.0);
    TimeRulerGUI ruler (loop);
    ruler.setSize (400, 10);
    const auto before = paintInto (400, 10, [&] (juce::Graphics& g) { ruler.paintEntireComponent (g, false); });

    loop.setLength (2.0);
    loop.sendChangeMessage();
    // Change messages are normally delivered later by the message loop; this delivers the pending
    // one at once, before the second painting.
    loop.dispatchPendingMessages();
    const auto after = paintInto (400, 10, [&] (juce::Graphics& g) { ruler.paintEntireComponent (g, false); });
    EXPECT_FALSE (sameImages (before, after)) << "the cached image was invalidated";
}

/** Snapped positions land on the ruler's quarter-beat ticks at every zoom. */
TEST (TimeRuler, SnappingHitsQuarterBeatsOnTheRulersQuarterTicks)
{
    AutomationLoop loop;
    loop.setLength (4.0);
    loop.setSnapEnabled (true);
    const float beats = 4.0f, seconds = 2.0f;

    for (const float width : { 400.0f, 800.0f, 1600.0f, 80000.0f })
    {
        const auto layout = TimeRulerGUI::layout (width, 10.0f, beats, seconds);
        const auto quarters = tickColumns (layout, 2);
        const std::set<int> quarterColumns (quarters.begin(), quarters.end());
        ASSERT_EQ (quarters.size(), 16u) << width;

        // Steps of a 97th of the width do not line up with the 16 quarters, so positions fall at
        // varied distances from the ticks.
        for (float x = 0.0f; x < width; x += width / 97.0f)
        {
            const double beat = x / width * beats;
            const double snapped = loop.snap (beat);
            EXPECT_EQ (snapped * 4.0, std::round (snapped * 4.0)) << "a whole number of quarters";
            // Half a quarter beat is the furthest a nearest-quarter snap can move a position; the
            // small extra allows for rounding.
            EXPECT_LE (std::abs (snapped - beat), 0.125 + 1.0e-9);

            // Turns the snapped beat into a quarter index, then a column. At 400 pixels, x 53.6 is
            // beat 0.536, snaps to 0.5, is quarter 2 and gives column 50.
            const int column = (int) ((float) (snapped * 4.0) * (width / (beats * 4.0f)));
            // Positions in the last half quarter snap to beat 4, the end of the ruler, where there
            // is no tick.
            if (snapped < beats)
            {
                EXPECT_EQ (quarterColumns.count (column), 1u) << width << " px, x " << x;
            }
        }
    }

    loop.setSnapEnabled (false);
    EXPECT_EQ (loop.snap (1.37), 1.37);
}

TEST (TimeRuler, InsideTheZoomedViewItsLabelsMoveWithTheBeats)
{
    PALLVENOR_NEEDS_DISPLAY();
    ZoomWindow w;

    for (int step = 0; step < 6; ++step)
    {
        auto& ruler = w.sheet.ruler;
        // Read again on each pass, because the wheel turn at the end of the pass can change the
        // width.
        const float width = (float) ruler.getWidth();
        EXPECT_EQ (ruler.getWidth(), w.sheet.getWidth());

        const auto layout = TimeRulerGUI::layout (width, 10.0f, 4.0f, 2.0f);
        EXPECT_EQ (labelTexts (layout), (std::vector<juce::String> { "0.0", "0.5", "1.0", "1.5" })) << width;
        // The third label belongs to beat 2: at a width of 400 it starts at 2 * 100 + 2 = 202, and
        // the 2-pixel gap does not scale with the zoom.
        EXPECT_EQ (layout.labels[2].area.getX(), (int) (2.0f * (width / 4.0f) + 2.0f));

        w.wheel (w.inZoomer (150.0f, 100.0f), 1.0f);
    }
}
