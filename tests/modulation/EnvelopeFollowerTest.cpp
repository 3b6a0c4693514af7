/*
 * Checks an envelope follower's smoothing coefficients, its output sample by sample and its stored
 * state. Expected numbers come from formulas written into the tests: times and gain are set,
 * prepareToPlay() supplies the rate, and process() fills a buffer that is compared with a one-pole
 * reference. State leaves one follower through writeXml() and enters another through readXml(), so
 * a swapped or lost parameter shows up.
 */
#include "ModulationTestSupport.h"
#include "modulation/EnvelopeFollower.h"

#include <cmath>

namespace pallvenor::test
{
TEST (EnvelopeFollower, CoefficientsFollowTimesAndRate)
{
    struct Case
    {
        double rate, attack, release, attackCoefficient, releaseCoefficient;
    };

    // 1 - e^(-1/N), N = t^2 * rate
    const Case cases[] = {
        { 48000.0, 0.01, 0.2, 1.0 - std::exp (-1.0 / 4.8), 1.0 - std::exp (-1.0 / 1920.0) },
        { 44100.0, 0.01, 0.2, 1.0 - std::exp (-1.0 / 4.41), 1.0 - std::exp (-1.0 / 1764.0) },
        { 48000.0, 0.0, 3.0, 1.0, 1.0 - std::exp (-1.0 / 432000.0) },
    };

    // In the first case an attack of 0.01 gives N = 0.0001 * 48000 = 4.8 samples. The time enters
    // as a square, so doubling it makes the smoothing four times as slow.
    for (const auto& c : cases)
    {
        EnvelopeFollowerModulationSource f;
        f.getAttack().setValue (c.attack);
        f.getRelease().setValue (c.release);
        f.prepareToPlay (c.rate, 0);
        EXPECT_NEAR (f.getAttackCoefficient(), c.attackCoefficient, 1e-12);
        EXPECT_NEAR (f.getReleaseCoefficient(), c.releaseCoefficient, 1e-12);
    }

    // A follower left at its defaults: 0.188064 is 1 - e^(-1/4.8) and 0.000520698 is 1 -
    // e^(-1/1920), which match an attack of 0.01 and a release of 0.2 at 48 kHz.
    EnvelopeFollowerModulationSource f;
    f.prepareToPlay (48000.0, 0);
    EXPECT_NEAR (f.getAttackCoefficient(), 0.188064, 1e-6);
    EXPECT_NEAR (f.getReleaseCoefficient(), 0.000520698, 1e-9);
    // A time of 0 makes N zero; the coefficient is then exactly 1, so the level takes on the input
    // within one sample.
    EXPECT_EQ (EnvelopeFollowerModulationSource::coefficientFor (0.0, 48000.0), 1.0);

    // a change of either time takes effect at once
    f.getRelease().setValue (0.1);
    EXPECT_NEAR (f.getReleaseCoefficient(), 1.0 - std::exp (-1.0 / 480.0), 1e-12);

    // a source never fed has nothing to fold in
    EXPECT_EQ (f.getBuffer().size, 0);
}

TEST (EnvelopeFollower, FollowsABurstLikeAOnePoleSmoother)
{
    EnvelopeFollowerModulationSource f;
    f.getAttack().setValue (0.05);   // 120 samples at 48 kHz
    f.getRelease().setValue (0.2);   // 1920 samples
    f.getGain().setValue (6.0);
    f.prepareToPlay (48000.0, 512);

    const double g = std::pow (10.0, 6.0 / 20.0);
    const double a = 1.0 - std::exp (-1.0 / 120.0), r = 1.0 - std::exp (-1.0 / 1920.0);

    // a 1 kHz burst of amplitude 0.5 for 4800 samples, then silence; the reference level is
    // computed in closed form per sample from the same one-pole rule
    std::vector<float> left (9600), right (9600, 0.0f);
    for (size_t i = 0; i < 4800; ++i)
        left[i] = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (double) i / 48000.0);

