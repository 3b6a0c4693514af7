#include "ui/AudioItemComp.h"

#include "items/AudioItem.h"
#include "ui/AudioDragAndDropContainer.h"

namespace pallvenor
{
AudioItemComp::AudioItemComp (AudioItem& itemToShow)
    : item (&itemToShow), nameLabel (itemToShow)
{
    nameLabel.setEditable (false, itemToShow.canBeRenamed());
    addAndMakeVisible (nameLabel);
    // a press on the name drags the row as well
    nameLabel.addMouseListener (this, false);
}

AudioItemComp::~AudioItemComp() { nameLabel.removeMouseListener (this); }

AudioItem* AudioItemComp::getItem() const { return item.get(); }

void AudioItemComp::resized()
{
    nameLabel.setBounds (getLocalBounds());
}

void AudioItemComp::mouseDown (const juce::MouseEvent&) { dragStarted = false; }

void AudioItemComp::mouseDrag (const juce::MouseEvent& e)
{
    if (dragStarted || ! e.mouseWasDraggedSinceMouseDown())
        return;

    if (auto* audioItem = item.get())
        dragStarted = AudioDragAndDropContainer::startDraggingObjects (this, { audioItem }, e.mods);
}
} // namespace pallvenor
