#include "ui/AudioItemComp.h"

#include "items/AudioItem.h"

namespace pallvenor
{
AudioItemComp::AudioItemComp (AudioItem& itemToShow)
    : item (&itemToShow), nameLabel (itemToShow)
{
    nameLabel.setEditable (false, itemToShow.canBeRenamed());
    addAndMakeVisible (nameLabel);
}

AudioItemComp::~AudioItemComp() = default;

AudioItem* AudioItemComp::getItem() const { return item.get(); }

void AudioItemComp::resized()
{
    nameLabel.setBounds (getLocalBounds());
}
} // namespace pallvenor
