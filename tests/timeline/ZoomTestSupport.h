#pragma once

#include "modulation/AutomationLoop.h"
#include "timeline/TimeRulerGUI.h"
#include "timeline/ZoomerViewPort.h"
#include "ui/PaintChecks.h"
#include "ui/TarvilLook.h"

#include <gtest/gtest.h>

#include <memory>

namespace pallvenor::test
{
/** A time-line editor's content: a child that fills it and a 10-pixel ruler along its bottom. */
struct Sheet : juce::Component
{
    explicit Sheet (Sequence& sequence) : ruler (sequence)
    {
        addAndMakeVisible (child);
        addAndMakeVisible (ruler);
    }

    void resized() override
    {
        child.setBounds (getLocalBounds().withTrimmedBottom (10));
        ruler.setBounds (0, getHeight() - 10, getWidth(), 10);
    }

    juce::Component child;
    TimeRulerGUI ruler;
};

/** A window holding a view port that shows a sheet zoomable 200 times across and not at all
    down, as the envelope editor sets it up; events go through the window's peer. */
struct ZoomWindow
{
    static constexpr int width = 400, navigatorHeight = 24, zoomerHeight = 200;

    explicit ZoomWindow (int w = width, int zoomerH = zoomerHeight)
    {
        loop.setLength (4.0);
        view.setLookAndFeel (TarvilLook::getInstance());
        zoomed.setMaxZoomX (200.0f);
        zoomed.setMaxZoomY (1.0f);
        view.setZoomed (&zoomed);
        window.addAndMakeVisible (view);
        window.setBounds (100, 100, w, navigatorHeight + zoomerH);
        view.setBounds (window.getLocalBounds());
        window.addToDesktop (0);
        window.setVisible (true);
        pumpMessages (50);
        mouse = std::make_unique<PeerMouse> (window);
    }

    ~ZoomWindow()
    {
        mouse.reset();
        window.removeFromDesktop();
        view.setLookAndFeel (nullptr);
    }

    Zoomer& zoomer() { return view.getZoomer(); }
    ZoomerNavigator& navigator() { return view.getNavigator(); }
    ZoomerNavigatorRect& rect() { return view.getNavigator().getRect(); }

    /** Window coordinates of a point given in the Zoomer's coordinates. */
    juce::Point<float> inZoomer (float x, float y) const { return { x, y + (float) navigatorHeight }; }
    juce::Point<float> inNavigator (float x, float y) const { return { x, y }; }

    void setKeys (juce::ModifierKeys keys)
    {
        juce::ModifierKeys::currentModifiers = keys;
        mouse->peer.handleModifierKeysChange();
    }

    void wheel (juce::Point<float> at, float deltaY, juce::ModifierKeys keys = {})
    {
        setKeys (keys);
        mouse->move (at);
        mouse->wheel (at, deltaY);
        setKeys ({});
    }

    /** Press at from with the buttons (and keys) held, move in steps to to, release there. */
    void drag (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys buttons,
               juce::ModifierKeys keys = {}, int steps = 8, bool release = true)
    {
        setKeys (keys);
        const auto held = buttons.withFlags (keys.getRawFlags());
        mouse->send (from, keys);
        mouse->send (from, held);

        for (int i = 1; i <= steps; ++i)
            mouse->send (from + (to - from) * ((float) i / (float) steps), held);

        if (release)
            up (to);
    }

    void up (juce::Point<float> at)
    {
        mouse->send (at, juce::ModifierKeys::currentModifiers.withoutMouseButtons());
        setKeys ({});
    }

    AutomationLoop loop;
    Sheet sheet { loop };
    Zoomed zoomed { sheet };
    ZoomerViewPort view;
    juce::Component window;
    std::unique_ptr<PeerMouse> mouse;
};

/** Counts change messages of one broadcaster, delivered on demand. */
struct MessageCounter : juce::ChangeListener
{
    explicit MessageCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~MessageCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    int delivered()
    {
        broadcaster.dispatchPendingMessages();
        return count;
    }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

/** One X notch of the wheel. */
constexpr float notch = 50.0f / 256.0f;
} // namespace pallvenor::test
