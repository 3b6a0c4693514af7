/*
 * Opens the frame's editor window around a product made of plain coloured components and checks
 * its layout, size limits, stored size, dimming and keys. The coloured parts let a test recognise
 * each area of a snapshot by one pixel. A product is built on the frame first and the window after
 * it, because the window gets its parts through the frame. A last test uses the real product and
 * opens and closes its window while another thread processes audio.
 */
#include "common/TestSupport.h"
#include "editor/VEXOFrameGUI.h"
#include "eq/EQScenes.h"
#include "frame/PluginFrame.h"
#include "frame/Product.h"
#include "parameters/ParameterKinds.h"
#include "ui/TarvilLook.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace pallvenor
{
namespace
{
using test::pumpMessages;

// Declared opaque, which obliges paint() to cover the whole area; fillAll() with a solid colour
// does so.
struct Filled : public juce::Component
{
    explicit Filled (juce::Colour c) : colour (c) { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (colour); }
    juce::Colour colour;
};

struct RowsToolbar : public Filled,
                     public PreferredHeightSource
{
    RowsToolbar() : Filled (juce::Colours::red) {}

    // one row when wide enough, else two, as the frame's toolbar does
    int getPreferredHeight (int width) override
    {
        // The limit is 8 * 24 * 2 = 384 pixels. At 900 there is one row, and 24 * 1.2 = 28.8 is
        // cut to 28; below the limit two rows give 57.6, cut to 57.
        const int rows = width >= 8 * 24 * 2 ? 1 : 2;
        return (int) (rows * 24 * 1.2);
    }
};

/** A product whose editor, toolbar and help bar are plain painted components. */
struct WindowProduct : public Product
{
    // Only width and height of the editor rectangle are used. An empty one gives an editor without
    // a size, and an empty skin area a product that isn't skinned.
    WindowProduct (VEXOFrame& f, juce::Rectangle<int> editorSize, bool withParts, juce::Rectangle<float> skinArea = {})
        : Product (f, "Pallvenor"), editorBounds (editorSize), parts (withParts), skin (skinArea)
    {
    }

    juce::Component* createEditor() override
    {
        if (! parts)
            return nullptr;

        auto* editor = new Filled (juce::Colours::green);
        editor->setSize (editorBounds.getWidth(), editorBounds.getHeight());
        return editor;
    }

    juce::Component* createToolbar() override { return parts ? new RowsToolbar() : nullptr; }
    juce::Component* createStatusBar() override { return parts ? new Filled (juce::Colours::blue) : nullptr; }
    bool isSkinned() override { return ! skin.isEmpty(); }
    juce::Rectangle<float> getEditorBounds() override { return skin; }

    juce::Rectangle<int> editorBounds;
    bool parts;
    juce::Rectangle<float> skin;
};

// The window is destroyed before the frame it refers to, and messages still waiting are handled
// while the frame is alive.
struct FrameWindow : public ::testing::Test
{
    // Assigning to the window pointer builds the new window before the old one is deleted. A test
    // that calls this again therefore resets the pointer first.
    void make (juce::Rectangle<int> editorSize, bool parts = true, juce::Rectangle<float> skin = {})
    {
        new WindowProduct (frame, editorSize, parts, skin);
        window = std::make_unique<VEXOFrameGUI> (frame);
    }

    void TearDown() override
    {
        window.reset();
        pumpMessages (20);
    }

    MultiFxFrame frame;
    std::unique_ptr<VEXOFrameGUI> window;
};

TEST_F (FrameWindow, TakesItsSizeFromTheProductEditorWithToolbarAndHelpBar)
{
    make ({ 900, 500 });

    EXPECT_EQ (window->getComponentID(), "UI");
    EXPECT_EQ (window->getHelpBar()->getComponentID(), "InlineHelpBar");
    EXPECT_EQ (window->getWidth(), 900);
    // The toolbar takes 28 and the help bar 28 on top of the editor's 500, which makes the 556
    // that the frame stores.
    EXPECT_EQ (window->getHeight(), 28 + 500 + 28);
    EXPECT_EQ (window->getToolbar()->getBounds(), juce::Rectangle<int> (0, 0, 900, 28));
    EXPECT_EQ (window->getProductEditor()->getBounds(), juce::Rectangle<int> (0, 28, 900, 500));
    EXPECT_EQ (window->getHelpBar()->getBounds(), juce::Rectangle<int> (0, 528, 900, 28));
    EXPECT_EQ (frame.getEditorWidth(), 900);
    EXPECT_EQ (frame.getEditorHeight(), 556);
}

TEST_F (FrameWindow, TheHelpBarGrowsForNarrowEditors)
{
    // The widths lie on both sides of each step: above 300 the bar is 28 high, from 201 to 300 it
    // is 48, and at 200 it is 72.
    const struct
    {
        int editorWidth, helpBarHeight;
    } rows[] = { { 900, 28 }, { 301, 28 }, { 300, 48 }, { 201, 48 }, { 200, 72 } };

    for (const auto& row : rows)
    {
        window.reset();
        make ({ row.editorWidth, 300 });
        EXPECT_EQ (window->getHelpBarHeight(), row.helpBarHeight) << row.editorWidth;
        EXPECT_EQ (window->getHelpBar()->getHeight(), row.helpBarHeight) << row.editorWidth;
    }
}

TEST_F (FrameWindow, AnEditorWithoutSizeOpensAtTheStoredSizeAndNeverLessThanTheMinimum)
{
    // Each side is raised to its minimum separately: 1000 x 300 keeps its width and gets the
    // height 556.
    const struct
    {
        int storedW, storedH, expectedW, expectedH;
    } rows[] = { { 1200, 700, 1200, 700 }, { 100, 100, 900, 556 }, { 1000, 300, 1000, 556 } };

    for (const auto& row : rows)
    {
        window.reset();
        // The stored size has to be set before the window is built, which reads it when its editor
        // has no size.
        frame.setEditorSize (row.storedW, row.storedH);
        make ({});
        EXPECT_EQ (window->getWidth(), row.expectedW) << row.storedW;
        EXPECT_EQ (window->getHeight(), row.expectedH) << row.storedH;

        // the border holds the same limits
        auto bounds = window->getBounds().withSize (row.storedW / 2, row.storedH / 2);
        // The flags say that the bottom and right edges are being dragged. Half of each stored
        // size is below both minimums, for example 600 x 350, so the result is the minimum every
        // time.
        window->getSizeLimits().checkBounds (bounds, window->getBounds(), {}, false, false, true, true);
        EXPECT_EQ (bounds.getWidth(), 900);
        EXPECT_EQ (bounds.getHeight(), 556);
    }
}

TEST_F (FrameWindow, ResizingWritesTheSizeIntoTheSavedStateAndTheNextWindowOpensAtIt)
{
    make ({});
    window->setSize (1200, 700);

    EXPECT_EQ (window->getProductEditor()->getBounds(), juce::Rectangle<int> (0, 28, 1200, 700 - 28 - 28));
    std::unique_ptr<juce::XmlElement> state (frame.createStateXml());
    EXPECT_EQ (state->getIntAttribute ("guiw"), 1200);
    EXPECT_EQ (state->getIntAttribute ("guih"), 700);

    window.reset();
    window = std::make_unique<VEXOFrameGUI> (frame);
    EXPECT_EQ (window->getBounds().getWidth(), 1200);
    EXPECT_EQ (window->getBounds().getHeight(), 700);
}

// The skin is 1000 wide and 600 high, so the editor's height follows from the width alone: at 1500
// it is 900, although the window was set to a height of 600.
TEST_F (FrameWindow, ASkinnedEditorKeepsTheSkinsProportions)
{
    make ({ 1000, 600 }, true, { 0.0f, 0.0f, 1000.0f, 600.0f });

    window->setSize (1000, 28 + 600 + 28);
    EXPECT_EQ (window->getProductEditor()->getHeight(), 600);
    EXPECT_EQ (frame.getEditorWidth(), 1000);

    window->setSize (1500, 600);
    EXPECT_EQ (window->getProductEditor()->getHeight(), 900);

    window->updateSizeLimits();
    const double ratio = window->getSizeLimits().getFixedAspectRatio();
    // The two bars don't scale with the width, so the window's ratio differs from the skin's: 1500
    // / (900 + 56) is about 1.57, not 1.67. It holds for this width only, which is why the limits
    // are updated after the resize.
    EXPECT_NEAR (ratio, 1500.0 / (0.6 * 1500.0 + 28 + 28), 1e-3);
}

TEST_F (FrameWindow, PowerOffDimsTheWholeWindow)
{
    make ({ 900, 500 });
    const auto dark = TarvilLook::getInstance()->darkColour;

    // One point in each part: y = 10 lies in the toolbar, 300 in the editor and 540 in the help
    // bar, which starts at 528.
    const struct
    {
        juce::Point<int> at;
        juce::Colour colour;
    } places[] = { { { 450, 10 }, juce::Colours::red }, { { 450, 300 }, juce::Colours::green }, { { 450, 540 }, juce::Colours::blue } };

    // Adds up the differences of the three channels and allows 6 in total, enough for rounding
    // when colours are blended.
    auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue())
            <= 6;
    };

    auto snapshot = window->createComponentSnapshot (window->getLocalBounds());

    for (const auto& p : places)
        EXPECT_TRUE (near (snapshot.getPixelAt (p.at.x, p.at.y), p.colour)) << p.at.toString();

    frame.getPower()->setValue (0.0);
    // Lets the messages that follow the power change be handled before the snapshot is taken.
    pumpMessages (50);
    snapshot = window->createComponentSnapshot (window->getLocalBounds());

    for (const auto& p : places)
    {
        // The dimmed colour lies three quarters of the way from the part's own colour to the dark
        // one.
        const auto dimmed = p.colour.interpolatedWith (dark, 0.75f);
        EXPECT_TRUE (near (snapshot.getPixelAt (p.at.x, p.at.y), dimmed))
            << p.at.toString() << " " << snapshot.getPixelAt (p.at.x, p.at.y).toDisplayString (false);
    }

    frame.getPower()->setValue (1.0);
    pumpMessages (50);
    snapshot = window->createComponentSnapshot (window->getLocalBounds());
    EXPECT_TRUE (near (snapshot.getPixelAt (450, 300), juce::Colours::green));
}

