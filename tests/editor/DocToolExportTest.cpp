/*
 * Records screenshots of components and writes the manual script from the help registry, then
 * checks the files, the registry entries and the window for editing them. The fixture writes a
 * small help file, loads it into the one shared DocTool and lays out coloured components whose IDs
 * match its entries. An exporter takes their pictures, and each recording appears both as a PNG
 * and as a variation in the entry. As the DocTool outlives each test, a test that changes
 * locations has to load the help again before they count. The key tests use a spy exporter
 * instead, so they need no display.
 */
#include "common/TestSupport.h"
#include "services/DocTool.h"
#include "editor/DocToolExport.h"

#include <gtest/gtest.h>

namespace pallvenor
{
namespace
{
using test::pumpMessages;
using test::TemporaryDataFolders;

bool hasDisplay() { return ! juce::Desktop::getInstance().getDisplays().displays.isEmpty(); }

// Fills its whole area with one colour, so a single pixel of a screenshot tells which component
// was captured and in which state.
struct Painted : public juce::Component
{
    Painted (const juce::String& id, juce::Colour c, juce::Rectangle<int> bounds) : colour (c)
    {
        // The ID is the link to the help entry: "Panel" here is found under "#Panel" in the help
        // text.
        setComponentID (id);
        setBounds (bounds);
    }

    void paint (juce::Graphics& g) override { g.fillAll (colour); }

    juce::Colour colour;
};

// An entry starts with a line of key, title and options parted by slashes, and its text runs to
// the next such line. Multi leaves the title empty and sets an option in JSON; Covered has a key
// alone. NoEntry is absent on purpose, as tests need a component whose ID leads nowhere.
const char* const helpText = "#Root/Root\nroot\n#Panel/Panel\npanel\n#Child/Child\nchild\n#Grand/Grand\ngrand\n"
                             "#Deep/Deep\ndeep\n#Multi//{\"multi\":true}\nmulti\n#Covered\ncovered\n";

struct ExportTest : public ::testing::Test
{
    void SetUp() override
    {
        // Must come before loadHelp, which also takes up recordings from a manual script left in
        // the developer folder.
        TemporaryDataFolders::clear();
        locations.productName = "Pallvenor";
        locations.makerFolders = { TemporaryDataFolders::commonRoot().getChildFile ("VEXO") };
        locations.productFolder = locations.makerFolders[0].getChildFile ("Pallvenor");
        // Named but not created: the exporter has to make this folder and those below it when it
        // writes.
        locations.developerFolder = TemporaryDataFolders::userRoot().getChildFile ("developer");
        ASSERT_TRUE (locations.productFolder.createDirectory().wasOk());
        ASSERT_TRUE (locations.productFolder.getChildFile ("help.txt").replaceWithText (helpText));
        // Reads the help file written just above, and replaces the locations a previous test gave
        // to the shared DocTool.
        docs.loadHelp (locations);
    }

    void TearDown() override
    {
        // Tests that skip never put the root on the desktop, hence the question. The native window
        // goes before the components are destroyed, and the pump lets messages about it run out.
        if (root.isOnDesktop())
            root.removeFromDesktop();

        pumpMessages();
    }

    /** The tree on the desktop: Root holds Panel (holding Child, holding Grand), a component
        with an ID but no entry that holds Deep, and Multi. */
    void showTree()
    {
        root.addAndMakeVisible (panel);
        panel.addAndMakeVisible (child);
        child.addAndMakeVisible (grand);
        root.addAndMakeVisible (noEntry);
        noEntry.addAndMakeVisible (deep);
        root.addAndMakeVisible (multi);
        root.setOpaque (true);
        // No style flags, so the native window has no title bar or border, and positions in the
        // root are also positions in its peer.
        root.addToDesktop (0);
        root.setVisible (true);
        pumpMessages();
    }

    // A void result means that nothing was recorded for the key, which is how the tests check that
    // a component was passed over.
    juce::var variations (const char* key) { return docs.findHelpEntryById (key)["variations"]; }

    // Uses EXPECT because a function that returns a value cannot use ASSERT. A missing or
    // unreadable file gives an invalid image, which the caller can test for.
    juce::Image readPng (const juce::File& file)
    {
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
        EXPECT_GT (file.getSize(), 0);
        return juce::ImageFileFormat::loadFrom (file);
    }

    // The same object in all tests, held by reference and declared before the exporter that is
    // built on it.
    DocTool& docs = *DocTool::getInstance();
    DocToolExport exporter { docs };
    DocTool::Locations locations;

