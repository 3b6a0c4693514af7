#include "PaintChecks.h"
#include "ui/SVGIcon.h"
#include "ui/TarvilLook.h"

#include <gtest/gtest.h>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
// Two layers; the second repeats a name and has one of its own, neither of which may be found.
const char* const fixtureSheet = R"(<?xml version="1.0"?>
<svg xmlns="http://www.w3.org/2000/svg">
  <defs><path id="defined" d="M0 0 L1 0 L1 1 Z"/></defs>
  <g id="icons">
    <path id="checked" d="M0 0 L10 0 L10 10 L0 10 Z"/>
    <path id="wide" d="M0 0 L40 0 L40 10 L0 10 Z"/>
    <path id="nodata"/>
  </g>
  <g id="other">
    <path id="checked" d="M0 0 L99 0 L99 99 Z"/>
    <path id="secondLayer" d="M0 0 L5 0 L5 5 Z"/>
  </g>
</svg>)";
} // namespace

TEST (Icons, NamesAreExactAndOnlyTheFirstLayerCounts)
{
    SVGSprites sprites (fixtureSheet);

    EXPECT_TRUE (sprites.loadIcon ("checked"));
    EXPECT_TRUE (sprites.loadIcon ("checked"));
    EXPECT_EQ (sprites.getIconPath ("checked").getBounds(), juce::Rectangle<float> (0, 0, 10, 10));
    EXPECT_TRUE (sprites.getIconPath ("Checked").isEmpty());
    EXPECT_FALSE (sprites.loadIcon ("secondLayer"));
    EXPECT_FALSE (sprites.loadIcon ("defined"));

    // a missing name stays missing, however often asked
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (sprites.loadIcon ("missing"));

    // an icon without data exists but draws nothing
    EXPECT_TRUE (sprites.loadIcon ("nodata"));
    EXPECT_TRUE (sprites.getIconPath ("nodata").isEmpty());
}

TEST (Icons, SheetsThatDoNotParseGiveNoIconsAndNoCrash)
{
    for (const char* text : { "", "not xml at all", "<svg><g><path id=\"x\" d=\"M0 0 L1 1\"", "<svg/>",
                              "<svg><path id=\"x\" d=\"M0 0 L1 0 L1 1 Z\"/></svg>",
                              "<svg><g><path id=\"x\" d=\"M0 0 Q nan inf 1e308 Z\"/></g></svg>" })
    {
        SVGSprites sprites (text);
        EXPECT_FALSE (sprites.getIconPath ("y").getBounds().getWidth() > 0.0f) << text;
        auto drawable = sprites.createIconDrawable ("x", 20, juce::Colours::white);
        ASSERT_NE (drawable, nullptr);
        paintInto (20, 20, [&] (juce::Graphics& g) { drawable->draw (g, 1.0f); });
    }

    SVGSprites none;
    EXPECT_FALSE (none.loadIcon ("checked"));
}

TEST (Icons, DrawablesFitTheirSquareCentredAndKeepProportions)
{
    SVGSprites sprites (fixtureSheet);

    EXPECT_EQ (sprites.createIconDrawable ("", 24, juce::Colours::white), nullptr);

    auto unknown = sprites.createIconDrawable ("unknown", 24, juce::Colours::white);
    ASSERT_NE (unknown, nullptr);
    EXPECT_TRUE (inkBounds (paintInto (24, 24, [&] (juce::Graphics& g) { unknown->draw (g, 1.0f); })).isEmpty());

    // 40 x 10 fitted into 20 x 20: 20 x 5, centred vertically
    auto wide = sprites.createIconDrawable ("wide", 20, juce::Colours::orange);
    ASSERT_NE (wide, nullptr);
    auto* path = dynamic_cast<juce::DrawablePath*> (wide.get());
    ASSERT_NE (path, nullptr);
    const auto bounds = path->getPath().getBounds();
    EXPECT_NEAR (bounds.getX(), 0.0f, 0.01f);
    EXPECT_NEAR (bounds.getWidth(), 20.0f, 0.01f);
    EXPECT_NEAR (bounds.getHeight(), 5.0f, 0.01f);
    EXPECT_NEAR (bounds.getCentreY(), 10.0f, 0.01f);
    EXPECT_EQ (path->getFill().colour, juce::Colours::orange);
}

