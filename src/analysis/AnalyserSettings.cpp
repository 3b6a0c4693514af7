/*
 * Holds the parameters that shape a spectrum display, turns them into factors and limits the
 * displays can compute with, and smooths arrays of bins. Changes of range, order or refresh rate
 * arrive in parameterChanged() and leave as a change message, as does a peak-hold reset. The
 * second class pairs such a settings object with the instance's name and keeps both in one XML
 * element.
 */
#include "analysis/AnalyserSettings.h"

#include "analysis/Analyser.h"
#include "object/Translate.h"

#include <cmath>

namespace pallvenor
{
AnalyserSettings::AnalyserSettings()
    : release (std::make_unique<SimpleParameter> ("release", 0.0, 1.0, 0.5)),
      center (std::make_unique<DBParameter> ("center", -150.0, 150.0, 45.0)),
      range (std::make_unique<DBParameter> ("range", 0.1, 140.0, 60.0)),
      slope (std::make_unique<DBParameter> ("slope", -20.0, 20.0, 4.5)),
      smooth (std::make_unique<SimpleParameter> ("smooth", 0.0, 1.0, 0.0)),
      order (std::make_unique<SimpleParameter> ("order", (double) minOrder, (double) maxOrder, 14.0)),
      refreshRate (std::make_unique<SimpleParameter> ("refreshRate", 1.0, 100.0, 20.0))
{
    release->setIconName ("release");
    center->setIconName ("offset");
    range->setIconName ("gainRange");
    smooth->setIconName ("smooth");
    refreshRate->setIconName ("fps");

    // One wheel step without modifiers moves a level by one decibel.
    for (auto* p : { center.get(), range.get(), slope.get() })
        p->setStepSize (0, true, p->getRange());

    order->setInteger();
    order->setLongName ("DFT size");
    // The options run from "256" for order 8 to "65536" for order 16. Orders 1 to 7 are valid
    // values without an option of their own.
    for (int i = 8; i <= maxOrder; ++i)
        order->addOption (new ParameterOption (juce::String (1 << i), (double) i));

    refreshRate->setLongName ("analyser refresh rate");

    // Without a Translate instance the parameters simply have no help text. The numbers do not
    // follow the member order: range is 0 and center is 1.
    if (auto* texts = Translate::getInstance())
    {
        range->setHelpText (texts->translateNumber ("Analyzer", 0));
        center->setHelpText (texts->translateNumber ("Analyzer", 1));
        smooth->setHelpText (texts->translateNumber ("Analyzer", 2));
        slope->setHelpText (texts->translateNumber ("Analyzer", 3));
        release->setHelpText (texts->translateNumber ("Analyzer", 4));
        order->setHelpText (texts->translate ("polyView", "order"));
        refreshRate->setHelpText (texts->translate ("Pallvenor", "refreshRate"));
    }

    // The displays also retime their refresh on a change message.
    range->addParameterListener (this);
    order->addParameterListener (this);
    refreshRate->addParameterListener (this);
}

AnalyserSettings::~AnalyserSettings()
{
    // Weak pointers are cut first. The parameters are members and still alive in this body, so the
    // three listeners added in the constructor can be taken off again.
    masterReference.clear();
    range->removeParameterListener (this);
    order->removeParameterListener (this);
    refreshRate->removeParameterListener (this);
}

juce::Array<Parameter*> AnalyserSettings::getParameters() const
{
    return { release.get(), center.get(), range.get(), slope.get(), smooth.get(), order.get(), refreshRate.get() };
}

void AnalyserSettings::writeXmlContent (juce::XmlElement& element, int mode) const
{
    for (auto* p : getParameters())
        p->writeParameterXml (element, mode, {});
}

void AnalyserSettings::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    for (auto* p : getParameters())
    {
        p->restoreFromParameterXml (element, mode, history, {});

        // A stored order outside 1 .. 16 would ask for more than the analyser keeps, a refresh
        // rate of 0 for a timer that never fires: everything comes back into its range.
        const double v = p->getValue();
        const double limited = juce::jlimit (p->getMinimum(), p->getMaximum(), v);

        // A stored order of 40 becomes 16, for example, while a value already within its range is
        // not set a second time. The correction is set without the undo manager.
        if (limited != v)
            p->setValue (limited);
    }
}

