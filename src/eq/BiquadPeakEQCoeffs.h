#pragma once

#include "eq/BiquadDesign.h"
#include "eq/SeqLocked.h"

#include <atomic>
#include <cstdint>

namespace pallvenor
{
/** The coefficient object of a band: turns type, frequency, gain and width into the normalised
    coefficients of one biquad and keeps the intermediate w0, A and width term that per-frame
    gliding interpolates. It answers the band's magnitude at any frequency.

    The four design values are plain values here (type 0..10, gain -1..1 as a fraction of the
    gain scale, frequency 0..1 as a position on the band's axis, width -2..2 with Q = 0.1^width);
    each setter stores its value and recalculates, as a parameter's recalculator would. */
class BiquadPeakEQCoeffs
{
public:
    /** Which design value a recalculation answers. */
    enum class Change
    {
        none,
        type,
        gain,
        frequency,
        width,
        sampleRate,
        other
    };

    /** Everything the audio thread reads, published together so it is never half old, half new. */
    struct Design
    {
        BiquadCoefficients coefficients;
        double w0 = 0.0;     // clamped below Nyquist of the rate
        double a = 1.0;      // 10^(g/40) for types 0..2, 10^(g/20) for type 7
        double width = 1.0;  // Q, or the shelf term for types 1 and 2
        std::int64_t type = 0;
    };

    /** Icon names for the frequency, gain and width controls; null where a type leaves them. */
    struct ParameterIcons
    {
        const char* frequency = nullptr;
        const char* gain = nullptr;
        const char* width = nullptr;
    };

    BiquadPeakEQCoeffs();

    virtual void recalculate (Change changed);
    virtual ~BiquadPeakEQCoeffs() = default;
    /** Magnitude of the stored biquad at f Hz, at this object's sample rate. */
    virtual double getMagnitude (double hz) const;
    /** The gain value times the gain scale. */
    virtual double getGainDb() const;
    /** 10^(gain dB / 40). */
    virtual double getA() const;
    virtual double getMinFrequency() const { return 20.0; }
    virtual double getMaxFrequency() const { return 20000.0; }
    /** Hook for the parameters' icons; the table is getParameterIcons. */
    virtual void updateParameterIcons() {}
    virtual double getGainScale() const { return 15.0; }
    /** The width's Q, 0.1^width. */
    virtual double getQ() const;

    BiquadPeakEQCoeffs (const BiquadPeakEQCoeffs&) = delete;
    BiquadPeakEQCoeffs& operator= (const BiquadPeakEQCoeffs&) = delete;

    //==============================================================================
    // Design values. Non-finite values are ignored (the current one stays); others are kept
    // inside their range.
    void setTypeValue (double v);
    void setGainValue (double v);
    void setFrequencyValue (double v);
    void setWidthValue (double v);
    /** Shown by the band editors; no processing reads it. */
    void setMixValue (double v);
    /** Rates that are not finite and positive are ignored. */
    void setSampleRate (double rate);
    /** Sets the type value when t differs from the current type index. */
    void setType (int t);

    double getTypeValue() const noexcept      { return typeValue.load (std::memory_order_relaxed); }
    double getGainValue() const noexcept      { return gainValue.load (std::memory_order_relaxed); }
    double getFrequencyValue() const noexcept { return frequencyValue.load (std::memory_order_relaxed); }
    double getWidthValue() const noexcept     { return widthValue.load (std::memory_order_relaxed); }
    double getMixValue() const noexcept       { return mixValue.load (std::memory_order_relaxed); }
    double getSampleRate() const noexcept     { return sampleRate.load (std::memory_order_relaxed); }
    int getTypeIndex() const noexcept         { return typeIndex.load (std::memory_order_relaxed); }

    /** max / min of the band's axis. */
    double getFrequencyRatio() const;
    /** max * R^value / R: value 0 is the minimum, 1 the maximum frequency. */
    double getFrequencyHz() const;
    /** The width value's Q, 0.1^value (0.01 .. 100). */
    double getWidthQ() const noexcept;

    //==============================================================================
    // Results of the last calculation.
    Design getDesign() const noexcept              { return design.load(); }
    /** For the audio thread: false (out untouched) while a calculation is being published. */
    bool tryGetDesign (Design& out) const noexcept { return design.tryLoad (out); }
    BiquadCoefficients getCoefficients() const noexcept { return getDesign().coefficients; }
    double getW0() const noexcept                  { return getDesign().w0; }
    double getWidthTerm() const noexcept           { return getDesign().width; }
    double getStoredA() const noexcept             { return getDesign().a; }

    bool haveCoefficientsChanged() const noexcept { return coefficientsChanged.load(); }
    void clearCoefficientsChanged() noexcept      { coefficientsChanged.store (false); }

    static ParameterIcons getParameterIcons (int type) noexcept;
    /** The type value rounded the way the band reads it: in single precision, ties to even. */
    static int roundType (double typeValue) noexcept;

protected:
    /** The calculation itself: type index, width term, A, w0 and the coefficients of types 0..7
        (types 8..10 keep the stored coefficients). Sets the changed flag. */
    void calculateCoefficients();

private:
    std::atomic<double> typeValue { 0.0 }, gainValue { 0.0 }, frequencyValue { 0.5 }, widthValue { 0.0 };
    std::atomic<double> mixValue { 1.0 };
    std::atomic<double> sampleRate { 1000.0 };
    std::atomic<int> typeIndex { 0 };
    std::atomic<bool> coefficientsChanged { false };
    SeqLocked<Design> design;
};
} // namespace pallvenor
