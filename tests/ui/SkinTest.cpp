/*
 * Checks skins from the file on disk to the painted pixel: reading the XML and pictures, binding
 * elements to parameters, choosing frames and laying out the view. Data runs one way in most
 * tests: a Skin reads a document, its elements are bound to parameters, and a SkinGUI shows them
 * and turns resizing or clicks back into scale and values. Pictures load in the background and
 * several changes arrive through messages, so tests pump messages or wait for full progress before
 * they look at a result. Many inputs are damaged or extreme on purpose, and the expected outcome
 * is then a limited value or the previous skin left as it was.
 */
#include "common/HostileXml.h"
#include "common/SkinFixtures.h"
#include "common/TestSupport.h"
#include "parameters/SimpleParameter.h"
#include "ui/Skin.h"
#include "ui/SkinComponents.h"
#include "ui/SkinFiles.h"
#include "ui/SkinGUI.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
// An empty folder under the test run's common root. Whatever a previous call with the same name
// left there is deleted, so two tests that share a name would wipe each other's files.
juce::File freshFolder (const juce::String& name)
{
    auto folder = TemporaryDataFolders::commonRoot().getChildFile ("skintest").getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

// Pumps messages until the skin reports full progress, for at most ten seconds. The result is
// false on a timeout, so a test that depends on the pictures has to check it.
bool waitForPictures (Skin& skin)
{
    return pumpUntil ([&skin] { return skin.getProgress() >= 1.0; }, 10000);
}

// Compares red, green and blue, each within the tolerance. Alpha is ignored.
bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// Amount 0 gives a and amount 1 gives b.
juce::Colour blend (juce::Colour a, juce::Colour b, float amount)
{
    return a.interpolatedWith (b, amount);
}

// XML for n elements with the ids e0 to e(n-1), all of them on the same 10 by 10 area. No pictures
// are written, so a test that needs them has to make files of the same names.
juce::String elements (int n)
{
    juce::String comps;

    for (int i = 0; i < n; ++i)
        comps << "<c id=\"e" << i << "\" graphicarea=\"0 0 10 10\"/>";

    return comps;
}

// Replaces the real display area for as long as it lives, so the expected scales do not depend on
// the machine. The destructor lifts the override even when a failed assertion leaves the test
// early.
struct DisplayArea
{
    explicit DisplayArea (juce::Rectangle<int> area) { Skin::setUsableDisplayAreaOverride (area); }
    ~DisplayArea() { Skin::setUsableDisplayAreaOverride (std::nullopt); }
};
} // namespace

