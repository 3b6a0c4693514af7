#pragma once

#include "parameters/Parameter.h"

#include <map>

namespace pallvenor
{
/** Modifier codes of the step tables: juce::ModifierKeys flag words. */
namespace stepmodifier
{
constexpr int shift = 1, ctrl = 2, alt = 4;
constexpr int keys = shift | ctrl | alt;
constexpr int mouseButtons = 16 | 32 | 64;
} // namespace stepmodifier

/** The general parameter: a stored range and default, optional integer rounding, and two step
    tables keyed by modifier code (drag and wheel; only the drag table is stored). */
class SimpleParameter : public virtual ParameterTextReader,
                        public Parameter
{
public:
    SimpleParameter (const juce::String& parameterName, double minValue, double maxValue, double defaultValue,
                     bool integerValues = false);
    ~SimpleParameter() override;

    double getMinimum() const override { return rangeMinimum; }
    double getMaximum() const override { return rangeMaximum; }
    double getDefault() const override { return defaultNumber; }

    /** Change the range without notification and without clamping the current value. */
    void setMinimum (double m) noexcept { rangeMinimum = m; }
    void setMaximum (double m) noexcept { rangeMaximum = m; }
    void setInteger() noexcept { integer = true; }
    bool isInteger() const noexcept { return integer; }

    void valueChanged (double newValue) override;

    /** Options: the value of the last option named exactly so, else the current value. Without
        options: the number the text starts with; the current value when there is none. */
    double parseText (Parameter& parameter, const juce::String& text) override;

    double getStepSize (int modifiers, bool wheel) const override;
    /** Puts an entry (a number of divisions) into the wheel or the drag table. */
    virtual void setStepSize (int modifiers, bool wheel, double divisions);

    void writeParameterXml (juce::XmlElement& parent, int mode, const juce::String& nameSuffix) override;
    void restoreFromParameterXml (const juce::XmlElement& element, int mode, juce::UndoManager* history,
                                  const juce::String& nameSuffix) override;

    const std::map<int, double>& getDragTable() const noexcept { return dragTable; }
    const std::map<int, double>& getWheelTable() const noexcept { return wheelTable; }

private:
    double rangeMinimum, rangeMaximum, defaultNumber;
    bool integer;
    std::map<int, double> dragTable, wheelTable;
};
} // namespace pallvenor
