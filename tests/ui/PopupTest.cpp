/*
 * Checks the value pop-up at two levels: some tests call component methods directly with made-up
 * mouse events, others open a real window and send input through its peer. They all work on the
 * one CompPopup singleton, so content or visibility left by one test would reach the next unless
 * resetPopup clears it. PopupFixture supplies an editor, a parameter and a slider bound to it, and
 * its openEditorAt has to run before the mouse member can be used. Showing, fading and closing
 * depend on the message loop, so the windowed tests wait by pumping messages until a condition
 * holds rather than by sleeping.
 */
#include "PaintChecks.h"
#include "parameters/SimpleParameter.h"
#include "services/HelpSource.h"
#include "ui/CompPopup.h"
#include "ui/ParameterAnalyzer.h"
#include "ui/ParameterGroup.h"
#include "ui/ParameterSlider.h"
#include "ui/TarvilLook.h"

#include <gtest/gtest.h>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
/** An editor whose controls open value pop-ups, with a help bar that records what it is asked. */
struct PopupEditor : EditorHost, ParameterGroup, HelpRenderer
{
    // Read from a plain flag, so a test can switch pop-ups on and off while the controls already
    // exist.
    bool showsParameterPopups() override { return popups; }
    // Null is recorded like any other source: a control asks for nullptr to withdraw its earlier
    // request, and the tests look for that entry.
    void requestHelpComponent (HelpCompSource* source) override { requested.push_back (source); }
    void showHelpComponent (HelpCompSource* source) override { shown.push_back (source); }
    void clearHelpComponent() override { ++cleared; }

    bool popups = true;
    // Not owned. The pointers serve for comparison with the control a test expects.
    std::vector<HelpCompSource*> requested, shown;
    int cleared = 0;
};

// The condition is never true, so pumpUntil runs for its whole time limit. Messages and timers
// keep being served meanwhile, which a plain sleep on this thread would prevent.
void waitFor (int milliseconds)
{
    pumpUntil ([] { return false; }, milliseconds);
}

// Creates the singleton if there is none yet. Code that must not bring it to life uses
// getInstanceWithoutCreating instead.
CompPopup& popup()
{
    return *CompPopup::getInstance();
}

// Null when the pop-up is empty and also when its content is of another type, since the cast
// covers both.
ParameterPopup* shownParameterPopup()
{
    return dynamic_cast<ParameterPopup*> (popup().getContent());
}

/** Back to hidden and empty, whatever an earlier test left. */
void resetPopup()
{
    // If no pop-up was ever made there is nothing to reset, and none is created just for that.
    if (auto* p = CompPopup::getInstanceWithoutCreating())
    {
        // Hiding is not taken as immediate: the wait below allows it up to two seconds, and the
        // content is deleted after that, not under a window that is still closing.
        p->hideAfter (0);
        pumpUntil ([p] { return ! p->isVisible(); }, 2000);
        p->deleteAllChildren();
    }
}

// Owns the editor, one parameter and its slider. The pop-up itself is shared by the whole process,
// so it is reset both before and after each test.
struct PopupFixture : ::testing::Test
{
    PopupFixture()
    {
        // Comes first, so that a test starts from an empty pop-up even if the previous one stopped
        // at a failed assertion.
        resetPopup();
        gain.setLongName ("gain");
        editor.addAndMakeVisible (slider);
        // A bar whose centre lies at (100, 60) in the editor. The windowed tests aim there through
        // centreOf.
        slider.setBounds (50, 50, 100, 20);
    }

    ~PopupFixture() override
    {
        // The destructor body runs before the members are destroyed, so the pop-up's content goes
        // while gain and slider, which it refers to, still exist.
        resetPopup();
        editor.removeFromDesktop();
    }

