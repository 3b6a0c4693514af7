/*
 * Tests the spectrum views built for one tap or for both taps of an equaliser, from construction
 * and layout to painting and use in a window. Adding a reference to a tap widens or narrows the
 * space left for the graph, and that change arrives through the message loop, so tests pump
 * messages between the change and the check. A second plugin instance supplies the analyser that
 * is referenced. The background picture is tested apart, by changing the path of its file object
 * and reading painted pixels.
 */
#include "SpectrumTestSupport.h"
#include "eq/Polyview.h"
#include "eqeditor/AnalyserSetupGUI.h"
#include "eqeditor/AnalyserView.h"
#include "eqeditor/AnalyzerReferencesGUI.h"
#include "eqeditor/GritComp.h"
#include "object/ManagedFile.h"
#include "ui/NamableObjectLabel.h"
#include "ui/TarvilLook.h"

#include <memory>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
class AnalyserViewTest : public ::testing::Test
{
protected:
    // The folders are cleared here as well as in TearDown, because a run that was aborted never
    // got as far as its TearDown.
    void SetUp() override
    {
        TemporaryDataFolders::clear();
        installAnalyserDisplays();
    }
    void TearDown() override { TemporaryDataFolders::clear(); }

    static juce::File writePng (const juce::String& name, juce::Colour colour)
    {
        auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("pallvenor-view-" + name);
        juce::Image image (juce::Image::ARGB, 8, 8, true);
        image.clear (image.getBounds(), colour);
        // A JUCE FileOutputStream opens an existing file at its end, so without the delete a new
        // picture would be appended behind the old one and the old one would still be read.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
        // The stream is closed as the function returns, so the data is on its way to the file
        // before the caller loads it.
        return file;
    }
};
} // namespace

TEST_F (AnalyserViewTest, TheTapsMakeTheirViews)
{
    GraphPlugin p;
    // The caller owns what createUI returns. The cast picks the interface for both taps, whose
    // createUI makes the two-tap view.
    std::unique_ptr<juce::Component> one (p.eq().getPost().createUI()), both (static_cast<polyviewIO&> (p.eq()).createUI());
    EXPECT_NE (dynamic_cast<polyviewUI*> (one.get()), nullptr);
    EXPECT_NE (dynamic_cast<polyviewIOUI*> (both.get()), nullptr);
}

TEST_F (AnalyserViewTest, OneReferenceLiesOverTheGraphTwoTakeTheirPanelsWidth)
{
    GraphPlugin a, b;
    auto& tap = a.eq().getPost();
    polyviewUI view (tap);
    view.setSize (800, 400);

    // The expected width of a side panel and height of one row. The settings bar gets what two
    // panels leave: 800 - 2 * 96 = 608.
    const int A = 96, L = 24;
    EXPECT_EQ (view.getReferencePanel().getBounds(), juce::Rectangle<int> (800 - A, 0, A, L));
    EXPECT_EQ (view.getNameLabel().getBounds(), juce::Rectangle<int> (0, 0, A, L));
    ASSERT_NE (view.getSettingsBar(), nullptr);
    EXPECT_EQ (view.getSettingsBar()->getBounds(), juce::Rectangle<int> (A, 0, 800 - 2 * A, L));
    const juce::Rectangle<int> full (0, L, 800, 400 - L);
    EXPECT_EQ (view.getGrid().getBounds(), full);
    EXPECT_EQ (view.getPicture().getBounds(), full);
    EXPECT_EQ (view.getSpectrumGraph().getBounds(), full);
    // JUCE paints children in index order, so index 0 is the one furthest back.
    EXPECT_EQ (view.getChildComponent (0), &view.getPicture()) << "the picture lies behind everything";
    EXPECT_FALSE (view.getGrid().isOpaque());

    // The panel already has a row for the tap itself, so this makes two references. The graph
    // shrinks to 704 and the panel grows to three rows, 72 pixels.
    tap.getReferences().addReference (&b.eq().getPost().getAnalyser(), nullptr);
    test::pumpMessages (20);
    EXPECT_EQ (view.getGrid().getBounds(), juce::Rectangle<int> (0, L, 800 - A, 400 - L));
    EXPECT_EQ (view.getSpectrumGraph().getBounds(), view.getGrid().getBounds());
    EXPECT_EQ (view.getReferencePanel().getBounds(), juce::Rectangle<int> (800 - A, 0, A, 3 * L));
}

TEST_F (AnalyserViewTest, TheTwoTapViewNeverGivesTheGraphANegativeWidth)
{
    GraphPlugin a, b;
    // Both taps get a second reference so that a panel takes width on either side, 192 pixels
    // together. The widths from 150 down are too small for that.
    a.eq().getPost().getReferences().addReference (&b.eq().getPost().getAnalyser(), nullptr);
    a.eq().getPre().getReferences().addReference (&b.eq().getPre().getAnalyser(), nullptr);
    test::pumpMessages (20);

    polyviewIOUI view (a.eq());
    for (int w : { 800, 150, 96, 10, 0 })
    {
        view.setSize (w, 300);
        const auto g = view.getGrid().getBounds();
        EXPECT_GE (g.getWidth(), 0) << w;
        EXPECT_GE (g.getX(), 0) << w;
        // Below a width of 96 the left panel alone is wider than the view, so the graph may begin
        // and end at 96 with no width.
        EXPECT_LE (g.getRight(), juce::jmax (w, 96)) << w;
        EXPECT_EQ (view.getTapSpectrumGraph().getBounds(), g);
        EXPECT_EQ (view.getSpectrumGraph().getBounds(), g);
        EXPECT_GE (view.getSettingsBar()->getWidth(), 0);
        // The image is not looked at; painting merely has to get through at each size, zero width
        // included.
        paintedImage (view);
    }
    // Going back to a normal size after 0 shows that the squeezed layouts left nothing behind.
    view.setSize (800, 300);
    EXPECT_EQ (view.getTapReferencePanel().getBounds(), juce::Rectangle<int> (0, 0, 96, 72));
    EXPECT_EQ (view.getGrid().getBounds(), juce::Rectangle<int> (96, 24, 800 - 2 * 96, 276));
    EXPECT_EQ (view.getSettingsBar()->getBounds(), juce::Rectangle<int> (96, 0, 800 - 2 * 96, 24));
}

