/*
 * Drives a PresetList from outside and checks what it does to files, menus, undo history and the
 * object whose state the presets hold. PresetOwner plays that object: it writes its state into new
 * presets and takes the state back when a preset is applied. The PresetsTest fixture ties one
 * owner to one list in temporary data folders and replaces dialogs and menus by handlers, which
 * normally answer during the call itself. Control therefore runs from a list call into a handler,
 * through the result callback and back into the owner. The fixture members reports, questions and
 * requests record what the list asked or said on the way. Folders have to be cleared before a list
 * is built, and handlers go before the list does.
 */
#include "common/HostileXml.h"
#include "common/TestSupport.h"

#include "object/PresetList.h"
#include "object/DataFolders.h"
#include "object/VEXOHistory.h"
#include "services/DialogSeam.h"
#include "services/MenuSeam.h"

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <sys/resource.h>

using namespace pallvenor;

namespace
{
/** An owner with a number, a text and a rebuilt list of children. */
class PresetOwner : public XmlAble,
                    public PresetSource,
                    public PresetListListener
{
public:
    PALLVENOR_XMLABLE_TYPE ("PresetOwner")

    double gain = 0.0;
    juce::String label { "plain" };
    juce::Array<double> bands;
    // Counts the calls of readXmlContent, so a test can prove that nothing was applied at all,
    // even where the values would have come out equal.
    int reads = 0;

    // A value copy of the owner's three members, used to compare before and after without going
    // through XML.
    struct State
    {
        double gain;
        juce::String label;
        juce::Array<double> bands;
        // The doubles are compared exactly, with no tolerance, so a digit lost on the way through
        // a file makes the comparison fail.
        bool operator== (const State& o) const { return gain == o.gain && label == o.label && bands == o.bands; }
    };

    State getState() const { return { gain, label, bands }; }
    // Sets the members directly: reads does not move and the list hears nothing. A test that wants
    // the list to notice has to call changeListenerCallback afterwards.
    void setState (const State& s) { gain = s.gain; label = s.label; bands = s.bands; }

    void writeXmlContent (juce::XmlElement& element, int) const override
    {
        element.setAttribute ("gain", gain);
        element.setAttribute ("label", label);

        // Each band becomes its own child element in array order, and the order counts when two
        // states are compared.
        for (auto band : bands)
            element.createNewChildElement ("band")->setAttribute ("freq", band);
    }

    void readXmlContent (const juce::XmlElement& element, int, juce::UndoManager*) override
    {
        ++reads;
        // A missing attribute leaves the present value standing because that value is passed as
        // the default. The bands are treated differently: they are replaced as a whole.
        gain = element.getDoubleAttribute ("gain", gain);
        label = element.getStringAttribute ("label", label);
        // Without clearing, applying a preset twice would append its bands a second time. A preset
        // without band children, such as the ones presetText makes, leaves the array empty.
        bands.clear();

        for (auto* band = element.getFirstChildElement(); band != nullptr; band = band->getNextElement())
            if (band->getTagName() == "band")
                bands.add (band->getDoubleAttribute ("freq"));
    }

    // Uses the same writer as the owner's own XML, since a Preset is itself an element to write
    // into. The object is created with new and handed out as a raw pointer, so the caller has to
    // take it over.
    Preset* createPreset (PresetListBase*, int mode) override
    {
        auto* preset = new Preset ("Owner", 2.2);
        writeXmlContent (*preset, mode);
        return preset;
    }
};

// values the XML number form (fifteen digits) carries exactly
const PresetOwner::State stateA { 0.3, "bright & <airy> \"x\"", { 31.25, 333.333333333333, 19999.999 } };
// Differs from stateA in all three members and has one band instead of three, so a restore that
// misses a member or leaves old bands behind is seen.
const PresetOwner::State stateB { -12.5, "dark", { 80.0 } };

// Creates the folders on the way, so tests can name nested paths such as "Sub/zeta.xml" directly.
// The assertion ends just this helper when it fails: the failure is recorded and the calling test
// carries on.
void writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (text));
}

// Builds a one-element preset file whose label is "from file" and which has no bands. Texts are
// pasted in unescaped, so arguments must not contain quotes, ampersands or angle brackets. The
// last two parameters move the type elsewhere: tag "Owner" names it by the element, typeAttribute
// "typename" by another attribute.
juce::String presetText (const juce::String& type, const juce::String& presetName, double gain = 1.0,
                         const juce::String& tag = "preset", const juce::String& typeAttribute = "type")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + tag + " " + typeAttribute + "=\"" + type
         + "\" version=\"2.2\" presetName=\"" + presetName + "\" gain=\"" + juce::String (gain)
         + "\" label=\"from file\"/>\n";
}

/** Texts and ids of the menu's items, recursively, in order. */
juce::StringArray itemTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;

    // The second argument makes the iterator descend into sub-menus. Entries that open a sub-menu
    // are left out, so a result looks like "9:init" for an item with id 9.
    for (juce::PopupMenu::MenuItemIterator i (menu, true); i.next();)
        if (i.getItem().subMenu == nullptr)
            texts.add (juce::String (i.getItem().itemID) + ":" + i.getItem().text);

    return texts;
}

// Returns the id of the first item with that text at any depth, or 0 when there is none. A menu
// result of 0 also means dismissed, so a test that relies on the item being there has to check for
// an id above 0.
int findItemId (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator i (menu, true); i.next();)
        if (i.getItem().subMenu == nullptr && i.getItem().text == text)
            return i.getItem().itemID;

    return 0;
}

