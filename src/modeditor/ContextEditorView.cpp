/*
 * Keeps one child editor in step with the top source of the manager's current stack. Being placed
 * in a new parent looks the manager up again, and both that and the manager's change messages end
 * in update(). There the top source is compared with the one shown; if they differ, the old editor
 * is destroyed before the new one is made and the owner is told through onEditorChanged.
 */
#include "modeditor/ContextEditorView.h"

#include "modulation/ModulationSource.h"
#include "object/ContextEditorManager.h"
#include "object/ContextEditorSource.h"

namespace pallvenor
{
ContextEditorView::ContextEditorView (const juce::StringArray& c) : categories (c)
{
    setComponentID ("ContextEditorView");
    setVisible (false);
}

ContextEditorView::~ContextEditorView()
{
    attachTo (nullptr);
    editor.reset();
}

void ContextEditorView::attachTo (ContextEditorManager* m)
{
    // Also returns when both are null, so repeated hierarchy changes never register the listener
    // twice.
    if (m == manager.get())
        return;

    if (auto* old = manager.get())
        old->removeChangeListener (this);

    manager = m;

    if (m != nullptr)
        m->addChangeListener (this);
}

void ContextEditorView::parentHierarchyChanged()
{
    attachTo (ContextEditorSource::findManagerFor (this));
    update();
}

ContextEditorSource* ContextEditorView::findTop() const
{
    if (auto* m = manager.get())
        if (auto* stack = m->getCurrentStack())
        {
            const juce::ScopedLock sl (m->getLock());
            // sources leave the stacks before they are destroyed: the top is alive
            if (auto* top = stack->getTop())
                if (categories.contains (top->getContextEditorCategory()))
                    return top;
        }

    return nullptr;
}

bool ContextEditorView::isStillShown (ContextEditorSource* top) const
{
    if (editor == nullptr || top == nullptr || top != shownKey)
        return false;

    // a modulation source deleted and another one made at its address is not the one shown
    auto* asModulation = dynamic_cast<ModulationSource*> (top);
    return asModulation == nullptr || shownSource.get() == asModulation;
}

void ContextEditorView::drop()
{
    if (editor == nullptr)
        return;

    // the editor goes before anything it refers to can
    removeChildComponent (editor.get());
    editor.reset();
    shownKey = nullptr;
    shownSource = nullptr;
    natural = {};
    setVisible (false);
}

void ContextEditorView::update()
{
    auto* top = findTop();

    if (isStillShown (top))
        return;

    // Noted before drop() clears it, so the callback also runs when an editor goes without a
    // successor, yet stays silent when there was none before or after.
    const bool hadEditor = editor != nullptr;
    drop();

    if (top != nullptr)
        editor.reset (top->createContextEditor());

    if (editor != nullptr)
    {
        shownKey = top;
        shownSource = dynamic_cast<ModulationSource*> (top);
        addAndMakeVisible (*editor);
        // Read before resized() stretches the editor to this view. An editor made 0 by 0 counts as
        // 1 by 1, so empty bounds mean no editor.
        natural = { juce::jmax (1, editor->getWidth()), juce::jmax (1, editor->getHeight()) };
        resized();
        setVisible (true);
    }

    if ((hadEditor || editor != nullptr) && onEditorChanged)
        onEditorChanged();
}

void ContextEditorView::resized()
{
    if (editor != nullptr)
        editor->setBounds (getLocalBounds());
}
} // namespace pallvenor
