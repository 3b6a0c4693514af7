/*
 * Runs two plugins on an audio thread while the test's own thread paints a graph showing taps of
 * both, changes the transform order and toggles a channel. The outcome that matters is the absence
 * of data races; the final assertion only confirms that the graph has clients.
 */
#include "SpectrumTestSupport.h"
#include "eq/Polyview.h"
#include "eqeditor/AnalyzerReferencesGUI.h"

#include <atomic>
#include <thread>

using namespace pallvenor;
using namespace pallvenor::test;

// The audio thread keeps feeding the taps while the message thread draws their spectra, changes
// the settings and rebuilds the graph's clients: the thread sanitizer's case.
TEST (SpectrumThreads, DrawingWhileTheAudioThreadFeedsTheTaps)
{
    installAnalyserDisplays();
    GraphPlugin a, b;
    auto* toB = dynamic_cast<StereoAnalyzerReference*> (a.eq().getPost().getReferences().addReference (&b.eq().getPost().getAnalyser(), nullptr));
    ASSERT_NE (toB, nullptr);
    toB->getSwitches().setValue (ChannelSwitches::left, 1.0);
    auto& settings = *a.eq().getPost().getSettings();
    settings.getOrderParameter().setValue (11);

    AnalyzerReferencesGraph graph (a.eq().getPost().getReferences());
    graph.setSize (300, 100);
    test::pumpMessages (20);

    std::atomic<bool> running { true };
    std::thread audio ([&] {
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> block (2, 256);
        int start = 0;
        while (running.load())
        {
            // Both plugins are fed, because the graph of the first also draws the second's tap
            // through the reference.
            for (auto* p : { &a, &b })
            {
                for (int i = 0; i < 256; ++i)
                    for (int c = 0; c < 2; ++c)
                        block.setSample (c, i, 0.5f * (float) std::sin (0.07 * (start + i)));
                p->plugin.frame->processBlock (block, midi);
            }
            start += 256;
        }
    });

    const auto until = juce::Time::getMillisecondCounter() + 1500;
    for (int i = 0; juce::Time::getMillisecondCounter() < until; ++i)
    {
        graph.timerCallback();
        paintedImage (graph);
        if (i % 7 == 0)
        {
            // Every seventh pass moves the order among 10 to 13, resizing spectra during feeding,
            // and flips the mid switch on alternate changes, so clients come and go.
            settings.getOrderParameter().setValue (10 + i % 4);
            toB->getSwitches().setValue (ChannelSwitches::mid, (i / 7) % 2);
        }
        test::pumpMessages (1);
    }

    // The thread must be joined before its std::thread is destroyed, and before the plugins it
    // uses go away.
    running = false;
    audio.join();
    EXPECT_GT (graph.getNumClients(), 0);
}
