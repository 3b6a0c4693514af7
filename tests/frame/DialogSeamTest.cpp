/*
 * Opens real JUCE windows through DialogSeam and MenuSeam and checks that the calls return first
 * and deliver their answer once, from the message loop. A test starts a request, pumps messages
 * until the expected window is up, presses a button found by its caption or dismisses the menu,
 * and pumps again until the callback has counted itself. The fixture clears the handlers
 * beforehand, so that the real windows appear, and closes what is left open afterwards. Without a
 * display the tests are skipped.
 */
#include "common/TestSupport.h"

#include "services/DialogSeam.h"
#include "services/MenuSeam.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace pallvenor;

// The real dialogs and menus, without any handler installed: every call returns at once and the
// answer comes later from the message loop, where these tests press the dialogs' own buttons.
namespace
{
/** JUCE loads the X libraries at run time and unloads them at exit, after which what they still
    hold looks leaked to the leak checker. Kept loaded, it stays reachable. */
void keepXLibrariesLoaded()
{
    // RTLD_NODELETE keeps a library mapped even after JUCE closes its own handle. The result is
    // ignored, so a library that is not installed is simply passed over.
    for (auto* name : { "libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1", "libXrender.so.1", "libXrandr.so.2" })
        dlopen (name, RTLD_NOW | RTLD_NODELETE);
}

// Index 0 is the topmost modal component. Null means that nothing is modal or that the top one has
// another type, which lets a wait tell a warning from the chooser under it.
template <typename ComponentType>
ComponentType* topModal()
{
    auto* manager = juce::ModalComponentManager::getInstance();
    return manager->getNumModalComponents() > 0 ? dynamic_cast<ComponentType*> (manager->getModalComponent (0)) : nullptr;
}

// Searches depth first, testing a child before its own children, and never tests the parent
// itself. Without a filter the first child of the type wins.
template <typename ComponentType>
ComponentType* findChild (juce::Component& parent, const std::function<bool (ComponentType&)>& matches = {})
{
    for (auto* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<ComponentType*> (child); typed != nullptr && (matches == nullptr || matches (*typed)))
            return typed;

        if (auto* found = findChild<ComponentType> (*child, matches))
            return found;
    }

    return nullptr;
}

juce::Button* findButton (juce::Component& parent, const juce::String& text)
{
    return findChild<juce::Button> (parent, [&] (juce::Button& b) { return b.getButtonText() == text; });
}

class DialogSeamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping ends SetUp and the test body is not run, but TearDown still is, so it has to
        // ask for the display again.
        if (! test::hasDisplay())
            GTEST_SKIP() << "no display: these tests open real dialogs and menus (make test runs them under Xvfb)";

        keepXLibrariesLoaded();
        // The handlers are static and outlive a test; one left installed would answer in place of
        // the real windows.
        DialogSeam::setHandler ({});
        MenuSeam::setHandler ({});
    }

    void TearDown() override
    {
        if (! test::hasDisplay())
            return;

        juce::PopupMenu::dismissAllActiveMenus();

        // Ending the modal state takes the window off the list at once, so the loop comes to an
        // end. The modal callbacks follow from the message loop, which is why messages are pumped
        // afterwards.
        while (auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0))
            modal->exitModalState (0);

        test::pumpMessages (200);
    }
};
} // namespace

TEST_F (DialogSeamTest, ConfirmationAnswersFromItsButtonsLater)
{
    struct Case { const char* button; bool expected; };

    for (const auto& c : { Case { "OK", true }, Case { "Cancel", false } })
    {
        SCOPED_TRACE (c.button);
        int calls = 0;
        // Starts as the opposite of the expected answer, so a callback that passes on nothing
        // useful cannot match by luck.
        bool answer = ! c.expected;
        DialogSeam::confirm ("save preset", "replace it?", [&] (bool confirmed) { ++calls; answer = confirmed; });
        EXPECT_EQ (calls, 0);

        juce::AlertWindow* alert = nullptr;
        ASSERT_TRUE (test::pumpUntil ([&] { return (alert = topModal<juce::AlertWindow>()) != nullptr; }));
        EXPECT_EQ (alert->getName(), "save preset");

        auto* button = findButton (*alert, c.button);
        ASSERT_NE (button, nullptr);
        // The click is posted as a message, so nothing has happened yet when this returns.
        button->triggerClick();
        // The callback holds references to locals of this round, so it must have run before the
        // round ends.
        ASSERT_TRUE (test::pumpUntil ([&] { return calls == 1; }));
        EXPECT_EQ (answer, c.expected);
    }
}

