/*
 * Checks that the EQ screen's pane heights and visibility outlive the editor they were set in.
 * OpenEditor asks the frame for an editor, casts down to the screen inside it and gives the editor
 * back in its destructor, so a block in the test is one opening and closing of the window. The
 * first block drags a bar, the second reopens on the same product, and the third opens on another
 * product restored from the first one's state.
 */
#include "eqeditor/GraphTestSupport.h"

#include "editor/VEXOFrameGUI.h"
#include "eqeditor/EQEditorsInstall.h"
#include "eqeditor/EQScenesGUI.h"
#include "frame/PluginFrame.h"
#include "ui/UiTestSupport.h"

namespace pallvenor::test
{
namespace
{
struct OpenEditor
{
    explicit OpenEditor (MultiFxFrame& f) : frame (f)
    {
        editor.reset (frame.createEditorIfNeeded());
        window = dynamic_cast<VEXOFrameGUI*> (editor.get());
        screen = window != nullptr ? dynamic_cast<EQScenesGUI*> (window->getProductEditor()) : nullptr;
    }

    ~OpenEditor()
    {
        // JUCE wants the processor told while the editor still exists; the editor's destructor
        // asserts that it is no longer the active one.
        frame.editorBeingDeleted (editor.get());
        editor.reset();
    }

    MultiFxFrame& frame;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    VEXOFrameGUI* window = nullptr;
    EQScenesGUI* screen = nullptr;
};
} // namespace

TEST (EQScreenWindow, RowSizesAndShownPanesSurviveReopeningTheEditorAndAStateRoundTrip)
{
    VEXOFrameGUI::install();
    installEQEditors();
    GraphPlugin p;
    int draggedHeight = 0;

    {
        OpenEditor open (*p.plugin.frame);
        ASSERT_NE (open.screen, nullptr) << "the product's editor is the EQ screen";
        open.screen->getReferencesRow()->setVisible (true);
        open.screen->getBandListRow()->setVisible (true);
        open.screen->setSize (900, 800);
        auto* pane = open.screen->getReferencesRow();
        const int before = pane->getHeight();
        ASSERT_GT (before, 0);

        // the bar between the master view and the references, dragged up by 60 pixels
        juce::StretchableLayoutResizerBar* bar = nullptr;
        // Matches a bar whose bottom edge touches the pane's top or ends up to 7 pixels above it:
        // for a pane at y = 400, bottoms from 393 to 400.
        for (int i = 0; i < open.screen->getNumBars(); ++i)
            if (open.screen->getBar (i)->getBottom() <= pane->getY() && open.screen->getBar (i)->getBottom() > pane->getY() - 8)
                bar = open.screen->getBar (i);
        ASSERT_NE (bar, nullptr);
        bar->mouseDown (mouseOn (*bar, { 10, 3 }, { 10, 3 }, juce::ModifierKeys::leftButtonModifier));
        bar->mouseDrag (mouseOn (*bar, { 10, -57 }, { 10, 3 }, juce::ModifierKeys::leftButtonModifier));
        bar->mouseUp (mouseOn (*bar, { 10, -57 }, { 10, 3 }, juce::ModifierKeys::leftButtonModifier));
        draggedHeight = pane->getHeight();
        EXPECT_GT (draggedHeight, before + 10) << "the drag made the references taller";
    }

    {
        OpenEditor again (*p.plugin.frame);
        ASSERT_NE (again.screen, nullptr);
        // The same size as in the first block, since heights are only comparable within an equal
        // total.
        again.screen->setSize (900, 800);
        EXPECT_TRUE (again.screen->getReferencesRow()->isVisible());
        EXPECT_TRUE (again.screen->getBandListRow()->isVisible());
        EXPECT_NEAR (again.screen->getReferencesRow()->getHeight(), draggedHeight, 1);
    }

    GraphPlugin restored;
    restored.plugin.restore (p.plugin.state());
    {
        OpenEditor fresh (*restored.plugin.frame);
        ASSERT_NE (fresh.screen, nullptr);
        fresh.screen->setSize (900, 800);
        EXPECT_TRUE (fresh.screen->getReferencesRow()->isVisible());
        EXPECT_TRUE (fresh.screen->getBandListRow()->isVisible());
        EXPECT_NEAR (fresh.screen->getReferencesRow()->getHeight(), draggedHeight, 1);
    }
    // The maker is static, so it would otherwise carry over into later tests of the process.
    VEXOFrame::setEditorMaker (nullptr);
}
} // namespace pallvenor::test
