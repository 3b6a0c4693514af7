#pragma once

#include "JuceHeader.h"

#include <memory>

namespace pallvenor
{
/** A periodic curve of N values in 0..1 that the user draws: between the last value and the end
    the curve runs back to the first. Replacing the values takes the map's lock, which the graph
    that draws into them takes too. Message thread. */
class DrawableMap : public juce::ChangeBroadcaster
{
public:
    /** The generated shapes, by their menu numbers. */
    enum class Shape : int
    {
        sine = 1,
        rect = 2,
        ramp = 3
    };

    /** The most values a map holds; stored maps asking for more keep the first ones. */
    static constexpr int maxSteps = 65536;

    /** At least one value, at most maxSteps, all 0 until the owner fills them. */
    explicit DrawableMap (int numSteps);
    ~DrawableMap() override;

    juce::CriticalSection& getLock() noexcept { return lock; }

    int getNumSteps() const noexcept { return values.size(); }
    double getValue (int index) const noexcept { return values[index]; }
    /** For drawing into the map, under its lock; indices outside are ignored, no change message. */
    void setValue (int index, double value) noexcept;
    const double* getValues() const noexcept { return values.begin(); }
    juce::Array<double> copyValues() const;

    /** Takes numValues values (1 .. maxSteps; anything else changes nothing), under the lock,
        without a change message. Values that are not finite become 0. */
    void setValues (const double* newValues, int numValues);

    /** Fills the values with a generated shape (menu numbers; others leave the values) and
        always sends a change message. */
    void setShape (int type);

    /** Samples the curve into count outputs with linear interpolation and wrap-around. */
    void renderToArray (double* output, int count) const noexcept;

    /** An element "drawablemap" with "numsteps" and the values as base64 text of little-endian
        doubles. */
    std::unique_ptr<juce::XmlElement> createXml() const;

    /** Reads the form createXml writes. A missing or malformed element, or one holding no value,
        keeps the current values; a text with fewer values than "numsteps" says gives that many.
        Stored values are limited to 0..1. */
    void readXml (const juce::XmlElement* element);

    /** A finished stroke: the values before and after it. */
    class UndoableChange : public juce::UndoableAction
    {
    public:
        UndoableChange (DrawableMap& map, juce::Array<double> before, juce::Array<double> after);

        bool perform() override;
        bool undo() override;

    private:
        bool apply (const juce::Array<double>& v);

        juce::WeakReference<DrawableMap> map;
        juce::Array<double> before, after;
    };

private:
    juce::CriticalSection lock;
    juce::Array<double> values;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DrawableMap)
    JUCE_DECLARE_NON_COPYABLE (DrawableMap)
};

} // namespace pallvenor
