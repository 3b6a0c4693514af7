#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
class ContextEditorManager;
class ContextEditorStack;

/** A model object whose context editor the frame editor can bring to the front. The object
    listens to the mouse and component events of the components that show it (list rows, labels):
    a press brings it to the front of the current stack of the nearest manager, and a change of
    the component's parents finds that manager again. */
class ContextEditorSource : public juce::MouseListener,
                            public juce::ComponentListener
{
public:
    ContextEditorSource() = default;
    ~ContextEditorSource() override;

    /** A new editor of the object for the context-editor area; the caller owns it. */
    virtual juce::Component* createContextEditor() = 0;

    /** A word naming the kind of object whose editor this is. */
    virtual juce::String getContextEditorCategory() = 0;

    /** Finds the manager above component and brings this source to the front of its current stack. */
    void bringToFrontFrom (juce::Component* component);

    /** True when this source is the top of its manager's current stack. */
    bool isCurrent() const;

    /** Leaves every stack of the manager but remembers the manager, so the source can come back. */
    void withdrawFromManager();

    /** Brings this source to the front of the remembered manager's current stack again. */
    void returnToManager();

    ContextEditorManager* getContextEditorManager() const;

    void mouseDown (const juce::MouseEvent& event) override;
    void componentParentHierarchyChanged (juce::Component& component) override;

    /** The manager of the nearest ancestor of component (its parent first) that is a
        ContextEditorManager::Source, or null. */
    static ContextEditorManager* findManagerFor (juce::Component* component);

private:
    void attachTo (ContextEditorManager* manager);
    void unregister();

    juce::WeakReference<ContextEditorManager> manager;
    juce::WeakReference<ContextEditorStack> stack;

    JUCE_DECLARE_NON_COPYABLE (ContextEditorSource)
};
} // namespace pallvenor
