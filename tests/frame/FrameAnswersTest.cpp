/*
 * Builds a whole frame with its product and compares the answers it gives to a host, a menu bar
 * and an editor with fixed values. No audio is processed: the tests call the getters directly, and
 * messages are pumped just where the menu bar announces a change. The menu test first registers
 * commands with the frame's own command manager, since the menus are derived from them. The help
 * text test first puts the text table in its installed place, since the frames built afterwards
 * take their texts from there.
 */
#include "common/TestSupport.h"
#include "eq/EQScenes.h"
#include "frame/PluginFrame.h"
#include "frame/Product.h"
#include "object/DataFolders.h"
#include "object/Translate.h"

#include <gtest/gtest.h>

using namespace pallvenor;

namespace
{
// The new product is not kept here: its constructor attaches it to the frame, where getProduct()
// finds it.
std::unique_ptr<MultiFxFrame> makeFrame()
{
    auto frame = std::make_unique<MultiFxFrame>();
    new ModulatableMultiFxProduct (*frame, new EQScenes::Factory());
    return frame;
}

/** Commands of three categories, registered in an order that is not alphabetical. */
struct Commands : public juce::ApplicationCommandTarget
{
    struct Command
    {
        juce::CommandID id;
        const char* name;
        const char* category;
    };

    // "edit" is registered before "file", and its second command comes after two of the "file"
    // ones, so the menus must gather commands by category and sort the names.
    std::vector<Command> commands { { 0x2001, "undo", "edit" },   { 0x1001, "new", "file" },
                                    { 0x1002, "open", "file" },   { 0x2002, "redo", "edit" },
                                    { 0x3001, "zoom", "view" },   { 0x1003, "save", "file" } };

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }

    void getAllCommands (juce::Array<juce::CommandID>& ids) override
    {
        for (auto& c : commands)
            ids.add (c.id);
    }

    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        // An id that is not in the list leaves the info as it came in.
        for (auto& c : commands)
            if (c.id == id)
                info.setInfo (c.name, c.name, c.category, 0);
    }

    bool perform (const InvocationInfo&) override { return true; }
};

struct MenuSpy : public juce::MenuBarModel::Listener
{
    void menuBarItemsChanged (juce::MenuBarModel*) override { ++changes; }
    void menuCommandInvoked (juce::MenuBarModel*, const juce::ApplicationCommandTarget::InvocationInfo&) override {}
    int changes = 0;
};
} // namespace

TEST (FrameMenuBar, MenusAreTheCommandCategoriesWithOneItemPerCommand)
{
    auto frame = makeFrame();
    auto& model = frame->getMenuBarModel();
    EXPECT_TRUE (model.getMenuBarNames().isEmpty()) << "no commands before an editor registers them";

    MenuSpy spy;
    model.addListener (&spy);
    Commands target;
    frame->getCommandManager().registerAllCommandsForTarget (&target);
    // The command manager reports its changes asynchronously, so the listener hears of them only
    // once messages are pumped.
    EXPECT_TRUE (test::pumpUntil ([&] { return spy.changes > 0; })) << "the model watches the frame's command manager";

    EXPECT_EQ (model.getMenuBarNames(), juce::StringArray ({ "edit", "file", "view" }));

    // "help" is no category: its index is -1, and the menu for that index must come back empty.
    const std::map<juce::String, std::vector<juce::CommandID>> expected {
        { "edit", { 0x2001, 0x2002 } }, { "file", { 0x1001, 0x1002, 0x1003 } }, { "view", { 0x3001 } }, { "help", {} }
    };

    for (auto& [name, ids] : expected)
    {
        const auto menu = model.getMenuForIndex (model.getMenuBarNames().indexOf (name), name);
        std::vector<juce::CommandID> items;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            auto& item = it.getItem();
            // An item that carries the command manager is run through it, so picking the item
            // needs no code in the model.
            EXPECT_EQ (item.commandManager, &frame->getCommandManager()) << name;
            EXPECT_EQ (item.subMenu, nullptr) << name;
            items.push_back (item.itemID);
        }

        EXPECT_EQ (items, ids) << name;
    }

    // Called directly with the id of "new"; nothing is expected of it except that it returns.
    model.menuItemSelected (0x1001, 1);
    // The spy is declared after the frame and is destroyed before it, so it must be off the
    // listener list by then.
    model.removeListener (&spy);
}

