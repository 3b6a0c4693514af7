/*
 * Checks how components are shown over named slots of a window, both as modal panels and as
 * overlays that a source creates. Most tests build a Window, whose base class is the slot
 * provider, show something in its "product" slot, and read back bounds, owner key, store state and
 * a deletion counter. A panel is handed over as a raw pointer, and the counter shows when the
 * provider or the store has deleted it. Fades run on the message loop, so tests that depend on the
 * backdrop's alpha or visibility pump messages first. One modal test puts the window on the
 * desktop to send real clicks and keys through its peer.
 */
#include "PaintChecks.h"
#include "UiTestSupport.h"
#include "ui/LayoutSlotProvider.h"
#include "ui/OverLayComponent.h"
#include "ui/TarvilLook.h"

#include <gtest/gtest.h>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
// Opaque and of one flat colour, so a pixel in a snapshot tells which component was painted there
// and what was blended over it. The press counter tells whether a click got through to it.
struct Filled : juce::Component
{
    explicit Filled (juce::Colour c) : colour (c) { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (colour); }
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    juce::Colour colour;
    int presses = 0;
};

/** A panel that reports its deletion. */
struct Panel : Filled
{
    // Without a size the panel stays 0 x 0, which is the case where it has to take its bounds from
    // the slot.
    Panel (int& deletionsToCount, int w = 0, int h = 0) : Filled (juce::Colours::green), deletions (deletionsToCount)
    {
        setSize (w, h);
    }
    ~Panel() override { ++deletions; }
    int& deletions;
};

/** A window of 400 x 300 with a toolbar strip on top and the slot "product" below it; its
    provider keeps a store of its own. */
struct Window : juce::Component, LayoutSlotProvider
{
    // The component base is built before the provider base, so the provider gets a host that
    // already exists. The toolbar and the product area are members, so on destruction they go
    // before the provider base does, and the component base goes last.
    Window() : LayoutSlotProvider (nullptr, *this), store (*getLayoutStore())
    {
        addAndMakeVisible (toolbar);
        addAndMakeVisible (product);
        // Calls resized() at once, so both children have their bounds before the slots are
        // registered.
        setSize (400, 300);
        addSlot ("product", &product);
        // The window itself is a slot too, which gives the tests one slot that covers the toolbar
        // as well.
        addSlot ("all", this);
    }

    void resized() override
    {
        toolbar.setBounds (0, 0, getWidth(), 30);
        // At 400 x 300 this gives (0, 30, 400, 270), the slot bounds that the expected numbers
        // below are worked out from.
        product.setBounds (0, 30, getWidth(), getHeight() - 30);
    }

    // Counts the keys that get as far as the window. It returns true, so the peer reports a key as
    // handled here just as it does when a panel takes it; only the counter tells the two apart.
    bool keyPressed (const juce::KeyPress&) override
    {
        ++keys;
        return true;
    }

    LayoutStore& store;
    Filled toolbar { juce::Colours::red };
    Filled product { juce::Colours::blue };
    int keys = 0;
};

// Polls while messages are dispatched, because the fade advances on the message loop. The alpha is
// compared with a lower bound, not for equality.
bool fadedIn (Window& w)
{
    return pumpUntil ([&] { return w.getBackdrop().isVisible() && w.getBackdrop().getAlpha() >= 0.89f; });
}

bool fadedOut (Window& w)
{
    return pumpUntil ([&] { return ! w.getBackdrop().isVisible(); });
}

const juce::BorderSize<int> none (0), ten (10);
} // namespace

