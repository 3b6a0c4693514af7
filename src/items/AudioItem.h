#pragma once

#include "JuceHeader.h"
#include "object/ContextEditorSource.h"
#include "object/IconSource.h"
#include "object/MuteSolo.h"
#include "object/PresetListListener.h"
#include "object/PresetSource.h"
#include "object/TaggedItems.h"
#include "object/XmlAbleFactory.h"
#include "object/XmlAbleList.h"

#include <memory>

namespace pallvenor
{
class AudioItemClient;
class AudioItemList;
class OnOffParameter;
class DrovankTreeItemDragAndDropComponent;
class VEXOHistory;

/** The base of everything a processing or analysis list holds (chain elements, scenes, bands,
    references, analyser channels, modulation sources and connections): a stored list item that
    can be muted and soloed, renamed, dragged, copied, locked against deletion, referred to by
    clients and prepared for audio by the list that holds it.

    The audio side reaches items only through the processing arrays of their lists. An item that
    does audio work must be out of that array before its own destructor runs: delete items through
    their list or the undo history's trash, or call leaveOwnerList() first in the destructor. */
class AudioItem : public virtual XmlAbleFactoryProduct,
                  public MuteSoloItem,
                  public XmlAbleListItem,
                  public virtual SimpleNamableObject,
                  public TaggedItemSource,
                  public TaggedItemHandler,
                  public virtual DraggableObject,
                  public virtual PresetListListener,
                  public virtual PresetSource,
                  public ContextEditorSource
{
    PALLVENOR_XMLABLE_TYPE ("AudioItem")

public:
    explicit AudioItem (const juce::String& initialName = {});
    ~AudioItem() override;

    /** Points every client (last first) at this item again, without undo. */
    virtual void notifyClients();

    virtual void prepareToPlay (double sampleRate, int blockSize) = 0;
    virtual void releaseResources() = 0;

    /** Writes the item and lets target (or, without one, the item's own list) make a copy from it,
        appended, undoably with a history. The copy has a fresh identity and the name + " copy".
        Null when there is no list or the list made nothing. */
    virtual AudioItem* duplicateInto (AudioItemList* target, juce::UndoManager* history);

    /** The editor to show for the item, given the one shown now (or null); the caller owns the
        answer, which may be current itself. By default a new one from the installed maker. */
    virtual juce::Component* getItemEditor (juce::Component* current);

    /** An inactive item is left out of its list's processing array. */
    virtual bool isActive() const { return active; }

    /** Called by a list on an item it has just made for the user. */
    virtual void itemCreatedForUser() {}

    //==============================================================================
    void setActive (bool shouldBeActive);

    /** Set on a connection the modulation subsystem has just made; a change message. */
    void setMarked (bool shouldBeMarked);
    bool isMarked() const noexcept { return marked; }

    AudioItemList* getOwnerAudioItemList() const;

    /** Called by a list when it takes the item: owner, mute/solo set and preparation for the
        list's sample rate and block size. */
    void attachToList (AudioItemList* list);

    /** Makes this item the only selected one of its list. */
    void selectOnlyInList();

    void addClient (AudioItemClient* client);
    void removeClient (AudioItemClient* client);
    const juce::Array<AudioItemClient*>& getClients() const noexcept { return clients; }

    /** While on, the item cannot be deleted, so clearing its list leaves it. */
    OnOffParameter& getLockedParameter() const noexcept { return *locked; }
    bool isLocked() const;

    /** Whether prepareToPlay ran since the last releaseResources (through the list or the trash). */
    bool isPrepared() const noexcept { return prepared; }

    /** prepareToPlay, remembered as done. */
    void prepareItem (double sampleRate, int blockSize);

    /** releaseResources, when the item is prepared. */
    void releaseItem();

    //==============================================================================
    void ownerListChanged (List* newOwner) override;
    void setActiveState (bool isActiveNow) override;
    void aboutToBeTrashed (juce::UndoManager* history) override;
    bool canBeDeleted() override;
    juce::Component* createItemComponent() override;
    void aboutToChangeList (List* newOwner, juce::UndoManager* history) override;
    void itemClicked (const juce::MouseEvent&) override {}

    /** A drag carrying an element of this item's kind (a tag whose category is the item's tag). */
    bool isInterestedInDrop (DrovankTreeItemDragAndDropComponent* source) override;

    /** Replaces this item by the dragged one: in the drag's history, one transaction
        "replace <name>" puts a copy of the dragged content in its place and trashes this item.
        Nothing changes when the list makes no item of the dragged content. */
    void itemDropped (DrovankTreeItemDragAndDropComponent* source) override;

    juce::String getIconName() override { return "star"; }
    juce::String getIconName() const override { return XmlAbleFactoryProduct::getIconName(); }

    bool acceptsTaggedItem (const TaggedItemBase& tag) override;
    void receiveTaggedItems (const juce::Array<TaggedItemBase*>&) override {}
    TaggedItemBase* createTaggedItem() override { return nullptr; }

    Preset* createPreset (PresetListBase* list, int mode) override;

    juce::Component* createContextEditor() override { return nullptr; }
    juce::String getContextEditorCategory() override { return getXmlTypeName(); }

    /** "muted", "soloed", "name", "id". */
    void writeXmlContent (juce::XmlElement& element, int mode) const override;

    /** Missing "name" or "id" keeps the current one; a well-formed different "id" is adopted. */
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

private:
    friend class AudioItemClient;

    std::unique_ptr<OnOffParameter> locked;
    bool active = true;
    bool prepared = false;
    bool marked = false;
    bool selectedBeforeTrash = false;
    bool currentBeforeTrash = false;
    bool inTrash = false;
    juce::WeakReference<AudioItemList> ownerAudioItemList;
    juce::Array<AudioItemClient*> clients;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioItem)
    JUCE_DECLARE_NON_COPYABLE (AudioItem)
};

} // namespace pallvenor
