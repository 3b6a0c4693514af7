#include "modulation/ModulationInfo.h"

namespace pallvenor
{
void ModulationInfo::copyFrom (const ModulationInfo& other)
{
    if (&other == this)
        return;

    if (other.list != list)
        list = other.list;

    providers.addArray (other.providers);
    creators.addArray (other.creators);
    infoChanged();
}

void ModulationInfo::release (const ModulationInfo& other)
{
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
} // namespace pallvenor
