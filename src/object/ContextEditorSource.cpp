/*
 * Ties a model object to the manager and stack in which its editor can be in front. A mouse press
 * searches the component's parents for a manager, attaches to it and goes to the top of its
 * current stack. Both links are weak and read null once their target is gone; the stacks point
 * back with plain pointers, so destruction has to unregister.
 */
#include "object/ContextEditorSource.h"

#include "object/ContextEditorManager.h"

namespace pallvenor
{
ContextEditorSource::~ContextEditorSource()
{
    unregister();
}

ContextEditorManager* ContextEditorSource::findManagerFor (juce::Component* component)
{
    // The nearest matching ancestor ends the search, even if the manager it returns is null.
    for (auto* c = component != nullptr ? component->getParentComponent() : nullptr; c != nullptr;
         c = c->getParentComponent())
        if (auto* source = dynamic_cast<ContextEditorManager::Source*> (c))
            return source->getContextEditorManager();

    return nullptr;
}

void ContextEditorSource::unregister()
{
    // A living manager clears the source from its whole list of stacks. A stack can outlive its
    // manager and still hold this pointer, hence the second branch.
    if (auto* m = manager.get())
        m->removeSource (this);
    else if (auto* s = stack.get())
        s->removeSource (this);

    manager = nullptr;
    stack = nullptr;
}

void ContextEditorSource::attachTo (ContextEditorManager* newManager)
{
    // Attaching to the same manager again leaves the place in the stack alone; a different one
    // means leaving the old stacks first.
    if (newManager != manager.get())
        unregister();

    manager = newManager;
}

void ContextEditorSource::bringToFrontFrom (juce::Component* component)
{
    auto* found = findManagerFor (component);

    if (found == nullptr)
        return;

    attachTo (found);

    if (auto* current = found->getCurrentStack())
    {
        // The manager's current stack may have changed since the last time. Leaving the old stack
        // keeps the source from being listed in both.
        if (stack.get() != current)
            if (auto* old = stack.get())
                old->removeSource (this);

        stack = current;
        current->bringToFront (this);
    }
}

bool ContextEditorSource::isCurrent() const
{
    if (auto* m = manager.get())
        if (auto* current = m->getCurrentStack())
            return current->getTop() == this;

    return false;
}

void ContextEditorSource::withdrawFromManager()
{
    // unregister() clears both references, so the manager is saved first and put back afterwards.
    // The stack stays null until the source is brought to the front again.
    auto* remembered = manager.get();
    unregister();
    manager = remembered;
}

void ContextEditorSource::returnToManager()
{
    // After a withdrawal the stack reference is null, so there is no old stack to leave and the
    // source is simply added on top. Without a manager or a current stack nothing happens.
    if (auto* m = manager.get())
    {
        if (auto* current = m->getCurrentStack())
        {
            if (stack.get() != current)
                if (auto* old = stack.get())
                    old->removeSource (this);

            stack = current;
            current->bringToFront (this);
        }
    }
}

ContextEditorManager* ContextEditorSource::getContextEditorManager() const
{
    return manager.get();
}

void ContextEditorSource::mouseDown (const juce::MouseEvent& event)
{
    bringToFrontFrom (event.eventComponent);
}

void ContextEditorSource::componentParentHierarchyChanged (juce::Component& component)
{
    // Only a manager found again counts: a row taken out of its list (a refresh) must not close
    // the editor of its object.
    if (auto* found = findManagerFor (&component))
        attachTo (found);
}
} // namespace pallvenor
