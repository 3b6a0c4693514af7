#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
/** The model items an editor has children for, held weakly. A deleted item never matches again,
    not even when a new one is made at its address (freed blocks are handed straight back), so an
    editor that rebuilds on a mismatch never keeps children whose model is gone. Message thread. */
template <class T>
class ShownItems
{
public:
    void set (const juce::Array<T*>& items)
    {
        refs.clearQuick();

        for (auto* item : items)
            refs.add (item);
    }

    void clear() { refs.clear(); }

    /** True when items are exactly those shown, every one still alive, in the same order. */
    bool matches (const juce::Array<T*>& items) const
    {
        if (items.size() != refs.size())
            return false;

        for (int i = 0; i < items.size(); ++i)
            if (items.getUnchecked (i) == nullptr || refs.getReference (i).get() != items.getUnchecked (i))
                return false;

        return true;
    }

    /** The index of a live item among those shown, or -1. */
    int indexOf (const T* item) const
    {
        if (item != nullptr)
            for (int i = 0; i < refs.size(); ++i)
                if (refs.getReference (i).get() == item)
                    return i;

        return -1;
    }

    int size() const noexcept { return refs.size(); }

private:
    juce::Array<juce::WeakReference<T>> refs;
};
} // namespace pallvenor
