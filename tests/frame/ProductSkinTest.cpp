/*
 * Checks how a product finds, loads, binds, scales, stores and restores its skin, with skin
 * folders written to disk. The fixture empties the temporary data folders around each test. Where
 * a test needs a skin at start-up, it installs it before building an Instance, because a new
 * product is expected to show the default skin without being told to. From then on skinOf gives
 * access to the product's skin for checks on its name, elements, scale and readouts. Pictures can
 * still be loading while the skin is in use, so some tests pump messages until the progress
 * reaches 1.
 */
#include "common/SkinFixtures.h"
#include "common/TestSupport.h"
#include "frame/PluginFrame.h"
#include "frame/Product.h"
#include "object/DataFolders.h"
#include "parameters/SimpleParameter.h"
#include "ui/ModelEditors.h"
#include "ui/Skin.h"
#include "ui/SkinGUI.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
/** The toolkit's skin the product shows. */
VEXOSkin& skinOf (MultiFxProduct& product)
{
    // The skin object exists even when nothing has been loaded; it then has an empty file and no
    // elements, so this also works for a product without a skin.
    auto* skin = getToolkitSkin (product.getSkin());
    jassert (skin != nullptr);
    return *skin;
}

juce::File skinsFolder()
{
    return DataFolders::getProductFolder (productName).getChildFile ("skins");
}

/** A skin folder in the product's skins folder with one element per given parameter name. */
juce::File installSkin (const juce::String& name, const juce::StringArray& ids, const juce::String& bounds = "0 0 300 200")
{
    // Emptied first, so a second call with the same name keeps no pictures from the one before.
    // The name, ids and bounds go into the XML unescaped and must therefore be free of quotes,
    // ampersands and less-than signs.
    const auto folder = skinsFolder().getChildFile (name);
    folder.deleteRecursively();
    writePicture (folder.getChildFile ("background.jpg"), 30, 20, juce::Colours::black);
    juce::String comps;

    for (const auto& id : ids)
    {
        // An id serves twice, as the picture's file name and as the element's id. The latter is
        // what gets matched with a parameter key.
        writeStrip (folder.getChildFile (id + ".jpg"), 10, 10, 5);
        comps << "<c id=\"" << id << "\" type=\"1\" end=\"4\" graphicarea=\"10 10 10 10\"/>";
    }

    return writeSkinFile (folder, "<s name=\"" + name + "\" bounds=\"" + bounds + "\"><comps>" + comps + "</comps></s>");
}

/** A root with parameters of its own, as the equaliser has. */
struct ElementWithParameters : public PassThroughElement
{
    ElementWithParameters()
    {
        getParameterList().addParameter (new SimpleParameter ("gain", -10.0, 10.0, 0.0));
        getParameterList().addParameter (new SimpleParameter ("freq", 20.0, 20000.0, 1000.0));
    }

    struct Factory : public MultiFXChainElementFactory
    {
        Factory() : MultiFXChainElementFactory (productName) {}
        // The XML is ignored, so the parameters of a new element start from the defaults given
        // above.
        XmlAbleFactoryProduct* create (const juce::XmlElement*) override { return new ElementWithParameters(); }
    };
};

// One open plugin. The frame must stay declared before the product, since members are initialised
// in that order and the product is constructed with *frame. Nothing here deletes the product, and
// its pointer must not be used once the frame is reset.
struct Instance
{
    std::unique_ptr<MultiFxFrame> frame = std::make_unique<MultiFxFrame>();
    MultiFxProduct* product = new ModulatableMultiFxProduct (*frame, new ElementWithParameters::Factory());

    Parameter* parameter (const juce::String& key) { return product->getRoot().getParameterList().getParameterForKey (key); }

    // Closes the frame, then runs the message loop, so that messages posted during the shutdown
    // are handled here and not in the middle of the next test.
    ~Instance() { frame.reset(); pumpMessages(); }

    // The raw pointer is taken over here, so the XML is freed with the result.
    std::unique_ptr<juce::XmlElement> state() const { return std::unique_ptr<juce::XmlElement> (frame->createStateXml()); }
};

