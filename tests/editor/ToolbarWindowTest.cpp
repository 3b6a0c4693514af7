/*
 * Works the toolbar of a real editor window with mouse events sent through its peer, and checks
 * the outcome in the rendered sound, the undo history, the preset files and the component bounds.
 * A test sets the answer for a menu or dialog first, then clicks; the handlers record what was
 * asked and reply at once, and the test reads the records afterwards. Sound is judged as a ratio
 * between two calls of renderLevel, one of them at full level. Buttons, names and tooltips catch
 * up through the message loop, so the tests pump messages or wait before reading them.
 */
#include "common/TestSupport.h"
#include "editor/FrameToolbar.h"
#include "editor/MiniHistoryGUI.h"
#include "editor/PresetListGUI.h"
#include "editor/VEXOFrameGUI.h"
#include "eq/EQScenes.h"
#include "eqeditor/EQBandGraphDotPane.h"
#include "frame/PluginFrame.h"
#include "frame/Product.h"
#include "object/PresetList.h"
#include "object/VEXOHistory.h"
#include "services/DialogSeam.h"
#include "services/MenuSeam.h"
#include "ui/LayoutSlotProvider.h"
#include "ui/ParameterSlider.h"
#include "ui/ToolbarSlider.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace pallvenor
{
namespace
{
using test::hasDisplay;
using test::pumpMessages;
using test::pumpUntil;

/** The product's editor window on the desktop, its audio rendered on demand, every menu and
    dialog answered by the test. */
struct ToolbarWindow : public ::testing::Test
{
    void SetUp() override
    {
        // Skipping here keeps the test body from running, but TearDown still runs, so it has to
        // cope with a missing editor and mouse.
        if (! hasDisplay())
            GTEST_SKIP() << "needs a display: run under xvfb-run";

        // Preset files left by an earlier test would turn up in the menus and in the stepping
        // order, so the folders are emptied before the product exists.
        test::TemporaryDataFolders::clear();
        // Has to come before the editor is created, because the cast to VEXOFrameGUI below depends
        // on the installed editor maker. TearDown takes the editor and toolbar makers out again.
        VEXOFrameGUI::install();
        product = new ModulatableMultiFxProduct (frame, new EQScenes::Factory());
        frame.prepareToPlay (48000.0, 256);

        // The reply comes inside the click that opened the menu, so menuAnswer must be set before
        // clicking. 0 is what a menu returns when it is dismissed without a choice.
        MenuSeam::setHandler ([this] (const juce::PopupMenu& menu, MenuSeam::ResultCallback done)
        {
            menus.push_back (menu);
            done (menuAnswer);
        });

        DialogSeam::Handler dialogs;
        // An empty fileAnswer, the initial value, stands for a chooser closed without a file.
        dialogs.chooseFile = [this] (const DialogSeam::FileRequest& request, DialogSeam::FileCallback done)
        {
            requests.push_back (request);
            done (fileAnswer);
        };
        dialogs.confirm = [this] (const juce::String& title, const juce::String&, DialogSeam::ConfirmCallback done)
        {
            questions.add (title);
            done (confirmAnswer);
        };
        dialogs.inform = [this] (const juce::String& title, const juce::String& message) { reports.add (title + ": " + message); };
        DialogSeam::setHandler (dialogs);

        // The caller owns the new editor; window and toolbar are plain pointers into it and are
        // valid only while it lives.
        editor.reset (frame.createEditorIfNeeded());
        window = dynamic_cast<VEXOFrameGUI*> (editor.get());
        ASSERT_NE (window, nullptr);
        toolbar = dynamic_cast<MultiFxToolbar*> (window->getToolbar());
        ASSERT_NE (toolbar, nullptr);
        ASSERT_NE (toolbar->getPresetBar(), nullptr);

        window->setTopLeftPosition (0, 0);
        // This creates the peer, the native side of the window. PeerMouse keeps a reference to it,
        // so the mouse can only be made afterwards.
        window->addToDesktop (0);
        window->setVisible (true);
        pumpMessages (100);
        ASSERT_NE (window->getPeer(), nullptr);
        mouse = std::make_unique<PeerMouse> (*window->getPeer());
    }

    void TearDown() override
    {
        // Goes first because it refers to the peer, which disappears with the editor.
        mouse.reset();

        if (editor != nullptr)
        {
            // The processor must forget its active editor before that editor is deleted; JUCE
            // asserts on this order in the editor's destructor.
            frame.editorBeingDeleted (editor.get());
            editor.reset();
        }

        // Messages still queued are delivered while the frame and the handlers are in place.
        pumpMessages (20);
        frame.releaseResources();
        // The handlers capture this fixture, which is destroyed after the test, so they must not
        // stay installed. The same holds for the dialog handler.
        MenuSeam::setHandler ({});
        DialogSeam::setHandler ({});
        VEXOFrame::setEditorMaker (nullptr);
        Product::setToolbarMaker (nullptr);
    }

    /** Mouse events sent through the window's peer, as the windowing system delivers them. */
    struct PeerMouse
    {
        explicit PeerMouse (juce::ComponentPeer& p) : peer (p) {}

        void send (juce::Point<float> at, juce::ModifierKeys mods)
        {
            // Each event is stamped 30 ms after the one before, so event times rise evenly however
            // fast the test runs.
            peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                   juce::MouseInputSource::defaultPressure, 0.0f, time += 30);
        }

        juce::ComponentPeer& peer;
        juce::int64 time = juce::Time::currentTimeMillis();
    };

    juce::Point<float> centreOf (juce::Component& c) const
    {
        // The peer takes positions relative to the window, so the centre is converted from the
        // component's own coordinates.
        return window->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    }

    /** A press and release at the centre of c; buttons and keys held as given. */
    void click (juce::Component& c, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier,
                juce::ModifierKeys keys = {})
    {
        // Taken before any event is sent, since handling the click may delete c, as happens with
        // the snapshot buttons.
        const auto at = centreOf (c);
        // the keys held reach the events through the window system's modifier state
        juce::ModifierKeys::currentModifiers = keys;
        mouse->peer.handleModifierKeysChange();
        // A move without buttons first puts the pointer over c; the press and the release follow
        // at the same place.
        mouse->send (at, keys);
        mouse->send (at, buttons.withFlags (keys.getRawFlags()));
        mouse->send (at, keys);
        // The modifier state is static, so a key left in it would count as held for the next
        // click.
        juce::ModifierKeys::currentModifiers = {};
        mouse->peer.handleModifierKeysChange();
        pumpMessages (30);
    }

    PresetListGUI& bar() { return *toolbar->getPresetBar(); }
    PresetListBase& presets() { return *product->getPresetList(); }
    VEXOHistory& history() { return frame.getHistory(); }
    MiniHistoryGUI& strip() { return toolbar->getUndoStrip(); }
    PercentageParameter& wet() { return product->getRoot().getWetParameter(); }
    /** Presets carry the EQ's scene, so levels are set with its output gain. */
    DBParameter& gain() { return dynamic_cast<EQScenes&> (product->getRoot()).getScene().getGainParameter(); }
    // The ratio is stored in decibels: 0.25 becomes about -12 dB, and 0 becomes the floor of -100
    // dB.
    void setLevel (double ratio) { gain().setValue (juce::Decibels::gainToDecibels (ratio, -100.0)); }
    // The inverse of setLevel; -100 dB, the default floor of decibelsToGain, comes back as 0.
    double level() { return juce::Decibels::decibelsToGain (gain().getValue()); }

    /** The RMS level of a 1 kHz tone after passing the instance, in its steady state. */
    float renderLevel()
    {
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;

        // 24 blocks of 256 samples last 128 ms at 48 kHz and only the last one is measured, which
        // gives a level change time to settle. They also hold exactly 128 periods of the tone, so
        // the measured block starts at the same point of the wave in every call and ratios carry
        // no phase error.
        for (int k = 0; k < 24; ++k)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    block.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0
                                                                     * (double) (phase + i) / 48000.0));
            // The phase is a member and runs on between calls, so the tone has no jump where one
            // call ends and the next begins.
            phase += 256;
            frame.processBlock (block, midi);
        }

        return block.getRMSLevel (0, 0, 256);
    }

    /** A preset file of the instance with the wet level set to wetLevel. */
    juce::File savePreset (const juce::File& file, double wetLevel)
    {
        // The value goes into the EQ's output gain, without the history, and the old gain is put
        // back after saving. The instance therefore sounds as before and no undo step is added.
        const double kept = gain().getValue();
        setLevel (wetLevel);
        EXPECT_NE (presets().saveToFile (file), nullptr) << file.getFullPathName();
        gain().setValue (kept);
        return file;
    }

    static juce::StringArray itemTexts (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;

        // Visits the top level only: an item with a submenu gives its own text, not the items
        // inside it.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            texts.add (it.getItem().isSeparator ? juce::String ("---") : it.getItem().text);

        return texts;
    }

    static const juce::PopupMenu* subMenu (const juce::PopupMenu& menu, const juce::String& name)
    {
        // The result belongs to the menu passed in and lives no longer than its item. It is null
        // both when no item has that name and when the item has no submenu.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == name)
                return it.getItem().subMenu.get();

        return nullptr;
    }

    // Declared first and so destroyed last, after the editor and the mouse, which depend on it.
    MultiFxFrame frame;
    ModulatableMultiFxProduct* product = nullptr;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    VEXOFrameGUI* window = nullptr;
    MultiFxToolbar* toolbar = nullptr;
    std::unique_ptr<PeerMouse> mouse;
    juce::int64 phase = 0;

    std::vector<juce::PopupMenu> menus;
    int menuAnswer = 0;
    std::vector<DialogSeam::FileRequest> requests;
    juce::File fileAnswer;
    juce::StringArray questions, reports;
    bool confirmAnswer = false;
};