double AnalyserSettings::getCenter() const { return center->getValue(); }
double AnalyserSettings::getRange() const { return range->getValue(); }
// The tenth root spreads out the region near 1, where small changes of the factor matter most: 0
// stays 0, 0.5 gives about 0.93 and 1 stays 1.
double AnalyserSettings::getSmoothingFactor() const { return std::pow (smooth->getValue(), 0.1); }
double AnalyserSettings::getSlope() const { return slope->getValue(); }

int AnalyserSettings::getOrder() const noexcept
{
    const double v = order->getValue();
    // The finite test has to precede the cast, since converting NaN or infinity to int is
    // undefined; such a value gives the default order. The cast drops fractions, so 10.9 means 10,
    // and the limit keeps the shift in getFftSize() valid.
    return std::isfinite (v) ? juce::jlimit (minOrder, maxOrder, (int) v) : 14;
}

double AnalyserSettings::getReleaseFactor() const { return std::pow (release->getValue(), 0.1); }

double AnalyserSettings::getRefreshRate() const noexcept
{
    return juce::jlimit (1.0, 100.0, refreshRate->getValue());
}

double AnalyserSettings::getTopFrequency() const
{
    // Until the rate is known the axis still has to be drawable: a negative top frequency would
    // put every grid line at the logarithm of a negative number.
    const double rate = (std::isfinite (sampleRate) && sampleRate > 0.0) ? sampleRate : fallbackSampleRate;
    // An unset rate of -1 therefore gives 22050 Hz, half the fallback rate.
    return rate * 0.5;
}

void AnalyserSettings::resetPeakHold()
{
    ++peakHoldResets;
    sendChangeMessage();
}

void AnalyserSettings::parameterChanged (Parameter*, juce::UndoManager*)
{
    sendChangeMessage();
}

// Limits how fast values may rise towards higher bins, while a fall passes unchanged. With a
// factor of 0.5, the bins 0, 10, 10 become 0, 5, 7.5. A factor of 0 changes nothing and a factor
// of 1 leaves the running minimum. The first bin is the starting point and keeps its value.
void AnalyserSettings::smoothBinsUp (float* v, int n) const
{
    if (v == nullptr || n < 2)
        return;

    const auto k = (float) getSmoothingFactor();
    float p = v[0];

    for (int i = 1; i < n; ++i)
    {
        const float t = (1.0f - k) * v[i] + k * p;
        v[i] = v[i] < t ? v[i] : t; // the second operand wins when either is NaN
        p = v[i];
    }
}

// The same limit seen from the other end, for values rising towards lower bins. At least one bin
// is needed because the walk starts from the last one.
void AnalyserSettings::smoothBinsDown (float* v, int n) const
{
    if (v == nullptr || n < 1)
        return;

    const auto k = (float) getSmoothingFactor();
    float c = v[n - 1];

    for (int i = n; --i >= 0;)
    {
        const float t = (1.0f - k) * v[i] + k * c;
        c = v[i] < t ? v[i] : t;
        v[i] = c;
    }
}

// The second pass works on the result of the first, so a lone peak is cut from both sides: with a
// factor of 0.5, the bins 0, 10, 0 become 0, 5, 0 and then 0, 2.5, 0.
void AnalyserSettings::smoothBins (float* v, int n) const
{
    smoothBinsUp (v, n);
    smoothBinsDown (v, n);
}

//==============================================================================
polyviewSettings::polyviewSettings()
    : settings (std::make_unique<AnalyserSettings>()),
      instanceName (std::make_unique<SimpleNamableObject> (
          "instance-" + juce::String (getAnalyzerList ({})->size() + 1)))
{
    // The name set above is only a starting value: with two entries in the analyser list it is
    // "instance-3". It comes from a count, so it can repeat after an entry leaves, and references
    // therefore match by id.
    instanceName->setCanBeRenamed (true);
}

polyviewSettings::~polyviewSettings()
{
    masterReference.clear();
}

void polyviewSettings::writeXmlContent (juce::XmlElement& element, int mode) const
{
    element.setAttribute ("name", instanceName->getName());
    settings->writeXmlContent (element, mode);
}

void polyviewSettings::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    // A state without a name keeps the one the instance has.
    instanceName->setName (element.getStringAttribute ("name", instanceName->getName()));
    // Only the parameters receive the undo manager; the name above is set directly.
    settings->readXmlContent (element, mode, history);
}
} // namespace pallvenor