TEST (Icons, EveryNameTheProgramUsesHasAPicture)
{
    // the sheet's own list, then names other parts of the program ask for
    const char* const names[] = {
        "gear", "leftComic", "envelope", "lfo", "note", "phase", "volume", "pan", "clock", "rightComic", "midi", "play",
        "star", "x", "disk", "left", "right", "save", "load", "power", "key", "globe", "close", "clef", "bassClef",
        "semiChecked", "checked", "map", "voice", "delete", "loop", "pingpong", "shot", "empty", "link", "fx", "eq", "bp",
        "hp", "hs", "pk", "q", "eqGain", "eqFreq", "lp", "ls", "solo", "random", "zero", "wave", "wav", "mp3", "flac",
        "pad", "freeze", "user", "nt", "add", "tagAFile", "midiSelect", "midiChannel", "starFilter", "jack", "preview",
        "mixer", "ratio", "threshold", "knee", "aiff", "clear", "pads", "ear", "listen", "tag", "file", "hz", "svf",
        "stereo", "sends", "forward", "reverse", "xfade", "range", "release", "attack", "knee2", "5050", "mac", "win",
        "au", "vst", "vst3", "rtas", "x32", "x64", "aax", "clear2", "tempo", "g_", "autoMakeup", "gauge", "salt",
        "scissors", "percentage", "phaseFlip", "path5", "scale", "skin", "sidechain", "ms", "rev", "layerOld",
        "c_right", "c_left", "c_mid", "c_side", "c_all", "layer", "duplicate", "mirrorY", "mirrorX", "eqlist",
        "minphase", "linphase", "gainRange", "offset", "smooth", "bitcrush", "hs-gain", "ls-gain", "hs-freq", "ls-freq",
        "gainRange-0-2", "nt-freq", "hp-freq", "lp-freq", "makeup", "bp-freq", "pk-freq", "pk-gain", "swap", "lock",
        "refresh", "snapshot", "bottom", "top", "vinyl", "dry", "gainQ", "boostRatio", "automation", "keyboard",
        "envelopefollower", "pallvenor", "transient", "wet2", "wet", "A", "B", "lr", "x2", "splitChain", "subChain",
        "mute", "center_h", "minimized", "eye", "references", "eqgraph", "fps", "stacks", "bypassSaturation",
        "powerCurve", "graph", "viewCurve", "saturation", "saturationGain", "bypass", "saturationBypass",
        "bypassCurve", "thresholdBypass", "dynamics", "dynamicsBypass", "clef2", "help", "ceiling", "ogg",
        "veloToAttack", "gate",
        "logo", "inputSaturation", "outputSaturation"
    };
    static_assert (sizeof (names) / sizeof (names[0]) == 189 + 3);

    auto& icons = *SVGIcon::getInstance();

    for (const char* name : names)
    {
        EXPECT_TRUE (icons.loadIcon (name)) << name;
        const auto bounds = icons.getIconPath (name).getBounds();
        EXPECT_GT (bounds.getWidth() * bounds.getHeight(), 0.0f) << name;
    }

    EXPECT_FALSE (icons.loadIcon ("Checked"));
}

TEST (Icons, IconComponentFillsTheCentredSquareInTheTextColour)
{
    SVGComp comp ("checked");
    comp.setSize (40, 20);
    const auto image = paintedImage (comp);
    const auto ink = inkBounds (image);

    ASSERT_FALSE (ink.isEmpty());
    EXPECT_TRUE (juce::Rectangle<int> (10, 0, 20, 20).contains (ink)) << ink.toString();
    EXPECT_GE (ink.getWidth(), 18);

    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 20; ++y)
        {
            if (image.getPixelAt (x, y).getAlpha() == 255)
            {
                EXPECT_TRUE (closeTo (image.getPixelAt (x, y), TarvilLook::getInstance()->textColour, 0));
            }
        }

    SVGComp unknown ("no such icon");
    unknown.setSize (40, 20);
    EXPECT_TRUE (inkBounds (paintedImage (unknown)).isEmpty());
}
