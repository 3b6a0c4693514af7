/*
 * Builds a product's settings page and checks its rows: their order, what takes one away and what
 * using them does. Where a test needs config files or skin folders, it puts them on disk before
 * creating the frame whose product reads them. The product then adds its rows to a property panel,
 * where they are found by component id. Menus go to the handler given to MenuSeam, which answers
 * in place of a user.
 */
#include "common/TestSupport.h"
#include "frame/PluginFrame.h"
#include "frame/Product.h"
#include "object/DataFolders.h"
#include "services/MenuSeam.h"
#include "ui/ParameterPropertyComp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace pallvenor;

namespace
{
struct SettingsPageTest : ::testing::Test
{
    SettingsPageTest()
    {
        test::TemporaryDataFolders::clear();
        panel.setSize (300, 2000);
    }

    ~SettingsPageTest() override
    {
        // The handler is shared by all tests and may capture a test's locals by reference. Those
        // are gone by now, so it must not stay registered.
        MenuSeam::setHandler ({});
        test::TemporaryDataFolders::clear();
    }

    static std::unique_ptr<MultiFxFrame> makeFrame()
    {
        auto frame = std::make_unique<MultiFxFrame>();
        // The product attaches itself to the frame, so its pointer is not kept; productOf gets it
        // back from there.
        new ModulatableMultiFxProduct (*frame, new PassThroughElement::Factory (productName));
        return frame;
    }

    // The result of the cast is dereferenced at once, so the frame must already hold a
    // MultiFxProduct, as those from makeFrame() do.
    static MultiFxProduct& productOf (MultiFxFrame& frame) { return *dynamic_cast<MultiFxProduct*> (frame.getProduct()); }

    /** Every row of the panel, section by section, top to bottom. */
    static juce::Array<juce::PropertyComponent*> rowsOf (juce::Component& panel)
    {
        juce::Array<juce::PropertyComponent*> rows;
        // A std::function, so that the lambda can call itself by name. A row ends the descent, and
        // the buttons or sliders inside it are not visited.
        std::function<void (juce::Component&)> walk = [&] (juce::Component& c) {
            if (auto* row = dynamic_cast<juce::PropertyComponent*> (&c))
            {
                rows.add (row);
                return;
            }
            for (auto* child : c.getChildren())
                walk (*child);
        };
        walk (panel);

        // the panel's child order is not its section order: read them as laid out
        std::stable_sort (rows.begin(), rows.end(), [&] (juce::PropertyComponent* a, juce::PropertyComponent* b) {
            // Both positions are converted to the panel's coordinates, because rows of different
            // sections have different parents and their own y values cannot be compared. Rows at
            // the same height keep the order of the walk.
            return panel.getLocalPoint (a, juce::Point<int>()).y < panel.getLocalPoint (b, juce::Point<int>()).y;
        });
        return rows;
    }

    static juce::StringArray idsOf (const juce::Array<juce::PropertyComponent*>& rows)
    {
        juce::StringArray ids;
        for (auto* r : rows)
            ids.add (r->getComponentID());
        return ids;
    }

    // Ids can repeat, as OverSamplingRatio does for realtime and offline; the topmost row wins.
    // Gives null if no row has the id.
    static juce::PropertyComponent* rowWithId (juce::PropertyPanel& panel, const juce::String& id)
    {
        for (auto* r : rowsOf (panel))
            if (r->getComponentID() == id)
                return r;
        return nullptr;
    }

    static void writeFile (const juce::File& file, const juce::String& text)
    {
        // A failed ASSERT leaves only this helper, not the calling test, and compiles only because
        // the return type is void.
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText (text));
    }

    static juce::File skinsFolder() { return DataFolders::getProductFolder (productName).getChildFile ("skins"); }

    juce::PropertyPanel panel;
};
} // namespace

TEST_F (SettingsPageTest, GlobalRowsComeInOrderAndConfigCanTakeTheOpenGLRowAway)
{
    struct Case
    {
        const char* config; // null: no file
        bool openGLRow;
    };

    // No file and openGL="1" both keep the row and only "0" removes it, so six, six and five
    // global rows are expected.
    for (const auto& c : { Case { nullptr, true }, Case { "<config openGL=\"1\"/>", true }, Case { "<config openGL=\"0\"/>", false } })
    {
        test::TemporaryDataFolders::clear();

        if (c.config != nullptr)
            writeFile (Product::getConfigFile(), c.config);

        auto frame = makeFrame();
        juce::PropertyPanel page;
        page.setSize (300, 2000);
        productOf (*frame).addPropertiesTo (page);

        juce::StringArray expected { "Power", "SaveDefault", "ShowHelp", "HelpDelay", "OpenGL", "Compensate" };
        if (! c.openGLRow)
            expected.removeString ("OpenGL");

        const auto rows = rowsOf (page);
        juce::StringArray global;
        // Stopping at rows.size() makes a page with too few rows fail in the comparison below
        // instead of reading past the end.
        for (int i = 0; i < expected.size() && i < rows.size(); ++i)
            global.add (rows[i]->getComponentID());

        EXPECT_EQ (global.joinIntoString (","), expected.joinIntoString (",")) << (c.config ? c.config : "no file");
        EXPECT_EQ (page.getSectionNames()[0], "global settings");

        for (int i = 0; i < expected.size() && i < rows.size(); ++i)
            EXPECT_EQ (rows[i]->getPreferredHeight(), 20);

        // the chain element's mono row and its two oversamplers, the offline one synced to the other
        EXPECT_EQ (page.getSectionNames().joinIntoString (","),
                   "global settings,Pallvenor,realtime oversampling,offline oversampling");
        // Everything up to and including "Compensate," is cut off, which leaves eight ids. With no
        // skin folder on disk there are no skin rows among them.
        const auto tail = idsOf (rows);
        EXPECT_EQ (tail.joinIntoString (",").fromFirstOccurrenceOf ("Compensate,", false, false),
                   "Mono,OverSamplingRatio,OverSamplingType,MinRate,OverSamplingSync,OverSamplingRatio,OverSamplingType,MinRate");
    }
}

