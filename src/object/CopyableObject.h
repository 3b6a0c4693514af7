#pragma once

#include "object/Object.h"

namespace pallvenor
{
/** An object that can take the state of another of its kind, for undo actions that keep a
    before and an after copy. The hooks run after an undo action applied a copy. */
template <class T>
class CopyableObject : public virtual Object
{
public:
    ~CopyableObject() override = default;

    virtual void copyFrom (const T& other) = 0;
    virtual void afterUndo() {}
    virtual void afterPerform() {}
};

} // namespace pallvenor
