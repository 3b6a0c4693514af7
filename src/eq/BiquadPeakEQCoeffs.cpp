/*
 * Designs one band's biquad from its type, gain, frequency, width and sample rate. A parameter
 * change arrives either through publishBandCoefficients, which redesigns at once on the thread
 * that made it, or through recalculate, which also brings the icons up to date. Both lead to
 * calculateCoefficients, which lets one thread at a time run calculateOnce. That reads the current
 * values afresh and keeps the previous design if a result is not finite.
 */
#include "eq/BiquadPeakEQCoeffs.h"

#include "object/Translate.h"

#include <algorithm>
#include <cmath>

namespace pallvenor
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr double maxGainDb = 200.0;

} // namespace

void publishBandCoefficients (BiquadPeakEQCoeffs* band) noexcept
{
    // Calls updateCoefficients rather than recalculate, so no icon work is started from the
    // caller's thread, which may be the audio thread. Parameters without a band pass null.
    if (band != nullptr)
        band->updateCoefficients (BiquadPeakEQCoeffs::Change::other);
}

BiquadPeakEQCoeffs::BiquadPeakEQCoeffs()
{
    setName ("EQBand");

    if (auto* texts = Translate::getInstance())
    {
        gainParameter.setHelpText (texts->translateNumber ("EQBand", 0));
        frequencyParameter.setHelpText (texts->translateNumber ("EQBand", 1));
        widthParameter.setHelpText (texts->translateNumber ("EQBand", 2));
        typeParameter.setHelpText (texts->translateNumber ("EQBand", 5));
    }

    for (Parameter* p : { (Parameter*) &typeParameter, (Parameter*) &gainParameter,
                          (Parameter*) &frequencyParameter, (Parameter*) &widthParameter })
        p->setRecalculator (this);

    gainParameter.addInteractionListener (this);
    widthParameter.addInteractionListener (this);
}

BiquadPeakEQCoeffs::~BiquadPeakEQCoeffs()
{
    // JUCE expects no update to be pending when an AsyncUpdater is destroyed.
    iconUpdater.cancelPendingUpdate();
}

int BiquadPeakEQCoeffs::roundType (double v) noexcept
{
    if (! std::isfinite (v))
        return bandtype::first;

    // Clamped before the conversion, as turning an out-of-range number into an int is undefined.
    // Halves go to the even neighbour in the default rounding mode: 2.5 becomes 2 and 3.5 becomes
    // 4.
    const double clamped = std::clamp (v, (double) bandtype::first, (double) bandtype::last);
    return (int) std::nearbyint ((float) clamped);
}

void BiquadPeakEQCoeffs::recalculate (Parameter* changed)
{
    if (changed == nullptr)
        recalculate (Change::none);
    else if (changed == &typeParameter)
        recalculate (Change::type);
    else if (changed == &gainParameter)
        recalculate (Change::gain);
    else if (changed == &frequencyParameter)
        recalculate (Change::frequency);
    else if (changed == &widthParameter)
        recalculate (Change::width);
    else
        recalculate (Change::other);
}

void BiquadPeakEQCoeffs::recalculate (Change changed)
{
    // The calculation stores the type index by which the icons are chosen, so it has to come
    // first.
    updateCoefficients (changed);
    updateParameterIcons();
}

void BiquadPeakEQCoeffs::updateCoefficients (Change) noexcept
{
    calculateCoefficients();
}

void BiquadPeakEQCoeffs::interactionStarted (Parameter* parameter, const juce::MouseEvent&)
{
    // Grabbing gain or width also begins an undoable change on the other, so one gesture may move
    // both.
    if (parameter == &gainParameter)
        widthParameter.beginUndoableChange();
    else if (parameter == &widthParameter)
        gainParameter.beginUndoableChange();
}

void BiquadPeakEQCoeffs::updateParameterIcons()
{
    // Icons are strings the editors read: they change on the message thread only.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        iconUpdater.triggerAsyncUpdate();
        return;
    }

    const auto icons = getParameterIcons (getTypeIndex());

    auto apply = [] (Parameter& p, const char* icon)
    {
        // Null means the type has no icons listed, and those in place stay; "empty" is a name that
        // does get set.
        if (icon != nullptr && p.getIconName() != icon)
            p.setIconName (icon);
    };

    apply (frequencyParameter, icons.frequency);
    apply (gainParameter, icons.gain);
    apply (widthParameter, icons.width);
}

double BiquadPeakEQCoeffs::getGainDb() const
{
    return getGainValue() * getGainScale();
}

double BiquadPeakEQCoeffs::getA() const
{
    // Dividing by 40 makes A the square root of the amplitude gain: 6 dB gives about 1.41, and A
    // squared about 2.
    return std::pow (10.0, getGainDb() / 40.0);
}

double BiquadPeakEQCoeffs::getQ() const
{
    return getWidthQ();
}

double BiquadPeakEQCoeffs::getDesignFrequencyHz() const
{
    const double r = getFrequencyRatio();
    return getMaxFrequency() * std::pow (r, frequencyParameter.getModulatedValue()) / r;
}

