/*
 * Converts a band's parameter values to and from what is shown, typed and saved. A value change
 * goes through the base class and then to publishBandCoefficients, which redesigns the band's
 * filter on the calling thread. Parameters hold a plain pointer to their band and ask it for its
 * name, axis, gain scale and rate; without a band they use the constants below or their own
 * atomics. Text that cannot be converted gives back the current value.
 */
#include "eq/BandParameters.h"

#include "eq/BiquadPeakEQCoeffs.h"
#include "object/Singleton.h"
#include "object/StoredNumbers.h"
#include "parameters/ParameterControl.h"
#include "parameters/ParameterText.h"
#include "services/MenuSeam.h"

#include <cmath>
#include <limits>

namespace pallvenor
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr double defaultGainScale = 15.0;
constexpr double defaultMinFrequency = 20.0, defaultMaxFrequency = 20000.0;

struct TypeOption
{
    const char* name;
    // The number the parameter stores, which is not the row's place in the menu: the seventh row
    // holds 8.
    int value;
    const char* icon;
};

// In menu order: the slopes sit with the passes they belong to.
constexpr TypeOption typeOptions[] = {
    { "peak", 0, "pk" },
    { "low shelf", 1, "ls" },
    { "high shelf", 2, "hs" },
    { "band pass", 3, "bp" },
    { "low pass", 4, "lp" },
    { "high pass", 5, "hp" },
    { "high pass (18db)", 8, "hp" },
    { "high pass (6db)", 9, "hp" },
    { "low pass (6db)", 10, "lp" },
    { "notch", 6, "nt" },
    { "gain", 7, "volume" },
};

} // namespace

/** The band-type prototype lives until shutdown. */
class BandTypePrototype : public BandTypeParameter,
                          public juce::DeletedAtShutdown
{
public:
    BandTypePrototype() = default;
    ~BandTypePrototype() override { clearSingletonInstance(); }

    PALLVENOR_DECLARE_SINGLETON (BandTypePrototype)
};

PALLVENOR_IMPLEMENT_SINGLETON (BandTypePrototype)

//==============================================================================
BandTypeParameter::BandTypeParameter (BiquadPeakEQCoeffs* owner)
    : SimpleParameter ("type", 0.0, 10.0, 0.0), band (owner)
{
    for (const auto& o : typeOptions)
        addOption (new ParameterOption (o.name, (double) o.value, o.icon));

    setLongName ("type");
}

juce::String BandTypeParameter::getName() const
{
    return band != nullptr ? band->getName() + "-type" : juce::String ("type");
}

void BandTypeParameter::valueChanged (double newValue)
{
    SimpleParameter::valueChanged (newValue);
    publishBandCoefficients (band);
}

juce::String BandTypeParameter::getTypeName (double typeValue)
{
    // Compared exactly, without rounding: 4.0 gives "low pass" and 4.4 the empty text.
    for (const auto& o : typeOptions)
        if ((double) o.value == typeValue)
            return o.name;

    return {};
}

void BandTypeParameter::addTypesToMenu (juce::PopupMenu& menu) const
{
    addOptionsToMenu (menu, 0);
}

void BandTypeParameter::chooseType (std::function<void (int)> onChosen)
{
    juce::PopupMenu menu;
    addTypesToMenu (menu);

    // The parameter may be gone by the time the menu answers, so the callback holds it weakly;
    // onChosen then still runs and gets -1.
    MenuSeam::show (menu, juce::PopupMenu::Options().withMousePosition(),
                    [self = juce::WeakReference<Parameter> (this),
                     onChosen = std::move (onChosen)] (int result)
                    {
                        // Ids start at 1 and follow the option order, so id 7 reads index 6 and
                        // yields type 8. A dismissed menu gives 0, index -1 finds no option, and
                        // -1 is passed on.
                        int chosen = -1;

                        if (auto* p = self.get())
                            if (auto* option = p->getOptions()[result - 1])
                                chosen = (int) option->value;

                        if (onChosen != nullptr)
                            onChosen (chosen);
                    });
}

BandTypeParameter* BandTypeParameter::getPrototype()
{
    return BandTypePrototype::getInstance();
}

//==============================================================================
BiquadGainParameter::BiquadGainParameter (BiquadPeakEQCoeffs* owner)
    : DBParameter ("gain", -1.0, 1.0, 0.0), band (owner)
{
    setLongName ("gain");
    setIconName ("eqGain");
    setStepSize (4, false, 200.0);
    setStepSize (20, true, 500.0);
}

juce::String BiquadGainParameter::getName() const
{
    return band != nullptr ? band->getName() + "-gain" : SimpleNamableObject::getName();
}

void BiquadGainParameter::valueChanged (double newValue)
{
    DBParameter::valueChanged (newValue);
    publishBandCoefficients (band);
}

double BiquadGainParameter::getGainScale() const
{
    return band != nullptr ? band->getGainScale() : defaultGainScale;
}

juce::String BiquadGainParameter::getText (Parameter& parameter)
{
    return parametertext::formatFixed (parameter.getValue() * getGainScale(), 2) + "db";
}

