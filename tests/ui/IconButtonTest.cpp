#include "PaintChecks.h"
#include "ui/BevelOverlayComp.h"
#include "ui/IconButton.h"
#include "ui/SVGIcon.h"
#include "ui/TarvilLook.h"

#include <gtest/gtest.h>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
TarvilLook& look()
{
    return *TarvilLook::getInstance();
}

// The "empty" icon (a square frame) fitted into a 24-pixel button covers its outer 2 pixels and
// leaves the middle free; rows 10 to 13 lie between the bevel's gloss and shade bands.
const char* const frameIcon = "empty";
const juce::Point<int> iconCentre (1, 12);
const juce::Point<int> besideIcon (12, 12);

juce::Colour at (const juce::Image& image, juce::Point<int> p)
{
    return image.getPixelAt (p.x, p.y);
}
} // namespace

TEST (IconButtons, ColoursFollowTheToggleState)
{
    IconButton button (frameIcon);
    button.setSize (24, 24);

    EXPECT_EQ (button.getName(), frameIcon);
    EXPECT_EQ (button.getNormalColour(), look().textColour);
    EXPECT_EQ (button.getOverColour(), look().highlightGreyColour);
    EXPECT_EQ (button.getDownColour(), look().blackColour);
    EXPECT_TRUE (closeTo (at (paintedImage (button), iconCentre), look().textColour, 2));
    EXPECT_TRUE (closeTo (at (paintedImage (button), besideIcon), look().baseColour, 3));

    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (button.getNormalColour(), look().accentColour);
    EXPECT_EQ (button.getDownColour(), look().accentColour);
    EXPECT_TRUE (closeTo (at (paintedImage (button), iconCentre), look().accentColour, 2));

    button.setToggleState (false, juce::dontSendNotification);
    EXPECT_EQ (button.getNormalColour(), look().textColour);
    EXPECT_EQ (button.getDownColour(), look().accentColour);
    EXPECT_TRUE (closeTo (at (paintedImage (button), iconCentre), look().textColour, 2));
}

TEST (IconButtons, AClickTogglesAButtonThatTogglesAndTellsItsOwner)
{
    IconButton button (frameIcon);
    button.setSize (24, 24);
    button.setClickingTogglesState (true);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };

    // a triggered click shows the button held down until it has been painted once and a moment
    // has passed
    auto clickAndRelease = [&] (int expectedClicks)
    {
        button.triggerClick();
        EXPECT_TRUE (pumpUntil ([&] { return clicks == expectedClicks; }));
        paintedImage (button);
        EXPECT_TRUE (pumpUntil ([&] { return ! button.isDown(); }));
    };

    clickAndRelease (1);
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (closeTo (at (paintedImage (button), iconCentre), look().accentColour, 2));

    clickAndRelease (2);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_TRUE (closeTo (at (paintedImage (button), iconCentre), look().textColour, 2));
}

TEST (IconButtons, SetIconChangesTheShapeOnlyForANewName)
{
    IconButton button ("left");
    button.setSize (24, 24);
    const auto leftImage = paintedImage (button);

    button.setIcon ("left");
    EXPECT_TRUE (sameImages (paintedImage (button), leftImage));

    button.setIcon ("right");
    EXPECT_EQ (button.getIconName(), "right");
    EXPECT_FALSE (sameImages (paintedImage (button), leftImage));

    // an unknown icon leaves an empty box
    button.setIcon ("no such icon");
    EXPECT_TRUE (closeTo (at (paintedImage (button), iconCentre), look().baseColour, 3));
}

TEST (IconButtons, InactiveButtonsFadeVeilAndTakeNoClicks)
{
    juce::Component parent;
    parent.setSize (100, 100);
    parent.setVisible (true);
    IconButton button (frameIcon);
    parent.addAndMakeVisible (button);
    button.setBounds (10, 10, 24, 24);

    button.setActive (false);
    EXPECT_NEAR (button.getAlpha(), 0.3f, 0.01f);
    EXPECT_FALSE (button.isEnabled());
    EXPECT_EQ (parent.getComponentAt (20, 20), &parent);
    EXPECT_TRUE (closeTo (at (paintedImage (button), besideIcon),
                          over (look().baseColour, look().disabledVeilColour).withAlpha (0.3f), 3));

    button.setActive (true);
    EXPECT_FLOAT_EQ (button.getAlpha(), 1.0f);
    EXPECT_EQ (parent.getComponentAt (20, 20), &button);
    EXPECT_TRUE (closeTo (at (paintedImage (button), besideIcon), look().baseColour, 3));
}

TEST (IconButtons, NegativeConnectedEdgesMakeThemFlatAndMinusOneDimsThem)
{
    auto paintWith = [] (int edges)
    {
        IconButton button (frameIcon);
        button.setSize (24, 24);
        button.setConnectedEdges (edges);
        return paintedImage (button);
    };

    const auto bevelled = paintWith (0), flat = paintWith (-2), dimmed = paintWith (-1);

    // the bevel's gloss brightens the top rows; a flat button has none
    EXPECT_TRUE (closeTo (at (flat, { 12, 3 }), look().baseColour, 1));
    EXPECT_GT (at (bevelled, { 12, 3 }).getBrightness(), at (flat, { 12, 3 }).getBrightness());
    EXPECT_TRUE (closeTo (at (dimmed, iconCentre), look().textColour.withAlpha (0.3f), 3));
    EXPECT_TRUE (closeTo (at (dimmed, besideIcon), look().baseColour.withAlpha (0.3f), 3));
}

TEST (BevelOverlay, FramesWhatLiesBeneathAndLetsClicksThrough)
{
    juce::Component parent;
    parent.setSize (100, 40);
    parent.setVisible (true);

    struct Filled : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }
    } below;

    BevelOverlayComp overlay;
    parent.addAndMakeVisible (below);
    parent.addAndMakeVisible (overlay);
    below.setBounds (0, 0, 100, 40);
    overlay.setBounds (0, 0, 100, 40);

    EXPECT_EQ (parent.getComponentAt (50, 20), &below);

    const auto image = paintedImage (parent);
    const auto lighter = look().baseColour.withMultipliedBrightness (2.0f);
    const auto dark = look().baseColour.withMultipliedBrightness (0.5f);
    EXPECT_TRUE (closeTo (image.getPixelAt (50, 5), over (juce::Colours::white, lighter.withAlpha (0.2f * 0.45f))));
    EXPECT_TRUE (closeTo (image.getPixelAt (50, 35), over (juce::Colours::white, dark.withAlpha (0.2f * 0.55f))));
    EXPECT_TRUE (closeTo (image.getPixelAt (50, 20), juce::Colours::white, 0));
}
