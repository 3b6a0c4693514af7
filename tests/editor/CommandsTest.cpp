/*
 * Drives the editor window's commands by numeric id, through the window itself, the frame's
 * command manager or key presses on a native peer, and checks what they do to the frame, its undo
 * history and saved files. The fixture builds a frame, puts a product on it and then opens a
 * window over both, and the tests read the results back from the product's gain and from the
 * history. Dialogs and quitting are caught by static handlers, so no test waits for a user. These
 * handlers outlive a test and are cleared in TearDown, before the window goes.
 */
#include "common/TestSupport.h"
#include "editor/VEXOCommandTarget.h"
#include "editor/VEXOFrameGUI.h"
#include "frame/PluginFrame.h"
#include "frame/Product.h"
#include "services/DialogSeam.h"

#include <gtest/gtest.h>

namespace pallvenor
{
namespace
{
using test::hasDisplay;
using test::pumpMessages;
using test::pumpUntil;
using test::TemporaryDataFolders;

struct PlainEditor : public juce::Component
{
    PlainEditor() { setSize (900, 500); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgreen); }
};

// Created with new on a frame, while the tests keep a bare pointer or none at all and never delete
// it themselves.
struct CommandProduct : public Product
{
    explicit CommandProduct (VEXOFrame& f) : Product (f, "Pallvenor") {}
    juce::Component* createEditor() override { return new PlainEditor(); }

    // The last argument, 0.2, is the value the undo tests expect before a change and after its
    // undo, so changing it here breaks their numbers.
    SimpleParameter gain { "gain", 0.0, 10.0, 0.2 };
};

// Change messages arrive later through the message loop, and several sent before it runs merge
// into one callback. A test must therefore pump after each change if it wants to count them one by
// one.
struct Counter : public juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

struct Commands : public ::testing::Test
{
    // The wrapper type is a JUCE static that the processor's constructor reads, so it has to be
    // set before make_unique. It is put back afterwards so that a frame built directly, as in the
    // key mapping test, does not inherit it.
    static std::unique_ptr<MultiFxFrame> makeFrame (juce::AudioProcessor::WrapperType type)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        auto made = std::make_unique<MultiFxFrame>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        return made;
    }

    // The order matters: the window is built over a frame that already has its product.
    void open (juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_VST3)
    {
        frame = makeFrame (type);
        product = new CommandProduct (*frame);
        window = std::make_unique<VEXOFrameGUI> (*frame);
    }

    // The handlers go first because their lambdas capture locals of a test body that has already
    // ended. The window goes before its frame is touched, and the pump lets messages still queued
    // run while the frame exists.
    void TearDown() override
    {
        DialogSeam::setHandler ({});
        VEXOFrameGUI::setQuitHandler ({});
        window.reset();
        pumpMessages (20);
        // This calls the frame's own reset, not that of the unique_ptr; the frame object is
        // deleted later, with the fixture.
        frame->reset();
    }

    // Asks the window and not the static table, with a fresh info each time, so names and flags
    // that depend on the history are current.
    juce::ApplicationCommandInfo infoFor (juce::CommandID id)
    {
        juce::ApplicationCommandInfo info (id);
        window->getCommandInfo (id, info);
        return info;
    }

    // Calls perform directly, past the command manager and its check for disabled commands. The
    // result tells whether the window handled the id.
    bool invoke (juce::CommandID id) { return window->perform (juce::ApplicationCommandTarget::InvocationInfo (id)); }

    /** One undoable change of a parameter, named as a preset change is. */
    void changeGain (double value)
    {
        // A new transaction keeps this change apart from earlier ones, so one undo takes back
        // exactly this step. The name returns in the command text as "undo: change preset".
        frame->getHistory().beginNewTransaction ("change preset");
        product->gain.setValue (value, &frame->getHistory());
    }

    // Declared before the window, so that it is destroyed after it: the window is built on a
    // reference to the frame.
    std::unique_ptr<MultiFxFrame> frame;
    CommandProduct* product = nullptr;
    std::unique_ptr<VEXOFrameGUI> window;
};