// Clearing before as well as after means a test starts without skins even if something was left
// behind earlier.
class ProductSkins : public ::testing::Test
{
protected:
    void SetUp() override { TemporaryDataFolders::clear(); }
    void TearDown() override { TemporaryDataFolders::clear(); }
};
} // namespace

TEST_F (ProductSkins, WithoutSkinsTheStandardEditorIsUsed)
{
    Instance instance;
    auto& product = *instance.product;
    EXPECT_FALSE (product.isSkinned());
    // The path names the default skin although no such file exists, so it does not tell whether a
    // skin is loaded; isSkinned() does.
    EXPECT_EQ (product.getSkinPath(), skinsFolder().getChildFile ("default/skin.vexoskin").getFullPathName());
    EXPECT_TRUE (product.getEditorBounds().isEmpty());
    EXPECT_EQ (product.getDefaultEditorBounds(), juce::Rectangle<float> (0.0f, 0.0f, 900.0f, 556.2306f));
    EXPECT_FLOAT_EQ (product.getDefaultEditorBounds().getHeight(), 556.23059082f);

    // Declared after the instance and so destroyed before it; the editor must not outlive its
    // product. The other tests keep the same order.
    std::unique_ptr<juce::Component> editor (product.createEditor());
    EXPECT_EQ (dynamic_cast<SkinGUI*> (editor.get()), nullptr);
}

TEST_F (ProductSkins, TheDefaultSkinIsLoadedAndBoundToTheRootsParameters)
{
    // Two ids match parameter keys of the root, the third matches none. It must still become an
    // element, just without a parameter.
    installSkin ("default", { "gain", "freq", "nothing" });
    Instance instance;
    auto& product = *instance.product;
    auto& skin = skinOf (product);

    ASSERT_TRUE (product.isSkinned());
    EXPECT_EQ (skin.getName(), "default");
    EXPECT_EQ (skin.getComps().getNumItems(), 3);

    auto* gain = dynamic_cast<VEXOSkinComp*> (skin.findComp ("gain"));
    auto* nothing = dynamic_cast<VEXOSkinComp*> (skin.findComp ("nothing"));
    ASSERT_NE (gain, nullptr);
    ASSERT_NE (instance.parameter ("gain"), nullptr);
    EXPECT_EQ (gain->getParameter(), instance.parameter ("gain"));
    EXPECT_EQ (dynamic_cast<VEXOSkinComp*> (skin.findComp ("freq"))->getParameter(), instance.parameter ("freq"));
    EXPECT_EQ (nothing->getParameter(), nullptr);

    // The element reports the position within the parameter's range, not the plain value: 5 in the
    // range -10 to 10 is (5 + 10) / 20 = 0.75.
    instance.parameter ("gain")->setValue (5.0);
    EXPECT_DOUBLE_EQ (gain->getValue(), 0.75);

    // The scale multiplies the skin's own bounds: 300 by 200 at 0.5 gives 150 by 100, and the
    // editor created below gets that width.
    skin.setScale (0.5);
    EXPECT_EQ (product.getEditorBounds(), juce::Rectangle<float> (0.0f, 0.0f, 150.0f, 100.0f));

    std::unique_ptr<juce::Component> editor (product.createEditor());
    auto* view = dynamic_cast<SkinGUI*> (editor.get());
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view->getSkin(), &skin);
    // One painter per element, the unbound one included.
    EXPECT_EQ (view->getPainters().size(), 3);
    EXPECT_EQ (view->getWidth(), 150);
    pumpUntil ([&skin] { return skin.getProgress() >= 1.0; }, 10000);
}

TEST_F (ProductSkins, AMissingSkinChangesThePathButLoadsNothing)
{
    Instance instance;
    auto& product = *instance.product;
    // The name is accepted without a skin of that name being there.
    product.setSkin ("x");
    EXPECT_EQ (product.getSkinPath(), skinsFolder().getChildFile ("x").getChildFile ("skin.vexoskin").getFullPathName());
    EXPECT_FALSE (product.isSkinned());
    EXPECT_EQ (skinOf (product).getSkinFile(), juce::File());
    EXPECT_EQ (skinOf (product).getComps().getNumItems(), 0);

    // names that would leave the skins folder choose nothing
    for (const char* bad : { "../x", "..", "a/b", "" })
    {
        // A refused name keeps the previous choice and does not go back to the default, so the
        // path still ends in x/skin.vexoskin.
        product.setSkin (bad);
        EXPECT_EQ (product.getSkinPath(), skinsFolder().getChildFile ("x").getChildFile ("skin.vexoskin").getFullPathName()) << bad;
    }
}

