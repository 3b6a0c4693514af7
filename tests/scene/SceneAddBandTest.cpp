/*
 * Checks what EQScene::addBand makes of the type asked for, the owner's options and the keys held
 * down. Each test sets the keys through ModifierSeam, adds a band and reads it back. Where a menu
 * may come up, MenuRecorder takes its place and keeps the callback, so a test can answer after
 * addBand has returned, even when the band or the history is already gone.
 */
#include "SceneTestSupport.h"

#include "object/VEXOHistory.h"
#include "services/MenuSeam.h"
#include "services/ModifierSeam.h"

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
/** Records the menus shown and answers none of them until asked. */
struct MenuRecorder
{
    std::vector<std::pair<juce::PopupMenu, MenuSeam::ResultCallback>> shown;

    MenuRecorder()
    {
        // The handler holds this, so the destructor has to replace it before the recorder goes.
        MenuSeam::setHandler ([this] (const juce::PopupMenu& m, MenuSeam::ResultCallback cb) { shown.emplace_back (m, std::move (cb)); });
    }
    ~MenuRecorder() { MenuSeam::setHandler ({}); }

    /** Answers the last menu with the item whose text is name, later, as a real menu does. */
    void answer (const juce::String& name)
    {
        ASSERT_FALSE (shown.empty());
        int id = 0;
        // Only the menu's top level is searched. An id still 0 afterwards means that no item has
        // this text; with duplicates the last one wins.
        for (juce::PopupMenu::MenuItemIterator it (shown.back().first); it.next();)
            if (it.getItem().text == name)
                id = it.getItem().itemID;
        ASSERT_NE (id, 0) << name;
        // The message owns a copy of the callback, which runs from the message loop while
        // pumpMessages is pumping, not inside this call.
        juce::MessageManager::callAsync ([cb = shown.back().second, id] { cb (id); });
        pumpMessages();
    }
};

juce::ModifierKeys keysOf (bool shift, bool ctrl)
{
    int flags = 0;
    if (shift) flags |= juce::ModifierKeys::shiftModifier;
    if (ctrl) flags |= juce::ModifierKeys::ctrlModifier;
    return juce::ModifierKeys (flags);
}
} // namespace

TEST (SceneAddBand, OptionsAndModifiersTable)
{
    struct Case
    {
        int type;
        bool choose, ctrl, linPhaseOption, shift;
        bool menuExpected;
        int typeExpected;      // the type when no menu is shown
        bool linearExpected;
    };

    // With choose on, type -1 brings up the menu unless ctrl is held; with choose off, ctrl brings
    // it up even for type 4. Types out of range are pulled in: 12 becomes 10 and -7 becomes 0.
    // Shift inverts the linear-phase option, so on with shift gives false and off with shift gives
    // true.
    const Case cases[] = {
        { -1, false, false, false, false, false, 0,  false },
        { -1, true,  false, false, false, true,  0,  false },
        { -1, true,  true,  false, false, false, 0,  false },
        {  4, true,  false, false, false, false, 4,  false },
        {  4, false, true,  false, false, true,  0,  false },
        {  5, true,  true,  false, false, false, 5,  false },
        { 12, false, false, false, false, false, 10, false },
        { 2,  false, false, true,  false, false, 2,  true  },
        { 2,  false, false, true,  true,  false, 2,  false },
        { 2,  false, false, false, true,  false, 2,  true  },
        { -7, false, false, false, false, false, 0,  false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::formatted ("type %d choose %d ctrl %d linPhase %d shift %d", c.type, c.choose, c.ctrl, c.linPhaseOption, c.shift).toStdString());

        FakeOwner owner;
        owner.choose = c.choose;
        owner.linear = c.linPhaseOption;
        EQScene scene (&owner);
        MenuRecorder menus;
        ModifierSeam::ScopedKeys keys (keysOf (c.shift, c.ctrl));

        auto* band = scene.addBand (0.25, -0.5, nullptr, c.type);
        ASSERT_NE (band, nullptr);
        EXPECT_EQ (scene.getTypedItems().getLast(), band);
        EXPECT_EQ (menus.shown.size(), c.menuExpected ? 1u : 0u);
        if (! c.menuExpected)
        {
            EXPECT_EQ (band->getTypeIndex(), c.typeExpected);
        }
        EXPECT_EQ (band->isLinearPhase(), c.linearExpected);

        EXPECT_DOUBLE_EQ (band->getFrequencyValue(), 0.25);
        EXPECT_DOUBLE_EQ (band->getGainValue(), -0.5);
        // This goes by the type asked for, not by the type the band ends up with. The two pass
        // types start at a width of 0.15 instead of the owner's.
        const bool pass = c.type == bandtype::lowPass || c.type == bandtype::highPass;
        EXPECT_DOUBLE_EQ (band->getWidthValue(), pass ? 0.15 : owner.width);
        EXPECT_DOUBLE_EQ (band->getGainQInteractionParameter().getValue(), owner.gainQ);
        EXPECT_DOUBLE_EQ (band->getBoostRatioParameter().getValue(), owner.boost);
    }
}

