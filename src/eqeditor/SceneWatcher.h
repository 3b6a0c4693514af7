#pragma once

#include "JuceHeader.h"

#include <functional>

namespace pallvenor
{
class EQScene;
class EQScenes;
class EQSceneBand;

/** Hears every change that alters what a scene's graph shows: the band list, the scene's
    switches and scales, each band's parameters and messages, and the EQ element's own messages
    and references. The bands are watched anew whenever the list changes. Message thread. */
class SceneWatcher : private juce::ChangeListener
{
public:
    explicit SceneWatcher (std::function<void()> onChange);
    ~SceneWatcher() override;

    /** Stops watching what it watched and watches scene (and eq, when given): every band of it,
        or only onlyBand when one is given. */
    void watch (EQScene* scene, EQScenes* eq, EQSceneBand* onlyBand = nullptr);
    void unwatch();

    /** Every parameter of a band a drawing of it depends on. */
    static juce::Array<juce::ChangeBroadcaster*> broadcastersOf (EQSceneBand& band);

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void watchBands();
    void unwatchBands();
    juce::Array<juce::ChangeBroadcaster*> sceneBroadcasters() const;

    std::function<void()> onChange;
    juce::WeakReference<EQScene> scene;
    juce::WeakReference<EQScenes> eq;
    juce::WeakReference<EQSceneBand> onlyBand;
    juce::Array<juce::WeakReference<EQSceneBand>> bands;
};

/** The EQ element a scene belongs to, or null (a scene of its own, in tests). */
EQScenes* eqOfScene (EQScene* scene);
} // namespace pallvenor