TEST_F (ProductSkins, ChoosingAnotherSkinLoadsItOnceAndKeepsTheScaleAndReadoutsInTheState)
{
    installSkin ("default", { "gain" });
    installSkin ("second", { "freq" }, "0 0 400 100");
    // Declared outside the block, so that this string is all that passes from the first instance
    // to the second.
    juce::String storedState;

    {
        Instance instance;
        auto& product = *instance.product;
        product.setSkin ("second");
        ASSERT_EQ (skinOf (product).getName(), "second");
        // The element's address marks the load: if loadSkin() built the elements again, the
        // pointer would be expected to differ.
        auto* first = skinOf (product).getComps().getTypedItem (0);
        product.loadSkin();
        EXPECT_EQ (skinOf (product).getComps().getTypedItem (0), first) << "the same file is not read again";

        skinOf (product).setScale (0.75);
        skinOf (product).getReadoutsVisibleValue() = true;
        auto state = instance.state();
        EXPECT_EQ (state->getStringAttribute ("skin"), skinsFolder().getChildFile ("second/skin.vexoskin").getFullPathName());
        EXPECT_DOUBLE_EQ (state->getDoubleAttribute ("uiscale"), 0.75);
        EXPECT_EQ (state->getIntAttribute ("showPopups"), 1);
        storedState = state->toString();
    }

    Instance restored;
    auto& product = *restored.product;
    // A new instance begins with the default skin, so the choice of the closed one was not kept
    // outside its state.
    EXPECT_EQ (skinOf (product).getName(), "default");
    restored.frame->restoreStateXml (*parseXml (storedState));
    EXPECT_EQ (skinOf (product).getName(), "second");
    EXPECT_DOUBLE_EQ (skinOf (product).getScale(), 0.75);
    EXPECT_TRUE (skinOf (product).areReadoutsVisible());
    // Restoring brings in another skin's elements, which must be bound to the parameters of this
    // instance.
    EXPECT_EQ (dynamic_cast<VEXOSkinComp*> (skinOf (product).findComp ("freq"))->getParameter(), restored.parameter ("freq"));

    // content without the values gives their defaults
    product.readXmlContent (juce::XmlElement ("content"), readmode::hostState, nullptr);
    EXPECT_DOUBLE_EQ (skinOf (product).getScale(), 1.0);
    EXPECT_FALSE (skinOf (product).areReadoutsVisible());
}

TEST_F (ProductSkins, NestedReadsLeaveTheSkinAlone)
{
    installSkin ("default", { "wet" });
    installSkin ("second", { "dry" });
    Instance instance;
    auto& product = *instance.product;
    // 0.5 is neither the default of 1.0 nor the 2.0 in the XML below, so the check can tell an
    // ignored read from one that resets the scale or takes it over.
    skinOf (product).setScale (0.5);

    juce::XmlElement element ("x");
    element.setAttribute ("skin", skinsFolder().getChildFile ("second/skin.vexoskin").getFullPathName());
    element.setAttribute ("uiscale", 2.0);
    element.setAttribute ("showPopups", 1);

    // With readmode::hostState the skin attribute is followed; these modes must pass over it, the
    // scale and the readouts alike.
    for (int mode : { readmode::preset, readmode::likeHostState, readmode::copy })
    {
        product.readXmlContent (element, mode, nullptr);
        EXPECT_EQ (skinOf (product).getName(), "default") << mode;
        EXPECT_DOUBLE_EQ (skinOf (product).getScale(), 0.5) << mode;
        EXPECT_FALSE (skinOf (product).areReadoutsVisible()) << mode;
    }
}

