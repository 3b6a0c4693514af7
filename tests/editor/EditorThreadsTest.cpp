#include "common/TestSupport.h"
#include "editor/VEXOFrameGUI.h"
#include "eq/EQScenes.h"
#include "frame/PluginFrame.h"
#include "frame/Product.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace pallvenor
{
namespace
{
using test::pumpMessages;

/** The host's side of a session: blocks processed and parameters automated on the audio thread,
    as a VST3 host sets them, while the user opens and closes the editor on the message thread.
    Under ThreadSanitizer this is the race check of the editor's lifetime. */
TEST (EditorThreads, OpeningAndClosingTheEditorAHundredTimesWhileTheHostAutomatesFromTheAudioThread)
{
    VEXOFrameGUI::install();
    MultiFxFrame frame;
    new ModulatableMultiFxProduct (frame, new EQScenes::Factory());
    frame.prepareToPlay (48000.0, 64);

    auto parameters = frame.getParameters();
    ASSERT_GT (parameters.size(), 1);
    auto* bypass = frame.getBypassParameter();

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 64);
        juce::MidiBuffer midi;
        int n = 0;

        while (running.load())
        {
            // every parameter but the bypass moves; the bypass flips now and then, which dims the window
            auto* p = parameters.getUnchecked (n % parameters.size());

            if (p != bypass)
                p->setValue ((float) ((n / parameters.size()) % 11) / 10.0f);
            else if ((n / parameters.size()) % 4 == 0 && bypass != nullptr)
                bypass->setValue (bypass->getValue() < 0.5f ? 1.0f : 0.0f);

            block.clear();
            block.setSample (0, 0, 1.0f);
            frame.processBlock (block, midi);
            ++n;
            blocks.store (n);
        }
    });

    for (int i = 0; i < 100; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (frame.createEditorIfNeeded());
        auto* window = dynamic_cast<VEXOFrameGUI*> (editor.get());
        ASSERT_NE (window, nullptr);

        // what the audio thread changed reaches the window while it is open
        pumpMessages (5);
        window->setSize (900 + (i % 3) * 100, 600);
        (void) window->createComponentSnapshot (window->getLocalBounds().withSize (64, 64));

        frame.editorBeingDeleted (editor.get());
        editor.reset();
        pumpMessages (2);
    }

    running.store (false);
    audio.join();
    EXPECT_GT (blocks.load(), 0);

    // the changes posted by the last blocks find no window, and nothing of one is left behind
    pumpMessages (100);
    frame.releaseResources();
    VEXOFrame::setEditorMaker (nullptr);
    Product::setToolbarMaker (nullptr);
}
} // namespace
} // namespace pallvenor
