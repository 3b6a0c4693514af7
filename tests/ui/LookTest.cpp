/*
 * Checks the look by calling its drawing methods on small images, or by painting a real component
 * that has it installed, and comparing single pixels with colours worked out from the palette.
 * Sample points lie away from text, outlines and bevels unless those are what is tested. Where
 * paintInto gets no backdrop the image starts out transparent, so a pixel's alpha tells whether
 * anything was drawn there. The look is one shared instance, which the tests read and never
 * change.
 */
#include "PaintChecks.h"
#include "ui/IconButton.h"
#include "ui/SVGIcon.h"
#include "ui/TarvilLook.h"

#include <gtest/gtest.h>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
// A test that changed a colour or a size here would change it for the tests that run after it.
TarvilLook& look()
{
    return *TarvilLook::getInstance();
}

/** Installs the look on a component for the test's length. */
struct Looked
{
    // Declare it after its component: the destructor still calls the component, which must not
    // have been destroyed first.
    explicit Looked (juce::Component& c) : component (c) { component.setLookAndFeel (&look()); }
    ~Looked() { component.setLookAndFeel (nullptr); }
    juce::Component& component;
};

// An opaque backdrop for translucent drawing, so the blended result can be worked out with over.
const juce::Colour white (0xffffffff);

// PropertyComponent leaves refresh abstract, so this is the least that can be created.
struct PropertyRow : juce::PropertyComponent
{
    PropertyRow() : juce::PropertyComponent ("gain") {}
    void refresh() override {}
};
} // namespace

