#pragma once

#include "object/MuteSolo.h"
#include "object/XmlAbleList.h"

#include <memory>

namespace pallvenor
{
/** What sources and connections need of a persistent, mutable and soloable list item: the name
    and identity stored with the mute and solo flags, the "owned" flag, an active state and audio
    preparation. An item is always in a mute/solo set (its own until a list takes it), so that
    every mute or solo change reaches muteSoloStateChanged at once. */
class ModulationItem : public XmlAbleListItem,
                       public MuteSoloItem,
                       public virtual SimpleNamableObject
{
public:
    explicit ModulationItem (const juce::String& initialName);
    ~ModulationItem() override;

    virtual void prepareToPlay (double sampleRate, int blockSize);
    virtual void releaseResources();

    /** Called after every mute, solo or audibility change of this item. */
    virtual void muteSoloStateChanged() {}

    bool isOwned() const noexcept { return owned; }
    /** Stores the flag; a change sends a change message. */
    void setOwned (bool shouldBeOwned);

    bool isItemActive() const noexcept { return itemActive; }
    void setItemActive (bool shouldBeActive);

    /** Joins the set of a list (null: the item's own set again). */
    void joinMuteSoloSet (MuteSoloSet* listSet);

    void muteSoloChanged() override;
    void ownerListChanged (List* newOwner) override;

    /** The stored item content: "muted", "soloed", "name", "id". */
    void writeItemContent (juce::XmlElement& element, int mode) const;
    /** Missing "name" or "id" keep what the item has; an id is adopted only when well formed. */
    void readItemContent (const juce::XmlElement& element, int mode, juce::UndoManager* history);

private:
    MuteSoloSet ownSet;
    bool owned = false;
    bool itemActive = true;
};
} // namespace pallvenor