    // Each position is relative to the parent, not to the screen. Deep at 10, 20 inside NoEntry at
    // 220, 10 therefore lies at 230, 30 in the root, the numbers the child records are checked
    // against.
    Painted root { "Root", juce::Colours::darkblue, { 100, 100, 400, 300 } };
    Painted panel { "Panel", juce::Colours::red, { 10, 10, 200, 100 } };
    Painted child { "Child", juce::Colours::green, { 20, 20, 50, 30 } };
    Painted grand { "Grand", juce::Colours::yellow, { 5, 5, 10, 10 } };
    Painted noEntry { "NoEntry", juce::Colours::grey, { 220, 10, 170, 100 } };
    Painted deep { "Deep", juce::Colours::orange, { 10, 20, 40, 20 } };
    Painted multi { "Multi", juce::Colours::purple, { 10, 200, 60, 40 } };
};

TEST_F (ExportTest, TheTreeIsRecordedAsPngScreenshotsOfTheirSizeWithChildRecords)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (Xvfb)";

    showTree();
    ASSERT_TRUE (exporter.recordComponentTree (root));

    const auto folder = docs.getScreenshotFolder();
    EXPECT_EQ (folder, locations.developerFolder.getChildFile ("public/images/Pallvenor/doc"));

    const struct
    {
        const char* key;
        Painted& component;
    } rows[] = { { "Root", root }, { "Panel", panel }, { "Child", child }, { "Grand", grand }, { "Deep", deep }, { "Multi", multi } };

    for (const auto& row : rows)
    {
        // The number after the key counts the pictures of that component from 0, so a first
        // recording of Panel is Panel0.png.
        const auto image = readPng (folder.getChildFile (juce::String (row.key) + "0.png"));
        ASSERT_TRUE (image.isValid()) << row.key;
        EXPECT_EQ (image.getWidth(), row.component.getWidth()) << row.key;
        EXPECT_EQ (image.getHeight(), row.component.getHeight()) << row.key;
        // The last pixel is chosen because no child reaches it: in Panel it is 199, 99, while
        // Child ends at 69, 49. A pixel under a child would show the child's colour.
        EXPECT_EQ (image.getPixelAt (image.getWidth() - 1, image.getHeight() - 1), row.component.colour) << row.key;

        const auto v = variations (row.key);
        ASSERT_TRUE (v.isArray()) << row.key;
        ASSERT_EQ (v.size(), 1) << row.key;
        EXPECT_EQ (v[0]["img"].toString(), juce::String (row.key) + "0.png");
        // A recording keeps the component's own bounds in screen coordinates, unlike the children
        // listed in it.
        const auto screen = row.component.getScreenBounds();
        EXPECT_EQ ((int) v[0]["bounds"]["x"], screen.getX()) << row.key;
        EXPECT_EQ ((int) v[0]["bounds"]["w"], screen.getWidth()) << row.key;
    }

    // NoEntry has an ID but no help entry, so it gets no picture, though the walk still goes
    // through it to reach Deep.
    EXPECT_FALSE (folder.getChildFile ("NoEntry0.png").exists());

    // a child with an entry is listed relative to the recorded component, its inside is not
    const auto rootChildren = variations ("Root")[0]["children"];
    // Panel, Deep and Multi. Child and Grand are missing because they lie inside Panel, which has
    // an entry; Deep counts because its parent has none.
    ASSERT_EQ (rootChildren.size(), 3);
    EXPECT_EQ (rootChildren[0]["key"].toString(), "Panel");
    EXPECT_EQ ((int) rootChildren[0]["bounds"]["x"], 10);
    EXPECT_EQ ((int) rootChildren[0]["bounds"]["h"], 100);
    EXPECT_EQ (rootChildren[1]["key"].toString(), "Deep");
    // The sum of both offsets up to the recorded root, 220 + 10, and below 10 + 20 for y.
    EXPECT_EQ ((int) rootChildren[1]["bounds"]["x"], 230);
    EXPECT_EQ ((int) rootChildren[1]["bounds"]["y"], 30);
    EXPECT_EQ (rootChildren[2]["key"].toString(), "Multi");
    ASSERT_EQ (variations ("Panel")[0]["children"].size(), 1);
    EXPECT_EQ (variations ("Panel")[0]["children"][0]["key"].toString(), "Child");

