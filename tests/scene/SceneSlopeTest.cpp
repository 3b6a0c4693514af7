#include "SceneTestSupport.h"

#include "object/XmlHelpers.h"

#include <cmath>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 128;

Stereo sineOf (size_t n, double hz, double amplitude)
{
    Stereo s (n);
    for (size_t i = 0; i < n; ++i)
        s.left[i] = s.right[i] = amplitude * std::sin (twoPi * hz * (double) i / rate);
    return s;
}

double rms (const std::vector<double>& x, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += x[i] * x[i];
    return std::sqrt (sum / (double) (to - from));
}

double largestStep (const std::vector<double>& x, size_t from, size_t to)
{
    double m = 0;
    for (size_t i = from + 1; i < to; ++i)
        m = std::max (m, std::abs (x[i] - x[i - 1]));
    return m;
}
} // namespace

/** The cut-off of a high pass moved by host automation (stored on the audio thread, with no
    message loop to run the deferred notifications): a slope band follows it at the next block as
    a biquad band does, each as its own design at the new cut-off says. */
TEST (SceneSlopeBands, AutomationFromTheAudioThreadMovesTheCutOffWithoutAMessageLoop)
{
    for (int type : { bandtype::highPass, bandtype::highPass18dB, bandtype::highPass6dB })
    {
        SCOPED_TRACE ("type " + std::to_string (type));
        EQScene scene;
        auto* band = addSceneBand (scene, type, 60.0, 0.0, 0.7071, bandchannel::all);
        scene.prepareToPlay (rate, block);

        const double probe = 150.0;
        const size_t n = 4 * 48000;
        const auto in = sineOf (n, probe, 0.5);
        const double target = *band->getFrequencyParameter().getValueForFrequency (3000.0);

        const auto out = runScene (scene, in, block, nullptr, [&] (size_t start) {
            if (start == 48000 / block * block)
                band->getFrequencyParameter().setValueFromAudioThread (target);
        });

        // What the band's design answers once the new cut-off is in force.
        const double expected = 20.0 * std::log10 (band->getMagnitude (probe));
        const double measured = 20.0 * std::log10 (rms (out.left, n - 48000, n) / rms (in.left, n - 48000, n));
        EXPECT_LT (expected, -15.0);
        EXPECT_NEAR (measured, expected, 0.05);
        EXPECT_NEAR (band->getFrequencyHz(), 3000.0, 1e-6);
    }
}

/** A slope band read from a state before the scene knew its rate glides on a cut-off change as one
    made while the scene ran: the same largest step between frames. */
TEST (SceneSlopeBands, ABandReadFromAStateGlidesAsALiveOne)
{
    for (int type : { bandtype::highPass18dB, bandtype::highPass6dB, bandtype::lowPass6dB })
    {
        SCOPED_TRACE ("type " + std::to_string (type));
        EQScene live;
        live.prepareToPlay (rate, block);
        addSceneBand (live, type, 200.0, 0.0, 0.7071, bandchannel::all);

        juce::XmlElement root ("root");
        live.writeXml (root, readmode::hostState);
        EQScene restored;
        restored.readXml (root, readmode::hostState, nullptr);
        restored.prepareToPlay (rate, block);
        ASSERT_EQ (restored.getNumItems(), 1);

        const size_t n = 24000;
        const auto in = sineOf (n, 700.0, 0.5);
        auto measure = [&] (EQScene& scene)
        {
            auto* band = scene.getTypedItem (0);
            const double to = *band->getFrequencyParameter().getValueForFrequency (4000.0);
            const auto out = runScene (scene, in, block, nullptr, [&] (size_t start) {
                if (start == 9600)
                    band->setFrequencyValue (to);
            });
            return largestStep (out.left, 9600, n);
        };

        const double liveStep = measure (live);
        EXPECT_NEAR (measure (restored), liveStep, 1e-9);
        // A glide: the step stays near what the steady sine has anyway.
        EXPECT_LT (liveStep, 0.1);
    }
}
