#include "analysis/StereoAnalyzer.h"

#include "analysis/AnalyserReferences.h"
#include "analysis/SharedFFT.h"
#include "parameters/ParameterEditors.h"

#include <cstring>

namespace pallvenor
{
StereoAnalyzerChannel::StereoAnalyzerChannel (StereoAnalyzer& ownerAnalyser)
    : AnalyserChannel (ownerAnalyser), stereoAnalyzer (&ownerAnalyser)
{
}

StereoAnalyzerChannel::~StereoAnalyzerChannel() = default;

bool StereoAnalyzerChannel::isChannelEnabled() const
{
    if (auto* a = dynamic_cast<StereoAnalyzer*> (stereoAnalyzer.get()))
        if (auto* s = a->getSwitch (getName()))
            return s->getValue() != 0.0;

    return false;
}

//==============================================================================
StereoAnalyzer::StereoAnalyzer (AnalyserSettings& s)
    : Analyser (s),
      DelaySS2E (historyCapacity),
      switches (std::make_unique<ChannelSwitches> ("analyzer", true, false))
{
    switches->getSwitch (ChannelSwitches::mid)->setValue (1.0);

    orderParameter = &s.getOrderParameter();
    s.getOrderParameter().addParameterListener (this);
}

StereoAnalyzer::~StereoAnalyzer()
{
    if (auto* order = orderParameter.get())
        order->removeParameterListener (this);

    {
        const juce::ScopedLock sl (getLock());
        listeners.clear();
        masterReference.clear();
    }
}

juce::String StereoAnalyzer::getChannelName (int channelIndex)
{
    return ChannelSwitches::getChannelNames()[channelIndex];
}

Parameter* StereoAnalyzer::getSwitch (const juce::String& channelName) const
{
    // Asking whether everything is shown answers for the sum.
    return switches->getSwitch (channelName == "all" ? juce::String ("mid") : channelName);
}

void StereoAnalyzer::pushBlock (const pair* frames, int count) noexcept
{
    if (frames == nullptr || count <= 0 || ! isKeepingHistory())
        return;

    unreadFrames.fetch_add (juce::jmin (count, idleAfterFrames), std::memory_order_relaxed);

    const juce::ScopedLock sl (getLock());
    const int ringSize = DelaySS2E::size;

    if (ringSize > 0)
    {
        // Only the latest ring's worth of a longer block can be kept.
        if (count > ringSize)
        {
            position = (position + count - ringSize) % ringSize;
            frames += count - ringSize;
            count = ringSize;
        }

        const int first = juce::jmin (count, ringSize - position);
        std::memcpy (DelaySS2E::data + position, frames, sizeof (pair) * (size_t) first);
        std::memcpy (DelaySS2E::data, frames + first, sizeof (pair) * (size_t) (count - first));
        position = (position + count) % ringSize;
    }

    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->analyserChanged();
}

void StereoAnalyzer::noteReader()
{
    if (unreadFrames.exchange (0, std::memory_order_relaxed) > idleAfterFrames)
        clearHistory();
}

void StereoAnalyzer::readLatest (SSE2Buffer& dest, int n)
{
    const juce::ScopedLock sl (getLock());
    const int ringSize = DelaySS2E::size;
    n = juce::jlimit (0, juce::jmin (ringSize, dest.getSize()), n);

    if (n == 0)
        return;

    const int index = (position + ringSize - n) % ringSize;
    auto* out = dest.getData();

    // Two contiguous runs: up to the end of the ring, then from its start.
    const int first = juce::jmin (n, ringSize - index);
    std::memcpy (out, DelaySS2E::data + index, sizeof (pair) * (size_t) first);
    std::memcpy (out + first, DelaySS2E::data, sizeof (pair) * (size_t) (n - first));
}

void StereoAnalyzer::addListener (StereoAnalyzerListener* listener)
{
    // The audio thread walks the array under this lock: growing it must not race with that.
    const juce::ScopedLock sl (getLock());
    listeners.addIfNotAlreadyThere (listener);
}

void StereoAnalyzer::removeListener (StereoAnalyzerListener* listener)
{
    const juce::ScopedLock sl (getLock());
    listeners.removeAllInstancesOf (listener);
}

int StereoAnalyzer::getNumListeners() const
{
    const juce::ScopedLock sl (const_cast<StereoAnalyzer&> (*this).getLock());
    return listeners.size();
}

void StereoAnalyzer::clearHistory()
{
    const juce::ScopedLock sl (getLock());
    DelaySS2E::clear();
}

void StereoAnalyzer::parameterChanged (Parameter* parameter, juce::UndoManager*)
{
    if (parameter != nullptr && parameter == orderParameter.get())
        clearHistory();
}

juce::Array<Parameter*> StereoAnalyzer::getPropertyParameters() const
{
    if (auto* s = getSettings())
        return { &s->getOrderParameter() };

    return {};
}

juce::Array<juce::PropertyComponent*> StereoAnalyzer::getPropertyComponents()
{
    return makeParameterRows (getPropertyParameters());
}

AnalyserChannel* StereoAnalyzer::createChannel()
{
    return new StereoAnalyzerChannel (*this);
}

AnalyserReference* StereoAnalyzer::createReference()
{
    return new StereoAnalyzerReference();
}

juce::Colour StereoAnalyzer::getChannelColour (int channelIndex) const
{
    return ChannelSwitches::getColour (channelIndex);
}

//==============================================================================
StereoAnalyzerRenderer::StereoAnalyzerRenderer (AnalyserSettings& s) : settings (&s) {}

StereoAnalyzerRenderer::~StereoAnalyzerRenderer()
{
    setAnalyser (nullptr);
    masterReference.clear();
}

void StereoAnalyzerRenderer::setAnalyser (StereoAnalyzer* newAnalyser)
{
    if (auto* current = analyser.get())
        current->removeListener (this);

    analyser = newAnalyser;

    if (newAnalyser != nullptr)
        newAnalyser->addListener (this);
}

const juce::AudioBuffer<float>& StereoAnalyzerRenderer::getSpectra()
{
    auto* source = analyser.get();
    auto* s = settings.get();

    if (source == nullptr || s == nullptr)
    {
        spectra.clear();
        return spectra;
    }

    source->noteReader();

    // Taken before the copy: a block arriving meanwhile asks for the next computation.
    if (! newData.exchange (false, std::memory_order_acq_rel))
        return spectra;

    const int order = s->getOrder();
    const int n = 1 << order;

    input.setSize (n);
    output.setSize (n);
    source->readLatest (input, n);

    if (spectra.getNumChannels() != 4 || spectra.getNumSamples() != n)
        spectra.setSize (4, n);

    if (auto* fft = SharedFFT::getInstance())
    {
        fft->doFft (output.getData(), input.getData(), order);
        fft->rescale (output.getData(), order);
    }
    else
    {
        output.clear();
    }

    auto* leftSpectrum = spectra.getWritePointer (0);
    auto* rightSpectrum = spectra.getWritePointer (1);
    auto* sum = spectra.getWritePointer (2);
    auto* difference = spectra.getWritePointer (3);
    const auto* frames = output.getData();

    for (int i = 0; i < n; ++i)
    {
        leftSpectrum[i] = (float) frames[i][1];
        rightSpectrum[i] = (float) frames[i][0];
        sum[i] = rightSpectrum[i] + leftSpectrum[i];
        difference[i] = leftSpectrum[i] - rightSpectrum[i];
    }

    ++computations;
    return spectra;
}
} // namespace pallvenor