TEST (ModalSlots, TheSameOwnerClosesWhatItOpenedAndAnotherReplacesIt)
{
    Window w;
    int deletions = 0;
    int ownerA = 0, ownerB = 0;

    auto* first = new Panel (deletions);
    w.showModalInSlot ("product", &ownerA, first, ten);
    // Fatal, because the checks that follow read from the panel through this pointer.
    ASSERT_EQ (w.getModalComponent(), first);
    EXPECT_EQ (w.getModalOwnerKey(), &ownerA);
    EXPECT_EQ (w.store.getModalState().slotName, "product");
    EXPECT_EQ (w.getBackdrop().getBounds(), juce::Rectangle<int> (0, 30, 400, 270));
    // Panel bounds are relative to the backdrop, not to the window: 400 - 2 * 10 = 380 wide and
    // 270 - 2 * 10 = 250 high, starting at (10, 10).
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (10, 10, 380, 250)) << "the slot less the insets";
    EXPECT_TRUE (fadedIn (w));

    auto* second = new Panel (deletions);
    // A different key while a panel is open means replace: the first panel is deleted within this
    // call, before any message is pumped.
    w.showModalInSlot ("product", &ownerB, second, ten);
    EXPECT_EQ (deletions, 1) << "replaced and deleted";
    EXPECT_EQ (w.getModalComponent(), second);
    EXPECT_EQ (w.getModalOwnerKey(), &ownerB);
    EXPECT_TRUE (fadedIn (w));

    // the same key again closes, and the component passed with it is not leaked
    w.showModalInSlot ("product", &ownerB, new Panel (deletions), ten);
    // One from the replacement, plus two here: the open panel and the new one that was passed in
    // but not shown.
    EXPECT_EQ (deletions, 3);
    EXPECT_EQ (w.getModalComponent(), nullptr);
    EXPECT_EQ (w.getModalOwnerKey(), nullptr);
    EXPECT_TRUE (fadedOut (w));

    // an unknown slot shows nothing and keeps nothing
    w.showModalInSlot ("nowhere", &ownerA, new Panel (deletions), ten);
    // The provider takes ownership even when it can't show the panel, so the caller has nothing to
    // clean up on this path.
    EXPECT_EQ (deletions, 4);
    EXPECT_FALSE (w.isShowingModal());
}

TEST (ModalSlots, WithoutInsetsAPanelIsCentredAtItsSizeOrFillsTheSlot)
{
    Window w;
    int deletions = 0;
    int owner = 0;

    auto* sized = new Panel (deletions, 100, 50);
    w.showModalInSlot ("product", &owner, sized, none);
    // Centred within the 400 x 270 slot: (400 - 100) / 2 = 150 and (270 - 50) / 2 = 110.
    EXPECT_EQ (sized->getBounds(), juce::Rectangle<int> (150, 110, 100, 50));

    auto* unsized = new Panel (deletions);
    // The key is just an address. Using that of another variable makes this a second owner, so the
    // call replaces the sized panel and does not close it.
    w.showModalInSlot ("all", &deletions, unsized, none);
    EXPECT_EQ (w.getBackdrop().getBounds(), w.getLocalBounds());
    EXPECT_EQ (unsized->getBounds(), w.getLocalBounds());

    // the slot follows the window, and a panel that came without a size keeps filling it
    w.setSize (500, 400);
    EXPECT_EQ (w.getBackdrop().getBounds(), juce::Rectangle<int> (0, 0, 500, 400));
    EXPECT_EQ (unsized->getBounds(), juce::Rectangle<int> (0, 0, 500, 400));
}

TEST (ModalSlots, TheBackdropDimsTheSlotAndHidesWhenItsPanelIsDeleted)
{
    Window w;
    int deletions = 0;
    int owner = 0;
    w.showModalInSlot ("product", &owner, new Panel (deletions, 100, 50), none);
    // The pixel checks compare against the final backdrop alpha, so the snapshot has to wait for
    // the end of the fade.
    ASSERT_TRUE (fadedIn (w));

    const auto image = w.createComponentSnapshot (w.getLocalBounds());
    const auto& look = *TarvilLook::getInstance();
    // The expected colour is calculated by blending the look's dark colour over the slot's blue,
    // so it follows a change of either constant.
    const auto dimmed = over (juce::Colours::blue, look.darkColour.withAlpha (LayoutSlotProvider::backdropAlpha));
    // In window coordinates the panel covers x 150 to 250 and y 140 to 190, since the slot starts
    // at y 30. The point (20, 60) is therefore in the slot but beside the panel, and (200, 165) is
    // the panel's centre.
    EXPECT_TRUE (closeTo (image.getPixelAt (20, 60), dimmed, 3)) << "the slot is dimmed";
    EXPECT_TRUE (closeTo (image.getPixelAt (20, 10), juce::Colours::red, 1)) << "the toolbar is not";
    EXPECT_TRUE (closeTo (image.getPixelAt (200, 165), over (juce::Colours::blue, juce::Colours::green.withAlpha (LayoutSlotProvider::backdropAlpha)), 3))
        << "the panel shows through the backdrop's alpha";

    // whoever deletes the stored panel, the backdrop goes with it
    w.store.setMainComponent (nullptr);
    EXPECT_EQ (deletions, 1);
    EXPECT_FALSE (w.getBackdrop().isVisible());
}