TEST_F (SettingsPageTest, SaveAsksBeforeReplacingAndADismissedQuestionLeavesTheFile)
{
    auto frame = makeFrame();
    productOf (*frame).addPropertiesTo (panel);
    const auto file = frame->getProduct()->getDefaultFile();

    // Collects the texts over both clicks, so a question asked at the first save would show up
    // too. The answer 0 is what a JUCE menu gives when it is closed without a choice.
    juce::StringArray asked;
    MenuSeam::setHandler ([&] (const juce::PopupMenu& menu, MenuSeam::ResultCallback answer) {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            asked.add (it.getItem().text);
        answer (0);
    });

    auto* row = rowWithId (panel, "SaveDefault");
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getName(), "save current state as default");
    juce::TextButton* button = nullptr;
    for (auto* child : row->getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child))
            button = b;
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getButtonText(), "save");

    // missing: written without a question, its folders made
    ASSERT_FALSE (file.getParentDirectory().exists());
    // triggerClick() only posts the click; without pumping messages the checks would run before
    // the save.
    button->triggerClick();
    test::pumpMessages();
    EXPECT_TRUE (asked.isEmpty());
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (juce::parseXML (file)->getTagName(), "preset");

    // present: the question comes, and dismissing it keeps every byte
    const juce::String before = "<preset type=\"Pallvenor\" version=\"2.2\"><kept/></preset>";
    writeFile (file, before);
    // Changes the state as well, so the file cannot stay the same merely because there was nothing
    // new to save.
    frame->getProduct()->getHelpDelay().setValue (1.75);
    button->triggerClick();
    test::pumpMessages();
    EXPECT_EQ (asked, juce::StringArray ({ "overwrite current settings?" }));
    EXPECT_EQ (file.loadFileAsString(), before);
}

TEST_F (SettingsPageTest, SkinChoiceOnlyForMoreThanOneFolderShowingTheCurrentOne)
{
    // The folder stays empty: it counts as a choice even without a skin.vexoskin in it.
    ASSERT_TRUE (skinsFolder().getChildFile ("Beta").createDirectory().wasOk());

    {
        auto frame = makeFrame();
        productOf (*frame).addPropertiesTo (panel);
        EXPECT_EQ (rowWithId (panel, "Skins"), nullptr);
        // one folder gives no choice, but the skin's own rows are there
        EXPECT_TRUE (panel.getSectionNames().contains ("ui"));
        EXPECT_NE (rowWithId (panel, "SkinScale"), nullptr);
        EXPECT_NE (rowWithId (panel, "SkinScaleReset"), nullptr);
        EXPECT_NE (rowWithId (panel, "SkinReadouts"), nullptr);
        // The panel belongs to the fixture and outlives this block. The rows are removed while
        // their product still exists, and the second product starts with an empty panel.
        panel.clear();
    }

    ASSERT_TRUE (skinsFolder().getChildFile ("alpha").createDirectory().wasOk());
    auto frame = makeFrame();
    auto& product = productOf (*frame);
    product.setSkin ("Beta");
    product.addPropertiesTo (panel);

    // The cast passes a null pointer through, so the next check covers both a missing row and one
    // of another type.
    auto* row = dynamic_cast<ParameterPropertyComp*> (rowWithId (panel, "Skins"));
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (panel.getSectionNames()[1], "ui");

    auto* choice = product.getSkinChoice();
    ASSERT_NE (choice, nullptr);
    ASSERT_EQ (choice->getNumOptions(), 2);
    // The order ignores case; by character code "Beta" would come before "alpha". The choice's
    // value counts from 1, so "Beta" at index 1 has the value 2.
    EXPECT_EQ (choice->getOptions()[0]->getName(), "alpha");
    EXPECT_EQ (choice->getOptions()[1]->getName(), "Beta");
    EXPECT_DOUBLE_EQ (choice->getValue(), 2.0);
    EXPECT_EQ (row->getSlider().getText(), "Beta");

    // choosing the other folder from the row's menu selects that skin
    MenuSeam::setHandler ([] (const juce::PopupMenu&, MenuSeam::ResultCallback answer) { answer (1); });
    auto& slider = row->getSlider();
    const auto now = juce::Time::getCurrentTime();
    // A hand-made single left click, passed straight to the slider, so no real mouse is involved.
    // The handler above answers 1, the first entry, which is "alpha".
    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f },
                                  juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &slider, &slider,
                                  now, { 5.0f, 5.0f }, now, 1, false);
    slider.mouseDown (click);
    slider.mouseUp (click);

    EXPECT_DOUBLE_EQ (choice->getValue(), 1.0);
    EXPECT_EQ (juce::File (product.getSkinPath()), skinsFolder().getChildFile ("alpha").getChildFile ("skin.vexoskin"));
    // Choosing a skin must not become an undo step.
    EXPECT_FALSE (frame->getHistory().canUndo());
}
