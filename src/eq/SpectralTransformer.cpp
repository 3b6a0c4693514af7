/*
 * Connects the filter's FFT order to a parameter: a value reaches the engine as soon as it is set,
 * while the costly restart is left to recalculate and happens only if the order really changes.
 */
#include "eq/SpectralTransformer.h"

#include "object/Translate.h"

namespace pallvenor
{
void SpectralTransformer::OrderParameter::valueChanged (double newValue)
{
    SimpleParameter::valueChanged (newValue);
    engine.setOrderValue (getValue());
}

SpectralTransformer::SpectralTransformer()
{
    order.setInteger();
    order.setLongName ("DFT size eq");
    if (auto* texts = Translate::getInstance())
        order.setHelpText (texts->translate ("Pallvenor", "dftFilter"));
    // The value is the exponent and the text the size: 10 shows as 1024.
    for (int v = 10; v <= 16; ++v)
        order.addOption (new ParameterOption (juce::String (1 << v), (double) v));
    order.disableRangeLimit();
    setOrderValue (order.getValue());
    // Attached last, so the setup above can't trigger a recalculation.
    order.setRecalculator (this);
}

SpectralTransformer::~SpectralTransformer()
{
    order.setRecalculator (nullptr);
}

void SpectralTransformer::recalculate (Parameter*)
{
    setOrderValue (order.getValue());

    // A change that clamps to the order already in use would only silence the filter.
    if (getOrder() != getOrderInUse())
        recalculate();
}
} // namespace pallvenor
