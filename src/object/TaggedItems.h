#pragma once

#include "JuceHeader.h"
#include "object/IconSource.h"
#include "object/Object.h"
#include "object/UISource.h"
#include "object/TaggedItemBase.h"

namespace pallvenor
{
/** Makes a tag that stands for its current object (the preset list makes one for its preset). */
class TaggedItemSource
{
public:
    virtual ~TaggedItemSource();

    /** A new tag owned by the caller, or null when there is nothing to stand for. */
    virtual TaggedItemBase* createTaggedItem() = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (TaggedItemSource)
};

/** Something tags can be dropped on. */
class TaggedItemHandler : public UISource
{
public:
    ~TaggedItemHandler() override;

    juce::Component* createUI() override { return nullptr; }

    virtual bool acceptsTaggedItem (const TaggedItemBase& tag) = 0;
    virtual void receiveTaggedItems (const juce::Array<TaggedItemBase*>& tags) = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (TaggedItemHandler)
};

/** The plain tag: a category, a value and a name. */
class SimpleTaggedItem : public TaggedItemBase,
                         public SimpleNamableObject,
                         public DraggableObject
{
public:
    SimpleTaggedItem (const juce::String& category, const juce::String& value, const juce::String& tagName = {});

    juce::String getTagCategory() const override { return category; }
    juce::String getTagValue() const override { return value; }
    TaggedItemBase* clone() const override;
    juce::String getIconName() override { return "star"; }

private:
    juce::String category;
    juce::String value;
};

} // namespace pallvenor
