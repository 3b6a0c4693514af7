#pragma once

#include "JuceHeader.h"
#include "dsp/FFTWrapper.h"
#include "object/Singleton.h"

namespace pallvenor
{
/** The process-wide transforms the analysers use on the message thread; deleted at shutdown.
    Every other user (each filter worker) makes an FFTWrapper of its own. */
class SharedFFT : public FFTWrapper,
                  public juce::DeletedAtShutdown
{
public:
    SharedFFT() = default;
    ~SharedFFT() override;

    PALLVENOR_DECLARE_SINGLETON (SharedFFT)

    JUCE_DECLARE_NON_COPYABLE (SharedFFT)
};
} // namespace pallvenor
