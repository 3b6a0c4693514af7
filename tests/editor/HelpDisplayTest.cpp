#include "common/TestSupport.h"
#include "editor/VEXOFrameGUI.h"
#include "frame/PluginFrame.h"
#include "frame/Product.h"
#include "services/DocTool.h"
#include "ui/ParameterAnalyzer.h"
#include "ui/ParameterSlider.h"
#include "ui/StatusBar.h"

#include <gtest/gtest.h>

namespace pallvenor
{
namespace
{
using test::hasDisplay;
using test::pumpMessages;
using test::pumpUntil;

void addEntry (const juce::String& key, const juce::String& title, const juce::String& text)
{
    juce::DynamicObject::Ptr entry (new juce::DynamicObject());
    entry->setProperty ("title", title);
    entry->setProperty ("text", text);
    DocTool::getInstance()->setEntry (key, entry);
}

/** Two buttons with tooltips, one known to the help texts, and a slider of a parameter. */
struct HelpEditor : public juce::Component
{
    explicit HelpEditor (Parameter& p) : slider (&p)
    {
        first.setComponentID ("HelpTestFirst");
        first.setTooltip ("first tooltip");
        second.setComponentID ("HelpTestSecond");
        second.setTooltip ("second tooltip");
        plain.setTooltip ("plain tooltip");

        for (auto* c : std::initializer_list<juce::Component*> { &first, &second, &plain, &slider })
            addAndMakeVisible (c);

        setSize (900, 500);
    }

    void resized() override
    {
        first.setBounds (10, 10, 100, 30);
        second.setBounds (120, 10, 100, 30);
        plain.setBounds (230, 10, 100, 30);
        slider.setBounds (10, 100, 200, 24);
    }

    juce::TextButton first { "first" }, second { "second" }, plain { "plain" };
    ParameterSlider slider;
};

struct HelpProduct : public Product
{
    explicit HelpProduct (VEXOFrame& f) : Product (f, "Pallvenor")
    {
        gain.setHelpText ("how loud it gets");
    }

    juce::Component* createEditor() override
    {
        editor = new HelpEditor (gain);
        return editor;
    }

    SimpleParameter gain { "helptestgain", 0.0, 10.0, 5.0 };
    HelpEditor* editor = nullptr;
};

struct HelpDisplay : public ::testing::Test
{
    void SetUp() override
    {
        product = new HelpProduct (frame);

        // after the product: a product loads the help texts afresh
        addEntry ("HelpTestFirst", "First", "the first button's help");
        addEntry ("HelpTestSecond", "Second", "the second button's help");
        addEntry ("Helptestgain", "Gain title", "the gain from the help texts");

        product->getHelpDelay().setValue (0.2);
        window = std::make_unique<VEXOFrameGUI> (frame);
        ASSERT_NE (dynamic_cast<StatusBar*> (window->getHelpBar()), nullptr);
    }

    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = {};
        window.reset();
        pumpMessages (20);
    }

    /** The text the help bar shows as a line, empty when it shows none. */
    juce::String helpLine() const
    {
        if (auto* label = dynamic_cast<juce::Label*> (window->getHelpBar()->getChildComponent (0)))
            return label->getText();

        return {};
    }

    HelpEditor& editor() { return *product->editor; }

    juce::ComponentPeer* showOnDesktop()
    {
        window->setTopLeftPosition (0, 0);
        window->addToDesktop (0);
        window->setVisible (true);
        pumpMessages (100);
        return window->getPeer();
    }

    /** The framework's splash logo lies over the bottom right corner for its first seconds. */
    bool waitForTheSplashToGo()
    {
        return pumpUntil ([&]
        {
            for (auto* child : window->getChildren())
                if (dynamic_cast<juce::JUCESplashScreen*> (child) != nullptr)
                    return false;

            return true;
        }, 8000);
    }

    /** Moves the mouse through the peer to the centre of c, as the pointer would. */
    void hover (juce::ComponentPeer& peer, juce::Component& c, juce::ModifierKeys mods = {})
    {
        // a move to where the mouse already is would be no move: every other one lies a pixel aside
        const auto at = window->getLocalPoint (&c, c.getLocalBounds().getCentre().translated (moves++ % 2, 0)).toFloat();
        // the pointer of the display goes there too: the framework re-reads it when windows and
        // components change, and a pointer left elsewhere would take the mouse off c meanwhile
        juce::Desktop::setMousePosition (window->localPointToGlobal (at).roundToInt());
        // the framework takes the keys held from its own record, the buttons from the event
        juce::ModifierKeys::currentModifiers = mods;
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               juce::Time::currentTimeMillis());
    }

    MultiFxFrame frame;
    int moves = 0;
    HelpProduct* product = nullptr;
    std::unique_ptr<VEXOFrameGUI> window;
};

