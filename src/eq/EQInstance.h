#pragma once

#include "JuceHeader.h"
#include "object/Dependency.h"
#include "object/MuteSolo.h"
#include "object/Object.h"

#include <atomic>
#include <memory>

namespace pallvenor
{
class EQInstanceList;

/** What the process-wide registry knows of one equaliser instance: its id and name, its parent
    link, its reference group and its membership in the shared mute/solo set. The EQ element
    derives from it. */
class EQInstance : public virtual IdObject,
                   public virtual NamedObject,
                   public DependecyNode
{
public:
    EQInstance();

    /** Leaves the registry when the element has not done so already. */
    ~EQInstance() override;

    //==============================================================================
    /** The "referenceGroup" option; references follow only instances of the same group. */
    virtual double getReferenceGroup() const = 0;

    /** The "lock" option: a locked instance ignores states applied from other instances. */
    virtual bool isLockedAgainstStates() const { return false; }

    /** The instance's content as a reference stores it in a mix preset (read mode 1). */
    virtual void writeInstanceState (juce::XmlElement& element) const = 0;
    virtual void readInstanceState (const juce::XmlElement& element, juce::UndoManager* history) = 0;

    /** The instance's colour, which references to it show and set. */
    virtual juce::Colour getInstanceColour() const { return {}; }
    virtual void setInstanceColour (juce::Colour) {}
    /** The rate the instance runs at (0 before it is prepared). */
    virtual double getInstanceSampleRate() const { return 0.0; }

    /** What besides other instances this one depends on (its bands). */
    virtual juce::Array<Dependency*> getOwnDependencies() { return {}; }

    //==============================================================================
    /** Appends the instance to the registry and gives it a fresh membership in the shared
        mute/solo set; the end of the element's construction. */
    void registerInstance();

    /** Removes the instance from the registry and from the mute/solo set; the start of the
        element's destruction. Once it returns no other instance's audio thread can reach this
        one's published buffers. */
    void unregisterInstance();

    bool isRegistered() const noexcept { return registered; }

    /** The first free name among the other registered instances: wanted itself, else wanted
        followed by 1, 2, 3 ... (case-sensitive). */
    juce::String makeUniqueName (const juce::String& wanted) const;

    /** The element calls it after storing a new name, so lookups by name see it. */
    void instanceNameChanged();

    /** Applies an id read from a stored state. Text that is no well-formed id keeps the current id.
        An id that another live instance carries is replaced by a fresh one (a duplicated track
        must not share an identity); answers true in that case. */
    bool adoptStoredId (const juce::String& idText);

    //==============================================================================
    const juce::Uuid& getParentId() const noexcept { return parentId; }

    /** Stores the id; when it differs the registry tells the reference lists. */
    void setParentId (const juce::Uuid& newParentId);
    void setParent (EQInstance* newParent);

    /** The newest registered instance other than this one that carries the parent id, else null. */
    EQInstance* getParentInstance() const;

    /** Whether other is this instance's parent, grandparent ... Parent links read from stored
        states can form a cycle; the walk ends at the first instance met twice. */
    bool isDescendantOf (const EQInstance* other) const;

    /** The own dependencies, then every other registered instance that descends from this one. */
    juce::Array<Dependency*> getDependencies() override;

    //==============================================================================
    MuteSoloItem* getInstanceMuteSolo() const noexcept { return muteSolo.get(); }

    /** Audio thread: false while the shared mute/solo set silences this instance. */
    bool isAudibleAmongInstances() const noexcept { return audible.load (std::memory_order_acquire); }

protected:
    /** Tells the registry's listeners, so references that followed the instance under its former id
        follow it under the new one. */
    void idChanged (const juce::Uuid& previousId) override;

private:
    class Membership;
    friend class EQInstanceList;

    juce::Uuid parentId { juce::Uuid::null() };
    std::unique_ptr<MuteSoloItem> muteSolo;
    std::atomic<bool> audible { true };
    bool registered = false;

    JUCE_DECLARE_NON_COPYABLE (EQInstance)
    JUCE_DECLARE_WEAK_REFERENCEABLE (EQInstance)
};
} // namespace pallvenor
