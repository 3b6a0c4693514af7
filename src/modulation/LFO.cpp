/*
 * Renders a tempo-synchronised LFO by reading a drawn shape at a phase taken from the host's beat
 * position. The tempo and freq controls together give the cycle length in beats, and the phase
 * marker shifts the start within the cycle. The renderer reads the table once per control step and
 * draws straight lines between, in the range -1 to 1 for a table of 0 to 1. prepareToPlay sets the
 * sample rate and control step that rendering relies on, and a change of freq refreshes a cached
 * factor the renderer reads atomically.
 */
#include "modulation/LFO.h"

#include "modulation/ModulationConnection.h"
#include "object/XmlHelpers.h"

#include <cmath>

namespace pallvenor
{
namespace
{
struct TempoOption
{
    const char* name;
    // The reciprocal of the cycle length in beats: "1/8" has 2.0, so a cycle lasts half a beat,
    // while "1" has 0.25 and lasts four.
    double cyclesPerBeat;
};

constexpr TempoOption tempoOptions[] = {
    { "64", 0.00390625 }, { "32", 0.0078125 }, { "16", 0.015625 }, { "8", 0.03125 }, { "4", 0.0625 },
    { "2", 0.125 },       { "1", 0.25 },       { "1/2", 0.5 },     { "1/4", 1.0 },   { "1/8", 2.0 },
    { "1/16", 4.0 },      { "1/32", 8.0 },     { "1/64", 16.0 }
};

/** The table at position u (in table steps), linearly interpolated, wrapped into the table for
    any u, negative ones included (a host's pre-roll). */
inline double readWrapped (const double* table, int n, double u) noexcept
{
    // floor rather than truncation keeps f in 0..1 for negative u. With n = 128 and u = -0.25, i
    // is -1 and f is 0.75; k wraps to 127 and k2 to 0, giving a quarter of the last entry and
    // three quarters of the first.
    const double i = std::floor (u);
    const double f = u - i;
    auto k = (long long) std::fmod (i, (double) n);

    if (k < 0)
        k += n;

    const auto k2 = (k + 1) % n;
    return (1.0 - f) * table[k] + f * table[k2];
}
} // namespace

//==============================================================================
void LFOPolyClient::render (int numSamples, int, const juce::AudioPlayHead::CurrentPositionInfo& position)
{
    auto& out = lfo.getVoiceBuffer();
    numSamples = juce::jmax (0, numSamples);
    out.resize (numSamples);

    const auto& shape = lfo.getShape();
    // The table pointer is used only while this read scope is open, so the scope has to span the
    // whole loop.
    const VeloMap::ScopedRead reading (shape);
    const double* table = reading.table();
    const int n = shape.getTableSize();
    const int step = juce::jmax (1, lfo.getControlStep());

    const double cycle = lfo.getCycleBeats();
    const double rate = lfo.getSampleRate();
    const double bpm = std::isfinite (position.bpm) && position.bpm > 0.0 ? position.bpm : 120.0;
    const double ppq = std::isfinite (position.ppqPosition) ? position.ppqPosition : 0.0;

    // The phase is worked out in double: a float beat position late in a long session would
    // quantise it audibly.
    double h = 0.0, inc = 0.0;

    // Without a usable cycle both h and inc stay 0, and the output holds the table's first value.
    if (cycle > 0.0 && std::isfinite (cycle))
    {
        // At beat 5 with a cycle of 4 beats, fmod leaves 1, or 0.25 of a cycle; a marker at 0.5
        // makes it 0.75. At beat -1 with the marker at 0, h is -0.25, which the floor below turns
        // into 0.75.
        h = std::fmod (ppq, cycle) / cycle + lfo.getPhaseMarker().getValue();

        if (! std::isfinite (h))
            h = 0.0;

        h -= std::floor (h);

        // Cycles per sample: 120 bpm at 48000 Hz with a one-beat cycle gives 1/24000.
        if (rate > 0.0)
            inc = bpm / (rate * 60.0) / cycle;
    }

    const double stepAdvance = (double) step * inc * (double) n;

    for (int j = 0; j < numSamples; ++j)
    {
        // The counter, value and slope outlive the block, so a ramp cut off by a block's end
        // continues in the next one. The modulo also brings the counter into range after the step
        // size changes.
        sampleCounter %= step;

        if (sampleCounter == 0)
        {
            // Each step starts from an exact table reading, so rounding errors of the summed slope
            // cannot build up.
            const double u = (double) n * h;
            value = (float) (2.0 * readWrapped (table, n, u) - 1.0);
            const auto next = (float) (2.0 * readWrapped (table, n, u + stepAdvance) - 1.0);
            slope = (next - value) / (float) step;
        }

        out.data[j] = (double) value;
        value += slope;
        ++sampleCounter;
        h += inc;

        if (h >= 1.0)
            h -= 1.0;
    }
}

//==============================================================================
LFO::LFO()
    : ModulationSource ("LFO"),
      freq ("freq", -1.0, 1.0, 0.0),
      tempo ("tempo", 0.001953125, 16.0, 1.0),
      phaseMarker (&loop),
      shape ("lfo", shapePoints),
      renderer (std::make_unique<LFOPolyClient> (*this))
{
    freq.setValue (0.0);
    tempo.setValue (1.0);
    phaseMarker.setValue (0.0);

    tempo.setIconName ("tempo");
    tempo.setOptionsRoundValue (false);

    for (const auto& o : tempoOptions)
        tempo.addOption (new ParameterOption (o.name, o.cyclesPerBeat));

    phaseMarker.setMinimum (0.0);
    phaseMarker.setMaximum (1.0);
    loop.addMarker (&phaseMarker);
    phaseMarker.setIconName ("phase");

    poly = true;
    connectionControls = true;
    setName ("LFO");

    freq.setRecalculator (this);
    freq.setTextConverter (this);
    // Gives periodScale its starting value, 1 for a freq of 0, before anyone reads the cycle
    // length.
    recalculate (&freq);

    shape.getDrawnMap().setShape ((int) DrawableMap::Shape::sine);
    shape.setMode (VeloMap::Mode::draw);
    shape.refresh();
}

LFO::~LFO()
{
    // freq is told to forget this object before the members are destroyed, so it cannot call back
    // into a half-destroyed LFO.
    freq.setRecalculator (nullptr);
    freq.setTextConverter (nullptr);
}

void LFO::prepareToPlay (double newSampleRate, int blockSize)
{
    // An unusable rate is stored as 0, which makes the renderer hold its phase and the control
    // step fall to 1.
    sampleRate = std::isfinite (newSampleRate) && newSampleRate > 0.0 ? newSampleRate : 0.0;
    ModulationSource::prepareToPlay (sampleRate, blockSize);

    // The set prepares with no block size; room for the blocks hosts use keeps the first render
    // off the allocator.
    for (auto* b : { &getVoiceBuffer(), &buffer })
        if (b->capacity < reservedBlock)
        {
            // The first resize makes the room, the second sets the size in use. A buffer that
            // already has the room is left as it is.
            b->resize (reservedBlock);
            b->resize (juce::jmax (0, blockSize));
            b->fill (0.0);
        }
    // Below 1 kHz (or before a rate is known) a step is one sample rather than none.
    controlStep = juce::jmax (1, (int) (sampleRate / 1000.0));
    recalculate (&freq);
}

void LFO::recalculate (Parameter*)
{
    // freq is a power of ten: 1 shortens the cycle to a tenth, -1 makes it ten times as long.
    // Caching the result spares the renderer the pow, and the argument is ignored.
    periodScale.store (1.0 / std::pow (10.0, freq.getValue()), std::memory_order_relaxed);
}

juce::String LFO::getText (Parameter& parameter)
{
    return juce::String (std::pow (10.0, parameter.getValue())) + "x";
}

double LFO::getCycleBeats() const noexcept
{
    const double t = tempo.getValue();
    // A tempo of 2 with freq at -1 gives 0.5 * 10 = 5 beats. The 0 for a tempo not above zero is
    // what render takes as standing still.
    return t > 0.0 ? (1.0 / t) * periodScale.load (std::memory_order_relaxed) : 0.0;
}

ModulationConnection* LFO::createConnection (ModulationTarget* target, int index)
{
    auto* c = new ModulationConnection (this, target);
    c->setTargetIndex (index);
    return c;
}

ModulationSourceRenderer* LFO::createRenderer()
{
    return new LFOPolyClient (*this);
}

juce::Array<ModulationConnection*> LFO::getConnections()
{
    juce::Array<ModulationConnection*> all;
    all.addArray (freq.getConnections());
    all.addArray (tempo.getConnections());
    all.addArray (phaseMarker.getConnections());
    return all;
}

void LFO::writeXmlContent (juce::XmlElement& element, int mode) const
{
    ModulationSource::writeXmlContent (element, mode);
    // The parent element takes ownership of the child, hence the release.
    element.addChildElement (shape.createXml (mode).release());

    auto& self = const_cast<LFO&> (*this);
    self.freq.writeParameterXml (element, mode, {});
    self.tempo.writeParameterXml (element, mode, {});
    self.phaseMarker.writeParameterXml (element, mode, {});
}

void LFO::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    ModulationSource::readXmlContent (element, mode, history);