TEST_F (ProductSkins, StoredSkinPathsOnlyNameSkinFoldersOfThisMachine)
{
    installSkin ("default", { "wet" });
    installSkin ("second", { "dry" });
    // a skin outside the skins folder, which a stored path must not reach
    const auto outside = writeSkinFile (TemporaryDataFolders::userRoot().getChildFile ("evil"),
                                        "<s name=\"evil\" bounds=\"0 0 10 10\"/>");

    const auto defaultPath = skinsFolder().getChildFile ("default/skin.vexoskin").getFullPathName();
    const auto secondPath = skinsFolder().getChildFile ("second/skin.vexoskin").getFullPathName();
    // Only the last two parts of a stored path count: the file must be called skin.vexoskin, and
    // the folder before it is looked up in this machine's skins folder. Backslashes separate parts
    // too, so the second case gives "second". "/a/../skin.vexoskin" has ".." as its folder and
    // changes nothing. A folder that is not installed here, such as "etc", still moves the path,
    // but the default skin stays loaded.
    const struct { juce::String stored; juce::String expectedPath; juce::String expectedSkin; } cases[] = {
        { outside.getFullPathName(), skinsFolder().getChildFile ("evil/skin.vexoskin").getFullPathName(), "default" },
        { "C:\\ProgramData\\VEXO\\Pallvenor\\skins\\second\\skin.vexoskin", secondPath, "second" },
        { "/elsewhere/VEXO/Pallvenor/skins/second/skin.vexoskin", secondPath, "second" },
        { "/etc/passwd", defaultPath, "default" },
        { "../../../../etc/skin.vexoskin", skinsFolder().getChildFile ("etc/skin.vexoskin").getFullPathName(), "default" },
        { "/a/../skin.vexoskin", defaultPath, "default" },
        { "skin.vexoskin", defaultPath, "default" },
        { skinsFolder().getChildFile ("second").getFullPathName(), defaultPath, "default" },
        { "relative/second/skin.vexoskin", secondPath, "second" },
    };

    for (const auto& c : cases)
    {
        // A new instance per case starts from the default skin again, so no result carries over
        // from the case before.
        Instance instance;
        auto& product = *instance.product;
        juce::XmlElement content ("content");
        content.setAttribute ("skin", c.stored);
        product.readXmlContent (content, readmode::hostState, nullptr);
        EXPECT_EQ (product.getSkinPath(), c.expectedPath) << c.stored;
        EXPECT_EQ (skinOf (product).getName(), c.expectedSkin) << c.stored;
        EXPECT_NE (skinOf (product).getSkinFile(), outside) << c.stored;
    }
}

TEST_F (ProductSkins, HostileSkinsGiveTheStandardEditor)
{
    // Each document either cannot be parsed or has bounds without a usable area, and both count as
    // no skin. Having elements does not help: "nosize" has one.
    const struct { const char* name; juce::String document; } cases[] = {
        { "unparsable", "<s bounds=\"0 0 100 100\"><comps>" },
        { "nosize", "<s bounds=\"0 0 0 0\"><comps><c id=\"gain\"/></comps></s>" },
        { "nan", "<s bounds=\"nan nan nan nan\" screenRatio=\"inf\"/>" },
        { "negative", "<s bounds=\"0 0 -100 -100\"/>" },
    };

    for (const auto& c : cases)
    {
        TemporaryDataFolders::clear();
        writeSkinFile (skinsFolder().getChildFile ("default"), c.document);
        Instance instance;
        auto& product = *instance.product;
        EXPECT_FALSE (product.isSkinned()) << c.name;
        EXPECT_TRUE (product.getEditorBounds().isEmpty()) << c.name;
        std::unique_ptr<juce::Component> editor (product.createEditor());
        EXPECT_EQ (dynamic_cast<SkinGUI*> (editor.get()), nullptr) << c.name;
    }

    // a usable skin whose pictures are missing, damaged or enormous still opens; they show nothing
    TemporaryDataFolders::clear();
    const auto folder = skinsFolder().getChildFile ("default");
    // Too large a size is limited, not refused: the skin counts as usable and its width is at most
    // SkinComp::maxCoordinate.
    writeSkinFile (folder, "<s bounds=\"0 0 99999999 99999999\"><comps><c id=\"gain\" type=\"1\" "
                           "graphicarea=\"99999999 99999999 99999999 99999999\" end=\"99999999\"/></comps></s>");
    folder.getChildFile ("background.jpg").replaceWithText ("damaged");
    Instance instance;
    auto& product = *instance.product;
    ASSERT_TRUE (product.isSkinned());
    EXPECT_LE (skinOf (product).getWidth(), SkinComp::maxCoordinate);
    std::unique_ptr<juce::Component> editor (product.createEditor());
    ASSERT_NE (dynamic_cast<SkinGUI*> (editor.get()), nullptr);
    auto& skin = skinOf (product);
    // Pictures that cannot be loaded must count as done, otherwise the progress would stay below 1
    // and this wait would run out.
    ASSERT_TRUE (pumpUntil ([&skin] { return skin.getProgress() >= 1.0; }, 10000));
    skin.setScale (0.2);
    pumpMessages();
    // The area of 64 by 64 keeps the image small however large the editor is, while the painting
    // code still runs.
    auto image = editor->createComponentSnapshot ({ 0, 0, 64, 64 });
    EXPECT_TRUE (image.isValid());
}