    // again: one screenshot per component, unless "multi" and the picture changed
    ASSERT_TRUE (exporter.recordComponentTree (root));
    EXPECT_EQ (variations ("Panel").size(), 1);
    EXPECT_FALSE (folder.getChildFile ("Panel1.png").exists());
    // Multi may hold several pictures, but this one equals the first, so it adds none.
    EXPECT_EQ (variations ("Multi").size(), 1);

    multi.colour = juce::Colours::cyan;
    ASSERT_TRUE (exporter.recordComponent (multi));
    EXPECT_EQ (variations ("Multi").size(), 2);
    EXPECT_EQ (readPng (folder.getChildFile ("Multi1.png")).getPixelAt (1, 1), juce::Colours::cyan);

    // a picture equal to one saved before is not saved again
    multi.colour = juce::Colours::purple;
    // Purple is the colour of Multi0.png, not of the latest picture, Multi1.png, so the comparison
    // must reach back beyond the last one.
    ASSERT_TRUE (exporter.recordComponent (multi));
    EXPECT_EQ (variations ("Multi").size(), 2);
    EXPECT_FALSE (folder.getChildFile ("Multi2.png").exists());
}

TEST_F (ExportTest, ACoveredComponentIsNotRecordedUnlessTheCoverIsTransparent)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (Xvfb)";

    Painted covered { "Covered", juce::Colours::white, { 250, 150, 100, 100 } };
    // Spans 240 to 360 across and 140 to 260 down, so it lies over the centre of the covered
    // component at 300, 200. It has no ID and could not be recorded itself.
    Painted cover { {}, juce::Colours::black, { 240, 140, 120, 120 } };
    root.addAndMakeVisible (covered);
    root.addAndMakeVisible (cover);
    // Called after both were added, so the usual tree lies in front of them; none of its parts
    // reaches 300, 200.
    showTree();

    EXPECT_FALSE (DocToolExport::isOnTopAtCentre (covered));
    // True although nothing is recorded: passing over a covered component is no failure, and false
    // is kept for writes that did not succeed.
    ASSERT_TRUE (exporter.recordComponent (covered));
    EXPECT_TRUE (variations ("Covered").isVoid());

    cover.setAlpha (0.0f);
    EXPECT_TRUE (DocToolExport::isOnTopAtCentre (covered));
    // Alpha 0 leaves the cover visible in JUCE's sense, so the check has to look at transparency
    // and not just at visibility.
    EXPECT_TRUE (cover.isVisible());
    ASSERT_TRUE (exporter.recordComponent (covered));
    EXPECT_EQ (variations ("Covered").size(), 1);

    // hidden or not on screen: nothing
    juce::Component offScreen;
    // Borrows an ID that has an entry, so that being off the screen is the one reason left for not
    // recording it.
    offScreen.setComponentID ("Panel");
    offScreen.setSize (10, 10);
    EXPECT_TRUE (exporter.recordComponent (offScreen));
    EXPECT_TRUE (variations ("Panel").isVoid());
}

TEST_F (ExportTest, TheManualScriptHoldsTheRegistryAndItsRecordingsSurviveAReload)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (Xvfb)";

    showTree();
    // Panel alone is recorded, so after the reload Child must still be without recordings.
    ASSERT_TRUE (exporter.recordComponent (panel));
    ASSERT_TRUE (exporter.writeManualScript());

    const auto script = docs.getManualScriptFile();
    EXPECT_EQ (script, locations.developerFolder.getChildFile ("client/manual/Pallvenor.js"));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (script.loadFileAsData (bytes));
    const auto text = bytes.toString();
    EXPECT_TRUE (text.startsWith ("module.exports = {"));
    EXPECT_TRUE (text.endsWith ("};"));
    EXPECT_TRUE (text.contains ("\r\n"));
    // With the pairs taken out, a line feed left over would be one without its carriage return.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));

    // What is passed on still ends in a semicolon; the parser stops at the closing brace.
    const auto parsed = juce::JSON::parse (text.fromFirstOccurrenceOf ("module.exports = ", false, false));
    EXPECT_EQ (parsed["Panel"]["text"].toString(), "panel\n");

    // The registry is rebuilt here, so Panel's picture can be known afterwards only from the
    // script just written.
    docs.loadHelp (locations);
    EXPECT_EQ (variations ("Panel")[0]["img"].toString(), "Panel0.png");
    EXPECT_TRUE (variations ("Child").isVoid());
}