// Fixture with one owner that is both source and listener of one list. Its handlers answer at once
// from confirmAnswer and chooserAnswer, so a test sets these before the call that asks.
class PresetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before the list is built, because the constructor already looks for init.xml
        // in the factory folder and would pick up a file left by an earlier test.
        test::TemporaryDataFolders::clear();
        list = std::make_unique<PresetList<Preset>> ("Owner", "Owner/presets");
        // The two roles are separate: as source the owner supplies the presets to save and
        // snapshot, as listener it is told about a chosen preset.
        list->setPresetSource (&owner);
        list->addListener (&owner);

        DialogSeam::Handler handler;
        handler.inform = [this] (const juce::String& title, const juce::String& message)
        {
            // Title and message are joined as "title: message", so a test can check the start for
            // the title and search the rest for the reason.
            reports.add (title + ": " + message);
        };
        handler.confirm = [this] (const juce::String&, const juce::String& message, DialogSeam::ConfirmCallback cb)
        {
            questions.add (message);
            // Calls back before returning, so the whole question is settled inside the list's
            // call. The answer is no unless a test changes confirmAnswer.
            cb (confirmAnswer);
        };
        handler.chooseFile = [this] (const DialogSeam::FileRequest& request, DialogSeam::FileCallback cb)
        {
            requests.push_back (request);
            // The answer starts as an empty juce::File, which stands for a cancelled chooser.
            cb (chooserAnswer);
        };
        DialogSeam::setHandler (handler);
    }

    void TearDown() override
    {
        // The handlers refer to this fixture, and those set inside a test may refer to its locals,
        // so both are taken out before anything else is torn down.
        MenuSeam::setHandler ({});
        DialogSeam::setHandler ({});
        // Destroyed while the owner, which is registered as a listener, still exists.
        list.reset();
        // Lets messages that the test has queued run now, after the list is gone, instead of
        // during the next test.
        test::pumpMessages (20);
    }

    /** Shows the preset menu and picks the item with that text (0: dismiss). */
    std::unique_ptr<Preset> choose (const juce::String& text, juce::UndoManager* undoManager, int* pickedId = nullptr)
    {
        std::unique_ptr<Preset> received;
        bool called = false;

        // Capturing the locals by reference works because the handler calls cb in place, so the
        // answer has arrived by the time showPresetMenu returns. The check of called after it
        // depends on the same thing.
        MenuSeam::setHandler ([&] (const juce::PopupMenu& menu, MenuSeam::ResultCallback cb)
        {
            const int id = text.isEmpty() ? 0 : findItemId (menu, text);
            if (pickedId != nullptr)
                *pickedId = id;
            cb (id);
        });

        list->showPresetMenu (undoManager, [&] (std::unique_ptr<Preset> p) { called = true; received = std::move (p); });
        EXPECT_TRUE (called);
        return received;
    }

    // The name is taken as it stands and no extension is added. Passing "bright" to a save is thus
    // a way to test that the list itself adds ".xml".
    juce::File userFile (const juce::String& name) const { return list->getPresetFolder().getChildFile (name); }
    juce::File factoryFile (const juce::String& name) const { return list->getFactoryFolder().getChildFile (name); }

    // Declared before the list so that it is destroyed after it, as the list holds pointers to it.
    PresetOwner owner;
    std::unique_ptr<PresetList<Preset>> list;
    VEXOHistory history;
    juce::StringArray reports, questions;
    std::vector<DialogSeam::FileRequest> requests;
    bool confirmAnswer = false;
    juce::File chooserAnswer;
};
} // namespace

//==============================================================================
TEST_F (PresetsTest, FoldersLieBelowTheMakerFolders)
{
    EXPECT_EQ (list->getPresetFolder(), DataFolders::getUserDataFolder().getChildFile ("Owner/presets"));
    EXPECT_EQ (list->getFactoryFolder(), DataFolders::getCommonDataFolder().getChildFile ("Owner/presets"));
    // Confirms that the list works inside the temporary root, so the files these tests write and
    // delete are not the user's own presets.
    EXPECT_TRUE (list->getPresetFolder().isAChildOf (test::TemporaryDataFolders::userRoot()));
}

TEST_F (PresetsTest, NewListAsksForAPresetAndTakesTheFactoryInitFile)
{
    EXPECT_EQ (list->getCurrentPresetName(), "(select Owner preset)");
    EXPECT_EQ (list->getCurrentFile(), juce::File());
    EXPECT_EQ (list->getCurrentPreset(), nullptr);

    writeText (factoryFile ("init.xml"), presetText ("Owner", "init", 3.0));
    // The factory file must exist by now, as it is looked up during construction. A list with a
    // name merely takes it as the current file: no preset is loaded and the name still shows the
    // prompt.
    PresetList<Preset> other ("Owner", "Owner/presets");
    EXPECT_EQ (other.getCurrentFile(), factoryFile ("init.xml"));
    EXPECT_EQ (other.getCurrentPreset(), nullptr);
    EXPECT_EQ (other.getCurrentPresetName(), "(select Owner preset)");

    // a list made without name and folder loads init.xml of its factory folder at once
    writeText (DataFolders::getCommonDataFolder().getChildFile ("init.xml"), presetText ("", "start"));
    // The file's type is empty, matching a list that was built without a name. Unlike the named
    // list above, this one has a current preset straight after construction.
    PresetList<Preset> unnamed;
    ASSERT_NE (unnamed.getCurrentPreset(), nullptr);
    EXPECT_EQ (unnamed.getCurrentPresetName(), "start");
}

//==============================================================================
TEST_F (PresetsTest, SavedPresetReappliedThroughTheMenuRestoresTheStateExactlyAsOneUndoStep)
{
    owner.setState (stateA);
    // The path has no extension, and the checks below expect "bright.xml" both on disk and as the
    // current file, while the preset name stays "bright".
    auto* saved = list->saveToFile (userFile ("bright"));
    ASSERT_NE (saved, nullptr);

    const auto file = userFile ("bright.xml");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (list->getCurrentFile(), file);
    EXPECT_EQ (list->getCurrentPresetName(), "bright");

    auto written = juce::parseXML (file);
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (written->getTagName(), "preset");
    EXPECT_EQ (written->getStringAttribute ("type"), "Owner");
    EXPECT_EQ (written->getStringAttribute ("presetName"), "bright");
    EXPECT_DOUBLE_EQ (written->getDoubleAttribute ("version"), 2.2);
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE (list->isCurrentPresetUnchanged());

    owner.setState (stateB);
    // setState tells the list nothing, so this call stands in for a change message. It makes the
    // list compare again instead of repeating the answer given just above.
    list->changeListenerCallback (nullptr);
    EXPECT_FALSE (list->isCurrentPresetUnchanged());

    // Starts from an empty history, so the action count and the undo below concern the menu choice
    // alone.
    history.clearHistory();
    auto applied = choose ("bright", &history);
    ASSERT_NE (applied, nullptr);
    EXPECT_TRUE (owner.getState() == stateA);
    EXPECT_EQ (history.getUndoDescription(), "change preset");
    // Applying the preset takes two actions, but they share one transaction, so the single undo()
    // that follows has to bring back owner and list together.
    EXPECT_EQ (history.getNumActionsInCurrentTransaction(), 2);
    EXPECT_TRUE (list->isCurrentPresetUnchanged());

    ASSERT_TRUE (history.undo());
    EXPECT_TRUE (owner.getState() == stateB);
    ASSERT_NE (list->getCurrentPreset(), nullptr);
    EXPECT_EQ (list->getCurrentPresetName(), "bright"); // the saved preset was current before

    ASSERT_TRUE (history.redo());
    EXPECT_TRUE (owner.getState() == stateA);
    EXPECT_TRUE (reports.isEmpty());
}

TEST_F (PresetsTest, MenuWithoutUndoManagerHandsThePresetOverUnapplied)
{
    writeText (userFile ("a.xml"), presetText ("Owner", "alpha", 7.0));
    owner.setState (stateB);

    // With no undo manager the list just reads the chosen file and passes it to the callback. The
    // owner keeps stateB and the list has no current preset; applying it is left to the caller.
    auto preset = choose ("alpha", nullptr);
    ASSERT_NE (preset, nullptr);
    EXPECT_DOUBLE_EQ (preset->getDoubleAttribute ("gain"), 7.0);
    EXPECT_TRUE (owner.getState() == stateB);
    EXPECT_EQ (list->getCurrentPreset(), nullptr);

    // An empty text makes the handler answer 0, a dismissed menu. The callback still runs, with a
    // null preset.
    EXPECT_EQ (choose ({}, &history), nullptr);
    EXPECT_TRUE (owner.getState() == stateB);
}