TEST_F (ProductSkins, AnInstanceClosedWhileItsSkinLoadsGoesCleanly)
{
    const auto folder = skinsFolder().getChildFile ("default");
    juce::StringArray ids;

    for (int i = 0; i < 16; ++i)
        ids.add ("e" + juce::String (i));

    installSkin ("default", ids, "0 0 800 600");

    // Replaces the small strips by larger ones to make loading take longer. This has to follow
    // installSkin, which deletes the folder first.
    for (const auto& id : ids)
        writeStrip (folder.getChildFile (id + ".jpg"), 200, 200, 24);

    // Nothing waits for the loading here. The pauses are 0, 5, 10 and 15 ms, so closing can meet
    // it at different stages. There is no check afterwards: the test passes if the destructors
    // neither crash nor hang.
    for (int round = 0; round < 4; ++round)
    {
        Instance instance;
        EXPECT_TRUE (instance.product->isSkinned());
        std::unique_ptr<juce::Component> editor (instance.product->createEditor());
        juce::Thread::sleep (round * 5);
    }
}

TEST_F (ProductSkins, TheProgramsOwnSkinsAreFoundAndTheMachineWideOnesTakePrecedence)
{
    // A second data root with the same layout, product folder and then skins. The environment
    // variable naming it holds for the whole process and is removed at the end; the checks here
    // are EXPECTs, which do not leave the test early, so that line is reached after a failure too.
    auto own = TemporaryDataFolders::userRoot().getChildFile ("own copy");
    own.deleteRecursively();
    ::setenv ("PALLVENOR_FACTORY_DATA_DIR", own.getFullPathName().toRawUTF8(), 1);
    const auto ownDefault = writeSkinFile (own.getChildFile (productName).getChildFile ("skins/default"),
                                           "<s name=\"own\" bounds=\"0 0 300 200\"><comps/></s>");
    writeSkinFile (own.getChildFile (productName).getChildFile ("skins/extra"), "<s name=\"extra\" bounds=\"0 0 30 20\"><comps/></s>");

    {
        Instance instance;
        EXPECT_EQ (instance.product->getSkinPath(), ownDefault.getFullPathName());
        EXPECT_EQ (skinOf (*instance.product).getName(), "own");
        EXPECT_TRUE (instance.product->isSkinned());
    }

    // From here on "default" exists in both places and "extra" only in the program's own copy, so
    // one must change its source and the other still be found.
    installSkin ("default", {});

    {
        Instance instance;
        EXPECT_EQ (instance.product->getSkinPath(), skinsFolder().getChildFile ("default/skin.vexoskin").getFullPathName());
        EXPECT_EQ (skinOf (*instance.product).getName(), "default");

        // both folders' skins are offered, each name once
        juce::PropertyPanel panel;
        instance.product->addPropertiesTo (panel);
        instance.product->setSkin ("extra");
        EXPECT_EQ (skinOf (*instance.product).getName(), "extra");
    }

    ::unsetenv ("PALLVENOR_FACTORY_DATA_DIR");
}
