/*
 * Turns audio blocks into pairs for an analyser, and saves and restores the state around it. Audio
 * takes one path: push converts a block piece by piece in a preallocated buffer and hands each
 * piece on. Stored state takes another, with writing and reading visiting the parts in the same
 * order. A tap enrols its analyser in the group it looks up by name and withdraws it on
 * destruction. Settings and group are held weakly, so their users test for null first. Two taps,
 * built on one settings object, form the whole.
 */
#include "eq/Polyview.h"

#include "analysis/AnalyserDisplays.h"
#include "parameters/ParameterEditors.h"

namespace pallvenor
{
polyview::polyview (const juce::String& name, polyviewSettings& instanceSettings)
    : XmlAble (name),
      tapName (name),
      backgroundFile (std::make_unique<ManagedFile>()),
      settings (&instanceSettings.getSettings()),
      group (getAnalyzerList (name)),
      analyser (std::make_unique<StereoAnalyzer> (instanceSettings.getSettings())),
      scratch (scratchFrames)
{
    analyser->setInstanceNameObject (&instanceSettings.getInstanceNameObject());
    analyser->setTypePrefix (name);
    // The references receive plain pointers to the analyser and the group, so both must be in
    // place by now; the destructor releases the references before the analyser for the same
    // reason.
    references = std::make_unique<AnalyserReferences> (analyser.get(), group.get());
    references->setTypePrefix (name);

    if (auto* g = group.get())
        g->add (analyser.get());
}

polyview::~polyview()
{
    // Weak references to this tap read null from here on, so their holders can't reach it while
    // its members go away.
    masterReference.clear();

    // The group is shared with other instances and can outlive this tap. The analyser has to leave
    // it before it is deleted, or the group would be left with a dangling pointer.
    if (auto* g = group.get())
        g->remove (analyser.get());

    references.reset();
    analyser.reset();
}

void polyview::push (const juce::AudioBuffer<float>& block) noexcept
{
    const int channels = block.getNumChannels();
    const int total = block.getNumSamples();

    // Leaving early also keeps getReadPointer from being asked for a channel that an empty buffer
    // doesn't have.
    if (channels <= 0 || total <= 0 || ! analyser->isKeepingHistory())
        return;

    const float* first = block.getReadPointer (0);
    const float* second = block.getReadPointer (channels > 1 ? 1 : 0);
    pair* frames = scratch.getData();

    for (int done = 0; done < total;)
    {
        // A block of 2500 samples goes over as 1024, 1024 and 452 frames, so the scratch buffer
        // never has to grow.
        const int n = juce::jmin (scratchFrames, total - done);

        // _mm_set_pd takes the high lane first: channel 0 lands in the upper lane, channel 1 in
        // the lower.
        for (int i = 0; i < n; ++i)
            frames[i] = _mm_set_pd ((double) first[done + i], (double) second[done + i]);

        analyser->pushBlock (frames, n);
        done += n;
    }
}

juce::Array<Parameter*> polyview::getPropertyParameters() const
{
    if (auto* s = settings.get())
        return { &s->getRefreshRateParameter() };

    return {};
}

juce::Array<juce::PropertyComponent*> polyview::getPropertyComponents()
{
    return makeParameterRows (getPropertyParameters());
}

void polyview::writeXmlContent (juce::XmlElement& element, int mode) const
{
    element.setAttribute ("bgimage", backgroundFile->getFullPathName());
    analyser->writeXml (element, mode);
    references->writeXml (element, mode);
}

void polyview::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    backgroundFile->setPath (element.getStringAttribute ("bgimage"));
    analyser->readXml (element, mode, history);

    // The restored id may be one another live instance restored too.
    if (auto* g = group.get())
        g->add (analyser.get());

    // Read last, once the analyser has its restored state and has been added to the group again.
    references->readXml (element, mode, history);
}

//==============================================================================
polyviewIO::polyviewIO()
    : settings (std::make_unique<polyviewSettings>())
{
    // Both taps are given a reference to the settings, which therefore must exist first and, in
    // the destructor, go last.
    pre = std::make_unique<polyview> ("pre", *settings);
    post = std::make_unique<polyview> ("post", *settings);

    // The output display shows the mid signal of the own analyser from the start.
    if (auto* master = dynamic_cast<StereoAnalyzerReference*> (post->getReferences().getMaster()))
        master->getSwitches().setValue (ChannelSwitches::mid, 1.0);
}

polyviewIO::~polyviewIO()
{
    pre.reset();
    post.reset();
    settings.reset();
    masterReference.clear();
}

void polyviewIO::setAnalyserSampleRate (double rate)
{
    settings->setSampleRate (rate);
    pre->getAnalyser().setSampleRate (rate);
    post->getAnalyser().setSampleRate (rate);
}

void polyviewIO::writeXml (juce::XmlElement& parent, int mode) const
{
    auto* element = parent.createNewChildElement (getStaticXmlTypeName());
    element->setAttribute ("type", getStaticXmlTypeName());
    element->setAttribute ("id", getIdText());
    // The qualified call bypasses virtual dispatch, so a derived class's override can't put its
    // own content into this element.
    polyviewIO::writeXmlContent (*element, mode);
}

void polyviewIO::readXml (const juce::XmlElement& parent, int mode, juce::UndoManager* history)
{
    // Without a matching element nothing is touched: the current id, settings and taps stay as
    // they are.
    if (auto* element = findChildExact (parent, getStaticXmlTypeName()))
    {
        juce::Uuid storedId;

        // An id that doesn't parse is ignored and the present one kept; the content is still read.
        if (parseIdText (element->getStringAttribute ("id"), storedId) && storedId != getId())
            setId (storedId);

        polyviewIO::readXmlContent (*element, mode, history);
    }
}

void polyviewIO::writeXmlContent (juce::XmlElement& element, int mode) const
{
    settings->writeXmlContent (element, mode);
    pre->writeXml (element, mode);
    post->writeXml (element, mode);
}

void polyviewIO::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    settings->readXmlContent (element, mode, history);
    pre->readXml (element, mode, history);
    post->readXml (element, mode, history);
}

juce::Component* polyview::createUI()
{
    return AnalyserDisplays::createView (*this);
}

juce::Component* polyviewIO::createUI()
{
    return AnalyserDisplays::createTapsView (*this);
}
} // namespace pallvenor