TEST (FrameAnswers, ChannelNamesProgramsAndFixedQueries)
{
    auto frame = makeFrame();

    // JUCE marks these channel name calls as deprecated, but a processor still answers them, so
    // the warning is turned off for this stretch alone.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    const char* inputs[] = { "In 1 L", "In 1 R", "In 2 L", "In 2 R", "In 3 L" };
    const char* outputs[] = { "Out 1 L", "Out 1 R", "Out 2 L", "Out 2 R", "Out 3 L" };

    // Channels are named in pairs counted from 1, even indices left and odd ones right: channel 3
    // is "2 R" and channel 4 starts the next pair as "3 L".
    for (int c = 0; c < 5; ++c)
    {
        EXPECT_EQ (frame->getInputChannelName (c), inputs[c]);
        EXPECT_EQ (frame->getOutputChannelName (c), outputs[c]);
        EXPECT_TRUE (frame->isInputChannelStereoPair (c));
        EXPECT_TRUE (frame->isOutputChannelStereoPair (c));
    }
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    EXPECT_EQ (frame->getNumPrograms(), 1);
    EXPECT_EQ (frame->getCurrentProgram(), 0);
    // With a single program, index 3 is out of range; the request and the renaming are both
    // ignored without an error.
    frame->setCurrentProgram (3);
    frame->changeProgramName (0, "other");
    EXPECT_EQ (frame->getCurrentProgram(), 0);
    EXPECT_EQ (frame->getProgramName (0), "Pallvenor");
    EXPECT_EQ (frame->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (frame->acceptsMidi());
    EXPECT_FALSE (frame->producesMidi());
    EXPECT_FALSE (frame->supportsDoublePrecisionProcessing());

    for (int i = 0; i < frame->getNumHostParameters(); ++i)
        EXPECT_TRUE (frame->isHostParameterAutomatable (i)) << i;

    // Valid indices run from 0 to the count minus one; the nearest index on either side has to
    // answer false.
    EXPECT_FALSE (frame->isHostParameterAutomatable (-1));
    EXPECT_FALSE (frame->isHostParameterAutomatable (frame->getNumHostParameters()));
}

TEST (FrameAnswers, EditorHooksWithoutEditorsOfTheirOwn)
{
    auto frame = makeFrame();
    auto* product = frame->getProduct();
    ASSERT_NE (product, nullptr);

    EXPECT_FALSE (product->isSkinned());
    EXPECT_TRUE (product->getEditorBounds().isEmpty());
    const auto bounds = product->getDefaultEditorBounds();
    EXPECT_EQ (bounds.getX(), 0.0f);
    EXPECT_EQ (bounds.getY(), 0.0f);
    EXPECT_EQ (bounds.getWidth(), 900.0f);
    EXPECT_EQ (bounds.getHeight(), 556.2306f);
    // Floats near 556 lie about 0.00006 apart, so 556.2306f is held as roughly 556.23059082. This
    // line pins the same value written out as a double.
    EXPECT_NEAR (bounds.getHeight(), 556.23059082, 1.0e-6);

    // the root has no editor or toolbar of its own yet
    EXPECT_EQ (std::unique_ptr<juce::Component> (product->createEditor()), nullptr);
    EXPECT_EQ (std::unique_ptr<juce::Component> (product->createToolbar()), nullptr);

    // the help bar takes no clicks itself but lets its content take them
    std::unique_ptr<juce::Component> helpBar (product->createStatusBar());
    ASSERT_NE (helpBar, nullptr);
    EXPECT_EQ (helpBar->getComponentID(), "InlineHelpBar");
    // Both start as the opposite of what is expected, so the call has to write both of them.
    bool itself = true, children = false;
    helpBar->getInterceptsMouseClicks (itself, children);
    EXPECT_FALSE (itself);
    EXPECT_TRUE (children);
}

TEST (FrameAnswers, SwitchesTakeTheirHelpTextsFromTheProductsTextFile)
{
    const auto shipped = juce::File (PALLVENOR_SOURCE_DIR).getChildFile ("resources/Pallvenor").getChildFile (Translate::tableFileName);
    ASSERT_TRUE (shipped.existsAsFile());
    const auto table = Translate::readTableFile (shipped);
    ASSERT_TRUE (table.isObject());

    // The table has to be in place before the frame is built below.
    const auto installed = Translate::getTableFile (productName);
    ASSERT_TRUE (installed.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (shipped.copyFileTo (installed));

    auto frame = makeFrame();
    auto* product = frame->getProduct();

    const struct
    {
        Parameter* parameter;
        juce::var text;
    } rows[] = {
        { frame->getPower(), table["default"]["14"] },
        { frame->getCompensate(), table["shared"]["compensateLatencyBypass"] },
        { &product->getHelpDelay(), table["shared"]["helpDelay"] },
        { &product->getOpenGL(), table["shared"]["openGL"] },
    };

    for (auto& row : rows)
    {
        // A key missing from the table gives a void var, which stops the test here before anything
        // is compared.
        ASSERT_TRUE (row.text.isString()) << row.parameter->getName();
        // Keeps an empty or stub entry in the table from passing just because the help text is
        // equally empty.
        EXPECT_GT (row.text.toString().length(), 20) << row.parameter->getName();
        EXPECT_EQ (row.parameter->getHelpText(), row.text.toString()) << row.parameter->getName();
    }

    // a second instance finds the table already there and gives the same texts
    auto second = makeFrame();
    EXPECT_EQ (second->getCompensate()->getHelpText(), frame->getCompensate()->getHelpText());
    EXPECT_EQ (second->getPower()->getHelpText(), frame->getPower()->getHelpText());
}