TEST_F (PresetsTest, MenuListsMatchingFilesSortedWithUserItemsNumberedFirst)
{
    // The files cover the ways a preset can be recognised or left out: a type, a typename
    // attribute or the tag may match, and ".XML" counts as the extension. Another type, a .txt
    // file and a tag that never closes are skipped. File names and preset names differ in places
    // to show which one decides the order.
    writeText (userFile ("b.xml"), presetText ("Owner", "Beta"));
    writeText (userFile ("A.xml"), presetText ("Owner", "alpha"));
    writeText (userFile ("c.XML"), presetText ("Owner", "gamma"));
    writeText (userFile ("typename.xml"), presetText ("Owner", "by typename", 1.0, "preset", "typename"));
    writeText (userFile ("tag.xml"), presetText ("Other", "by tag", 1.0, "Owner"));
    writeText (userFile ("foreign.xml"), presetText ("Other", "foreign"));
    writeText (userFile ("notes.txt"), presetText ("Owner", "text file"));
    writeText (userFile ("broken.xml"), "<preset type=\"Owner\" presetName=\"broken\"");
    writeText (userFile ("unnamed.xml"), "<preset type=\"Owner\"/>");
    writeText (userFile ("Sub/zeta.xml"), presetText ("Owner", "zeta"));
    userFile ("Empty").createDirectory();
    writeText (userFile ("OnlyForeign/f.xml"), presetText ("Other", "f"));
    writeText (factoryFile ("init.xml"), presetText ("Owner", "init"));
    writeText (factoryFile ("Bass/deep.xml"), presetText ("Owner", "deep"));

    juce::StringArray paths;
    auto menu = list->createPresetMenu (paths);

    juce::StringArray topLevel;
    // Without the second argument the iterator stays on the top level, so this collects just the
    // two group titles.
    for (juce::PopupMenu::MenuItemIterator i (menu); i.next();)
        topLevel.add (i.getItem().text);
    EXPECT_EQ (topLevel.joinIntoString ("|"), "factory|user");

    // a preset without any name is listed under its file name
    EXPECT_EQ (itemTexts (menu).joinIntoString ("|"),
               "8:deep|9:init|1:alpha|2:Beta|3:gamma|4:zeta|5:by tag|6:by typename|7:unnamed");
    // The ids follow file and folder names regardless of case, not preset names: A, b, c, Sub,
    // tag, typename, unnamed. That puts zeta (4) ahead of "by tag" (5). User files take 1 to 7 and
    // factory files 8 and 9, although the factory group is shown first. An id is its index in
    // paths plus one, so item 8 is paths[7].
    ASSERT_EQ (paths.size(), 9);
    EXPECT_EQ (paths[0], userFile ("A.xml").getFullPathName());
    EXPECT_EQ (paths[3], userFile ("Sub/zeta.xml").getFullPathName());
    EXPECT_EQ (paths[7], factoryFile ("Bass/deep.xml").getFullPathName());
    EXPECT_EQ (paths, list->getPresetPaths());

    // a folder with nothing listable gets no sub-menu
    juce::StringArray folders;
    for (juce::PopupMenu::MenuItemIterator i (menu, true); i.next();)
        if (i.getItem().subMenu != nullptr)
            folders.add (i.getItem().text);
    // "Empty" holds no files and "OnlyForeign" holds only a preset of another type, so neither
    // appears here.
    EXPECT_EQ (folders.joinIntoString ("|"), "factory|Bass|user|Sub");
}

TEST_F (PresetsTest, MenuMarksTheCurrentFileCheckedOrSemiChecked)
{
    owner.setState (stateA);
    ASSERT_NE (list->saveToFile (userFile ("mine.xml")), nullptr);

    // Builds a new menu on each call because the marks are set when the menu is made. "none" means
    // the item has no image and "missing" means there is no such item, so a wrong text cannot pass
    // for an unmarked entry.
    auto iconOf = [this] (const juce::String& text)
    {
        juce::StringArray paths;
        auto menu = list->createPresetMenu (paths);
        for (juce::PopupMenu::MenuItemIterator i (menu, true); i.next();)
            if (i.getItem().text == text)
                return i.getItem().image != nullptr ? i.getItem().image->getName() : juce::String ("none");
        return juce::String ("missing");
    };

    writeText (userFile ("other.xml"), presetText ("Owner", "other"));
    EXPECT_EQ (iconOf ("mine"), "checked");
    EXPECT_EQ (iconOf ("other"), "none");

    owner.gain += 1.0;
    list->changeListenerCallback (nullptr);
    // The same file is still current, but the owner no longer matches it, and that is the
    // difference between the two marks.
    EXPECT_EQ (iconOf ("mine"), "semiChecked");
}

TEST_F (PresetsTest, PreviousAndNextFollowMenuOrderAndStopAtBothEnds)
{
    // Each gain equals the preset's place in the menu order, so owner.gain tells which file was
    // applied last.
    writeText (userFile ("1.xml"), presetText ("Owner", "one", 1.0));
    writeText (userFile ("2.xml"), presetText ("Owner", "two", 2.0));
    writeText (factoryFile ("3.xml"), presetText ("Owner", "three", 3.0));

    // No file is current yet, so there is no place to step from. Stepping is refused and does not
    // begin at the first preset.
    EXPECT_FALSE (list->hasPreviousPreset());
    EXPECT_FALSE (list->hasNextPreset());
    EXPECT_FALSE (list->loadNextPreset (&history));

    ASSERT_TRUE (list->loadPresetFile (userFile ("1.xml"), &history));
    EXPECT_FALSE (list->hasPreviousPreset());
    EXPECT_TRUE (list->hasNextPreset());
    EXPECT_FALSE (list->loadPreviousPreset (&history));

    ASSERT_TRUE (list->loadNextPreset (&history));
    EXPECT_DOUBLE_EQ (owner.gain, 2.0);
    EXPECT_EQ (history.getUndoDescription(), "change preset");
    // Steps from the last user preset to the first factory preset: the two groups form one
    // sequence here, with user files first.
    ASSERT_TRUE (list->loadNextPreset (&history));
    EXPECT_DOUBLE_EQ (owner.gain, 3.0);
    EXPECT_EQ (list->getCurrentPresetName(), "three");
    EXPECT_TRUE (list->hasPreviousPreset());
    EXPECT_FALSE (list->hasNextPreset());
    EXPECT_FALSE (list->loadNextPreset (&history));

    // With a null undo manager the step is applied but not recorded. The undo below therefore
    // takes back the recorded step from two to three and restores what was there before it, again
    // gain 2 and 2.xml.
    ASSERT_TRUE (list->loadPreviousPreset (nullptr));
    EXPECT_DOUBLE_EQ (owner.gain, 2.0);

    // undo brings back the current file too, so stepping continues from there
    ASSERT_TRUE (history.undo());
    EXPECT_DOUBLE_EQ (owner.gain, 2.0);
    EXPECT_EQ (list->getCurrentFile(), userFile ("2.xml"));

    // a current file that is not listed has neither neighbour
    writeText (test::TemporaryDataFolders::userRoot().getChildFile ("elsewhere.xml"), presetText ("Owner", "far"));
    // The file lies beside the preset folder, not in it. It can be loaded and becomes current, yet
    // it is in no listed path.
    ASSERT_TRUE (list->loadPresetFile (test::TemporaryDataFolders::userRoot().getChildFile ("elsewhere.xml"), nullptr));
    EXPECT_FALSE (list->hasPreviousPreset());
    EXPECT_FALSE (list->hasNextPreset());
}