    /** Puts the editor on the desktop with its top left at the screen position. */
    void openEditorAt (juce::Point<int> topLeft)
    {
        // The display's own pointer, left over a window, sends it crossings that press and release
        // nothing: parked in a corner that no test puts a window in, it stays out of the way.
        const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        // getRight() is the first column past the area, so one is taken off to stay on the screen.
        juce::Desktop::setMousePosition ({ screen.getRight() - 1, screen.getY() });

        editor.setTopLeftPosition (topLeft);
        // No style flags: the window has no title bar or border of its own, so the editor's
        // position is also the position of its content.
        editor.addToDesktop (0);
        editor.setVisible (true);
        // ASSERT_TRUE contains a return statement, so this helper has to stay a void function and
        // could not be part of the constructor.
        ASSERT_TRUE (pumpUntil ([this] { return editor.getPeer() != nullptr && editor.isShowing(); }));
        waitFor (50);
        // Made last, once the wait above has seen the editor's peer.
        mouse = std::make_unique<PeerMouse> (editor);
    }

    // The centre of a control in the editor's coordinates, which is what mouse expects. For the
    // fixture's slider the local centre (50, 10) becomes (100, 60).
    juce::Point<float> centreOf (juce::Component& c) const
    {
        return editor.getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    }

    // True once the fade-in is over. Alpha 0.7 is the final level; JUCE stores alpha in 256 steps,
    // so it is compared with a margin, and the animator is asked too because a running fade may
    // already be inside that margin.
    bool fullyShown() const
    {
        auto* p = CompPopup::getInstanceWithoutCreating();
        return p != nullptr && p->isVisible() && std::abs (p->getAlpha() - 0.7f) < 0.02f
               && ! juce::Desktop::getInstance().getAnimator().isAnimating (p);
    }

    PopupEditor editor;
    // Declared before the slider, whose initialiser takes its address. Members are destroyed in
    // reverse order, so the slider also goes before its parameter.
    SimpleParameter gain { "gain", 0.0, 10.0, 5.0 };
    ParameterSlider slider { &gain };
    // Null until openEditorAt has run.
    std::unique_ptr<PeerMouse> mouse;
};

// The part of the main display that task bars and menu bars leave free, in screen coordinates.
juce::Rectangle<int> screenArea()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
}
} // namespace

//==============================================================================
TEST (PopupPlacement, CentredUnderTheControlAndKeptOnTheScreen)
{
    const juce::Rectangle<int> screen (0, 0, 640, 480);
    // The wanted place is x = anchor x + (anchor width - w) / 2 and y = anchor bottom, then moved
    // back inside the screen.
    struct Case { juce::Rectangle<int> anchor; int w, h; juce::Rectangle<int> expected; };

    // Worked through: 100 + (100 - 60) / 2 = 120, and with an odd width 41 / 2 = 20 gives 120
    // again. At the right, 600 - 30 = 570 would end at 670, so x becomes 640 - 100 = 540. At the
    // bottom, y = 480 becomes 480 - 48 = 432, which covers the control rather than leaving the
    // screen.
    for (const auto& c : {
             Case { { 100, 100, 100, 20 }, 60, 48, { 120, 120, 60, 48 } },  // centred, touching the bottom
             Case { { 100, 100, 101, 20 }, 60, 48, { 120, 120, 60, 48 } },  // whole pixels, rounded down
             Case { { 600, 100, 40, 20 }, 100, 48, { 540, 120, 100, 48 } }, // at the right edge
             Case { { -10, 100, 40, 20 }, 100, 48, { 0, 120, 100, 48 } },   // at the left edge
             Case { { 300, 460, 40, 20 }, 100, 48, { 270, 432, 100, 48 } }, // at the bottom
         })
        EXPECT_EQ (CompPopup::placeUnder (c.anchor, c.w, c.h, screen), c.expected) << c.anchor.toString();

    // with no display known the pop-up goes where the control says
    EXPECT_EQ (CompPopup::placeUnder ({ 600, 100, 40, 20 }, 100, 48, {}), juce::Rectangle<int> (570, 120, 100, 48));
}

