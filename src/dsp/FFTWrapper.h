#pragma once

#include "dsp/SSE2Buffer.h"

#include <juce_core/juce_core.h>

namespace pallvenor
{
/** A fixed-length real FFT on arrays of N pairs; lane 0 and lane 1 are two independent
    real signals transformed together.

    Spectrum layout per lane: f[0] is the 0 Hz sum, f[N/2] the value at half the sample
    rate, and for 0 < k < N/2, f[k] is the real part of bin k and f[N/2 + k] its negated
    imaginary part (bin k = sum x[n] e^(-2 pi i k n / N)). Neither direction scales, so a
    forward transform followed by the inverse gives N times the input.

    An object keeps working memory: never run one object on two threads at once. */
class FFTRealFixLenInterface
{
public:
    virtual void do_fft (pair* f, const pair* x) = 0;
    virtual void do_ifft (const pair* f, pair* x) = 0;
    /** Multiplies all N frames by 1 / N. */
    virtual void rescale (pair* x) = 0;
    virtual ~FFTRealFixLenInterface() = default;
};

/** The transform of one order, computed by FFTW. Plans are shared by every object of the
    same order in the process; the working memory is this object's own and is allocated by
    prepare(), or on first use when prepare() was not called. */
class FFTRealFixLen final : public FFTRealFixLenInterface
{
public:
    explicit FFTRealFixLen (int order);
    ~FFTRealFixLen() override;

    void do_fft (pair* f, const pair* x) override;
    void do_ifft (const pair* f, pair* x) override;
    void rescale (pair* x) override;

    /** The filter's path, on FFTW's own layout without the copies to and from pairs:
        forward() transforms the N frames first[0 .. numFirst) followed by second[0 .. N - numFirst)
        into the object's spectrum and answers true, or answers false and transforms nothing when
        every bit of those frames is zero (the spectrum is then all zeros, but not written);
        getSpectrum (lane) answers that lane's bins 0 .. N/2 as
        interleaved real and imaginary parts (bin k = sum x[n] e^(-2 pi i k n / N)), to be changed
        in place; inverseScaled() transforms the spectrum back into x, multiplied by 1 / N, and
        leaves the spectrum undefined. */
    bool forward (const pair* first, int numFirst, const pair* second);
    double* getSpectrum (int lane) noexcept { return complex + (lane == 0 ? 0 : length + 2); }
    void inverseScaled (pair* x);

    /** Makes the plans and the working memory, so that no transform has to. */
    void prepare();
    /** Frees the working memory; the next prepare() or transform makes it again. */
    void release() noexcept;
    bool isPrepared() const noexcept { return real != nullptr; }

    int getOrder() const noexcept  { return order; }
    int getLength() const noexcept { return length; }

private:
    const int order;
    const int length;
    const void* plans = nullptr;
    double* real = nullptr;   // both lanes, one after the other
    double* complex = nullptr; // both lanes' bins 0 .. N/2, one lane after the other

    JUCE_DECLARE_NON_COPYABLE (FFTRealFixLen)
};

/** One transform per order 1 .. 18; the object at index order - 1 transforms 2^order frames.
    Each user (the analysers' shared instance, each filter worker) makes its own. */
class FFTWrapper
{
public:
    static constexpr int minOrder = 1;
    static constexpr int maxOrder = 18;

    FFTWrapper();
    virtual ~FFTWrapper();

    /** The transform of an order, or nullptr when there is none of that order. */
    FFTRealFixLenInterface* get (int order) const noexcept;

    /** Makes the working memory and plans of an order ahead of use (not on the audio thread). */
    void prepare (int order);
    /** Frees the working memory of an order that is no longer used. */
    void release (int order) noexcept;

    // An order without a transform leaves the data untouched.
    void doFft (pair* f, const pair* x, int order);
    void doIfft (const pair* f, pair* x, int order);
    void rescale (pair* x, int order);

    static bool isValidOrder (int order) noexcept { return order >= minOrder && order <= maxOrder; }

private:
    juce::OwnedArray<FFTRealFixLen> transforms;

    JUCE_DECLARE_NON_COPYABLE (FFTWrapper)
};
} // namespace pallvenor
