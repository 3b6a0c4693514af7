#pragma once

#include "items/AudioItemClient.h"
#include "items/AudioItemList.h"
#include "object/VEXOHistory.h"
#include "parameters/ParameterKinds.h"
#include "object/DrovankTreeItemDragAndDropComponent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace pallvenor::test
{
/** An audio item that counts what the list does with it and what the audio side does to it. */
class CountingAudioItem : public AudioItem
{
public:
    explicit CountingAudioItem (const juce::String& itemName = {}, int* deletionCounter = nullptr)
        : AudioItem (itemName), deletions (deletionCounter)
    {
        setCanBeRenamed (true);
    }

    ~CountingAudioItem() override
    {
        // Audio state goes first: from here on the item must be out of every processing array.
        alive.store (false);
        if (deletions != nullptr)
            ++*deletions;
    }

    void prepareToPlay (double rate, int block) override
    {
        if (probeListLock)
            if (auto* list = getOwnerAudioItemList())
            {
                // The audio thread would wait on this lock: another thread must get it now.
                bool free = false;
                std::thread other ([&] {
                    free = list->getLock().tryEnter();
                    if (free)
                        list->getLock().exit();
                });
                other.join();
                preparesUnderLock += free ? 0 : 1;
            }

        ++prepares;
        preparedRate = rate;
        preparedBlock = block;
        released.store (false);
    }

    void releaseResources() override
    {
        ++releases;
        released.store (true);
    }

    /** What the audio thread does with an item of the processing array. */
    void process() noexcept
    {
        EXPECT_TRUE (alive.load (std::memory_order_relaxed));
        EXPECT_FALSE (released.load (std::memory_order_relaxed)) << "walked after it went to the trash";
        ++processed;
    }

    /** Items made while this is on check the list's lock in prepareToPlay. */
    static inline bool probeByDefault = false;

    bool probeListLock = probeByDefault;
    int preparesUnderLock = 0;
    int prepares = 0;
    int releases = 0;
    double preparedRate = -1.0;
    int preparedBlock = -1;
    std::atomic<bool> alive { true };
    std::atomic<bool> released { true };
    long processed = 0; // written by the audio thread only, read after it stops

private:
    int* deletions;
};

/** Another class of audio item, which a typed list of CountingAudioItem refuses. */
class ForeignAudioItem : public AudioItem
{
public:
    ForeignAudioItem() : AudioItem ("foreign") {}
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
};

/** A typed list of counting items, made from elements with the audio-item tag. */
class CountingItemList : public TypedAudioItemList<CountingAudioItem>
{
public:
    AudioItem* createItem (const juce::XmlElement* xml) override
    {
        if (refuseAll || (checkTags && xml != nullptr && xml->getTagName() != AudioItem::getStaticXmlTypeName()))
            return nullptr;

        return new CountingAudioItem ("new", deletions);
    }

    int* deletions = nullptr;
    bool refuseAll = false;
    bool checkTags = true; // off: the factory takes any element, so the list's own checks show
};

inline CountingAudioItem* addItem (CountingItemList& list, const juce::String& name, int* deletions = nullptr)
{
    auto* item = new CountingAudioItem (name, deletions);
    item->moveToList (&list, -1, nullptr);
    return item;
}

inline std::vector<CountingAudioItem*> addItems (CountingItemList& list, const juce::StringArray& names,
                                                 int* deletions = nullptr)
{
    std::vector<CountingAudioItem*> made;

    for (auto& n : names)
        made.push_back (addItem (list, n, deletions));

    return made;
}

/** Names of the processing array, in its order. */
inline juce::String processingNames (const CountingItemList& list)
{
    juce::StringArray names;
    const juce::ScopedLock sl (const_cast<CountingItemList&> (list).getLock());

    for (auto* item : list.getProcessingArray())
        names.add (item->getName());

    return names.joinIntoString (",");
}

inline juce::String itemNames (const ListReadInterface& list)
{
    juce::StringArray names;

    for (int i = 0; i < list.getNumItems(); ++i)
        names.add (list.getItem (i) != nullptr ? list.getItem (i)->getName() : juce::String ("<null>"));

    return names.joinIntoString (",");
}

/** A tag whose value is an item's stored element, as a drag of that item carries. */
inline std::unique_ptr<SimpleTaggedItem> tagFor (const AudioItem& item)
{
    juce::XmlElement holder ("drag");
    item.writeXml (holder, readmode::hostState);
    return std::make_unique<SimpleTaggedItem> (item.getXmlTagName(),
                                               holder.getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
                                               item.getName());
}
} // namespace pallvenor::test
