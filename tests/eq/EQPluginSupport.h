/*
 * Builds a whole EQ plug-in for tests and sends edits and audio through it. EQPlugin joins a frame
 * and a product; addPeak edits the scene behind eq(), impulseThrough runs blocks through the
 * frame, and peakPosition finds the largest sample of such an output.
 */
#pragma once

#include "eq/EQScenes.h"
#include "frame/PluginFrame.h"
#include "frame/Product.h"
#include "services/ModifierSeam.h"

#include <cmath>
#include <memory>
#include <vector>

namespace pallvenor::test
{
/** A frame with the product the plug-in entry makes. */
struct EQPlugin
{
    EQPlugin()
    {
        frame = std::make_unique<MultiFxFrame>();
        // The product is built on the frame by reference, so the frame has to exist first.
        product = new ModulatableMultiFxProduct (*frame, new EQScenes::Factory());
    }

    // Throws std::bad_cast if the root is not an EQScenes.
    EQScenes& eq() { return dynamic_cast<EQScenes&> (product->getRoot()); }

    juce::MemoryBlock state()
    {
        juce::MemoryBlock chunk;
        frame->getStateInformation (chunk);
        return chunk;
    }

    void restore (const juce::MemoryBlock& chunk) { frame->setStateInformation (chunk.getData(), (int) chunk.getSize()); }

    std::unique_ptr<MultiFxFrame> frame;
    ModulatableMultiFxProduct* product = nullptr;
};

/** A peak band added as the user adds one, shift held for linear phase. */
inline EQSceneBand* addPeak (EQScenes& eq, double gainFraction, bool linearPhase, double position = 0.5)
{
    juce::UndoManager history;
    const ModifierSeam::ScopedKeys keys (linearPhase ? juce::ModifierKeys::shiftModifier : 0);
    auto* band = eq.getScene().addBand (position, gainFraction, &history, bandtype::peak);
    // Sets the mode directly when adding with shift did not give a linear-phase band.
    if (band != nullptr && linearPhase && ! band->isLinearPhase())
        band->getLinearPhaseParameter().setValue (1.0);
    return band;
}

/** An impulse at frame 0 through the frame's road in blocks of the given lengths (cycled);
    the output of channel 0. */
inline std::vector<float> impulseThrough (MultiFxFrame& frame, int frames, const std::vector<int>& blocks)
{
    std::vector<float> out ((size_t) frames);
    juce::MidiBuffer midi;
    int start = 0;

    for (size_t k = 0; start < frames; ++k)
    {
        // The list must not be empty and its lengths must be positive, or the loop could not
        // advance. Lengths of 64 and 100 give blocks of 64, 100, 64 and so on.
        const int n = blocks[k % blocks.size()];
        juce::AudioBuffer<float> buffer (2, n);
        buffer.clear();
        if (start == 0)
        {
            buffer.setSample (0, 0, 1.0f);
            buffer.setSample (1, 0, 1.0f);
        }
        frame.processBlock (buffer, midi);
        // The last block may pass the end: for 100 frames in blocks of 64, 128 are processed and
        // 36 of the second block are kept.
        for (int i = 0; i < n && start + i < frames; ++i)
            out[(size_t) (start + i)] = buffer.getSample (0, i);
        start += n;
    }

    return out;
}

inline std::vector<float> impulseThrough (MultiFxFrame& frame, int frames, int block)
{
    return impulseThrough (frame, frames, std::vector<int> { block });
}

inline int peakPosition (const std::vector<float>& x)
{
    int best = 0;
    // Strictly greater, so the first of equal peaks wins; an empty vector gives 0.
    for (int i = 1; i < (int) x.size(); ++i)
        if (std::abs (x[(size_t) i]) > std::abs (x[(size_t) best]))
            best = i;
    return best;
}

// The same seed gives the same samples, which lie from -1 up to but not including 1.
inline juce::AudioBuffer<float> noise (int channels, int n, int seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> b (channels, n);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            b.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
    return b;
}
} // namespace pallvenor::test
