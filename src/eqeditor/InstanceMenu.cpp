/*
 * Builds a popup menu of the instances that match an element and turns the chosen id into changes
 * of three selections: rows, curves and analysers. The constructor stores the matching references
 * in the order their ids are numbered, and apply() decodes an id back to that position. Because
 * the list can change while the menu is open, apply() looks the reference up again before it
 * touches a selection.
 */
#include "eqeditor/InstanceMenu.h"

#include "eq/EQScenes.h"
#include "eq/EQScenesChildren.h"

namespace pallvenor
{
InstanceMenu::InstanceMenu (EQScenes& element) : own (&element)
{
    auto& list = element.getReferences();
    juce::PopupMenu showOther, editOther;
    const auto found = list.getMatchingReferences();

    for (int j = 0; j < found.size(); ++j)
    {
        auto* r = found.getUnchecked (j);
        // The own reference is stored too, though it gets no item, so that position j and the ids
        // stay in step: j = 2 is 1002 and 5002.
        matching.add (r);

        if (r->findReferencedScenes() == &element)
            continue;

        editOther.addItem (editOtherBase + j, r->getName());
        showOther.addItem (showOtherBase + j, r->getName());
    }

    menu.addSubMenu ("show other", showOther);
    menu.addSubMenu ("edit other", editOther);
    menu.addSeparator();
    menu.addItem (doneItem, "done");
}

void InstanceMenu::apply (int result) const
{
    auto* element = own.get();

    if (element == nullptr || result <= 0)
        return;

    auto& list = element->getReferences();
    auto& curves = list.getCurveSelection();
    auto& analysers = list.getAnalyserSelection();
    auto& rows = list.getSelection();

    // Tested before the decoding below, where 10000 would count as position 5000 of the show
    // range.
    if (result == doneItem)
    {
        rows.deselectAll();
        curves.clear();
        analysers.clear();
        return;
    }

    const bool edit = result >= editOtherBase && result < showOtherBase;
    const int j = result - (edit ? editOtherBase : showOtherBase);
    auto* chosen = juce::isPositiveAndBelow (j, matching.size()) ? matching.getReference (j).get() : nullptr;

    // the instance must still be there, at the same rate, and not be this one
    if (chosen == nullptr || ! list.getMatchingReferences().contains (chosen) || chosen->findReferencedScenes() == element)
        return;

    auto* self = list.getOrCreateReference (element);
    curves.clear();
    analysers.clear();

    if (edit)
    {
        rows.deselectAll();
        curves.add (chosen);
        analysers.add (chosen);
        analysers.add (self);
        // The chosen row goes in last, which makes it the edited one.
        rows.addToSelection (self);
        rows.addToSelection (chosen);
    }
    else
    {
        // the row selected last is the edited instance: the own one stays last
        rows.deselectAll();
        analysers.add (chosen);
        analysers.add (self);
        curves.add (self);
        rows.addToSelection (chosen);
        rows.addToSelection (self);
    }
}
} // namespace pallvenor