TEST_F (PresetsTest, HostileXmlPresetsLeaveTheState)
{
    owner.setState (stateA);
    const auto file = userFile ("hostile.xml");

    // The same path is rewritten for each document. Reading it whole must give null, and loading
    // it must fail without touching the owner.
    for (auto& c : test::hostileXmlDocuments ("preset"))
    {
        SCOPED_TRACE (c.name);
        writeText (file, c.text);
        EXPECT_EQ (Preset::readFile (file), nullptr);

        // what a folder scan reads of a file: its root element at most, never its children
        if (auto outer = Preset::readFile (file, true))
        {
            EXPECT_EQ (outer->getNumChildElements(), 0);
        }

        EXPECT_FALSE (list->loadPresetFile (file, nullptr));
        EXPECT_TRUE (owner.getState() == stateA);
    }
}

//==============================================================================
TEST_F (PresetsTest, MissingOrCorruptChosenFileLeavesTheStateAndSaysSo)
{
    writeText (userFile ("good.xml"), presetText ("Owner", "good", 5.0));
    writeText (userFile ("gone.xml"), presetText ("Owner", "gone", 6.0));
    writeText (userFile ("spoilt.xml"), presetText ("Owner", "spoilt", 7.0));
    ASSERT_TRUE (list->loadPresetFile (userFile ("good.xml"), nullptr));
    owner.setState (stateA);
    // Taken after good.xml was applied and the owner was set to stateA. An equal count later shows
    // that no preset was even applied and then taken back.
    const int readsBefore = owner.reads;
    history.clearHistory();

    // One way of spoiling a file between the opening of the menu and the choice: the item to pick,
    // the damage to do, and a part of the message expected for it.
    struct Case { const char* item; std::function<void()> damage; const char* said; };
    // Most entries make the file unreadable: deleted, cut short, empty, nested 100000 levels deep,
    // or replaced by a directory. The last one stays well-formed but belongs to another type, so
    // it has to be reported with a different message.
    const Case cases[] = {
        { "gone", [this] { userFile ("gone.xml").deleteFile(); }, "could not be read" },
        { "spoilt", [this] { writeText (userFile ("spoilt.xml"), "<preset type=\"Owner\" gain=\"1\""); }, "could not be read" },
        // cut short after a complete child: still ends in '>'
        { "spoilt", [this] { writeText (userFile ("spoilt.xml"), "<preset type=\"Owner\" gain=\"1\"><band freq=\"2\"/>"); },
          "could not be read" },
        { "spoilt", [this] { writeText (userFile ("spoilt.xml"), {}); }, "could not be read" },
        { "spoilt", [this] { writeText (userFile ("spoilt.xml"), "<preset type=\"Owner\">"
                                                                + juce::String::repeatedString ("<band>", 100000)
                                                                + juce::String::repeatedString ("</band>", 100000)
                                                                + "</preset>"); },
          "could not be read" },
        { "spoilt", [this] { userFile ("spoilt.xml").deleteFile(); userFile ("spoilt.xml").createDirectory(); }, "could not be read" },
        { "gone", [this] { writeText (userFile ("gone.xml"), presetText ("Other", "gone", 6.0)); }, "not a Owner preset" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.item);
        reports.clear();

        // each case damages a listed file afresh
        userFile ("spoilt.xml").deleteRecursively();
        // One of the cases leaves a directory called spoilt.xml behind, which is why that path is
        // removed recursively before a file is written there again.
        writeText (userFile ("gone.xml"), presetText ("Owner", "gone", 6.0));
        writeText (userFile ("spoilt.xml"), presetText ("Owner", "spoilt", 7.0));

        MenuSeam::setHandler ([&] (const juce::PopupMenu& menu, MenuSeam::ResultCallback cb)
        {
            const int id = findItemId (menu, c.item);
            // Makes sure the item was listed while the file was still good. Otherwise id 0 would
            // dismiss the menu and the case would test nothing.
            EXPECT_GT (id, 0);
            c.damage(); // the file changes while the menu is open
            cb (id);
        });

        bool called = false;
        // The callback has to run even on failure, with a null preset, so that whoever opened the
        // menu is not left waiting.
        list->showPresetMenu (&history, [&] (std::unique_ptr<Preset> p) { called = true; EXPECT_EQ (p, nullptr); });
        EXPECT_TRUE (called);
        EXPECT_TRUE (owner.getState() == stateA);
        EXPECT_EQ (owner.reads, readsBefore);
        EXPECT_EQ (list->getCurrentPresetName(), "good");
        EXPECT_EQ (list->getCurrentFile(), userFile ("good.xml"));
        EXPECT_FALSE (history.canUndo());
        // Exactly one message per failure: neither silence nor a second report from a deeper call.
        ASSERT_EQ (reports.size(), 1);
        EXPECT_TRUE (reports[0].contains (c.said)) << reports[0];
    }

    // stepping onto a damaged neighbour: refused, reported, nothing recorded
    writeText (userFile ("spoilt.xml"), "<preset type=\"Owner\" gain=\"1\"><band/>");
    ASSERT_TRUE (list->loadPresetFile (userFile ("good.xml"), nullptr));
    owner.setState (stateA);
    reports.clear();
    // The order is gone, good, spoilt, so spoilt.xml comes after good.xml. It remains listed
    // because its root element is readable; the missing end tag shows up only when the whole file
    // is read for loading.
    ASSERT_TRUE (list->hasNextPreset());
    EXPECT_FALSE (list->loadNextPreset (&history));
    EXPECT_TRUE (owner.getState() == stateA);
    EXPECT_EQ (list->getCurrentFile(), userFile ("good.xml"));
    EXPECT_FALSE (history.canUndo());
    EXPECT_EQ (reports.size(), 1);

    // the same for the open dialog's undoable load
    reports.clear();
    // gone.xml still holds the "Other" type from the last case, so the action fails and perform
    // returns false. The history takes over the action, which is why nothing here deletes it.
    EXPECT_FALSE (history.perform (new PresetListBase::UndoablePresetChange (*list, userFile ("gone.xml").getFullPathName())));
    EXPECT_TRUE (owner.getState() == stateA);
    EXPECT_EQ (reports.size(), 1);
}

TEST_F (PresetsTest, DroppedFileOfAnotherKindIsRefused)
{
    const auto foreign = test::TemporaryDataFolders::userRoot().getChildFile ("foreign.xml");
    writeText (foreign, presetText ("Other", "foreign", 9.0));
    owner.setState (stateA);

    EXPECT_FALSE (list->isPresetFileFor (foreign));
    EXPECT_FALSE (list->loadPresetFile (foreign, &history));
    EXPECT_TRUE (owner.getState() == stateA);
    EXPECT_FALSE (history.canUndo());
    // Two calls came before but there is one message: asking with isPresetFileFor is silent and
    // only the attempt to load reports.
    ASSERT_EQ (reports.size(), 1);
    EXPECT_TRUE (reports[0].contains ("not a Owner preset"));

    // tags of another category are not taken; a matching tag loads its file
    const auto mine = test::TemporaryDataFolders::userRoot().getChildFile ("mine.xml");
    writeText (mine, presetText ("Owner", "mine", 4.0));
    // A tag carries a category and a value, here the full path of the preset file. Both tags point
    // at the same good file, so only the category can decide.
    SimpleTaggedItem otherTag ("Other", mine.getFullPathName());
    SimpleTaggedItem ownTag ("Owner", mine.getFullPathName());
    EXPECT_FALSE (list->acceptsTaggedItem (otherTag));
    EXPECT_TRUE (list->acceptsTaggedItem (ownTag));

    list->receiveTaggedItems ({ &otherTag }, &history);
    EXPECT_TRUE (owner.getState() == stateA);
    // One fitting tag is enough, even next to one that does not fit. The undo step is called "load
    // preset" here, while menu and stepping use "change preset".
    list->receiveTaggedItems ({ &ownTag, &otherTag }, &history);
    EXPECT_DOUBLE_EQ (owner.gain, 4.0);
    EXPECT_EQ (history.getUndoDescription(), "load preset");
}