TEST_F (ExportTest, WritesThatCannotBeDoneAreFailuresAndRecordNothing)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (Xvfb)";

    // folders below a regular file cannot be made, whoever runs the test
    const auto blocker = TemporaryDataFolders::userRoot().getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("a file"));
    locations.developerFolder = blocker.getChildFile ("developer");
    locations.productFolder = blocker.getChildFile ("product");
    // Needed for the changed folders to take effect: the DocTool works with the locations it was
    // last given.
    docs.loadHelp (locations);
    showTree();

    EXPECT_FALSE (exporter.recordComponent (panel));
    // The picture could not be saved, so the entry must not name one.
    EXPECT_TRUE (variations ("Panel").isVoid());
    EXPECT_FALSE (exporter.recordComponentTree (root));
    EXPECT_FALSE (exporter.writeManualScript());
    EXPECT_FALSE (exporter.writePlainScreenshot (root, false));
    EXPECT_FALSE (docs.writeHelpFile());

    // a failed write keeps the script written before
    locations.developerFolder = TemporaryDataFolders::userRoot().getChildFile ("developer");
    docs.loadHelp (locations);
    ASSERT_TRUE (exporter.writeManualScript());
    const auto script = docs.getManualScriptFile();
    const auto before = script.loadFileAsString();
    ASSERT_TRUE (script.setReadOnly (true));
    // Both the file and its folder are locked, so neither writing into the file nor putting a new
    // one in its place should work.
    ASSERT_TRUE (script.getParentDirectory().setReadOnly (true));
    juce::DynamicObject::Ptr added (new juce::DynamicObject());
    // Makes the next script differ from the one on disk; otherwise a rewrite would leave the same
    // text and go unnoticed.
    docs.setEntry ("Added", added);
    // The result is kept and checked later, so that the folder is writable again before any check
    // runs.
    const bool written = exporter.writeManualScript();
    script.getParentDirectory().setReadOnly (false);

    // An account that ignores file permissions can write all the same, and then there is no old
    // script to compare.
    if (! written)
    {
        EXPECT_EQ (script.loadFileAsString(), before);
    }
}

TEST_F (ExportTest, ThePlainScreenshotLiesInTheProductFolder)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (Xvfb)";

    showTree();
    ASSERT_TRUE (exporter.writePlainScreenshot (panel, false));
    // The root shrinks and Panel turns blue between the two calls. The picture must still have
    // Panel's size, 200 by 100, and one file must remain, holding the second picture.
    root.setBounds (root.getBounds().withWidth (300));
    panel.colour = juce::Colours::blue;
    ASSERT_TRUE (exporter.writePlainScreenshot (panel, false));

    const auto files = locations.productFolder.findChildFiles (juce::File::findFiles, false, "*.png");
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0].getFileName(), "screenshot.png");
    const auto image = readPng (files[0]);
    EXPECT_EQ (image.getWidth(), 200);
    EXPECT_EQ (image.getHeight(), 100);
    // At 100, 50 Panel is clear of Child, which ends at 69, 49.
    EXPECT_EQ (image.getPixelAt (100, 50), juce::Colours::blue);

    // with a time stamp: the name ends in the seconds, ":" made "_"
    const auto stamped = exporter.getPlainScreenshotFile (true).getFileName();
    EXPECT_TRUE (stamped.startsWith ("screenshot")) << stamped;
    EXPECT_TRUE (stamped.endsWith (".png")) << stamped;
    EXPECT_FALSE (stamped.containsChar (':')) << stamped;
    // The time differs from run to run, so just the length is compared: 10 characters of name, 19
    // of time and 4 of ending make 33.
    EXPECT_EQ (stamped.length(), juce::String ("screenshot2026-12-31T17_50_00.png").length()) << stamped;
}

TEST (DocToolExportNames, ScreenshotFilesStayInTheirFolder)
{
    auto& docs = *DocTool::getInstance();
    DocTool::Locations locations;
    locations.productName = "Pallvenor";
    locations.developerFolder = TemporaryDataFolders::userRoot().getChildFile ("developer");
    docs.loadHelp (locations);
    DocToolExport exporter (docs);
    const auto folder = docs.getScreenshotFolder();

    // IDs that contain separators, parent folders or a drive: whatever the ID, the file must lie
    // directly in the screenshot folder and keep its number.
    for (const juce::String id : { "../../x", "/etc/passwd", "a/b", "..", "A.x", "A.y", "c:\\d" })
    {
        const auto file = exporter.getScreenshotFile (id, 0);
        EXPECT_EQ (file.getParentDirectory(), folder) << id;
        EXPECT_TRUE (file.getFileName().endsWith ("0.png")) << id;
    }

    // Making an ID fit for a file name must not fold two IDs into one, or their pictures would
    // overwrite each other.
    EXPECT_NE (exporter.getScreenshotFile ("A.x", 0), exporter.getScreenshotFile ("A.y", 0));
}