// The width follows the wider of the wrapped name and the value text, while the height stays at
// two rows: the title above, the value field below.
TEST (ParameterPopups, SizeToTheNameWrappedAt250AndTheValueText)
{
    SimpleParameter p ("q", 0.0, 10.0, 5.0);
    p.setLongName ("a rather long parameter name that cannot fit on one line of two hundred and fifty pixels");
    ParameterPopup content (&p, nullptr);

    const juce::Font font;
    const int s = TarvilLook::getInstance()->rowHeight;
    // 250 is the wrapping width, 10 the margin, and 1 allows for rounding a fractional text width
    // up.
    EXPECT_LE (content.getWidth(), 250 + 10 + 1);
    EXPECT_GE (content.getWidth(), (int) font.getStringWidthFloat (p.getValueText()) + 10);
    EXPECT_EQ (content.getHeight(), 2 * s);
    EXPECT_EQ (content.getTitle().getText(), p.getLongName());
    EXPECT_EQ (content.getTitle().getBounds(), juce::Rectangle<int> (0, 0, content.getWidth(), s));
    EXPECT_EQ (content.getSlider().getBounds(), juce::Rectangle<int> (0, s, content.getWidth(), s));

    // a short name: never narrower than the value text plus 10
    p.setLongName ("q");
    // The content does not have to follow a changed name by itself here; the new size is asked for
    // explicitly.
    content.resizeToFit();
    EXPECT_EQ (content.getWidth(), (int) std::ceil (font.getStringWidthFloat (p.getValueText())) + 10);
}

// The content's mouse handlers get events of the title as well as its own, and tell them apart by
// the component the event belongs to.
TEST (ParameterPopups, TheTitleDragsTheWindowAndNothingElseDoes)
{
    SimpleParameter p ("gain", 0.0, 10.0, 5.0);
    p.setLongName ("gain");
    juce::Component window;
    ParameterPopup content (&p, nullptr);
    window.addAndMakeVisible (content);
    window.setBounds (100, 100, content.getWidth(), content.getHeight());

    auto& title = content.getTitle();
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    content.mouseDown (mouseOn (title, { 10, 5 }, left));
    // The second point is where the press happened. The pointer went from (10, 5) to (30, 25), so
    // the parent window moves by (20, 20), from (100, 100) to (120, 120).
    content.mouseDrag (mouseOn (title, { 30, 25 }, { 10, 5 }, left));
    content.mouseUp (mouseOn (title, { 30, 25 }, { 10, 5 }, left));
    EXPECT_EQ (window.getPosition(), juce::Point<int> (120, 120));

    // The same gesture on the content's own area, below the title, must leave the window where the
    // first drag put it.
    content.mouseDown (mouseOn (content, { 10, 30 }, left));
    content.mouseDrag (mouseOn (content, { 40, 60 }, { 10, 30 }, left));
    EXPECT_EQ (window.getPosition(), juce::Point<int> (120, 120));

    // the window itself is a dark field: black at the window's alpha
    const auto field = paintInto (10, 10, [] (juce::Graphics& g) { CompPopup::getInstance()->paint (g); });
    // paint is called directly, which leaves out the component's alpha, so the colour can be
    // compared with no tolerance at all.
    EXPECT_TRUE (closeTo (field.getPixelAt (5, 5), juce::Colours::black, 0));
}

TEST (ParameterPopups, ShowingTheSameParameterAgainKeepsOneContent)
{
    resetPopup();
    SimpleParameter a ("a", 0.0, 1.0, 0.5), b ("b", 0.0, 1.0, 0.5);
    juce::Component anchor1, anchor2;

    showParameterPopup (&a, &anchor1, false);
    auto* first = shownParameterPopup();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getParameter(), &a);

    // The same parameter with another anchor: the content object survives and the pop-up is just
    // tied to the new control. Comparing pointers proves that nothing was rebuilt.
    showParameterPopup (&a, &anchor2, false);
    EXPECT_EQ (shownParameterPopup(), first);
    EXPECT_EQ (popup().getAnchor(), &anchor2);

    showParameterPopup (&b, &anchor2, false);
    ASSERT_NE (shownParameterPopup(), nullptr);
    EXPECT_EQ (shownParameterPopup()->getParameter(), &b);
    // The content for the first parameter must be gone, not left lying beneath the new one.
    EXPECT_EQ (popup().getNumChildComponents(), 1);
    // Has to happen before the parameters and anchors go out of scope, because the pop-up outlives
    // this test.
    resetPopup();
}

