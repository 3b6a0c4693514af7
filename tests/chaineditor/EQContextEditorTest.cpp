/*
 * Checks that the equaliser, run as a plugin, gets the same context editor frame and compact panel
 * as other chain elements, with its own screen inside the frame. The makers are installed first,
 * then the plugin window is opened and the context editor placed in it, and at the end they are
 * taken down from the inside out.
 */
#include "eq/EQPluginSupport.h"

#include "chaineditor/ChainEditorsInstall.h"
#include "chaineditor/MultiFXEditorII.h"
#include "chaineditor/MultiFXGUI.h"
#include "editor/PresetListGUI.h"
#include "editor/VEXOFrameGUI.h"
#include "eqeditor/EQEditorsInstall.h"
#include "eqeditor/EQScenesGUI.h"
#include "modeditor/ModulationRowsInstall.h"
#include "ui/IconButton.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace pallvenor;
using namespace pallvenor::test;

TEST (EQContextEditor, TheEqualiserFramesItsScreenWithoutItsBorderAndGivesALineHighPanel)
{
    // These installs come before any component is asked for, because the elements get their
    // editors from what is registered here.
    VEXOFrameGUI::install();
    installEQEditors();
    installChainEditors();
    installModulationRows();
    EQPlugin plugin;
    auto& eq = plugin.eq();

    std::unique_ptr<juce::AudioProcessorEditor> window (plugin.frame->createEditorIfNeeded());
    ASSERT_NE (dynamic_cast<VEXOFrameGUI*> (window.get()), nullptr);

    std::unique_ptr<juce::Component> context (eq.createContextEditor());
    auto* frameOfIt = dynamic_cast<MultiFXEditorII*> (context.get());
    ASSERT_NE (frameOfIt, nullptr);
    auto* screen = dynamic_cast<EQScenesGUI*> (&frameOfIt->getEditor());
    ASSERT_NE (screen, nullptr) << "the context editor holds the EQ screen";
    EXPECT_FALSE (screen->getBorder().isVisible());
    ASSERT_NE (frameOfIt->getPresetBar(), nullptr);
    EXPECT_EQ (frameOfIt->getPresetBar()->getPresetList(), eq.getPresetList());

    // inside the window, as the context editor is shown there
    window->addAndMakeVisible (*context);
    context->setBounds (0, 0, 900, 500);
    // The screen fills what the top line of 24 and the connection list leave over. The list's
    // height is asked for, not assumed.
    EXPECT_EQ (screen->getBounds(), juce::Rectangle<int> (0, 24, 900, 500 - 24 - frameOfIt->getModulationList().getHeight()));

    frameOfIt->getSettingsButton().triggerClick();
    pumpMessages (50);
    EXPECT_TRUE (eq.isExpanded());
    EXPECT_TRUE (frameOfIt->getPropertyPanel().isVisible());
    EXPECT_TRUE (frameOfIt->getPropertyPanel().getSectionNames().contains (eq.getPropertySectionName()));
    // Painted with the settings open; the image itself is not compared.
    paintedImage (*context);
    frameOfIt->getSettingsButton().triggerClick();
    pumpMessages (50);
    EXPECT_FALSE (eq.isExpanded());

    std::unique_ptr<juce::Component> panel (eq.createChainPanel (nullptr));
    auto* compact = dynamic_cast<MultiFXGUI*> (panel.get());
    ASSERT_NE (compact, nullptr);
    EXPECT_EQ (compact->getHeight(), 28);
    // The panel shows at most five sliders, and fewer if the equaliser offers fewer quick
    // parameters.
    EXPECT_EQ (compact->getNumSliders(), juce::jmin (5, eq.getQuickParameters().size()));

    // The context editor is a child of the window, so it goes first. The processor must then hear
    // that its editor is going before the window is deleted, as it keeps a pointer to the active
    // one.
    context.reset();
    plugin.frame->editorBeingDeleted (window.get());
    window.reset();
    // The maker outlives this test, so it is cleared for the tests that run afterwards.
    VEXOFrame::setEditorMaker (nullptr);
}
