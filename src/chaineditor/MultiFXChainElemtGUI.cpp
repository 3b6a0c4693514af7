/*
 * Shows one chain element as a tile with a name, buttons and its modulation list, and edits the
 * chain by buttons, menu and drag and drop. Changes of the element or the selection end in
 * refresh(), which updates the icon button, the height and the painting. Edits take the component
 * lock, look up the history, open a transaction and then call moveToList(). The element can
 * disappear before the tile, so methods fetch it anew and test it for null. A move can rebuild the
 * list and delete the tile, so the order of the last steps in an edit matters.
 */
#include "chaineditor/MultiFXChainElemtGUI.h"

#include "chain/MultiFXChain.h"
#include "chain/MultiFXChainElement.h"
#include "chaineditor/ChainModulationList.h"
#include "object/LockSource.h"
#include "object/VEXOHistory.h"
#include "ui/IconButton.h"
#include "ui/SVGIcon.h"
#include "ui/TarvilLook.h"

#include <algorithm>

namespace pallvenor
{
namespace
{
juce::Colour accentColour()
{
    // The look may not exist, hence the fixed fallback colour.
    auto* look = TarvilLook::getInstance();
    return look != nullptr ? look->accentColour : juce::Colour (0xff6c96c4);
}

std::unique_ptr<juce::Drawable> menuIcon (const juce::String& name)
{
    auto* icons = SVGIcon::getInstance();
    auto* look = TarvilLook::getInstance();

    if (icons == nullptr)
        return nullptr;

    return icons->createIconDrawable (name, TarvilLook::getLineHeight(),
                                      look != nullptr ? look->getWhiteColour() : juce::Colours::white);
}

juce::String elementIconName (const MultiFXChainElement& e)
{
    return static_cast<const XmlAbleFactoryProduct&> (e).getIconName();
}

// An element without a factory, or with one of another kind, counts as not allowed.
bool allowedInRestrictedChain (MultiFXChainElement& e)
{
    auto* factory = dynamic_cast<MultiFXChainElementFactory*> (e.getFactory());
    return factory != nullptr && factory->isAllowedInRestrictedChain();
}
} // namespace

MultiFXChainElemtGUI::MultiFXChainElemtGUI (MultiFXChainElement& e)
    : AudioItemComp (e),
      downButton (std::make_unique<IconButton> ("bottom")),
      upButton (std::make_unique<IconButton> ("top")),
      iconButton (std::make_unique<IconButton> (elementIconName (e))),
      element (&e)
{
    addAndMakeVisible (*downButton);
    addAndMakeVisible (*upButton);
    addAndMakeVisible (*iconButton);

    // a serial chain has no use for solo; the mute button is the element's bypass
    getSoloButton().setVisible (false);

    modulationList.reset (createChainModulationList (e));
    addAndMakeVisible (*modulationList);

    // The list sets its own height, so the tile has to hear of its size changes.
    modulationList->addComponentListener (&listWatcher);
    downButton->addListener (this);
    upButton->addListener (this);
    iconButton->addListener (this);
    e.addChangeListener (this);
    // Comes last because it lays out the buttons and reads the height of the list, which must
    // exist by then.
    refresh();
}

MultiFXChainElemtGUI::~MultiFXChainElemtGUI()
{
    // The element may already be gone, and its listener list with it.
    if (auto* e = element.get())
        e->removeChangeListener (this);

    // Listeners are taken off while the children still exist; the resets below destroy them.
    modulationList->removeComponentListener (&listWatcher);
    downButton->removeListener (this);
    upButton->removeListener (this);
    iconButton->removeListener (this);

    modulationList.reset();
    iconButton.reset();
    upButton.reset();
    downButton.reset();
}

MultiFXChainElement* MultiFXChainElemtGUI::getElement() const { return element.get(); }

// True for an element that its restricted chain does not allow. Without an element or an owning
// chain there is no restriction to show.
bool MultiFXChainElemtGUI::isVeiled() const
{
    auto* e = element.get();

    if (e == nullptr)
        return false;

    auto* chain = e->getOwner();
    return chain != nullptr && chain->isRestricted() && ! allowedInRestrictedChain (*e);
}

void MultiFXChainElemtGUI::bringEditorForward()
{
    auto* e = element.get();

    // once in front, a change of the element needs no new message of the manager
    if (e != nullptr && ! e->isCurrent())
        e->bringToFrontFrom (this);
}

void MultiFXChainElemtGUI::refresh()
{
    auto* e = element.get();

    if (e == nullptr)
        return;

    iconButton->setEnabled (! isVeiled());
    updateHeight();
    repaint();
}

void MultiFXChainElemtGUI::updateHeight()
{
    const int h = TarvilLook::getLineHeight() + modulationList->getHeight();

    // JUCE calls resized() from setSize() only when the size really changes, so at equal height
    // the layout is run directly. With a line height of 20 and a list 40 high, the tile becomes 60
    // high.
    if (h == getHeight())
        resized();
    else
        setSize (getWidth(), h);
}

void MultiFXChainElemtGUI::changeListenerCallback (juce::ChangeBroadcaster*) { refresh(); }

void MultiFXChainElemtGUI::itemOrSelectionChanged (juce::ChangeBroadcaster* source)
{
    AudioItemComp::itemOrSelectionChanged (source);

    auto* e = element.get();

    // The element's own messages stop here, after the base class has handled them.
    if (source == nullptr || source == e)
        return;

    // only a new selection brings an editor forward, the last chosen one's: the element's own
    // change messages come with every parameter change and would swap the selection's editors
    auto& selection = getSelection();

    if (source == &selection && e != nullptr && selection.getItemArray().getLast() == e)
        bringEditorForward();

    refresh();
}

void MultiFXChainElemtGUI::mouseDown (const juce::MouseEvent& e)
{
    AudioItemComp::mouseDown (e);

    // eventComponent is the component that was clicked, so a press elsewhere on the tile selects
    // without opening the editor.
    if (e.eventComponent == &getNameLabel())
        bringEditorForward();
}

void MultiFXChainElemtGUI::resized()
{
    const int w = getWidth(), h = getHeight();
    const int lh = TarvilLook::getLineHeight();

    getDropBeforeZone().bounds = { 0, 0, w, h / 2 };
    // The lower zone takes the odd pixel: a height of 21 splits into 10 and 11, leaving no gap.
    getDropAfterZone().bounds = { 0, h / 2, w, h - h / 2 };
    iconButton->setBounds (0, 0, lh, lh);
    upButton->setBounds (w - 2 * lh, 0, lh, lh / 2);
    downButton->setBounds (w - 2 * lh, lh / 2, lh, lh - lh / 2);
    getDeleteButton().setBounds (w - lh, 0, lh, lh);
    getMuteButton().setBounds (w - 3 * lh, 0, lh, lh);
    // The name fills what the buttons leave. With w = 200 and lh = 20, the icon ends at 20, the
    // name runs to 140, mute to 160, the arrows to 180 and delete to 200. On a very narrow tile
    // the width stops at 0.
    getNameLabel().setBounds (lh, 0, juce::jmax (0, w - 4 * lh), lh);
    // Passes the list's own height back unchanged, so the layout cannot set off another height
    // update.
    modulationList->setBounds (lh, lh, juce::jmax (0, w - 3 * lh), modulationList->getHeight());
}

void MultiFXChainElemtGUI::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour (accentColour().withAlpha (0.5f));
    g.fillRect (area);

