#include "object/VEXOHistory.h"

#include "object/HistorySource.h"

namespace pallvenor
{
VEXOHistory::VEXOHistory (juce::CriticalSection* lockToShare)
    : lock (lockToShare != nullptr ? lockToShare : &ownLock),
      trashList (std::make_unique<TrashList>())
{
}

VEXOHistory::~VEXOHistory()
{
    masterReference.clear();
    trashList.reset();
}

void VEXOHistory::clearHistory()
{
    clearUndoHistory();
    trashList->deleteAllItemsNow();
}

VEXOHistory* VEXOHistory::findFor (juce::Component* component)
{
    if (component == nullptr)
        return nullptr;

    for (auto* c = component->getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (auto* source = dynamic_cast<HistorySource*> (c))
            return source->getHistory();

    return nullptr;
}

bool VEXOHistory::performFor (juce::UndoableAction* action, juce::Component* component)
{
    if (action == nullptr)
        return false;

    if (auto* history = findFor (component))
        return history->perform (action);

    action->perform();
    delete action;
    return false;
}

VEXOHistory* VEXOHistory::beginNewTransactionFor (const juce::String& name, juce::Component* component)
{
    auto* history = findFor (component);

    if (history != nullptr)
        history->beginNewTransaction (name);

    return history;
}

} // namespace pallvenor