//==============================================================================
struct SpyExporter : public DocTool::Exporter
{
    void openWindow (juce::Component& c) override { calls.add ("window " + c.getComponentID()); }
    bool recordComponentTree (juce::Component& c) override { calls.add ("record " + c.getComponentID()); return true; }
    bool writeManualScript() override { calls.add ("script"); return true; }
    bool writePlainScreenshot (juce::Component& c, bool withTime) override
    {
        calls.add ("screenshot " + c.getComponentID() + (withTime ? " time" : ""));
        return true;
    }

    juce::StringArray& calls;
    explicit SpyExporter (juce::StringArray& log) : calls (log) {}
};

// Counts how often the DocTool asks for the locations, which shows whether a key press reloaded
// the help.
struct CountingSource : public DocTool::Source
{
    DocTool::Locations getHelpLocations() const override
    {
        ++loads;
        return locations;
    }

    DocTool::Locations locations;
    // Mutable because the question is asked through a const method.
    mutable int loads = 0;
};

TEST (DocToolKeys, BindingsActOnlyWithShiftAndCtrlAndNeverConsumeTheKey)
{
    auto& docs = *DocTool::getInstance();
    juce::StringArray calls;
    docs.setExporter (std::make_unique<SpyExporter> (calls));
    juce::Component origin;
    origin.setComponentID ("Origin");

    const auto sc = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier;
    const auto alt = juce::ModifierKeys::altModifier;

    {
        CountingSource source;
        source.locations.productName = "Pallvenor";
        // Handing over the source rather than plain locations lets a later key press ask it again;
        // this first load already counts as one.
        docs.loadHelp (source);
        EXPECT_EQ (source.loads, 1);

        // The loads are running totals, so the order of the rows matters: 1 from the load above, 2
        // after '=', 3 after '+', and unchanged from there on. A null call means that nothing may
        // be logged.
        const struct
        {
            int code;
            int mods;
            const char* call;
            int loads;
        } rows[] = {
            { '=', sc, "window Origin", 2 },
            { '+', sc, "window Origin", 3 },
            { '!', sc, "record Origin", 3 },
            { '"', sc, "script", 3 },
            { '#', sc, "screenshot Origin", 3 },
            { '#', sc | alt, "screenshot Origin time", 3 },
            { '#', juce::ModifierKeys::shiftModifier, nullptr, 3 },
            { '!', juce::ModifierKeys::ctrlModifier, nullptr, 3 },
            { '=', 0, nullptr, 3 },
            { 'a', sc, nullptr, 3 },
        };

        for (const auto& row : rows)
        {
            calls.clear();
            // False tells JUCE that the key was not used, so it can still reach other listeners
            // and components.
            EXPECT_FALSE (docs.keyPressed (juce::KeyPress (row.code, juce::ModifierKeys (row.mods), 0), &origin)) << row.code;
            EXPECT_EQ (calls, row.call != nullptr ? juce::StringArray (row.call) : juce::StringArray()) << row.code;
            EXPECT_EQ (source.loads, row.loads) << row.code;
        }
    }

    // the product is gone: no reload, but the window still opens
    calls.clear();
    // The source was destroyed at the end of the block above, so this press must open the window
    // without asking it.
    EXPECT_FALSE (docs.keyPressed (juce::KeyPress ('=', juce::ModifierKeys (sc), 0), &origin));
    EXPECT_EQ (calls, juce::StringArray ("window Origin"));

    // Drops the spy while the log it refers to still exists; the DocTool itself lives on into
    // other tests.
    docs.setExporter (nullptr);
}