TEST (CommandTable, DescribesEveryCommandWithItsDefaultKey)
{
    using K = juce::KeyPress;
    const auto ctrl = juce::ModifierKeys::commandModifier, shift = juce::ModifierKeys::shiftModifier;

    // Ids 9 and 10 are left out because their names follow the undo history; the undo test checks
    // them through a window. Ctrl+Y stands here for 11 and there for 10, but 11 is not among the
    // ids the window serves.
    const struct
    {
        juce::CommandID id;
        const char *name, *description, *category;
        juce::KeyPress key;
    } rows[] = {
        { 3, "remove", "removes the currently selected items", "edit", K (K::deleteKey) },
        { 4, "select all", "selects all items in current editor", "edit", K ('a', ctrl, 0) },
        { 5, "save", "saves content of selected editor", "file", K ('s', ctrl, 0) },
        { 6, "save as", "saves content of selected editor, always prompting for file", "file", K ('s', ctrl | shift, 0) },
        { 7, "new", "blanks the currently selected editor", "file", K ('n', ctrl, 0) },
        { 8, "open", "loads content for selected editor from file", "file", K ('o', ctrl, 0) },
        { 11, "group", "group selected items", "edit", K ('y', ctrl, 0) },
        { 12, "quit", "quit", "file", K ('q', ctrl, 0) },
        { 13, "preferences", "edit preferences", "file", K ('p', ctrl, 0) },
        { 14, "toggle playback", "toggles play / pause", "transport", K (' ') },
        { 15, "toggle fullscreen", "toggles fusslcreen", "view", K (K::F11Key) },
    };

    for (const auto& row : rows)
    {
        juce::ApplicationCommandInfo info (row.id);
        VEXOCommandTarget::fillCommandInfo (row.id, info);
        EXPECT_EQ (info.shortName, row.name) << row.id;
        EXPECT_EQ (info.description, row.description) << row.id;
        EXPECT_EQ (info.categoryName, row.category) << row.id;
        EXPECT_EQ (info.flags, 0) << row.id;
        // Has to stop the test on failure, since the next check indexes the first key.
        ASSERT_EQ (info.defaultKeypresses.size(), 1) << row.id;
        EXPECT_EQ (info.defaultKeypresses[0], row.key) << row.id;
    }

    // a character key does not care about case
    juce::ApplicationCommandInfo save (5);
    VEXOCommandTarget::fillCommandInfo (5, save);
    EXPECT_EQ (save.defaultKeypresses[0], K ('S', ctrl, 0));

    juce::ApplicationCommandInfo unknown (99);
    // A marker text: if an unknown id wrote anything into the name, it would be lost.
    unknown.shortName = "kept";
    VEXOCommandTarget::fillCommandInfo (99, unknown);
    EXPECT_EQ (unknown.shortName, "kept");
    EXPECT_TRUE (unknown.defaultKeypresses.isEmpty());
}

