/*
 * Holds two process-wide function pointers and calls them to build a parameter's control or
 * property row. As long as a pointer is null, the matching create call answers null, so callers
 * must cope with getting no component.
 */
#include "parameters/ParameterEditors.h"

#include <atomic>

namespace pallvenor
{
namespace
{
std::atomic<ParameterEditors::ControlMaker> controlMaker { nullptr };
std::atomic<ParameterEditors::RowMaker> rowMaker { nullptr };
} // namespace

void ParameterEditors::setControlMaker (ControlMaker maker) noexcept { controlMaker.store (maker); }
void ParameterEditors::setRowMaker (RowMaker maker) noexcept { rowMaker.store (maker); }

juce::Component* ParameterEditors::createControl (Parameter& parameter)
{
    // The pointer is loaded once, so a maker swapped on another thread cannot become null between
    // test and call.
    if (auto* maker = controlMaker.load())
        return maker (parameter);

    return nullptr;
}

juce::PropertyComponent* ParameterEditors::createRow (Parameter& parameter)
{
    if (auto* maker = rowMaker.load())
        return maker (parameter);

    return nullptr;
}

juce::Array<juce::PropertyComponent*> makeParameterRows (const juce::Array<Parameter*>& parameters)
{
    juce::Array<juce::PropertyComponent*> rows;

    // Skipped entries leave no gap, so row indices can differ from parameter indices.
    for (auto* p : parameters)
        if (p != nullptr)
            if (auto* row = ParameterEditors::createRow (*p))
                rows.add (row);

    return rows;
}
} // namespace pallvenor
