#include "modulation/ModulationInfo.h"

#include "modulation/ModulationList.h"

namespace pallvenor
{
ModulationInfo::~ModulationInfo()
{
    if (auto* l = list.get())
        l->removeChangeListener (this);
}

void ModulationInfo::copyFrom (const ModulationInfo& other)
{
    if (&other == this)
        return;

    if (other.list != list)
    {
        if (auto* old = list.get())
            old->removeChangeListener (this);

        list = other.list;
    }

    if (auto* l = list.get())
        l->addChangeListener (this);

    providers.addArray (other.providers);
    creators.addArray (other.creators);
    infoChanged();
}

void ModulationInfo::release (const ModulationInfo& other)
{
    if (auto* l = list.get())
        l->removeChangeListener (this);

    list = juce::WeakReference<ModulationList>();

    if (&other == this)
    {
        providers.clear();
        creators.clear();
        return;
    }

    for (auto* p : other.providers)
        providers.removeAllInstancesOf (p);

    for (auto* c : other.creators)
        creators.removeAllInstancesOf (c);
}

void ModulationInfo::assign (const ModulationInfo& other)
{
    if (&other == this)
        return;

    release (*this);
    copyFrom (other);
}

void ModulationInfo::setModulationList (ModulationList* newList)
{
    if (auto* old = list.get())
        old->removeChangeListener (this);

    list = newList;

    if (newList != nullptr)
        newList->addChangeListener (this);
}
} // namespace pallvenor
