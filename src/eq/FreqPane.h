#pragma once

#include "JuceHeader.h"

#include <memory>
#include <optional>

namespace pallvenor
{
/** A logarithmic frequency axis with a symmetric level scale, as graphs, band handles and
    analyser displays draw it. Whoever knows the axis answers three queries; every axis also
    carries the grid frequencies read from the user's frequency list ("default.xml" in the
    "frequency lists" folder), which is written with the built-in list when there is none. */
class FreqPane : public virtual juce::ChangeBroadcaster
{
public:
    /** The built-in grid, in Hz: 40, 60 ... 18000. */
    static const juce::Array<float>& getBuiltInGridFrequencies();

    /** Loads the grid from the frequency list file. */
    FreqPane();
    ~FreqPane() override;

    /** Top of the axis, in Hz. */
    virtual double getTopFrequency() const = 0;
    /** Half-span of the level scale in dB: it runs from -range to +range. */
    virtual double getLevelRange() const = 0;
    /** Top frequency / bottom frequency. */
    virtual double getFrequencyRatio() const = 0;

    const juce::Array<float>& getGridFrequencies() const noexcept { return gridFrequencies; }

    /** ln (ratio * relativeFrequency) / ln (ratio): 0 at the bottom, 1 at the top. Finite for
        any input: a frequency at or below 0 sits far below the bottom instead of at -infinity. */
    double positionOf (double relativeFrequency) const;
    /** ratio^position / ratio, the inverse of positionOf (a frequency relative to the top). */
    double relativeFrequencyAt (double position) const;

    /** positionOf (hz / top frequency). */
    double positionOfFrequency (double hz) const;
    /** top frequency * relativeFrequencyAt (position), in Hz. */
    double frequencyAt (double position) const;

    /** The list file: "default.xml" in the user's frequency list folder. */
    static juce::File getFrequencyListFile();

    /** Reads a frequency list document: the children of the root's child "frequencys", or of
        the root itself when it is "frequencys" (the form this class writes). Entries whose
        "freq" is missing, not a number or not above 0 Hz are left out. Nothing when the
        document has no list. */
    static std::optional<juce::Array<float>> readFrequencyList (const juce::XmlElement& document);

    /** The file's form of a list: root "frequencys", one "frequency" per value, last value first. */
    static std::unique_ptr<juce::XmlElement> createFrequencyListXml (const juce::Array<float>& frequencies);

    /** A failed write of the list file is told through the dialog seam, with the title "error"
        and the text "could not write:" followed by the file's path, once per file and process.
        This forgets which failures were told (for tests). */
    static void resetReportedFailures();

private:
    void loadGridFrequencies();

    juce::Array<float> gridFrequencies;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FreqPane)
    JUCE_DECLARE_NON_COPYABLE (FreqPane)
};
} // namespace pallvenor
