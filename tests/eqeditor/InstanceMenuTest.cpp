/*
 * Checks InstanceMenu, which offers the other plug-in instances for showing or editing. Both tests
 * open real GraphPlugin instances, reconcile the own instance's reference list and take another
 * instance's index among the matching references, because the menu's item ids are a base plus that
 * index. The chosen id then goes straight to apply, with no menu on screen, and the list's curve,
 * analyser and row selections tell what the choice did.
 */
#include "eqeditor/GraphTestSupport.h"

#include "eq/EQScenesChildren.h"
#include "eqeditor/InstanceMenu.h"

namespace pallvenor::test
{
namespace
{
struct MenuEntry { juce::String menu, text; int id; };

// Flattens one level of submenus: an item inside a submenu carries the submenu's title in menu, a
// top-level item leaves menu empty, and separators are dropped so that indices count real choices.
juce::Array<MenuEntry> menuEntriesOf (const juce::PopupMenu& menu)
{
    juce::Array<MenuEntry> result;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();
        if (item.subMenu != nullptr)
            for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
                result.add ({ item.text, sub.getItem().text, sub.getItem().itemID });
        else if (! item.isSeparator)
            result.add ({ {}, item.text, item.itemID });
    }
    return result;
}
} // namespace

TEST (InstanceMenu, ListsOtherInstancesAtTheOwnRateAndEditsOrShowsThem)
{
    GraphPlugin own (48000.0), other (48000.0);
    auto slower = std::make_unique<GraphPlugin> (44100.0);
    own.eq().setName ("Own", true);
    other.eq().setName ("Other", true);
    slower->eq().setName ("Slower", true);
    auto& list = own.eq().getReferences();
    list.reconcile();

    InstanceMenu menu (own.eq());
    const auto entries = menuEntriesOf (menu.getMenu());
    // The index counts matching references, not all references, so it has to be taken from the
    // same list that the ids are built on.
    const int j = list.getMatchingReferences().indexOf (list.findReference (&other.eq()));
    ASSERT_GE (j, 0);
    // Three entries for three instances: show and edit for "Other", plus "done". The own instance
    // is left out, and so is "Slower", which runs at 44100 instead of 48000.
    ASSERT_EQ (entries.size(), 3);
    EXPECT_EQ (entries[0].menu, "show other");
    EXPECT_EQ (entries[0].text, "Other");
    EXPECT_EQ (entries[0].id, InstanceMenu::showOtherBase + j);
    EXPECT_EQ (entries[1].menu, "edit other");
    EXPECT_EQ (entries[1].id, InstanceMenu::editOtherBase + j);
    EXPECT_EQ (entries[2].text, "done");
    EXPECT_EQ (entries[2].id, InstanceMenu::doneItem);

    auto* toOther = list.findReference (&other.eq());
    auto* toOwn = list.findReference (&own.eq());

    menu.apply (InstanceMenu::editOtherBase + j);
    EXPECT_EQ (list.getCurveSelection().getReferences(), juce::Array<EQScenesInstanceReference*> ({ toOther }));
    // Editing replaces the curve choice with the other instance but keeps the own analyser beside
    // the other's, and the order of the two matters to this comparison.
    EXPECT_EQ (list.getAnalyserSelection().getReferences(), juce::Array<EQScenesInstanceReference*> ({ toOther, toOwn }));
    EXPECT_TRUE (list.getSelection().isSelected (toOther));
    EXPECT_EQ (list.getSelection().getSelectedItem (1), toOther);
    EXPECT_EQ (list.getCurrentScenes(), &other.eq()) << "the other instance is edited";
    EXPECT_EQ (list.getCurveInstance(), &other.eq());

    menu.apply (InstanceMenu::showOtherBase + j);
    EXPECT_EQ (list.getCurveSelection().getReferences(), juce::Array<EQScenesInstanceReference*> ({ toOwn }));
    EXPECT_EQ (list.getAnalyserSelection().getReferences(), juce::Array<EQScenesInstanceReference*> ({ toOther, toOwn }));
    EXPECT_EQ (list.getCurrentScenes(), &own.eq()) << "showing keeps editing the own instance";

    menu.apply (InstanceMenu::doneItem);
    EXPECT_TRUE (list.getCurveSelection().isEmpty());
    EXPECT_TRUE (list.getAnalyserSelection().isEmpty());
    EXPECT_EQ (list.getSelection().getNumSelected(), 0);

    // JUCE reports 0 for a menu dismissed without a choice, so it must leave the list as it is.
    menu.apply (0);
    EXPECT_EQ (list.getSelection().getNumSelected(), 0);
}

TEST (InstanceMenu, AnAnswerForAnInstanceThatClosedMeanwhileDoesNothing)
{
    GraphPlugin own (48000.0);
    auto other = std::make_unique<GraphPlugin> (48000.0);
    auto& list = own.eq().getReferences();
    list.reconcile();
    const int j = list.getMatchingReferences().indexOf (list.findReference (&other->eq()));
    ASSERT_GE (j, 0);

    InstanceMenu menu (own.eq());
    // The menu was built while the other instance was open; its id now stands for an instance that
    // is gone, and apply has to notice that when the answer arrives.
    other.reset();
    menu.apply (InstanceMenu::editOtherBase + j);
    EXPECT_TRUE (list.getCurveSelection().isEmpty());
    EXPECT_EQ (list.getCurrentScenes(), &own.eq());
    // An index far past the end of the list must be ignored as well.
    menu.apply (InstanceMenu::editOtherBase + 57);
    EXPECT_TRUE (list.getCurveSelection().isEmpty());
}
} // namespace pallvenor::test