// The key press is reported as not handled, so it can travel on. The same window is then put into
// two document windows in turn, and the first is still the one remembered after the move.
TEST_F (FrameWindow, KeysTravelOnAndTheKeyMappingsAreAddedToTheFirstDocumentWindowOnly)
{
    make ({ 900, 500 });
    EXPECT_FALSE (window->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));

    juce::DocumentWindow first ("first", juce::Colours::black, 0, false);
    juce::DocumentWindow second ("second", juce::Colours::black, 0, false);
    // The document window doesn't own its content, so the fixture's pointer stays the owner;
    // clearing the content only detaches it.
    first.setContentNonOwned (window.get(), true);
    EXPECT_EQ (window->getStandaloneWindow(), &first);

    first.clearContentComponent();
    second.setContentNonOwned (window.get(), true);
    EXPECT_EQ (window->getStandaloneWindow(), &first);
    second.clearContentComponent();
}

TEST_F (FrameWindow, AProductWithoutPartsGivesAWindowOfTheStoredSize)
{
    make ({}, false);
    EXPECT_EQ (window->getToolbar(), nullptr);
    EXPECT_EQ (window->getHelpBar(), nullptr);
    // With no toolbar or help bar the minimum size still applies.
    EXPECT_GE (window->getWidth(), 900);
    EXPECT_GE (window->getHeight(), 556);

    // the settings page stands in for the missing editor and fills the window
    auto* settings = dynamic_cast<juce::PropertyPanel*> (window->getProductEditor());
    ASSERT_NE (settings, nullptr);
    EXPECT_FALSE (settings->isEmpty());
    EXPECT_EQ (settings->getBounds(), window->getLocalBounds());
}
} // namespace
} // namespace pallvenor

