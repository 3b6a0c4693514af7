/*
 * Checks a remembered list of items that must recognise the same live objects in the same order.
 * Comparing addresses alone is not enough, since a new item can take the place of a deleted one,
 * and the second test forces that case.
 */
#include "object/ShownItems.h"

#include <gtest/gtest.h>

#include <new>

using namespace pallvenor;

namespace
{
struct Item
{
    int value = 0;
    JUCE_DECLARE_WEAK_REFERENCEABLE (Item)
};
} // namespace

TEST (ShownItems, MatchesOnlyTheSameLiveItemsInTheSameOrder)
{
    Item a, b, c;
    ShownItems<Item> shown;
    EXPECT_TRUE (shown.matches ({}));

    shown.set ({ &a, &b });
    EXPECT_EQ (shown.size(), 2);
    EXPECT_TRUE (shown.matches ({ &a, &b }));
    EXPECT_FALSE (shown.matches ({ &b, &a }));
    EXPECT_FALSE (shown.matches ({ &a }));
    EXPECT_FALSE (shown.matches ({ &a, &b, &c }));
    // Same length as the remembered list, but a null entry does not stand for a live item.
    EXPECT_FALSE (shown.matches ({ &a, nullptr }));
    EXPECT_EQ (shown.indexOf (&b), 1);
    EXPECT_EQ (shown.indexOf (&c), -1);
    EXPECT_EQ (shown.indexOf (nullptr), -1);

    shown.clear();
    EXPECT_FALSE (shown.matches ({ &a, &b }));
}

TEST (ShownItems, AnItemMadeAtTheAddressOfADeletedOneDoesNotMatch)
{
    auto* item = new Item();
    Item other;
    ShownItems<Item> shown;
    shown.set ({ &other, item });

    // what the allocator may do when one item is deleted and the next made, forced
    item->~Item();
    // Builds a new item in the same storage, so the old and new pointers are equal. Only a weak
    // reference, which the destructor cleared, can tell them apart.
    auto* again = new (item) Item();
    ASSERT_EQ (again, item);

    EXPECT_FALSE (shown.matches ({ &other, again }));
    EXPECT_EQ (shown.indexOf (again), -1);
    // The dead entry does not disturb the live one beside it.
    EXPECT_EQ (shown.indexOf (&other), 0);

    shown.set ({ &other, again });
    EXPECT_TRUE (shown.matches ({ &other, again }));
    delete again;
    EXPECT_FALSE (shown.matches ({ &other, again }));
}
