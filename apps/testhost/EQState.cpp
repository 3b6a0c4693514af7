/*
 * Turns an equaliser setup into a state the plug-in can restore, reads the bands back out of a
 * saved state, and computes the response those bands should have. A state is unwrapped to XML,
 * edited in each copy of the product's content and wrapped again. Writing and reading use the same
 * conversions between Q or decibels and stored values, so a change to one needs its inverse in the
 * other. The response functions work on plain numbers and never touch the plug-in, which keeps the
 * expectation independent of what is measured.
 */
#include "EQState.h"

#include <cmath>

namespace pallvenor::host
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// Evaluates the transfer function on the unit circle at w radians per sample. The coefficients
// need no normalising, since a0 takes part in the division. At w = 0 the result is the sum of the
// b values over the sum of the a values.
Complex biquad (double b0, double b1, double b2, double a0, double a1, double a2, double w)
{
    const Complex z1 = std::polar (1.0, -w), z2 = z1 * z1;
    return (b0 + b1 * z1 + b2 * z2) / (a0 + a1 * z1 + a2 * z2);
}

/** A Butterworth design of the bilinear transform: the analog prototype at the pre-warped frequency. */
Complex butterworth (int order, bool highPass, double w, double w0)
{
    Complex s (0.0, std::tan (w / 2.0) / std::tan (w0 / 2.0));

    // Inverting s mirrors the low-pass into a high-pass. It needs w above 0, because s is zero
    // there.
    if (highPass)
        s = 1.0 / s;

    Complex h = 1.0 / (s + 1.0);

    // At w = w0 s is j, so the first-order part has a magnitude of 0.7071 and this quadratic one
    // of 1: both orders are 3 dB down at the corner. Any order other than 3 is treated as 1.
    if (order == 3)
        h /= s * s + s + 1.0;

    return h;
}

juce::String number (double v) { return juce::String (v, 12); }

void addParameter (juce::XmlElement& parent, const juce::String& name, double value)
{
    auto* p = parent.createNewChildElement ("parameter");
    p->setAttribute ("name", name);
    p->setAttribute ("value", number (value));
}

void setParameterValue (juce::XmlElement& parent, const juce::String& name, double value)
{
    // Changes the first parameter of that name and appends one only if there is none, so repeated
    // calls do not pile up duplicates.
    for (auto* child : parent.getChildWithTagNameIterator ("parameter"))
        if (child->getStringAttribute ("name") == name)
        {
            child->setAttribute ("value", number (value));
            return;
        }

    addParameter (parent, name, value);
}

/** Types whose vertical position sets the Q; the others take the gain from it. */
bool gainSetsQ (int type) { return type >= band::bandPass && type != band::gain; }

// The caller owns the returned element until it is inserted into a parent, which then deletes it.
juce::XmlElement* bandElement (const BandSpec& spec, int index)
{
    // the band's parameters carry the band's name; a name per band keeps every element readable alone
    const juce::String name = "band" + juce::String (index + 1);
    auto* element = new juce::XmlElement ("multifxchainelement");
    element->setAttribute ("type", "multifxchainelement");
    element->setAttribute ("typename", "EQBand");
    element->setAttribute ("name", name);
    element->setAttribute ("muted", "0");
    element->setAttribute ("soloed", "0");
    element->setAttribute ("bandPassDetector", "0");
    element->setAttribute ("externalsidechain", "0");
    element->setAttribute ("sidechainsource", "");

    // The stored value is a logarithm of Q to base 100, so Q 10 is stored as 0.5 and Q 1 as 0. Q
    // has to be above zero.
    const double gainValue = gainSetsQ (spec.type) ? std::log (spec.q) / std::log (100.0) : spec.gainDb / defaultGainScale;
    // For peaks and shelves the width is a logarithm to base 0.1: Q 0.1 gives 1 and Q 10 gives -1.
    // The other types store 0, which reads back as Q 1 where the gain does not set it.
    const double widthValue = spec.type <= band::highShelf ? std::log (spec.q) / std::log (0.1) : 0.0;

    auto* parameters = element->createNewChildElement ("parameters");
    parameters->setAttribute ("name", "parameters");
    auto* frequency = parameters->createNewChildElement ("parameter");
    frequency->setAttribute ("name", name + "-frequency");
    frequency->setAttribute ("value", number (spec.hz));
    frequency->setAttribute ("absolute", "1");
    addParameter (*parameters, name + "-gain", gainValue);
    addParameter (*parameters, name + "-width", widthValue);
    addParameter (*parameters, name + "-type", spec.type);
    addParameter (*parameters, "linearPhase", spec.linearPhase ? 1.0 : 0.0);
    // The channel sits on the band element itself, not under its parameters, and is read back from
    // the same place.
    addParameter (*element, "chan", spec.channel);
    return element;
}

