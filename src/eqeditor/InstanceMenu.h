#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
class EQScenes;
class EQScenesInstanceReference;

/** The menu through which the EQ toolbar shows or edits another instance of the process. The
    references it lists are kept weakly with the menu, so an answer that arrives after an
    instance closed or a reference was purged acts on nothing. Message thread. */
class InstanceMenu
{
public:
    enum { editOtherBase = 1000, showOtherBase = 5000, doneItem = 10000 };

    /** The menu for the own element: "show other" and "edit other" with every matching
        reference but the own one, a separator and "done". */
    explicit InstanceMenu (EQScenes& own);

    const juce::PopupMenu& getMenu() const noexcept { return menu; }

    /** Applies a chosen item id (0: dismissed). */
    void apply (int result) const;

private:
    juce::WeakReference<EQScenes> own;
    juce::Array<juce::WeakReference<EQScenesInstanceReference>> matching;
    juce::PopupMenu menu;
};
} // namespace pallvenor
