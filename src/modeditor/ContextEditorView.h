#pragma once

#include "JuceHeader.h"

#include <memory>

namespace pallvenor
{
class ContextEditorManager;
class ContextEditorSource;
class ModulationSource;

/** Shows the context editor of the top source of the current stack of the manager above it (the
    frame editor), when that source is of one of the given categories: the editor is made again
    when the top changes and dropped when the source leaves the stack or goes away. It takes the
    editor's size; without an editor it is empty and hidden. Message thread only. */
class ContextEditorView : public juce::Component,
                          private juce::ChangeListener
{
public:
    explicit ContextEditorView (const juce::StringArray& categories);
    ~ContextEditorView() override;

    /** The editor shown, or null. */
    juce::Component* getEditor() const noexcept { return editor.get(); }
    /** The size the editor was made with; empty without an editor. */
    juce::Rectangle<int> getNaturalBounds() const noexcept { return natural; }

    /** Shows the editor of the current top source, if that is not what is shown already. */
    void update();

    /** Called after the editor shown changed (made, replaced or dropped). */
    std::function<void()> onEditorChanged;

    void parentHierarchyChanged() override;
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { update(); }
    void attachTo (ContextEditorManager* manager);
    ContextEditorSource* findTop() const;
    bool isStillShown (ContextEditorSource* top) const;
    void drop();

    juce::StringArray categories;
    juce::WeakReference<ContextEditorManager> manager;
    // which source the editor is of, for comparing only; the weak reference tells when a
    // modulation source is gone even if another object later takes its address
    const void* shownKey = nullptr;
    juce::WeakReference<ModulationSource> shownSource;
    std::unique_ptr<juce::Component> editor;
    juce::Rectangle<int> natural;

    JUCE_DECLARE_NON_COPYABLE (ContextEditorView)
};
} // namespace pallvenor
