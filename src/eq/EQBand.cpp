/*
 * Filters stereo pairs with one biquad whose history the caller keeps in a state array. A changed
 * value leads to updateCoefficients, which stores the channel index and has a new design
 * calculated; processOversampled picks up the latest complete design at the start of a block.
 * Shown values go through getQ, while designs use getDesignQ with the modulation included.
 */
#include "eq/EQBand.h"

#include "object/Translate.h"

#include <algorithm>
#include <cmath>

namespace pallvenor
{
void processDirectFormI (const BiquadCoefficients& c, pair* data, int numFrames, pair* state) noexcept
{
    // Filters on a local copy of the history and checks it before writing back, so non-finite
    // values are not carried into the next block. The fifth pair, state[4], is not touched.
    BiquadState s { state[0], state[1], state[2], state[3] };
    s.process<true> (BiquadPairCoefficients (c), data, numFrames);
    s.resetIfNotFinite();

    state[0] = s.x1;
    state[1] = s.x2;
    state[2] = s.y1;
    state[3] = s.y2;
}

EQBand::EQBand() : MultiFXChainElement (numStatePairs)
{
    setName ("EQBand");
    if (auto* texts = Translate::getInstance())
        channelParameter.setHelpText (texts->translateNumber ("EQBand", 3));
    channelParameter.setRecalculator (this);

    gainQParameter.setLongName ("gain-Q-interaction");
    gainQParameter.setIconName ("gainQ");
    gainQParameter.setRecalculator (this);

    parameters.addParameter (&getFrequencyParameter());
    parameters.addParameter (&getGainParameter());
    parameters.addParameter (&getWidthParameter());
    parameters.addParameter (&getTypeParameter());
    parameters.addParameter (&gainQParameter);
}

EQBand::~EQBand() = default;

void EQBand::prepareToPlay (double rate, int blockSize)
{
    // The rate comes first, so the design already fits it when the element is prepared.
    setSampleRate (rate);
    MultiFXChainElement::prepareToPlay (rate, blockSize);
}

void EQBand::writeXmlContent (juce::XmlElement& element, int mode) const
{
    MultiFXChainElement::writeXmlContent (element, mode);
    const_cast<EQBand&> (*this).channelParameter.writeParameterXml (element, mode, {});
}

void EQBand::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    MultiFXChainElement::readXmlContent (element, mode, history);
    channelParameter.restoreFromParameterXml (element, mode, history, {});
}

void EQBand::resetState (pair* pairsOfState) noexcept
{
    for (int i = 0; i < 4; ++i)
        pairsOfState[i] = _mm_setzero_pd();
    Design d;
    // _mm_set_pd takes the upper lane first, so w0 lands in lane 0. While a design is being
    // published, the fifth pair keeps what it held.
    if (tryGetDesign (d))
        pairsOfState[4] = _mm_set_pd (d.a, d.w0);
}

void EQBand::processOversampled (SSE2Buffer& buffer, pair* pairsOfState) noexcept
{
    Design d;
    // Does not wait: during a publish the block runs with the set kept from an earlier one.
    if (tryGetDesign (d))
        blockCoefficients = d.coefficients;
    processDirectFormI (blockCoefficients, buffer.getData(), buffer.getSize(), pairsOfState);
}

void EQBand::updateCoefficients (Change) noexcept
{
    // Held to 0..4, then rounded with ties to even in the default rounding mode: 2.5 gives 2, 3.5
    // gives 4. Stored before the calculation so that work done during it can read the new channel.
    channelIndex.store ((int) std::nearbyint ((float) juce::jlimit (0.0, 4.0, getChannelValue())), std::memory_order_relaxed);
    calculateCoefficients();
}

double EQBand::getGainQInteraction() const noexcept
{
    return juce::jlimit (0.0, 2.0, gainQParameter.getValue());
}

double EQBand::getDesignGainQInteraction() const noexcept
{
    return juce::jlimit (0.0, 2.0, gainQParameter.getModulatedValue());
}

double EQBand::getDesignQ() const
{
    // For a peak, Q 2 at 12 dB with interaction 1 gives 2 * (12 / 24 * 1 + 1) = 3; -12 dB gives
    // the same.
    double q = getDesignWidthQ();
    if (getTypeIndex() == bandtype::peak)
        q *= std::abs (getDesignGainDb()) / 24.0 * getDesignGainQInteraction() + 1.0;
    return q;
}

double EQBand::getQ() const
{
    // Same formula as getDesignQ on the plain values. Change both together, or they will differ
    // even without modulation.
    double q = getWidthQ();
    if (getTypeIndex() == bandtype::peak)
        q *= std::abs (getGainDb()) / 24.0 * getGainQInteraction() + 1.0;
    return q;
}

void EQBand::setGain (double normalisedGain)
{
    // A NaN compares unequal and goes on to setGainValue, which ignores non-finite values.
    if (normalisedGain != getGainValue())
        setGainValue (normalisedGain);
}

} // namespace pallvenor