TEST_F (Commands, QuitIsServedOnlyByTheStandaloneProgram)
{
    int quits = 0;
    // The handler stands in for ending the program, so a quit that is served shows up as a count.
    VEXOFrameGUI::setQuitHandler ([&] { ++quits; });

    open (juce::AudioProcessor::wrapperType_VST3);
    // Arrays compare in order, so this fixes the sequence as well as the set; the standalone list
    // below differs by having 12 between 10 and 13.
    EXPECT_EQ (window->getCommandIds(), juce::Array<juce::CommandID> ({ 5, 6, 8, 7, 9, 10, 13, 15 }));
    EXPECT_EQ (frame->getCommandManager().getCommandForID (12), nullptr);
    EXPECT_FALSE (window->invoke (juce::ApplicationCommandTarget::InvocationInfo (12), false));
    // Gives the history something to lose: a quit that is served clears it, so canUndo staying
    // true shows that the refused one did nothing.
    changeGain (1.0);
    EXPECT_FALSE (invoke (12));
    EXPECT_EQ (quits, 0);
    EXPECT_TRUE (frame->getHistory().canUndo());

    window.reset();
    auto standalone = makeFrame (juce::AudioProcessor::wrapperType_Standalone);
    auto& standaloneFrame = *standalone;
    auto* standaloneProduct = new CommandProduct (standaloneFrame);
    window = std::make_unique<VEXOFrameGUI> (standaloneFrame);
    EXPECT_EQ (window->getCommandIds(), juce::Array<juce::CommandID> ({ 5, 6, 8, 7, 9, 10, 12, 13, 15 }));
    ASSERT_NE (standaloneFrame.getCommandManager().getCommandForID (12), nullptr);

    // Written out because changeGain works on the fixture's frame, and this change must land in
    // the standalone one.
    standaloneFrame.getHistory().beginNewTransaction ("change preset");
    standaloneProduct->gain.setValue (1.0, &standaloneFrame.getHistory());
    EXPECT_TRUE (standaloneFrame.getCommandManager().invokeDirectly (12, false));
    EXPECT_EQ (quits, 1);
    EXPECT_FALSE (standaloneFrame.getHistory().canUndo());
    // The standalone frame is a local and dies at the end of this body, before TearDown, so the
    // window over it must go now.
    window.reset();
}

