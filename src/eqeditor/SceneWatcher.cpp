#include "eqeditor/SceneWatcher.h"

#include "eq/EQScene.h"
#include "eq/EQScenes.h"
#include "eq/EQScenesChildren.h"

namespace pallvenor
{
EQScenes* eqOfScene (EQScene* scene)
{
    return scene != nullptr ? dynamic_cast<EQScenes*> (scene->getOwner()) : nullptr;
}

SceneWatcher::SceneWatcher (std::function<void()> callback) : onChange (std::move (callback)) {}

SceneWatcher::~SceneWatcher() { unwatch(); }

juce::Array<juce::ChangeBroadcaster*> SceneWatcher::broadcastersOf (EQSceneBand& band)
{
    return { &band, &band.getTypeParameter(), &band.getGainParameter(), &band.getFrequencyParameter(),
             &band.getWidthParameter(), &band.getMixParameter(), &band.getChannelParameter(),
             &band.getGainQInteractionParameter(), &band.getLinearPhaseParameter(),
             &band.getBypassDynamicsParameter(), &band.getRatioParameter(), &band.getRangeParameter() };
}

juce::Array<juce::ChangeBroadcaster*> SceneWatcher::sceneBroadcasters() const
{
    juce::Array<juce::ChangeBroadcaster*> out;
    auto* s = scene.get();
    if (s == nullptr)
        return out;

    out.add (static_cast<juce::ChangeBroadcaster*> (s));
    out.add (&s->getChangeTransporter());
    out.add (&s->getPowerParameter());
    out.add (&s->getGainScaleParameter());
    juce::Array<Parameter*> switches;
    s->getViewSwitches().getParameters (switches);
    s->getProcessingSwitches().getParameters (switches);
    for (auto* p : switches)
        out.add (p);

    if (auto* e = eq.get())
    {
        out.add (static_cast<juce::ChangeBroadcaster*> (e));
        out.add (static_cast<juce::ChangeBroadcaster*> (&e->getReferences()));
        out.add (&e->getDotScaleOption());
    }
    return out;
}

void SceneWatcher::watch (EQScene* s, EQScenes* e, EQSceneBand* only)
{
    unwatch();
    scene = s;
    eq = e;
    onlyBand = only;
    for (auto* b : sceneBroadcasters())
        b->addChangeListener (this);
    watchBands();
}

void SceneWatcher::unwatch()
{
    unwatchBands();
    for (auto* b : sceneBroadcasters())
        b->removeChangeListener (this);
    scene = nullptr;
    eq = nullptr;
}

void SceneWatcher::watchBands()
{
    auto* s = scene.get();
    if (s == nullptr)
        return;

    juce::Array<EQSceneBand*> chosen;
    if (auto* only = onlyBand.get())
        chosen.add (only);
    else
        chosen.addArray (s->getTypedItems());

    for (auto* band : chosen)
    {
        bands.add (band);
        for (auto* b : broadcastersOf (*band))
            b->addChangeListener (this);
    }
}

void SceneWatcher::unwatchBands()
{
    for (auto& ref : bands)
        if (auto* band = ref.get())
            for (auto* b : broadcastersOf (*band))
                b->removeChangeListener (this);
    bands.clear();
}

void SceneWatcher::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (auto* s = scene.get(); s != nullptr && source == static_cast<juce::ChangeBroadcaster*> (s))
    {
        unwatchBands();
        watchBands();
    }

    if (onChange)
        onChange();
}
} // namespace pallvenor