namespace pallvenor
{
namespace
{
TEST (ProductWindow, TheFramesEditorIsTheProductsWindowAndOpensAndClosesWhileAudioRuns)
{
    // Makes the frame create this window type as its editor. The setting is static and outlives
    // the frame, so it is taken back at the end of the test.
    VEXOFrameGUI::install();
    MultiFxFrame frame;
    new ModulatableMultiFxProduct (frame, new EQScenes::Factory());
    frame.prepareToPlay (48000.0, 64);

    std::atomic<bool> running { true };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 64);
        juce::MidiBuffer midi;

        while (running.load())
        {
            block.clear();
            frame.processBlock (block, midi);
        }
    });

    for (int i = 0; i < 100; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (frame.createEditorIfNeeded());
        auto* window = dynamic_cast<VEXOFrameGUI*> (editor.get());
        ASSERT_NE (window, nullptr);
        EXPECT_GE (window->getWidth(), 900);
        EXPECT_GE (window->getHeight(), 556);
        EXPECT_TRUE (window->isResizable());
        EXPECT_NE (window->getProductEditor(), nullptr);

        if (i == 0)
        {
            // Only the first pass resizes; the later ones check that a window opened again still
            // keeps to the minimum.
            window->setSize (1100, 700);
            EXPECT_EQ (frame.getEditorWidth(), 1100);
            EXPECT_EQ (frame.getEditorHeight(), 700);
        }

        // The processor must be told before the editor is deleted. Otherwise it would still hold
        // the old pointer, and createEditorIfNeeded() would hand that out on the next pass.
        frame.editorBeingDeleted (editor.get());
        editor.reset();
    }

    running.store (false);
    // The audio thread has to end before releaseResources(), so that no block is processed during
    // or after it.
    audio.join();
    frame.releaseResources();
    VEXOFrame::setEditorMaker (nullptr);
    Product::setToolbarMaker (nullptr);
}
} // namespace
} // namespace pallvenor