TEST (ModalSlots, APanelClosesWithTheComponentThatOpenedIt)
{
    Window w;
    int deletions = 0;
    // Held by a pointer so that the test can destroy the owner while the window and its panel live
    // on.
    auto owner = std::make_unique<juce::Component>();
    w.addAndMakeVisible (*owner);

    // Passes the component itself, not a bare key, which is what ties the panel's life to that of
    // its owner.
    w.showModalInSlot ("product", *owner, new Panel (deletions), ten);
    ASSERT_TRUE (w.isShowingModal());

    owner.reset();
    EXPECT_EQ (deletions, 1);
    EXPECT_FALSE (w.isShowingModal());
    EXPECT_EQ (w.getModalOwnerKey(), nullptr);

    // a new owner that may sit at the same address opens, not closes
    auto again = std::make_unique<juce::Component>();
    // If the old key had been kept, a component allocated at the same address would count as the
    // same owner, and this call would close instead of open.
    w.showModalInSlot ("product", *again, new Panel (deletions), ten);
    EXPECT_TRUE (w.isShowingModal());
}

TEST (ModalSlots, AWindowDeletedWithAPanelOpenClosesIt)
{
    int deletions = 0;
    // Declared outside the block, so it outlives the provider and can be inspected after
    // everything else has gone.
    LayoutStore frameStore;

    {
        juce::Component host;
        host.setSize (300, 200);
        LayoutSlotProvider provider (&frameStore, host);
        // Declared after the provider, so the slot is destroyed first and the provider closes its
        // panel with the slot component already gone.
        juce::Component slot;
        host.addAndMakeVisible (slot);
        slot.setBounds (0, 0, 300, 200);
        provider.addSlot ("product", &slot);
        int owner = 0;
        provider.showModalInSlot ("product", &owner, new Panel (deletions), ten);
        // Proves the store held something before the block ends; otherwise the null check
        // afterwards would pass without showing anything.
        ASSERT_EQ (frameStore.getMainComponent() != nullptr, true);
    }

    EXPECT_EQ (deletions, 1);
    EXPECT_EQ (frameStore.getMainComponent(), nullptr);
    EXPECT_EQ (frameStore.getModalState().ownerKey, nullptr);
}

TEST (ModalSlots, FindingAProviderSkipsPassThroughOnes)
{
    Window outer;
    Window inner;
    // Nests the windows so that the search upwards from deep meets inner first and outer second.
    outer.product.addAndMakeVisible (inner);
    juce::Component deep;
    inner.product.addAndMakeVisible (deep);

    EXPECT_EQ (LayoutSlotProvider::findLayoutSlotProvider (&deep), &inner);
    inner.setPassThrough (true);
    EXPECT_EQ (LayoutSlotProvider::findLayoutSlotProvider (&deep), &outer);
    EXPECT_EQ (LayoutSlotProvider::findLayoutSlotProvider (nullptr), nullptr);
}

//==============================================================================
TEST (ModalSlotWindows, TheOpenPanelTakesTheKeyboardAndTheClicksAndEscapeClosesIt)
{
    PALLVENOR_NEEDS_DISPLAY();
    Window w;
    w.setTopLeftPosition (100, 100);
    // Creates the native peer through which the clicks and keys below are sent.
    w.addToDesktop (0);
    w.setVisible (true);
    pumpMessages (50);
    auto* peer = w.getPeer();
    ASSERT_NE (peer, nullptr);
    PeerMouse mouse (w);

    int deletions = 0;
    int owner = 0;
    w.showModalInSlot ("product", &owner, new Panel (deletions, 100, 50), none);
    ASSERT_TRUE (fadedIn (w));

    // clicks on the dimmed slot do not reach the editor under it; the panel gets its own
    mouse.click ({ 20.0f, 60.0f });
    // The backdrop lies over the slot and takes the click, so the count stays at zero.
    EXPECT_EQ (w.product.presses, 0);
    auto* panel = dynamic_cast<Panel*> (w.getModalComponent());
    ASSERT_NE (panel, nullptr);
    mouse.click ({ 200.0f, 165.0f });
    EXPECT_EQ (panel->presses, 1);

    // keys stop at the panel, whatever has the focus
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress ('a', {}, 'a')));
    // The peer reported the key as handled, yet the window's counter did not move, so it was
    // consumed before it could reach the window.
    EXPECT_EQ (w.keys, 0);
    EXPECT_TRUE (w.isShowingModal());

    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (deletions, 1);
    EXPECT_FALSE (w.isShowingModal());
    // The backdrop has to be hidden before the click below, since while visible it covers the
    // slot.
    EXPECT_TRUE (fadedOut (w));

    // closed, the window hears its keys and the slot its clicks again
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress ('a', {}, 'a')));
    EXPECT_EQ (w.keys, 1);
    mouse.click ({ 20.0f, 60.0f });
    EXPECT_EQ (w.product.presses, 1);
    w.removeFromDesktop();
}

