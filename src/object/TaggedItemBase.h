#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
/** A small descriptor that stands for another object (a preset, an item) in drag and drop: a
    category and a value. Two tags are the same tag when both compare equal, exactly. */
class TaggedItemBase
{
public:
    virtual ~TaggedItemBase() = default;

    virtual juce::String getTagCategory() const = 0;
    virtual juce::String getTagValue() const = 0;

    /** A new tag of the same kind and content, owned by the caller. */
    virtual TaggedItemBase* clone() const = 0;

    bool operator== (const TaggedItemBase& other) const
    {
        return getTagValue() == other.getTagValue() && getTagCategory() == other.getTagCategory();
    }

    bool operator!= (const TaggedItemBase& other) const { return ! operator== (other); }
};
} // namespace pallvenor
