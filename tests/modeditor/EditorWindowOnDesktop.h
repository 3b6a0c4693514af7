#pragma once

// The product's own editor window on the desktop, driven through its peer.
#include "../ui/PaintChecks.h"

#include "editor/VEXOFrameGUI.h"
#include "eqeditor/EQScenesGUI.h"
#include "frame/PluginFrame.h"

#include <gtest/gtest.h>

#include <memory>

namespace pallvenor::test
{
struct EditorWindowOnDesktop
{
    /** Opens the frame's editor at (10, 10) with the pointer parked in the screen's corner, and
        waits until its peer shows it. */
    void open (VEXOFrame& f)
    {
        frame = &f;
        const auto screenArea = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        juce::Desktop::setMousePosition ({ screenArea.getRight() - 1, screenArea.getY() });
        editor.reset (f.createEditorIfNeeded());
        window = dynamic_cast<VEXOFrameGUI*> (editor.get());
        ASSERT_NE (window, nullptr);
        screen = dynamic_cast<EQScenesGUI*> (window->getProductEditor());
        ASSERT_NE (screen, nullptr);
        window->setTopLeftPosition ({ 10, 10 });
        window->addToDesktop (0);
        window->setVisible (true);
        ASSERT_TRUE (pumpUntil ([this] { return window->getPeer() != nullptr && window->isShowing(); }));
        mouse = std::make_unique<PeerMouse> (*window);
        pumpMessages (50);
    }

    void close()
    {
        mouse.reset();
        if (editor != nullptr)
        {
            frame->editorBeingDeleted (editor.get());
            editor.reset();
        }
        window = nullptr;
        screen = nullptr;
    }

    VEXOFrame* frame = nullptr;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    VEXOFrameGUI* window = nullptr;
    EQScenesGUI* screen = nullptr;
    std::unique_ptr<PeerMouse> mouse;
};
} // namespace pallvenor::test