TEST (Look, PaletteHoldsTheDerivedValuesOtherEditorsRead)
{
    struct Case { juce::Colour actual; juce::uint32 expected; };

    // Dark and light are the base at half and double brightness: 0x52 becomes 0x29 and 0xa4. Half
    // of 0x51 is 40.5, so a difference of 1 is allowed for rounding. The accent veil is the accent
    // at alpha 0x33, a fifth.
    for (const auto& c : { Case { look().disabledVeilColour, 0xbf292928 }, Case { look().highlightGreyColour, 0xffc0c0c0 },
                           Case { look().blackColour, 0xff000000 }, Case { look().darkColour, 0xff292928 },
                           Case { look().baseColour, 0xff525150 }, Case { look().lightColour, 0xffa4a2a0 },
                           Case { look().accentColour, 0xff6c96c4 }, Case { look().accentVeilColour, 0x336c96c4 },
                           Case { look().textColour, 0xffffffff }, Case { look().dimTextColour, 0xffbfbfbf } })
        EXPECT_TRUE (closeTo (c.actual, juce::Colour (c.expected), 1));

    EXPECT_EQ (look().rowHeight, 24);
    EXPECT_EQ (look().unitWidth, 30);
    EXPECT_EQ (look().gap, 6);

    // JUCE's own widgets look colours up by these ids, so this is how they come to match the
    // palette.
    EXPECT_EQ (look().findColour (juce::ListBox::textColourId), look().textColour);
    EXPECT_EQ (look().findColour (juce::ListBox::backgroundColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (look().findColour (juce::TextEditor::highlightColourId), look().accentColour);
    EXPECT_EQ (look().findColour (juce::PopupMenu::highlightedBackgroundColourId), look().accentColour);
    EXPECT_EQ (look().findColour (juce::PopupMenu::highlightedTextColourId), look().textColour);
    EXPECT_EQ (look().findColour (juce::PopupMenu::textColourId), look().textColour);
    EXPECT_EQ (look().findColour (juce::PopupMenu::headerTextColourId), look().textColour);

    // the arrow is a 15 x 15 triangle pointing down
    const auto arrow = look().arrowPath.getBounds();
    EXPECT_NEAR (arrow.getWidth(), 15.0f, 1.0f);
    EXPECT_NEAR (arrow.getHeight(), 15.0f, 1.0f);
    // Just under the middle of the top edge, where a triangle pointing down is wide.
    EXPECT_TRUE (look().arrowPath.contains (7.5f, 3.0f));
    EXPECT_FALSE (look().arrowPath.contains (7.5f, 14.9f) && look().arrowPath.contains (1.0f, 14.0f));
}

TEST (Look, ScaledFontIsFourFifthsOfTheHeightAtMostTwelve)
{
    struct Case { float height, expected; };

    // 15 is where the limit starts, as 0.8 * 15 = 12. A height of 0 or NaN gives the full 12,
    // while 0.05 would come to 0.04 and ends at 0.1, the smallest height of a JUCE font.
    for (const auto& c : { Case { 0.0f, 12.0f }, Case { 10.0f, 8.0f }, Case { 15.0f, 12.0f }, Case { 100.0f, 12.0f },
                           Case { 0.05f, 0.1f }, Case { std::nanf (""), 12.0f } })
        EXPECT_FLOAT_EQ (look().getScaledFont (c.height).getHeight(), c.expected) << c.height;

    EXPECT_FLOAT_EQ (look().getPopupMenuFont().getHeight(), 12.0f);
}

TEST (Look, RaisedBevelGlossesTheTopAndShadesTheBottomBandOfItsDepth)
{
    // With a depth of 10 the gloss covers rows 0 to 9 and the shade rows 30 to 39. The rows
    // between keep the backdrop.
    const auto raised = paintInto (60, 40, [] (juce::Graphics& g) { look().drawBevel (g, 0, 0, 60, 40, 10, 5); }, white);
    // The two bevel tones are the base colour at half and at double brightness.
    const auto dark = look().baseColour.withMultipliedBrightness (0.5f);
    const auto lighter = look().baseColour.withMultipliedBrightness (2.0f);

    // pixel centres: row 5 is 0.55 into the gloss, row 35 is 0.55 into the shade
    EXPECT_TRUE (closeTo (raised.getPixelAt (30, 5), over (white, lighter.withAlpha (0.2f * 0.45f))));
    // The gloss fades downwards from alpha 0.2 and the shade grows towards 0.2. The centre of row
    // 35 is 5.5 of 10 pixels into its band, hence 0.2 * 0.55, while row 5 has 0.45 of its gloss
    // left.
    EXPECT_TRUE (closeTo (raised.getPixelAt (30, 35), over (white, dark.withAlpha (0.2f * 0.55f))));
    EXPECT_TRUE (closeTo (raised.getPixelAt (30, 20), white, 0));

    // A negative depth puts a dark shade at the top and nothing at the bottom. It starts at alpha
    // 0.1, half the raised strength, and the centre of row 2 is 0.25 into it, which leaves 0.75.
    const auto sunken = paintInto (60, 40, [] (juce::Graphics& g) { look().drawBevel (g, 0, 0, 60, 40, -10, 5); }, white);
    EXPECT_TRUE (closeTo (sunken.getPixelAt (30, 2), over (white, dark.withAlpha (0.1f * 0.75f))));
    EXPECT_TRUE (closeTo (sunken.getPixelAt (30, 20), white, 0));
    EXPECT_TRUE (closeTo (sunken.getPixelAt (30, 35), white, 0));

    // the outline runs light to dark downwards when raised, the other way when sunken
    const auto topEdgeRaised = raised.getPixelAt (30, 0), bottomEdgeRaised = raised.getPixelAt (30, 39);
    // Only the order of brightness is compared below, as edge pixels blend the outline with the
    // backdrop. Column 30 is far from the rounded corners.
    const auto topEdgeSunken = sunken.getPixelAt (30, 0), bottomEdgeSunken = sunken.getPixelAt (30, 39);
    EXPECT_GT (topEdgeRaised.getBrightness(), bottomEdgeRaised.getBrightness());
    EXPECT_LT (topEdgeSunken.getBrightness(), bottomEdgeSunken.getBrightness());

    // a zero depth is the sunken outline with no shade
    const auto flat = paintInto (60, 40, [] (juce::Graphics& g) { look().drawBevel (g, 0, 0, 60, 40, 0, 5); }, white);
    EXPECT_TRUE (closeTo (flat.getPixelAt (30, 2), white, 0));
    EXPECT_LT (flat.getPixelAt (30, 0).getBrightness(), flat.getPixelAt (30, 39).getBrightness());
}

TEST (Look, BevelDepthIsLimitedToTheAreaHeight)
{
    // The area is 6 high, so depths of 10 and -10 must draw the same as 6 and -6.
    auto bevel = [] (float depth)
    { return paintInto (40, 6, [depth] (juce::Graphics& g) { look().drawBevel (g, 0, 0, 40, 6, depth, 5); }, white); };

    EXPECT_TRUE (sameImages (bevel (10.0f), bevel (6.0f)));
    EXPECT_TRUE (sameImages (bevel (-10.0f), bevel (-6.0f)));
    // Shows that depth does change the picture, without which the two matches above would prove
    // nothing.
    EXPECT_FALSE (sameImages (bevel (10.0f), bevel (3.0f)));
}

TEST (Look, NegativeCornerMeansFiveAndZeroIsSquare)
{
    // The corner pixel tells the shapes apart: a radius of 5 leaves it transparent, a square box
    // fills it.
    auto box = [] (float corner)
    {
        return paintInto (30, 30, [corner] (juce::Graphics& g)
                          { TarvilLook::fillRoundedBox (g, 0, 0, 30, 30, look().accentColour, corner); });
    };

    EXPECT_EQ (box (-1.0f).getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_TRUE (sameImages (box (-1.0f), box (5.0f)));
    EXPECT_TRUE (closeTo (box (0.0f).getPixelAt (0, 0), look().accentColour, 0));
    EXPECT_TRUE (closeTo (box (-1.0f).getPixelAt (15, 15), look().accentColour, 0));

    // drawBevel has to read its corner argument the same way as fillRoundedBox.
    auto bevel = [] (float corner)
    { return paintInto (30, 30, [corner] (juce::Graphics& g) { look().drawBevel (g, 0, 0, 30, 30, 10, corner); }); };
    EXPECT_TRUE (sameImages (bevel (-1.0f), bevel (5.0f)));
    EXPECT_EQ (bevel (5.0f).getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_GT (bevel (0.0f).getPixelAt (0, 0).getAlpha(), 0);
}

TEST (Look, AreaTextTurnsInTallNarrowAreasAndStaysInside)
{
    // Returns the bounds of the drawn pixels, whose longer side shows which way the text runs.
    auto ink = [] (int w, int h)
    {
        return inkBounds (paintInto (w, h, [w, h] (juce::Graphics& g) {
            look().drawAreaText (g, "Frequency band", { 0.0f, 0.0f, (float) w, (float) h }, juce::Justification::centred,
                                 0.0f, -1.0f);
        }));
    };

    // The same text in the same area, once on end. Empty bounds would make the comparisons below
    // meaningless, so those checks stop the test.
    const auto tall = ink (20, 100), wide = ink (100, 20);
    ASSERT_FALSE (tall.isEmpty());
    ASSERT_FALSE (wide.isEmpty());
    EXPECT_GT (tall.getHeight(), tall.getWidth());
    EXPECT_GT (wide.getWidth(), wide.getHeight());

    // the text is white and keeps 2 pixels off every edge
    EXPECT_TRUE (juce::Rectangle<int> (1, 1, 98, 18).contains (wide));
    const auto image = paintInto (100, 20, [] (juce::Graphics& g) {
        look().drawAreaText (g, "MMMM", { 0, 0, 100, 20 }, juce::Justification::centred, 0.0f, -1.0f);
    });
    int inked = 0;
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 20; ++y)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                // Smoothed edge pixels have the text's colour at a lower alpha, so alpha is set to
                // full before comparing.
                EXPECT_TRUE (closeTo (image.getPixelAt (x, y).withAlpha (1.0f), look().textColour, 2));
                ++inked;
            }
    // Makes sure the loop compared something: with no text drawn it would pass without a single
    // check.
    EXPECT_GT (inked, 20);

    // an area under a row high still shows one line of text
    EXPECT_FALSE (ink (100, 10).isEmpty());
}

TEST (Look, LayoutAnswers)
{
    juce::ScrollBar bar (true);
    EXPECT_EQ (look().getDefaultScrollbarWidth(), 24);
    EXPECT_EQ (look().getScrollbarButtonSize (bar), 24);
    EXPECT_EQ (look().getTabButtonOverlap (30), 0);
    EXPECT_EQ (look().getTabButtonSpaceAroundImage(), 0);

    PropertyRow row;
    // The content takes the right third, rounded down: a width of 301 gives 100 pixels from x 201.
    // At width 2 the third is 0, so the content is empty and starts at the right edge.
    for (int width : { 300, 301, 30, 2 })
    {
        row.setSize (width, 24);
        EXPECT_EQ (look().getPropertyComponentContentPosition (row), juce::Rectangle<int> (width - width / 3, 0, width / 3, 24));
    }
}

TEST (Look, ScrollBarTrackThumbAndButtons)
{
    juce::ScrollBar bar (true);
    // The thumb starts at 50 and is 60 long, so y 80 is its middle and y 150 is bare track.
    const auto image = paintInto (24, 200, [&] (juce::Graphics& g) {
        look().drawScrollbar (g, bar, 0, 0, 24, 200, true, 50, 60, false, false);
    });

    EXPECT_TRUE (closeTo (image.getPixelAt (12, 150), look().baseColour.darker (0.4f)));
    EXPECT_TRUE (closeTo (image.getPixelAt (12, 80), look().baseColour, 6));

    // up and down arrows are drawn, left and right ones are not: only the bevel remains
    auto button = [&] (int direction, bool over)
    {
        // JUCE numbers the directions 0 up, 1 right, 2 down and 3 left, so the even ones belong to
        // a vertical bar. Inside this lambda over is the hover flag, not the blending helper.
        return paintInto (24, 24, [&] (juce::Graphics& g) {
            look().drawScrollbarButton (g, bar, 24, 24, direction, direction % 2 == 0, over, false);
        });
    };
    const auto bevelOnly = paintInto (24, 24, [] (juce::Graphics& g) { look().drawBevel (g, 0, 0, 24, 24, 10, 5); });

    // Tested with hover on, when an arrow would be filled and could not be missed.
    EXPECT_TRUE (sameImages (button (1, true), bevelOnly));
    EXPECT_TRUE (sameImages (button (3, true), bevelOnly));
    EXPECT_TRUE (closeTo (button (0, true).getPixelAt (12, 12), look().textColour, 2));
    EXPECT_TRUE (closeTo (button (2, true).getPixelAt (12, 12), look().textColour, 2));
    // not hovered: only the outline, the middle of the arrow stays clear
    EXPECT_EQ (button (0, false).getPixelAt (12, 12).getAlpha(), 0);
}

TEST (Look, TextButtonsFillInThePaletteAndVeilWhenDisabled)
{
    juce::TextButton button ("go");
    Looked installed (button);
    button.setSize (80, 30);

    // x 70 is to the right of the short centred text and y 15 is midway between the bevel's bands.
    EXPECT_TRUE (closeTo (paintedImage (button).getPixelAt (70, 15), look().baseColour, 6));

    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (closeTo (paintedImage (button).getPixelAt (70, 15), look().accentColour, 6));

    // a connected edge gets its separator line in the light grey
    button.setToggleState (false, juce::dontSendNotification);
    // (the line straddles the last two rows, the bevel's outline darkens the last one)
    const auto unconnected = paintedImage (button).getPixelAt (40, 28);
    // The same pixel is read before and after, so the gain in brightness can only come from the
    // connected edge.
    button.setConnectedEdges (juce::Button::ConnectedOnBottom);
    const auto connected = paintedImage (button).getPixelAt (40, 28);
    EXPECT_GT (connected.getBrightness(), unconnected.getBrightness() + 0.1f);

    // The separator goes first, so that the veil is the only thing added to the plain button.
    button.setConnectedEdges (0);
    button.setEnabled (false);
    // The veil is translucent and is blended over the normal fill: red 0x52 under 0x29 at alpha
    // 0xbf comes to about 0x33.
    EXPECT_TRUE (closeTo (paintedImage (button).getPixelAt (70, 15), over (look().baseColour, look().disabledVeilColour), 6));
}

TEST (Look, ToggleButtonsAndTickBoxesShowTheCheckedIcon)
{
    juce::ToggleButton toggle ("on");
    Looked installed (toggle);
    toggle.setSize (80, 30);
    toggle.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (closeTo (paintedImage (toggle).getPixelAt (70, 15), look().accentColour, 6));

    // the tick box draws the sheet's icons fitted into the box moved 5 to the left
    auto tick = [&] (bool ticked)
    {
        return paintInto (40, 40, [&] (juce::Graphics& g) {
            // The box is passed at x 15, while the expected icon is fitted at x 10.
            look().drawTickBox (g, toggle, 15, 10, 20, 20, ticked, true, false, false);
        });
    };
    const auto emptyIcon = SVGIcon::getInstance()->getIconPath ("empty");
    const auto checkedIcon = SVGIcon::getInstance()->getIconPath ("checked");
    // Two missing icons would both paint nothing and match, so the test stops if either path is
    // empty.
    ASSERT_FALSE (emptyIcon.isEmpty());
    ASSERT_FALSE (checkedIcon.isEmpty());

    // Draws the icon without the look's help, keeping its proportions, to give drawTickBox
    // something independent to match.
    const auto expected = [] (const juce::Path& icon)
    {
        return paintInto (40, 40, [&] (juce::Graphics& g) {
            g.setColour (look().textColour);
            g.fillPath (icon, icon.getTransformToScaleToFit (10, 10, 20, 20, true));
        });
    };
    EXPECT_TRUE (sameImages (tick (false), expected (emptyIcon)));
    EXPECT_TRUE (sameImages (tick (true), expected (checkedIcon)));
    // Rules out that both names lead to the same icon.
    EXPECT_FALSE (sameImages (tick (true), tick (false)));
}

TEST (Look, ComboBoxDrawsTheArrowInItsButtonAndVeilsWhenDisabled)
{
    juce::ComboBox box;
    box.setSize (120, 24);

    // The button's area is x 96 to 119, so the arrow is centred on x 108.
    auto paint = [&] (bool down)
    {
        return paintInto (120, 24, [&] (juce::Graphics& g) {
            look().drawComboBox (g, 120, 24, down, 96, 0, 24, 24, box);
        });
    };

    // the arrow's wide top is at the top of its fitted square, its point at the bottom
    EXPECT_TRUE (closeTo (paint (false).getPixelAt (108, 11), look().textColour, 3));
    EXPECT_TRUE (closeTo (paint (true).getPixelAt (108, 11), look().blackColour, 3));
    EXPECT_EQ (paint (false).getPixelAt (100, 21).getAlpha() < 128, true); // beside the arrow's point
    // Nothing is painted in the body of an enabled box, so once it is disabled this same pixel
    // holds the veil alone.
    EXPECT_EQ (paint (false).getPixelAt (40, 12).getAlpha(), 0);

    box.setEnabled (false);
    EXPECT_TRUE (closeTo (paint (false).getPixelAt (40, 12), look().disabledVeilColour, 2));
}

TEST (Look, LabelsFrameWhenOutlinedAndVeilWhenDisabled)
{
    juce::Label label ("l", "text");
    Looked installed (label);
    label.setSize (100, 24);

    EXPECT_FALSE (inkBounds (paintedImage (label)).isEmpty()); // the text
    // The middle of the top row, above the text, where only a frame can leave a mark.
    EXPECT_EQ (paintedImage (label).getPixelAt (50, 0).getAlpha(), 0);          // no frame

    label.setColour (juce::Label::outlineColourId, juce::Colours::red);
    EXPECT_GT (paintedImage (label).getPixelAt (50, 0).getAlpha(), 0);

    // Being editable by double click takes the frame away even though the red outline colour is
    // still set.
    label.setEditable (false, true);
    EXPECT_EQ (paintedImage (label).getPixelAt (50, 0).getAlpha(), 0);

    // Without text, the centre pixel holds nothing but the veil.
    label.setText ({}, juce::dontSendNotification);
    label.setEnabled (false);
    EXPECT_TRUE (closeTo (paintedImage (label).getPixelAt (50, 12), look().disabledVeilColour, 2));
}

TEST (Look, RotarySliderFillsRedByDistanceFromItsReference)
{
    juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    // The interval of 1 makes the slider round what it is given: 37.5 is held as 38 and 68.75 as
    // 69.
    knob.setRange (0.0, 100.0, 1.0);
    knob.setSize (40, 40);

    // Despite its name this returns the whole colour of one pixel in the lower left, of which
    // alpha is the part that varies.
    auto alphaAt = [&] (double value)
    {
        knob.setValue (value, juce::dontSendNotification);
        const auto image = paintInto (40, 40, [&] (juce::Graphics& g) {
            look().drawRotarySlider (g, 0, 0, 40, 40, 0.0f, 0.0f, 1.0f, knob);
        });
        return image.getPixelAt (5, 30);
    };

    EXPECT_TRUE (closeTo (alphaAt (0.0), juce::Colours::transparentBlack, 0));
    // The numbers fit a fill that is complete at three quarters of the longest distance from the
    // reference. From 0 that is 75, so 37.5 is half way and 90 is past the end, where alpha stays
    // at 1.
    EXPECT_TRUE (closeTo (alphaAt (37.5), juce::Colours::red.withAlpha (0.5f), 2));
    EXPECT_TRUE (closeTo (alphaAt (90.0), juce::Colours::red, 1));

    // with a double-click value the fill measures from there
    knob.setDoubleClickReturnValue (true, 50.0);
    EXPECT_DOUBLE_EQ (TarvilLook::getRotaryReference (knob), 50.0);
    EXPECT_TRUE (closeTo (alphaAt (50.0), juce::Colours::transparentBlack, 0));
    // From 50 the longest distance is 50 and three quarters of it 37.5, so a distance of 18.75 is
    // again half.
    EXPECT_TRUE (closeTo (alphaAt (68.75), juce::Colours::red.withAlpha (0.5f), 2));

    // The value is still 50, the reference itself, so no red lies under the veil.
    knob.setEnabled (false);
    EXPECT_TRUE (closeTo (alphaAt (50.0), look().disabledVeilColour, 2));
}

TEST (Look, RotarySliderShowsItsValueWhileHoveredElseItsName)
{
    juce::Slider knob ("drive");
    struct Case { double interval, value; bool over; const char* text; };

    // Intervals that are whole, or within a few thousandths of it, show no decimals, and neither
    // does 0. Others show two, even where one would do, as in "42.50". With 2.004 the slider holds
    // 21 steps, 42.084, which still reads "42".
    for (const auto& c : { Case { 1.0, 42.0, true, "42" }, Case { 0.0, 42.25, true, "42" },
                           Case { 0.01, 3.14159, true, "3.14" }, Case { 2.004, 42.0, true, "42" },
                           Case { 0.5, 42.5, true, "42.50" }, Case { 1.0, 42.0, false, "drive" } })
    {
        // The range comes first, because setValue rounds to the interval in force at that moment.
        knob.setRange (0.0, 100.0, c.interval);
        knob.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (TarvilLook::getRotaryText (knob, c.over), c.text) << c.interval << " " << c.value;
    }
}

TEST (Look, MenusAndMenuBarsFillInThePalette)
{
    const auto menu = paintInto (100, 60, [] (juce::Graphics& g) { look().drawPopupMenuBackground (g, 100, 60); });
    EXPECT_TRUE (closeTo (menu.getPixelAt (50, 30), look().baseColour, 0));
    // The menu has the gloss of a raised bevel of depth 10: the centre of row 3 is 0.35 into it,
    // which leaves 0.65 of alpha 0.2.
    EXPECT_TRUE (closeTo (menu.getPixelAt (50, 3), over (look().baseColour, look().baseColour.withMultipliedBrightness (2.0f).withAlpha (0.2f * 0.65f)), 3));

    juce::MenuBarComponent bar;
    // Drawn without text, so that the centre pixel shows the plain fill.
    const auto idle = paintInto (60, 20, [&] (juce::Graphics& g) {
        look().drawMenuBarItem (g, 60, 20, 0, "", false, false, false, bar);
    });
    const auto hovered = paintInto (60, 20, [&] (juce::Graphics& g) {
        look().drawMenuBarItem (g, 60, 20, 0, "File", true, false, false, bar);
    });
    EXPECT_TRUE (closeTo (idle.getPixelAt (30, 10), look().baseColour, 0));
    EXPECT_TRUE (closeTo (hovered.getPixelAt (5, 10), juce::Colours::red, 0));

    // the item text and its outline show against the red fill
    EXPECT_TRUE (closeTo (hovered.getPixelAt (0, 10), look().textColour, 0));
    // The area searched keeps clear of the outline, so a pixel in it that is not pure red must
    // come from the text.
    bool textSeen = false;
    for (int x = 10; x < 50; ++x)
        for (int y = 3; y < 17; ++y)
            textSeen = textSeen || hovered.getPixelAt (x, y) != juce::Colours::red;
    EXPECT_TRUE (textSeen);
}

TEST (Look, TooltipsKeepTheFrameworkLook)
{
    // the look leaves tooltips as the framework draws them: its colours, fitted into the window
    juce::TooltipWindow tips (nullptr, 0);
    // With the look installed, findColour on the window gives the colour that the look itself
    // holds for tooltips.
    Looked installed (tips);
    const auto image = paintInto (120, 30, [&] (juce::Graphics& g) { look().drawTooltip (g, "tip", 120, 30); });
    EXPECT_TRUE (closeTo (image.getPixelAt (60, 2), tips.findColour (juce::TooltipWindow::backgroundColourId), 2));
}

TEST (Look, WindowsTabsPropertiesAndResizers)
{
    // The last argument keeps the window off the desktop, so the test needs no display for it.
    juce::DocumentWindow window ("Pallvenor", juce::Colours::black, juce::DocumentWindow::allButtons, false);
    const auto title = paintInto (200, 24, [&] (juce::Graphics& g) {
        look().drawDocumentWindowTitleBar (window, g, 200, 24, 0, 200, nullptr, false);
    });
    EXPECT_TRUE (closeTo (title.getPixelAt (5, 12), look().baseColour, 0));

    const auto background = paintInto (20, 20, [&] (juce::Graphics& g) {
        look().fillResizableWindowBackground (g, 20, 20, {}, window);
    });
    EXPECT_TRUE (closeTo (background.getPixelAt (10, 10), look().darkColour, 0));

    // The look returns a new button that belongs to the caller, hence the unique_ptr.
    std::unique_ptr<juce::Button> close (look().createDocumentWindowButton (juce::DocumentWindow::closeButton));
    std::unique_ptr<juce::Button> minimise (look().createDocumentWindowButton (juce::DocumentWindow::minimiseButton));
    std::unique_ptr<juce::Button> maximise (look().createDocumentWindowButton (juce::DocumentWindow::maximiseButton));
    // Stops the test here, as the next line uses the cast pointer.
    ASSERT_NE (dynamic_cast<IconButton*> (close.get()), nullptr);
    EXPECT_EQ (dynamic_cast<IconButton*> (close.get())->getIconName(), "close");
    EXPECT_EQ (minimise->getButtonText(), "-");
    EXPECT_EQ (minimise->getTooltip(), "minimize");
    EXPECT_EQ (maximise->getButtonText(), "O");
    EXPECT_EQ (maximise->getTooltip(), "maximize");

    juce::TabbedButtonBar tabs (juce::TabbedButtonBar::TabsAtTop);
    tabs.addTab ("one", juce::Colours::grey, -1);
    tabs.addTab ("two", juce::Colours::grey, -1);
    tabs.setCurrentTabIndex (0);
    // The tab buttons belong to the bar. They are sized by hand because the bar itself never gets
    // a size.
    auto* front = tabs.getTabButton (0);
    auto* back = tabs.getTabButton (1);
    front->setSize (60, 24);
    back->setSize (60, 24);
    const auto frontImage = paintInto (60, 24, [&] (juce::Graphics& g) { look().drawTabButton (*front, g, false, false); });
    const auto backImage = paintInto (60, 24, [&] (juce::Graphics& g) { look().drawTabButton (*back, g, false, false); });
    EXPECT_TRUE (closeTo (frontImage.getPixelAt (3, 12), look().accentColour, 0));
    EXPECT_TRUE (closeTo (backImage.getPixelAt (3, 12), look().baseColour, 0));

    const auto header = paintInto (100, 20, [] (juce::Graphics& g) { look().drawPropertyPanelSectionHeader (g, "eq", true, 100, 20); });
    EXPECT_GT (header.getPixelAt (50, 19).getAlpha(), 0); // the line along the bottom edge

    PropertyRow property;
    // The look leaves this background empty, so not one pixel may be touched.
    const auto nothing = paintInto (100, 20, [&] (juce::Graphics& g) { look().drawPropertyComponentBackground (g, 100, 20, property); });
    EXPECT_TRUE (inkBounds (nothing).isEmpty());

    // Returns the middle pixel of a vertical bar for the given mouse state.
    auto resizer = [] (bool overBar, bool dragging)
    {
        return paintInto (8, 100, [=] (juce::Graphics& g) {
            look().drawStretchableLayoutResizerBar (g, 8, 100, true, overBar, dragging);
        }).getPixelAt (4, 50);
    };
    EXPECT_TRUE (closeTo (resizer (false, false), look().baseColour, 0));
    // The veil is translucent and the image stores colours multiplied by alpha, so reading it back
    // can be slightly off.
    EXPECT_TRUE (closeTo (resizer (true, false), look().accentVeilColour, 2));
    // Dragging wins over hovering when both are set.
    EXPECT_TRUE (closeTo (resizer (true, true), look().accentColour, 0));
}

TEST (Look, TextEditorsAndAlertsSinkIntoTheirBackground)
{
    juce::TextEditor editor;
    editor.setSize (100, 30);
    const auto plain = paintInto (100, 30, [&] (juce::Graphics& g) { look().fillTextEditorBackground (g, 100, 30, editor); });
    EXPECT_TRUE (closeTo (plain.getPixelAt (50, 25), look().baseColour, 0));
    // The rounded corner leaves the first pixel almost clear.
    EXPECT_LT (plain.getPixelAt (0, 0).getAlpha(), 40);

    // An opaque JUCE component has to cover all of its area, and in that state the dark colour is
    // used for the fill.
    editor.setOpaque (true);
    const auto opaque = paintInto (100, 30, [&] (juce::Graphics& g) { look().fillTextEditorBackground (g, 100, 30, editor); });
    EXPECT_TRUE (closeTo (opaque.getPixelAt (50, 25), look().darkColour, 0));
    // The shade of a sunken bevel over the dark fill: row 3 is 0.35 into it, leaving 0.65 of alpha
    // 0.1.
    EXPECT_TRUE (closeTo (opaque.getPixelAt (50, 3), over (look().darkColour, look().baseColour.withMultipliedBrightness (0.5f).withAlpha (0.1f * 0.65f)), 2));
}
