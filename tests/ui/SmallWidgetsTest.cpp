#include "PaintChecks.h"
#include "object/AudioItemTestSupport.h"

#include "object/ColorableObject.h"
#include "parameters/ParameterKinds.h"
#include "parameters/SimpleParameter.h"
#include "services/MenuSeam.h"
#include "services/ModifierSeam.h"
#include "ui/ColorPickerButton.h"
#include "ui/MuteSoloButtons.h"
#include "ui/NamableObjectLabel.h"
#include "ui/ParameterRadioGroup.h"
#include "ui/ParameterSourceGUI.h"
#include "ui/RichTextComp.h"
#include "ui/TarvilLook.h"
#include "ui/ToolbarSlider.h"

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);

// Calls mouseDown and mouseUp directly at the component's centre, so no hit testing takes place
// and the component needs neither a window nor a parent. The bounds should be set first, or the
// centre is simply the origin. Pumping afterwards lets updates posted by the click arrive before
// the caller checks anything.
void clickOn (juce::Component& c, juce::ModifierKeys buttons = leftButton)
{
    const auto at = c.getLocalBounds().getCentre().toFloat();
    c.mouseDown (mouseOn (c, at, buttons));
    c.mouseUp (mouseOn (c, at, buttons));
    pumpMessages (20);
}

// Installs a menu handler for its own lifetime. The handler captures this, so the destructor has
// to remove it. It sets an empty handler and does not restore an earlier one, so two of these must
// not overlap.
struct CountedMenus
{
    CountedMenus()
    {
        MenuSeam::setHandler ([this] (const juce::PopupMenu& menu, MenuSeam::ResultCallback done) {
            ++shown;
            // The iterator does not descend into submenus, so only top-level items with a custom
            // component are counted.
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                customItems += it.getItem().customComponent != nullptr ? 1 : 0;
            // Zero is JUCE's result for a menu dismissed without a choice. It is reported at once,
            // so the menu already counts as closed when the click that opened it returns.
            done (0);
        });
    }

    ~CountedMenus() { MenuSeam::setHandler ({}); }

    int shown = 0, customItems = 0;
};

// Makes ModifierSeam report a fixed set of keys while it lives. The keys are captured by value.
// The destructor clears the provider instead of restoring the previous one, so instances belong in
// separate scopes.
struct HeldKeys
{
    explicit HeldKeys (juce::ModifierKeys keys)
    {
        ModifierSeam::setProvider ([keys] { return keys; });
    }

    ~HeldKeys() { ModifierSeam::setProvider ({}); }
};
} // namespace

// Both buttons show the same flag with opposite meaning: in power mode lit means not muted, and
// after useMuteIcon() lit means muted. One call to setMuted therefore has to flip the two toggle
// states in opposite directions.
TEST (MuteSoloButtons, TheLitIconMeansAudibleInPowerModeAndMutedWithTheMuteIcon)
{
    CountingAudioItem item ("a");
    MuteButton power (item), mute (item);
    mute.useMuteIcon();

    EXPECT_TRUE (power.getToggleState());
    EXPECT_FALSE (mute.getToggleState());
    EXPECT_EQ (mute.getIconName(), "mute");
    EXPECT_EQ (power.getIconName(), "power");

    item.setMuted (true);
    pumpMessages (20);
    EXPECT_FALSE (power.getToggleState());
    EXPECT_TRUE (mute.getToggleState());
}

