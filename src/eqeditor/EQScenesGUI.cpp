/*
 * Builds the EQ screen as a stack of rows and keeps them in step with one EQScenes element. Two
 * holders throw away and recreate their content whenever the reference list or a selection
 * changes, the references pane sets a bar of controls over its list of strips, and the screen lays
 * itself out again on element changes and handles the purge menu and the Alt key. The element is
 * held by weak reference, so callbacks and destructors test it before use. Clearing and purging
 * open a named history transaction first and remove nothing when no history is found.
 */
#include "eqeditor/EQScenesGUI.h"

#include "eq/EQScene.h"
#include "eq/EQScenes.h"
#include "eq/EQScenesChildren.h"
#include "eqeditor/EQMasterGUI.h"
#include "eqeditor/ReferenceGUI.h"
#include "eqeditor/ScreenParts.h"
#include "frame/Product.h"
#include "modeditor/ModulationPane.h"
#include "object/ListReaders.h"
#include "object/LockSource.h"
#include "object/VEXOHistory.h"
#include "services/MenuSeam.h"
#include "ui/IconButton.h"
#include "ui/TarvilLook.h"
#include "ui/ToolbarSlider.h"

namespace pallvenor
{
//==============================================================================
BandListHolder::BandListHolder (EQScenes& e) : element (&e)
{
    // One callback serves three broadcasters: the list, its selection and its curve selection.
    // Nothing is built here, because a virtual createChild() called from this constructor would
    // not reach EditorHolder's override; EQScenesGUI calls changeListenerCallback() once after
    // construction instead.
    auto& list = e.getReferences();
    list.addChangeListener (this);
    list.getSelection().addChangeListener (this);
    list.getCurveSelection().addChangeListener (this);
}

BandListHolder::~BandListHolder()
{
    // The element may be gone before the row; then there is no list left to detach from.
    if (auto* e = element.get())
    {
        auto& list = e->getReferences();
        list.removeChangeListener (this);
        list.getSelection().removeChangeListener (this);
        list.getCurveSelection().removeChangeListener (this);
    }

    child.reset();
}

juce::Component* BandListHolder::createChild (EQScenes& e)
{
    return screenparts::createBandRows (e.getReferences().getBandReader());
}

void BandListHolder::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* e = element.get();

    if (e == nullptr)
    {
        child.reset();
        return;
    }

    // The old child is deleted before its successor is created, so the two never exist side by
    // side. A null result leaves the row empty.
    child.reset();
    child.reset (createChild (*e));

    if (child != nullptr)
    {
        addAndMakeVisible (*child);
        child->setBounds (getLocalBounds());
    }
}

void BandListHolder::resized()
{
    if (child != nullptr)
        child->setBounds (getLocalBounds());
}

EditorHolder::EditorHolder (EQScenes& e) : BandListHolder (e)
{
}

EditorHolder::~EditorHolder() = default;

juce::Component* EditorHolder::createChild (EQScenes& e)
{
    return screenparts::createSelectedItemEditor (e.getReferences().getBandReader());
}

//==============================================================================
ReferencesPane::ReferencesPane (EQScenes& e) : element (&e)
{
    setComponentID ("ReferencesPane");
    auto& refs = e.getReferences();

    clearButton = std::make_unique<IconButton> ("clear");
    clearButton->setComponentID ("ReferencesClearButton");
    clearButton->addListener (this);
    group = std::make_unique<ToolbarSlider> (&e.getReferenceGroupOption(), juce::String());
    group->setComponentID ("ReferenceGroup");
    // Runs before the rows are created, so that they are built from the reconciled list.
    refs.reconcile();
    this->list.reset (screenparts::createReferenceRows (refs));
    mixPresets.reset (screenparts::createPresetBar (refs.getMixPresets()));
    searchBox.reset (screenparts::createSearchBox (refs));

    if (searchBox != nullptr)
        searchBox->setComponentID ("ReferencesFilterBox");

    filter.reset (screenparts::createReferenceFilter());
    if (filter != nullptr)
        screenparts::connectSearch (searchBox.get(), this->list.get(), *filter);

    for (auto* c : { (juce::Component*) clearButton.get(), (juce::Component*) group.get(), this->list.get(),
                     mixPresets.get(), searchBox.get() })
        if (c != nullptr)
            addAndMakeVisible (c);
}