    // Declared outside the block loop because the follower also carries its level from one
    // process() call to the next; restarting from 0 at a block border would break the match.
    double reference = 0.0;
    for (int start = 0; start < 9600; start += 512)
    {
        // 9600 is no multiple of 512: after 18 full blocks the last one has 384 samples, and the
        // buffer size has to follow.
        const int n = std::min (512, 9600 - start);
        const float* channels[] = { left.data() + start, right.data() + start };
        f.process (channels, 2, n);
        ASSERT_EQ (f.getBuffer().size, n);

        for (int i = 0; i < n; ++i)
        {
            // The right channel is silent, yet the left one counts in full. Averaging the channels
            // would halve the level and fail here.
            const double x = std::abs ((double) left[(size_t) (start + i)]) * g;
            reference += (x > reference ? a : r) * (x - reference);
            ASSERT_NEAR (f.getBuffer().data[i], reference, 1e-9) << start + i;
        }
    }

    // the level decays by e^(-1/1920) per sample once the burst ends
    EXPECT_LT (f.getLevel(), 0.5 * g * std::exp (-4800.0 / 1920.0) * 1.2);

    // a non-finite input never enters the level
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() };
    const float* one[] = { bad };
    // The level feeds back into the next sample, so a single NaN let in would stay there for good.
    f.process (one, 1, 2);
    EXPECT_TRUE (std::isfinite (f.getLevel()));
}

TEST (EnvelopeFollower, StateKeepsEachParameterApart)
{
    EnvelopeFollowerModulationSource a;
    a.getAttack().setValue (0.3);
    a.getRelease().setValue (1.7);
    a.getGain().setValue (-12.0);

    juce::XmlElement parent ("state");
    a.writeXml (parent, 0);
    auto* e = parent.getChildByName ("envelopefollowermodulationsource");
    ASSERT_NE (e, nullptr);

    juce::StringArray order;
    for (auto* p : e->getChildWithTagNameIterator ("parameter"))
        order.add (p->getStringAttribute ("name"));
    EXPECT_EQ (order.joinIntoString (","), "gain,attack,release");

    EnvelopeFollowerModulationSource b;
    b.readXml (parent, 0, nullptr);
    EXPECT_DOUBLE_EQ (b.getAttack().getValue(), 0.3);
    EXPECT_DOUBLE_EQ (b.getRelease().getValue(), 1.7);
    EXPECT_DOUBLE_EQ (b.getGain().getValue(), -12.0);

    // hostile values are clamped, a missing one keeps its value, names never change
    auto damaged = juce::parseXML ("<state><envelopefollowermodulationsource type=\"envelopefollowermodulationsource\">"
                                   "<parameter name=\"attack\" value=\"99\"/><parameter name=\"release\" value=\"inf\"/>"
                                   "</envelopefollowermodulationsource></state>");
    ASSERT_NE (damaged, nullptr);
    // b still holds 0.3, 1.7 and -12 from the first read. Attack 99 is cut to 1 and the absent
    // gain stays at -12. For the release only the upper bound is checked, which a NaN would fail
    // too.
    b.readXml (*damaged, 0, nullptr);
    EXPECT_DOUBLE_EQ (b.getAttack().getValue(), 1.0);
    EXPECT_LE (b.getRelease().getValue(), 3.0);
    EXPECT_DOUBLE_EQ (b.getGain().getValue(), -12.0);
    EXPECT_EQ (b.getAttack().getName(), "attack");

    EnvelopeFollowerModulationSourceList list;
    EXPECT_EQ (list.getName(), "input");
    EXPECT_EQ (list.createSourceFromXml (juce::XmlElement ("lfo"), nullptr), nullptr);
    EXPECT_NE (list.createSourceFromXml (*e, nullptr), nullptr);
    // The refused "lfo" element left no source behind; only the one made from e counts.
    EXPECT_EQ (list.getNumSources(), 1);
}
} // namespace pallvenor::test
