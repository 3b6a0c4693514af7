#include "eq/Saturation.h"

#include <algorithm>
#include <cmath>

namespace pallvenor
{

Saturation::Saturation()
    : MultiFXChainElement (0),
      threshold (new DBParameter ("threshold", -128.0, 128.0, defaultThresholdDb)),
      type (new SimpleParameter ("type", 0.0, 3.0, defaultType)),
      mix (new PercentageParameter ("mix", defaultMix, 0.0, 1.0))
{
    type->addOption (new ParameterOption ("Off", off));
    type->addOption (new ParameterOption ("Soft", soft));
    type->addOption (new ParameterOption ("Agressive", agressive));
    type->addOption (new ParameterOption ("Full", full));
    type->setLongName ("saturation type");

    parameters.addParameter (threshold);
    parameters.addParameter (type);
    parameters.addParameter (mix);

    if (getNumOverSamplingKernels() > 0)
        firstKernel = getOverSamplingKernels()[0];
}

Saturation::~Saturation() = default;

void Saturation::sampleRateChanged (double rate)
{
    MultiFXChainElement::sampleRateChanged (rate);

    // Both oversamplers announce; the transfer follows the one in force, not the last to speak.
    const double inForce = getActiveOversampler().getOversampledRate();
    setProcessingRate (std::isfinite (inForce) && inForce > 0 ? inForce : rate);
}

void Saturation::setProcessingRate (double rate) noexcept
{
    road.getTransfer().setProcessingRate (rate);
}

void Saturation::processOversampled (SSE2Buffer& pairs) noexcept
{
    process (pairs.getData(), pairs.getSize(), type->getValue(), mix->getValue());
}

void Saturation::process (pair* frames, int numFrames, double typeValue, double mixValue) noexcept
{
    road.getTransfer().process (frames, numFrames, typeValue, mixValue);
}

SaturationSettings Saturation::getBlockSettings() const noexcept
{
    // A modulated type is still one of the options.
    const double t = type->isModulated() ? std::nearbyint (type->getModulatedValue()) : type->getValue();
    return { t, mix->getModulatedValue(), dry->getValue(), wet->getValue() };
}

void Saturation::render (SSE2Buffer& pairs)
{
    type->foldModulatedValue();
    mix->foldModulatedValue();
    const auto settings = getBlockSettings();

    // Passed over again, as the road would pass it over, without taking its locks: a stage that
    // stays out of the way costs no more than reading its settings.
    if (passedOver && firstKernel != nullptr && firstKernel->getStagesInForce() == 0 && settings.dry == 0.0
        && settings.wet == 1.0 && SaturationTransfer::valuesLeaveUntouched (settings.type, settings.mix))
        return;

    const RoadLock rl (*this);
    passedOver = road.render (getElementRenderer(), getOverSamplingKernels(), getNumOverSamplingKernels(),
                              getMaximumBlockSize(), settings, pairs);
}
} // namespace pallvenor