bool isBandElement (const juce::XmlElement& e) { return e.getStringAttribute ("typename") == "EQBand"; }
} // namespace

Complex designedResponse (const BandSpec& spec, double hz, double processingRate)
{
    const double w = 2.0 * pi * hz / processingRate;
    // Both angles are relative to the rate the bands run at, so under oversampling the same
    // frequency in Hz gives a smaller angle.
    const double w0 = 2.0 * pi * spec.hz / processingRate;
    const double c = std::cos (w0), sn = std::sin (w0);
    const double alpha = sn / (2.0 * spec.q);

    switch (spec.type)
    {
        case band::peak:
        {
            // This is the square root of the linear gain, hence the 40: 6 dB gives 1.4125, and the
            // response at the centre is its square, 1.995.
            const double a = std::pow (10.0, spec.gainDb / 40.0);
            return biquad (1.0 + alpha * a, -2.0 * c, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * c, 1.0 - alpha / a, w);
        }
        case band::lowShelf:
        case band::highShelf:
        {
            const double a = std::pow (10.0, spec.gainDb / 40.0);
            // slopes above 1 are compressed towards 2 at S = 10000
            const double slope = spec.q > 1.0 ? 1.0 + 0.1 * std::sqrt (spec.q / 100.0) : spec.q;
            // For slopes up to 1 the root is of a positive number, since a * a + 1 exceeds the
            // square of a - 1. At 6 dB and slope 0.8 it is the root of 3.574.
            const double s = sn * std::sqrt ((a * a + 1.0) / slope - (a - 1.0) * (a - 1.0));

            if (spec.type == band::lowShelf)
                return biquad (a * ((a + 1) - (a - 1) * c + s), 2 * a * ((a - 1) - (a + 1) * c), a * ((a + 1) - (a - 1) * c - s),
                               (a + 1) + (a - 1) * c + s, -2 * ((a - 1) + (a + 1) * c), (a + 1) + (a - 1) * c - s, w);

            return biquad (a * ((a + 1) + (a - 1) * c + s), -2 * a * ((a - 1) + (a + 1) * c), a * ((a + 1) + (a - 1) * c - s),
                           (a + 1) - (a - 1) * c + s, 2 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - s, w);
        }
        case band::bandPass: return biquad (alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * c, 1.0 - alpha, w);
        case band::lowPass: return biquad ((1 - c) / 2, 1 - c, (1 - c) / 2, 1.0 + alpha, -2.0 * c, 1.0 - alpha, w);
        case band::highPass: return biquad ((1 + c) / 2, -(1 + c), (1 + c) / 2, 1.0 + alpha, -2.0 * c, 1.0 - alpha, w);
        case band::notch: return biquad (1.0, -2.0 * c, 1.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha, w);
        // A plain factor with no phase, applied in full and so divided by 20: -3 dB gives 0.708.
        case band::gain: return std::pow (10.0, spec.gainDb / 20.0);
        case band::highPass18: return butterworth (3, true, w, w0);
        case band::highPass6: return butterworth (1, true, w, w0);
        case band::lowPass6: return butterworth (1, false, w, w0);
        // An unknown type counts as a band that does nothing.
        default: return 1.0;
    }
}

void applyOnChannels (Complex& left, Complex& right, Complex h, int channel)
{
    switch (channel)
    {
        case band::left: left *= h; break;
        case band::right: right *= h; break;
        case band::mid:
        case band::side:
        {
            // The sums are not scaled here; the halves below make up for it. With left 1 and right
            // 0, silencing mid leaves a side of -1, which returns as left 0.5 and right -0.5.
            Complex mid = left + right, side = right - left;
            (channel == band::mid ? mid : side) *= h;
            right = (side + mid) * 0.5;
            left = (mid - side) * 0.5;
            break;
        }
        default:
            left *= h;
            right *= h;
            break;
    }
}

std::unique_ptr<juce::XmlElement> processorState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    // Two wrappings come off before the XML can be parsed. The result is null if the remaining
    // bytes are not JUCE's binary XML.
    const auto chunk = processorChunk (componentChunk (state));
    return juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
}

juce::MemoryBlock hostStateOf (const juce::XmlElement& processorXml)
{
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (processorXml, chunk);
    return hostStateWithComponentChunk (chunk);
}

juce::XmlElement* childWithTag (const juce::XmlElement& parent, const juce::String& tag)
{
    // Looks at direct children only and returns the first match, which stays the property of its
    // parent.
    for (auto* child : parent.getChildIterator())
        if (child->getTagName() == tag)
            return child;

    return nullptr;
}

