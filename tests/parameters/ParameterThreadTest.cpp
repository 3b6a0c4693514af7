/*
 * Runs one thread that keeps setting a gain while the message thread reads it and pumps messages.
 * Each read must give a value within the range, and the listener must be called on the message
 * thread with the final value arriving in the end.
 */
#include "common/TestSupport.h"
#include "parameters/ParameterKinds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace pallvenor;

// The host sets values on its audio thread while the editor reads them and listeners run on the
// message thread.
TEST (ParameterThreads, AudioThreadChangesWhileTheMessageThreadReads)
{
    DBParameter gain ("gain", -24.0, 24.0, 0.0);

    struct Listener : public ParameterListener
    {
        void parameterChanged (Parameter* p, juce::UndoManager*) override
        {
            EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
            last = p->getValue();
            ++calls;
        }
        double last = 0.0;
        int calls = 0;
    } listener;
    gain.addParameterListener (&listener);

    std::atomic<bool> done { false };
    std::thread audio ([&]
    {
        // The values run from -24 to -24 + 96 * 0.5 = 24, so they touch both ends of the range
        // without leaving it.
        for (int i = 0; i < 20000; ++i)
            gain.setValueFromAudioThread (-24.0 + (i % 97) * 0.5);
        gain.setValueFromAudioThread (6.0);
        done = true;
    });

    while (! done)
    {
        const double v = gain.getValue();
        EXPECT_TRUE (v >= -24.0 && v <= 24.0);
        EXPECT_TRUE (std::isfinite (gain.getFloatValue()));
        EXPECT_FALSE (gain.getValueText().isEmpty());
        test::pumpMessages (1);
    }
    audio.join();

    // The last change may still be waiting for delivery after the join, so messages are pumped
    // until the listener has seen 6.0.
    EXPECT_TRUE (test::pumpUntil ([&] { return listener.last == 6.0; }));
    EXPECT_GT (listener.calls, 0);
    EXPECT_DOUBLE_EQ (gain.getLinearGain(), std::pow (10.0, 6.0 / 20.0));
    gain.removeParameterListener (&listener);
}