    if (getListItem() != nullptr)
        AudioItemComp::paint (g);

    g.setColour (accentColour());
    // Half a pixel inwards keeps the one-pixel line within the tile; on the edge itself, half of
    // it would be clipped.
    g.drawRoundedRectangle (area.reduced (0.5f), 5.0f, 1.0f);
}

void MultiFXChainElemtGUI::paintOverChildren (juce::Graphics& g)
{
    AudioItemComp::paintOverChildren (g);

    // Drawn after the children so that it covers the buttons too. It is paint only and blocks no
    // clicks; refresh() disables the icon button separately.
    if (isVeiled())
    {
        auto* look = TarvilLook::getInstance();
        g.setColour (look != nullptr ? look->disabledVeilColour : juce::Colours::black.withAlpha (0.5f));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);
    }
}

//==============================================================================
void MultiFXChainElemtGUI::buttonClicked (juce::Button* button)
{
    if (button == downButton.get())
        moveBy (1);
    else if (button == upButton.get())
        moveBy (-1);
    else if (button == iconButton.get())
        bringEditorForward();
}

void MultiFXChainElemtGUI::moveBy (int step)
{
    auto* e = element.get();
    auto* chain = e != nullptr ? e->getOwner() : nullptr;

    if (chain == nullptr)
        return;

    const int c = chain->getNumItems();
    const int i = chain->indexOf (e);

    // an element on its way out of its chain has no place to move from
    if (c <= 1 || i < 0)
        return;

    // Wraps around at both ends. With four elements, moving the last one down gives (3 + 1 + 4) %
    // 4 = 0 and moving the first one up gives (0 - 1 + 4) % 4 = 3. Adding c matters because %
    // keeps a negative sign in C++.
    const int target = (i + step + c) % c;
    const juce::ScopedLock sl (getComponentLock (this));
    auto* history = VEXOHistory::findFor (this);

    if (history != nullptr)
        history->beginNewTransaction ("move fx");

    e->moveToList (chain, target, history);
}