TEST_F (PresetsTest, HostilePathsAreNeverOpened)
{
    // Covers a device, a process file, a home shortcut, a relative path, a path in the form of
    // another platform, and a directory. None of them is a full path to a regular preset file.
    const juce::String hostile[] = { "/dev/zero", "/proc/self/mem", "~/.bashrc", "relative/x.xml",
                                     "C:\\Users\\x\\preset.xml", test::TemporaryDataFolders::userRoot().getFullPathName() };

    for (const auto& path : hostile)
    {
        SCOPED_TRACE (path);
        Preset preset (path);
        EXPECT_FALSE (preset.wasRead());
        // This is how a Preset looks when its file was not read: tag "tmp", no attributes, and
        // wasRead() false.
        EXPECT_EQ (preset.getTagName(), "tmp");
        EXPECT_EQ (preset.getNumAttributes(), 0);

        juce::XmlElement stored ("presetlistbase");
        stored.setAttribute ("type", "Owner");
        // A stored state may name a path that does not fit this machine, so the same texts are
        // also fed in through lastfile. The list then has to report no existing file and no
        // unchanged preset.
        stored.setAttribute ("lastfile", path);
        list->readXmlContent (stored, readmode::hostState, nullptr);
        EXPECT_FALSE (list->currentFileExists());
        EXPECT_FALSE (list->isCurrentPresetUnchanged());
    }
}

//==============================================================================
TEST_F (PresetsTest, SaveAsNeverOverwritesAnotherFileWithoutAsking)
{
    owner.setState (stateA);
    // The dot inside the name matters: ".2" must not be taken for an extension. Choosing "v1.2"
    // has to lead to "v1.2.xml", and the test also checks that no "v1.xml" turns up.
    const auto other = userFile ("v1.2.xml");
    writeText (other, presetText ("Owner", "older", 1.0));
    const auto before = other.loadFileAsString();

    // the chooser asked about "v1.2"; the file written would be "v1.2.xml", so it asks again
    chooserAnswer = userFile ("v1.2");
    confirmAnswer = false;
    // A marker that is never dereferenced. It tells a callback that ran with null from one that
    // did not run at all.
    Preset* saved = reinterpret_cast<Preset*> (1);
    list->savePresetAs ([&] (Preset* p) { saved = p; });
    EXPECT_EQ (saved, nullptr);
    ASSERT_EQ (questions.size(), 1);
    EXPECT_TRUE (questions[0].contains ("v1.2.xml"));
    // Confirmation was refused, so the older file must be the same to the byte as before the call.
    EXPECT_EQ (other.loadFileAsString(), before);
    EXPECT_FALSE (userFile ("v1.xml").exists());

    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].title, "save preset");
    EXPECT_EQ (requests[0].patterns, "*.xml");
    EXPECT_TRUE (requests[0].saving);
    EXPECT_TRUE (requests[0].warnAboutOverwriting);
    EXPECT_EQ (requests[0].initialLocation, list->getPresetFolder());

    // The same choice again, now with consent: the file is replaced and becomes the current one.
    confirmAnswer = true;
    list->savePresetAs ([&] (Preset* p) { saved = p; });
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (list->getCurrentFile(), other);
    EXPECT_EQ (list->getCurrentPresetName(), "v1.2");
    EXPECT_NE (other.loadFileAsString(), before);

    // a name already ending in .xml was asked about by the chooser itself
    questions.clear();
    chooserAnswer = other;
    list->savePresetAs ([&] (Preset* p) { saved = p; });
    EXPECT_NE (saved, nullptr);
    EXPECT_TRUE (questions.isEmpty());
    EXPECT_EQ (requests.back().initialLocation, other); // starts at the current preset's file

    // cancelled chooser
    chooserAnswer = juce::File();
    // saved was not null before this call, so null shows that the callback ran. A cancelled
    // chooser is not a failure, and the test ends by checking that nothing was reported.
    list->savePresetAs ([&] (Preset* p) { saved = p; });
    EXPECT_EQ (saved, nullptr);

    // without a preset source nothing is asked or saved
    PresetList<Preset> sourceless ("Owner", "Owner/presets");
    requests.clear();
    saved = reinterpret_cast<Preset*> (1);
    // Without a source there is nothing to write, so the list has to answer null before it opens
    // the chooser.
    sourceless.savePresetAs ([&] (Preset* p) { saved = p; });
    EXPECT_EQ (saved, nullptr);
    EXPECT_TRUE (requests.empty());
    EXPECT_EQ (sourceless.saveToFile (userFile ("x.xml")), nullptr);
    EXPECT_EQ (sourceless.takeSnapshot(), nullptr);
    EXPECT_FALSE (sourceless.isCurrentPresetUnchanged());
    EXPECT_TRUE (reports.isEmpty());
}

TEST_F (PresetsTest, FirstListenerThatIsAPresetSourceServesWhenNoneIsSet)
{
    // a listener that only hears about presets comes first
    struct OnlyListener : public PresetListListener
    {
        // Being inactive must not matter here: what counts is whether a listener is also a
        // PresetSource, and this one is not.
        bool isActive() override { return false; }
    };

    PresetList<Preset> implicit ("Owner", "Owner/presets");
    EXPECT_EQ (implicit.getPresetSource(), nullptr);
    OnlyListener first;
    implicit.addListener (&first);
    EXPECT_EQ (implicit.getPresetSource(), nullptr);
    implicit.addListener (&owner);
    EXPECT_EQ (implicit.getPresetSource(), &owner);
    // Shows that the source found among the listeners is really used, since a snapshot cannot be
    // made without one.
    EXPECT_NE (implicit.takeSnapshot(), nullptr);
    implicit.removeListener (&owner);
    // first was declared after the list and is destroyed before it, so it has to be removed while
    // it still exists.
    implicit.removeListener (&first);
}

