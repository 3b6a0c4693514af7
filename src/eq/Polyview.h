#pragma once

#include "JuceHeader.h"
#include "analysis/AnalyserReferences.h"
#include "analysis/AnalyserSettings.h"
#include "analysis/StereoAnalyzer.h"
#include "dsp/SSE2Buffer.h"
#include "object/ManagedFile.h"
#include "object/PropertySource.h"
#include "object/TypeKeys.h"
#include "object/UISource.h"
#include "object/XmlAble.h"

#include <memory>

namespace pallvenor
{
/** One analyser tap of an EQ ("pre" sees its input, "post" its output): the analyser that keeps
    the tap's latest audio, the references shown beside it and the display's background image.
    Taps of one name in every instance share the analyser group of that name. */
class polyview : public virtual XmlAble,
                 public PropertySource,
                 public UISource
{
public:
    PALLVENOR_XMLABLE_TYPE (typekey::polyview)

    /** Frames converted per hand-over to the analyser; longer blocks go in several. */
    static constexpr int scratchFrames = 1024;

    polyview (const juce::String& tapName, polyviewSettings& settings);
    ~polyview() override;

    /** Audio thread: hands the block to the analyser as pairs {channel 1, channel 0} (channel 0
        in both lanes for one channel). Allocates nothing. */
    void push (const juce::AudioBuffer<float>& block) noexcept;

    const juce::String& getTapName() const noexcept { return tapName; }
    StereoAnalyzer& getAnalyser() noexcept { return *analyser; }
    AnalyserReferences& getReferences() noexcept { return *references; }
    ManagedFile& getBackgroundFile() noexcept { return *backgroundFile; }
    AnalyzerList* getGroup() const { return group.get(); }
    AnalyserSettings* getSettings() const { return settings.get(); }

    /** "bgimage", the analyser, the references. */
    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

    /** The parameters that get a property row: the settings' "refreshRate". */
    juce::Array<Parameter*> getPropertyParameters() const;
    juce::Array<juce::PropertyComponent*> getPropertyComponents() override;

    /** The tap's display (owned by the caller); null while no editor is installed. */
    juce::Component* createUI() override;

private:
    const juce::String tapName;
    std::unique_ptr<ManagedFile> backgroundFile;
    juce::WeakReference<AnalyserSettings> settings;
    juce::WeakReference<AnalyzerList> group;
    std::unique_ptr<StereoAnalyzer> analyser;
    std::unique_ptr<AnalyserReferences> references;
    SSE2Buffer scratch;

    JUCE_DECLARE_WEAK_REFERENCEABLE (polyview)
    JUCE_DECLARE_NON_COPYABLE (polyview)
};

//==============================================================================
/** The analyser part of an EQ: the instance's analyser settings and its "pre" and "post" taps,
    stored as one element "polyviewio". */
class polyviewIO : public virtual XmlAble,
                   public virtual PropertySource,
                   public UISource
{
public:
    PALLVENOR_XMLABLE_TYPE (typekey::polyviewIO)

    polyviewIO();
    ~polyviewIO() override;

    polyviewSettings& getAnalyserSettings() noexcept { return *settings; }
    polyview& getPre() noexcept { return *pre; }
    polyview& getPost() noexcept { return *post; }

    /** The base rate of the EQ, for the settings and both analysers. */
    void setAnalyserSampleRate (double rate);

    /** The element "polyviewio" with "id", whatever tag a derived object stores itself under. */
    void writeXml (juce::XmlElement& parent, int mode) const override;
    void readXml (const juce::XmlElement& parent, int mode, juce::UndoManager* history) override;

    /** The settings' content, then the "pre" and the "post" tap. */
    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

    /** The editor of both taps (owned by the caller); null while no editor is installed. */
    juce::Component* createUI() override;

private:
    std::unique_ptr<polyviewSettings> settings;
    std::unique_ptr<polyview> post, pre;

    JUCE_DECLARE_WEAK_REFERENCEABLE (polyviewIO)
    JUCE_DECLARE_NON_COPYABLE (polyviewIO)
};
} // namespace pallvenor