    // found by its tag: a file whose first child is something else must not reshape the LFO
    if (auto* map = findChildExact (element, "velomap"))
        shape.readXml (map);

    freq.restoreFromParameterXml (element, mode, history, {});
    tempo.restoreFromParameterXml (element, mode, history, {});
    phaseMarker.restoreFromParameterXml (element, mode, history, {});

    // the marker's own limit is off, so a stored phase outside a cycle is brought back here
    if (const double p = phaseMarker.getValue(); ! (p >= 0.0 && p <= 1.0))
        phaseMarker.setPosition (juce::jlimit (0.0, 1.0, std::isfinite (p) ? p : 0.0), true);

    shape.refresh();
}

//==============================================================================
LFOList::LFOList()
{
    setListName ("lfos");
}

ModulationSource* LFOList::createItem (const juce::XmlElement* xml)
{
    // No element means a new LFO with default settings; an element of another type is refused.
    if (xml != nullptr && ! xml->hasTagName (LFO::getStaticXmlTypeName()))
        return nullptr;

    return new LFO();
}

ModulationSource* LFOList::createSourceFromXml (const juce::XmlElement& element, juce::UndoManager* history)
{
    if (! element.hasTagName (LFO::getStaticXmlTypeName()))
        return nullptr;

    return OwnedModulationSourceList::createSourceFromXml (element, history);
}
} // namespace pallvenor
