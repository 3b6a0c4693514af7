/*
 * Plays a host that saves a session and reopens it five times, each time handing the chunks of the
 * previous save to newly made plugins. Within a cycle, the references each instance lists, and
 * those its saved chunk stores, must name exactly the instances then alive. Across cycles, the
 * chunks must stop changing. A load is thus checked both on the live objects and on the bytes they
 * save.
 */
#include "common/TestSupport.h"
#include "eq/EQPluginSupport.h"
#include "eq/EQScenes.h"
#include "eq/EQScenesChildren.h"
#include "object/XmlHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace pallvenor;

namespace
{
using Plugin = test::EQPlugin;

// Sorting drops the order but keeps duplicates, so an instance referenced twice still fails the
// comparison.
std::vector<juce::String> sortedIds (std::vector<juce::String> ids)
{
    std::sort (ids.begin(), ids.end());
    return ids;
}

/** The ids of the references an instance stores, in every copy of its content the chunk holds. */
std::vector<std::vector<juce::String>> storedReferenceIds (const juce::MemoryBlock& chunk)
{
    std::vector<std::vector<juce::String>> copies;
    auto state = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());

    // A chunk that yields no XML gives an empty result, which fails the count of two in
    // openAndSave.
    if (state == nullptr)
        return copies;

    std::function<void (const juce::XmlElement&)> collect = [&] (const juce::XmlElement& e)
    {
        std::vector<juce::String> ids;
        bool holdsReferences = false;

        for (auto* child : e.getChildIterator())
            if (child->getTagName() == EQScenesInstanceReference::getStaticXmlTypeName())
            {
                holdsReferences = true;
                ids.push_back (child->getStringAttribute ("id"));
            }

        // An element without reference children adds nothing, so a stored copy whose reference
        // list is empty shows up as a missing copy, not as an empty one.
        if (holdsReferences)
            copies.push_back (sortedIds (ids));

        for (auto* child : e.getChildIterator())
            collect (*child);
    };

    collect (*state);
    return copies;
}

/** What a host does when it opens a session: it makes the instances in order, hands each its
    chunk, and later saves every one. messagesBetween: the host lets the message loop run after
    each restore, not only once all are restored. */
std::vector<juce::MemoryBlock> openAndSave (const std::vector<juce::MemoryBlock>& chunks, bool messagesBetween,
                                            int cycle)
{
    std::vector<std::unique_ptr<Plugin>> plugins;

    // The instances exist together before the first restore and stay alive until the function
    // returns, so each save happens with the full set present.
    for (size_t i = 0; i < chunks.size(); ++i)
        plugins.push_back (std::make_unique<Plugin>());

    for (size_t i = 0; i < chunks.size(); ++i)
    {
        plugins[i]->restore (chunks[i]);

        if (messagesBetween)
            test::pumpMessages (50);
    }

    test::pumpMessages (100);

    std::vector<juce::String> present;
    // Read after the restores and the message run, so the ids are those the instances carry when
    // they are saved.
    for (auto& p : plugins)
        present.push_back (p->eq().getIdText());
    present = sortedIds (present);

    std::vector<juce::MemoryBlock> saved;

    for (size_t i = 0; i < plugins.size(); ++i)
    {
        std::vector<juce::String> listed;
        for (auto* reference : plugins[i]->eq().getReferences().getTypedItems())
            listed.push_back (reference->getIdText());

        EXPECT_EQ (sortedIds (listed), present) << "instance " << i << " after load " << cycle;

        saved.push_back (plugins[i]->state());

        const auto copies = storedReferenceIds (saved.back());
        EXPECT_EQ (copies.size(), 2u) << "the chunk holds the content in the preset and at the top";
        for (const auto& ids : copies)
            EXPECT_EQ (ids, present) << "stored by instance " << i << " after load " << cycle;
    }

    return saved;
}

/** A first session: instances with bands whose values have no short decimal form, and a host
    slot the host moved. */
std::vector<juce::MemoryBlock> firstSession (int instances)
{
    std::vector<std::unique_ptr<Plugin>> plugins;
    std::vector<juce::MemoryBlock> chunks;

    for (int i = 0; i < instances; ++i)
    {
        plugins.push_back (std::make_unique<Plugin>());
        auto& eq = plugins.back()->eq();
        // In doubles 0.1 + 0.2 is 0.30000000000000004, so a save that rounded to fewer digits
        // would change the value on reload.
        auto* band = test::addPeak (eq, 0.1 + 0.2, false, 0.3);
        EXPECT_NE (band, nullptr);

        // ASSERT macros need a void function, so a failed expectation runs on and the pointer has
        // to be tested here.
        if (band != nullptr)
        {
            if (const auto v = band->getFrequencyParameter().getValueForFrequency (250.0000000000001))
                band->getFrequencyParameter().setValue (*v);
            band->getWidthParameter().setValue (1.0 / 3.0);
        }

        // The position shifts with i, about 0.618, 0.628 and 0.638, so the instances hold
        // different content.
        test::addPeak (eq, -2.0 / 7.0, false, 0.6180339887498949 + 0.01 * i);
        eq.getWetParameter().setValue (2.0 / 3.0);

        auto& frame = *plugins.back()->frame;
        const int slot = plugins.back()->product->getHostSources().getFirstSlot() + 1;
        frame.getParameters()[slot]->setValue (0.75f);
    }

    // Saving starts only once the last instance exists and pending messages have run.
    test::pumpMessages (50);

    for (auto& p : plugins)
        chunks.push_back (p->state());

    return chunks;
}

struct SessionCase
{
    int instances;
    bool messagesBetween;
};

class SessionReload : public ::testing::TestWithParam<SessionCase>
{
};
} // namespace

TEST_P (SessionReload, ReferencesHoldTheInstancesPresentAndChunksSettle)
{
    const auto [instances, messagesBetween] = GetParam();
    auto chunks = firstSession (instances);
    std::vector<std::vector<juce::MemoryBlock>> saves { chunks };

    for (int cycle = 1; cycle <= 5; ++cycle)
    {
        chunks = openAndSave (chunks, messagesBetween, cycle);
        saves.push_back (chunks);
    }

    // saves[0] is the first session and saves[n] the result of cycle n. Comparison begins with
    // save 2 against save 1, so the first reload may still alter a chunk, but later ones may not
    // change a byte.
    for (size_t cycle = 2; cycle < saves.size(); ++cycle)
        for (size_t i = 0; i < chunks.size(); ++i)
            EXPECT_TRUE (saves[cycle][i] == saves[cycle - 1][i])
                << "instance " << i << ": save " << cycle << " differs from the one before";
}

INSTANTIATE_TEST_SUITE_P (HostSessions, SessionReload,
                          ::testing::Values (SessionCase { 2, false }, SessionCase { 2, true },
                                             SessionCase { 3, false }, SessionCase { 3, true }),
                          [] (const ::testing::TestParamInfo<SessionCase>& c)
                          {
                              // GoogleTest accepts only letters, digits and underscores here, and
                              // names must be unique: { 2, true } becomes
                              // 2InstancesMessagesAfterEachRestore.
                              return std::to_string (c.param.instances) + "Instances"
                                   + (c.param.messagesBetween ? "MessagesAfterEachRestore" : "MessagesAfterAll");
                          });
