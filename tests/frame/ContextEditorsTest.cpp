/*
 * Puts small component trees and stores together and checks what they remember. The first tests
 * hang a UIStateComponentManager on a component below a StateHolder and read the holder's XML
 * directly, so both the "visible" attribute and the number of state elements can be compared.
 * Restoring happens when a source first appears above the component, recording when its visibility
 * changes, so the order of setVisible, setSize and adding to a parent decides each result. The
 * last tests fill a LayoutStore and let a Provider write down which slots, margins and moves it is
 * told about.
 */
#include "common/TestSupport.h"

#include "frame/LayoutStore.h"
#include "frame/UIStateComponentManager.h"
#include "object/UIStateSource.h"

#include <gtest/gtest.h>

using namespace pallvenor;

namespace
{
/** Stands for the frame editor: its UI state is a "uistate" element. */
struct StateHolder : public juce::Component,
                     public UIStateSource
{
    // A null answer stands for a source that has no state at the moment, although the element
    // itself lives on in the holder.
    juce::XmlElement* getUIState() override { return hasState ? &uistate : nullptr; }
    juce::XmlElement uistate { "uistate" };
    bool hasState = true;
};

// Looks at direct children only and counts duplicates, which a lookup by id would hide because it
// returns a single element.
int countStates (const juce::XmlElement& uistate, const juce::String& id)
{
    int n = 0;
    for (auto* child = uistate.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        if (child->getTagName() == "state" && child->getStringAttribute ("id") == id)
            ++n;
    return n;
}
} // namespace

TEST (ContextEditorsTest, StateElementOfAnUnknownIdIsMadeExactlyOnce)
{
    StateHolder holder;
    auto* first = holder.getStateElement ("panel");
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getTagName(), "state");
    EXPECT_EQ (first->getStringAttribute ("id"), "panel");
    EXPECT_EQ (holder.getStateElement ("panel"), first);
    EXPECT_EQ (countStates (holder.uistate, "panel"), 1);
    EXPECT_EQ (holder.uistate.getNumChildElements(), 1);

    // From here the lookup has to give null, not the "panel" element made above, which still
    // exists in the XML.
    holder.hasState = false;
    EXPECT_EQ (holder.getStateElement ("panel"), nullptr);

    // the lookup starts at the parent
    juce::Component child;
    EXPECT_EQ (UIStateSource::findFor (&holder), nullptr);
    holder.addChildComponent (child);
    EXPECT_EQ (UIStateSource::findFor (&child), &holder);
}

TEST (ContextEditorsTest, VisibilityIsRecordedOnlyForNamedSizedComponentsUnderASource)
{
    StateHolder holder;
    juce::Component inner, panel, anonymous;
    holder.addAndMakeVisible (inner);
    // The managers are attached before the panel has an id or a parent, so both must be looked up
    // when the visibility changes, not when the manager is built.
    UIStateComponentManager panelManager (panel), anonymousManager (anonymous);
    panel.setComponentID ("panel");

    inner.addAndMakeVisible (panel);
    inner.addAndMakeVisible (anonymous);

    // hidden before it has a size: not recorded
    panel.setVisible (false);
    // The lookup itself makes the "panel" element here, so only the missing attribute shows that
    // nothing was recorded.
    EXPECT_FALSE (holder.getStateElement ("panel")->hasAttribute ("visible"));

    panel.setSize (10, 10);
    panel.setVisible (true);
    EXPECT_EQ (holder.getStateElement ("panel")->getStringAttribute ("visible"), "1");
    panel.setVisible (false);
    EXPECT_EQ (holder.getStateElement ("panel")->getStringAttribute ("visible"), "0");

    anonymous.setSize (10, 10);
    anonymous.setVisible (false);
    // A state element without an id attribute also reads as "", so this finds an entry written for
    // the unnamed component in either form.
    EXPECT_EQ (countStates (holder.uistate, ""), 0);
    EXPECT_EQ (holder.uistate.getNumChildElements(), 1);

    // outside any source nothing is written anywhere
    juce::Component loose;
    loose.setComponentID ("loose");
    loose.setSize (5, 5);
    UIStateComponentManager looseManager (loose);
    // A new juce::Component starts hidden, so this is a real change that the manager gets to see.
    loose.setVisible (true);
    EXPECT_EQ (countStates (holder.uistate, "loose"), 0);
}

TEST (ContextEditorsTest, RememberedHiddenComponentStartsHiddenOnceAndIsNotResetLater)
{
    StateHolder holder;
    // Written before any manager exists, in the place of a state remembered from an earlier
    // session.
    holder.getStateElement ("panel")->setAttribute ("visible", 0);

    juce::Component outer, panel;
    panel.setComponentID ("panel");
    panel.setSize (10, 10);
    panel.setVisible (true);
    UIStateComponentManager manager (panel);
    // The outer component is no source, so this first change of parent must not use up the single
    // restore.
    outer.addAndMakeVisible (panel);
    EXPECT_FALSE (manager.hasRestored()); // no source above yet
    EXPECT_TRUE (panel.isVisible());

    // Only the outer component gets a new parent; the panel below it hears of it because JUCE
    // passes hierarchy changes down to children.
    holder.addAndMakeVisible (outer);
    EXPECT_TRUE (manager.hasRestored());
    EXPECT_FALSE (panel.isVisible());

    // the user shows it; moving it around afterwards does not hide it again
    panel.setVisible (true);
    EXPECT_EQ (holder.getStateElement ("panel")->getStringAttribute ("visible"), "1");
    // The recorded "1" is turned back to 0 by hand, so a second restore on re-adding would hide
    // the panel and be noticed.
    holder.getStateElement ("panel")->setAttribute ("visible", 0);
    holder.removeChildComponent (&outer);
    holder.addAndMakeVisible (outer);
    EXPECT_TRUE (panel.isVisible());

    // without a remembered value the current visibility stays
    StateHolder fresh;
    juce::Component other;
    other.setComponentID ("other");
    other.setVisible (true);
    UIStateComponentManager otherManager (other);
    fresh.addAndMakeVisible (other);
    EXPECT_TRUE (other.isVisible());
    // Counting creates nothing, so this one element was made on the manager's side although there
    // was no value to restore.
    EXPECT_EQ (countStates (fresh.uistate, "other"), 1);
}

