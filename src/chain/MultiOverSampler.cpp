/*
 * Turns the ratio, filter type, minimum rate and sync parameters into one settings value and tells
 * listeners the resulting oversampled rate. A change runs from a parameter to parameterChanged(),
 * which copies the values with takeParameterValues() and lets recalculate() derive the settings
 * and announce them. With sync on and a live source, getEffective() leads to the source's
 * settings, while this object keeps its own up to date. A Renderer registers as a listener and
 * rebuilds its filters when the followed settings differ from its own. The methods nest while
 * holding the lock, which works because juce::CriticalSection is re-entrant.
 */
#include "chain/MultiOverSampler.h"

#include "object/StoredNumbers.h"
#include "object/Translate.h"
#include "parameters/ParameterText.h"
#include "parameters/ParameterEditors.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pallvenor
{

//======================================================================================
MultiOverSampler::MultiOverSampler (const juce::String& xmlTypePrefix)
    : XmlAble (xmlTypePrefix), SimpleNamableObject ("Oversampler")
{
    auto* texts = Translate::getInstance();

    // The stored value is the exponent and the label is the factor: v = 2 shows as "4x".
    for (int v = 0; v <= oversampling::maxStages; ++v)
        ratioParameter.addOption (new ParameterOption (juce::String (1 << v) + "x", (double) v));
    ratioParameter.setLongName ("oversampling ratio");
    ratioParameter.setHelpText (texts->translateNumber ("OverSampler", 1));
    ratioParameter.setDisplayName ("OverSamplingRatio");

    typeParameter.addOption (new ParameterOption ("polyphase", (double) oversampling::polyphase));
    typeParameter.addOption (new ParameterOption ("linearphase", (double) oversampling::linearPhase));
    typeParameter.setLongName ("oversampling filter type");
    typeParameter.setHelpText (texts->translateNumber ("OverSampler", 2));
    typeParameter.setDisplayName ("OverSamplingType");
    // Set before the listeners are added below, so it causes no callback into this half-built
    // object.
    typeParameter.setValue (oversampling::linearPhase);

    minRateParameter.setLongName ("minimum sample rate");
    minRateParameter.setHelpText (texts->translateNumber ("OverSampler", 0));

    syncParameter.setHelpText (texts->translateNumber ("OverSampler", 3));
    syncParameter.setDisplayName ("OverSamplingSync");

    ratioParameter.addParameterListener (this);
    typeParameter.addParameterListener (this);
    minRateParameter.addParameterListener (this);
    syncParameter.addParameterListener (this);

    // No callback has run yet, so the working copies are filled by hand. The sample rate is still
    // 0 here, and the virtual getFilterType() resolves to this class's version during
    // construction.
    takeParameterValues();
    recalculate();
}

MultiOverSampler::~MultiOverSampler()
{
    // Weak references turn null first, so a Renderer that outlives this object finds nothing to
    // unregister from.
    masterReference.clear();
    ratioParameter.removeParameterListener (this);
    typeParameter.removeParameterListener (this);
    minRateParameter.removeParameterListener (this);
    syncParameter.removeParameterListener (this);
}

void MultiOverSampler::takeParameterValues()
{
    const juce::ScopedLock sl (lock);
    // Rounded before the clamp, so a value of 1.6 counts as exponent 2 rather than being cut to 1.
    ratio = std::clamp ((int) std::lround (ratioParameter.getValue()), 0, oversampling::maxStages);
    type = std::clamp ((int) std::lround (typeParameter.getValue()), oversampling::polyphase, oversampling::linearPhase);
    minRate = std::clamp (std::round (minRateParameter.getValue()), oversampling::minRateLowest, oversampling::minRateHighest);
}

void MultiOverSampler::parameterChanged (Parameter* changed, juce::UndoManager*)
{
    // Sync leaves this object's own settings alone and changes whose settings count, so there is
    // nothing to recalculate, only to announce.
    if (changed == &syncParameter)
    {
        const juce::ScopedLock sl (lock);
        const bool follow = syncParameter.getValue() >= 0.5;
        if (sync == follow)
            return;

        sync = follow;
        announce();
        // Sent without a comparison: getLatencySamples() reports this object's own delay, which a
        // sync switch does not alter.
        notifyLatencyChanged();
        return;
    }

    {
        // Held across both calls, so the settings are derived from the same set of values that was
        // just copied.
        const juce::ScopedLock sl (lock);
        takeParameterValues();
        recalculate();
    }
}

namespace
{
/** Sets a parameter without undo; an unchanged value still re-runs the rule, as a setter promises. */
void setOrRecalculate (Parameter& p, double v, MultiOverSampler& o)
{
    // The comparison uses the limited value, so a request beyond the range counts as unchanged
    // when the parameter already sits at that end. A NaN leaves the parameter as it is.
    if (std::isfinite (v) && p.getValue() != juce::jlimit (p.getMinimum(), p.getMaximum(), v))
        p.setValue (v);
    else
        o.recalculate();
}
} // namespace

void MultiOverSampler::setRatioExponent (int exponent)
{
    setOrRecalculate (ratioParameter, (double) std::clamp (exponent, 0, oversampling::maxStages), *this);
}

void MultiOverSampler::setFilterType (int newType)
{
    setOrRecalculate (typeParameter, (double) std::clamp (newType, oversampling::polyphase, oversampling::linearPhase), *this);
}

void MultiOverSampler::setMinRate (double rate)
{
    // Tested before the clamp, which would turn an infinity into one end of the range and store it
    // as a real rate.
    if (! std::isfinite (rate))
    {
        recalculate();
        return;
    }
    setOrRecalculate (minRateParameter, std::clamp (std::round (rate), oversampling::minRateLowest, oversampling::minRateHighest), *this);
}

void MultiOverSampler::setSync (bool shouldFollowSource)
{
    syncParameter.setValue (shouldFollowSource ? 1.0 : 0.0);
}

void MultiOverSampler::recalculate()
{
    const juce::ScopedLock sl (lock);
    // Read before the settings are overwritten, otherwise the comparison below would find no
    // difference.
    const int latencyBefore = getLatencySamples();
    settings = oversampling::computeSettings (ratio, getFilterType(), minRate, sampleRate);
    announce();

    if (getLatencySamples() != latencyBefore)
        notifyLatencyChanged();
}

void MultiOverSampler::notifyLatencyChanged()
{
    const juce::ScopedLock sl (lock);
    for (int i = 0; i < listeners.size(); ++i)
        listeners.getUnchecked (i)->latencyChanged();
}

void MultiOverSampler::setSampleRate (double newSampleRate)
{
    const juce::ScopedLock sl (lock);
    // Zero, negative and non-finite rates all become 0, which makes the oversampled rate 0 as
    // well.
    sampleRate = std::isfinite (newSampleRate) && newSampleRate > 0.0 ? newSampleRate : 0.0;
    recalculate();
}

void MultiOverSampler::announce()
{
    const juce::ScopedLock sl (lock);
    const double rate = getOversampledRate();
    for (int i = 0; i < listeners.size(); ++i)
        listeners.getUnchecked (i)->sampleRateChanged (rate);
}

MultiOverSampler& MultiOverSampler::getEffective() noexcept
{
    // Follows one step only: the source is returned even if it is synced to a further one. The raw
    // pointer comes from a weak reference, so a deleted source falls back to this object.
    if (auto* source = syncSource.get(); source != nullptr && sync)
        return *source;
    return *this;
}

const MultiOverSampler& MultiOverSampler::getEffective() const noexcept
{
    if (auto* source = syncSource.get(); source != nullptr && sync)
        return *source;
    return *this;
}

double MultiOverSampler::getOversampledRate() const noexcept
{
    const auto& e = getEffective();
    // Factor and base rate come from the same object: a factor of 4 at 48000 gives 192000.
    return (double) e.settings.factor * e.sampleRate;
}

void MultiOverSampler::setSyncSource (MultiOverSampler* source)
{
    const juce::ScopedLock sl (lock);
    // Following oneself, or a source that follows this one, would never settle.
    if (source == this || (source != nullptr && source->getSyncSource() == this))
        source = nullptr;
    // A refused source arrives here as null and so also drops the source followed until now.
    syncSource = source;

    if (source != nullptr)
        syncParameter.setLongName ("same as: " + source->getName());
}

bool MultiOverSampler::isSynced() const noexcept
{
    return sync && syncSource.get() != nullptr;
}

void MultiOverSampler::addListener (Listener* listener)
{
    const juce::ScopedLock sl (lock);
    // One entry per listener means one call per announcement, and a single removeListener() is
    // enough.
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void MultiOverSampler::removeListener (Listener* listener)
{
    const juce::ScopedLock sl (lock);
    listeners.removeFirstMatchingValue (listener);
}

juce::Array<Parameter*> MultiOverSampler::getPropertyParameters()
{
    juce::Array<Parameter*> rows;
    if (syncSource.get() != nullptr)
        rows.add (&syncParameter);
    rows.add (&ratioParameter);
    rows.add (&typeParameter);
    rows.add (&minRateParameter);
    return rows;
}

juce::Array<juce::PropertyComponent*> MultiOverSampler::getPropertyComponents()
{
    return makeParameterRows (getPropertyParameters());
}

void MultiOverSampler::writeXmlContent (juce::XmlElement& element, int mode) const
{
    XmlAble::writeXmlContent (element, mode);
    auto& self = const_cast<MultiOverSampler&> (*this);
    self.syncParameter.writeParameterXml (element, mode, {});
    setStoredNumber (element, "minRate", minRateParameter.getValue());
    // Stores the exponent, not the factor: 4x is written as 2. The filter type goes through the
    // virtual getter, so a subclass that overrides it decides what is stored.
    element.setAttribute ("ratio", (int) std::lround (ratioParameter.getValue()));
    element.setAttribute ("mode", getFilterType());
}

void MultiOverSampler::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    XmlAble::readXmlContent (element, mode, history);
    syncParameter.restoreFromParameterXml (element, mode, nullptr, {});

    // Stored numbers come from outside: anything unreadable falls back to the defaults of the format.
    auto readInt = [&element] (const char* name, int fallback) {
        // The bound keeps the rounded number well inside int. A stored 40 passes here and is
        // clamped by the setter, while 5e9 gives the fallback.
        const auto n = parametertext::readNumber (element.getStringAttribute (name));
        return n && std::isfinite (*n) && std::abs (*n) < 1.0e6 ? (int) std::lround (*n) : fallback;
    };
    const auto rate = parametertext::readNumber (element.getStringAttribute ("minRate"));

    // Each setter re-runs the rule even for an unchanged value, so listeners hear of the settings
    // several times during one load.
    setRatioExponent (readInt ("ratio", 1));
    setFilterType (readInt ("mode", oversampling::linearPhase));
    setMinRate (rate && std::isfinite (*rate) ? *rate : 0.0);
}

//======================================================================================
MultiOverSampler::Renderer::Renderer (MultiOverSampler* overSampler)
{
    bindTo (overSampler);
}

MultiOverSampler::Renderer::~Renderer()
{
    if (auto* o = followed.get())
        o->removeListener (this);
}

void MultiOverSampler::Renderer::bindTo (MultiOverSampler* o)
{
    MultiOverSampler* target = o;
    // Decided at the time of binding: a later change of o's sync does not move the registration by
    // itself.
    if (o != nullptr && o->isSynced())
        target = o->getSyncSource();

    if (target == followed.get())
        return;

    if (auto* old = followed.get())
        old->removeListener (this);

    followed = target;

    if (target != nullptr)
    {
        // Registered before the settings are compared, so a change that slips in before the lock
        // is taken still arrives through sampleRateChanged().
        target->addListener (this);
        const juce::ScopedLock sl (target->getLock());
        // Filters built for other settings would not match what the owner now expects.
        if (target->getSettings() != getSettings())
            configure (target->getSettings());
    }
}

// The rate is ignored because it does not identify the settings: 2x at 96000 and 4x at 48000 both
// announce 192000. announce() calls this while holding the followed object's lock.
void MultiOverSampler::Renderer::sampleRateChanged (double)
{
    // An announcement of the settings already in force (a host switching to offline rendering
    // with sync on) keeps the filters' state, so the render does not start with a jump.
    if (auto* o = followed.get())
        if (o->getEffective().getSettings() != getSettings())
            configure (o->getEffective().getSettings());
}
} // namespace pallvenor
