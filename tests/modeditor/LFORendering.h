#pragma once

#include "modulation/LFO.h"

#include <algorithm>
#include <vector>

namespace pallvenor::test
{
/** The LFO rendered from beat 0 for n samples, in blocks of 1000. */
inline std::vector<double> renderLFO (LFO& lfo, int n, double rate = 48000.0, double bpm = 120.0)
{
    std::vector<double> out;
    juce::AudioPlayHead::CurrentPositionInfo position;
    position.bpm = bpm;
    auto& renderer = lfo.getRenderer();
    renderer.reset();

    for (int done = 0; done < n;)
    {
        const int count = std::min (1000, n - done);
        position.ppqPosition = (double) done * bpm / (60.0 * rate);
        renderer.render (count, 0, position);

        for (int i = 0; i < count; ++i)
            out.push_back (lfo.getVoiceBuffer().data[i]);

        done += count;
    }

    return out;
}

/** The mean distance between rising crossings of the middle, in samples; 0 with fewer than two. */
inline double measuredPeriod (const std::vector<double>& v)
{
    std::vector<double> crossings;

    for (size_t i = 1; i < v.size(); ++i)
        if (v[i - 1] < 0.0 && v[i] >= 0.0)
            crossings.push_back ((double) (i - 1) + v[i - 1] / (v[i - 1] - v[i]));

    if (crossings.size() < 2)
        return 0.0;

    return (crossings.back() - crossings.front()) / (double) (crossings.size() - 1);
}
} // namespace pallvenor::test