TEST_F (AnalyserViewTest, APictureLoadsWhenItsPathChangesAndABadOneKeepsIt)
{
    ManagedFile file;
    ImageComp picture (file);
    picture.setSize (16, 16);
    auto* look = TarvilLook::getInstance();
    // Without a file the component shows the look's dark colour, which gives a baseline for the
    // loads that follow.
    EXPECT_TRUE (closeTo (paintedImage (picture).getPixelAt (8, 8), look->darkColour));

    file.setFile (writePng ("red.png", juce::Colours::red));
    // The path change reaches the picture as a pending message, delivered here by hand so that the
    // test needs no message loop.
    file.dispatchPendingMessages();
    EXPECT_TRUE (closeTo (paintedImage (picture).getPixelAt (8, 8), juce::Colours::red));

    // no format reads the extension; a file that is no picture; a folder: the picture stays
    auto text = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("pallvenor-view-picture.txt");
    text.replaceWithText ("not a picture");
    auto fake = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("pallvenor-view-fake.png");
    fake.replaceWithText ("not a picture either");
    for (auto& f : { text, fake, juce::File::getSpecialLocation (juce::File::tempDirectory) })
    {
        file.setFile (f);
        file.dispatchPendingMessages();
        EXPECT_TRUE (closeTo (paintedImage (picture).getPixelAt (8, 8), juce::Colours::red)) << f.getFullPathName();
    }

    // A valid file after three failures must still load. The 8 by 8 image has to be stretched over
    // the 16 by 16 component, since at its own size, centred or in the corner, it would not cover
    // (3, 12).
    file.setFile (writePng ("blue.png", juce::Colours::blue));
    file.dispatchPendingMessages();
    EXPECT_TRUE (closeTo (paintedImage (picture).getPixelAt (3, 12), juce::Colours::blue));
}

TEST_F (AnalyserViewTest, TheMastersAddButtonInAWindowAddsAnotherInstancesSpectrum)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display";

    GraphPlugin a, b;
    EditorHost host;
    host.setSize (800, 400);
    polyviewUI view (a.eq().getPost());
    host.addAndMakeVisible (view);
    view.setBounds (host.getLocalBounds());
    host.setTopLeftPosition ({ 20, 20 });
    host.addToDesktop (0);
    host.setVisible (true);
    ASSERT_TRUE (pumpUntil ([&host] { return host.getPeer() != nullptr && host.isShowing(); }));
    PeerMouse mouse (host);

    auto* master = dynamic_cast<StereoAnalyzerReference::UI*> (view.getReferencePanel().getRow (0));
    ASSERT_NE (master, nullptr);
    // The mouse works in host coordinates, so the button's centre is converted from the button's
    // own.
    const auto at = host.getLocalPoint (&master->getAddButton(), master->getAddButton().getLocalBounds().getCentre()).toFloat();
    // Menu ids start at 1 because JUCE reports 0 for a menu that was dismissed, hence the index
    // plus one.
    const int idOfB = a.eq().getPost().getReferences().getGroup()->getAnalysers().indexOf (&b.eq().getPost().getAnalyser()) + 1;

    {
        // The scripted answer is confined to this block, and the wait at its end keeps it in force
        // until the menu has actually been shown.
        ScriptedMenus menus ({ idOfB });
        mouse.move (at);
        mouse.click (at);
        ASSERT_TRUE (pumpUntil ([&menus] { return ! menus.shown.empty(); }));
    }
    auto& list = a.eq().getPost().getReferences();
    auto* toB = dynamic_cast<StereoAnalyzerReference*> (list.findReferenceFor (&b.eq().getPost().getAnalyser()));
    ASSERT_NE (toB, nullptr);
    EXPECT_EQ (host.history.getUndoDescription(), "add reference");

    // two references: the panel takes its width from the graph
    ASSERT_TRUE (pumpUntil ([&view] { return view.getGrid().getWidth() == 800 - 96; }));
    ASSERT_TRUE (pumpUntil ([&view] { return view.getReferencePanel().getNumRows() == 2; }));
    EXPECT_EQ (view.getReferencePanel().getHeight(), 72);

    // Undo must take the reference out of the list, and the view must follow by giving the graph
    // its full 800 pixels again.
    ASSERT_TRUE (host.history.undo());
    EXPECT_EQ (list.findReferenceFor (&b.eq().getPost().getAnalyser()), nullptr);
    ASSERT_TRUE (pumpUntil ([&view] { return view.getGrid().getWidth() == 800; }));
    host.removeFromDesktop();
}
