#include "parameters/ParameterUndo.h"

#include "parameters/Parameter.h"

namespace pallvenor
{
ParameterChangeHistoryItem::ParameterChangeHistoryItem (Parameter* parameter, double normalisedEnd)
    : target (parameter),
      start (parameter != nullptr ? parameter->getGestureStart() : 0.0),
      end (normalisedEnd)
{
}

bool ParameterChangeHistoryItem::perform()
{
    auto* p = target.get();

    if (p == nullptr)
        return false;

    if (skipFirstPerform)
    {
        skipFirstPerform = false;
        return true;
    }

    p->setNormalisedValue (end);
    return true;
}

bool ParameterChangeHistoryItem::undo()
{
    auto* p = target.get();

    if (p == nullptr)
        return false;

    p->setNormalisedValue (start);
    return true;
}

UndoableParameterChange::UndoableParameterChange (Parameter* parameter, double value)
    : target (parameter), oldValue (parameter != nullptr ? parameter->getValue() : 0.0), newValue (value)
{
}

bool UndoableParameterChange::perform()
{
    auto* p = target.get();

    if (p == nullptr)
        return false;

    p->setValue (newValue);
    return true;
}

bool UndoableParameterChange::undo()
{
    auto* p = target.get();

    if (p == nullptr)
        return false;

    p->setValue (oldValue);
    return true;
}
} // namespace pallvenor
