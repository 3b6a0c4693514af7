#pragma once

#include "HostedPlugin.h"

#include <complex>
#include <vector>

// Measurements of the loaded plug-in's response: steady sines at chosen frequencies, null depths.
namespace pallvenor::host
{
/** The frequency of bin `bin` of an analysis window of `window` frames: a whole number of periods fits
    the window, so the sines of a set of bins do not leak into each other. */
double binFrequency (int bin, int window, double sampleRate);

/** Bins spread evenly on a logarithmic axis from `lowHz` to `highHz`, each used once. */
std::vector<int> logSpacedBins (int count, double lowHz, double highHz, int window, double sampleRate);

/** A set of steady sines played at once, one per bin, each with its own amplitude and phase per channel. */
struct ToneSet
{
    int window = 8192;
    double sampleRate = 48000.0;
    std::vector<int> bins;
    std::vector<std::vector<std::complex<double>>> phasors; // [channel][tone]: x = Re (X e^{j w n})

    double frequency (size_t tone) const { return binFrequency (bins[tone], window, sampleRate); }
};

/** Tones with reproducible amplitudes and phases, scaled so that each channel's sum stays below 1. */
ToneSet makeToneSet (const std::vector<int>& bins, int channels, int window, double sampleRate, juce::int64 seed);

/** `length` frames of the tones, one vector per channel. */
Signal render (const ToneSet& tones, int length);

/** The phasor of every tone in the last `window` frames of each output channel ([channel][tone]), in
    the same time origin as the input, so output / input is the response at each frequency. */
std::vector<std::vector<std::complex<double>>> measurePhasors (const ToneSet& tones, const Signal& output);

/** How far a measured response lies from an expected one, over every tone and channel. */
struct ResponseError
{
    double worstMagnitudeDb = 0.0;
    double worstPhaseDegrees = 0.0;
    double worstAtHz = 0.0;
    int channel = -1;
};

ResponseError compareResponses (const ToneSet& tones, const std::vector<std::vector<std::complex<double>>>& measured,
                                const std::vector<std::vector<std::complex<double>>>& expected);

/** The level of `residual` relative to `reference` over frames [from, to) of every channel, in dB
    (-400 for an exact null). */
double nullDepthDb (const Signal& residual, const Signal& reference, size_t from, size_t to);

/** `signal` delayed by `frames` (zeros in front), of the same length. */
Signal delayed (const Signal& signal, int frames);

/** Reproducible noise in [-amplitude, amplitude], one vector per channel. */
Signal noise (int channels, int length, float amplitude, juce::int64 seed);
} // namespace pallvenor::host