TEST (MuteSoloButtons, MuteTogglesAsAnUndoStepSoloLeavesNone)
{
    EditorHost host;
    CountingAudioItem item ("a");
    MuteButton mute (item);
    SoloButton solo (item);
    // A click on a button inside the host is recorded in host.history, which is why both are added
    // to it. The host is declared before the buttons, so they are destroyed first.
    host.addAndMakeVisible (mute);
    host.addAndMakeVisible (solo);
    mute.setBounds (0, 0, 24, 24);
    solo.setBounds (30, 0, 24, 24);

    clickOn (mute);
    EXPECT_TRUE (item.isMuted());
    EXPECT_FALSE (mute.getToggleState());
    EXPECT_EQ (host.history.getUndoDescription(), "toggle mute");

    ASSERT_TRUE (host.history.undo());
    EXPECT_FALSE (item.isMuted());
    // The undo restores the item at once, but the button's toggle state is read only after the
    // queue has run.
    pumpMessages (20);
    EXPECT_TRUE (mute.getToggleState());

    // With an empty history, canUndo() could only become true through the solo click that follows.
    host.history.clearHistory();
    clickOn (solo);
    EXPECT_TRUE (item.isSoloed());
    EXPECT_TRUE (solo.getToggleState());
    EXPECT_FALSE (host.history.canUndo()) << "solo is not undoable";

    // without a history the flag flips at once
    MuteButton loose (item);
    loose.setBounds (0, 0, 24, 24);
    // The undo left the item unmuted, so this click has to mute it.
    clickOn (loose);
    EXPECT_TRUE (item.isMuted());
}

TEST (MuteSoloButtons, AMutedSoloedItemWashesItsMuteButton)
{
    CountingAudioItem item ("a");
    MuteButton mute (item);
    mute.setBounds (0, 0, 24, 24);

    item.setMuted (true);
    pumpMessages (20);
    // The reference is taken when the item is already muted, so the only difference in the second
    // image is the solo state.
    const auto plain = paintedImage (mute);

    item.setSoloed (true);
    pumpMessages (20);
    mute.repaint();
    const auto washed = paintedImage (mute);

    // The wash is the accent at half opacity over the plain button: on an opaque pixel, a channel
    // of 40 under an accent of 200 ends near 120.
    const auto accent = TarvilLook::getInstance()->accentColour.withAlpha (0.5f);
    // the button's own faint overlay lies on top of the wash
    for (auto at : { juce::Point<int> (12, 12), juce::Point<int> (22, 3), juce::Point<int> (4, 18) })
    {
        EXPECT_TRUE (closeTo (washed.getPixelAt (at.x, at.y), plain.getPixelAt (at.x, at.y).overlaidWith (accent), 10))
            << at.toString();
        // Guards against a hollow match: if the accent were close to the plain colour, the check
        // above would pass with no wash at all.
        EXPECT_FALSE (closeTo (washed.getPixelAt (at.x, at.y), plain.getPixelAt (at.x, at.y), 20)) << at.toString();
    }
}

TEST (MuteSoloButtons, EachStatePaintsDifferently)
{
    CountingAudioItem item ("a");
    MuteButton mute (item);
    SoloButton solo (item);
    mute.setBounds (0, 0, 24, 24);
    solo.setBounds (0, 0, 24, 24);

    const auto audible = paintedImage (mute);
    const auto unsoloed = paintedImage (solo);
    EXPECT_FALSE (inkBounds (audible).isEmpty());

    item.setMuted (true);
    item.setSoloed (true);
    pumpMessages (20);

    EXPECT_FALSE (sameImages (paintedImage (mute), audible)) << "a muted item dims the power icon";
    EXPECT_FALSE (sameImages (paintedImage (solo), unsoloed)) << "a soloed item lights the solo icon";
}

// Soloing the second item has to clear the first, and the first button must go dark although it
// was not the one clicked last.
TEST (SoloButton, AnExclusiveListSolosOneItem)
{
    CountingItemList list;
    list.getMuteSoloSet().setExclusive (true);
    auto items = addItems (list, { "a", "b" });
    SoloButton first (*items[0]), second (*items[1]);
    first.setBounds (0, 0, 24, 24);
    second.setBounds (0, 0, 24, 24);

    clickOn (first);
    clickOn (second);
    EXPECT_FALSE (items[0]->isSoloed());
    EXPECT_TRUE (items[1]->isSoloed());
    EXPECT_FALSE (first.getToggleState());
    EXPECT_TRUE (second.getToggleState());
}

