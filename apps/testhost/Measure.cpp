/*
 * Builds sums of sines whose periods fit an analysis window exactly, and recovers the amplitude
 * and phase of each from a processed signal. A ToneSet goes from makeToneSet to render and then to
 * measurePhasors, which must get the same set because it correlates against those bins.
 * compareResponses reduces measured and expected phasors to the worst deviations. The remaining
 * functions make seeded noise, shift a signal and express a residual as a level.
 */
#include "Measure.h"

#include <cmath>
#include <set>

namespace pallvenor::host
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
}

double binFrequency (int bin, int window, double sampleRate) { return bin * sampleRate / window; }

// Targets are rounded to the nearest bin: at 48000 Hz with a window of 8192, 1000 Hz gives 170.67,
// hence bin 171 at about 1002 Hz. The set sorts the bins and merges equal ones, so fewer than
// count may come back.
std::vector<int> logSpacedBins (int count, double lowHz, double highHz, int window, double sampleRate)
{
    std::set<int> bins;

    for (int i = 0; i < count; ++i)
    {
        const double hz = lowHz * std::pow (highHz / lowHz, count > 1 ? (double) i / (count - 1) : 0.0);
        // Bins 0 and window / 2 are kept out because the 2 / window scale in measurePhasors does
        // not hold for them.
        bins.insert (juce::jlimit (1, window / 2 - 1, (int) std::lround (hz * window / sampleRate)));
    }

    return { bins.begin(), bins.end() };
}

ToneSet makeToneSet (const std::vector<int>& bins, int channels, int window, double sampleRate, juce::int64 seed)
{
    ToneSet tones;
    tones.window = window;
    tones.sampleRate = sampleRate;
    tones.bins = bins;
    juce::Random random (seed);

    // random phases keep the sum's peak near sqrt (count) times a tone's amplitude
    const double amplitude = 0.9 / (3.0 * std::sqrt ((double) juce::jmax<size_t> (1, bins.size())));

    for (int c = 0; c < channels; ++c)
    {
        std::vector<std::complex<double>> row;

        // With 9 bins the amplitude is 0.1 and each tone lies between 0.05 and 0.1, so none is too
        // weak to measure.
        for (size_t k = 0; k < bins.size(); ++k)
            row.push_back (std::polar (amplitude * (0.5 + 0.5 * random.nextDouble()), twoPi * random.nextDouble()));

        tones.phasors.push_back (row);
    }

    return tones;
}

Signal render (const ToneSet& tones, int length)
{
    Signal signal (tones.phasors.size(), std::vector<float> ((size_t) length));

    for (size_t c = 0; c < tones.phasors.size(); ++c)
    {
        // Summing in double and rounding to float once keeps the error from growing with the
        // number of tones.
        std::vector<double> sum ((size_t) length);

        for (size_t k = 0; k < tones.bins.size(); ++k)
        {
            const auto x = tones.phasors[c][k];
            const int bin = tones.bins[k];

            // the phase index runs modulo the window, so the sine stays exact however long it is
            for (int n = 0; n < length; ++n)
                sum[(size_t) n] += (x * std::polar (1.0, twoPi * (double) ((juce::int64) bin * n % tones.window) / tones.window)).real();
        }

        for (int n = 0; n < length; ++n)
            signal[c][(size_t) n] = (float) sum[(size_t) n];
    }

    return signal;
}

std::vector<std::vector<std::complex<double>>> measurePhasors (const ToneSet& tones, const Signal& output)
{
    std::vector<std::vector<std::complex<double>>> result;

    for (const auto& channel : output)
    {
        std::vector<std::complex<double>> row;
        const size_t length = channel.size();
        // Only the last window is analysed, which leaves the start-up transient out when the
        // output is long enough.
        const size_t from = length >= (size_t) tones.window ? length - (size_t) tones.window : 0;

        for (const int bin : tones.bins)
        {
            std::complex<double> sum;

            // n counts from the start of the channel, not of the window, so phases stay comparable
            // with those given to render.
            for (size_t n = from; n < length; ++n)
                sum += (double) channel[n] * std::polar (1.0, -twoPi * (double) ((juce::int64) bin * (juce::int64) n % tones.window) / tones.window);

            // Over a full window a real sine with phasor X correlates to X * window / 2.
            row.push_back (sum * (2.0 / tones.window));
        }

        result.push_back (row);
    }

    return result;
}

ResponseError compareResponses (const ToneSet& tones, const std::vector<std::vector<std::complex<double>>>& measured,
                                const std::vector<std::vector<std::complex<double>>>& expected)
{
    ResponseError error;

    for (size_t c = 0; c < measured.size() && c < expected.size(); ++c)
        for (size_t k = 0; k < tones.bins.size(); ++k)
        {
            const auto ratio = measured[c][k] / expected[c][k];
            const double db = std::abs (20.0 * std::log10 (std::abs (ratio)));
            const double degrees = std::abs (std::arg (ratio)) * 360.0 / twoPi;

            // A silent output gives log10 (0), recorded as 1000 dB; testing for it first matters
            // because a comparison with NaN is false. The frequency and channel follow the
            // magnitude error, not the phase error.
            if (! std::isfinite (db) || db > error.worstMagnitudeDb)
            {
                error.worstMagnitudeDb = std::isfinite (db) ? db : 1000.0;
                error.worstAtHz = tones.frequency (k);
                error.channel = (int) c;
            }

            if (! std::isfinite (degrees) || degrees > error.worstPhaseDegrees)
                error.worstPhaseDegrees = std::isfinite (degrees) ? degrees : 1000.0;
        }

    return error;
}

double nullDepthDb (const Signal& residual, const Signal& reference, size_t from, size_t to)
{
    double r = 0.0, e = 0.0;

    for (size_t c = 0; c < residual.size() && c < reference.size(); ++c)
        for (size_t n = from; n < to && n < residual[c].size() && n < reference[c].size(); ++n)
        {
            r += (double) residual[c][n] * residual[c][n];
            e += (double) reference[c][n] * reference[c][n];
        }

    if (! std::isfinite (r))
        return 1000.0;

    if (r == 0.0)
        return -400.0;

    // These are energies, hence 10 and not 20: a residual at 0.001 of the reference gives 1e-6, or
    // -60 dB. The floor avoids dividing by zero for a silent reference.
    return 10.0 * std::log10 (r / juce::jmax (e, 1.0e-300));
}

Signal delayed (const Signal& signal, int frames)
{
    Signal out (signal.size());

    for (size_t c = 0; c < signal.size(); ++c)
    {
        out[c].assign (signal[c].size(), 0.0f);

        // With frames = 3, out[3] takes signal[0]; a delay of the whole length or more leaves only
        // zeros.
        for (size_t n = (size_t) juce::jmax (0, frames); n < signal[c].size(); ++n)
            out[c][n] = signal[c][n - (size_t) frames];
    }

    return out;
}

Signal noise (int channels, int length, float amplitude, juce::int64 seed)
{
    juce::Random random (seed);
    Signal signal ((size_t) channels, std::vector<float> ((size_t) length));

    // One generator fills the channels in turn, so they differ, and a new length changes every
    // channel after the first.
    for (auto& channel : signal)
        for (auto& x : channel)
            x = amplitude * (2.0f * random.nextFloat() - 1.0f);

    return signal;
}
} // namespace pallvenor::host
