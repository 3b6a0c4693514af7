/*
 * Checks which filter order a linear-phase band ends up with and that the latency the scene
 * reports is the delay an impulse really has. The owner supplies a base order and a ratio index;
 * refreshFilterOrders or prepareToPlay carries them to the band, and the reported latency follows
 * from the resulting order.
 */
#include "SceneTestSupport.h"

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 128;

/** The frame at which an impulse comes out, and its height. */
std::pair<int, double> impulseArrival (EQScene& scene, int at, int latency)
{
    Stereo in ((size_t) (at + latency + 4 * block));
    in.left[(size_t) at] = in.right[(size_t) at] = 1.0;
    const auto out = runScene (scene, in, block);
    // The search goes by magnitude and keeps the first of equal peaks; the height returned keeps
    // its sign.
    size_t peak = 0;
    for (size_t i = 0; i < out.size(); ++i)
        if (std::abs (out.left[i]) > std::abs (out.left[peak]))
            peak = i;
    return { (int) peak - at, out.left[peak] };
}
} // namespace

TEST (SceneFilterOrder, BandsTakeTheOwnersOrderPlusTheRatioIndexAndTheImpulseArrivesAtTheReportedDelay)
{
    FakeOwner owner;
    owner.order = 10;
    EQScene scene (&owner);
    // At 0 dB the band is flat, so the impulse should come out at its full height.
    auto* band = addSceneBand (scene, 0, 1000.0, 0.0, 1.0, 0);
    band->getLinearPhaseParameter().setValue (1.0);
    scene.prepareToPlay (rate, block);
    EXPECT_EQ (band->getFilter().getOrder(), 10);

    struct Step { int order, ratioIndex, expected; };
    const Step steps[] = {
        { 12, 0, 12 },
        { 12, 2, 14 },
        { 10, 1, 11 },
        { 15, 2, 17 },
        { 15, 3, 18 },  // held to what the transform supports
        { 16, 6, 18 },
        { 13, -4, 13 }, // a nonsense index adds nothing
        { 4, 0, 10 },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (juce::String::formatted ("order %d index %d", s.order, s.ratioIndex).toStdString());
        owner.order = s.order;
        owner.ratioIndex = s.ratioIndex;
        const int calls = owner.latencyCalls;
        scene.refreshFilterOrders();

        EXPECT_EQ (band->getFilter().getOrder(), s.expected);
        // The owner must be told even if the order stays put, as in the step from 15 + 3 to 16 +
        // 6, both held to 18.
        EXPECT_GT (owner.latencyCalls, calls);
        const int latency = scene.getLatencySamples();
        // For order 12 this is 3 * 4096 / 2 - 128 = 6016 frames.
        EXPECT_EQ (latency, 3 * (1 << s.expected) / 2 - block);

        // Longer filters would need very long runs: at order 18 the impulse alone would sit at
        // frame 524288.
        if (s.expected <= 14)
        {
            const auto [delay, height] = impulseArrival (scene, 2 << s.expected, latency);
            EXPECT_EQ (delay, latency);
            EXPECT_NEAR (height, 1.0, 1e-9);
        }
    }

    // A new rate takes the owner's values too.
    owner.order = 11;
    owner.ratioIndex = 0;
    // No refreshFilterOrders here, so preparing alone has to fetch the new order.
    scene.prepareToPlay (rate, block);
    EXPECT_EQ (band->getFilter().getOrder(), 11);
    EXPECT_EQ (scene.getLatencySamples(), 3 * 1024 - block);
}