TEST (MuteSoloButtons, AButtonOutlivingItsItemDoesNothing)
{
    auto item = std::make_unique<CountingAudioItem> ("a");
    MuteButton mute (*item);
    SoloButton solo (*item);
    mute.setBounds (0, 0, 24, 24);
    solo.setBounds (0, 0, 24, 24);
    // Both buttons now refer to a deleted item. There is nothing to expect afterwards; the test
    // passes if clicking and painting get through without touching it.
    item.reset();

    clickOn (mute);
    clickOn (solo);
    (void) paintedImage (mute);
}

TEST (NamableObjectLabel, FollowsTheObjectQuietlyAndRenamesIt)
{
    struct CountingListener : juce::Label::Listener
    {
        void labelTextChanged (juce::Label*) override { ++changes; }
        int changes = 0;
    } listener;

    SimpleNamableObject fixed ("fixed"), free ("old");
    free.setCanBeRenamed (true);
    NamableObjectLabel fixedLabel (fixed), label (free);
    label.addListener (&listener);

    EXPECT_EQ (label.getName(), "name");
    EXPECT_FALSE (fixedLabel.isEditableOnDoubleClick());
    EXPECT_FALSE (fixedLabel.isEditableOnSingleClick());
    EXPECT_TRUE (label.isEditableOnDoubleClick());
    EXPECT_FALSE (label.isEditableOnSingleClick());
    EXPECT_FALSE (label.doesLossOfFocusDiscardChanges());

    free.setName ("renamed elsewhere");
    pumpMessages (20);
    EXPECT_EQ (label.getText(), "renamed elsewhere");
    EXPECT_EQ (listener.changes, 0) << "following the object is no edit";

    // A synchronous notification runs the label's change handling inside this call, so the
    // object's name can be checked without pumping.
    label.setText ("typed", juce::sendNotificationSync);
    EXPECT_EQ (free.getName(), "typed");
    label.removeListener (&listener);
}

TEST (NamableObjectLabel, ARenameRequestOpensTheEditorWhenShown)
{
    SimpleNamableObject object ("new item"), fixed ("fixed");
    object.setCanBeRenamed (true);
    NamableObjectLabel label (object), fixedLabel (fixed);
    label.setBounds (0, 0, 100, 20);
    fixedLabel.setBounds (0, 0, 100, 20);

    object.setRenameRequested (true);
    fixed.setRenameRequested (true);
    // JUCE ignores setVisible when the value does not change. Hiding first makes the next call a
    // real change, which is what opens the editor for a pending rename request.
    label.setVisible (false);
    label.setVisible (true);
    fixedLabel.setVisible (false);
    fixedLabel.setVisible (true);

    EXPECT_TRUE (label.isBeingEdited());
    // Opening the editor uses up the request, so showing the label again would not start another
    // edit.
    EXPECT_FALSE (object.isRenameRequested());
    ASSERT_NE (label.getCurrentTextEditor(), nullptr);
    label.setSize (150, 30);
    EXPECT_EQ (label.getCurrentTextEditor()->getBounds(), juce::Rectangle<int> (0, 0, 150, 30));
    EXPECT_FALSE (fixedLabel.isBeingEdited()) << "a fixed name is not edited on request";
}

TEST (ColorPickerButton, ARightClickOpensTheSelectorALeftClickNothing)
{
    ColorPickerButton swatch (juce::Colours::red);
    swatch.setBounds (0, 0, 40, 20);
    CountedMenus menus;

    clickOn (swatch);
    EXPECT_EQ (menus.shown, 0);
    clickOn (swatch, rightButton);
    EXPECT_EQ (menus.shown, 1);
    EXPECT_EQ (menus.customItems, 1);
    EXPECT_EQ (swatch.getSelector().getBounds().getWidth(), 300);
}

