#pragma once

#include "JuceHeader.h"
#include "ui/NamableObjectLabel.h"

namespace pallvenor
{
class AudioItem;

/** The list row of an audio item: its name, editable when the item can be renamed. Holds the item
    weakly; a row whose item has gone shows nothing. */
class AudioItemComp : public juce::Component
{
public:
    explicit AudioItemComp (AudioItem& item);
    ~AudioItemComp() override;

    AudioItem* getItem() const;

    void resized() override;

private:
    juce::WeakReference<AudioItem> item;
    NamableObjectLabel nameLabel;

    JUCE_DECLARE_NON_COPYABLE (AudioItemComp)
};
} // namespace pallvenor
