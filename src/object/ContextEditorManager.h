#pragma once

#include "JuceHeader.h"

#include "object/ChangeTransporter.h"

namespace pallvenor
{
class ContextEditorSource;
class ContextEditorStack;

/** Records which model object's context editor is in front. The frame holds one manager with one
    stack; the frame editor shows the top of the current stack. */
class ContextEditorManager : public ChangeTransporter
{
public:
    /** A component under which context-editor sources find their manager (the frame editor). */
    class Source
    {
    public:
        virtual ~Source() = default;
        virtual ContextEditorManager* getContextEditorManager() = 0;
    };

    ContextEditorManager() = default;
    ~ContextEditorManager() override;

    /** Makes stack the current one; a change message when it differs. */
    void setCurrentStack (ContextEditorStack* stack);
    ContextEditorStack* getCurrentStack() const noexcept;

    /** Removes the source from every stack; answers whether it was on top of any of them. */
    bool removeSource (ContextEditorSource* source);

    /** Every change of a stack's content happens under this lock. */
    juce::CriticalSection& getLock() noexcept { return lock; }

    int getNumStacks() const noexcept { return stacks.size(); }

private:
    friend class ContextEditorStack;

    juce::Array<ContextEditorStack*> stacks;
    juce::CriticalSection lock;
    juce::WeakReference<ContextEditorStack> currentStack;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ContextEditorManager)
    JUCE_DECLARE_NON_COPYABLE (ContextEditorManager)
};

/** An ordered set of context-editor sources; the last one is the top, whose editor is shown. */
class ContextEditorStack
{
public:
    explicit ContextEditorStack (ContextEditorManager& manager);
    ~ContextEditorStack();

    /** Moves the source to the top (appending it when absent); nothing when the manager is gone. */
    void bringToFront (ContextEditorSource* source);

    /** Removes the source; answers whether it was the top. */
    bool removeSource (ContextEditorSource* source);

    /** The last source is source (an empty stack answers true for null). */
    bool isOnTop (const ContextEditorSource* source) const;

    ContextEditorSource* getTop() const;
    juce::Array<ContextEditorSource*> getSources() const;
    ContextEditorManager* getManager() const noexcept { return manager.get(); }

private:
    juce::Array<ContextEditorSource*> sources;
    juce::WeakReference<ContextEditorManager> manager;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ContextEditorStack)
    JUCE_DECLARE_NON_COPYABLE (ContextEditorStack)
};
} // namespace pallvenor
