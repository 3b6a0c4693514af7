/*
 * Lets a referenced instance's curve or spectra be chosen, or set to follow the row selection,
 * from a small button, and lays out the channel switches its menu can show. A left click in a list
 * toggles the reference in the selection for the button's kind, while other clicks build a popup
 * menu whose answer can flip the mode. The button listens to both the reference and that
 * selection, and recolour() derives its colours from their state. Menus answer later through a
 * callback, so the components inside them are held by shared pointers until then.
 */
#include "eqeditor/ReferenceButtons.h"

#include "eq/ChannelSwitches.h"
#include "eq/EQScenes.h"
#include "eq/EQScenesChildren.h"
#include "eqeditor/ReferenceSupport.h"
#include "services/MenuSeam.h"
#include "ui/ParameterSlider.h"
#include "ui/TarvilLook.h"
#include "ui/ToolbarSlider.h"

namespace pallvenor
{
//==============================================================================
ChannelSwitcherGUI::ChannelSwitcherGUI (ChannelSwitches& switches, const juce::String& titleText)
{
    // Listed in the order of the Slot enum, since the loop index is the slot: slot 1 is midSlot
    // and takes the mid switch. A change to either order must be made in both.
    const int order[numSlots] = { ChannelSwitches::all, ChannelSwitches::mid, ChannelSwitches::side,
                                  ChannelSwitches::left, ChannelSwitches::right };

    for (int slot = 0; slot < numSlots; ++slot)
    {
        sliders[slot] = std::make_unique<ParameterSlider> (switches.getSwitch (order[slot]));
        addAndMakeVisible (*sliders[slot]);
    }

    title.setText (titleText, juce::dontSendNotification);
    title.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (title);
}

ChannelSwitcherGUI::~ChannelSwitcherGUI() = default;

void ChannelSwitcherGUI::resized()
{
    const int w = getWidth(), h = getHeight();
    int y = 0, sliderHeight = h;

    if (title.getText().isNotEmpty())
    {
        title.setBounds (0, 0, w, h / 2);
        y = h / 2;
        sliderHeight = h / 2;
    }
    else
    {
        title.setBounds (0, 0, 0, 0);
    }

    // Visibility is read at layout time, so hiding or showing this slider counts from the next
    // resized(). A width of 103 gives columns of 20, or 25 when it is hidden.
    const bool allShown = sliders[allSlot]->isVisible();
    const int c = allShown ? w / 5 : w / 4;
    int x = 0;

    for (int slot : { leftSlot, rightSlot, sideSlot })
    {
        sliders[slot]->setBounds (x, y, c, sliderHeight);
        x += c;
    }

    if (allShown)
    {
        sliders[midSlot]->setBounds (x, y, c, sliderHeight);
        // The last column takes what integer division leaves: at width 103 it starts at 80 and is
        // 23 wide.
        sliders[allSlot]->setBounds (x + c, y, w - (x + c), sliderHeight);
    }
    else
    {
        sliders[midSlot]->setBounds (x, y, w - x, sliderHeight);
    }
}

//==============================================================================
ReferenceModeButton::ReferenceModeButton (EQScenesInstanceReference& r, Kind k)
    : IconButton (k == Kind::curve ? "viewCurve" : "graph"), kind (k), reference (&r),
      ownerElement (dynamic_cast<EQScenes*> (r.getOwner()))
{
    r.addChangeListener (this);

    // getSelection() needs kind and ownerElement, both set in the initialiser list. It is null
    // when the reference's owner is not an EQScenes.
    if (auto* selection = getSelection())
        selection->addChangeListener (this);

    recolour();
}

ReferenceModeButton::~ReferenceModeButton()
{
    if (auto* r = reference.get())
        r->removeChangeListener (this);

    // The selection is reached through the weakly held owner, so once the owner is gone there is
    // nothing to unregister from.
    if (auto* selection = getSelection())
        selection->removeChangeListener (this);
}

EQScenesInstanceReference* ReferenceModeButton::getReference() const
{
    return reference.get();
}

ReferenceSelection* ReferenceModeButton::getSelection() const
{
    auto* element = ownerElement.get();

    if (element == nullptr)
        return nullptr;

    auto& list = element->getReferences();
    return kind == Kind::curve ? &list.getCurveSelection() : &list.getAnalyserSelection();
}

int ReferenceModeButton::getMode() const
{
    auto* r = reference.get();

    if (r == nullptr)
        return 0;

    return kind == Kind::curve ? r->getCurveMode() : r->getAnalyserMode();
}

void ReferenceModeButton::toggleMode()
{
    auto* r = reference.get();

    if (r == nullptr)
        return;

    // Mode 1 follows the selection and goes to 0; whatever else, 0 or 2 alike, goes to 1.
    const int next = getMode() == 1 ? 0 : 1;

    if (kind == Kind::curve)
        r->setCurveVisible (next);
    else
        r->setAnalyserVisible (next);
}

EQScenes* ReferenceModeButton::getOwnElementIfReferenced() const
{
    auto* r = reference.get();
    auto* element = ownerElement.get();

    if (r == nullptr || element == nullptr)
        return nullptr;

    return r->findReferencedScenes() == element ? element : nullptr;
}

void ReferenceModeButton::recolour()
{
    auto& look = *TarvilLook::getInstance();
    const auto halfway = look.accentColour.interpolatedWith (look.textColour, 0.5f);
    auto* selection = getSelection();

    // Being chosen outranks the mode. Otherwise a curve shows the text colour for 0, the halfway
    // colour for 1 and the accent for other values, while a graph has the halfway colour for 1 and
    // the text colour for the rest.
    if (selection != nullptr && selection->contains (reference.get()))
        normal = look.accentColour;
    else if (kind == Kind::curve)
        normal = getMode() == 0 ? look.textColour : getMode() == 1 ? halfway : look.accentColour;
    else
        normal = getMode() == 1 ? halfway : look.textColour;

    over = kind == Kind::curve ? normal.withMultipliedAlpha (0.8f) : normal.withMultipliedBrightness (0.8f);
    down = look.blackColour;
    applyColours();
}

void ReferenceModeButton::applyColours()
{
    setColours (normal, over, down);
    repaint();
}

void ReferenceModeButton::buttonStateChanged (juce::Button* b)
{
    // The base class handles the state first, then the button's own three colours are put on again
    // so that they are the last ones set.
    IconButton::buttonStateChanged (b);
    applyColours();
}

void ReferenceModeButton::buttonStateChanged()
{
    IconButton::buttonStateChanged();
    applyColours();
}

void ReferenceModeButton::changeListenerCallback (juce::ChangeBroadcaster*)
{
    recolour();
}

void ReferenceModeButton::mouseUp (const juce::MouseEvent& e)
{
    IconButton::mouseUp (e);

    if (reference.get() == nullptr)
        return;

    // In a list the left click is taken by the choice, so the menu there needs another button;
    // outside a list a left click opens it.
    if (e.mods.isLeftButtonDown() && sitsInReferenceList (*this))
    {
        if (auto* selection = getSelection())
            selection->toggle (reference.get());

        return;
    }

    showMenu();
}

//==============================================================================
CurveButton::CurveButton (EQScenesInstanceReference& r) : ReferenceModeButton (r, Kind::curve)
{
}

void CurveButton::showMenu()
{
    auto* r = getReference();

    if (r == nullptr)
        return;

    const int a = TarvilLook::getInstance()->rowHeight;
    juce::PopupMenu menu;
    menu.addSectionHeader ("visibility");
    menu.addItem (followItem, "follow selection", true, r->getCurveMode() == 1);

    std::shared_ptr<juce::Component> switches;

    if (auto* own = getOwnElementIfReferenced())
    {
        menu.addSectionHeader ("visible curves");
        switches = std::make_shared<ChannelSwitcherGUI> (own->getScene().getViewSwitches(), juce::String());
        switches->setSize (5 * a, a);
        menu.addCustomItem (switchesItem, *switches, 5 * a, a, false);
    }

    menu.addSeparator();
    menu.addItem (okItem, "ok");

    juce::Component::SafePointer<CurveButton> self (this);
    // The callback's copy of switches keeps the custom component alive, since the menu holds it by
    // reference and does not own it. Of the ids added above only followItem, 1, changes the mode;
    // ok just closes the menu.
    MenuSeam::show (menu, juce::PopupMenu::Options().withTargetComponent (this),
                    [self, switches] (int chosen)
                    {
                        if (self != nullptr && (chosen == 1 || chosen == 2))
                            self->toggleMode();
                    });
}

//==============================================================================
namespace
{
/** The switches of one side's spectrum displays in a menu row. */
struct SwitchRow : public juce::Component
{
    juce::OwnedArray<ToolbarSlider> sliders;
};
} // namespace

GraphButton::GraphButton (EQScenesInstanceReference& r) : ReferenceModeButton (r, Kind::graph)
{
}

void GraphButton::showMenu()
{
    auto* r = getReference();

    if (r == nullptr)
        return;

    const int a = TarvilLook::getInstance()->rowHeight;
    juce::PopupMenu menu;
    menu.addItem (followItem, "follow selection", true, r->getAnalyserMode() == 1);
    menu.addSeparator();

    // the custom items live until the menu has answered
    juce::Array<std::shared_ptr<juce::Component>> kept;
    const auto switches = getAnalyserSwitches (*r);

    auto addRow = [&] (const char* header, int id, bool input)
    {
        auto row = std::make_shared<SwitchRow>();
        int x = 0;

        // mid, right, left, side: the order of the display's clients is left, right, mid, side
        for (int channel : { 2, 1, 0, 3 })
        {
            // Each channel has its input switch at an even index and its output switch right after
            // it: mid is channel 2, so 4 for input and 5 for output.
            auto* p = switches[channel * 2 + (input ? 0 : 1)];

            // A missing switch takes no column, so the next slider moves up; if none is found x
            // stays 0 and the row gets no header either.
            if (p == nullptr)
                continue;

            auto* slider = row->sliders.add (new ToolbarSlider (p));
            slider->setBounds (x, 0, a, a);
            x += a;
            row->addAndMakeVisible (slider);
        }

        if (x == 0)
            return;

        row->setSize (x, a);
        menu.addSectionHeader (header);
        menu.addCustomItem (id, *row, x, a, false);
        kept.add (row);
    };

    addRow ("input analyser", inputItem, true);
    addRow ("output analyser", outputItem, false);

    if (auto* own = getOwnElementIfReferenced())
        if (auto settingsBar = std::shared_ptr<juce::Component> (createAnalyserSettingsBar (*own)))
        {
            menu.addSectionHeader ("analyser settings");
            settingsBar->setSize (7 * a, a);
            menu.addCustomItem (settingsItem, *settingsBar, 7 * a, a, false);
            kept.add (settingsBar);
        }

    menu.addSeparator();
    menu.addItem (okItem, "ok");

    juce::Component::SafePointer<GraphButton> self (this);
    // kept is captured by value, so the rows and the settings bar outlive this method and go when
    // the callback is destroyed.
    MenuSeam::show (menu, juce::PopupMenu::Options().withTargetComponent (this),
                    [self, kept] (int chosen)
                    {
                        if (self != nullptr && (chosen == 1 || chosen == 2))
                            self->toggleMode();
                    });
}
} // namespace pallvenor
