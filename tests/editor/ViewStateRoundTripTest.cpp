/*
 * Checks that the scroll position and the dragged bar of an editor survive in the state the host
 * stores, that out-of-range or unreadable stored values end up in range, and that a modal panel
 * goes away with its window. Session joins a frame, a product and a desktop window: restore comes
 * before openEditor, so that the list panel put into the window finds the stored view state. The
 * XML helpers find the entries inside the host's chunk so that a test can overwrite them. Each
 * session closes its editor when it ends, so the next one knows only what the saved bytes carry.
 */
#include "common/TestSupport.h"
#include "editor/VEXOFrameGUI.h"
#include "eq/EQScenes.h"
#include "frame/PluginFrame.h"
#include "frame/Product.h"
#include "ui/PaintChecks.h"
#include "ui/SimpleStrecher.h"
#include "ui/ViewPort.h"

#include <gtest/gtest.h>

namespace pallvenor
{
namespace
{
using test::pumpMessages;

/** What an editor of the product puts into the window: a list in a viewport above a fill row,
    the two separated by a bar the user can drag. */
struct ListPanel : juce::Component
{
    ListPanel()
    {
        auto* tall = new juce::Component();
        tall->setSize (200, 3000);
        list = new ViewPort (tall, 0);
        // The component IDs are the keys under which the view state is stored; the tests look up
        // the same two names in the XML.
        list->setComponentID ("bandlist");
        rows.setComponentID ("bandrows");
        // The list starts 120 high and cannot go below 40: dragging the bar by 60 gives 180, and a
        // stored size of -1e300 gives 40.
        rows.addRow (list, 40, 400, 120);
        rows.addRow (new juce::Component(), 40, 1000, 100, true);
        addAndMakeVisible (rows);
    }

    void resized() override { rows.setBounds (getLocalBounds()); }

    SimpleStrecher rows { true };
    ViewPort* list = nullptr;
};

/** The real product and its editor window, on the desktop. */
struct Session
{
    Session()
    {
        VEXOFrameGUI::install();
        new ModulatableMultiFxProduct (frame, new EQScenes::Factory());
    }

    // The editor has to go while the frame is still whole, since closing it calls back into the
    // frame.
    ~Session() { closeEditor(); }

    void restore (const juce::MemoryBlock& state) { frame.setStateInformation (state.getData(), (int) state.getSize()); }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock state;
        frame.getStateInformation (state);
        return state;
    }

    /** Opens the window and puts a list panel into it, as an editor of the product would. */
    ListPanel& openEditor()
    {
        editor.reset (frame.createEditorIfNeeded());
        window = dynamic_cast<VEXOFrameGUI*> (editor.get());
        EXPECT_NE (window, nullptr);
        window->setTopLeftPosition (50, 50);
        window->addToDesktop (0);
        window->setVisible (true);
        pumpMessages (50);

        // The panel joins a window that is already showing, and messages are pumped before it is
        // returned, so callers get it with its view state taken up.
        panel = std::make_unique<ListPanel>();
        panel->setBounds (0, 0, 300, 400);
        window->addAndMakeVisible (*panel);
        pumpMessages (20);
        return *panel;
    }

    void closeEditor()
    {
        // The panel is a child of the window but owned here, so it is deleted first. A second call
        // finds both pointers empty and only pumps messages.
        panel.reset();

        if (editor != nullptr)
        {
            frame.editorBeingDeleted (editor.get());
            editor.reset();
        }

        window = nullptr;
        pumpMessages (20);
    }