TEST (ColorPickerButton, TheSelectorColoursEveryListenerAtOnce)
{
    struct Listener : ColorListener
    {
        void colourChanged (juce::Colour c) override { colours.add (c); }
        juce::Array<juce::Colour> colours;
    };

    ColorPickerButton swatch (juce::Colours::red);
    Listener a, b;
    auto gone = std::make_unique<Listener>();
    swatch.addColourListener (&a);
    swatch.addColourListener (gone.get());
    swatch.addColourListener (&b);
    // This listener is destroyed while still registered, between two live ones. The notification
    // has to skip it and still reach b.
    gone.reset();

    // the selector's own sliders follow asynchronously, as when the user moves them
    swatch.getSelector().setCurrentColour (juce::Colours::blue, juce::sendNotificationAsync);
    pumpMessages (20);
    // Comparing whole arrays also proves that each listener was called exactly once.
    EXPECT_EQ (a.colours, juce::Array<juce::Colour> ({ juce::Colours::blue }));
    EXPECT_EQ (b.colours, juce::Array<juce::Colour> ({ juce::Colours::blue }));
    EXPECT_EQ (swatch.getCurrentColour(), juce::Colours::blue);
}

TEST (ColorPickerButton, AnObjectsColourChangesAsOneUndoStepAndIsFollowed)
{
    EditorHost host;
    SimpleColorableObject object (juce::Colours::red);
    ColorPickerButton swatch (object);
    host.addAndMakeVisible (swatch);
    swatch.setBounds (10, 10, 40, 20);
    CountedMenus menus;

    // Opening the selector starts the undo step. Both colour changes below join it, so a single
    // undo goes from blue straight to red and never stops at green.
    clickOn (swatch, rightButton);
    swatch.getSelector().setCurrentColour (juce::Colours::green, juce::sendNotificationAsync);
    pumpMessages (20);
    swatch.getSelector().setCurrentColour (juce::Colours::blue, juce::sendNotificationAsync);
    pumpMessages (20);
    EXPECT_EQ (object.getColour(), juce::Colours::blue);
    EXPECT_EQ (host.history.getUndoDescription(), "change colour");

    ASSERT_TRUE (host.history.undo());
    EXPECT_EQ (object.getColour(), juce::Colours::red) << "one opening, one step";
    EXPECT_FALSE (host.history.canUndo());
    pumpMessages (20);
    EXPECT_EQ (swatch.getCurrentColour(), juce::Colours::red) << "the swatch follows the object";

    object.setColour (juce::Colours::yellow);
    pumpMessages (20);
    EXPECT_EQ (swatch.getCurrentColour(), juce::Colours::yellow);

    const auto image = paintedImage (swatch);
    EXPECT_TRUE (closeTo (image.getPixelAt (20, 10), juce::Colours::yellow, 24)) << "the swatch shows it";
}

TEST (RichTextComp, TakesTheSizeOfItsBalancedLayout)
{
    juce::AttributedString text ("one two three four five six seven eight");
    text.setColour (juce::Colours::white);
    text.setFont (juce::Font (14.0f));
    RichTextComp rich (text, 80.0f);

    EXPECT_LE (rich.getWidth(), 80);
    EXPECT_GT (rich.getWidth(), 0);
    EXPECT_EQ (rich.getWidth(), (int) rich.getLayout().getWidth());
    EXPECT_EQ (rich.getHeight(), (int) rich.getLayout().getHeight());
    EXPECT_GT (rich.getLayout().getNumLines(), 2);

    const auto ink = inkBounds (paintedImage (rich));
    EXPECT_FALSE (ink.isEmpty());
    EXPECT_TRUE (rich.getLocalBounds().contains (ink));

    // Comparisons with NaN are false, so an ordinary clamp may let it through. The component must
    // still end up with a width that is not negative.
    RichTextComp hostile (text, std::numeric_limits<float>::quiet_NaN());
    EXPECT_GE (hostile.getWidth(), 0);
}