ReferencesPane::~ReferencesPane()
{
    // The search is disconnected in the destructor's body, while the box, the list and the filter
    // still exist.
    if (filter != nullptr)
        screenparts::disconnectSearch (searchBox.get(), list.get(), *filter);

    clearButton->removeListener (this);
}

void ReferencesPane::resized()
{
    // With a line height of 20 and a width of 400, b is 24: the clear button takes x 0 to 24, the
    // search box 24 to 124, the group 124 to 148 and the presets the remaining 252 pixels. The
    // search width stays reserved even when there is no box.
    const int b = (int) (TarvilLook::getLineHeight() * 1.2);
    const int w = getWidth(), h = getHeight();
    clearButton->setBounds (0, 0, b, b);
    const int searchWidth = w / 4;

    if (searchBox != nullptr)
        searchBox->setBounds (b, 0, searchWidth, b);

    group->setBounds (b + searchWidth, 0, b, b);
    const int presetsX = group->getRight();

    if (mixPresets != nullptr)
        mixPresets->setBounds (presetsX, 0, juce::jmax (0, w - presetsX), b);

    if (list != nullptr)
        list->setBounds (0, b, w, juce::jmax (0, h - b));
}

void ReferencesPane::buttonClicked (juce::Button* b)
{
    if (b == clearButton.get())
        clearMix();
}

void ReferencesPane::clearMix()
{
    auto* e = element.get();
    auto* history = VEXOHistory::findFor (this);

    // without a history nothing could be brought back: nothing is cleared
    if (e == nullptr || history == nullptr)
        return;

    history->beginNewTransaction ("clear mix");
    const auto all = e->getReferences().getTypedItems();
    // the processing lock first, then each instance's own, in the order the audio threads take them
    const juce::ScopedLock sl (getComponentLock (this));

    // A reference that resolves to no EQScenes fails the cast and is skipped. Each instance's lock
    // is released before the next one is taken, while the outer lock spans the whole loop.
    for (int i = all.size(); --i >= 0;)
        if (auto* other = dynamic_cast<EQScenes*> (all.getUnchecked (i)->findReferencedScenes()))
        {
            const juce::ScopedLock otherLock (other->getLock());
            other->getScene().deleteAllItems (history);
        }
}

//==============================================================================
EQScenesGUI::EQScenesGUI (EQScenes& e) : SimpleStrecher (true), element (&e)
{
    setComponentID ("EQMainLayout");
    const int a = TarvilLook::getLineHeight();
    auto& list = e.getReferences();

    auto* editorRow = new EditorHolder (e);
    // The row IDs match the strings given to the toolbar's pane buttons, so renaming one needs the
    // same change in EQToolbar.
    editorRow->setComponentID ("SelectedBand");
    auto* bandRow = new BandListHolder (e);
    bandRow->setComponentID ("BandList");
    auto* masterRow = new EQMasterGUI (e);
    auto* strip = new ReferenceGUI (*list.getOrCreateReference (&e));
    // The strip's own area lets clicks through, while its child controls still receive them.
    strip->setInterceptsMouseClicks (false, true);
    strip->setComponentID ("EQMasterUI");
    auto* referencesRow = new ReferencesPane (e);
    referencesRow->setComponentID ("ReferencesList");

    ownStrip = strip;
    selectedBand = editorRow;
    bandList = bandRow;
    master = masterRow;
    references = referencesRow;

    // Fixed heights follow the line height a: at 20 the strip gets 40 and the band list 140, and
    // three references give 3 * 40 + 20 = 140 for their row. The number of references is read
    // once, here.
    addRow (strip, 2 * a, 2 * a, 2 * a, false);
    addRow (editorRow, 2 * a, 2 * a, 2 * a, false);
    addRow (masterRow, -0.1, -1.0, -0.9, true);
    addRow (referencesRow, -0.1, -1.0, list.getNumItems() * 2 * a + a, false);
    addRow (bandRow, 7 * a, 7 * a, 7 * a, false);
    referencesRow->setVisible (false);
    bandRow->setVisible (false);

    // the product's modulation sources and connections, shown while it has any or the user asks
    if (auto* product = dynamic_cast<ModulatableMultiFxProduct*> (MultiFxProduct::findProductOf (e)))
    {
        auto* pane = new ModulationPane (product->getModulationSources());
        modulation = pane;
        // tall enough for a source's editor beside the rows; the user may shrink or grow it
        addRow (pane, 4 * a, 12 * a, 9 * a, false);
        pane->setRequested (false); // shown by the row's placing, not by the user
    }

    // Only events on the pane itself are forwarded, not those of its children; a right click there
    // opens the purge menu in mouseUp().
    referencesRow->addMouseListener (this, false);
    e.addChangeListener (this);
    addChildComponent (border);
    border.setVisible (false);

    // The holders start empty, so their first content is requested by hand. The callbacks ignore
    // their source, which makes null acceptable.
    editorRow->changeListenerCallback (nullptr);
    bandRow->changeListenerCallback (nullptr);
    changeListenerCallback (nullptr);
    // Registers the screen as its own KeyListener, so that JUCE calls the two-argument
    // keyStateChanged().
    addKeyListener (this);
}