TEST_F (PresetsTest, FailedWriteIsReportedAndKeepsThePreviousFile)
{
    owner.setState (stateB);
    ASSERT_NE (list->saveToFile (userFile ("keep.xml")), nullptr);
    const auto before = userFile ("keep.xml").loadFileAsString();
    const auto currentBefore = list->getCurrentFile();

    owner.setState (stateA);
    // The label alone takes 4000 bytes against a limit of 1024, so the write has to stop partway
    // whatever else the preset contains.
    owner.label = juce::String::repeatedString ("x", 4000); // larger than the write limit below

    // a file size limit makes the write fail even for a privileged user
    struct rlimit old {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &old), 0);
    // Writing past the size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write returns an error that the list can handle.
    auto oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    struct rlimit limited = old;
    // Just the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without special rights.
    limited.rlim_cur = 1024;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);

    chooserAnswer = userFile ("keep.xml");
    Preset* saved = reinterpret_cast<Preset*> (1);
    list->savePresetAs ([&] (Preset* p) { saved = p; });

    // The limit holds for the whole process, so it is lifted before any check can write output or
    // leave the test early.
    setrlimit (RLIMIT_FSIZE, &old);
    std::signal (SIGXFSZ, oldHandler);

    EXPECT_EQ (saved, nullptr);
    // The earlier file must survive in full, which rules out writing straight over it.
    EXPECT_EQ (userFile ("keep.xml").loadFileAsString(), before);
    ASSERT_EQ (reports.size(), 1);
    EXPECT_TRUE (reports[0].startsWith ("save preset"));
    EXPECT_EQ (list->getCurrentFile(), currentBefore);

    // no temporary file is left beside it
    EXPECT_EQ (list->getPresetFolder().getNumberOfChildFiles (juce::File::findFiles), 1);

    // a folder that cannot be made
    writeText (test::TemporaryDataFolders::userRoot().getChildFile ("plain"), "x");
    // "plain" is a regular file, so no folder of that name can be created and the save fails
    // before any preset is written.
    EXPECT_EQ (list->saveToFile (test::TemporaryDataFolders::userRoot().getChildFile ("plain/p.xml")), nullptr);
    EXPECT_EQ (list->getCurrentFile(), currentBefore);
}

//==============================================================================
TEST_F (PresetsTest, PresetComparisonRules)
{
    struct Case { const char* a; const char* b; bool same; };
    // Numbers match within a tiny absolute difference: 1.0000000001 equals 1.0, but 123456789012
    // and 123456789013 differ although they are closer in proportion. An empty value equals 0, and
    // other text is case-sensitive. At the root the tag and the attributes id, refid and name are
    // ignored, whereas a child's name counts, as do the number and order of children. The pair
    // with id and a against a and b has two attributes each, so comparing counts is not enough.
    const Case cases[] = {
        { "<p v=\"1.0000000001\"/>", "<p v=\"1.0\"/>", true },
        { "<p v=\"1.0000001\"/>", "<p v=\"1.0\"/>", false },
        { "<p v=\"abc\"/>", "<p v=\"ABC\"/>", false },
        { "<p v=\"20000\"/>", "<p v=\"20000.5\"/>", false },
        { "<p v=\"20000\"/>", "<p v=\"20000.0000000001\"/>", true },
        { "<p v=\"123456789012\"/>", "<p v=\"123456789013\"/>", false },
        { "<p v=\"-3\"/>", "<p v=\"+3\"/>", false },
        { "<p v=\"\"/>", "<p v=\"0\"/>", true },
        { "<p v=\"0\"/>", "<p v=\"abc\"/>", false },
        { "<p id=\"1\" refid=\"2\" name=\"x\" v=\"1\"/>", "<p id=\"9\" refid=\"8\" name=\"y\" v=\"1\"/>", true },
        { "<p id=\"1\" a=\"1\"/>", "<p a=\"1\" b=\"1\"/>", false },
        { "<p a=\"1\"/>", "<p a=\"1\" b=\"1\"/>", false },
        { "<p><c v=\"1\"/><d/></p>", "<p><d/><c v=\"1\"/></p>", false },
        { "<p><c name=\"x\"/></p>", "<p><c name=\"y\"/></p>", false },
        { "<p><c v=\"2\"/></p>", "<p><c v=\"2.0\"/></p>", true },
        { "<p><c/></p>", "<p><c/><c/></p>", false },
        { "<p/>", "<q/>", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.a) + " vs " + c.b);
        Preset a (*test::parseXml (c.a)), b (*test::parseXml (c.b));
        EXPECT_EQ (a.isSameAs (b), c.same);
        // Compared both ways round, because walking only one side's attributes would overlook
        // extra ones on the other.
        EXPECT_EQ (b.isSameAs (a), c.same);
        EXPECT_EQ (a.differsFrom (b), ! c.same);
    }
}

TEST_F (PresetsTest, PresetNamesAndCopies)
{
    Preset made ("Owner", 2.2f);
    EXPECT_EQ (made.getTagName(), "preset");
    EXPECT_EQ (made.getPresetType(), "Owner");
    // The version is given as a float, and 2.2f widened to double is not equal to 2.2. The
    // expected value is built the same way to allow an exact comparison.
    EXPECT_EQ (made.getDoubleAttribute ("version"), (double) 2.2f);
    EXPECT_EQ (made.getName(), "");
    EXPECT_FALSE (made.canBeRenamed());

    made.setName ("plain");
    EXPECT_EQ (made.getStringAttribute ("name"), "plain");
    EXPECT_EQ (made.getName(), "plain");
    made.setAttribute ("presetName", "shown");
    // presetName takes precedence over name; name is used only while presetName is absent.
    EXPECT_EQ (made.getName(), "shown");

    const auto file = userFile ("p.xml");
    writeText (file, presetText ("Owner", "filed"));
    Preset read (file.getFullPathName());
    EXPECT_TRUE (read.wasRead());
    EXPECT_EQ (read.getPresetType(), "Owner");
    EXPECT_EQ (read.getFilePath(), file.getFullPathName());

    Preset copy (read);
    EXPECT_TRUE (copy.isSameAs (read));
    // A copy has the same XML but carries over neither the file path nor the preset type, so it
    // does not claim to be the file it came from.
    EXPECT_EQ (copy.getFilePath(), "");
    EXPECT_EQ (copy.getPresetType(), "");
}

//==============================================================================
TEST_F (PresetsTest, SnapshotsAreStampedAndAppliedAsOneUndoStep)
{
    owner.setState (stateA);
    auto* snapshot = list->takeSnapshot();
    ASSERT_NE (snapshot, nullptr);
    EXPECT_EQ (list->getNumSnapshots(), 1);
    // date, time with seconds and a 12-hour clock with am/pm
    EXPECT_TRUE (std::regex_match (snapshot->getStringAttribute ("time").toStdString(),
                                   std::regex (R"(\d{1,2} \w{3} \d{4} \d{1,2}:\d{2}:\d{2} ?(am|pm))")))
        << snapshot->getStringAttribute ("time");

    owner.setState (stateB);
    // Gives a second snapshot, so indices 0 and 1 are valid.
    list->takeSnapshot();

    history.clearHistory();
    list->applySnapshot (0, &history);
    EXPECT_TRUE (owner.getState() == stateA);
    EXPECT_EQ (history.getUndoDescription(), "load snapshot");
    ASSERT_TRUE (history.undo());
    EXPECT_TRUE (owner.getState() == stateB);

    const int reads = owner.reads;
    // Index 2 is the first one past the end and -1 lies before the start. Both must be ignored,
    // which the read count shows better than the state could.
    list->applySnapshot (2, &history);
    list->applySnapshot (-1, &history);
    EXPECT_EQ (owner.reads, reads);

    list->removeSnapshot (0);
    ASSERT_EQ (list->getNumSnapshots(), 1);
    // After the removal the snapshot of stateB has moved from index 1 to index 0.
    list->applySnapshot (0, nullptr);
    EXPECT_TRUE (owner.getState() == stateB);
    list->clearSnapshots();
    EXPECT_EQ (list->getNumSnapshots(), 0);
}