TEST_F (ToolbarWindow, ThePresetBarListsStepsThroughAndLoadsPresetsThatChangeTheSound)
{
    const auto user = presets().getPresetFolder(), factory = presets().getFactoryFolder();
    // Each preset has its own level, so the sound alone tells which one is loaded. charlie is
    // written before Bravo, so the name order expected below cannot come from the order of
    // writing.
    savePreset (factory.getChildFile ("Alpha.xml"), 1.0);
    savePreset (user.getChildFile ("charlie.xml"), 0.5);
    savePreset (user.getChildFile ("Bravo.xml"), 0.25);
    // a file cut short and a file that is no XML at all
    ASSERT_TRUE (user.getChildFile ("Damaged.xml").replaceWithText (
        "<?xml version=\"1.0\"?>\n<preset type=\"Pallvenor\" presetName=\"Damaged\" version=\"1\"><EQ a=\"1"));
    ASSERT_TRUE (user.getChildFile ("Garbage.xml").replaceWithText ("\x01\x02 not a preset <<"));

    setLevel (1.0);
    // With an empty history, the undo steps counted at the end are the loads and nothing else.
    history().clearUndoHistory();
    const float full = renderLevel();
    ASSERT_GT (full, 0.1f);

    // the name button opens the preset menu: user and factory presets, each in name order
    menuAnswer = 0;
    click (bar().getNameButton());
    ASSERT_EQ (menus.size(), 1u);
    ASSERT_NE (subMenu (menus[0], "user"), nullptr);
    ASSERT_NE (subMenu (menus[0], "factory"), nullptr);
    // Damaged and Garbage are in the same folder but do not appear in the menu.
    EXPECT_EQ (itemTexts (*subMenu (menus[0], "user")).joinIntoString (","), "Bravo,charlie");
    EXPECT_EQ (itemTexts (*subMenu (menus[0], "factory")).joinIntoString (","), "Alpha");
    EXPECT_NEAR (level(), 1.0, 1e-6);

    // choosing the first user preset loads it: the level follows its output gain
    menuAnswer = 1;
    click (bar().getNameButton());
    ASSERT_TRUE (pumpUntil ([&] { return bar().getNameButton().getButtonText() == "Bravo"; }));
    EXPECT_NEAR (renderLevel() / full, 0.25f, 0.01f);
    EXPECT_FALSE (bar().getPreviousButton().isEnabled());
    EXPECT_TRUE (bar().getNextButton().isEnabled());
    // The tooltip follows the history with a delay, hence the wait rather than a direct check.
    ASSERT_TRUE (pumpUntil ([&] { return strip().getUndoButton().getTooltip() == "undo: change preset"; }));

    click (bar().getNextButton());
    ASSERT_TRUE (pumpUntil ([&] { return bar().getNameButton().getButtonText() == "charlie"; }));
    EXPECT_NEAR (renderLevel() / full, 0.5f, 0.01f);
    EXPECT_TRUE (bar().getPreviousButton().isEnabled());

    // the damaged files are skipped: the next file is the factory one
    click (bar().getNextButton());
    ASSERT_TRUE (pumpUntil ([&] { return bar().getNameButton().getButtonText() == "Alpha"; }));
    EXPECT_NEAR (renderLevel() / full, 1.0f, 0.01f);
    EXPECT_FALSE (bar().getNextButton().isEnabled());
    EXPECT_TRUE (reports.isEmpty());

    click (bar().getPreviousButton());
    ASSERT_TRUE (pumpUntil ([&] { return bar().getNameButton().getButtonText() == "charlie"; }));
    EXPECT_NEAR (renderLevel() / full, 0.5f, 0.01f);

    click (bar().getPreviousButton());
    ASSERT_TRUE (pumpUntil ([&] { return bar().getNameButton().getButtonText() == "Bravo"; }));
    EXPECT_NEAR (renderLevel() / full, 0.25f, 0.01f);

    // every load is one undo step back to the sound before it
    click (strip().getUndoButton());
    pumpMessages (50);
    // The loads were Bravo, charlie, Alpha, charlie, Bravo. Undoing them one by one gives 0.5,
    // 1.0, 0.5 and 0.25, and the fifth undo returns to the level of 1.0 set before the first load.
    EXPECT_NEAR (renderLevel() / full, 0.5f, 0.01f);
    click (strip().getUndoButton());
    pumpMessages (50);
    EXPECT_NEAR (renderLevel() / full, 1.0f, 0.01f);
    click (strip().getUndoButton());
    pumpMessages (50);
    EXPECT_NEAR (renderLevel() / full, 0.5f, 0.01f);
    click (strip().getUndoButton());
    pumpMessages (50);
    EXPECT_NEAR (renderLevel() / full, 0.25f, 0.01f);
    click (strip().getUndoButton());
    pumpMessages (50);
    EXPECT_NEAR (renderLevel() / full, 1.0f, 0.01f);
}

