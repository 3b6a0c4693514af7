#pragma once

#include "HostedPlugin.h"

#include <complex>
#include <memory>
#include <vector>

// The equaliser's stored form as a host test writes it, and the responses its bands are designed to
// have, written out from the published filter formulas rather than taken from the product.
namespace pallvenor::host
{
using Complex = std::complex<double>;

namespace band
{
enum Type
{
    peak = 0,
    lowShelf = 1,
    highShelf = 2,
    bandPass = 3,
    lowPass = 4,
    highPass = 5,
    notch = 6,
    gain = 7,
    highPass18 = 8,
    highPass6 = 9,
    lowPass6 = 10
};

enum Channel
{
    all = 0,
    left = 1,
    right = 2,
    mid = 3,
    side = 4
};
} // namespace band

/** One band as a user sets it: gain in dB for peak, shelves and gain; Q for peak and pass filters (for
    the shelves the slope S); band pass, pass filters and notch ignore the gain. */
struct BandSpec
{
    int type = band::peak;
    double hz = 1000.0;
    double gainDb = 0.0;
    double q = 1.0;
    bool linearPhase = false;
    int channel = band::all;
};

/** The gain scale of a scene that has not been told another: a stored gain of 1 means this many dB. */
constexpr double defaultGainScale = 15.0;

/** The complex response of the band's design at `hz` when it runs at `processingRate` (a linear-phase
    band applies only its magnitude; the caller decides which it wants). */
Complex designedResponse (const BandSpec& band, double hz, double processingRate);

/** A band's operator on the (left, right) phasors of one frequency, by its channel. */
void applyOnChannels (Complex& left, Complex& right, Complex h, int channel);

/** What a test stores in the plug-in: the bands of the one scene, the realtime oversampling ratio as a
    power of two, and the element's dry and wet gains. */
struct EQSetup
{
    std::vector<BandSpec> bands;
    int oversamplingExponent = 0;
    double dry = 0.0, wet = 1.0;
    /** The offline oversampler's own ratio, or -1 for one that follows the realtime oversampler. */
    int offlineOversamplingExponent = -1;
};

/** The processor state the plug-in wrote, parsed; null when it is not the product's XML. */
std::unique_ptr<juce::XmlElement> processorState (juce::AudioPluginInstance& plugin);

/** The processor's XML handed back to the plug-in as a host state. */
juce::MemoryBlock hostStateOf (const juce::XmlElement& processorXml);

/** The first child of `parent` whose tag is exactly `tag` (JUCE's lookup ignores case). */
juce::XmlElement* childWithTag (const juce::XmlElement& parent, const juce::String& tag);

/** Where a processor state holds the product's content: in the current preset of its preset list,
    which a restore applies, and at its top, which a restore reads only without a preset list. */
std::vector<juce::XmlElement*> productContents (juce::XmlElement& processorXml);

/** The setup written into one copy of the product's content. */
void applySetup (juce::XmlElement& content, const EQSetup& setup);

/** The plug-in's own state with the scene's bands, the oversampling ratio and dry/wet replaced by the
    setup's in both copies of the content; empty when the plug-in's state has no element root. */
juce::MemoryBlock stateWithSetup (juce::AudioPluginInstance& plugin, const EQSetup& setup);

/** The bands the plug-in's state holds, in list order, read back the way `stateWithSetup` writes them. */
std::vector<BandSpec> storedBands (juce::AudioPluginInstance& plugin);
} // namespace pallvenor::host
