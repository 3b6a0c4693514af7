#pragma once

#include "JuceHeader.h"
#include "ui/NamableObjectLabel.h"

namespace pallvenor
{
class AudioItem;

/** The list row of an audio item: its name, editable when the item can be renamed. Holds the item
    weakly; a row whose item has gone shows nothing. Moving the mouse with a button down drags the
    item (the drag ends cleanly when the row goes away meanwhile). */
class AudioItemComp : public juce::Component
{
public:
    explicit AudioItemComp (AudioItem& item);
    ~AudioItemComp() override;

    AudioItem* getItem() const;

    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

private:
    juce::WeakReference<AudioItem> item;
    NamableObjectLabel nameLabel;
    bool dragStarted = false;

    JUCE_DECLARE_NON_COPYABLE (AudioItemComp)
};
} // namespace pallvenor