TEST_F (HelpDisplay, HoveringAControlShowsItsHelpAfterTheDelayAndOnlyTheLastOfQuickMoves)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (Xvfb)";

    auto* peer = showOnDesktop();
    ASSERT_NE (peer, nullptr);
    EXPECT_EQ (window->getHelpDelayMs(), 200);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    hover (*peer, editor().first);
    EXPECT_EQ (helpLine(), "");
    ASSERT_TRUE (pumpUntil ([&] { return helpLine().isNotEmpty(); }));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 190.0);
    EXPECT_EQ (helpLine(), "the first button's help");

    // leaving a control keeps its line; passing over one on the way to the next shows only the last
    juce::StringArray seen;
    hover (*peer, editor().second);
    hover (*peer, editor().plain);
    ASSERT_TRUE (pumpUntil ([&] { seen.addIfNotAlreadyThere (helpLine()); return helpLine() == "plain tooltip"; }));
    EXPECT_EQ (seen, juce::StringArray ("the first button's help", "plain tooltip"));

    // a slider brings its parameter panel; the slider inside the panel does not replace it
    ASSERT_TRUE (waitForTheSplashToGo());
    hover (*peer, editor().slider);
    ASSERT_TRUE (pumpUntil ([&] { return dynamic_cast<ParameterAnalyzer*> (window->getHelpBar()->getChildComponent (0)) != nullptr; }));
    auto* panel = dynamic_cast<ParameterAnalyzer*> (window->getHelpBar()->getChildComponent (0));
    ASSERT_NE (panel->getSlider(), nullptr);
    EXPECT_EQ (panel->getBounds(), window->getHelpBar()->getLocalBounds());
    EXPECT_EQ (panel->getTitleLabel().getText(), "Gain title");
    auto& inner = *panel->getSlider();
    hover (*peer, inner);
    EXPECT_EQ (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse(), &inner);
    pumpMessages (50);
    juce::Thread::sleep (300);
    pumpMessages (50);
    EXPECT_EQ (window->getHelpBar()->getChildComponent (0), panel);
    EXPECT_EQ (window->getHelpBar()->getNumChildComponents(), 1);

    window->removeFromDesktop();
}

TEST_F (HelpDisplay, AControlDeletedBeforeTheDelayShowsNothing)
{
    window->showHelpText (&editor().plain);
    ASSERT_EQ (helpLine(), "plain tooltip");

    auto doomed = std::make_unique<juce::TextButton> ("doomed");
    doomed->setTooltip ("never shown");
    window->requestHelpText (doomed.get());
    EXPECT_TRUE (window->isHelpPending());
    doomed.reset();
    EXPECT_TRUE (pumpUntil ([&] { return ! window->isHelpPending(); }));
    EXPECT_EQ (helpLine(), "plain tooltip");
}

TEST_F (HelpDisplay, TheLineComesFromTheHelpTextsThenTheTooltipAndTooLongATextShowsDots)
{
    juce::TextButton unknown ("unknown"), silent ("silent"), longer ("longer");
    unknown.setComponentID ("HelpTestNoEntry");
    unknown.setTooltip ("only a tooltip");
    longer.setTooltip (juce::String::repeatedString ("x", 2000));

    const struct
    {
        juce::Component* component;
        const char* shown;
    } rows[] = {
        { &editor().first, "the first button's help" },
        { &unknown, "only a tooltip" },
        { &silent, "only a tooltip" }, // nothing to say: the bar keeps its line
        { &longer, "..." },
        { &editor().plain, "plain tooltip" },
    };

    for (const auto& row : rows)
    {
        window->showHelpText (row.component);
        EXPECT_EQ (helpLine(), row.shown) << row.component->getName();
        EXPECT_EQ (window->getHelpBar()->getNumChildComponents(), 1);
        auto* label = window->getHelpBar()->getChildComponent (0);
        EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (0, 0, 900, 28));
    }
}

TEST_F (HelpDisplay, TheParameterPanelShowsIconTitleSliderAndText)
{
    ParameterAnalyzer panel (&product->gain);
    panel.setSize (900, 28);
    ASSERT_NE (panel.getSlider(), nullptr);
    EXPECT_FALSE (panel.getSlider()->isPopupMode());
    EXPECT_EQ (panel.getTitleLabel().getText(), "Gain title");
    EXPECT_EQ (panel.getHelpText(), "how loud it gets");
    EXPECT_EQ (panel.getTextLabel().getText(), "how loud it gets");
    EXPECT_EQ (panel.getIcon().getIconName(), product->gain.getIconName().isNotEmpty() ? product->gain.getIconName() : "star");

    const struct
    {
        juce::Component* child;
        juce::Rectangle<int> bounds;
    } rows[] = {
        { &panel.getIcon(), { 0, 0, 28, 28 } },
        { panel.getSlider(), { 810, 0, 90, 28 } },
        { &panel.getTitleLabel(), { 28, 0, 90, 28 } },
        { &panel.getTextLabel(), { 118, 0, 692, 28 } },
    };

    for (const auto& row : rows)
        EXPECT_EQ (row.child->getBounds(), row.bounds);

    // without its own text the parameter's help comes from the help texts; too wide, dots
    product->gain.setHelpText ({});
    ParameterAnalyzer fromTexts (&product->gain);
    fromTexts.setSize (900, 28);
    EXPECT_EQ (fromTexts.getTextLabel().getText(), "the gain from the help texts");
    fromTexts.setSize (220, 28);
    EXPECT_EQ (fromTexts.getTextLabel().getText(), "...");
    EXPECT_EQ (fromTexts.getTextLabel().getWidth(), 12);
    fromTexts.setSize (150, 28);
    EXPECT_EQ (fromTexts.getTextLabel().getWidth(), 0);

    // a parameter gone before the panel is made leaves it empty
    ParameterAnalyzer empty (nullptr);
    empty.setSize (900, 28);
    EXPECT_EQ (empty.getSlider(), nullptr);
    EXPECT_TRUE (empty.getTextLabel().getText().isEmpty());
    EXPECT_EQ (empty.getIcon().getBounds(), juce::Rectangle<int>());
}