    MultiFxFrame frame;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    VEXOFrameGUI* window = nullptr;
    std::unique_ptr<ListPanel> panel;
};

/** The first element of that tag anywhere below root. */
juce::XmlElement* findDeep (juce::XmlElement& root, const juce::String& tag)
{
    // Searches depth first: a child is tested before its own descendants, and its whole subtree
    // before its next sibling. The root itself is not tested.
    for (auto* child = root.getFirstChildElement(); child != nullptr; child = child->getNextElement())
    {
        if (child->getTagName() == tag)
            return child;

        if (auto* found = findDeep (*child, tag))
            return found;
    }

    return nullptr;
}

juce::XmlElement* stateOf (juce::XmlElement& uistate, const juce::String& id)
{
    // Looks at direct children only. The result stays part of the tree, so setting attributes on
    // it changes the document that is written back.
    for (auto* child = uistate.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        if (child->getStringAttribute ("id") == id)
            return child;

    return nullptr;
}
} // namespace

TEST (ViewStateRoundTrip, TheListPositionAndTheBarPositionComeBackWithTheHostState)
{
    PALLVENOR_NEEDS_DISPLAY();
    juce::MemoryBlock state;
    double scrolled = 0.0;

    {
        Session first;
        auto& panel = first.openEditor();
        // True although nothing was stored for this session, so it tells that the restoring step
        // has run, not that it found a value.
        ASSERT_TRUE (panel.list->hasRestoredUIState());
        ASSERT_EQ (panel.rows.getNumBars(), 1);
        test::PeerMouse mouse (*first.window);

        // the user turns the wheel over the list a few notches
        const auto overList = first.window->getLocalPoint (panel.list, juce::Point<int> (50, 60)).toFloat();
        mouse.move (overList);
        for (int i = 0; i < 3; ++i)
            mouse.wheel (overList, -0.2f);
        pumpMessages (20);
        scrolled = panel.list->getScrollY();
        EXPECT_GT (scrolled, 0.0);

        // and drags the bar under the list down by 60 pixels
        auto* bar = panel.rows.getBar (0);
        const auto onBar = first.window->getLocalPoint (bar, juce::Point<int> (100, 3)).toFloat();
        mouse.move (onBar);
        mouse.down (onBar);
        // Six moves of 10 pixels take the list from its starting height of 120 to 180.
        for (int i = 1; i <= 6; ++i)
            mouse.send (onBar + juce::Point<float> (0.0f, 10.0f * (float) i), juce::ModifierKeys::leftButtonModifier);
        mouse.up (onBar + juce::Point<float> (0.0f, 60.0f));
        pumpMessages (20);
        EXPECT_EQ (panel.list->getHeight(), 180);
        EXPECT_EQ (bar->getY(), 180);

        // Saved while the window is still open, so the positions must reach the state without the
        // editor being closed first.
        state = first.save();
    }

    Session second;
    second.restore (state);
    auto& panel = second.openEditor();

    EXPECT_TRUE (panel.list->hasRestoredUIState());
    // An exact comparison: the position must come through the stored state without losing a digit.
    EXPECT_DOUBLE_EQ (panel.list->getScrollY(), scrolled);
    EXPECT_EQ (panel.list->getHeight(), 180);
    ASSERT_EQ (panel.rows.getNumBars(), 1);
    EXPECT_EQ (panel.rows.getBar (0)->getY(), 180);
    // The content really sits at the restored offset; the number is not just remembered.
    EXPECT_EQ (panel.list->getContentComponent()->getY(), -panel.list->getScrollOffsetY());
}

TEST (ViewStateRoundTrip, HostileStoredPositionsInAHostStateAreClamped)
{
    PALLVENOR_NEEDS_DISPLAY();
    juce::MemoryBlock state;

    {
        Session first;
        first.openEditor();
        // Saved from a session whose editor was open, so that the chunk holds entries for the list
        // and the rows to overwrite.
        state = first.save();
    }

    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    auto* uistate = findDeep (*xml, "uistate");
    ASSERT_NE (uistate, nullptr) << "the UI state travels in the host chunk";
    auto* list = stateOf (*uistate, "bandlist");
    auto* rows = stateOf (*uistate, "bandrows");
    ASSERT_NE (list, nullptr);
    ASSERT_NE (rows, nullptr);

    struct Case
    {
        const char* scrollY;
        const char* maxHeight;
        const char* rowSize;
        double expectedScroll;
        int expectedListHeight; // -1: a stored height limit lets the list follow its content
    };

    // Scroll positions run from 0 to 1, so -3 becomes 0 and 1e300 becomes 1. Text that is no
    // finite number, such as nan or "12 rows", falls back to the defaults, scroll 0 and height
    // 120.
    const Case cases[] = {
        { "-3", "-20", "-1e300", 0.0, 40 },
        { "1e300", "1e300", "1e300", 1.0, -1 },
        { "nan", "nan", "nan", 0.0, 120 },
        { "inf", "0x20", "12 rows", 0.0, 120 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scrollY) + " " + c.maxHeight + " " + c.rowSize);
        list->setAttribute ("scrollPositionY", c.scrollY);
        list->setAttribute ("maxHeight", c.maxHeight);

        // Only row 0, the one with the list, is changed. Each round overwrites the same three
        // values, so nothing of the previous case stays in the document.
        for (auto* row = rows->getFirstChildElement(); row != nullptr; row = row->getNextElement())
            if (row->getIntAttribute ("index") == 0)
                row->setAttribute ("size", c.rowSize);

        juce::MemoryBlock hostile;
        juce::AudioProcessor::copyXmlToBinary (*xml, hostile);

        Session second;
        second.restore (hostile);
        auto& panel = second.openEditor();

        EXPECT_DOUBLE_EQ (panel.list->getScrollY(), c.expectedScroll);
        EXPECT_GE (panel.list->getMaxHeight(), 0);
        EXPECT_LE (panel.list->getMaxHeight(), ViewPort::maxHeightLimit);
        if (c.expectedListHeight >= 0)
        {
            EXPECT_EQ (panel.list->getHeight(), c.expectedListHeight);
        }
        // The panel is 400 high, so the bar stays where the user can reach it whatever was stored.
        EXPECT_LE (panel.rows.getBar (0)->getBottom(), 400);
    }
}
} // namespace pallvenor

