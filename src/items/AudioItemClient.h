#pragma once

#include "JuceHeader.h"
#include "object/XmlAble.h"

namespace pallvenor
{
class AudioItem;
class AudioItemList;

/** A stored reference to an audio item of a list. It keeps the item's id and a full copy of it,
    so a stored reference re-attaches to the live item with that id or, when there is none,
    re-creates the item in the list. */
class AudioItemClient : public virtual XmlAble,
                        public virtual IdObject
{
    PALLVENOR_XMLABLE_TYPE ("AudioItemClient")

public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void itemChanged (AudioItemClient* client, AudioItem* newItem) = 0;
    };

    explicit AudioItemClient (AudioItemList* listToUse = nullptr);
    ~AudioItemClient() override;

    /** Through the history as an undoable step when one is given. */
    virtual void setItem (AudioItem* item, juce::UndoManager* history);

    /** Re-points the reference at once: the old and the new item send change messages, then the
        hook, the listeners (first registered first) and a change message. */
    virtual void setItemDirect (AudioItem* item);

    /** Called after every change of the reference. */
    virtual void itemChanged() {}

    /** The stored copy: the element's first child element, or null. */
    virtual juce::XmlElement* getContentXml (const juce::XmlElement& element) const;

    /** Called by a referenced item that is being destroyed. */
    void clearItem();

    AudioItem* getItem() const;

    void setList (AudioItemList* listToUse);
    AudioItemList* getList() const;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** The referenced item's element, then "refid". */
    void writeXmlContent (juce::XmlElement& element, int mode) const override;

    /** Mode 6 refreshes the referenced item from the stored copy; modes 0 and 2 re-attach to the
        list's item with the stored id; otherwise (or when there is none) the item is re-created
        from the copy with a fresh id. */
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

private:
    void callListeners (AudioItem* newItem);

    juce::WeakReference<AudioItem> item;
    juce::WeakReference<AudioItemList> list;
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioItemClient)
    JUCE_DECLARE_NON_COPYABLE (AudioItemClient)
};

/** The undoable change of the item a client refers to. Held weakly: perform and undo answer
    false once the client is gone, and pass a vanished item as null. */
class AudioItemClientItemChangeAction : public juce::UndoableAction
{
public:
    AudioItemClientItemChangeAction (AudioItemClient* client, AudioItem* newItem);

    bool perform() override;
    bool undo() override;

private:
    juce::WeakReference<AudioItemClient> client;
    juce::WeakReference<AudioItem> oldItem, newItem;
};

} // namespace pallvenor
