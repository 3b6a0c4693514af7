#include "ui/ToolbarSlider.h"

#include "modulation/ModulationSource.h"
#include "object/VEXOHistory.h"
#include "parameters/Parameter.h"

namespace pallvenor
{
ToolbarSlider::ToolbarSlider (Parameter* parameterToShow, const juce::String& titleText, bool showValue)
    : ParameterSlider (parameterToShow, titleText, showValue),
      DrovankDragAndDropTarget (static_cast<juce::Component&> (*this))
{
}

ToolbarSlider::~ToolbarSlider() = default;

juce::Array<ModulationSource*> ToolbarSlider::getDraggedSources (DrovankTreeItemDragAndDropComponent& state)
{
    return state.getDraggedObjectsOfType<ModulationSource>();
}

bool ToolbarSlider::isInterestedInState (DrovankTreeItemDragAndDropComponent& state)
{
    const auto sources = getDraggedSources (state);
    auto* target = getParameter();

    if (sources.isEmpty() || target == nullptr || ! target->canConnectAny (sources, false))
        return false;

    // a drop of sources that are all connected already would do nothing
    for (auto* source : sources)
        if (! target->hasConnectionFrom (source, 0))
            return true;

    return false;
}

void ToolbarSlider::objectsDropped (int, int, DrovankTreeItemDragAndDropComponent& state)
{
    const auto sources = getDraggedSources (state);
    auto* target = getParameter();

    // files from the desktop and other objects connect nothing, and leave no empty undo step
    if (sources.isEmpty() || target == nullptr)
        return;

    VEXOHistory::beginNewTransactionFor ("add modulation", this);
    target->addConnections (sources, VEXOHistory::findFor (this));
}
} // namespace pallvenor