TEST_F (ToolbarWindow, TheLoadButtonOpensAPresetAndRefusesADamagedOne)
{
    const auto user = presets().getPresetFolder();
    const auto good = savePreset (user.getChildFile ("Quiet.xml"), 0.25);
    const auto damaged = user.getChildFile ("Broken.xml");
    ASSERT_TRUE (damaged.replaceWithText ("<preset type=\"Pallvenor\"><unfinished"));
    setLevel (1.0);
    history().clearUndoHistory();
    const float full = renderLevel();

    fileAnswer = damaged;
    click (bar().getLoadButton());
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].title, "open preset");
    EXPECT_EQ (requests[0].initialLocation, user);
    EXPECT_FALSE (requests[0].saving);
    // The refused file produces one report, leaves the sound alone and adds nothing to the
    // history, not even an empty step.
    EXPECT_EQ (reports.size(), 1);
    EXPECT_NEAR (renderLevel() / full, 1.0f, 0.01f);
    EXPECT_FALSE (history().canUndo());

    fileAnswer = good;
    click (bar().getLoadButton());
    EXPECT_NEAR (renderLevel() / full, 0.25f, 0.01f);
    EXPECT_EQ (history().getUndoDescription(), "change preset");
    ASSERT_TRUE (history().undo());
    EXPECT_NEAR (renderLevel() / full, 1.0f, 0.01f);

    // a closed chooser changes nothing
    fileAnswer = juce::File();
    click (bar().getLoadButton());
    EXPECT_NEAR (renderLevel() / full, 1.0f, 0.01f);
}

