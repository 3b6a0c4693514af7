#pragma once

#include "JuceHeader.h"
#include "modulation/Tempo.h"
#include "object/ListItem.h"

namespace pallvenor
{
/** Something that has a length, in a unit its class fixes (beats for sequences). */
class Length
{
public:
    Length() = default;
    virtual ~Length();

    virtual double getLength() const = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (Length)
};

/** A named, listable stretch of time. Markers, regions and nodes measure their positions as
    fractions of a part's length and quantise through its snap(). */
class Part : public ListItem,
             public virtual SimpleNamableObject,
             public virtual Length
{
public:
    Part() = default;
    ~Part() override;

    /** The nearest allowed value, in length units; a plain part allows every value. */
    virtual double snap (double valueInLengthUnits) const { return valueInLengthUnits; }

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (Part)
};

/** A part counted in beats, with its own tempo, that snaps to a fraction of a beat. */
class Sequence : public virtual Part
{
public:
    static constexpr int defaultSnapDivisions = 4;

    Sequence() = default;
    ~Sequence() override = default;

    /** round (x * divisions) / divisions with halves to even while snapping is on; values that
        are not finite come back unchanged. */
    double snap (double valueInLengthUnits) const override;

    void setSnapEnabled (bool shouldSnap) noexcept { snapEnabled = shouldSnap; }
    bool isSnapEnabled() const noexcept { return snapEnabled; }

    /** Steps per beat; below 1 is taken as 1. */
    void setSnapDivisions (int divisions) noexcept { snapDivisions = juce::jmax (1, divisions); }
    int getSnapDivisions() const noexcept { return snapDivisions; }

    double getLengthInSeconds() const { return getLength() * 60.0 / tempo.getBpm(); }
    double getLengthInSecondsAt (double bpm) const { return getLength() * 60.0 / bpm; }

    Tempo& getTempo() noexcept { return tempo; }
    const Tempo& getTempo() const noexcept { return tempo; }

private:
    Tempo tempo;
    bool snapEnabled = true;
    int snapDivisions = defaultSnapDivisions;
};

} // namespace pallvenor