TEST_F (DialogSeamTest, MessageIsShownWithoutWaiting)
{
    DialogSeam::inform ("save preset", "could not be written");

    juce::AlertWindow* alert = nullptr;
    ASSERT_TRUE (test::pumpUntil ([&] { return (alert = topModal<juce::AlertWindow>()) != nullptr; }));
    EXPECT_EQ (alert->getName(), "save preset");
    // The alert is left open here; TearDown closes it.
    EXPECT_NE (findButton (*alert, "OK"), nullptr);
}

TEST_F (DialogSeamTest, SaveChooserAsksBeforeReplacingAFileAndCancelGivesNoFile)
{
    struct Scratch
    {
        // createTempFile only picks an unused name; the folder is made below. The destructor also
        // removes it when a failed ASSERT leaves the test early.
        juce::File folder = juce::File::createTempFile ("chooser");
        ~Scratch() { folder.deleteRecursively(); }
    } scratch;
    ASSERT_TRUE (scratch.folder.createDirectory());
    const auto taken = scratch.folder.getChildFile ("taken.xml");
    ASSERT_TRUE (taken.replaceWithText ("<preset/>"));

    DialogSeam::FileRequest request;
    request.title = "save preset";
    request.initialLocation = scratch.folder;
    request.patterns = "*.xml";
    request.saving = true;
    request.warnAboutOverwriting = true;

    struct Step { const char* answerToWarning; const char* thenPress; bool fileExpected; };

    // In the first round the warning is cancelled and then the chooser, which gives an empty File.
    // In the second "Overwrite" is enough and the chosen file is taken.xml.
    for (const auto& step : { Step { "Cancel", "Cancel", false }, Step { "Overwrite", nullptr, true } })
    {
        SCOPED_TRACE (step.answerToWarning);
        int calls = 0;
        // A path that neither round expects, so an untouched value shows up as a failure.
        juce::File chosen ("/never");
        DialogSeam::chooseFile (request, [&] (const juce::File& f) { ++calls; chosen = f; });
        EXPECT_EQ (calls, 0);

        juce::FileChooserDialogBox* box = nullptr;
        ASSERT_TRUE (test::pumpUntil ([&] { return (box = topModal<juce::FileChooserDialogBox>()) != nullptr; }));
        EXPECT_EQ (box->getName(), "save preset");

        auto* browser = findChild<juce::FileBrowserComponent> (*box);
        ASSERT_NE (browser, nullptr);
        browser->setFileName ("taken.xml");
        // The caption of the accepting button depends on the browser's mode, so the browser is
        // asked for it.
        auto* save = findButton (*box, browser->getActionVerb());
        ASSERT_NE (save, nullptr);
        save->triggerClick();

        // the file exists: a warning comes first, over the chooser
        juce::AlertWindow* warning = nullptr;
        ASSERT_TRUE (test::pumpUntil ([&] { return (warning = topModal<juce::AlertWindow>()) != nullptr; }));
        EXPECT_EQ (warning->getName(), "File already exists");
        EXPECT_EQ (calls, 0);
        auto* answer = findButton (*warning, step.answerToWarning);
        ASSERT_NE (answer, nullptr);
        answer->triggerClick();

        if (step.thenPress != nullptr)
        {
            // back in the chooser, which is then cancelled
            ASSERT_TRUE (test::pumpUntil ([&] { return topModal<juce::FileChooserDialogBox>() == box; }));
            // Refusing to overwrite is not an answer to the request, so the callback still has to
            // wait.
            EXPECT_EQ (calls, 0);
            auto* cancel = findButton (*box, step.thenPress);
            ASSERT_NE (cancel, nullptr);
            cancel->triggerClick();
        }

        ASSERT_TRUE (test::pumpUntil ([&] { return calls == 1; }));
        EXPECT_EQ (chosen, step.fileExpected ? taken : juce::File());
        EXPECT_EQ (taken.loadFileAsString(), "<preset/>"); // choosing writes nothing
    }
}

TEST_F (DialogSeamTest, MenuOpensWithoutWaitingAndADismissAnswersZero)
{
    juce::PopupMenu menu;
    menu.addItem (1, "one");
    menu.addItem (2, "two");

    // The menu is noticed as one more desktop window, so the count is taken before it opens.
    const int windowsBefore = juce::Desktop::getInstance().getNumComponents();
    // The result starts at -1 because 0 is the answer expected for a dismissed menu.
    int calls = 0, result = -1;
    MenuSeam::show (menu, juce::PopupMenu::Options(), [&] (int id) { ++calls; result = id; });
    EXPECT_EQ (calls, 0);

    ASSERT_TRUE (test::pumpUntil ([&] { return juce::Desktop::getInstance().getNumComponents() > windowsBefore; }));
    // True means that a menu was really open, so the new window counted above was not some other
    // one.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    ASSERT_TRUE (test::pumpUntil ([&] { return calls == 1; }));
    EXPECT_EQ (result, 0);
}
