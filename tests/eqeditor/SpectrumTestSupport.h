#pragma once

#include "GraphTestSupport.h"
#include "analysis/AnalyserSettings.h"
#include "analysis/StereoAnalyzer.h"
#include "dsp/SSE2Buffer.h"
#include "eqeditor/StereoAnalyzerClientChannel.h"

#include <cmath>
#include <memory>
#include <vector>

namespace pallvenor::test
{
/** One analysed tap with a renderer on its own settings, fed by hand. */
struct SpectrumRig
{
    explicit SpectrumRig (double rate = 48000.0, int order = 12)
    {
        settings.setSampleRate (rate);
        settings.getOrderParameter().setValue (order);
        settings.getSmoothParameter().setValue (0.0);
        renderer.setAnalyser (&analyser);
    }

    /** Appends left and right (right defaults to left) as the tap does. */
    void push (const std::vector<double>& left, const std::vector<double>* right = nullptr)
    {
        SSE2Buffer frames;
        frames.setSize ((int) left.size());
        for (size_t i = 0; i < left.size(); ++i)
            frames[(int) i] = makePair (left[i], right != nullptr ? (*right)[i] : left[i]);
        analyser.pushBlock (frames.getData(), (int) left.size());
    }

    std::unique_ptr<StereoAnalyzerClientChannel> client (int type)
    {
        auto c = std::make_unique<StereoAnalyzerClientChannel> (type, renderer, "test");
        c->getEnabledParameter().setValue (1.0);
        return c;
    }

    int fftSize() const { return settings.getFftSize(); }

    AnalyserSettings settings;
    StereoAnalyzer analyser { settings };
    StereoAnalyzerRenderer renderer { settings };
};

/** A sine of amplitude a with exactly k periods in n samples (a bin centre), repeated over length. */
inline std::vector<double> binSine (int k, int n, double a, int length, double phase = 0.3)
{
    std::vector<double> x ((size_t) length);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = a * std::sin (juce::MathConstants<double>::twoPi * k * i / n + phase);
    return x;
}

/** Periodic pink noise: every bin 1 .. n/2 - 1 at the power 1/k with a random phase. */
inline std::vector<double> periodicPinkNoise (int n, int length, int seed, double scale)
{
    juce::Random random (seed);
    std::vector<double> phases ((size_t) n / 2);
    for (auto& p : phases)
        p = random.nextDouble() * juce::MathConstants<double>::twoPi;

    std::vector<double> x ((size_t) length, 0.0);
    for (int k = 1; k < n / 2; ++k)
    {
        const double a = scale / std::sqrt ((double) k);
        const double w = juce::MathConstants<double>::twoPi * k / n;
        for (int i = 0; i < length; ++i)
            x[(size_t) i] += a * std::sin (w * i + phases[(size_t) k]);
    }
    return x;
}

/** The column of a frequency on the spectrum's axis, which ends at 22 kHz for every rate. */
inline double spectrumColumnOf (double hz, int width, double ratio = 2205.0)
{
    return (width - 1) * (1.0 + std::log (hz / StereoAnalyzerClientChannel::topFrequency) / std::log (ratio));
}

/** The frequency of a column on that axis. */
inline double spectrumFrequencyAt (double x, int width, double ratio = 2205.0)
{
    return StereoAnalyzerClientChannel::topFrequency * std::pow (ratio, x / (width - 1) - 1.0);
}

/** |X_k| / n of x's last n samples, summed directly. */
inline double directBinMagnitude (const std::vector<double>& x, int n, int k)
{
    const size_t start = x.size() - (size_t) n;
    long double re = 0, im = 0;
    for (int i = 0; i < n; ++i)
    {
        const long double phase = -2.0L * 3.141592653589793238462643383279502884L * (long double) (((long long) k * i) % n) / n;
        re += x[start + (size_t) i] * std::cos (phase);
        im += x[start + (size_t) i] * std::sin (phase);
    }
    return (double) (std::sqrt (re * re + im * im) / n);
}

/** The column with the highest level. */
inline int loudestColumn (const std::vector<float>& levels)
{
    int best = 0;
    for (int j = 1; j < (int) levels.size(); ++j)
        if (levels[(size_t) j] > levels[(size_t) best])
            best = j;
    return best;
}

/** Whether no pixel has any alpha. */
inline bool imageIsBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

/** The topmost row of column x whose alpha is above a threshold; the height when none is. */
inline int topInkedRow (const juce::Image& image, int x, int minimumAlpha = 8)
{
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt (x, y).getAlpha() > minimumAlpha)
            return y;
    return image.getHeight();
}
} // namespace pallvenor::test
