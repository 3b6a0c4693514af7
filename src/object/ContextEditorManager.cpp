/*
 * Keeps ordered lists of sources, the last entry being the top, and announces changes through the
 * manager. A stack enters itself in the manager's list when constructed and leaves it when
 * destroyed. The stack refers to its manager weakly, so either may go first. Sources are held as
 * plain pointers and have to be removed before they are destroyed.
 */
#include "object/ContextEditorManager.h"

namespace pallvenor
{
ContextEditorManager::~ContextEditorManager()
{
    masterReference.clear();
}

void ContextEditorManager::setCurrentStack (ContextEditorStack* stack)
{
    // A destroyed stack reads as null, so passing null after that counts as no change and sends no
    // message.
    if (currentStack.get() == stack)
        return;

    currentStack = stack;
    sendChangeMessage();
}

ContextEditorStack* ContextEditorManager::getCurrentStack() const noexcept
{
    return currentStack.get();
}

bool ContextEditorManager::removeSource (ContextEditorSource* source)
{
    bool wasOnTop = false;

    // Walks a copy, so the loop does not depend on the member list staying the same during the
    // calls. The call stands left of the || so that each stack is asked, even after one has
    // answered true.
    for (auto* stack : juce::Array<ContextEditorStack*> (stacks))
        wasOnTop = stack->removeSource (source) || wasOnTop;

    return wasOnTop;
}

//==============================================================================
ContextEditorStack::ContextEditorStack (ContextEditorManager& m) : manager (&m)
{
    m.stacks.add (this);
}

ContextEditorStack::~ContextEditorStack()
{
    masterReference.clear();

    if (auto* m = manager.get())
        m->stacks.removeFirstMatchingValue (this);
}

void ContextEditorStack::bringToFront (ContextEditorSource* source)
{
    auto* m = manager.get();

    if (m == nullptr || source == nullptr)
        return;

    {
        const juce::ScopedLock sl (m->getLock());
        // Removing before adding keeps a source in the list at most once: [A, B, C] becomes [B, C,
        // A] when A is brought to the front.
        sources.removeFirstMatchingValue (source);
        sources.add (source);
    }

    // Sent after the lock is released, and also when the source was already on top.
    m->sendChangeMessage();
}

bool ContextEditorStack::removeSource (ContextEditorSource* source)
{
    const auto index = sources.indexOf (source);

    if (index < 0)
        return false;

    // Has to be worked out before the removal changes the size: in [A, B, C] the top is index 2,
    // which is 3 - 1.
    const bool wasOnTop = index == sources.size() - 1;

    // Removal goes ahead even without a manager: a stack must never keep a source that is
    // being destroyed.
    if (auto* m = manager.get())
    {
        {
            const juce::ScopedLock sl (m->getLock());
            sources.remove (index);
        }

        m->sendChangeMessage();
    }
    else
    {
        sources.remove (index);
    }

    return wasOnTop;
}

bool ContextEditorStack::isOnTop (const ContextEditorSource* source) const
{
    return sources.isEmpty() ? source == nullptr : sources.getLast() == source;
}

ContextEditorSource* ContextEditorStack::getTop() const
{
    // JUCE's getLast() gives a default value for an empty array, here a null pointer.
    return sources.getLast();
}

juce::Array<ContextEditorSource*> ContextEditorStack::getSources() const
{
    return sources;
}
} // namespace pallvenor
