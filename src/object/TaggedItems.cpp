#include "object/TaggedItems.h"

namespace pallvenor
{
TaggedItemSource::~TaggedItemSource()
{
    masterReference.clear();
}

TaggedItemHandler::~TaggedItemHandler()
{
    masterReference.clear();
}

SimpleTaggedItem::SimpleTaggedItem (const juce::String& tagCategory, const juce::String& tagValue, const juce::String& tagName)
    : SimpleNamableObject (tagName),
      category (tagCategory),
      value (tagValue)
{
}

TaggedItemBase* SimpleTaggedItem::clone() const
{
    return new SimpleTaggedItem (category, value, getName());
}

} // namespace pallvenor