TEST (SceneAddBand, WithoutOwnerBuiltInDefaultsAndListenChannel)
{
    EQScene scene;
    const double freshWidth = EQSceneBand (false).getWidthValue();
    // Set before the band is added, because addBand takes the new band's channel from the listen
    // switches: "side" gives channel 4.
    scene.getListenSwitches().setValue (ChannelSwitches::findChannel ("side"), 1.0);
    ModifierSeam::ScopedKeys keys (keysOf (false, false));

    auto* band = scene.addBand (0.5, 0.0, nullptr, -1);
    ASSERT_NE (band, nullptr);
    EXPECT_EQ (band->getTypeIndex(), 0);
    EXPECT_DOUBLE_EQ (band->getWidthValue(), freshWidth);
    EXPECT_DOUBLE_EQ (band->getGainQInteractionParameter().getValue(), 0.0);
    EXPECT_FALSE (band->isLinearPhase());
    EXPECT_EQ ((int) band->getChannelValue(), 4);
}

TEST (SceneAddBand, TypeMenuAnsweredLaterSetsTheTypeInTheAdditionsUndoStep)
{
    FakeOwner owner;
    owner.choose = true;
    EQScene scene (&owner);
    VEXOHistory history;
    MenuRecorder menus;
    ModifierSeam::ScopedKeys keys (keysOf (false, false));

    // The addition and the later menu answer must both land in this one transaction.
    history.beginNewTransaction ("add band");
    auto* band = scene.addBand (0.5, 0.2, &history, -1);
    ASSERT_NE (band, nullptr);
    ASSERT_EQ (menus.shown.size(), 1u);
    EXPECT_EQ (band->getTypeIndex(), 0);

    menus.answer (BandTypeParameter::getTypeName (bandtype::notch));
    EXPECT_EQ (band->getTypeIndex(), bandtype::notch);
    EXPECT_EQ (history.getNumActionsInCurrentTransaction() > 0, true);

    // One step takes the band away with its chosen type; redo brings both back.
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (scene.getTypedItems().size(), 0);
    // Nothing is left to undo, so the answer opened no transaction of its own.
    EXPECT_FALSE (history.canUndo());
    ASSERT_TRUE (history.redo());
    ASSERT_EQ (scene.getTypedItems().size(), 1);
    EXPECT_EQ (scene.getTypedItems()[0]->getTypeIndex(), bandtype::notch);
}

TEST (SceneAddBand, AMenuAnsweredAfterTheBandAndHistoryAreGoneDoesNothing)
{
    FakeOwner owner;
    owner.choose = true;
    EQScene scene (&owner);
    MenuRecorder menus;
    ModifierSeam::ScopedKeys keys (keysOf (false, false));

    {
        // The history ends with this block while the menu is still open. The answer must not use
        // the history any more, yet it still has to set the type of the band, which lives on.
        VEXOHistory history;
        scene.addBand (0.5, 0.2, &history, -1);
    }
    ASSERT_EQ (menus.shown.size(), 1u);
    menus.answer (BandTypeParameter::getTypeName (bandtype::lowShelf));
    EXPECT_EQ (scene.getTypedItems()[0]->getTypeIndex(), bandtype::lowShelf);

    scene.addBand (0.5, 0.2, nullptr, -1);
    // answer takes the last menu shown, which belongs to the second band. That band is deleted
    // before the callback runs, so the callback has to notice this by itself.
    scene.deleteAllItemsNow();
    menus.answer (BandTypeParameter::getTypeName (bandtype::notch)); // the band is gone: nothing happens
}
