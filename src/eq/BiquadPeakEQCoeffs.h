#pragma once

#include "eq/BandParameters.h"
#include "dsp/BiquadDesign.h"
#include "dsp/SeqLocked.h"

#include <atomic>
#include <cstdint>

namespace pallvenor
{
/** The coefficient object of a band: turns type, frequency, gain and width into the normalised
    coefficients of one biquad and keeps the intermediate w0, A and width term that per-frame
    gliding interpolates. It answers the band's magnitude at any frequency.

    The four design values are owned by the band's parameters (type 0..10, gain -1..1 as a
    fraction of the gain scale, frequency 0..1 as a position on the band's axis, width -2..2 with
    Q = 0.1^width); this object is their recalculator. A value change publishes new coefficients
    at once on the thread that made it (allocation-free, so host automation on the audio thread
    takes effect at the next block); the recalculator then finishes the work that belongs to the
    message thread (the controls' icons, and whatever owners add). */
class BiquadPeakEQCoeffs : public ParamaterRecalculator,
                           public virtual SimpleNamableObject,
                           public ParameterInteractionListener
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

    /** The recalculator road of the band's parameters: the change mapped onto Change. */
    void recalculate (Parameter* changed) override;
    /** The full recalculation: coefficients, then the controls' icons. Owners add their work here;
        it runs on the message thread for changes that came from the audio thread. */
    virtual void recalculate (Change changed);
    ~BiquadPeakEQCoeffs() override;
    /** Magnitude of the stored biquad at f Hz, at this object's sample rate. */
    virtual double getMagnitude (double hz) const;
    /** The gain value times the gain scale. */
    virtual double getGainDb() const;
    /** 10^(gain dB / 40). */
    virtual double getA() const;
    virtual double getMinFrequency() const { return 20.0; }
    virtual double getMaxFrequency() const { return 20000.0; }
    /** Applies getParameterIcons (getTypeIndex()) to the frequency, gain and width parameters (null
        leaves an icon). Off the message thread it is carried there. */
    virtual void updateParameterIcons();
    virtual double getGainScale() const { return 15.0; }
    /** The width's Q, 0.1^width. */
    virtual double getQ() const;

    BiquadPeakEQCoeffs (const BiquadPeakEQCoeffs&) = delete;
    BiquadPeakEQCoeffs& operator= (const BiquadPeakEQCoeffs&) = delete;

    /** Publishes coefficients for the current values at once; allocation-free, for whichever
        thread changed a value (the band parameters call it from their value-changed step). */
    virtual void updateCoefficients (Change changed) noexcept;

    //==============================================================================
    // Design values, set through their parameters (so undo, listeners and hosts see them).
    // Non-finite values are ignored; others are kept inside the parameter's range.
    void setTypeValue (double v)      { typeParameter.setValue (v); }
    void setGainValue (double v)      { gainParameter.setValue (v); }
    void setFrequencyValue (double v) { frequencyParameter.setValue (v); }
    void setWidthValue (double v)     { widthParameter.setValue (v); }
    /** Shown by the band editors; no processing reads it. */
    void setMixValue (double v)       { mixParameter.setValue (v); }
    /** Rates that are not finite and positive are ignored. */
    void setSampleRate (double rate);
    /** Sets the type parameter when t differs from the current type index. */
    void setType (int t, juce::UndoManager* history = nullptr);

    BandTypeParameter& getTypeParameter() noexcept             { return typeParameter; }
    BiquadGainParameter& getGainParameter() noexcept           { return gainParameter; }
    BiquadFrequencyParameter& getFrequencyParameter() noexcept { return frequencyParameter; }
    BiquadWidthParameter& getWidthParameter() noexcept         { return widthParameter; }
    PercentageParameter& getMixParameter() noexcept            { return mixParameter; }

    /** A gesture on the gain also records the width's start, and one on the width the gain's:
        one drag on the graph can move both. */
    void interactionStarted (Parameter* parameter, const juce::MouseEvent& event) override;

    double getTypeValue() const noexcept      { return typeParameter.getValue(); }
    double getGainValue() const noexcept      { return gainParameter.getValue(); }
    double getFrequencyValue() const noexcept { return frequencyParameter.getValue(); }
    double getWidthValue() const noexcept     { return widthParameter.getValue(); }
    double getMixValue() const noexcept       { return mixParameter.getValue(); }
    double getSampleRate() const noexcept     { return sampleRate.load (std::memory_order_relaxed); }
    int getTypeIndex() const noexcept         { return typeIndex.load (std::memory_order_relaxed); }

    /** max / min of the band's axis. */
    double getFrequencyRatio() const;
    /** max * R^value / R: value 0 is the minimum, 1 the maximum frequency. */
    double getFrequencyHz() const;
    /** The width parameter's Q, 0.1^value (0.01 .. 100). */
    double getWidthQ() const noexcept { return widthParameter.getQ(); }

    //==============================================================================
    // What a design is made from: the values above with the block's modulation folded in (the
    // same numbers while none contributes). Everything shown or stored reads the plain ones.
    double getDesignGainValue() const noexcept { return gainParameter.getModulatedValue(); }
    double getDesignGainDb() const { return getDesignGainValue() * getGainScale(); }
    double getDesignFrequencyHz() const;
    double getDesignWidthQ() const noexcept { return widthParameter.getModulatedQ(); }
    /** The Q a design uses; without modulation, getQ() itself. */
    virtual double getDesignQ() const;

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
    /** The type value rounded the way the band reads it: in single precision, ties to even, and
        held to the known types (a stored file may hold any number). */
    static int roundType (double typeValue) noexcept;

protected:
    /** The calculation itself: type index, width term, A, w0 and the coefficients of types 0..7
        (types 8..10 keep the stored coefficients). Sets the changed flag. */
    void calculateCoefficients();

    /** Every new design (or the kept one, when a calculation was not finite), on the thread that
        calculated it, while no other calculation runs: owners publish what derives from it. */
    virtual void designCalculated (const Design&) noexcept {}

private:
    void calculateOnce() noexcept;

    struct IconUpdater : public juce::AsyncUpdater
    {
        explicit IconUpdater (BiquadPeakEQCoeffs& o) : owner (o) {}
        void handleAsyncUpdate() override { owner.updateParameterIcons(); }
        BiquadPeakEQCoeffs& owner;
    };

    // Declared before the parameters: their value changes read and publish these.
    std::atomic<double> sampleRate { 1000.0 };
    std::atomic<int> typeIndex { 0 };
    std::atomic<bool> coefficientsChanged { false };
    SeqLocked<Design> design;
    std::atomic<std::uint32_t> calculationRequests { 0 };
    std::atomic_flag calculating = ATOMIC_FLAG_INIT;

    BandTypeParameter typeParameter { this };
    BiquadGainParameter gainParameter { this };
    BiquadFrequencyParameter frequencyParameter { this };
    BiquadWidthParameter widthParameter { this };
    PercentageParameter mixParameter { "mix", 1.0, 0.0, 1.0 };
    IconUpdater iconUpdater { *this };
};
} // namespace pallvenor