//==============================================================================
void MultiFXChainElemtGUI::fillItemMenu (juce::PopupMenu& menu, int firstId)
{
    // The base class's entries are shifted by firstRowEntry to leave room for the two added here;
    // handleItemMenuResult() takes the shift off again.
    AudioItemComp::fillItemMenu (menu, firstId + firstRowEntry);

    auto* e = element.get();

    if (e == nullptr)
        return;

    if (e->getOwnerList() != nullptr)
        menu.addItem (firstId + groupEntry, "group selection into subChain", true, false, menuIcon ("subChain"));

    if (dynamic_cast<MultiFXSubChain*> (e) != nullptr)
        menu.addItem (firstId + ungroupEntry, "un-group subChain", true, false, menuIcon ("clear2"));
}

void MultiFXChainElemtGUI::handleItemMenuResult (int id)
{
    // Expects an id with firstId already subtracted. The group and ungroup ids must not exceed
    // firstRowEntry, or they would be passed to the base class. A base entry 3 arrives as
    // firstRowEntry + 3 and is handed on as 3.
    if (id > firstRowEntry)
        AudioItemComp::handleItemMenuResult (id - firstRowEntry);
    else if (id == groupEntry)
        groupSelection();
    else if (id == ungroupEntry)
        ungroup();
}

void MultiFXChainElemtGUI::groupSelection()
{
    auto* e = element.get();
    auto* chain = e != nullptr ? e->getOwner() : nullptr;

    if (chain == nullptr)
        return;

    juce::Array<MultiFXChainElement*> selected;
    int keptOut = 0;

    // the inner chain has no restriction of its own: what the chain keeps silent stays in it
    for (auto* selectedItem : chain->getSelection().getItemArray())
    {
        // The selection can hold other kinds of items or elements of other lists; only direct
        // members of this chain are grouped.
        if (auto* chosen = dynamic_cast<MultiFXChainElement*> (selectedItem); chosen != nullptr && chain->indexOf (chosen) >= 0)
        {
            if (chain->isRestricted() && ! allowedInRestrictedChain (*chosen))
                ++keptOut;
            else
                selected.add (chosen);
        }
    }

    // Stops when everything chosen was kept out. An empty selection goes on and creates an empty
    // sub-chain.
    if (selected.isEmpty() && keptOut > 0)
        return;

    // The selection need not follow the chain's order, and the elements are moved in the order of
    // this array. Sorting has to happen before the first move, since moves change the positions.
    std::sort (selected.begin(), selected.end(),
               [chain] (MultiFXChainElement* a, MultiFXChainElement* b) { return chain->indexOf (a) < chain->indexOf (b); });

    const juce::ScopedLock sl (getComponentLock (this));
    auto* history = VEXOHistory::findFor (this);

    if (history != nullptr)
        history->beginNewTransaction ("group selection into subChain");

    auto* sub = MultiFXChainElemtentManager::getInstance()->createSubChain();

    if (sub == nullptr)
        return;

    // Takes the place of this tile's element. It goes in before the elements are moved, so a
    // refusal leaves the selection where it was.
    if (! sub->moveToList (chain, chain->indexOf (e), history))
    {
        // a refused move leaves it in no list, and a history holds nothing of it either
        if (sub->getOwnerList() == nullptr)
            delete sub;

        return;
    }

    for (auto* chosen : selected)
        chosen->moveToList (&sub->getChain(), -1, history);
}