//==============================================================================
namespace
{
// The name can be changed from outside, and the counter shows how often the content was created.
struct PanelSource : LayoutSlotSource
{
    juce::String getName() const override { return name; }
    juce::Component* createComponent() override
    {
        ++made;
        return new Filled (juce::Colours::yellow);
    }
    juce::StringArray getSlotNames() override { return { "product" }; }
    juce::String name { "Settings" };
    int made = 0;
};
} // namespace

TEST (OverLays, APanelOfASourceCoversItsSlotFollowsItAndClosesThroughItsButton)
{
    Window w;
    PanelSource source;
    // The toolbar is only the starting point for finding a provider; the overlay goes to the slot
    // the source names, not to the toolbar.
    source.setShown (&w.toolbar, true);

    auto* overlay = source.getOverlay();
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (source.made, 1);
    EXPECT_EQ (overlay->getParentComponent(), &w);
    EXPECT_TRUE (overlay->isVisible());
    // The overlay is a child of the window, as the slot component is, so the two bounds share
    // coordinates and can be compared directly.
    EXPECT_EQ (overlay->getBounds(), w.product.getBounds());
    EXPECT_EQ (w.store.findOverLayComponent ("product"), overlay);
    EXPECT_EQ (overlay->getTitle().getText(), "Settings");
    EXPECT_EQ (overlay->getCloseButton().getIconName(), "x");
    // A strip 24 high holds the title and the button: 400 - 24 = 376 for the button's x, and 270 -
    // 24 = 246 for the height left to the content.
    EXPECT_EQ (overlay->getCloseButton().getBounds(), juce::Rectangle<int> (376, 0, 24, 24));
    EXPECT_EQ (overlay->getContent()->getBounds(), juce::Rectangle<int> (0, 24, 400, 246));

    w.setSize (600, 400);
    EXPECT_EQ (overlay->getBounds(), juce::Rectangle<int> (0, 30, 600, 370));

    source.name = "Other";
    // Delivered before the call returns, so the title can be checked without pumping messages.
    source.sendSynchronousChangeMessage();
    EXPECT_EQ (overlay->getTitle().getText(), "Other");

    overlay->getCloseButton().triggerClick();
    // triggerClick() posts a message and returns, so the overlay is still open until the loop has
    // run.
    pumpUntil ([&] { return ! overlay->isVisible(); });
    EXPECT_FALSE (overlay->isVisible());
    EXPECT_FALSE (source.isShown());

    source.toggle (&w.toolbar);
    EXPECT_TRUE (overlay->isVisible());
    // Closing through the button hides the overlay but keeps its content, which the second showing
    // uses again.
    EXPECT_EQ (source.made, 1) << "made once";

    overlay->close();
    EXPECT_FALSE (overlay->isVisible());
    EXPECT_FALSE (source.isShown());
}

TEST (OverLays, ASecondSourceInTheSameSlotHidesTheFirstOrClosesItOnAnExclusiveProvider)
{
    Window w;
    PanelSource a, b;
    a.setShown (&w.toolbar, true);
    b.setShown (&w.toolbar, true);
    EXPECT_FALSE (a.getOverlay()->isVisible());
    // Being hidden by another source differs from being closed: the source still counts as shown
    // although its overlay isn't visible.
    EXPECT_TRUE (a.isShown()) << "only hidden";
    EXPECT_TRUE (b.getOverlay()->isVisible());

    // Applies from the next showing on: when a comes back, b is closed and no longer counts as
    // shown.
    w.setExclusive (true);
    a.setShown (&w.toolbar, true);
    EXPECT_FALSE (b.getOverlay()->isVisible());
    EXPECT_FALSE (b.isShown()) << "closed";
    EXPECT_TRUE (a.getOverlay()->isVisible());
}

TEST (OverLays, ASourceWithoutAProviderShowsNothing)
{
    PanelSource source;
    juce::Component loose;
    source.setShown (&loose, true);
    EXPECT_EQ (source.getOverlay(), nullptr);
    // The content is not created when there is no provider to show it.
    EXPECT_EQ (source.made, 0);
}
