#pragma once

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace pallvenor::test
{
/** Whether two painted colours agree within tolerance on every channel, alpha included. */
inline ::testing::AssertionResult closeTo (juce::Colour painted, juce::Colour expected, int tolerance = 3)
{
    const int d = juce::jmax (std::abs (painted.getRed() - expected.getRed()),
                              std::abs (painted.getGreen() - expected.getGreen()),
                              std::abs (painted.getBlue() - expected.getBlue()),
                              std::abs (painted.getAlpha() - expected.getAlpha()));

    if (d <= tolerance)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << painted.toDisplayString (true) << " is not "
                                         << expected.toDisplayString (true);
}

/** An image of w x h filled with background, then painted by draw. */
inline juce::Image paintInto (int w, int h, const std::function<void (juce::Graphics&)>& draw,
                              juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.fillAll (background);
    draw (g);
    return image;
}

/** colour laid over an opaque background at the colour's alpha. */
inline juce::Colour over (juce::Colour background, juce::Colour colour)
{
    return background.overlaidWith (colour);
}

/** The bounds of the pixels that differ from background. */
inline juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Colour background = juce::Colours::transparentBlack)
{
    int x0 = image.getWidth(), y0 = image.getHeight(), x1 = -1, y1 = -1;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getARGB() != background.getARGB())
            {
                x0 = juce::jmin (x0, x);
                y0 = juce::jmin (y0, y);
                x1 = juce::jmax (x1, x);
                y1 = juce::jmax (y1, y);
            }

    return x1 < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

inline bool sameImages (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

/** Whether the desktop has a display to put windows on (tests that need one skip without it). */
inline bool hasDisplay()
{
    return ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}

#define PALLVENOR_NEEDS_DISPLAY()                                                                          \
    if (! ::pallvenor::test::hasDisplay())                                                                 \
    GTEST_SKIP() << "needs a display: run under xvfb-run"

/** Mouse events sent through a window's peer, as the windowing system delivers them. */
struct PeerMouse
{
    explicit PeerMouse (juce::Component& window) : peer (*window.getPeer()) {}

    void send (juce::Point<float> at, juce::ModifierKeys mods)
    {
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                               juce::MouseInputSource::defaultPressure, 0.0f, nextTime());
    }

    void move (juce::Point<float> at) { send (at, {}); }
    void down (juce::Point<float> at, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        send (at, buttons);
    }
    void up (juce::Point<float> at) { send (at, {}); }
    void click (juce::Point<float> at)
    {
        down (at);
        up (at);
    }

    void wheel (juce::Point<float> at, float deltaY)
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        peer.handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at, nextTime(), details);
    }

    juce::int64 nextTime() { return time += 20; }

    juce::ComponentPeer& peer;
    juce::int64 time = juce::Time::currentTimeMillis();
};
} // namespace pallvenor::test
