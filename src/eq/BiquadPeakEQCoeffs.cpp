#include "eq/BiquadPeakEQCoeffs.h"

#include <algorithm>
#include <cmath>

namespace pallvenor
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr double maxGainDb = 200.0;

bool storeInRange (std::atomic<double>& field, double v, double lo, double hi)
{
    if (! std::isfinite (v))
        return false;
    field.store (std::clamp (v, lo, hi), std::memory_order_relaxed);
    return true;
}
} // namespace

BiquadPeakEQCoeffs::BiquadPeakEQCoeffs() = default;

int BiquadPeakEQCoeffs::roundType (double v) noexcept
{
    return (int) std::nearbyint ((float) v);
}

void BiquadPeakEQCoeffs::recalculate (Change)
{
    calculateCoefficients();
}

double BiquadPeakEQCoeffs::getGainDb() const
{
    return getGainValue() * getGainScale();
}

double BiquadPeakEQCoeffs::getA() const
{
    return std::pow (10.0, getGainDb() / 40.0);
}

double BiquadPeakEQCoeffs::getQ() const
{
    return getWidthQ();
}

double BiquadPeakEQCoeffs::getWidthQ() const noexcept
{
    return std::pow (0.1, getWidthValue());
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
    return biquad::magnitude (getCoefficients(), twoPi * hz / getSampleRate());
}

void BiquadPeakEQCoeffs::setTypeValue (double v)
{
    if (storeInRange (typeValue, v, bandtype::first, bandtype::last))
        recalculate (Change::type);
}

void BiquadPeakEQCoeffs::setGainValue (double v)
{
    if (storeInRange (gainValue, v, -1.0, 1.0))
        recalculate (Change::gain);
}

void BiquadPeakEQCoeffs::setFrequencyValue (double v)
{
    if (storeInRange (frequencyValue, v, 0.0, 1.0))
        recalculate (Change::frequency);
}

void BiquadPeakEQCoeffs::setWidthValue (double v)
{
    if (storeInRange (widthValue, v, -2.0, 2.0))
        recalculate (Change::width);
}

void BiquadPeakEQCoeffs::setMixValue (double v)
{
    storeInRange (mixValue, v, 0.0, 1.0);
}

void BiquadPeakEQCoeffs::setSampleRate (double rate)
{
    if (! (std::isfinite (rate) && rate > 0.0))
        return;
    sampleRate.store (rate, std::memory_order_relaxed);
    recalculate (Change::sampleRate);
}

void BiquadPeakEQCoeffs::setType (int t)
{
    if (t != getTypeIndex())
        setTypeValue (t);
}

void BiquadPeakEQCoeffs::calculateCoefficients()
{
    const int type = roundType (getTypeValue());
    typeIndex.store (type, std::memory_order_relaxed);

    double width = biquad::sanitiseQ (getQ());
    updateParameterIcons();
    // An owner's gain scale could ask for any gain; beyond +-200 dB A heads for 0 or infinity and
    // leave the shelves without poles inside the unit circle.
    double g = getGainDb();
    g = std::isfinite (g) ? std::clamp (g, -maxGainDb, maxGainDb) : 0.0;

    Design next = design.load();
    next.type = type;

    if (type >= bandtype::peak && type <= bandtype::highShelf)
    {
        next.a = std::pow (10.0, g / 40.0);
        if (bandtype::isShelf (type))
            width = biquad::shelfTerm (next.a, biquad::mapShelfSlope (width));
    }
    else if (type == bandtype::gain)
    {
        next.a = std::pow (10.0, g / 20.0);
    }

    next.width = width;
    const double rate = getSampleRate();
    next.w0 = twoPi * biquad::clampFrequency (getFrequencyHz(), rate) / rate;

    if (! bandtype::usesButterworth (type))
        next.coefficients = biquad::design (type, next.w0, next.a, next.width);

    // Extreme gain scales from an owner could overflow A; then the last good design stays.
    if (next.coefficients.isFinite() && std::isfinite (next.a) && std::isfinite (next.width) && std::isfinite (next.w0))
        design.store (next);

    coefficientsChanged.store (true);
}

BiquadPeakEQCoeffs::ParameterIcons BiquadPeakEQCoeffs::getParameterIcons (int type) noexcept
{
    switch (type)
    {
        case bandtype::peak:      return { "pk-freq", "pk-gain", "q" };
        case bandtype::lowShelf:  return { "ls-freq", "ls-gain", "q" };
        case bandtype::highShelf: return { "hs-freq", "hs-gain", "q" };
        case bandtype::bandPass:  return { "bp-freq", "q", "empty" };
        case bandtype::lowPass:   return { "lp-freq", "q", "empty" };
        case bandtype::highPass:  return { "hp-freq", "q", "empty" };
        case bandtype::notch:     return { "nt-freq", "q", "empty" };
        case bandtype::gain:      return { "empty", "volume", "empty" };
        default:                  return {};
    }
}
} // namespace pallvenor
