#pragma once

#include "ui/DrovankDragAndDropTarget.h"
#include "ui/ParameterSlider.h"

namespace pallvenor
{
class ModulationSource;

/** A parameter slider that takes modulation sources dropped on it: they connect to its main
    parameter as one undo step "add modulation". One zone, the whole slider; no zones are painted. */
class ToolbarSlider : public ParameterSlider,
                      public DrovankDragAndDropTarget
{
public:
    ToolbarSlider (Parameter* parameter, const juce::String& title = {}, bool showValueAlways = false);
    ~ToolbarSlider() override;

    bool isInterestedInState (DrovankTreeItemDragAndDropComponent& state) override;
    void objectsDropped (int x, int y, DrovankTreeItemDragAndDropComponent& state) override;

private:
    static juce::Array<ModulationSource*> getDraggedSources (DrovankTreeItemDragAndDropComponent& state);

    JUCE_DECLARE_NON_COPYABLE (ToolbarSlider)
};
} // namespace pallvenor