//==============================================================================
TEST_F (ExportTest, TheWindowShowsAndEditsTheEntryUnderTheMouseWithShiftAndCtrl)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (Xvfb)";

    // Adds an entry whose text mentions another key. The "#" in the middle of a line belongs to
    // the text and starts no new entry.
    ASSERT_TRUE (locations.productFolder.getChildFile ("help.txt")
                     .replaceWithText (juce::String (helpText) + "#Ref/Ref title\nsee #Panel\n"));
    docs.loadHelp (locations);
    // Done before anything hovers, so that the mouse over this panel finds the entry Ref.
    panel.setComponentID ("Ref");
    showTree();

    exporter.openWindow (child);
    auto* dialog = exporter.getWindow();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "DocTool");
    auto* window = dynamic_cast<DocToolWindow*> (dialog->getContentComponent());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getWidth(), 500);
    EXPECT_EQ (window->getTextEditor().getBounds(), juce::Rectangle<int> (0, 20, 500, 480));
    EXPECT_EQ (window->getTxtButton().getBounds(), juce::Rectangle<int> (125, 0, 125, 20));

    // a second request leaves the window as it is, also when it was closed
    dialog->setVisible (false);
    // Must neither build a second window nor bring back the hidden one, as the next two checks
    // show.
    exporter.openWindow (child);
    EXPECT_EQ (exporter.getWindow(), dialog);
    EXPECT_FALSE (dialog->isVisible());

    auto* peer = root.getPeer();
    ASSERT_NE (peer, nullptr);
    // Sends a mouse move through the native peer, as a user would cause it, to the centre of a
    // component. The components used here have no child over their centre, so the one named is the
    // one hit.
    auto moveTo = [&] (juce::Component& c, juce::ModifierKeys mods)
    {
        // The peer expects positions in the root: Grand's centre 5, 5 plus the offsets 5, 20 and
        // 10 of Grand, Child and Panel gives 40, 40.
        const auto at = root.getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
        // the keys held, as the window system would report them
        juce::ModifierKeys::currentModifiers = mods;
        peer->handleModifierKeysChange();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods, 0.0f, 0.0f,
                                juce::Time::currentTimeMillis());
        // Lets the messages caused by the move run before the window is looked at.
        pumpMessages();
    };

    const juce::ModifierKeys sc (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier);

    // without the modifiers the window does not follow
    moveTo (child, {});
    EXPECT_EQ (window->getCurrentComponent(), nullptr);

    // Grand's entry, from the component under the mouse
    moveTo (grand, sc);
    EXPECT_EQ (window->getCurrentComponent(), &grand);
    EXPECT_EQ (window->getTitleLabel().getText(), "Grand");

    // the stored text with its references, and hovering changes nothing
    moveTo (child, sc);
    // Goes by way of Child, so the window changes entries while its editor holds text; that must
    // not be stored as an edit.
    moveTo (panel, sc);
    ASSERT_EQ (window->getCurrentComponent(), &panel);
    // Ref is the last entry in the file, and its text comes back with one line end more than was
    // written.
    EXPECT_EQ (window->getTextEditor().getText(), "see #Panel\n\n");
    EXPECT_EQ (window->getTitleLabel().getText(), "Ref title");
    pumpMessages();
    EXPECT_EQ (docs.findHelpEntryById ("Ref")["text"].toString(), "see #Panel\n\n");

    // an edit is stored in the entry in place
    window->getTextEditor().setText ("edited #Panel", true);
    // The editor reports a change of text through the message loop, so the entry is up to date
    // only after this.
    pumpMessages();
    EXPECT_EQ (docs.findHelpEntryById ("Ref")["text"].toString(), "edited #Panel");

    // a component without an entry gets one, written to the product's help file
    moveTo (noEntry, sc);
    // Hovering alone creates the entry, with the ID as its title and the product's name as its
    // source.
    EXPECT_EQ (window->getCurrentComponent(), &noEntry);
    const auto made = docs.findHelpEntryById ("NoEntry");
    ASSERT_TRUE (made.isObject());
    EXPECT_EQ (made["title"].toString(), "NoEntry");
    EXPECT_EQ (made["source"].toString(), "Pallvenor");
    ASSERT_TRUE (docs.writeHelpFile());
    const auto written = locations.productFolder.getChildFile ("help.txt").loadFileAsString();
    EXPECT_TRUE (written.contains ("#NoEntry/NoEntry\r\n")) << written;
    // The edited text reaches the file too, with its line ends turned into carriage return and
    // line feed.
    EXPECT_TRUE (written.contains ("#Ref/Ref title\r\nedited #Panel\r\n")) << written;

    // The modifiers are a JUCE static; left set, they would look like keys still held to the tests
    // that follow.
    juce::ModifierKeys::currentModifiers = {};
    docs.setExporter (nullptr);
}
} // namespace
} // namespace pallvenor