double BiquadPeakEQCoeffs::getDesignQ() const
{
    return widthParameter.isModulated() ? getDesignWidthQ() : getQ();
}

double BiquadPeakEQCoeffs::getFrequencyRatio() const
{
    return getMaxFrequency() / getMinFrequency();
}

double BiquadPeakEQCoeffs::getFrequencyHz() const
{
    const double r = getFrequencyRatio();
    return getMaxFrequency() * std::pow (r, getFrequencyValue()) / r;
}

double BiquadPeakEQCoeffs::getMagnitude (double hz) const
{
    // The frequency is passed on in radians per sample, so half the sample rate becomes pi.
    return biquad::magnitude (getCoefficients(), twoPi * hz / getSampleRate());
}

void BiquadPeakEQCoeffs::setSampleRate (double rate)
{
    if (! (std::isfinite (rate) && rate > 0.0))
        return;
    sampleRate.store (rate, std::memory_order_relaxed);
    recalculate (Change::sampleRate);
}

void BiquadPeakEQCoeffs::setType (int t, juce::UndoManager* history)
{
    if (t != getTypeIndex())
        typeParameter.setValue (t, history);
}

void BiquadPeakEQCoeffs::calculateCoefficients()
{
    // Two threads may change values at once (an editor drag and host automation). One that finds
    // a calculation running leaves its request to it, and that one goes round again until no
    // request is left: the last design is made from the newest values, and nobody waits.
    calculationRequests.fetch_add (1, std::memory_order_acq_rel);

    while (! calculating.test_and_set (std::memory_order_acquire))
    {
        std::uint32_t seen = 0;
        do
        {
            // Read before calculating: a request that arrives during calculateOnce moves the
            // count, say from 7 to 8, and the comparison below starts another round.
            seen = calculationRequests.load (std::memory_order_acquire);
            calculateOnce();
        }
        while (calculationRequests.load (std::memory_order_acquire) != seen);

        calculating.clear (std::memory_order_release);

        // A request made after the last comparison but before the clear found the flag taken and
        // left. This second look notices it, and the outer loop tries to take the flag again.
        if (calculationRequests.load (std::memory_order_acquire) == seen)
            return;
    }
}

void BiquadPeakEQCoeffs::calculateOnce() noexcept
{
    const int type = roundType (getTypeValue());
    typeIndex.store (type, std::memory_order_relaxed);

    double width = biquad::sanitiseQ (getDesignQ());
    // An owner's gain scale could ask for any gain; beyond +-200 dB A heads for 0 or infinity and
    // leave the shelves without poles inside the unit circle.
    double g = getDesignGainDb();
    g = std::isfinite (g) ? std::clamp (g, -maxGainDb, maxGainDb) : 0.0;

    const Design previous = design.load();
    // Starts from the last design, so fields that a type does not set carry over: a low pass keeps
    // the old A, and a Butterworth type the old coefficients.
    Design next = previous;
    next.type = type;

    if (type >= bandtype::peak && type <= bandtype::highShelf)
    {
        next.a = std::pow (10.0, g / 40.0);
        // A must be known first, since the shelf term is built from it as well as from the width,
        // read as a slope.
        if (bandtype::isShelf (type))
            width = biquad::shelfTerm (next.a, biquad::mapShelfSlope (width));
    }
    else if (type == bandtype::gain)
    {
        // Divided by 20, since here the value is the amplitude gain itself: 6 dB gives about 2.
        next.a = std::pow (10.0, g / 20.0);
    }

    next.width = width;
    const double rate = getSampleRate();
    next.w0 = twoPi * biquad::clampFrequency (getDesignFrequencyHz(), rate) / rate;

    if (! bandtype::usesButterworth (type))
        next.coefficients = biquad::design (type, next.w0, next.a, next.width);

    // Extreme gain scales from an owner could overflow A; then the last good design stays.
    const bool usable = next.coefficients.isFinite() && std::isfinite (next.a) && std::isfinite (next.width) && std::isfinite (next.w0);
    if (usable)
        design.store (next);

    // Raised even when the new design was refused. It follows the store, so a reader that sees the
    // flag finds the design already in place.
    coefficientsChanged.store (true);
    designCalculated (usable ? next : previous);
}

BiquadPeakEQCoeffs::ParameterIcons BiquadPeakEQCoeffs::getParameterIcons (int type) noexcept
{
    switch (type)
    {
        case bandtype::peak:      return { "pk-freq", "pk-gain", "q" };
        case bandtype::lowShelf:  return { "ls-freq", "ls-gain", "q" };
        case bandtype::highShelf: return { "hs-freq", "hs-gain", "q" };
        // From here to the notch, the gain parameter carries the Q icon and the width parameter
        // the empty one.
        case bandtype::bandPass:  return { "bp-freq", "q", "empty" };
        case bandtype::lowPass:   return { "lp-freq", "q", "empty" };
        case bandtype::highPass:  return { "hp-freq", "q", "empty" };
        case bandtype::notch:     return { "nt-freq", "q", "empty" };
        case bandtype::gain:      return { "empty", "volume", "empty" };
        // Leaves the icon pointers null, which updateParameterIcons takes as no change.
        default:                  return {};
    }
}
} // namespace pallvenor
