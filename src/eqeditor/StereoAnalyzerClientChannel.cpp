#include "eqeditor/StereoAnalyzerClientChannel.h"

#include "analysis/AnalyserSettings.h"
#include "analysis/AnalyserDisplays.h"
#include "analysis/StereoAnalyzer.h"
#include "eqeditor/EQBandGraph.h"

#include <algorithm>
#include <cmath>

namespace pallvenor
{
namespace
{
bool isKnownRate (double rate) noexcept { return std::isfinite (rate) && rate > 0.0; }

// The storage of a vector never shrinks on resize: sizes follow the data, memory only grows.
void setSize (std::vector<float>& v, int n, float value)
{
    v.resize ((size_t) juce::jmax (0, n));
    std::fill (v.begin(), v.end(), value);
}
} // namespace

StereoAnalyzerClientChannel::StereoAnalyzerClientChannel (int t, StereoAnalyzerRenderer& channel, const juce::String& suffix)
    : AnalyzerClient (t), renderer (&channel)
{
    const auto view = getViewName (t);
    enabled = std::make_unique<OnOffParameter> ("enabled" + view + suffix, false);
    enabled->setIconName ("c_" + view);

    setSettings (channel.getSettings());
    setColour (juce::Colours::white);
}

StereoAnalyzerClientChannel::~StereoAnalyzerClientChannel() = default;

juce::String StereoAnalyzerClientChannel::getViewName (int t)
{
    switch (t)
    {
        case 0: return "left";
        case 1: return "right";
        case 2: return "mid";
        case 3: return "side";
        default: return {};
    }
}

void StereoAnalyzerClientChannel::setColour (juce::Colour newColour)
{
    tile = EQBandFill::createHatchTile (getType(), newColour);
    SimpleColorableObject::setColour (newColour);
}

void StereoAnalyzerClientChannel::clearPeaks()
{
    std::fill (peaks.begin(), peaks.end(), lowestLevel);
}

void StereoAnalyzerClientChannel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* s = getSettings();

    if (s == nullptr)
        return;

    // A reset request is answered once, whenever this display hears of it.
    const auto resets = s->getPeakHoldResets();

    if ((int) smoothed.size() != s->getFftSize() || resets != seenPeakResets)
        clearPeaks();

    seenPeakResets = resets;
}

void StereoAnalyzerClientChannel::pushSpectrum (const float* v, int n)
{
    if (v == nullptr || n <= 0)
        return;

    if ((int) smoothed.size() != n)
    {
        setSize (smoothed, n, 0.0f);
        clearPeaks(); // per column: its size stays the width
    }

    auto* s = getSettings();
    const float r = s != nullptr ? (float) s->getReleaseFactor() : 0.0f;

    for (int i = 0; i < n; ++i)
    {
        const float x = std::isfinite (v[i]) ? v[i] : 0.0f;
        smoothed[(size_t) i] = juce::jmax (x, r * smoothed[(size_t) i] + (1.0f - r) * x);
    }
}

