/*
 * Turns blocks of audio into a smoothed level signal that modulation connections can read, and
 * stores the follower's parameters as XML. Attack and release times become per-sample coefficients
 * whenever a parameter asks for recalculation, the rate changes or a state is read. They are kept
 * in atomics, from which process takes one pair per block. The level carries over from block to
 * block, so consecutive blocks continue one curve. The list at the end creates followers and turns
 * away elements with another tag.
 */
#include "modulation/EnvelopeFollower.h"

#include "modulation/ModulationConnection.h"

#include <cmath>

namespace pallvenor
{
EnvelopeFollowerModulationSource::EnvelopeFollowerModulationSource()
    : ModulationSource ("follower"),
      attack ("attack", 0.01, 0.0, 1.0),
      release ("release", 0.2, 0.0, 3.0),
      gain ("gain", -48.0, 48.0, 0.0)
{
    setName ("follower");
    poly = false;
    connectionControls = true;
    attack.setIconName ("attack");
    release.setIconName ("release");
    // From here a change of either time calls recalculate, which refreshes both coefficients. Gain
    // needs no such link, since process reads it afresh for each block.
    attack.setRecalculator (this);
    release.setRecalculator (this);
    // The rate is still 0 here, so both coefficients come out as 1 until prepareToPlay supplies
    // one.
    updateCoefficients();
}

EnvelopeFollowerModulationSource::~EnvelopeFollowerModulationSource()
{
    // The parameters are members and outlive this body, so they are detached before the object
    // they would call back is gone.
    attack.setRecalculator (nullptr);
    release.setRecalculator (nullptr);
}

double EnvelopeFollowerModulationSource::coefficientFor (double t, double rate) noexcept
{
    // An infinite time would give a coefficient of 0 and freeze the level, and NaN would spread
    // into it; 1 follows at once instead.
    if (! std::isfinite (t) || ! std::isfinite (rate))
        return 1.0;

    // For t = 0.2 at 48000 Hz, N is 0.04 * 48000 = 1920 samples and the result is about 0.00052.
    // The tiny addend avoids dividing by zero: at t = 0 the exponential vanishes and the result is
    // 1.
    return 1.0 - std::exp (-1.0 / (t * t * 1000.0 * rate / 1000.0 + 1e-20));
}

void EnvelopeFollowerModulationSource::updateCoefficients()
{
    attackCoefficient.store (coefficientFor (attack.getValue(), sampleRate), std::memory_order_relaxed);
    releaseCoefficient.store (coefficientFor (release.getValue(), sampleRate), std::memory_order_relaxed);
}

void EnvelopeFollowerModulationSource::prepareToPlay (double newSampleRate, int blockSize)
{
    sampleRate = std::isfinite (newSampleRate) && newSampleRate > 0.0 ? newSampleRate : 0.0;
    updateCoefficients();

    // room for the blocks hosts use, so the first block is not the one that allocates
    if (const int room = juce::jmax (blockSize, reservedBlock); room > buffer.capacity)
    {
        buffer.resize (room);
        // The length goes back to 0 while the capacity stays.
        // ClassicModulationSources::renderBlock divides that capacity by its factor to size the
        // pieces it feeds to process.
        buffer.resize (0);
    }
}

void EnvelopeFollowerModulationSource::process (const float* const* channels, int numChannels, int numSamples, int repeat) noexcept
{
    numSamples = juce::jmax (0, numSamples);
    repeat = juce::jmax (1, repeat);
    buffer.resize (numSamples * repeat);

    const double up = getAttackCoefficient(), down = getReleaseCoefficient();
    const double g = gain.getLinearGain();

    for (int i = 0; i < numSamples; ++i)
    {
        double x = 0.0;

        for (int c = 0; c < numChannels; ++c)
            if (channels[c] != nullptr)
                x = juce::jmax (x, (double) std::abs (channels[c][i]));

        x *= g;

        // The level feeds back into itself, so a single infinite or NaN input would stay in it for
        // good; such a sample counts as silence.
        if (! std::isfinite (x))
            x = 0.0;

        for (int r = 0; r < repeat; ++r)
        {
            // The coefficient is chosen again at every output step. With a coefficient of 0.25, a
            // level of 0 and x = 1, two steps give 0.25 and then 0.4375. With repeat = 2, input
            // sample 3 fills outputs 6 and 7.
            level += (x > level ? up : down) * (x - level);
            buffer.data[i * repeat + r] = level;
        }
    }
}

ModulationConnection* EnvelopeFollowerModulationSource::createConnection (ModulationTarget* target, int)
{
    return new ModulationConnection (this, target);
}

void EnvelopeFollowerModulationSource::writeXmlContent (juce::XmlElement& element, int mode) const
{
    auto& self = const_cast<EnvelopeFollowerModulationSource&> (*this);

    for (Parameter* p : { (Parameter*) &self.gain, (Parameter*) &self.attack, (Parameter*) &self.release })
        p->writeXml (element, mode);

    ModulationSource::writeXmlContent (element, mode);
}

void EnvelopeFollowerModulationSource::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    // each parameter from the element carrying its own name (the three share one tag), clamped
    // to its range like a typed value
    for (Parameter* p : { (Parameter*) &gain, (Parameter*) &attack, (Parameter*) &release })
        for (auto* child : element.getChildWithTagNameIterator ("parameter"))
            if (child->getStringAttribute ("name") == p->getName())
            {
                p->restoreFromParameterXml (*child, mode, history, {});

                // The stored id is taken over only if its text parses and it differs from the
                // present one.
                if (juce::Uuid id; IdObject::parseIdText (child->getStringAttribute ("id"), id) && id != p->getId())
                    p->setId (id);

                // The first element with the name wins and later duplicates are ignored; a
                // parameter with no element keeps its value.
                break;
            }

    ModulationSource::readXmlContent (element, mode, history);
    // Brings the coefficients in line with the restored times, whether or not restoring them
    // called recalculate.
    updateCoefficients();
}

//==============================================================================
EnvelopeFollowerModulationSourceList::EnvelopeFollowerModulationSourceList()
{
    setListName ("input");
}

ModulationSource* EnvelopeFollowerModulationSourceList::createItem (const juce::XmlElement* xml)
{
    // Null asks for a follower with default settings. An element is only checked for its tag here;
    // its content is not read.
    if (xml != nullptr && ! xml->hasTagName (EnvelopeFollowerModulationSource::getStaticXmlTypeName()))
        return nullptr;

    return new EnvelopeFollowerModulationSource();
}

ModulationSource* EnvelopeFollowerModulationSourceList::createSourceFromXml (const juce::XmlElement& element,
                                                                           juce::UndoManager* history)
{
    if (! element.hasTagName (EnvelopeFollowerModulationSource::getStaticXmlTypeName()))
        return nullptr;

    return OwnedModulationSourceList::createSourceFromXml (element, history);
}
} // namespace pallvenor