double BiquadGainParameter::parseText (Parameter& parameter, const juce::String& text)
{
    // The read-out is in dB; reading typed dB as the stored fraction would turn "6" into a full boost.
    const auto db = parametertext::readNumber (text);

    if (! db)
        return parameter.getValue();

    // A scale that is zero or not finite cannot be divided by. Otherwise 6 typed on a scale of 15
    // becomes 0.4, and 30 becomes 2.0, as no limit to -1..1 is applied here.
    const double scale = getGainScale();

    if (! std::isfinite (scale) || scale == 0.0)
        return parameter.getValue();

    return *db / scale;
}

//==============================================================================
BiquadFrequencyParameter::BiquadFrequencyParameter (BiquadPeakEQCoeffs* owner)
    : SimpleParameter ("freq", 0.0, 1.0, 0.5), band (owner)
{
    setLongName ("frequency");
    setIconName ("eqFreq");
    setStepSize (4, false, 500.0);
    setStepSize (20, true, 500.0);

    // The base constructor cannot reach this class's valueChanged, so w0 gets its first value
    // here. The start value 0.5 is about 632.46 Hz, which at 44100 Hz makes w0 about 0.0901.
    if (band == nullptr)
        ownW0.store (twoPi * getFrequencyHz() / ownRate.load());
}

juce::String BiquadFrequencyParameter::getName() const
{
    return band != nullptr ? band->getName() + "-frequency" : SimpleNamableObject::getName();
}

void BiquadFrequencyParameter::valueChanged (double newValue)
{
    // Stored before the base class runs, so that code it calls reads a w0 that fits the new
    // frequency. getFrequencyHz() reads the parameter's value, not newValue, so that value must
    // already be in place when this is called.
    if (band == nullptr)
        ownW0.store (twoPi * getFrequencyHz() / ownRate.load (std::memory_order_relaxed), std::memory_order_relaxed);

    SimpleParameter::valueChanged (newValue);
    publishBandCoefficients (band);
}

double BiquadFrequencyParameter::getMinFrequency() const
{
    return band != nullptr ? band->getMinFrequency() : defaultMinFrequency;
}

double BiquadFrequencyParameter::getMaxFrequency() const
{
    return band != nullptr ? band->getMaxFrequency() : defaultMaxFrequency;
}

double BiquadFrequencyParameter::getFrequencyRatio() const
{
    return getMaxFrequency() / getMinFrequency();
}

double BiquadFrequencyParameter::getFrequencyHz() const
{
    if (band != nullptr)
        return band->getFrequencyHz();

    const double r = getFrequencyRatio();
    return getMaxFrequency() * std::pow (r, getValue()) / r;
}

std::optional<double> BiquadFrequencyParameter::getValueForFrequency (double hz) const
{
    const double r = getFrequencyRatio();
    const double top = getMaxFrequency();

    // The negated tests also catch NaN, for which these comparisons fail. R = 1 is refused because
    // ln R, the divisor below, would be zero.
    if (! (std::isfinite (hz) && hz > 0.0) || ! (std::isfinite (r) && r > 0.0 && r != 1.0)
        || ! (std::isfinite (top) && top > 0.0))
        return std::nullopt;

    // On 20 Hz to 20 kHz, 200 Hz gives ln 10 / ln 1000, or one third. Frequencies off the axis are
    // not pulled back: 10 Hz gives about -0.1.
    const double v = std::log (r * hz / top) / std::log (r);

    if (! std::isfinite (v))
        return std::nullopt;

    return v;
}

std::optional<double> BiquadFrequencyParameter::getValueHittingFrequency (double hz) const
{
    const auto v = getValueForFrequency (hz);

    if (! v)
        return std::nullopt;

    // log and pow are each rounded, so the Hz of v can miss hz by an ulp; a stored frequency
    // would then move a little on every save and reload. A value a few ulps away whose Hz is
    // exactly hz is taken instead when there is one, else the nearest Hz among them.
    const double r = getFrequencyRatio();
    const double top = getMaxFrequency();
    // Must round exactly as getFrequencyHz() does, hence the same operations in the same order;
    // the band's own getFrequencyHz() uses them too.
    const auto hzAt = [r, top] (double position) { return top * std::pow (r, position) / r; };
    double best = *v, bestError = std::abs (hzAt (*v) - hz);

    double above = *v, below = *v;
    constexpr double inf = std::numeric_limits<double>::infinity();

    // Each step moves one representable number further out on both sides, so at most 64 neighbours
    // are tried, and an exact hit ends the search.
    for (int step = 1; step <= 32 && bestError > 0.0; ++step)
    {
        above = std::nextafter (above, inf);
        below = std::nextafter (below, -inf);

        for (const double candidate : { above, below })
            if (const double error = std::abs (hzAt (candidate) - hz); error < bestError)
            {
                best = candidate;
                bestError = error;
            }
    }

    return best;
}

double BiquadFrequencyParameter::getW0() const noexcept
{
    return band != nullptr ? band->getW0() : ownW0.load (std::memory_order_relaxed);
}