TEST (ContextEditorsTest, OnlyAStoredFlagChangesTheStartingVisibility)
{
    // Each row gives the stored text, the visibility before the source appears and the one
    // expected after. For example " 0 " hides a visible panel despite its spaces, while "2" leaves
    // a hidden panel hidden, so a number other than 0 and 1 does not count as true.
    struct Case { const char* stored; bool visibleBefore; bool expected; };
    const Case cases[] = {
        { "0", true, false }, { "1", false, true }, { " 0 ", true, false }, { "false", true, false }, { "true", false, true },
        // not a flag: the component stays as it is
        { "", true, true }, { "", false, false }, { "x", true, true }, { "no", true, true }, { "2", false, false },
        { "nan", true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("\"") + c.stored + "\" visible before: " + (c.visibleBefore ? "yes" : "no"));
        StateHolder holder;
        holder.getStateElement ("panel")->setAttribute ("visible", c.stored);

        juce::Component panel;
        panel.setComponentID ("panel");
        // Set while there is neither a manager nor a source above, so this change cannot overwrite
        // the stored text.
        panel.setVisible (c.visibleBefore);
        UIStateComponentManager manager (panel);
        // addAndMakeVisible would show the panel by itself and spoil the rows that start hidden.
        holder.addChildComponent (panel);
        EXPECT_TRUE (manager.hasRestored());
        EXPECT_EQ (panel.isVisible(), c.expected);
    }
}

// The manager's destructor runs at the end of the test, after the component is gone, and must not
// reach into it.
TEST (ContextEditorsTest, ManagerOutlivingItsComponentIsHarmless)
{
    auto panel = std::make_unique<juce::Component>();
    UIStateComponentManager manager (*panel);
    panel.reset();
}

//==============================================================================
namespace
{
struct Overlay : public OverLayComponentBase {};

struct Provider : public LayoutSlotProviderBase
{
    juce::StringArray known, placed;
    juce::Component* laidOut = nullptr;
    // Starts at 7 so that the zero margins expected later can only have come from the store.
    juce::BorderSize<int> margins { 7 };
    int moves = 0;

    bool hasLayoutSlot (const juce::String& slotName) override { return known.contains (slotName); }
    void placeInSlot (const juce::String& slotName, OverLayComponentBase&) override { placed.add (slotName); }
    void layoutMainComponent (juce::Component& main, juce::BorderSize<int> m) override { laidOut = &main; margins = m; }
    void componentMovedOrResized (juce::Component&, bool, bool) override { ++moves; }
};
} // namespace

TEST (ContextEditorsTest, LayoutStorePlacesLivePanelsInKnownSlots)
{
    LayoutStore store;
    auto left = std::make_unique<Overlay>();
    Overlay right, unknown;
    juce::Component plain;

    store.storeComponent ("left", left.get());
    store.storeComponent ("right", &plain);
    store.storeComponent ("right", &right); // replaces
    store.storeComponent ("plain", &plain);
    store.storeComponent ("unknown", &unknown);

    EXPECT_EQ (store.findOverLayComponent ("left"), left.get());
    EXPECT_EQ (store.findOverLayComponent ("right"), &right);
    EXPECT_EQ (store.findOverLayComponent ("plain"), nullptr);
    EXPECT_EQ (store.findOverLayComponent ("nothing"), nullptr);

    // The panel is deleted behind the store's back; its entry must then read as null instead of
    // pointing at freed memory.
    left.reset();
    EXPECT_EQ (store.findOverLayComponent ("left"), nullptr);

    Provider provider;
    provider.known = { "left", "right", "plain" };
    store.applyLayoutTo (provider);
    // Of the three known slots, "left" has lost its panel and "plain" holds a component that is no
    // overlay; "unknown" has a panel but no slot. That leaves "right".
    EXPECT_EQ (provider.placed.joinIntoString (","), "right");
    EXPECT_EQ (provider.laidOut, nullptr);

    // Not deleted here: the store takes over the main component.
    auto* main = new juce::Component();
    store.setMainComponent (main);
    store.applyLayoutTo (provider);
    EXPECT_EQ (provider.laidOut, main);
    EXPECT_EQ (provider.margins, juce::BorderSize<int> (0));
}

TEST (ContextEditorsTest, ProvidersFollowTheMainComponent)
{
    LayoutStore store;
    Provider provider;
    store.addLayoutSlotProvider (&provider);

    auto* first = new juce::Component();
    store.setMainComponent (first);
    // One change of bounds counts as one move, and making the component the main one has not
    // counted as any.
    first->setBounds (0, 0, 10, 10);
    EXPECT_EQ (provider.moves, 1);

    auto* second = new juce::Component(); // the first is deleted
    store.setMainComponent (second);
    EXPECT_EQ (store.getMainComponent(), second);
    // The provider was registered once, before there was a main component, and still follows the
    // replacement.
    second->setBounds (0, 0, 20, 20);
    EXPECT_EQ (provider.moves, 2);

    store.removeLayoutSlotProvider (&provider);
    second->setBounds (0, 0, 30, 30);
    EXPECT_EQ (provider.moves, 2);
}