TEST_F (HelpDisplay, DoubleClickEditingOpensThePanelsValueEditor)
{
    // a text editor takes the keyboard focus: only on the screen
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (Xvfb)";

    ASSERT_NE (showOnDesktop(), nullptr);
    window->showHelpComponent (&editor().slider);
    auto* panel = dynamic_cast<ParameterAnalyzer*> (window->getHelpBar()->getChildComponent (0));
    ASSERT_NE (panel, nullptr);
    EXPECT_FALSE (panel->getSlider()->isBeingEdited());
    editParentHelpComponentValue (&editor().slider);
    EXPECT_TRUE (panel->getSlider()->isBeingEdited());

    // a line in the bar has nothing to edit
    window->showHelpText (&editor().plain);
    window->editHelpComponentValue();
    EXPECT_EQ (helpLine(), "plain tooltip");
    window->removeFromDesktop();
}

TEST_F (HelpDisplay, TheBubbleFollowsCtrlAltOrTheHelpSwitchAndIsAThirdOfTheWindowWide)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (Xvfb)";

    auto* peer = showOnDesktop();
    ASSERT_NE (peer, nullptr);
    const auto ctrlAlt = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier);
    ASSERT_EQ (frame.getShowHelp()->getValue(), 0.0);

    const struct
    {
        int width, bubbleWidth;
    } widths[] = { { 600, 300 }, { 1500, 500 } };

    for (const auto& row : widths)
    {
        window->setSize (row.width, 600);
        pumpMessages (20);

        // help off, no keys: no bubble
        hover (*peer, editor().first);
        EXPECT_EQ (window->getHelpBubble(), nullptr);

        hover (*peer, editor().second, ctrlAlt);
        ASSERT_NE (window->getHelpBubble(), nullptr) << row.width;
        EXPECT_EQ (window->getHelpBubbleTarget(), &editor().second);
        EXPECT_EQ (window->getHelpBubbleContent()->getWidth(), row.bubbleWidth) << row.width;
        EXPECT_EQ (window->getHelpBubble()->getParentComponent(), window.get());
        EXPECT_TRUE (window->getHelpBubble()->isAlwaysOnTop());

        // the same target again keeps the same bubble
        auto* bubble = window->getHelpBubble();
        hover (*peer, editor().second, ctrlAlt);
        EXPECT_EQ (window->getHelpBubble(), bubble);

        // Alt alone keeps it, no keys close it
        hover (*peer, editor().plain, juce::ModifierKeys (juce::ModifierKeys::altModifier));
        EXPECT_EQ (window->getHelpBubble(), bubble);
        hover (*peer, editor().plain);
        EXPECT_EQ (window->getHelpBubble(), nullptr);
        EXPECT_EQ (window->getHelpBubbleTarget(), nullptr);
    }

    // with the help switch on no keys are needed
    frame.getShowHelp()->setValue (1.0);
    hover (*peer, editor().first);
    ASSERT_NE (window->getHelpBubble(), nullptr);
    EXPECT_EQ (window->getHelpBubbleTarget(), &editor().first);
    frame.getShowHelp()->setValue (0.0);

    window->removeFromDesktop();
}

TEST (HelpRenderers, AHelpBarStopsTheRequestsOfWhatLiesInsideIt)
{
    SimpleParameter p ("inside", 0.0, 1.0, 0.5);
    StatusBar bar;
    ParameterAnalyzer panel (&p);
    bar.addAndMakeVisible (panel);
    EXPECT_EQ (bar.getComponentID(), "InlineHelpBar");
    EXPECT_EQ (HelpRenderer::findFor (panel.getSlider()), &bar);
    EXPECT_EQ (bar.getHelpDelayMs(), 500);

    bar.requestHelpComponent (panel.getSlider());
    EXPECT_TRUE (bar.isHelpPending());
    bar.showPendingHelp();
    EXPECT_FALSE (bar.isHelpPending());
    EXPECT_EQ (bar.getNumChildComponents(), 1);

    bar.requestHelpText (&panel);
    bar.requestHelpText (nullptr);
    EXPECT_FALSE (bar.isHelpPending());
    bar.removeChildComponent (&panel);
}
} // namespace
} // namespace pallvenor
