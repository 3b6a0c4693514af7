#pragma once

#include "JuceHeader.h"
#include "object/ColorableObject.h"
#include "parameters/ParameterKinds.h"

#include <memory>

namespace pallvenor
{
class AnalyserSettings;
class StereoAnalyzerRenderer;

/** Something a spectrum graph asks to draw one analysed signal. It follows one analyser
    settings object, whose change messages it answers. Message thread only. */
class AnalyzerClient : public juce::ChangeListener,
                       public SimpleColorableObject
{
public:
    /** type: the channel view, 0 left, 1 right, 2 mid, 3 side. */
    explicit AnalyzerClient (int type);
    ~AnalyzerClient() override;

    /** Stops following the previous settings, follows these (null follows none) and runs the
        settings-changed check once. */
    void setSettings (AnalyserSettings* newSettings);
    AnalyserSettings* getSettings() const { return settings.get(); }

    int getType() const noexcept { return type; }
    OnOffParameter& getEnabledParameter() noexcept { return *enabled; }
    bool isEnabled() const noexcept { return enabled->getValue() != 0.0; }

    /** The settings changed (or were attached). */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override = 0;
    virtual bool isStereoClient() const = 0;
    /** Takes the newest bin magnitudes, count of them. */
    virtual void pushSpectrum (const float* magnitudes, int count) = 0;
    /** Draws into (0, 0, width, height) of g; colour is the graph's. */
    virtual void paint (juce::Graphics& g, int width, int height, juce::Colour colour) = 0;

protected:
    std::unique_ptr<OnOffParameter> enabled;

private:
    juce::WeakReference<AnalyserSettings> settings;
    const int type;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AnalyzerClient)
    JUCE_DECLARE_NON_COPYABLE (AnalyzerClient)
};
} // namespace pallvenor