std::vector<juce::XmlElement*> productContents (juce::XmlElement& processorXml)
{
    std::vector<juce::XmlElement*> contents;

    // The current preset's copy comes first and the top level last, so there is at least one
    // entry. The pointers are valid only as long as the given element lives.
    if (auto* presets = childWithTag (processorXml, "presetlistbase"))
        if (auto* current = childWithTag (*presets, "preset"))
            contents.push_back (current);

    contents.push_back (&processorXml);
    return contents;
}

void applySetup (juce::XmlElement& content, const EQSetup& setup)
{
    auto* scene = childWithTag (content, "eqscene");

    if (scene == nullptr)
    {
        scene = content.createNewChildElement ("eqscene");
        scene->setAttribute ("type", "eqscene");
    }

    // Runs backwards so that a removal does not shift the children still to be visited. The
    // removed elements are deleted as well.
    for (int i = scene->getNumChildElements(); --i >= 0;)
        if (isBandElement (*scene->getChildElement (i)))
            scene->removeChildElement (scene->getChildElement (i), true);

    // The bands take the positions from 0 up in the order of the list, ahead of anything else the
    // scene stores.
    for (int i = 0; i < (int) setup.bands.size(); ++i)
        scene->insertChildElement (bandElement (setup.bands[(size_t) i], i), i);

    if (auto* oversampler = childWithTag (content, "multioversampler"))
        oversampler->setAttribute ("ratio", setup.oversamplingExponent);

    if (auto* offline = childWithTag (content, "offlinemultioversampler"))
    {
        // A negative exponent means that offline rendering follows the ordinary ratio. The stored
        // offline ratio then stays as it was, with only the sync parameter set to 1.
        const bool follows = setup.offlineOversamplingExponent < 0;
        setParameterValue (*offline, "sync", follows ? 1.0 : 0.0);

        if (! follows)
            offline->setAttribute ("ratio", setup.offlineOversamplingExponent);
    }

    setParameterValue (content, "dry", setup.dry);
    setParameterValue (content, "wet", setup.wet);
}

juce::MemoryBlock stateWithSetup (juce::AudioPluginInstance& plugin, const EQSetup& setup)
{
    auto root = processorState (plugin);

    // The empty block tells the caller that the plug-in's state could not be read.
    if (root == nullptr)
        return {};

    for (auto* content : productContents (*root))
        applySetup (*content, setup);

    return hostStateOf (*root);
}

std::vector<BandSpec> storedBands (juce::AudioPluginInstance& plugin)
{
    std::vector<BandSpec> bands;
    const auto root = processorState (plugin);
    // Reads the top-level copy, not the one inside the preset. Without a state or a scene the list
    // is empty.
    auto* scene = root != nullptr ? childWithTag (*root, "eqscene") : nullptr;

    if (scene == nullptr)
        return bands;

    for (auto* element : scene->getChildIterator())
    {
        if (! isBandElement (*element))
            continue;

        // The parameter names are built from the name stored on the element, not from its
        // position, so bands are found even if they were renamed or moved.
        const auto name = element->getStringAttribute ("name");
        const auto* parameters = childWithTag (*element, "parameters");
        const auto valueOf = [] (const juce::XmlElement* parent, const juce::String& parameterName)
        {
            if (parent != nullptr)
                for (auto* p : parent->getChildWithTagNameIterator ("parameter"))
                    if (p->getStringAttribute ("name") == parameterName)
                        return p->getDoubleAttribute ("value", std::nan (""));

            return std::nan ("");
        };

        BandSpec spec;
        // The type has to be known first, because it decides whether the stored gain is read as
        // decibels or as Q.
        spec.type = (int) std::lround (valueOf (parameters, name + "-type"));
        spec.hz = valueOf (parameters, name + "-frequency");
        const double gainValue = valueOf (parameters, name + "-gain");
        const double widthValue = valueOf (parameters, name + "-width");
        spec.gainDb = gainSetsQ (spec.type) ? 0.0 : gainValue * defaultGainScale;
        // Undoes the logarithms used for writing: a gain value of 0.5 gives 100 to the power 0.5,
        // a Q of 10, and a width of 1 gives Q 0.1.
        spec.q = gainSetsQ (spec.type) ? std::pow (100.0, gainValue) : std::pow (0.1, widthValue);
        spec.linearPhase = valueOf (parameters, "linearPhase") >= 0.5;
        spec.channel = (int) std::lround (valueOf (element, "chan"));
        bands.push_back (spec);
    }

    return bands;
}
} // namespace pallvenor::host