void StereoAnalyzerClientChannel::computeColumns (int w, int h)
{
    auto* s = getSettings();
    const int n = (int) smoothed.size();

    if (s == nullptr || w <= 0)
        return;

    if ((int) columns.size() != w)
    {
        // Nothing measured yet reads as silence, not as 0 dB.
        setSize (columns, w, lowestLevel);
        setSize (peaks, w, lowestLevel);
    }

    const double rate = s->getSampleRate();

    if (isKnownRate (rate) && n > 0)
    {
        const float m = (float) (rate * 0.5);
        const double ratio = s->getFrequencyRatio();
        const double slope = s->getSlope();
        // Bins above half the rate hold the mirror image of those below: never shown.
        const int nyquistBin = n / 2;

        binLevels.resize ((size_t) (nyquistBin + 1));

        for (int i = 0; i <= nyquistBin; ++i)
        {
            const double tilt = i > 0 ? slope * std::log2 ((double) i / n) : -slope * std::log2 ((double) m);
            binLevels[(size_t) i] = (float) (20.0 * std::log10 (juce::jmax ((double) smoothed[(size_t) i], 1.0e-15)) + tilt);
        }

        const double top = topFrequency / m;
        double previous = 0.0;

        for (int j = 0; j < w; ++j)
        {
            const double position = w > 1 ? (double) j / (w - 1) : 0.0;
            const double b = std::pow (ratio, position) / ratio * top;
            float level = lowestLevel;

            if (previous <= 1.0)
            {
                const double from = previous * 0.5 * n, to = b * 0.5 * n;
                const int lo = juce::jlimit (0, nyquistBin, (int) std::floor (from));
                const int hi = juce::jlimit (0, nyquistBin + 1, (int) std::ceil (to));

                // Rounding the edges outwards never leaves a range empty; a column holds a bin
                // only when a bin's frequency lies inside it.
                if (std::floor (to) > from && lo < hi)
                {
                    level = binLevels[(size_t) lo];
                    for (int k = lo + 1; k < hi; ++k)
                        level = juce::jmax (level, binLevels[(size_t) k]);
                }
                else
                {
                    // No bin in this column: a cosine step between its two neighbours.
                    const double pos = juce::jlimit (0.0, (double) nyquistBin, (n - 1) * b * 0.5);
                    const int g = (int) pos;
                    const int g1 = juce::jmin (g + 1, nyquistBin);
                    const float weight = (float) ((1.0 - std::cos ((pos - g) * juce::MathConstants<double>::pi)) * 0.5);
                    level = binLevels[(size_t) g1] * weight + binLevels[(size_t) g] * (1.0f - weight);
                }
            }

            columns[(size_t) j] = level;
            peaks[(size_t) j] = juce::jmax (peaks[(size_t) j], level);
            previous = b;
        }
    }

    const double center = s->getCenter();
    const double range = s->getRange();

    auto toHeights = [&] (const std::vector<float>& levels, std::vector<float>& heights)
    {
        heights.resize (levels.size());

        for (size_t j = 0; j < levels.size(); ++j)
        {
            const double y = -h * ((double) levels[j] + center) / range;
            // Far outside the picture is as good as any value beyond it, and stays finite as a float.
            heights[j] = std::isfinite (y) ? (float) juce::jlimit (-1.0e6, 1.0e6, y) : (float) h;
        }

        s->smoothBinsUp (heights.data(), (int) heights.size());
        s->smoothBinsDown (heights.data(), (int) heights.size());
    };

    toHeights (columns, columnHeights);
    toHeights (peaks, peakHeights);
}

void StereoAnalyzerClientChannel::paint (juce::Graphics& g, int w, int h, juce::Colour colour)
{
    auto* channel = renderer.get();

    if (! isEnabled() || channel == nullptr)
        return;

    const auto& spectra = channel->getSpectra();
    const int view = getType();
    const int n = spectra.getNumSamples();

    if (spectra.getNumChannels() <= view || view < 0 || n <= 0)
        return;

    // The renderer hands the transform's own layout: real parts up to half the rate, then the
    // imaginary parts; a real signal's bins above half the rate mirror those below.
    const float* f = spectra.getReadPointer (view);
    magnitudes.resize ((size_t) n);
    const int half = n / 2;
    magnitudes[0] = std::abs (f[0]);

    if (n > 1)
    {
        magnitudes[(size_t) half] = std::abs (f[half]);
        for (int k = 1; k < half; ++k)
            magnitudes[(size_t) k] = magnitudes[(size_t) (n - k)] = std::hypot (f[k], f[half + k]);
    }

    pushSpectrum (magnitudes.data(), n);

    if (getSettings() == nullptr || smoothed.empty() || w <= 0 || h <= 0)
        return;

    computeColumns (w, h);

    const float bottom = (float) h;
    juce::Path fill, peak;
    fill.preallocateSpace (3 * w + 8);
    peak.preallocateSpace (3 * w + 8);
    fill.startNewSubPath ((float) w, bottom);
    fill.lineTo (0.0f, bottom);
    peak.startNewSubPath ((float) w, bottom);
    peak.lineTo (0.0f, bottom);

    for (int j = 0; j < w; ++j)
    {
        fill.lineTo ((float) j, juce::jlimit (0.0f, bottom, columnHeights[(size_t) j]));
        peak.lineTo ((float) j, juce::jlimit (0.0f, bottom, peakHeights[(size_t) j]));
    }

    fill.closeSubPath();

    g.setColour (colour.withMultipliedAlpha (0.6f));
    g.strokePath (peak, juce::PathStrokeType (0.5f));

    // The hatch tiled from the origin, drawn through the area as a clip: a ready image of the
    // hatch costs a fraction of a tiled fill.
    g.saveState();
    g.reduceClipRegion (fill);
    g.setOpacity (0.5f);
    g.drawImageAt (EQBandFill::createHatchImage (getType(), getColour(), w, h), 0, 0);
    g.restoreState();
}

void StereoAnalyzerClientChannel::install()
{
    AnalyserDisplays::setStereoClientMaker ([] (int t, StereoAnalyzerRenderer& r, const juce::String& suffix) -> AnalyzerClient* {
        return new StereoAnalyzerClientChannel (t, r, suffix);
    });
}
} // namespace pallvenor