namespace pallvenor
{
namespace
{
// Counts its own deletions in the caller's variable, which shows exactly when a panel handed to
// the window is destroyed.
struct CountedPanel : juce::Component
{
    explicit CountedPanel (int& d) : deletions (d) {}
    ~CountedPanel() override { ++deletions; }
    int& deletions;
};
} // namespace

TEST (EditorModalPanel, OpensOverTheProductEditorAndGoesWithTheWindow)
{
    PALLVENOR_NEEDS_DISPLAY();
    Session session;
    session.openEditor();
    auto* window = session.window;
    ASSERT_NE (window->getProductEditor(), nullptr);
    ASSERT_TRUE (window->hasSlot ("product"));
    EXPECT_EQ (LayoutSlotProvider::findLayoutSlotProvider (window->getProductEditor()), window);

    int deletions = 0;
    // The product serves as the owner key. The border insets the panel by 10 pixels on each side
    // of the backdrop, which covers the product editor.
    window->showModalInSlot ("product", session.frame.getProduct(), new CountedPanel (deletions),
                             juce::BorderSize<int> (10));
    ASSERT_TRUE (window->isShowingModal());
    EXPECT_EQ (window->getBackdrop().getBounds(), window->getProductEditor()->getBounds());
    EXPECT_EQ (window->getModalComponent()->getBounds(),
               window->getBackdrop().getLocalBounds().reduced (10));
    EXPECT_EQ (session.frame.getMainComponent(), window->getModalComponent()) << "the frame keeps it";

    // Escape through the window's peer closes it
    ASSERT_TRUE (test::pumpUntil ([&] { return window->getBackdrop().getAlpha() > 0.89f; }));
    ASSERT_NE (window->getPeer(), nullptr);
    EXPECT_TRUE (window->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)));
    // Checked without pumping messages: the key press has deleted the panel by the time it
    // returns.
    EXPECT_EQ (deletions, 1);
    EXPECT_FALSE (window->isShowingModal());

    // open again, then the user closes the editor window with the panel open
    auto owner = std::make_unique<juce::Component>();
    // This time the key is a separate component, kept alive until the window is closed and its
    // record in the frame is checked.
    window->showModalInSlot ("product", *owner, new CountedPanel (deletions), juce::BorderSize<int> (10));
    ASSERT_TRUE (window->isShowingModal());
    session.closeEditor();
    EXPECT_EQ (deletions, 2);
    EXPECT_EQ (session.frame.getMainComponent(), nullptr);
    // The frame outlives the window, so it must drop both the panel and the owner's key, or the
    // next window would find a panel to show.
    EXPECT_EQ (session.frame.getModalState().ownerKey, nullptr);
    owner.reset();

    // a new window opens without it
    session.openEditor();
    EXPECT_FALSE (session.window->isShowingModal());
    EXPECT_FALSE (session.window->getBackdrop().isVisible());
}
} // namespace pallvenor
