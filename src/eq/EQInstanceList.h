#pragma once

#include "JuceHeader.h"
#include "eq/EQInstance.h"
#include "object/LockSource.h"
#include "object/MuteSolo.h"
#include "object/Singleton.h"

#include <cstdint>

namespace pallvenor
{
/** Every equaliser instance of the process: lookups by id and name (newest registered first),
    the mute/solo set they share, the side chains they publish, and a change broadcaster that tells
    reference lists when instances, their parents or their groups changed.

    It does not own the instances; each one registers itself and leaves before it is destroyed.
    The message thread changes the array under the list lock; audio threads only try that lock. */
class EQInstanceList : public juce::ChangeBroadcaster,
                       public LockSource,
                       public juce::ListBoxModel,
                       public juce::DeletedAtShutdown
{
public:
    /** Told synchronously, on the message thread, after an instance joined or left. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void instanceAdded (EQInstanceList&, EQInstance&) {}
        virtual void instanceRemoved (EQInstanceList&, EQInstance&) {}
        /** The instance now carries another id (it read a stored state). */
        virtual void instanceIdChanged (EQInstanceList&, EQInstance&, const juce::Uuid& previousId) { juce::ignoreUnused (previousId); }
    };

    EQInstanceList();
    ~EQInstanceList() override;

    juce::CriticalSection& getLock() override { return lock; }

    /** Appends (index below 0 or beyond the end) or inserts an instance that is not listed yet. */
    void insertItem (EQInstance* instance, int index = -1);
    void removeItem (EQInstance* instance);

    EQInstance* getItem (int index) const;
    int size() const;
    int indexOf (const EQInstance* instance) const;
    juce::Array<EQInstance*> getAllItems() const;

    EQInstance* findById (const juce::Uuid& id) const;
    EQInstance* findByName (const juce::String& name) const;

    /** Counts every change of what a lookup by name can answer (instances joining, leaving,
        renamed), so a band can keep what it found until then. Read with the lock held. */
    std::uint64_t getGeneration() const noexcept { return generation; }

    MuteSoloSet& getMuteSoloSet() noexcept { return muteSoloSet; }

    void addInstanceListener (Listener* listener);
    void removeInstanceListener (Listener* listener);

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;

    PALLVENOR_DECLARE_SINGLETON (EQInstanceList)

private:
    friend class EQInstance;

    struct Entry
    {
        EQInstance* instance = nullptr;
        // A copy kept under the lock: audio threads compare it while the element renames itself.
        juce::String name;
    };

    void refreshName (EQInstance& instance);
    void tellIdChanged (EQInstance& instance, const juce::Uuid& previousId);
    int indexOfLocked (const EQInstance* instance) const;

    mutable juce::CriticalSection lock;
    juce::Array<Entry> entries;
    std::uint64_t generation = 0;
    MuteSoloSet muteSoloSet;
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE (EQInstanceList)
};

/** The registry of this process, made on first use; null only for a call made while it is being
    constructed. */
EQInstanceList* getEQInstanceList();
} // namespace pallvenor
