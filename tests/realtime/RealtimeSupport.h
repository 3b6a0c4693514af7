#pragma once

#include "AudioThreadProbe.h"
#include "common/TestSupport.h"
#include "eq/EQPluginSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace pallvenor::test
{
/** What the calling thread allocated, freed and posted while doing the work. */
inline probe::Counts countedOn (const std::function<void()>& work)
{
    const auto before = probe::read();
    {
        const probe::CountingScope counting;
        work();
    }
    return probe::read() - before;
}

/** Noise in both channels of a block, as a host hands it over. */
inline void fillNoise (juce::AudioBuffer<float>& b, juce::Random& random)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);
}

/** A band made dynamic: it follows its detector above a low threshold. */
inline void makeDynamic (EQSceneBand& band, double ratio = 0.6)
{
    band.getGainParameter().setValue (0.7);
    band.getRatioParameter().setValue (ratio);
    band.getDetector().getThresholdParameter().setValue (-40.0);
}
} // namespace pallvenor::test
