#pragma once

#include "JuceHeader.h"

#include <memory>

namespace pallvenor
{
/** A block of doubles that grows but never shrinks, so the audio thread allocates only when a block
    is longer than any before. Callers that need defined contents fill the size samples themselves. */
struct ModulationBuffer
{
    float lastIndex = -1.0f; // size - 1, as a float
    int size = 0;
    double* data = nullptr;
    int capacity = 0;
    std::unique_ptr<double[]> storage;

    void resize (int n)
    {
        n = juce::jmax (0, n);

        if (n > capacity)
        {
            storage.reset (new double[(size_t) n]);
            capacity = n;
        }

        data = storage.get();
        size = juce::jmin (n, capacity);
        lastIndex = (float) (size - 1);
    }

    void fill (double v) noexcept
    {
        for (int i = 0; i < size; ++i)
            data[i] = v;
    }
};
} // namespace pallvenor
