#pragma once

#include "common/TestSupport.h"
#include "object/HistorySource.h"
#include "object/LockSource.h"
#include "object/VEXOHistory.h"

namespace pallvenor::test
{
/** What the editor window gives the controls below it: an undo history and a lock. */
struct EditorHost : juce::Component, HistorySource, LockSource
{
    EditorHost() { setSize (300, 200); }
    VEXOHistory* getHistory() override { return &history; }
    juce::CriticalSection& getLock() override { return lock; }

    juce::CriticalSection lock;
    VEXOHistory history { &lock };
};

/** A mouse event on c as the user would make it: pressed at down, now at at. */
inline juce::MouseEvent mouseOn (juce::Component& c, juce::Point<float> at, juce::Point<float> down,
                                 juce::ModifierKeys mods = {}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, down, now, clicks, at != down);
}

inline juce::MouseEvent mouseOn (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = {}, int clicks = 1)
{
    return mouseOn (c, at, at, mods, clicks);
}

/** The component painted alone into an image of its size. */
inline juce::Image paintedImage (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}
} // namespace pallvenor::test