// The pop-up's field is not a child of the editor, so a search through its parents alone would not
// find the editor's lock and history. Both have to be reached through the anchor.
TEST (ParameterPopups, EditsInThePopupUseTheControlsHistoryAndLock)
{
    resetPopup();
    PopupEditor editor;
    SimpleParameter p ("gain", 0.0, 10.0, 5.0);
    p.setLongName ("gain");
    ParameterSlider anchor (&p);
    editor.addAndMakeVisible (anchor);

    showParameterPopup (&p, &anchor, false);
    auto* content = shownParameterPopup();
    ASSERT_NE (content, nullptr);
    auto& field = content->getSlider();

    EXPECT_EQ (&getComponentLock (&field), &editor.lock);
    EXPECT_EQ (VEXOHistory::findFor (&field), &editor.history);

    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    field.mouseDown (mouseOn (field, { 20, 10 }, left));
    // Ten pixels upwards, which raises the value. The exact amount does not matter here.
    field.mouseDrag (mouseOn (field, { 20, 0 }, { 20, 10 }, left));
    field.mouseUp (mouseOn (field, { 20, 0 }, { 20, 10 }, left));
    EXPECT_GT (p.getValue(), 5.0);
    EXPECT_TRUE (editor.history.canUndo());
    // A single undo brings back 5.0, so the whole gesture from press to release was recorded as
    // one step.
    editor.history.undo();
    EXPECT_DOUBLE_EQ (p.getValue(), 5.0);
    resetPopup();
}

TEST (ParameterPopups, ADeletedControlTakesThePopupsContentWithIt)
{
    resetPopup();
    SimpleParameter p ("gain", 0.0, 10.0, 5.0);
    auto editor = std::make_unique<PopupEditor>();
    auto anchor = std::make_unique<ParameterSlider> (&p);
    editor->addAndMakeVisible (*anchor);

    // The last argument opens the field's text editor as well, so the control is deleted in the
    // middle of an edit.
    showParameterPopup (&p, anchor.get(), true);
    ASSERT_NE (shownParameterPopup(), nullptr);

    // The control goes before its editor, as when an editor takes down its children.
    anchor.reset();
    editor.reset();
    // Checked without pumping messages first: the pop-up must be hidden and emptied by the time
    // the control's destructor is done, with no fade and no delay.
    EXPECT_FALSE (popup().isVisible());
    EXPECT_EQ (popup().getAnchor(), nullptr);
    EXPECT_EQ (popup().getContent(), nullptr);
    // Lets anything posted before the deletion arrive now, while a late callback would still show
    // up as a failure of this test.
    pumpMessages();

    // nothing dangles: the next control gets a fresh pop-up
    PopupEditor other;
    ParameterSlider next (&p);
    other.addAndMakeVisible (next);
    showParameterPopup (&p, &next, false);
    ASSERT_NE (shownParameterPopup(), nullptr);
    // The lock belongs to the new editor, so the content was made afresh and not kept from the
    // deleted one.
    EXPECT_EQ (&getComponentLock (&shownParameterPopup()->getSlider()), &other.lock);
    resetPopup();
}