TEST_F (PresetsTest, InactiveListenersAreSkippedAndListenersRunLastToFirst)
{
    struct Recorder : public PresetListListener
    {
        Recorder (juce::StringArray& o, const char* n, bool a) : order (o), name (n), active (a) {}
        void presetChosen (PresetListBase*, const juce::XmlElement&, juce::UndoManager*, int) override { order.add (name); }
        bool isActive() override { return active; }
        // A reference to one array shared by all recorders, so the calls end up in a single
        // sequence.
        juce::StringArray& order;
        juce::String name;
        bool active;
    };

    juce::StringArray order;
    Recorder first (order, "first", true), idle (order, "idle", false), last (order, "last", true);
    // Declared after its listeners, so it is destroyed first and none of them has to be removed by
    // hand.
    PresetList<Preset> plain ("Owner", "Owner/presets");
    plain.addListener (&first);
    plain.addListener (&idle);
    plain.addListener (&last);
    plain.setCurrentPreset (std::make_unique<Preset> ("Owner", 2.2), nullptr, readmode::preset);
    // Added as first, idle, last and called in reverse, with idle left out because isActive()
    // returns false.
    EXPECT_EQ (order.joinIntoString (","), "last,first");
}

//==============================================================================
TEST_F (PresetsTest, ListXmlRoundTripCarriesStateNameFileAndSnapshots)
{
    owner.setState (stateB);
    // One snapshot is taken in stateB before saving and another in stateA after it, so the two
    // differ and a mix-up in their order would show.
    list->takeSnapshot();
    owner.setState (stateA);
    ASSERT_NE (list->saveToFile (userFile ("round.xml")), nullptr);
    list->takeSnapshot();

    juce::XmlElement parent ("Pallvenor");
    list->writeXml (parent, readmode::hostState);
    auto* element = parent.getChildByName ("presetlistbase");
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getStringAttribute ("type"), "Owner");
    EXPECT_EQ (element->getStringAttribute ("lastfile"), userFile ("round.xml").getFullPathName());
    EXPECT_EQ (element->getStringAttribute ("id"), list->getIdText());
    ASSERT_EQ (element->getNumChildElements(), 2);
    EXPECT_EQ (element->getChildElement (0)->getTagName(), "preset");
    EXPECT_EQ (element->getChildElement (0)->getStringAttribute ("presetName"), "round");
    EXPECT_EQ (element->getChildElement (1)->getTagName(), "snapshots");
    EXPECT_EQ (element->getChildElement (1)->getNumChildElements(), 2);

    PresetOwner restoredOwner;
    PresetList<Preset> restored ("Owner", "Owner/presets");
    restored.setPresetSource (&restoredOwner);
    restored.addListener (&restoredOwner);
    // The state goes through text and a new parse, as a stored one would. The list is given the
    // parent and has to find its own element inside it.
    restored.readXml (*test::parseXml (parent.toString()), readmode::hostState, nullptr);

    EXPECT_TRUE (restoredOwner.getState() == stateA);
    EXPECT_EQ (restored.getCurrentPresetName(), "round");
    EXPECT_EQ (restored.getCurrentFile(), userFile ("round.xml"));
    // The id has to be checked separately, because isSameAs ignores it at the root in the
    // comparison further down.
    EXPECT_EQ (restored.getId(), list->getId());
    ASSERT_EQ (restored.getNumSnapshots(), 2);
    EXPECT_TRUE (restored.getSnapshot (0)->isSameAs (*list->getSnapshot (0)));
    EXPECT_TRUE (restored.isCurrentPresetUnchanged());

    // written again, the element is the same
    juce::XmlElement again ("Pallvenor");
    restored.writeXml (again, readmode::hostState);
    // Both elements are wrapped in Preset merely to use its comparison, which reaches into the
    // current preset and the snapshots as well.
    EXPECT_TRUE (Preset (*again.getFirstChildElement()).isSameAs (Preset (*element)));
}

TEST_F (PresetsTest, ReadingFallsBackToASiblingPresetListOfTheSameType)
{
    // Each candidate has its own gain, so the result shows which one was used: 99 belongs to
    // another type, 98 has the alternative tag but the wrong type, and 4.5 matches in both.
    auto state = test::parseXml ("<s>"
                                 "<presetlistbase type=\"Other\"><preset gain=\"99\"/></presetlistbase>"
                                 "<presetlist type=\"Else\"><preset gain=\"98\"/></presetlist>"
                                 "<presetlist type=\"Owner\" lastfile=\"/nowhere/p.xml\">"
                                 "<preset presetName=\"fallback\" gain=\"4.5\"/>"
                                 "<snapshots><preset gain=\"1\"/></snapshots></presetlist>"
                                 "</s>");
    // Passes the first child, whose type is "Other". The list has to move on along the siblings
    // until it meets a presetlist of type "Owner".
    list->readXmlContent (*state->getFirstChildElement(), readmode::hostState, nullptr);
    EXPECT_DOUBLE_EQ (owner.gain, 4.5);
    EXPECT_EQ (list->getCurrentPresetName(), "fallback");
    // The path is kept as the current file even though it does not exist; the preset itself comes
    // from the stored XML.
    EXPECT_EQ (list->getCurrentFile(), juce::File ("/nowhere/p.xml"));
    EXPECT_EQ (list->getNumSnapshots(), 1);

    // an element "presetlist" alone is found as the list's element
    auto old = test::parseXml ("<s><presetlist type=\"Owner\"><preset gain=\"2.5\"/></presetlist></s>");
    list->readXml (*old, readmode::hostState, nullptr);
    EXPECT_DOUBLE_EQ (owner.gain, 2.5);

    // a list written without a current preset holds only its snapshots: nothing is applied
    owner.setState (stateA);
    auto onlySnapshots = test::parseXml ("<presetlistbase type=\"Owner\"><snapshots><preset gain=\"7\"/></snapshots></presetlistbase>");
    list->readXmlContent (*onlySnapshots, readmode::hostState, nullptr);
    // The snapshot's gain of 7 must not reach the owner: presets inside "snapshots" are stored,
    // not applied.
    EXPECT_TRUE (owner.getState() == stateA);
    EXPECT_EQ (list->getNumSnapshots(), 1);
}

TEST_F (PresetsTest, UndoablePresetChangeRestoresThePreviousState)
{
    owner.setState (stateA);
    ASSERT_NE (list->saveToFile (userFile ("first.xml")), nullptr);
    owner.setState (stateB);
    ASSERT_NE (list->saveToFile (userFile ("second.xml")), nullptr);
    // The value lies in no file. Undo has to bring back 42 rather than the -12.5 in second.xml, so
    // the action must remember the owner's state and not just the earlier path.
    owner.gain = 42.0; // edited after saving

    // Opens a named transaction first, since perform adds its action to whichever one is current.
    history.beginNewTransaction ("change preset");
    ASSERT_TRUE (history.perform (new PresetListBase::UndoablePresetChange (*list, userFile ("first.xml").getFullPathName())));
    EXPECT_TRUE (owner.getState() == stateA);
    EXPECT_EQ (list->getCurrentFile(), userFile ("first.xml"));

    ASSERT_TRUE (history.undo());
    EXPECT_DOUBLE_EQ (owner.gain, 42.0);
    EXPECT_EQ (owner.label, stateB.label);
    // The file and name return together with the state, so a later step or save starts from the
    // right preset.
    EXPECT_EQ (list->getCurrentFile(), userFile ("second.xml"));
    EXPECT_EQ (list->getCurrentPresetName(), "second");

    ASSERT_TRUE (history.redo());
    EXPECT_TRUE (owner.getState() == stateA);
}