//==============================================================================
TEST (SkinFiles, FlagsReadTheFirstNonBlankCharacter)
{
    // Leading blanks are skipped, and then a single character decides, in either case: "x1" is
    // false because the 1 comes second. Empty and blank texts have no such character and count as
    // false.
    const struct { const char* text; bool expected; } cases[] = {
        { "1", true }, { "true", true }, { " Yes", true }, { "Y", true }, { "T", true },
        { "0", false }, { "no", false }, { "", false }, { " ", false }, { "false", false }, { "x1", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (skinfiles::parseFlag (c.text), c.expected) << c.text;
}

TEST (SkinFiles, PictureNamesNeverLeaveTheSkinFolder)
{
    const auto folder = freshFolder ("names");

    // Separators of both kinds, a leading tilde, the empty name and two dots in a row are all
    // refused, even in "x..y", where they climb nowhere.
    for (const char* bad : { "../x", "/etc/x", "a/b", "..", "a\\b", "", "x..y", "~x" })
        EXPECT_FALSE (skinfiles::pictureFile (folder, bad).has_value()) << bad;

    // The name is given without an extension; the result always lies directly in the skin's
    // folder.
    EXPECT_EQ (skinfiles::pictureFile (folder, "knob"), folder.getChildFile ("knob.jpg"));
}

TEST (SkinFiles, PicturesAreSizeCheckedBeforeDecoding)
{
    const auto folder = freshFolder ("sizes");

    // a PNG header claiming 100000 x 100000 pixels is refused without decoding
    juce::MemoryOutputStream png;
    // The length is given because the text holds zero bytes, at which a string function would
    // stop.
    png.write ("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (juce::uint8 b : { 0, 1, 0x86, 0xa0, 0, 1, 0x86, 0xa0, 8, 2, 0, 0, 0 })
        png.writeByte ((char) b);
    // The file consists of a header and no picture data at all.
    folder.getChildFile ("huge.jpg").replaceWithData (png.getData(), png.getDataSize());
    EXPECT_FALSE (skinfiles::loadPicture (folder.getChildFile ("huge.jpg")).isValid());

    // Text that is no picture format and a file that does not exist must both give an invalid
    // image, not an error the caller has to handle.
    folder.getChildFile ("junk.jpg").replaceWithText ("not a picture at all");
    EXPECT_FALSE (skinfiles::loadPicture (folder.getChildFile ("junk.jpg")).isValid());
    EXPECT_FALSE (skinfiles::loadPicture (folder.getChildFile ("missing.jpg")).isValid());

    // Frames are stacked from top to bottom: 3 frames of 7 by 5 pixels make a picture 7 wide and
    // 15 high.
    writeStrip (folder.getChildFile ("ok.jpg"), 7, 5, 3);
    const auto ok = skinfiles::loadPicture (folder.getChildFile ("ok.jpg"));
    ASSERT_TRUE (ok.isValid());
    EXPECT_EQ (ok.getWidth(), 7);
    EXPECT_EQ (ok.getHeight(), 15);

    // The size can be read from this header, so the refusal above came from the size and not from
    // a header that could not be understood.
    const auto size = skinfiles::readPictureSize (png.getData(), png.getDataSize());
    ASSERT_TRUE (size.has_value());
    EXPECT_EQ (size->x, 100000);
}

TEST (SkinFiles, DamagedPicturesNeverCrashTheReader)
{
    const auto folder = freshFolder ("damaged");
    juce::Image picture (juce::Image::RGB, 64, 48, true);
    {
        // In its own scope, so that drawing is finished before the image is encoded.
        juce::Graphics g (picture);
        g.setGradientFill (juce::ColourGradient (juce::Colours::red, 0, 0, juce::Colours::blue, 64, 48, false));
        g.fillAll();
    }

    juce::MemoryOutputStream jpeg, png;
    juce::JPEGImageFormat().writeImageToStream (picture, jpeg);
    juce::PNGImageFormat().writeImageToStream (picture, png);
    const auto file = folder.getChildFile ("p.jpg");

    // an intact JPEG reads back close to what was written
    file.replaceWithData (jpeg.getData(), jpeg.getDataSize());
    const auto intact = skinfiles::loadPicture (file);
    ASSERT_TRUE (intact.isValid());
    EXPECT_EQ (intact.getWidth(), 64);
    // JPEG is lossy, hence the wider tolerance of 12.
    EXPECT_TRUE (near (intact.getPixelAt (32, 24), picture.getPixelAt (32, 24), 12));

    // A fixed seed: a failure comes back with the same damage on the next run.
    juce::Random random (42);

    for (const auto* original : { &jpeg, &png })
    {
        // Three kinds of damage take turns. Remainder 0 cuts the data to a random length, which
        // may be zero; remainder 1 overwrites bytes anywhere; remainder 2 overwrites bytes near
        // the start, after the first two, so that the format is still recognised and the damage
        // falls on the headers.
        for (int i = 0; i < 600; ++i)
        {
            // A copy for each round, so the damage does not add up.
            juce::MemoryBlock data (original->getData(), original->getDataSize());
            // Fetched before the size may change, but used just in the branch that leaves the size
            // alone.
            auto* bytes = static_cast<juce::uint8*> (data.getData());

            if (i % 3 == 0)
                data.setSize ((size_t) random.nextInt ((int) data.getSize()));
            else
                for (int k = 0; k < 1 + random.nextInt (6); ++k)
                    bytes[(i % 3 == 1 ? 0 : 2) + random.nextInt (i % 3 == 1 ? (int) data.getSize() : 200)] = (juce::uint8) random.nextInt (256);

            file.replaceWithData (data.getData(), data.getSize());
            const auto image = skinfiles::loadPicture (file);

            // A damaged file may still decode. Then its sides have to respect the limit, whatever
            // its header claimed.
            if (image.isValid())
            {
                EXPECT_LE (image.getWidth(), skinfiles::maxPictureSide);
                EXPECT_LE (image.getHeight(), skinfiles::maxPictureSide);
            }
        }
    }
}

//==============================================================================
TEST (Skin, ReadsElementsInFileOrderWithTheirDefaults)
{
    // The names of the root and of the element tags play no part, as "anything", "a", "b" and "c"
    // show; the id attribute names an element.
    Skin skin;
    auto doc = parseXml ("<anything name=\"blue\" screenRatio=\"0.7\" bounds=\"1, 2, 300, 200\"><comps>"
                         "<a id=\"first\" start=\"8\" end=\"3\"/>"
                         "<b id=\"second\" sensitivity=\"250\" graphicarea=\"10;20;30;40\" parameterIndex=\"7\"/>"
                         "<c id=\"third\" interpolation=\"yes\" type=\"2\" clip=\"1\" gradient=\"0.25\" title=\"T\" help=\"H\"/>"
                         "</comps><other/></anything>");
    // The rectangles are written with commas, semicolons and, in other tests, blanks. All of them
    // are accepted.
    skin.readFromXml (*doc);

    EXPECT_EQ (skin.getName(), "blue");
    EXPECT_DOUBLE_EQ (skin.getScreenRatio(), 0.7);
    EXPECT_EQ (skin.getBounds().getRectangle(), juce::Rectangle<int> (1, 2, 300, 200));
    ASSERT_EQ (skin.getComps().getNumItems(), 3);

    auto* first = skin.getComps().getTypedItem (0);
    auto* second = skin.getComps().getTypedItem (1);
    auto* third = skin.getComps().getTypedItem (2);
    EXPECT_EQ (first->getName(), "first");
    // The start of 8 lies beyond the end of 3 and is pulled down to it, which leaves the empty
    // range from 3 to 3.
    EXPECT_EQ (first->getFrameRange(), juce::Range<int> (3, 3));
    // Without a parameterIndex an element takes its place in the file, so the first has 0 and the
    // third has 2, although the second asked for 7.
    EXPECT_EQ (first->getParameterIndex(), 0);
    EXPECT_EQ (first->getSensitivity(), 100);
    // The area of an element that names none.
    EXPECT_EQ (first->getGraphicArea().getRectangle(), juce::Rectangle<int> (0, 0, 20, 20));
    EXPECT_EQ (second->getParameterIndex(), 7);
    EXPECT_EQ (second->getSensitivity(), 250);
    EXPECT_EQ (second->getGraphicArea().getRectangle(), juce::Rectangle<int> (10, 20, 30, 40));
    EXPECT_EQ (third->getParameterIndex(), 2);
    EXPECT_TRUE (third->usesInterpolation());
    EXPECT_EQ (third->getType(), 2);
    EXPECT_EQ (third->getClip(), 1);
    EXPECT_DOUBLE_EQ (third->getGradient(), 0.25);
    EXPECT_EQ (third->getTitle(), "T");
    EXPECT_EQ (third->getHelp(), "H");
    EXPECT_FALSE (first->usesInterpolation());
}

TEST (Skin, HostileValuesAreLimited)
{
    // Values that are not finite fall back to the default, while finite values out of range are
    // moved to the nearest limit.
    Skin skin;
    auto doc = parseXml ("<s screenRatio=\"nan\" bounds=\"0 0 99999999999 -5\"><comps>"
                         "<c id=\"a\" sensitivity=\"inf\" gradient=\"nan\" start=\"-4\" end=\"99999999\" "
                         "graphicarea=\"-99999999 5 99999999 99999999\"/>"
                         "<c id=\"b\" sensitivity=\"-7\" gradient=\"3\"/>"
                         "</comps></s>");
    skin.readFromXml (*doc);

    EXPECT_DOUBLE_EQ (skin.getScreenRatio(), 0.5);
    EXPECT_EQ (skin.getWidth(), SkinComp::maxCoordinate);
    // A negative height becomes zero, so the scales below are computed for a skin without any area
    // and must still be usable numbers.
    EXPECT_EQ (skin.getHeight(), 0);
    EXPECT_TRUE (std::isfinite (skin.getScale()));
    // With no height to fit, the fitting scale is 1 instead of a division by zero.
    EXPECT_DOUBLE_EQ (skin.getFittingScale(), 1.0);

    auto* a = skin.getComps().getTypedItem (0);
    auto* b = skin.getComps().getTypedItem (1);
    // Infinity gives the default of 100, whereas the finite -7 of the second element is raised to
    // the minimum of 1.
    EXPECT_EQ (a->getSensitivity(), 100);
    EXPECT_DOUBLE_EQ (a->getGradient(), 0.0);
    EXPECT_EQ (a->getFrameRange(), juce::Range<int> (0, SkinComp::maxFrame));
    // Each number is limited on its own: the harmless 5 stays while its neighbours are cut.
    EXPECT_EQ (a->getGraphicArea().getRectangle(),
               juce::Rectangle<int> (-SkinComp::maxCoordinate, 5, SkinComp::maxCoordinate, SkinComp::maxCoordinate));
    EXPECT_EQ (b->getSensitivity(), 1);
    EXPECT_DOUBLE_EQ (b->getGradient(), 1.0);
}

TEST (Skin, ManyElementsAreCutOff)
{
    Skin skin;
    // Five more elements than allowed. The surplus is dropped and the skin itself is still read.
    skin.readFromXml (*parseXml ("<s bounds=\"0 0 10 10\"><comps>" + elements (Skin::maxComps + 5) + "</comps></s>"));
    EXPECT_EQ (skin.getComps().getNumItems(), Skin::maxComps);
}

// The search tells upper from lower case, and among equal ids the later element wins.
TEST (Skin, FindCompAnswersTheLastOfEqualNames)
{
    Skin skin;
    skin.readFromXml (*parseXml ("<s><comps><c id=\"x\"/><c id=\"X\"/><c id=\"x\"/></comps></s>"));
    EXPECT_EQ (skin.findComp ("x"), skin.getComps().getTypedItem (2));
    EXPECT_EQ (skin.findComp ("X"), skin.getComps().getTypedItem (1));
    EXPECT_EQ (skin.findComp ("y"), nullptr);
}

TEST (Skin, ScaleFitsTheDisplayAndStaysInItsLimits)
{
    DisplayArea area ({ 0, 0, 1920, 1040 });
    Skin skin;
    // Before a skin is read there is no scale, which -1 stands for.
    EXPECT_DOUBLE_EQ (skin.getScale(), -1.0);
    skin.readFromXml (*parseXml ("<s screenRatio=\"0.5\" bounds=\"0 0 1000 500\"/>"));
    // Half of the display's width is 960, and 960 / 1000 = 0.96. By height 520 / 500 = 1.04 would
    // be possible, but then the width would exceed its share.
    EXPECT_DOUBLE_EQ (skin.getScale(), 0.96);

    skin.setScale (10.0);
    // The scale is kept between 0.2 and 5.
    EXPECT_DOUBLE_EQ (skin.getScale(), 5.0);
    skin.setScale (0.1);
    EXPECT_DOUBLE_EQ (skin.getScale(), 0.2);
    skin.setScale (std::nan (""));
    // NaN and infinity are ignored rather than limited: infinity does not turn into 5, the
    // previous 0.2 stays.
    EXPECT_DOUBLE_EQ (skin.getScale(), 0.2);
    skin.setScale (std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ (skin.getScale(), 0.2);

    // the settings slider reaches the scale through its value
    skin.getScaleValue() = 10.0;
    // A juce::Value tells its listeners through a message, so the limit takes effect after
    // pumping.
    pumpMessages();
    EXPECT_DOUBLE_EQ (skin.getScale(), 5.0);

    EXPECT_DOUBLE_EQ (skin.getScaleToFit ({ 0, 0, 500, 250 }), 0.5);
    // Drops the scale set by hand and fits the skin to the display again.
    skin.resetSize();
    EXPECT_DOUBLE_EQ (skin.getScale(), 0.96);
}

TEST (Skin, UnreadableFilesKeepThePreviousSkin)
{
    const auto folder = freshFolder ("keep");
    const auto good = writeSkinFile (folder.getChildFile ("good"), "<s name=\"good\" bounds=\"0 0 40 30\"><comps><c id=\"k\"/></comps></s>");
    const auto broken = writeSkinFile (folder.getChildFile ("broken"), "<s name=\"broken\" bounds=\"0 0 4");
    const auto huge = folder.getChildFile ("huge").getChildFile ("skin.vexoskin");
    huge.getParentDirectory().createDirectory();
    // The blanks alone use up the permitted size, so together with the tags the file is too large,
    // though its XML is well formed.
    huge.replaceWithText ("<s name=\"huge\">" + juce::String::repeatedString (" ", (int) skinfiles::maxSkinFileBytes) + "</s>");
    // Small enough in bytes but nested 100000 levels deep and never closed, a case for readers
    // that recurse once per level.
    const auto deep = writeSkinFile (folder.getChildFile ("deep"), juce::String::repeatedString ("<a>", 100000));

    Skin skin;
    ASSERT_TRUE (skin.loadFromFile (good));

    // The last two are a file that does not exist and a folder in place of a file.
    for (const auto& bad : { broken, huge, deep, folder.getChildFile ("missing/skin.vexoskin"), folder })
    {
        EXPECT_FALSE (skin.loadFromFile (bad)) << bad.getFullPathName();
        // File, name and elements are compared together, because a load that failed halfway could
        // have replaced some of them and not the rest.
        EXPECT_EQ (skin.getSkinFile(), good);
        EXPECT_EQ (skin.getName(), "good");
        EXPECT_EQ (skin.getComps().getNumItems(), 1);
    }

    waitForPictures (skin);
}

TEST (Skin, HostileXmlSkinsKeepThePreviousSkin)
{
    const auto folder = freshFolder ("hostile");
    const auto good = writeSkinFile (folder.getChildFile ("good"), "<s name=\"good\" bounds=\"0 0 40 30\"><comps><c id=\"k\"/></comps></s>");
    Skin skin;
    ASSERT_TRUE (skin.loadFromFile (good));

    // as deep as a file below the size limit can nest
    for (auto& c : test::hostileXmlDocuments ("s", 400000))
    {
        // Adds the document's name to the message of any failure inside this round.
        SCOPED_TRACE (c.name);
        const auto file = writeSkinFile (folder.getChildFile ("bad"), c.text);
        // Makes sure the refusal below is due to the content and not to the limit on file size.
        ASSERT_LE (file.getSize(), skinfiles::maxSkinFileBytes);
        // The reader itself gives no document, and a load built on it leaves the good skin alone.
        EXPECT_EQ (skinfiles::readSkinDocument (file), nullptr);
        EXPECT_FALSE (skin.loadFromFile (file));
        EXPECT_EQ (skin.getName(), "good");
        EXPECT_EQ (skin.getComps().getNumItems(), 1);
    }

    waitForPictures (skin);
}

TEST (Skin, MissingAndEscapingPicturesGiveEmptyPicturesAndLoadingEnds)
{
    const auto folder = freshFolder ("escape");
    // pictures that an escaping id would reach
    writeStrip (folder.getChildFile ("outside.jpg"), 10, 10, 2);
    // The skin lies in the subfolder "s", so "../outside" would lead to the picture written above,
    // and the second id gives that picture's full path. The others are a missing picture and an
    // empty id.
    const auto file = writeSkinFile (folder.getChildFile ("s"), "<s bounds=\"0 0 50 50\"><comps>"
                                     "<c id=\"../outside\"/><c id=\"" + folder.getChildFile ("outside").getFullPathName() + "\"/>"
                                     "<c id=\"nothere\"/><c id=\"\"/></comps></s>");

    for (int elementsCount : { 4, 5, 6, 9 })
    {
        juce::ignoreUnused (elementsCount);
        Skin skin;
        ASSERT_TRUE (skin.loadFromFile (file));
        // A picture that cannot be found still counts as done; otherwise the progress would never
        // reach the end.
        ASSERT_TRUE (waitForPictures (skin));
        EXPECT_EQ (skin.getProgress(), 1.0);
        EXPECT_FALSE (skin.getBackgroundImage().isValid());

        // Asks each element directly, so a picture that was loaded but not shown would be noticed
        // as well.
        for (auto* c : skin.getComps().getTypedItems())
            EXPECT_FALSE (c->loadImage().isValid()) << c->getName();
    }
}

// Progress built up from fractions can end just beside 1.0, so the test compares for equality over
// several element counts, including none.
TEST (Skin, LoadingEndsExactlyAtOneForAnyElementCount)
{
    const auto folder = freshFolder ("counts");
    writePicture (folder.getChildFile ("background.jpg"), 8, 8, juce::Colours::red);

    for (int n : { 0, 1, 3, 5, 6, 9, 12, 13 })
    {
        const auto file = writeSkinFile (folder, "<s bounds=\"0 0 8 8\"><comps>" + elements (n) + "</comps></s>");
        Skin skin;

        // Notes the progress at the moment of each announcement. Asking the skin afterwards would
        // not show whether the last announcement came before the final step.
        struct LastProgress : juce::ChangeListener
        {
            explicit LastProgress (Skin& s) : skin (s) {}
            void changeListenerCallback (juce::ChangeBroadcaster*) override { seen = skin.getProgress(); }
            Skin& skin;
            double seen = -1.0;
        } listener (skin);

        // Registered before loading starts, so no announcement can be missed.
        skin.getLoader().addChangeListener (&listener);
        ASSERT_TRUE (skin.loadFromFile (file));
        // the last announcement carries the finished state, so views stop showing "loading"
        EXPECT_TRUE (pumpUntil ([&listener] { return listener.seen == 1.0; }, 10000)) << n;
        // The listener is declared after the skin and dies first, so it has to be taken off the
        // loader here.
        skin.getLoader().removeChangeListener (&listener);
        EXPECT_TRUE (skin.getBackgroundImage().isValid());
    }
}

TEST (Skin, DestroyingOrReplacingASkinWhileItsPicturesLoadIsClean)
{
    const auto folder = freshFolder ("busy");
    writePicture (folder.getChildFile ("background.jpg"), 800, 600, juce::Colours::blue);

    // Each strip is 200 by 4000 pixels, big enough to keep the loader busy while the skin is
    // cleared, replaced or destroyed.
    for (int i = 0; i < 24; ++i)
        writeStrip (folder.getChildFile ("e" + juce::String (i) + ".jpg"), 200, 200, 20);

    const auto file = writeSkinFile (folder, "<s bounds=\"0 0 800 600\"><comps>" + elements (24) + "</comps></s>");
    const auto other = writeSkinFile (folder.getChildFile ("other"), "<s bounds=\"0 0 10 10\"/>");

    {
        // clearing while loading leaves nothing loading
        VEXOSkin skin;
        ASSERT_TRUE (skin.loadFromFile (file));
        skin.clear();
        // Checked right after clear, without waiting: what was still to be loaded no longer
        // counts.
        EXPECT_EQ (skin.getProgress(), 1.0);
        EXPECT_EQ (skin.getComps().getNumItems(), 0);
    }

    // The pauses grow from 0 to 15 ms, so each round interrupts the loading at a different point.
    for (int round = 0; round < 6; ++round)
    {
        {
            // Leaves its scope while pictures may still be loading, so the destructor has to deal
            // with work in progress.
            VEXOSkin skin;
            ASSERT_TRUE (skin.loadFromFile (file));
            juce::Thread::sleep (round * 3);
        }

        VEXOSkin skin;
        ASSERT_TRUE (skin.loadFromFile (file));
        juce::Thread::sleep (round * 3);
        ASSERT_TRUE (skin.loadFromFile (other));
        EXPECT_TRUE (waitForPictures (skin));
        // The second skin has no elements. Any that appeared would come from the load it replaced.
        EXPECT_EQ (skin.getComps().getNumItems(), 0);
    }

    // Messages posted for skins that are gone by now are delivered here, inside the test.
    pumpMessages();
}

//==============================================================================
TEST (VEXOSkin, BindsElementsToParametersByExactName)
{
    VEXOSkin skin;
    EXPECT_FALSE (skin.areReadoutsVisible());
    // Three ids differ at most in case, and "freq" has no parameter. In return, the parameter
    // "other" below has no element.
    skin.readFromXml (*parseXml ("<s bounds=\"0 0 100 100\"><comps>"
                                 "<c id=\"gain\" title=\"Skin gain\"/><c id=\"Gain\"/><c id=\"gain\"/><c id=\"freq\"/>"
                                 "</comps></s>"));

    SimpleParameter gain ("gain", -10.0, 10.0, 0.0);
    gain.setLongName ("output gain");
    gain.setHelpText ("the gain help");
    SimpleParameter other ("other", 0.0, 1.0, 0.0);
    skin.bindParameters ({ &gain, &other });

    auto* firstGain = dynamic_cast<VEXOSkinComp*> (skin.getComps().getTypedItem (0));
    auto* upper = dynamic_cast<VEXOSkinComp*> (skin.getComps().getTypedItem (1));
    auto* lastGain = dynamic_cast<VEXOSkinComp*> (skin.getComps().getTypedItem (2));
    auto* freq = dynamic_cast<VEXOSkinComp*> (skin.getComps().getTypedItem (3));
    ASSERT_NE (lastGain, nullptr);

    // Of the two elements named "gain" the later one is bound, the same choice findComp makes.
    // "Gain" differs in case and stays unbound.
    EXPECT_EQ (lastGain->getParameter(), &gain);
    EXPECT_EQ (firstGain->getParameter(), nullptr);
    EXPECT_EQ (upper->getParameter(), nullptr);
    EXPECT_EQ (freq->getParameter(), nullptr);
    // The title of a bound element is the parameter's long name.
    EXPECT_EQ (lastGain->getTitle(), "output gain");
    // what hosts and stored states see of the parameter stays as it was
    EXPECT_EQ (gain.getLongName(), "output gain");
    EXPECT_EQ (gain.getHelpText(), "the gain help");

    gain.setValue (5.0);
    // Elements work with values from 0 to 1: on a range from -10 to 10, the value 5 becomes (5 +
    // 10) / 20 = 0.75.
    EXPECT_DOUBLE_EQ (lastGain->getValue(), 0.75);
    lastGain->setValue (0.25);
    // The way back: -10 + 0.25 * 20 = -5.
    EXPECT_DOUBLE_EQ (gain.getValue(), -5.0);
    EXPECT_DOUBLE_EQ (lastGain->getDefaultValue(), 0.5);
    // NaN must not reach the parameter, which keeps its value.
    lastGain->setValue (std::nan (""));
    EXPECT_DOUBLE_EQ (gain.getValue(), -5.0);

    // an unbound element's default is its own value
    freq->setValue (0.4);
    EXPECT_DOUBLE_EQ (freq->getDefaultValue(), 0.4);
}

TEST (VEXOSkin, AParameterOutlivedByItsElementOrTheOtherWayRound)
{
    auto gain = std::make_unique<SimpleParameter> ("gain", 0.0, 1.0, 0.0);
    {
        VEXOSkin skin;
        skin.readFromXml (*parseXml ("<s><comps><c id=\"gain\"/></comps></s>"));
        skin.bindParameters ({ gain.get() });
        // Binding registers exactly one listener, and the skin's destructor has to remove it
        // again. The setValue after the block would otherwise call into a destroyed element.
        EXPECT_EQ (gain->getNumParameterListeners(), 1);
    }
    EXPECT_EQ (gain->getNumParameterListeners(), 0);
    gain->setValue (0.5);

    VEXOSkin skin;
    skin.readFromXml (*parseXml ("<s><comps><c id=\"gain\"/></comps></s>"));
    skin.bindParameters ({ gain.get() });
    // Now the parameter goes first, and the element has to notice that on its own.
    gain.reset();
    auto* comp = skin.getComps().getTypedItem (0);
    EXPECT_DOUBLE_EQ (comp->getValue(), 0.0);
    // Without a parameter the element stores the value itself.
    comp->setValue (0.3);
    EXPECT_DOUBLE_EQ (comp->getValue(), 0.3);
    pumpMessages();
}

//==============================================================================
TEST (SkinElements, FramesFollowTheValue)
{
    using F = std::pair<int, double>;
    // 0.55 of ten steps is 5.5: frame 5 is shown, and the remaining 0.5 is the share of the next
    // frame when blending.
    EXPECT_EQ (SkinCompGUI::frameFor (0.55, 0, 10, 1).first, 5);
    EXPECT_NEAR (SkinCompGUI::frameFor (0.55, 0, 10, 1).second, 0.5, 1.0e-9);
    EXPECT_EQ (SkinCompGUI::frameFor (0.0, 0, 3, 2), F (0, 0.0));
    EXPECT_EQ (SkinCompGUI::frameFor (2.0 / 3.0, 0, 3, 2).first, 1);
    EXPECT_EQ (SkinCompGUI::frameFor (1.0, 0, 3, 2).first, 1);
    // Values above 1 stop at the last frame.
    EXPECT_EQ (SkinCompGUI::frameFor (7.0, 0, 10, 1).first, 10);
    // NaN gives the first frame and no blending, so no frame index is ever computed from it.
    EXPECT_EQ (SkinCompGUI::frameFor (std::nan (""), 0, 10, 1), F (0, 0.0));
}

TEST (SkinElements, SwitchClicksStepThroughTheFramesAndWrap)
{
    const double third = 1.0 / 3.0;
    // n is the number of steps between 0 and 1. With n = 3 the clicks lead from 0 to 1/3, 2/3 and
    // 1, then back to 0. With n = 0 there is nothing to step through and the value stays.
    const struct { double from; int n; double to; } cases[] = {
        { 0.0, 1, 1.0 }, { 1.0, 1, 0.0 },
        { 0.0, 3, third }, { third, 3, 2 * third }, { 2 * third, 3, 1.0 }, { 1.0, 3, 0.0 },
        { 0.0, 0, 0.0 }, { 0.7, 0, 0.7 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (SkinKnob::nextSwitchValue (c.from, c.n), c.to, 1.0e-12) << c.from << " of " << c.n;
}

TEST (SkinElements, BoundsCheckAndControlAreaFollowingTheGraphicArea)
{
    SkinComp comp (nullptr);
    juce::Rectangle<int> r (-5, 3, 2, 2);
    // The rectangle is changed in place: x = -5 moves to 0 and the size of 2 by 2 grows to the
    // minimum of 4 by 4, while y keeps its 3.
    comp.checkBounds (r, {}, {}, false, false, false, false);
    EXPECT_EQ (r, juce::Rectangle<int> (0, 3, 4, 4));

    comp.getGraphicArea().setFrom ({ 5, 6, 70, 80 });
    // The control area follows the graphic area by way of a message, so it is not up to date
    // before this.
    pumpMessages();
    EXPECT_EQ (comp.getControlArea().getRectangle(), juce::Rectangle<int> (5, 6, 70, 80));
}

// A mask is opaque where the element shows. The third argument sets how far the edges fade, the
// fourth which shape is cut out.
TEST (SkinElements, MasksCoverWhatTheClipSays)
{
    EXPECT_FALSE (SkinCompGUI::createMask (8192, 8192, 0.0, 0).isValid()) << "larger than any screen";

    const auto rect = SkinCompGUI::createMask (100, 50, 0.2, 0);
    ASSERT_TRUE (rect.isValid());
    // With a gradient of 0.2 the fade is over by x = 10 and y = 5, a tenth of each side. The next
    // point, (89, 44), is the mirrored one at the opposite corner.
    EXPECT_EQ (rect.getPixelAt (10, 5).getAlpha(), 255);
    EXPECT_EQ (rect.getPixelAt (89, 44).getAlpha(), 255);
    EXPECT_EQ (rect.getPixelAt (50, 25).getAlpha(), 255);
    EXPECT_LT (rect.getPixelAt (50, 0).getAlpha(), 80);
    EXPECT_LT (rect.getPixelAt (0, 25).getAlpha(), 80);
    EXPECT_GT (rect.getPixelAt (50, 4).getAlpha(), rect.getPixelAt (50, 0).getAlpha());
    // in the corners both edges fade
    EXPECT_LT (rect.getPixelAt (2, 2).getAlpha(), rect.getPixelAt (50, 2).getAlpha());

    // Clip 1 cuts to a round shape: the corner is fully transparent, the centre fully opaque.
    const auto round = SkinCompGUI::createMask (40, 40, 0.0, 1);
    EXPECT_EQ (round.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (round.getPixelAt (20, 20).getAlpha(), 255);

    // A clip number without a shape of its own hides everything rather than showing the element
    // uncut.
    const auto none = SkinCompGUI::createMask (40, 40, 0.0, 5);

    for (int y = 0; y < 40; y += 7)
        for (int x = 0; x < 40; x += 7)
            EXPECT_EQ (none.getPixelAt (x, y).getAlpha(), 0);

    // An area without width gives no mask, while a gradient that is NaN still gives one.
    EXPECT_FALSE (SkinCompGUI::createMask (0, 10, 0.0, 0).isValid());
    EXPECT_TRUE (SkinCompGUI::createMask (10, 10, std::nan (""), 1).isValid());
}

TEST (SkinElements, KnobsActOnlyForControlTypes)
{
    Skin skin;
    skin.readFromXml (*parseXml ("<s bounds=\"0 0 100 100\"><comps>"
                                 "<c id=\"display\" type=\"0\" end=\"3\"/><c id=\"switch\" type=\"2\" end=\"3\"/>"
                                 "</comps></s>"));
    auto* display = skin.getComps().getTypedItem (0);
    auto* toggle = skin.getComps().getTypedItem (1);

    std::unique_ptr<juce::Component> displayKnob (display->createEditor());
    std::unique_ptr<juce::Component> switchKnob (toggle->createEditor());
    ASSERT_NE (dynamic_cast<SkinKnob*> (switchKnob.get()), nullptr);
    // The display gets an editor as well, but a hidden one, so it takes no clicks.
    EXPECT_FALSE (displayKnob->isVisible());
    EXPECT_TRUE (switchKnob->isVisible());
    switchKnob->setBounds (0, 0, 20, 20);

    // Sends a press and a release at the same point, with no movement between them, directly to
    // the switch. The given modifiers are added to the left button.
    auto click = [&] (juce::ModifierKeys mods)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::MouseEvent e (source, { 5.0f, 5.0f }, mods.withFlags (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f,
                                  0.0f, 0.0f, 0.0f, switchKnob.get(), switchKnob.get(), juce::Time::getCurrentTime(),
                                  { 5.0f, 5.0f }, juce::Time::getCurrentTime(), 1, false);
        switchKnob->mouseDown (e);
        switchKnob->mouseUp (e);
    };

    click ({});
    // An end of 3 gives three steps, so one click adds a third.
    EXPECT_NEAR (toggle->getValue(), 1.0 / 3.0, 1.0e-12);
    click ({});
    click ({});
    EXPECT_NEAR (toggle->getValue(), 1.0, 1.0e-12);
    // The fourth click starts from 1 and wraps to 0.
    click ({});
    EXPECT_NEAR (toggle->getValue(), 0.0, 1.0e-12);
    // Moves the value away from 0 first, so that the return to 0 by the ctrl click can be seen.
    click ({});
    click (juce::ModifierKeys::ctrlModifier);
    EXPECT_DOUBLE_EQ (toggle->getValue(), 0.0);
}

//==============================================================================
namespace
{
// A complete skin on disk with one element, bound to a parameter and fully loaded by the time the
// constructor ends.
struct PaintedSkin
{
    juce::File folder = freshFolder ("painted");
    VEXOSkin skin;
    // The range from 0 to 10 matches the eleven frames, so a whole value is also the number of its
    // frame.
    SimpleParameter gain { "gain", 0.0, 10.0, 0.0 };

    explicit PaintedSkin (bool interpolation)
    {
        // Smaller than the skin's 200 by 100, so it has to be stretched. Being of one colour, it
        // looks the same at any size.
        writePicture (folder.getChildFile ("background.jpg"), 20, 10, juce::Colours::darkgrey);
        writeStrip (folder.getChildFile ("gain.jpg"), 40, 30, 11);
        const auto file = writeSkinFile (folder, juce::String ("<s screenRatio=\"0.5\" bounds=\"0 0 200 100\"><comps>")
                                                     + "<c id=\"gain\" type=\"1\" end=\"10\" graphicarea=\"100 50 40 30\""
                                                     + (interpolation ? " interpolation=\"1\"" : "") + "/></comps></s>");
        // A constructor cannot use the ASSERT macros, which return on failure, so a problem is
        // reported here and the test goes on.
        EXPECT_TRUE (skin.loadFromFile (file));
        skin.bindParameters ({ &gain });
        // Sets the scale by hand, so that pixel positions do not depend on the display.
        skin.setScale (1.0);
        EXPECT_TRUE (waitForPictures (skin));
    }

    // Pumps messages first, because a changed value reaches the view through them. The picture is
    // taken at one pixel per unit.
    juce::Image paint (SkinGUI& view)
    {
        pumpMessages();
        return view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
    }
};
} // namespace

TEST (SkinView, ShowsTheFrameTheParameterValueSelects)
{
    PaintedSkin painted (false);
    SkinGUI view (painted.skin, -1.0);
    // The view takes its size from the skin: 200 by 100 at scale 1.
    ASSERT_EQ (view.getWidth(), 200);
    ASSERT_EQ (view.getHeight(), 100);
    EXPECT_FALSE (view.getFileChooser().isVisible());
    ASSERT_EQ (view.getPainters().size(), 1);
    // The id is shown with a capital first letter.
    EXPECT_EQ (view.getPainters()[0]->getComponentID(), "Gain");
    EXPECT_EQ (view.getPainters()[0]->getBounds(), juce::Rectangle<int> (100, 50, 40, 30));

    for (int frame : { 0, 3, 5, 10 })
    {
        painted.gain.setValue (frame);
        const auto image = painted.paint (view);
        // (120, 65) is the middle of the element's area, which begins at (100, 50) and measures 40
        // by 30.
        EXPECT_TRUE (near (image.getPixelAt (120, 65), frameColour (frame))) << frame;
        // the background lies around it
        EXPECT_TRUE (near (image.getPixelAt (10, 10), juce::Colours::darkgrey)) << frame;
    }

    painted.gain.setValue (5.5);
    // Without interpolation the fraction is dropped, and 5.5 shows frame 5 unmixed.
    EXPECT_TRUE (near (painted.paint (view).getPixelAt (120, 65), frameColour (5)));
}

TEST (SkinView, InterpolationBlendsTheNextFrameAndScalingMovesTheElement)
{
    PaintedSkin painted (true);
    SkinGUI view (painted.skin, -1.0);
    painted.gain.setValue (5.5);
    // Half of frame 5 and half of frame 6. The tolerance is wider because mixing rounds again.
    EXPECT_TRUE (near (painted.paint (view).getPixelAt (120, 65), blend (frameColour (5), frameColour (6), 0.5f), 4));

    // Resizing the view sets the skin's scale, 100 / 200 = 0.5, and the element's bounds are
    // halved with it.
    view.setSize (100, 50);
    pumpMessages();
    EXPECT_DOUBLE_EQ (painted.skin.getScale(), 0.5);
    EXPECT_EQ (view.getPainters()[0]->getBounds(), juce::Rectangle<int> (50, 25, 20, 15));
    painted.gain.setValue (2.0);
    // The middle of the element has moved to about (60, 32).
    EXPECT_TRUE (near (painted.paint (view).getPixelAt (60, 32), frameColour (2)));
}

TEST (SkinView, WithoutAFileOnlyTheChooserShows)
{
    Skin skin;
    // nothing to load: no loading overlay hides the chooser
    EXPECT_EQ (skin.getProgress(), 1.0);
    SkinGUI view (skin, -1.0);
    // Asks for more height than the chooser needs. The view keeps the width of 300 and returns to
    // a height of 20.
    view.setSize (300, 200);
    pumpMessages();
    const auto image = view.createComponentSnapshot (view.getLocalBounds());
    // Samples near both ends, so a chooser that covered just part of the width would be noticed.
    EXPECT_NE (image.getPixelAt (3, 10), juce::Colours::black);
    EXPECT_NE (image.getPixelAt (297, 10), juce::Colours::black);
    EXPECT_EQ (view.getHeight(), 20);
    EXPECT_EQ (view.getWidth(), 300);
    EXPECT_TRUE (view.getFileChooser().isVisible());
    EXPECT_EQ (view.getFileChooser().getBounds(), juce::Rectangle<int> (0, 0, 300, 20));
}

TEST (SkinView, ConstraintsAndSizingFollowTheSkin)
{
    DisplayArea area ({ 0, 0, 1920, 1040 });
    Skin skin;
    skin.readFromXml (*parseXml ("<s screenRatio=\"0.5\" bounds=\"0 0 1000 500\"><comps><c id=\"a\"/><c id=\"b\"/></comps></s>"));
    SkinGUI view (skin, -1.0);
    pumpMessages();

    // The window limits are a tenth and ten times the skin's 1000 by 500. They are wider than the
    // limits of the scale, 0.2 to 5, which act separately.
    EXPECT_EQ (view.getMinimumWidth(), 100);
    EXPECT_EQ (view.getMinimumHeight(), 50);
    EXPECT_EQ (view.getMaximumWidth(), 10000);
    EXPECT_EQ (view.getMaximumHeight(), 5000);
    EXPECT_DOUBLE_EQ (view.getFixedAspectRatio(), 2.0);
    // The skin's fitted scale of 0.96 applied to 1000 by 500.
    EXPECT_EQ (view.getWidth(), 960);
    EXPECT_EQ (view.getHeight(), 480);

    // two elements: painter and control each, the first element of the file on top
    ASSERT_EQ (view.getPainters().size(), 2);
    // The lists hold the file's last element first, so index 1 is the first element. A higher
    // child index lies further in front, and within an element the control lies above its painter.
    const int painterOfFirst = view.getIndexOfChildComponent (view.getPainters()[1]);
    const int controlOfFirst = view.getIndexOfChildComponent (view.getControls()[1]);
    const int controlOfSecond = view.getIndexOfChildComponent (view.getControls()[0]);
    EXPECT_GT (controlOfFirst, painterOfFirst);
    EXPECT_GT (painterOfFirst, controlOfSecond);

    view.setSize (500, 250);
    pumpMessages();
    EXPECT_DOUBLE_EQ (skin.getScale(), 0.5);

    // 150 / 1000 = 0.15 is below the smallest scale, so the skin takes 0.2 and the view follows to
    // 200 by 100.
    view.setSize (150, 75);
    pumpMessages();
    EXPECT_DOUBLE_EQ (skin.getScale(), 0.2);
    EXPECT_EQ (view.getWidth(), 200);
    EXPECT_EQ (view.getHeight(), 100);

    skin.getScaleValue() = 8.0;
    pumpMessages();
    EXPECT_DOUBLE_EQ (skin.getScale(), 5.0);

    std::unique_ptr<juce::PropertyComponent> reset;

    // The rows come as bare pointers that belong to the caller. The wanted one is kept and the
    // others are deleted here.
    for (auto* row : skin.getPropertyComponents())
        if (row->getComponentID() == "SkinScaleReset")
            reset.reset (row);
        else
            delete row;

    ASSERT_NE (reset, nullptr);
    // Calls the handler directly, with no button on a screen.
    dynamic_cast<Skin::ResetSizeButton&> (*reset).buttonClicked();
    pumpMessages();
    EXPECT_DOUBLE_EQ (skin.getScale(), 0.96);
    EXPECT_EQ (view.getWidth(), 960);
}

TEST (SkinView, ReplacingTheSkinRebuildsTheElementsAndAnswersReadouts)
{
    VEXOSkin skin;
    skin.readFromXml (*parseXml ("<s bounds=\"0 0 100 100\"><comps><c id=\"a\"/><c id=\"b\"/><c id=\"c\"/></comps></s>"));
    SkinGUI view (skin, 1.0);
    EXPECT_EQ (view.getPainters().size(), 3);

    juce::Component inner;
    // The component has to sit inside the view, because the question about pop-ups is answered by
    // a group found among its parents.
    view.addAndMakeVisible (inner);
    EXPECT_FALSE (ParameterGroup::popupsWantedFor (&inner));
    skin.getReadoutsVisibleValue() = true;
    EXPECT_TRUE (ParameterGroup::popupsWantedFor (&inner));
    view.removeChildComponent (&inner);

    // A skin without elements: painters and controls of the old one must be gone, and the limits
    // come from the new width, 50 * 10 = 500.
    skin.readFromXml (*parseXml ("<s bounds=\"0 0 50 50\"/>"));
    pumpMessages();
    EXPECT_EQ (view.getPainters().size(), 0);
    EXPECT_EQ (view.getControls().size(), 0);
    EXPECT_EQ (view.getMaximumWidth(), 500);
}

TEST (SkinView, TheViewOutlivesItsSkinSafely)
{
    auto skin = std::make_unique<Skin>();
    skin->readFromXml (*parseXml ("<s bounds=\"0 0 100 100\"><comps><c id=\"a\" type=\"1\"/></comps></s>"));
    SkinGUI view (*skin, 1.0);
    // The view holds on to a skin that no longer exists. Pumping, resizing and painting are the
    // occasions on which it would touch it.
    skin.reset();
    pumpMessages();
    view.setSize (50, 50);
    auto image = view.createComponentSnapshot (view.getLocalBounds());
    EXPECT_TRUE (image.isValid());
}

TEST (SkinView, LoadingText)
{
    EXPECT_EQ (SkinGUI::loadingText (0.25), "loading 25%");
    EXPECT_EQ (SkinGUI::loadingText (0.5), "loading 50%");
    // Up to six significant digits, and whole percentages carry no decimals.
    EXPECT_EQ (SkinGUI::loadingText (1.0 / 3.0), "loading 33.3333%");
    EXPECT_EQ (SkinGUI::loadingText (0.0), "loading 0%");
}

//==============================================================================
TEST (SkinView, BoundElementsAreDrivenThroughTheParametersOwnSlider)
{
    VEXOSkin skin;
    skin.readFromXml (*parseXml ("<s bounds=\"0 0 200 100\"><comps>"
                                 "<c id=\"gain\" type=\"1\" end=\"10\" graphicarea=\"10 10 40 40\"/>"
                                 "<c id=\"meter\" type=\"0\" end=\"10\" graphicarea=\"60 10 40 40\"/>"
                                 "<c id=\"loose\" type=\"1\" end=\"10\" graphicarea=\"110 10 40 40\"/>"
                                 "</comps></s>"));
    // "gain" and "meter" are bound, while "loose" has no parameter. Together they cover the three
    // cases of a usable, a hidden and a missing control.
    SimpleParameter gain ("gain", 0.0, 10.0, 2.0);
    SimpleParameter meter ("meter", 0.0, 1.0, 0.0);
    skin.bindParameters ({ &gain, &meter });

    // Supplies the history that the slider finds through its parents, without which the drag could
    // not be undone.
    EditorHost host;
    SkinGUI view (skin, 1.0);
    host.addAndMakeVisible (view);
    pumpMessages();

    // controls are made last element first
    ASSERT_EQ (view.getControls().size(), 3);
    // Index 2 is therefore "gain", index 1 "meter" and index 0 "loose".
    auto* gainSlider = dynamic_cast<VEXOSkinCompParameterSlider*> (view.getControls()[2]->getEditor());
    auto* meterSlider = dynamic_cast<VEXOSkinCompParameterSlider*> (view.getControls()[1]->getEditor());
    ASSERT_NE (gainSlider, nullptr);
    ASSERT_NE (meterSlider, nullptr);
    EXPECT_EQ (view.getControls()[0]->getEditor(), nullptr) << "an element bound to nothing has no control";
    EXPECT_TRUE (gainSlider->isVisible());
    // An element of type 0 is for display: its slider exists but is hidden and cannot be used.
    EXPECT_FALSE (meterSlider->isVisible());
    EXPECT_EQ (gainSlider->getParameter(), &gain);
    // The slider fills its control, so its position is (0, 0) and not the element's place in the
    // skin.
    EXPECT_EQ (gainSlider->getBounds(), juce::Rectangle<int> (0, 0, 40, 40));

    EXPECT_FALSE (gainSlider->isPopupMode());
    skin.getReadoutsVisibleValue() = true;
    // The slider learns about pop-ups from the skin's readout setting, and follows a change at
    // once.
    EXPECT_TRUE (gainSlider->isPopupMode());
    skin.getReadoutsVisibleValue() = false;

    gain.setValue (5.0);
    gainSlider->mouseDown (mouseOn (*gainSlider, { 20.0f, 30.0f }));
    // Twenty pixels upwards from the point of the press, which raises the value.
    gainSlider->mouseDrag (mouseOn (*gainSlider, { 20.0f, 10.0f }, { 20.0f, 30.0f }));
    gainSlider->mouseUp (mouseOn (*gainSlider, { 20.0f, 10.0f }, { 20.0f, 30.0f }));
    EXPECT_GT (gain.getValue(), 5.0);
    EXPECT_TRUE (host.history.canUndo());
    pumpMessages();
    const double dragged = gain.getValue();
    // The element follows its parameter: on the range from 0 to 10 its value is a tenth of the
    // parameter's.
    EXPECT_NEAR (skin.findComp ("gain")->getValue(), dragged / 10.0, 1.0e-12);

    // One step takes back the whole drag, to the 5.0 set before it.
    host.history.undo();
    EXPECT_DOUBLE_EQ (gain.getValue(), 5.0);
    host.removeChildComponent (&view);
}