EQScenesGUI::~EQScenesGUI()
{
    removeKeyListener (this);

    if (auto* r = references.getComponent())
        r->removeMouseListener (this);

    if (auto* e = element.get())
        e->removeChangeListener (this);

    // The border is a member, not a heap object, so it leaves the child list before
    // SimpleStrecher's destructor runs.
    removeChildComponent (&border);
}

void EQScenesGUI::resized()
{
    SimpleStrecher::resized();
    border.setBounds (getLocalBounds());
}

void EQScenesGUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    SimpleStrecher::resized();
    border.setBounds (getLocalBounds());
}

void EQScenesGUI::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu())
        return;

    juce::PopupMenu menu;
    menu.addItem (purgeItem, "purge stored references");
    // The choice may arrive after the screen is deleted, so the callback goes through a
    // SafePointer. Dismissing the menu gives 0, which matches no item.
    juce::Component::SafePointer<EQScenesGUI> self (this);
    MenuSeam::show (menu, juce::PopupMenu::Options().withTargetComponent (this),
                    [self] (int result)
                    {
                        if (self != nullptr && result == purgeItem)
                            self->purgeReferences();
                    });
}

void EQScenesGUI::purgeReferences()
{
    auto* e = element.get();

    if (e == nullptr)
        return;

    auto* history = VEXOHistory::findFor (this);

    // Opened before the purge, so that its edits form an undo step of their own.
    if (history != nullptr)
        history->beginNewTransaction ("purge items");

    // without a history the references are only refreshed: nothing is thrown away for good
    if (history == nullptr)
    {
        for (auto* r : e->getReferences().getTypedItems())
            r->update();
        return;
    }

    e->getReferences().purgeUnresolved (history);
}

// Both keyStateChanged() and modifierKeysChanged() end here, and one Alt press may arrive through
// each. The first report flips altHeld and acts; the second finds the state equal and returns.
void EQScenesGUI::altStateChanged (bool altDown)
{
    if (altDown == altHeld)
        return;

    // Recorded before the element is tested, so the held state stays right even without an
    // element.
    altHeld = altDown;
    auto* e = element.get();

    if (e == nullptr)
        return;

    // Alt held listens to the monitor band; letting go mutes it again
    e->setEqScreenFlag (altDown);

    if (altDown)
        e->getScene().enableOutputBand();
    else
        e->getScene().disableOutputBand();
}

// The flag does not tell which key moved, so the current modifiers are read instead. Returning
// false leaves the key event to other handlers.
bool EQScenesGUI::keyStateChanged (bool, juce::Component*)
{
    altStateChanged (juce::ModifierKeys::currentModifiers.isAltDown());
    return false;
}

void EQScenesGUI::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    // on Linux a lone Alt reaches components only as a modifier change, never as a key state
    altStateChanged (modifiers.isAltDown());
    SimpleStrecher::modifierKeysChanged (modifiers);
}
} // namespace pallvenor
