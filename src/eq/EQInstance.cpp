/*
 * Ties one equaliser instance to the process-wide registry: joining and leaving, unique names,
 * ids, parent links and the shared mute/solo verdict. registerInstance() lists the instance first
 * and then joins the mute/solo set, whose verdict reaches the audio thread through an atomic flag;
 * unregisterInstance() undoes both. Apart from registration, the methods look the registry up
 * without creating it and cope with its absence. A parent is stored as an id, not a pointer, and
 * searched for on each request.
 */
#include "eq/EQInstance.h"

#include "eq/EQInstanceList.h"

namespace pallvenor
{
/** The instance's item in the registry's mute/solo set; copies each verdict into an atomic flag
    that the audio thread reads. */
class EQInstance::Membership : public MuteSoloItem
{
public:
    explicit Membership (EQInstance& instanceToTell) : instance (instanceToTell) {}

    void muteSoloChanged() override
    {
        // The release store pairs with the acquire load in isAudibleAmongInstances().
        instance.audible.store (isAudible(), std::memory_order_release);
    }

private:
    EQInstance& instance;
};

EQInstance::EQInstance() = default;

EQInstance::~EQInstance()
{
    // Weak references are cleared first, so none can hand out this half-destroyed object while the
    // registry tells its listeners.
    masterReference.clear();
    unregisterInstance();
}

void EQInstance::registerInstance()
{
    auto* registry = getEQInstanceList();

    if (registry == nullptr)
        return;

    registry->insertItem (this, -1);
    registered = true;

    // On a second registration the old membership leaves its set before it is replaced below.
    if (muteSolo != nullptr)
        muteSolo->setMuteSoloSet (nullptr);

    muteSolo = std::make_unique<Membership> (*this);
    muteSolo->setMuteSoloSet (&registry->getMuteSoloSet());
}

void EQInstance::unregisterInstance()
{
    if (auto* registry = EQInstanceList::getInstanceWithoutCreating())
        registry->removeItem (this);

    registered = false;

    if (muteSolo != nullptr)
        muteSolo->setMuteSoloSet (nullptr);

    // Outside the set no further verdict is due, so a mute that was in force is lifted here.
    audible.store (true, std::memory_order_release);
}

juce::String EQInstance::makeUniqueName (const juce::String& wanted) const
{
    auto* registry = EQInstanceList::getInstanceWithoutCreating();

    if (registry == nullptr)
        return wanted;

    auto takenByOther = [&] (const juce::String& candidate)
    {
        for (auto* other : registry->getAllItems())
            if (other != this && other->getName() == candidate)
                return true;

        return false;
    };

    auto candidate = wanted;

    // The number goes after wanted, not after the last candidate: with "EQ" and "EQ1" taken, the
    // tries are "EQ", "EQ1" and then the free "EQ2".
    for (int number = 1; takenByOther (candidate); ++number)
        candidate = wanted + juce::String (number);

    return candidate;
}

void EQInstance::instanceNameChanged()
{
    if (auto* registry = EQInstanceList::getInstanceWithoutCreating())
        registry->refreshName (*this);
}

void EQInstance::idChanged (const juce::Uuid& previousId)
{
    if (registered)
        if (auto* registry = EQInstanceList::getInstanceWithoutCreating())
            registry->tellIdChanged (*this, previousId);
}

bool EQInstance::adoptStoredId (const juce::String& idText)
{
    juce::Uuid stored;

    if (! IdObject::parseIdText (idText, stored))
        return false;

    bool clash = false;

    if (auto* registry = EQInstanceList::getInstanceWithoutCreating())
        for (auto* other : registry->getAllItems())
            if (other != this && other->getId() == stored)
                clash = true;

    if (clash)
        renewId();
    else
        setId (stored);

    if (auto* registry = EQInstanceList::getInstanceWithoutCreating())
        registry->sendChangeMessage();

    return clash;
}

void EQInstance::setParentId (const juce::Uuid& newParentId)
{
    if (newParentId == parentId)
        return;

    parentId = newParentId;

    if (auto* registry = EQInstanceList::getInstanceWithoutCreating())
        registry->sendChangeMessage();
}

void EQInstance::setParent (EQInstance* newParent)
{
    setParentId (newParent != nullptr ? newParent->getId() : juce::Uuid::null());
}

EQInstance* EQInstance::getParentInstance() const
{
    if (parentId.isNull())
        return nullptr;

    auto* registry = EQInstanceList::getInstanceWithoutCreating();

    if (registry == nullptr)
        return nullptr;

    const auto all = registry->getAllItems();

    // Walks back from the newest entry. Skipping this instance keeps a parent id equal to its own
    // id from making it its own parent.
    for (int i = all.size(); --i >= 0;)
        if (all.getUnchecked (i) != this && all.getUnchecked (i)->getId() == parentId)
            return all.getUnchecked (i);

    return nullptr;
}

bool EQInstance::isDescendantOf (const EQInstance* other) const
{
    if (other == nullptr)
        return false;

    juce::Array<const EQInstance*> visited { this };

    for (auto* parent = getParentInstance(); parent != nullptr; parent = parent->getParentInstance())
    {
        if (parent == other)
            return true;

        // If A's parent is B and B's parent is A, asking A about C visits B, then meets A again
        // and ends with false.
        if (visited.contains (parent))
            return false;

        visited.add (parent);
    }

    return false;
}

juce::Array<Dependency*> EQInstance::getDependencies()
{
    auto result = getOwnDependencies();

    if (auto* registry = EQInstanceList::getInstanceWithoutCreating())
        for (auto* instance : registry->getAllItems())
            if (instance != this && instance->isDescendantOf (this))
                result.add (instance);

    return result;
}
} // namespace pallvenor
