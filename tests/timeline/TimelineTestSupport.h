#pragma once

#include "modulation/Sequence.h"
#include "ui/PaintChecks.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace pallvenor::test
{
/** A sequence of a fixed length in beats, snapping to quarter beats. */
class BeatsSequence : public Sequence
{
public:
    explicit BeatsSequence (double lengthInBeats) : beats (lengthInBeats) {}
    double getLength() const override { return beats; }
    double beats;
};

/** An editor inside a host that offers an undo history, on the desktop, driven through its peer.
    Points are in the host's coordinates, which are the editor's (it fills the host). */
struct EditorOnDesktop
{
    EditorOnDesktop (juce::Component& editorToShow, int w, int h) : editor (editorToShow)
    {
        host.setSize (w, h);
        host.addAndMakeVisible (editor);
        editor.setBounds (0, 0, w, h);
        host.setTopLeftPosition (100, 100);
        host.addToDesktop (0);
        host.setVisible (true);
        pumpMessages (50);
        mouse = std::make_unique<PeerMouse> (host);
    }

    ~EditorOnDesktop()
    {
        mouse.reset();
        juce::ModifierKeys::currentModifiers = {};

        if (host.isOnDesktop())
            host.removeFromDesktop();

        host.removeChildComponent (&editor);
    }

    void press (juce::Point<float> at, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        mouse->move (at);
        juce::ModifierKeys::currentModifiers = buttons;
        mouse->down (at, buttons);
    }

    void moveTo (juce::Point<float> at, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        mouse->send (at, buttons);
    }

    void release (juce::Point<float> at)
    {
        juce::ModifierKeys::currentModifiers = {};
        mouse->up (at);
    }

    /** Press, move in steps, release: one whole drag. */
    void drag (juce::Point<float> from, juce::Point<float> to,
               juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        press (from, buttons);

        for (int i = 1; i <= 8; ++i)
            moveTo (from + (to - from) * ((float) i / 8.0f), buttons);

        release (to);
        // what the message loop does between a user's gestures
        pumpMessages (30);
    }

    void click (juce::Point<float> at, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        press (at, buttons);
        release (at);
    }

    /** Lets time pass, so that the next click is not counted with the previous one. */
    void pause() { mouse->time += 1000; }

    void doubleClick (juce::Point<float> at, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        click (at, buttons);
        click (at, buttons);
    }

    VEXOHistory& history() { return host.history; }

    EditorHost host;
    juce::Component& editor;
    std::unique_ptr<PeerMouse> mouse;
};
} // namespace pallvenor::test