TEST_F (PresetsTest, UnchangedTestIgnoresNameAndIdAndFollowsChanges)
{
    owner.setState (stateA);
    ASSERT_NE (list->saveToFile (userFile ("same.xml")), nullptr);

    auto stored = juce::parseXML (userFile ("same.xml"));
    stored->setAttribute ("name", "renamed");
    stored->setAttribute ("id", "0123456789abcdef0123456789abcdef");
    ASSERT_TRUE (stored->writeTo (userFile ("same.xml")));

    // Announces a change so that the answer is worked out afresh. Name and id, the attributes
    // altered in the file, must not count as an edit.
    list->changeListenerCallback (nullptr);
    EXPECT_TRUE (list->isCurrentPresetUnchanged());

    // the cache holds until a change reaches the list
    owner.gain = -1.0;
    EXPECT_TRUE (list->isCurrentPresetUnchanged());

    juce::ChangeBroadcaster ownerChanges;
    ownerChanges.addChangeListener (list.get());
    // The synchronous form calls the list before it returns, so the message loop need not run
    // before the next check.
    ownerChanges.sendSynchronousChangeMessage();
    EXPECT_FALSE (list->isCurrentPresetUnchanged());
    ownerChanges.removeChangeListener (list.get());
}

TEST_F (PresetsTest, TaggedItemOfASavedPreset)
{
    owner.setState (stateA);
    chooserAnswer = userFile ("tagged");
    std::unique_ptr<TaggedItemBase> tag;
    list->createTaggedItemAsync ([&] (std::unique_ptr<TaggedItemBase> t) { tag = std::move (t); });
    ASSERT_NE (tag, nullptr);
    EXPECT_EQ (tag->getTagCategory(), "Owner");
    // The tag holds the path actually written, with the extension added to the chosen "tagged";
    // its display name leaves the extension out.
    EXPECT_EQ (tag->getTagValue(), userFile ("tagged.xml").getFullPathName());
    EXPECT_EQ (dynamic_cast<SimpleTaggedItem*> (tag.get())->getName(), "tagged");
    // The direct form returns null, as the item depends on a save whose answer arrives through a
    // callback.
    EXPECT_EQ (list->createTaggedItem(), nullptr);
    EXPECT_EQ (list->getIconName(), "save");
}

TEST_F (PresetsTest, AListDeletedWhileItsMenuIsOpenIsLeftAlone)
{
    writeText (userFile ("a.xml"), presetText ("Owner", "alpha"));
    MenuSeam::ResultCallback pending;
    // Keeps the callback instead of answering, which leaves the menu open while the list is
    // deleted.
    MenuSeam::setHandler ([&] (const juce::PopupMenu&, MenuSeam::ResultCallback cb) { pending = std::move (cb); });

    bool called = false;
    list->showPresetMenu (&history, [&] (std::unique_ptr<Preset> p) { called = true; EXPECT_EQ (p, nullptr); });
    list.reset();
    ASSERT_TRUE (pending != nullptr);
    // Answers with the id that alpha had in the menu. The list is gone, so the callback must still
    // run but with a null preset.
    pending (1);
    EXPECT_TRUE (called);
}

TEST_F (PresetsTest, AnswersArrivingLaterFromTheMessageLoopAreHandledThere)
{
    // the real menus and dialogs answer from the message loop after the call has returned
    std::vector<std::function<void()>> pending;
    DialogSeam::Handler handler;
    handler.chooseFile = [&] (const DialogSeam::FileRequest&, DialogSeam::FileCallback cb)
    {
        // Copies the callback, as it must outlive this handler call. chooserAnswer is read when
        // the answer runs, so the value set last before that is the one that counts.
        pending.push_back ([this, cb] { cb (chooserAnswer); });
    };
    handler.inform = [this] (const juce::String& title, const juce::String& message) { reports.add (title + ": " + message); };
    DialogSeam::setHandler (handler);

    writeText (userFile ("a.xml"), presetText ("Owner", "alpha", 7.0));
    MenuSeam::setHandler ([&] (const juce::PopupMenu& menu, MenuSeam::ResultCallback cb)
    {
        // The menu is valid only during this call, so the id is looked up now and only the number
        // is kept.
        const int id = findItemId (menu, "alpha");
        pending.push_back ([cb, id] { cb (id); });
    });

    owner.setState (stateA);
    chooserAnswer = userFile ("later");
    Preset* saved = nullptr;
    bool savedCalled = false, chosenCalled = false;
    list->savePresetAs ([&] (Preset* p) { savedCalled = true; saved = p; });
    list->showPresetMenu (&history, [&] (std::unique_ptr<Preset>) { chosenCalled = true; });

    // nothing has happened yet
    EXPECT_FALSE (savedCalled || chosenCalled);
    EXPECT_FALSE (userFile ("later.xml").exists());
    EXPECT_TRUE (owner.getState() == stateA);
    ASSERT_EQ (pending.size(), 2u);

    // The loop runs the posted answers in order: stateA is saved to later.xml first, and then
    // alpha is applied and sets gain to 7.
    for (auto& answer : pending)
        juce::MessageManager::callAsync (answer);

    ASSERT_TRUE (test::pumpUntil ([&] { return savedCalled && chosenCalled; }));
    EXPECT_NE (saved, nullptr);
    EXPECT_TRUE (userFile ("later.xml").existsAsFile());
    EXPECT_DOUBLE_EQ (owner.gain, 7.0);
    EXPECT_EQ (history.getUndoDescription(), "change preset");
    EXPECT_TRUE (reports.isEmpty());

    // a list or history that went away while its dialog or menu was open: nothing is done
    pending.clear();
    savedCalled = chosenCalled = false;
    auto transient = std::make_unique<VEXOHistory>();
    // The handlers set above are still installed, so this puts a new answer into the emptied
    // queue. By the time it runs, both the history and the list have been destroyed.
    list->showPresetMenu (transient.get(), [&] (std::unique_ptr<Preset> p) { chosenCalled = true; EXPECT_EQ (p, nullptr); });
    owner.setState (stateB);
    transient.reset();
    chooserAnswer = userFile ("never");
    // Worked out now because userFile asks the list for its folder, and the list is deleted before
    // the final check.
    const auto neverWritten = userFile ("never.xml");
    list->savePresetAs ([&] (Preset* p) { savedCalled = true; EXPECT_EQ (p, nullptr); });
    list.reset();

    for (auto& answer : pending)
        answer();

    // Both callbacks must run although nothing is done, so a caller waiting for an answer still
    // gets one.
    EXPECT_TRUE (savedCalled && chosenCalled);
    EXPECT_TRUE (owner.getState() == stateB);
    EXPECT_FALSE (neverWritten.exists());
}
