#pragma once

#include "JuceHeader.h"
#include "object/OwnedList.h"

#include <memory>

namespace pallvenor
{
/** The undo history: the framework's undo manager with the trash list that keeps removed list
    items alive while an undo can bring them back, and the lock of the model it serves.

    The history never takes its lock itself; code that undoes or redoes takes the lock of the
    component that asked, which for the frame's editor is the same lock.
*/
class VEXOHistory : public juce::UndoManager
{
public:
    /** Shares lockToShare (the frame passes its processing lock); without one the history uses
        a lock of its own. */
    explicit VEXOHistory (juce::CriticalSection* lockToShare = nullptr);
    ~VEXOHistory() override;

    juce::CriticalSection& getLock() const noexcept { return *lock; }

    TrashList& getTrashList() noexcept { return *trashList; }

    /** Forgets every transaction, then deletes what the trash holds: it can no longer come back. */
    void clearHistory();

    /** The history of the nearest ancestor of component (not the component itself) that is a
        HistorySource; null when there is none. */
    static VEXOHistory* findFor (juce::Component* component);

    /** Performs the action through the history found for component. Without one the action is
        applied once, deleted, and false is answered (nothing was recorded). */
    static bool performFor (juce::UndoableAction* action, juce::Component* component);

    /** Begins a transaction with this name in the history found for component; answers that history. */
    static VEXOHistory* beginNewTransactionFor (const juce::String& name, juce::Component* component);

private:
    juce::CriticalSection ownLock;
    juce::CriticalSection* lock;
    std::unique_ptr<TrashList> trashList;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VEXOHistory)
    JUCE_DECLARE_NON_COPYABLE (VEXOHistory)
};

} // namespace pallvenor