TEST_F (ToolbarWindow, SavingWritesTheCurrentStateAndAFailedWriteKeepsTheOldFile)
{
    const auto target = presets().getPresetFolder().getChildFile ("Mine.xml");
    setLevel (0.3);
    // The answer has no extension, yet the file expected below is Mine.xml: the save adds it.
    fileAnswer = presets().getPresetFolder().getChildFile ("Mine");
    ASSERT_TRUE (bar().getSaveButton().isVisible());
    click (bar().getSaveButton());
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_TRUE (requests[0].saving);
    ASSERT_TRUE (target.existsAsFile());
    EXPECT_TRUE (reports.isEmpty());
    EXPECT_EQ (bar().getNameButton().getButtonText(), "Mine");

    // the file holds the state: loading it back brings the level back
    setLevel (1.0);
    const float full = renderLevel();
    // Loading through the history is the same path the bar's loads take; the level was moved to
    // 1.0 first so that the return to 0.3 can be heard.
    ASSERT_TRUE (presets().loadPresetFile (target, &history()));
    EXPECT_NEAR (renderLevel() / full, 0.3f, 0.01f);

    // a write cut short by a file size limit fails even for a privileged user
    const auto before = target.loadFileAsString();
    // The state now differs from the saved 0.3, so a write that did get through would change the
    // file's text.
    setLevel (0.9);
    struct rlimit old {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. When it is
    // ignored, the write returns an error that the save can report.
    auto oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    struct rlimit limited = old;
    // Only the soft limit is lowered, because an unprivileged process can raise that again up to
    // the hard limit. The test relies on a preset being longer than 256 bytes.
    limited.rlim_cur = 256;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);
    fileAnswer = target;
    click (bar().getSaveButton());
    // The limit goes back before the signal handler does; in the other order a long write in
    // between could kill the process. Both are restored before any check can leave the test.
    setrlimit (RLIMIT_FSIZE, &old);
    std::signal (SIGXFSZ, oldHandler);

    ASSERT_EQ (reports.size(), 1);
    EXPECT_TRUE (reports[0].startsWith ("save preset")) << reports[0];
    EXPECT_EQ (target.loadFileAsString(), before);
    // Only Mine.xml is left, so the failed save leaves no partial or temporary file beside it.
    EXPECT_EQ (presets().getPresetFolder().getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST_F (ToolbarWindow, SnapshotsAreTakenLoadedAsOneUndoStepAndCleared)
{
    history().clearUndoHistory();
    const float full = renderLevel();

    // Snapshot 0 holds 0.2, snapshot 1 holds 0.4 and snapshot 2 holds 0.6; their buttons read 1, 2
    // and 3.
    for (double level : { 0.2, 0.4, 0.6 })
    {
        setLevel (level);
        click (bar().getSnapshotButton());
    }

    ASSERT_TRUE (pumpUntil ([&] { return bar().getSnapshotStrip().getButtons().size() == 3; }));
    EXPECT_FALSE (history().canUndo()) << "taking a snapshot records nothing";

    // newest on the left: 3 2 1; every change of the list makes new buttons
    auto buttons = bar().getSnapshotStrip().getButtons();
    EXPECT_EQ (buttons[2]->getButtonText(), "3");
    EXPECT_LT (buttons[2]->getX(), buttons[1]->getX());
    EXPECT_LT (buttons[1]->getX(), buttons[0]->getX());
    EXPECT_TRUE (bar().getSnapshotStrip().isShowing());
    EXPECT_EQ (buttons[0]->getComponentID(), "SnapShotLoadButton");
    EXPECT_EQ (buttons[0]->getTooltip(), presets().getSnapshot (0)->getStringAttribute ("time"));

    setLevel (1.0);
    history().clearUndoHistory();
    pumpMessages (50);
    // Fetched again after pumping, since pointers from before a rebuild of the strip would refer
    // to deleted buttons.
    buttons = bar().getSnapshotStrip().getButtons();
    click (*buttons[0]);
    EXPECT_NEAR (level(), 0.2, 1e-6);
    EXPECT_NEAR (renderLevel() / full, 0.2f, 0.01f);
    EXPECT_EQ (history().getUndoDescription(), "load snapshot");
    click (strip().getUndoButton());
    EXPECT_NEAR (level(), 1.0, 1e-6);
    EXPECT_FALSE (history().canUndo()) << "the load was one step";
    click (strip().getRedoButton());
    EXPECT_NEAR (level(), 0.2, 1e-6);

    // the menu lists the newest first, then "clear"
    menuAnswer = 2;
    // Answer 2 picks the middle one of three snapshots, whichever end the counting starts from, so
    // the level becomes 0.4.
    click (bar().getSnapshotButton(), juce::ModifierKeys::rightButtonModifier);
    ASSERT_EQ (menus.size(), 1u);
    const auto texts = itemTexts (menus[0]);
    ASSERT_EQ (texts.size(), 5);
    EXPECT_EQ (texts[0], "3. " + presets().getSnapshot (2)->getStringAttribute ("time"));
    EXPECT_EQ (texts[2], "1. " + presets().getSnapshot (0)->getStringAttribute ("time"));
    EXPECT_EQ (texts[3], "---");
    EXPECT_EQ (texts[4], "clear");
    EXPECT_NEAR (level(), 0.4, 1e-6);

    // Alt deletes: no undo entry
    const auto undoName = history().getUndoDescription();
    // The description and the number of actions are kept so that the deletions below can be shown
    // to leave the history exactly as it was.
    const int steps = history().getNumActionsInCurrentTransaction();
    pumpMessages (50);
    buttons = bar().getSnapshotStrip().getButtons();
    ASSERT_EQ (buttons.size(), 3);
    // The newest snapshot goes; with Alt held the click deletes it instead of loading it.
    click (*buttons[2], juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::altModifier);
    ASSERT_TRUE (pumpUntil ([&] { return bar().getSnapshotStrip().getButtons().size() == 2; }));
    EXPECT_EQ (presets().getNumSnapshots(), 2);

    menuAnswer = 10000;
    // The answer 10000 belongs to the clear item, while the small numbers belong to the snapshots.
    click (bar().getSnapshotButton(), juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (pumpUntil ([&] { return bar().getSnapshotStrip().getButtons().isEmpty(); }));
    EXPECT_EQ (presets().getNumSnapshots(), 0);
    EXPECT_EQ (history().getUndoDescription(), undoName);
    EXPECT_EQ (history().getNumActionsInCurrentTransaction(), steps);
}

TEST_F (ToolbarWindow, TheUndoStripNamesTheNextStepsAndClearsOnlyOnYes)
{
    history().clearUndoHistory();
    pumpMessages (50);
    // With nothing to undo the description is empty, so only the prefix remains.
    EXPECT_EQ (strip().getUndoButton().getTooltip(), "undo: ");
    EXPECT_FALSE (strip().getUndoButton().isEnabled());

    // a drag on the wet control is a step named after its parameter
    auto* wetControl = dynamic_cast<ParameterSlider*> (toolbar->getWetControl());
    ASSERT_NE (wetControl, nullptr);
    const auto at = centreOf (*wetControl);
    mouse->send (at, {});
    mouse->send (at, juce::ModifierKeys::leftButtonModifier);
    // Dragging 20 pixels down lowers the value from its full 1.0. The control opens the undo step
    // itself and names it after its title.
    mouse->send (at.translated (0.0f, 20.0f), juce::ModifierKeys::leftButtonModifier);
    mouse->send (at.translated (0.0f, 20.0f), {});
    pumpMessages (50);
    EXPECT_LT (wet().getValue(), 1.0);
    ASSERT_TRUE (pumpUntil ([&] { return strip().getUndoButton().getTooltip() == "undo: " + wetControl->getTitleText(); }))
        << strip().getUndoButton().getTooltip();

    // Starting a named transaction keeps the next change apart from the drag; otherwise both could
    // end up in one step.
    history().beginNewTransaction (graphundo::moveBand);
    wet().setValue (0.5, &history());
    ASSERT_TRUE (pumpUntil ([&] { return strip().getUndoButton().getTooltip() == "undo: move band"; }));

    click (strip().getUndoButton());
    ASSERT_TRUE (pumpUntil ([&] { return strip().getRedoButton().getTooltip() == "redo: move band"; }));
    EXPECT_EQ (strip().getUndoButton().getTooltip(), "undo: " + wetControl->getTitleText());

    // Answering no must leave both directions of the history in place, which is why an undo was
    // done first: there is now one step each way.
    confirmAnswer = false;
    click (strip().getClearButton());
    ASSERT_EQ (questions.size(), 1);
    EXPECT_EQ (questions[0], "clear history");
    EXPECT_TRUE (history().canUndo());
    EXPECT_TRUE (history().canRedo());

    confirmAnswer = true;
    click (strip().getClearButton());
    ASSERT_EQ (questions.size(), 2);
    EXPECT_FALSE (history().canUndo());
    EXPECT_FALSE (history().canRedo());
    // The history is empty at once, while the buttons turn grey only after they have heard of it.
    ASSERT_TRUE (pumpUntil ([&] { return ! strip().getUndoButton().isEnabled() && ! strip().getRedoButton().isEnabled(); }));
}

TEST_F (ToolbarWindow, TheToolbarFoldsIntoTwoRowsBelowItsWidthAndBack)
{
    struct Row
    {
        int width, height;
    };

    // One-row and two-row widths alternate, so every resize after the first folds or unfolds the
    // toolbar. 383 and 384 are the two sides of the fold.
    for (const auto& row : { Row { 900, 28 }, Row { 383, 57 }, Row { 384, 28 }, Row { 300, 57 }, Row { 1000, 28 } })
    {
        window->setSize (row.width, 700);
        pumpMessages (20);
        const int w = row.width;
        EXPECT_EQ (toolbar->getBounds(), juce::Rectangle<int> (0, 0, w, row.height)) << w;

        const int a = row.height == 28 ? 28 : 28;
        auto* preset = toolbar->getPresetBar();

        if (row.height == 28)
        {
            EXPECT_EQ (toolbar->getPowerToggle()->getBounds(), juce::Rectangle<int> (0, 0, a, a)) << w;
            EXPECT_EQ (toolbar->getGear().getBounds(), juce::Rectangle<int> (a, 0, a, a)) << w;
            EXPECT_EQ (toolbar->getDryControl()->getBounds(), juce::Rectangle<int> (2 * a, 0, a, a)) << w;
            EXPECT_EQ (toolbar->getWetControl()->getBounds(), juce::Rectangle<int> (3 * a, 0, a, a)) << w;
            // The fixed controls take eight slots of 28, four on the left and four on the right,
            // and the preset bar gets the rest: 676 at a width of 900 and 160 at 384.
            EXPECT_EQ (preset->getBounds(), juce::Rectangle<int> (4 * a, 0, w - 8 * a, a)) << w;
            EXPECT_EQ (strip().getBounds(), juce::Rectangle<int> (w - 4 * a, 0, 2 * a, a)) << w;
            EXPECT_EQ (toolbar->getHelpToggle()->getBounds(), juce::Rectangle<int> (w - 2 * a, 0, a, a)) << w;
        }
        else
        {
            // The same eight slots are centred as a block of 224. At 383 the division gives 79 and
            // drops half a pixel, so the right margin is one wider, 80; at 300 it gives 38.
            const int x = (w - 8 * a) / 2;
            EXPECT_EQ (toolbar->getPowerToggle()->getBounds(), juce::Rectangle<int> (x, 0, a, a)) << w;
            EXPECT_EQ (toolbar->getGear().getBounds(), juce::Rectangle<int> (x + a, 0, a, a)) << w;
            EXPECT_EQ (toolbar->getWetControl()->getBounds(), juce::Rectangle<int> (x + 3 * a, 0, a, a)) << w;
            EXPECT_EQ (strip().getBounds(), juce::Rectangle<int> (x + 4 * a, 0, 2 * a, a)) << w;
            EXPECT_EQ (toolbar->getHelpToggle()->getBounds(), juce::Rectangle<int> (x + 6 * a, 0, a, a)) << w;
            // The second row belongs to the preset bar alone, over the full width and 29 high.
            EXPECT_EQ (preset->getBounds(), juce::Rectangle<int> (0, a, w, row.height - a)) << w;
        }

        // the window lays its editor out below the toolbar
        EXPECT_EQ (window->getProductEditor()->getY(), row.height) << w;
    }
}

TEST_F (ToolbarWindow, TheGearOpensAFreshSettingsPageAndClosesIt)
{
    auto* provider = LayoutSlotProvider::findLayoutSlotProvider (toolbar);
    ASSERT_NE (provider, nullptr);

    click (toolbar->getGear());
    auto* first = toolbar->getSettingsPanel();
    ASSERT_NE (first, nullptr);
    // The safe pointer turns null when the page is deleted, so it proves that closing destroys the
    // page and does not merely hide it.
    juce::Component::SafePointer<juce::Component> firstPage (first);
    EXPECT_EQ (first->getComponentID(), "AdvancedSettings");
    EXPECT_EQ (provider->getModalComponent(), first);
    EXPECT_TRUE (first->isShowing());
    EXPECT_TRUE (toolbar->getGear().getToggleState());
    EXPECT_FALSE (first->isOpaque());
    // The page is compared in window coordinates and has to stay at least 10 pixels inside the
    // product editor on each side.
    const auto area = window->getLocalArea (first, first->getLocalBounds());
    EXPECT_TRUE (window->getProductEditor()->getBounds().reduced (10).contains (area)) << area.toString();
    EXPECT_FALSE (first->getChildren().isEmpty());

    click (toolbar->getGear());
    EXPECT_EQ (firstPage.getComponent(), nullptr);
    EXPECT_EQ (toolbar->getSettingsPanel(), nullptr);
    EXPECT_FALSE (toolbar->getGear().getToggleState());

    // the third click builds a new page
    click (toolbar->getGear());
    ASSERT_NE (toolbar->getSettingsPanel(), nullptr);
    EXPECT_TRUE (toolbar->getSettingsPanel()->isShowing());
    EXPECT_TRUE (toolbar->getGear().getToggleState());

    // a panel another control opened in its place is not closed by the gear: it opens its page again
    auto* foreign = new juce::Label ("foreign", "foreign");
    foreign->setSize (100, 30);
    juce::Component::SafePointer<juce::Component> foreignPanel (foreign);
    // The fixture is passed as the owner key, so this panel is not the gear's own. The label is
    // handed over with it: nothing here deletes it, and the null safe pointer below shows that
    // replacing it did.
    provider->showModalInSlot ("product", static_cast<const void*> (this), foreign, {});
    ASSERT_EQ (provider->getModalComponent(), foreign);
    // A single click is enough, although the gear's own page was open when the foreign panel took
    // its place.
    click (toolbar->getGear());
    EXPECT_NE (toolbar->getSettingsPanel(), nullptr);
    EXPECT_TRUE (toolbar->getGear().getToggleState());
    EXPECT_EQ (provider->getModalComponent(), toolbar->getSettingsPanel());
    EXPECT_EQ (foreignPanel.getComponent(), nullptr) << "the slot shows one panel at a time";

    // closed some other way (Escape), the gear follows at the next click
    provider->closeModal();
    // The page was closed without the gear being clicked, so this click must open a page, not
    // spend itself on switching off a stale toggle.
    click (toolbar->getGear());
    EXPECT_NE (toolbar->getSettingsPanel(), nullptr);
    EXPECT_TRUE (toolbar->getGear().getToggleState());
}
} // namespace
} // namespace pallvenor
