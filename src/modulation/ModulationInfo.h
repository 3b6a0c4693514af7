#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
class ModulationList;
class ModulationSourceList;
class ModulationSourceFactory;

/** What a target needs to reach the rest of the modulation graph: the list that owns connections,
    the source lists its menu offers and the source creators. Owners embed one and pass it down to
    their parameters. */
class ModulationInfo : public juce::ChangeListener
{
public:
    ModulationInfo() = default;
    ~ModulationInfo() override;

    /** Takes the other's list, appends its providers and creators (duplicates kept), then infoChanged. */
    virtual void copyFrom (const ModulationInfo& other);
    /** Drops the list and every provider and creator that the other holds (all of them for itself). */
    virtual void release (const ModulationInfo& other);
    /** Becomes a copy of the other. */
    virtual void assign (const ModulationInfo& other);
    virtual void infoChanged() {}

    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    ModulationList* getModulationList() const { return list.get(); }
    const juce::Array<ModulationSourceList*>& getProviders() const noexcept { return providers; }
    const juce::Array<ModulationSourceFactory*>& getCreators() const noexcept { return creators; }

    /** For the set that owns the list: registers as its change listener. */
    void setModulationList (ModulationList* newList);
    void addProvider (ModulationSourceList* provider) { providers.add (provider); }
    void addCreator (ModulationSourceFactory* creator) { creators.add (creator); }

protected:
    juce::WeakReference<ModulationList> list;
    juce::Array<ModulationSourceList*> providers;
    juce::Array<ModulationSourceFactory*> creators;
};
} // namespace pallvenor