TEST (ParameterSourceGUI, StacksOneSliderPerParameterLastOnTopAndRebuilds)
{
    struct Source : ParameterSource
    {
        int getNumParameters() override { return (int) parameters.size(); }
        Parameter* getParameter (int i) override { return parameters[(size_t) i].get(); }
        std::vector<std::unique_ptr<SimpleParameter>> parameters;
    } source;

    for (auto name : { "first", "second", "third" })
        source.parameters.push_back (std::make_unique<SimpleParameter> (name, 0.0, 1.0, 0.5));

    ParameterSourceGUI panel (source);
    panel.setSize (120, 100);

    ASSERT_EQ (panel.getSliders().size(), 3);
    EXPECT_EQ (panel.getSliders()[0]->getParameter(), source.parameters[2].get()) << "the last parameter on top";
    EXPECT_EQ (panel.getSliders()[2]->getParameter(), source.parameters[0].get());
    // Three sliders share a height of 100, so each gets 33 and the middle one starts at y = 33.
    // With two left, each gets 50.
    EXPECT_EQ (panel.getSliders()[1]->getBounds(), juce::Rectangle<int> (0, 33, 120, 33));

    // This deletes a parameter that the top slider still shows. The synchronous message rebuilds
    // the panel before anything else can use that slider.
    source.parameters.pop_back();
    source.sendSynchronousChangeMessage();
    ASSERT_EQ (panel.getSliders().size(), 2);
    EXPECT_EQ (panel.getSliders()[0]->getParameter(), source.parameters[1].get());
    EXPECT_EQ (panel.getSliders()[0]->getHeight(), 50);
}

TEST (ParameterRadioGroup, CtrlMakesAGestureExclusiveUndoNeverDoes)
{
    VEXOHistory history;
    OnOffParameter a ("a", false), b ("b", false), c ("c", false);
    auto group = std::make_unique<ParameterRadioGroup>();

    for (auto* p : { &a, &b, &c })
        group->addParameter (p);

    b.setValue (1.0);
    c.setValue (1.0);

    // Imitates a user's edit: one transaction around a begin and end gesture, with the value set
    // through the history. The plain setValue calls in this test have neither gesture nor history,
    // and the group leaves the other parameters alone for them.
    auto userSwitches = [&history] (Parameter& p, double value) {
        history.beginNewTransaction ("switch");
        p.beginChangeGesture();
        p.setValue (value, &history);
        p.endChangeGesture();
    };

    {
        HeldKeys ctrl (juce::ModifierKeys::ctrlModifier);
        userSwitches (a, 1.0);
        EXPECT_EQ (a.getValue(), 1.0);
        EXPECT_EQ (b.getValue(), 0.0);
        EXPECT_EQ (c.getValue(), 0.0);

        // The rule also works in reverse: switching a off under Ctrl switches the others on, so 1,
        // 0, 0 becomes 0, 1, 1.
        userSwitches (a, 0.0);
        EXPECT_EQ (b.getValue(), 1.0);
        EXPECT_EQ (c.getValue(), 1.0);

        // Ctrl+Z: the undo sets a, the rule stays out of it
        ASSERT_TRUE (history.undo());
        EXPECT_EQ (a.getValue(), 1.0);
        EXPECT_EQ (b.getValue(), 0.0);
        EXPECT_EQ (c.getValue(), 0.0);

        // nor does a change that is no gesture (automation, a restored state)
        b.setValue (1.0);
        EXPECT_EQ (a.getValue(), 1.0);
        EXPECT_EQ (c.getValue(), 0.0);
    }

    {
        HeldKeys ctrlShift (juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier));
        userSwitches (c, 1.0);
        EXPECT_EQ (a.getValue(), 1.0) << "Ctrl with Shift keeps them independent";
        EXPECT_EQ (b.getValue(), 1.0);
    }

    userSwitches (a, 0.0);
    EXPECT_EQ (b.getValue(), 1.0) << "without Ctrl they stay independent";

    group.reset();
    HeldKeys ctrl (juce::ModifierKeys::ctrlModifier);
    // Here a goes on while b is on and Ctrl is held, which a living group would answer by
    // switching b off.
    userSwitches (a, 1.0); // a group that went stops listening
    EXPECT_EQ (b.getValue(), 1.0);
}