TEST_F (Commands, UndoAndRedoNamesAndStateFollowTheHistory)
{
    open();

    // The rows are one continuous story, each starting from the state the row before left, so they
    // cannot be reordered or run alone.
    const struct
    {
        const char* step;
        const char *undoName, *redoName;
        bool canUndo, canRedo;
    } rows[] = {
        { "empty", "undo: ", "redo: ", false, false },
        { "changed", "undo: change preset", "redo: ", true, false },
        { "undone", "undo: ", "redo: change preset", false, true },
        { "redone", "undo: change preset", "redo: ", true, false },
    };

    for (const auto& row : rows)
    {
        const juce::String step (row.step);

        if (step == "changed")
        {
            changeGain (1.5);
        }
        else if (step == "undone")
        {
            EXPECT_TRUE (invoke (9));
        }
        else if (step == "redone")
        {
            EXPECT_TRUE (invoke (10));
        }

        const auto undo = infoFor (9), redo = infoFor (10);
        EXPECT_EQ (undo.shortName, row.undoName) << row.step;
        EXPECT_EQ (undo.description, row.undoName) << row.step;
        EXPECT_EQ (undo.categoryName, "edit");
        // The flag says disabled while the row says possible, hence the comparison with 0: in row
        // "undone" undo has the flag set and canUndo is false.
        EXPECT_EQ ((undo.flags & juce::ApplicationCommandInfo::isDisabled) == 0, row.canUndo) << row.step;
        EXPECT_EQ (redo.shortName, row.redoName) << row.step;
        EXPECT_EQ ((redo.flags & juce::ApplicationCommandInfo::isDisabled) == 0, row.canRedo) << row.step;
        EXPECT_EQ (product->gain.getValue(), step == "changed" || step == "redone" ? 1.5 : 0.2) << row.step;
    }

    // Asks for containment rather than equality, as a command may have further keys; the peer test
    // also redoes with Ctrl+Shift+Z.
    EXPECT_TRUE (infoFor (9).defaultKeypresses.contains (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_TRUE (infoFor (10).defaultKeypresses.contains (juce::KeyPress ('y', juce::ModifierKeys::commandModifier, 0)));
}

TEST_F (Commands, TheAcceptedCommandsChangeNothingAndNewClearsTheHistory)
{
    open();
    changeGain (1.0);
    std::unique_ptr<juce::XmlElement> before (frame->createStateXml());

    for (juce::CommandID id : { 6, 8, 13 })
    {
        EXPECT_TRUE (invoke (id)) << id;
        std::unique_ptr<juce::XmlElement> after (frame->createStateXml());
        // With false the order of attributes counts too, so the state must be the same in that
        // respect as well.
        EXPECT_TRUE (after->isEquivalentTo (before.get(), false)) << id;
        EXPECT_TRUE (frame->getHistory().canUndo()) << id;
    }

    // New drops the undo steps but leaves the parameter at its changed value, 1.0, instead of the
    // initial 0.2.
    EXPECT_TRUE (invoke (7));
    EXPECT_FALSE (frame->getHistory().canUndo());
    EXPECT_EQ (product->gain.getValue(), 1.0);

    // an id the window does not serve goes on to the next target: there is none
    EXPECT_FALSE (invoke (4));
}

TEST_F (Commands, FullScreenTwiceRestoresTheFlagWithAChangeMessageEachTime)
{
    open();
    Counter changes;
    frame->addChangeListener (&changes);

    EXPECT_FALSE (frame->isFullScreen());
    EXPECT_TRUE (invoke (15));
    EXPECT_TRUE (frame->isFullScreen());
    // Waiting here keeps the two toggles apart; without it both messages could merge and the count
    // would stop at 1.
    EXPECT_TRUE (pumpUntil ([&] { return changes.count == 1; }));
    EXPECT_TRUE (invoke (15));
    EXPECT_FALSE (frame->isFullScreen());
    EXPECT_TRUE (pumpUntil ([&] { return changes.count == 2; }));

    // The listener is a local, so it is taken off before it goes out of scope while the frame
    // lives on.
    frame->removeChangeListener (&changes);
}

TEST_F (Commands, SaveWritesTheProductUnderItsNameAndReportsAFailedWrite)
{
    open();
    std::vector<DialogSeam::FileRequest> requests;
    juce::File answer;
    juce::StringArray reports;

    DialogSeam::Handler handler;
    handler.chooseFile = [&] (const DialogSeam::FileRequest& r, DialogSeam::FileCallback done)
    {
        requests.push_back (r);
        // Answers within the call, so the save is complete when invoke returns and the file can be
        // read at once.
        done (answer);
    };
    handler.inform = [&] (const juce::String& title, const juce::String&) { reports.add (title); };
    DialogSeam::setHandler (handler);

    const auto folder = TemporaryDataFolders::userRoot().getChildFile ("saved");
    // Clears what an earlier run may have left, or the count of 0 files after the cancelled save
    // would not hold.
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());

    // cancelled: nothing written, still handled
    EXPECT_TRUE (invoke (5));
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].title, "save");
    EXPECT_EQ (requests[0].patterns, "*.xml");
    EXPECT_TRUE (requests[0].saving);
    EXPECT_TRUE (requests[0].warnAboutOverwriting);
    EXPECT_EQ (requests[0].initialLocation, juce::File());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 0);

    answer = folder.getChildFile ("state.xml");
    EXPECT_TRUE (invoke (5));
    EXPECT_TRUE (reports.isEmpty());
    auto saved = juce::parseXML (answer);
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getTagName(), "Pallvenor");
    ASSERT_EQ (saved->getNumChildElements(), 1);
    EXPECT_EQ (saved->getFirstChildElement()->getTagName(), product->getXmlTagName());
    EXPECT_EQ (saved->getFirstChildElement()->getStringAttribute ("id"), product->getIdText());
    // Checked on the raw text, because the parsed element no longer shows the header or a document
    // type.
    EXPECT_TRUE (answer.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_FALSE (answer.loadFileAsString().contains ("<!DOCTYPE"));

    // a file that cannot be written is reported, and what was there stays
    const auto blocker = folder.getChildFile ("plain");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    // The first target lies below a regular file, so its folder cannot exist whatever rights the
    // user has; the second exists but refuses writing.
    const juce::File unwritable[] = { blocker.getChildFile ("state.xml"), juce::File ("/proc/version") };

    for (const auto& target : unwritable)
    {
        const auto old = target.loadFileAsString();
        reports.clear();
        answer = target;
        EXPECT_TRUE (invoke (5)) << target.getFullPathName();
        // Exactly one report, and the command still counts as handled although the write failed.
        EXPECT_EQ (reports, juce::StringArray ("save")) << target.getFullPathName();
        EXPECT_EQ (target.loadFileAsString(), old) << target.getFullPathName();
    }

    EXPECT_EQ (blocker.loadFileAsString(), "not a folder");
}