void MultiFXChainElemtGUI::ungroup()
{
    auto* sub = dynamic_cast<MultiFXSubChain*> (element.get());
    auto* chain = sub != nullptr ? sub->getOwner() : nullptr;
    const juce::ScopedLock sl (getComponentLock (this));
    auto* history = VEXOHistory::findFor (this);

    // the emptied sub-chain goes to the history's trash: without one it could only be deleted,
    // under this tile and everything that still refers to it
    if (chain == nullptr || history == nullptr)
        return;

    history->beginNewTransaction ("un-group subChain");

    auto& inner = sub->getChain();
    const int a = chain->indexOf (sub);

    // Runs backwards because each move shortens the inner list, and because inserting at the same
    // index pushes the earlier arrivals down. With A, B, C and a = 2, C goes to 2, then B, then A,
    // which leaves A, B, C at 2, 3, 4 and the sub-chain behind them.
    for (int i = inner.getNumItems(); --i >= 0;)
        if (auto* innerItem = inner.getItem (i))
            innerItem->moveToList (chain, a, history);

    // this may delete the tile (its list rebuilds): nothing may follow
    sub->moveToTrash (history);
}

//==============================================================================
MultiFXChainElement* MultiFXChainElemtGUI::findDraggedElement (DrovankTreeItemDragAndDropComponent& state) const
{
    // Of several dragged objects, the first chain element counts and the others are ignored.
    for (auto* object : state.getDraggedObjects())
        if (auto* dragged = dynamic_cast<MultiFXChainElement*> (object))
            return dragged;

    return nullptr;
}

bool MultiFXChainElemtGUI::acceptsElementDrop (DrovankTreeItemDragAndDropComponent& state) const
{
    auto* e = element.get();
    auto* dragged = findDraggedElement (state);
    auto* chain = e != nullptr ? e->getOwner() : nullptr;

    if (dragged == nullptr || dragged == e || chain == nullptr || ! chain->isInterestedInDrop (&state))
        return false;

    // an element of another instance would move under that instance's history and lock
    auto* own = VEXOHistory::findFor (const_cast<MultiFXChainElemtGUI*> (this));
    auto* source = state.getHistory();
    // A drag that brings no history is accepted as well.
    return source == nullptr || source == own;
}

int MultiFXChainElemtGUI::getDropIndex (MultiFXChainElement& dragged, int y) const
{
    auto* e = element.get();
    auto* chain = e != nullptr ? e->getOwner() : nullptr;

    if (chain == nullptr || &dragged == e)
        return -1;

    const bool sameChain = dragged.getOwnerList() == chain;
    // An index in the dragged element's own list, so it is used below only when that list is this
    // chain.
    const int g = dragged.getIndex();
    const int m = chain->indexOf (e);
    const int count = chain->getNumItems();
    const bool lower = y >= getHeight() / 2;
    int target = m + (lower ? 1 : 0);

    // Taking the element out first moves the later ones up by one. Dragging index 0 onto the upper
    // half of the tile at 2 gives target 1, directly before that tile's element.
    if (sameChain && g < m)
        --target;

    // an element coming from elsewhere may also go after the last one
    target = juce::jlimit (0, sameChain ? count - 1 : count, target);

    // The element would land where it already is, as when index 1 is dropped on the lower half of
    // tile 0.
    if (sameChain && target == g)
        return -1;

    return target;
}

bool MultiFXChainElemtGUI::isInterestedInState (DrovankTreeItemDragAndDropComponent& state)
{
    // the row's own handling would hand the element to its chain, which appends it
    if (findDraggedElement (state) == element.get())
        return false;

    // Asked before the test below, so the base class is consulted even when the element drop is
    // accepted.
    const bool base = AudioItemComp::isInterestedInState (state);
    return acceptsElementDrop (state) || base;
}

void MultiFXChainElemtGUI::objectsDropped (int x, int y, DrovankTreeItemDragAndDropComponent& state)
{
    if (acceptsElementDrop (state))
    {
        // acceptsElementDrop() has established that the dragged element, this element and its
        // chain exist, so they are used without further tests.
        auto* dragged = findDraggedElement (state);
        const int target = getDropIndex (*dragged, y);

        // Leaves before a transaction is opened, so a drop that changes nothing adds no undo step.
        if (target < 0)
            return;

        const juce::ScopedLock sl (getComponentLock (this));
        auto* history = VEXOHistory::findFor (this);

        if (history != nullptr)
            history->beginNewTransaction ("move item");

        dragged->moveToList (element->getOwner(), target, history);
        return;
    }

    // Other objects go to the base class. The tile's own element is kept out again here, as in
    // isInterestedInState(), or its chain would append it.
    if (findDraggedElement (state) != element.get() && AudioItemComp::isInterestedInState (state))
        AudioItemComp::objectsDropped (x, y, state);
}
} // namespace pallvenor
