#pragma once

#include "parameters/ParameterKinds.h"

#include <atomic>
#include <functional>
#include <optional>
#include <utility>

namespace pallvenor
{
class BiquadPeakEQCoeffs;

/** Lets a value change of one of a band's parameters reach the band's coefficients at once, on
    the thread that made it (host automation arrives on the audio thread, and its recalculator runs
    only later on the message thread). Allocation-free. */
void publishBandCoefficients (BiquadPeakEQCoeffs* band) noexcept;

/** The band type: peak, shelves, band pass, low and high pass, notch, gain and the Butterworth
    slopes, as options with icons. Named after its band ("<band>-type"); "type" without one. */
class BandTypeParameter : public SimpleParameter
{
public:
    explicit BandTypeParameter (BiquadPeakEQCoeffs* owner = nullptr);

    juce::String getName() const override;
    void valueChanged (double newValue) override;

    /** The option name of a type value; the empty text for a value that is no type. */
    static juce::String getTypeName (double typeValue);

    /** Appends the options to menu with ids 1, 2 ... in option order. */
    void addTypesToMenu (juce::PopupMenu& menu) const;
    /** Shows the types at the mouse position; the chosen type's value arrives in onChosen, or -1
        when the menu is dismissed. */
    void chooseType (std::function<void (int type)> onChosen);

    /** The process-wide type parameter without a band that serves the band-type menu. */
    static BandTypeParameter* getPrototype();

private:
    BiquadPeakEQCoeffs* const band;
};

/** The band's gain as a fraction (-1..1) of the gain scale; shown and typed in decibels. */
class BiquadGainParameter : public DBParameter
{
public:
    explicit BiquadGainParameter (BiquadPeakEQCoeffs* owner);

    juce::String getName() const override;
    void valueChanged (double newValue) override;
    /** The gain in dB with two decimals and "db". */
    juce::String getText (Parameter& parameter) override;
    /** A number of dB divided by the gain scale; the current value when the text holds no number. */
    double parseText (Parameter& parameter, const juce::String& text) override;

private:
    double getGainScale() const;

    BiquadPeakEQCoeffs* const band;
};

/** The band's frequency as a position 0..1 on its axis, exponential from the minimum to the
    maximum frequency. Its w0 and rate are the band's, so there is one w0. Stored with the
    frequency in Hz ("absolute"), so a band keeps its frequency when the axis differs. */
class BiquadFrequencyParameter : public SimpleParameter
{
public:
    PALLVENOR_XMLABLE_TYPE (typekey::BiquadFrequencyParameter)

    explicit BiquadFrequencyParameter (BiquadPeakEQCoeffs* owner);

    juce::String getName() const override;
    void valueChanged (double newValue) override;

    double getMinFrequency() const;
    double getMaxFrequency() const;
    /** Maximum / minimum frequency. */
    double getFrequencyRatio() const;
    /** max * R^value / R. */
    double getFrequencyHz() const;
    /** The position of a frequency on the axis, ln (R f / max) / ln R; nothing for a frequency
        that is not finite and positive, or an axis without extent. */
    std::optional<double> getValueForFrequency (double hz) const;
    /** As getValueForFrequency, moved by the few ulps that make max * R^value / R give hz itself
        where some value does (a stored frequency then reads back as the same Hz). */
    std::optional<double> getValueHittingFrequency (double hz) const;

    double getW0() const noexcept;
    double getSampleRate() const noexcept;
    /** Sets the rate (the band's, when there is a band) and recomputes w0. */
    void setSampleRate (double rate, bool sendChangeMessageNow = true);

    /** The frequency in Hz with two decimals and "hz". */
    juce::String getText (Parameter& parameter) override;
    /** A number of Hz mapped onto the axis; the current value for text that is no positive number. */
    double parseText (Parameter& parameter, const juce::String& text) override;

    juce::XmlElement* createParameterXml (const juce::String& nameSuffix, int mode) override;
    void writeXmlContent (juce::XmlElement& element, int mode) const override;

protected:
    std::optional<double> readStoredNumber (const juce::XmlElement& element, const juce::String& attribute) const override;

private:
    BiquadPeakEQCoeffs* const band;
    // Used only without a band.
    std::atomic<double> ownRate { 44100.0 }, ownW0 { 0.0 };
};

/** The band's width: -2..2 with Q = 0.1^value (100 down to 0.01), shown and typed as Q.
    Named after its band ("<band>-width"); its stored name without one. */
class BiquadWidthParameter : public SimpleParameter
{
public:
    explicit BiquadWidthParameter (BiquadPeakEQCoeffs* owner, const juce::String& storedName = "Q");

    juce::String getName() const override;
    void valueChanged (double newValue) override;

    /** 0.1^value, kept at every value change. */
    double getQ() const noexcept { return q.load (std::memory_order_relaxed); }
    /** 0.1^value with the block's modulation folded in. */
    double getModulatedQ() const noexcept { return isModulated() ? std::pow (0.1, getModulatedValue()) : getQ(); }

    /** Q with two decimals. */
    juce::String getText (Parameter& parameter) override;
    /** Q, held to 0.01..100, as ln Q / ln 0.1; the current value when the text holds no number. */
    double parseText (Parameter& parameter, const juce::String& text) override;

private:
    BiquadPeakEQCoeffs* const band;
    std::atomic<double> q { 1.0 };
};

/** A further band setting (channel, gain-Q interaction) whose changes reach the coefficients as
    the four band parameters' do. */
template <typename Kind>
class BandSettingParameter : public Kind
{
public:
    template <typename... Args>
    explicit BandSettingParameter (BiquadPeakEQCoeffs* owner, Args&&... args)
        : Kind (std::forward<Args> (args)...), band (owner) {}

    void valueChanged (double newValue) override
    {
        Kind::valueChanged (newValue);
        publishBandCoefficients (band);
    }

private:
    BiquadPeakEQCoeffs* const band;
};
} // namespace pallvenor