/** The window as the standalone program holds it: inside a document window with the frame's key
    mappings, on the desktop, keys delivered through the window's peer. */
TEST_F (Commands, CtrlZUndoesAndCtrlShiftZRedoesAParameterChangeThroughThePeer)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (Xvfb)";

    open (juce::AudioProcessor::wrapperType_Standalone);
    juce::DocumentWindow document ("Pallvenor", juce::Colours::black, juce::DocumentWindow::allButtons, true);
    // Not owned: the fixture keeps the window and deletes it in TearDown, which is why it is
    // detached again at the end.
    document.setContentNonOwned (window.get(), true);
    document.setVisible (true);
    ASSERT_EQ (window->getStandaloneWindow(), &document);
    auto* peer = document.getPeer();
    ASSERT_NE (peer, nullptr);
    pumpMessages (100);
    // The peer passes keys to the focused component, so the window needs the focus before a key is
    // sent.
    window->grabKeyboardFocus();

    changeGain (1.25);
    const auto ctrl = juce::ModifierKeys::commandModifier, shift = juce::ModifierKeys::shiftModifier;

    // Each press acts on the result of the one before: gain goes from 1.25 to 0.2, back to 1.25,
    // to 0.2 and, with the second redo key, to 1.25 again.
    const struct
    {
        juce::KeyPress key;
        double expected;
    } presses[] = {
        { juce::KeyPress ('z', ctrl, 'z'), 0.2 },
        { juce::KeyPress ('z', ctrl | shift, 'Z'), 1.25 },
        { juce::KeyPress ('z', ctrl, 'z'), 0.2 },
        { juce::KeyPress ('y', ctrl, 'y'), 1.25 },
    };

    for (const auto& press : presses)
    {
        EXPECT_TRUE (peer->handleKeyPress (press.key)) << press.key.getTextDescription();
        EXPECT_EQ (product->gain.getValue(), press.expected) << press.key.getTextDescription();
    }

    // nothing left to redo: the key is not used up
    EXPECT_FALSE (peer->handleKeyPress (juce::KeyPress ('z', ctrl | shift, 'Z')));
    EXPECT_EQ (product->gain.getValue(), 1.25);

    document.clearContentComponent();
}

TEST_F (Commands, KeyMappingsOfARestoredStateSurviveTheFirstWindow)
{
    // the user moved "new" to Ctrl+B in a session saved before
    {
        MultiFxFrame earlier;
        new CommandProduct (earlier);
        // A window has to exist before the mappings are edited, as the default keys come with the
        // commands it registers.
        VEXOFrameGUI first (earlier);
        auto* mappings = earlier.getCommandManager().getKeyMappings();
        mappings->clearAllKeyPresses (7);
        mappings->addKeyPress (7, juce::KeyPress ('b', juce::ModifierKeys::commandModifier, 0));
        std::unique_ptr<juce::XmlElement> state (earlier.createStateXml());

        frame = makeFrame (juce::AudioProcessor::wrapperType_VST3);
        product = new CommandProduct (*frame);
        // Restored while the new frame has had no window yet, so the saved keys arrive before any
        // window could bring in the defaults. Opening one afterwards must not overwrite them.
        frame->restoreStateXml (*state);
    }

    window = std::make_unique<VEXOFrameGUI> (*frame);
    auto* mappings = frame->getCommandManager().getKeyMappings();
    EXPECT_EQ (mappings->findCommandForKeyPress (juce::KeyPress ('b', juce::ModifierKeys::commandModifier, 0)), 7);
    // 0 means that no command has the key: the default Ctrl+N must not come back beside the user's
    // Ctrl+B, while untouched defaults such as Ctrl+Z still work.
    EXPECT_EQ (mappings->findCommandForKeyPress (juce::KeyPress ('n', juce::ModifierKeys::commandModifier, 0)), 0);
    EXPECT_EQ (mappings->findCommandForKeyPress (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)), 9);
}
} // namespace
} // namespace pallvenor
