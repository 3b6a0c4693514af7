#pragma once

#include "JuceHeader.h"
#include "dsp/SpectralFilter.h"
#include "parameters/SimpleParameter.h"

namespace pallvenor
{
/** The frequency-domain filter of a band or an EQ element: the DSP floor's block engine with
    its FFT order as a parameter, "DFT size eq" (2^10 to 2^16 frames). The order's range is not
    enforced, so an owner may go beyond it (a band adds its oversampling ratio); values outside
    minOrder .. maxOrder are kept but used clamped. */
class SpectralTransformer : public SpectralFilter,
                            public ParamaterRecalculator
{
public:
    SpectralTransformer();
    ~SpectralTransformer() override;

    SimpleParameter& getOrderParameter() noexcept { return order; }
    void setOrder (double newOrder) { order.setValue (newOrder); }
    double getOrderValue() const noexcept { return order.getValue(); }

    /** Runs when the order value changes: a new order resets both responses to unity and
        restarts the pipeline. */
    void recalculate (Parameter* changed) override;
    using SpectralFilter::recalculate;

private:
    /** Hands every value it takes to the engine, on whichever thread set it. */
    class OrderParameter : public SimpleParameter
    {
    public:
        explicit OrderParameter (SpectralFilter& f) : SimpleParameter ("order", 10.0, 16.0, (double) defaultOrder), engine (f) {}
        void valueChanged (double newValue) override;

    private:
        SpectralFilter& engine;
    };

    OrderParameter order { *this };

    JUCE_DECLARE_NON_COPYABLE (SpectralTransformer)
};
} // namespace pallvenor