//==============================================================================
TEST_F (PopupFixture, PopupModeAndHelpFollowTheMouse)
{
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);

    slider.mouseEnter (mouseOn (slider, { 10, 10 }));
    ASSERT_EQ (editor.requested.size(), 1u);
    EXPECT_EQ (editor.requested.back(), &slider);
    // A position to the right of the 100 pixel wide slider. Leaving adds a request for nothing
    // rather than calling clearHelpComponent.
    slider.mouseExit (mouseOn (slider, { 200, 10 }));
    ASSERT_EQ (editor.requested.size(), 2u);
    EXPECT_EQ (editor.requested.back(), nullptr);

    // The caller owns the component that createHelpComponent returns.
    std::unique_ptr<juce::Component> help (slider.createHelpComponent());
    EXPECT_NE (dynamic_cast<ParameterAnalyzer*> (help.get()), nullptr);

    EXPECT_TRUE (slider.isPopupMode());
    // One left press does two things: it shows the slider's help and opens the pop-up with the
    // slider as its anchor.
    slider.mouseDown (mouseOn (slider, { 10, 10 }, left));
    ASSERT_EQ (editor.shown.size(), 1u);
    EXPECT_EQ (editor.shown.back(), &slider);
    ASSERT_NE (shownParameterPopup(), nullptr);
    EXPECT_EQ (shownParameterPopup()->getParameter(), &gain);
    EXPECT_EQ (popup().getAnchor(), &slider);
    slider.mouseUp (mouseOn (slider, { 10, 10 }, left));

    // a right press opens no pop-up
    resetPopup();
    slider.mouseDown (mouseOn (slider, { 10, 10 }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (popup().getContent(), nullptr);
    slider.mouseUp (mouseOn (slider, { 10, 10 }, juce::ModifierKeys::rightButtonModifier));

    // a double click opens it with the value field's text editor
    slider.mouseDoubleClick (mouseOn (slider, { 10, 10 }, left, 2));
    ASSERT_NE (shownParameterPopup(), nullptr);
    // The text is edited in the pop-up's field; the slider itself must not open a second editor
    // for the same value.
    EXPECT_NE (shownParameterPopup()->getSlider().getCurrentTextEditor(), nullptr);
    EXPECT_EQ (slider.getCurrentTextEditor(), nullptr);
    resetPopup();

    // the wheel changes the value and shows the pop-up
    juce::MouseWheelDetails wheel {};
    // Positive means away from the user, which raises the value. The other wheel fields stay zero.
    wheel.deltaY = 0.2f;
    slider.mouseWheelMove (mouseOn (slider, { 10, 10 }), wheel);
    EXPECT_GT (gain.getValue(), 5.0);
    EXPECT_NE (shownParameterPopup(), nullptr);
    resetPopup();

    // no pop-ups: for an icon slider, a slider that refuses them, or an editor that wants none
    for (int variant = 0; variant < 3; ++variant)
    {
        // A new slider for each variant, so the icon or the refusal of one round does not carry
        // over to the next.
        ParameterSlider other (&gain);
        editor.addAndMakeVisible (other);
        // Variants 0 and 1 keep the editor willing, so that what the slider was told is the single
        // reason for the missing pop-up.
        editor.popups = variant != 2;

        if (variant == 0)
            other.setIcon ("eqGain");
        if (variant == 1)
            other.disablePopups();

        EXPECT_FALSE (other.isPopupMode()) << variant;
        other.mouseDown (mouseOn (other, { 10, 10 }, left));
        other.mouseUp (mouseOn (other, { 10, 10 }, left));
        EXPECT_EQ (popup().getContent(), nullptr) << variant;
    }
}

// With pop-ups off, a double click on the square slider clears the help bar once and opens no text
// editor.
TEST_F (PopupFixture, KnobsClearTheHelpBarOnDoubleClick)
{
    editor.popups = false;
    slider.setBounds (50, 50, 30, 30);
    slider.mouseDoubleClick (mouseOn (slider, { 10, 10 }, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (editor.cleared, 1);
    EXPECT_EQ (slider.getCurrentTextEditor(), nullptr);
}

//==============================================================================
TEST_F (PopupFixture, PopupWindowOpensUnderItsControlAndClosesAfterTheMouseLeaves)
{
    PALLVENOR_NEEDS_DISPLAY();
    openEditorAt ({ 100, 100 });

    mouse->move (centreOf (slider));
    mouse->down (centreOf (slider));
    ASSERT_NE (shownParameterPopup(), nullptr);
    ASSERT_TRUE (pumpUntil ([this] { return fullyShown(); }));

    const auto anchor = slider.getScreenBounds();
    const auto bounds = popup().getScreenBounds();
    EXPECT_EQ (bounds.getY(), anchor.getBottom());
    // The same whole-pixel division as in placeUnder, so an odd difference in width does not fail
    // the comparison.
    EXPECT_EQ (bounds.getX(), anchor.getX() + (anchor.getWidth() - bounds.getWidth()) / 2);
    // The window has exactly the size of its content.
    EXPECT_EQ (bounds.withZeroOrigin(), shownParameterPopup()->getBounds().withZeroOrigin());

    // released on the control: the pop-up waits a second for the mouse, then fades for half a second
    // timed from before the release: the closing starts within it, however long it takes
    const auto released = juce::Time::getMillisecondCounter();
    mouse->up (centreOf (slider));
    ASSERT_TRUE (pumpUntil ([] { return ! popup().isVisible(); }, 4000));
    // Unsigned subtraction, which stays right even if the millisecond counter wraps between the
    // two readings.
    const auto closedAfter = juce::Time::getMillisecondCounter() - released;
    // One second of waiting and half a second of fading make about 1500 ms. The limit of 1300
    // leaves room for coarse timers and still catches a pop-up that skips either part.
    EXPECT_GE (closedAfter, 1300u);
    EXPECT_EQ (popup().getAlpha(), 0.0f);
}

TEST_F (PopupFixture, PopupWindowStaysWhileTheMouseIsInsideIt)
{
    PALLVENOR_NEEDS_DISPLAY();

    // the pop-up has been on the desktop before the editor window opens beneath it
    showParameterPopup (&gain, &slider, false);
    // Leaves the pop-up hidden, so the press below has to bring it up again, in front of an editor
    // window that is newer than it.
    resetPopup();
    openEditorAt ({ 100, 100 });

    mouse->move (centreOf (slider));
    mouse->down (centreOf (slider));
    mouse->up (centreOf (slider));
    ASSERT_TRUE (pumpUntil ([this] { return fullyShown(); }));

    // A second mouse for the pop-up's own window. Its positions count from the pop-up's top left,
    // not the editor's.
    PeerMouse inside (popup());
    inside.move ({ 5.0f, 5.0f });
    // Longer than the wait and the fade together, so a pop-up that ignored the mouse would be gone
    // by now.
    waitFor (1800);
    EXPECT_TRUE (popup().isVisible());

    // out again: gone after the second and the fade
    const auto left = juce::Time::getMillisecondCounter();
    inside.move ({ -50.0f, -50.0f });
    ASSERT_TRUE (pumpUntil ([] { return ! popup().isVisible(); }, 4000));
    EXPECT_GE (juce::Time::getMillisecondCounter() - left, 1300u);
}

TEST_F (PopupFixture, PopupWindowStaysOnTheScreenAtItsEdges)
{
    PALLVENOR_NEEDS_DISPLAY();
    const auto screen = screenArea();

    // the editor in the bottom right corner: its control's pop-up would hang off two edges
    editor.setSize (160, 80);
    // Right edge at 160 and bottom at 79 in an editor of 160 by 80, so hardly any room is left to
    // the right or below.
    slider.setBounds (100, 55, 60, 24);
    openEditorAt ({ screen.getRight() - 160, screen.getBottom() - 80 });

    mouse->move (centreOf (slider));
    mouse->down (centreOf (slider));
    ASSERT_TRUE (pumpUntil ([this] { return fullyShown(); }));
    EXPECT_TRUE (screen.contains (popup().getScreenBounds())) << popup().getScreenBounds().toString() << " in "
                                                              << screen.toString();
    mouse->up (centreOf (slider));
    // Without this the pop-up of the first corner could still be fully shown and satisfy the wait
    // after the next press.
    resetPopup();

    // the top left corner
    editor.setTopLeftPosition (screen.getTopLeft());
    // Narrow and flush left, so a wider pop-up centred beneath it would begin left of the screen.
    slider.setBounds (0, 0, 20, 20);
    waitFor (50);
    mouse->move (centreOf (slider));
    mouse->down (centreOf (slider));
    ASSERT_TRUE (pumpUntil ([this] { return fullyShown(); }));
    EXPECT_TRUE (screen.contains (popup().getScreenBounds())) << popup().getScreenBounds().toString();
    mouse->up (centreOf (slider));
}

// The windowed counterpart of the deleted control test: the pop-up is visible and being typed into
// when its anchor is destroyed.
TEST_F (PopupFixture, PopupWindowNeverOutlivesItsControl)
{
    PALLVENOR_NEEDS_DISPLAY();
    auto doomed = std::make_unique<ParameterSlider> (&gain);
    editor.addAndMakeVisible (*doomed);
    doomed->setBounds (50, 100, 100, 20);
    openEditorAt ({ 100, 100 });

    mouse->move (centreOf (*doomed));
    mouse->down (centreOf (*doomed));
    ASSERT_TRUE (pumpUntil ([this] { return fullyShown(); }));

    // the window closes while the user types into the pop-up
    showParameterPopup (&gain, doomed.get(), true);
    doomed.reset();
    // No messages have run since the reset, so hiding cannot have been left to a timer or a fade.
    EXPECT_FALSE (popup().isVisible());
    pumpMessages();
    EXPECT_EQ (popup().getContent(), nullptr);

    // and the next control opens a working one
    mouse->move (centreOf (slider));
    mouse->down (centreOf (slider));
    ASSERT_TRUE (pumpUntil ([this] { return fullyShown(); }));
    EXPECT_EQ (popup().getAnchor(), &slider);
    mouse->up (centreOf (slider));
}

TEST_F (PopupFixture, PopupWindowFollowsTheSameParameterToAnotherControl)
{
    PALLVENOR_NEEDS_DISPLAY();
    ParameterSlider second (&gain);
    editor.addAndMakeVisible (second);
    second.setBounds (150, 120, 100, 20);
    openEditorAt ({ 100, 100 });

    mouse->move (centreOf (slider));
    mouse->down (centreOf (slider));
    mouse->up (centreOf (slider));
    ASSERT_TRUE (pumpUntil ([this] { return fullyShown(); }));
    auto* content = shownParameterPopup();

    mouse->move (centreOf (second));
    mouse->down (centreOf (second));
    // fullyShown alone may already be true at the old place, so the wait also asks for the
    // pop-up's top to meet the bottom of the second control.
    ASSERT_TRUE (pumpUntil ([&] { return fullyShown() && popup().getScreenY() == second.getScreenBounds().getBottom(); }));
    EXPECT_EQ (shownParameterPopup(), content);
    mouse->up (centreOf (second));
}

TEST_F (PopupFixture, ThroughTheWindowTheSliderHearsTheMouseBeneathItsFrameAndShowsItsHelp)
{
    PALLVENOR_NEEDS_DISPLAY();
    // Without pop-ups the press, the drag and the value change stay with the slider itself.
    editor.popups = false;
    openEditorAt ({ 100, 100 });

    // the slider's frame covers it whole, yet the window delivers to the slider
    const auto centre = centreOf (slider);
    EXPECT_EQ (editor.getComponentAt (centre.roundToInt()), &slider);

    mouse->move (centre);
    ASSERT_FALSE (editor.requested.empty());
    EXPECT_EQ (editor.requested.back(), &slider);

    mouse->down (centre);
    ASSERT_EQ (editor.shown.size(), 1u);
    EXPECT_EQ (editor.shown.back(), &slider);

    // ten pixels up in small steps: a fiftieth of the range, one undo step named after the slider
    for (float dy : { -3.0f, -6.0f, -10.0f })
        mouse->send (centre.translated (0.0f, dy), juce::ModifierKeys::leftButtonModifier);

    mouse->up (centre.translated (0.0f, -10.0f));
    // The slider takes 500 pixels for the full range, so ten pixels add 0.02: from 0.5 to 0.52,
    // which is 5.2 on the scale of 0 to 10.
    EXPECT_NEAR (gain.getNormalisedValue(), 0.5 + 10.0 / 500.0, 1e-9);
    // Three moves were sent, yet the history shows one entry, named after the parameter.
    EXPECT_EQ (editor.history.getUndoDescription(), "gain");
    EXPECT_EQ (popup().getContent(), nullptr);

    // leaving withdraws the help request
    mouse->move ({ 5.0f, 5.0f });
    EXPECT_EQ (editor.requested.back(), nullptr);
}