double BiquadFrequencyParameter::getSampleRate() const noexcept
{
    return band != nullptr ? band->getSampleRate() : ownRate.load (std::memory_order_relaxed);
}

void BiquadFrequencyParameter::setSampleRate (double rate, bool sendChangeMessageNow)
{
    // A rate that is NaN, infinite, zero or negative is ignored altogether, with no message sent,
    // because w0 is divided by it.
    if (! (std::isfinite (rate) && rate > 0.0))
        return;

    if (band != nullptr)
    {
        band->setSampleRate (rate);
    }
    else
    {
        ownRate.store (rate, std::memory_order_relaxed);
        // The value stays the same; passing it through valueChanged recomputes w0 from the new
        // rate. Going from 44100 to 88200 halves w0.
        valueChanged (getValue());
    }

    if (sendChangeMessageNow)
        sendChangeMessage();
}

// On the 20 Hz to 20 kHz axis 1000 Hz lies at about 0.566, which is the midpoint handed over. If
// the axis has no position for it, the skew is not touched.
void BiquadFrequencyParameter::prepareValueEditor (ParameterControl& control)
{
    // A plain position on the axis puts its geometric middle there (632 Hz from 20 Hz to
    // 20 kHz); the control is skewed so that half its travel lands on 1000 Hz.
    if (const auto middle = getValueForFrequency (1000.0))
        control.setSkewFactorFromMidPoint (*middle);
}

juce::String BiquadFrequencyParameter::getText (Parameter&)
{
    return parametertext::formatFixed (getFrequencyHz(), 2) + "hz";
}

double BiquadFrequencyParameter::parseText (Parameter& parameter, const juce::String& text)
{
    // Zero and negative numbers have no logarithm, so they fall through to the current value, as
    // text without a number does.
    if (const auto hz = parametertext::readNumber (text))
        if (const auto v = getValueForFrequency (*hz))
            return *v;

    return parameter.getValue();
}

juce::XmlElement* BiquadFrequencyParameter::createParameterXml (const juce::String& nameSuffix, int mode)
{
    auto* element = SimpleParameter::createParameterXml (nameSuffix, mode);
    // Set after the base class has filled the element, so that "value" ends up holding Hz and
    // "absolute" tells readStoredNumber to treat it so.
    element->setAttribute ("absolute", "1");
    setStoredNumber (*element, "value", getFrequencyHz());
    return element;
}

void BiquadFrequencyParameter::writeXmlContent (juce::XmlElement& element, int mode) const
{
    SimpleParameter::writeXmlContent (element, mode);
    element.setAttribute ("absolute", "1");
    setStoredNumber (element, "value", getFrequencyHz());
}

std::optional<double> BiquadFrequencyParameter::readStoredNumber (const juce::XmlElement& element,
                                                                  const juce::String& attribute) const
{
    // Without the mark the number is left to the base class. With it, 632.46 Hz saved at position
    // 0.5 on 20 Hz to 20 kHz comes back as about 0.546 on an axis from 10 Hz to 20 kHz.
    if (! element.getBoolAttribute ("absolute"))
        return SimpleParameter::readStoredNumber (element, attribute);

    // Hz that are missing, not positive or not finite keep the current frequency.
    if (const auto hz = parametertext::readNumber (element.getStringAttribute ("value")))
        return getValueHittingFrequency (*hz);

    return std::nullopt;
}

//==============================================================================
BiquadWidthParameter::BiquadWidthParameter (BiquadPeakEQCoeffs* owner, const juce::String& storedName)
    : SimpleParameter (storedName, -2.0, 2.0, 0.0), band (owner)
{
    setLongName ("Q");
    setIconName ("q");
    setStepSize (4, false, 500.0);
    setStepSize (0, false, 50.0);
    setStepSize (20, true, 500.0);
}

juce::String BiquadWidthParameter::getName() const
{
    return band != nullptr ? band->getName() + "-width" : SimpleNamableObject::getName();
}

void BiquadWidthParameter::valueChanged (double newValue)
{
    // Stored before the band is told, so that a redesign reading getQ() sees the new width. Value
    // -1 gives Q 10 and 1 gives 0.1; an integer parameter is rounded first.
    q.store (std::pow (0.1, isInteger() ? std::nearbyint (newValue) : newValue), std::memory_order_relaxed);
    SimpleParameter::valueChanged (newValue);
    publishBandCoefficients (band);
}

juce::String BiquadWidthParameter::getText (Parameter&)
{
    return parametertext::formatFixed (getQ(), 2);
}

double BiquadWidthParameter::parseText (Parameter& parameter, const juce::String& text)
{
    const auto typed = parametertext::readNumber (text);

    if (! typed)
        return parameter.getValue();

    // The limits keep the logarithm defined for zero and negative input and match the value range:
    // 100 gives -2, 0.01 gives 2, and 10 gives -1.
    return std::log (juce::jlimit (0.01, 100.0, *typed)) / std::log (0.1);
}
} // namespace pallvenor
