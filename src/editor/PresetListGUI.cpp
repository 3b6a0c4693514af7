/*
 * Joins a preset list to its controls: a bar for loading, stepping, browsing, saving and taking
 * snapshots, and within it a strip with one numbered button per snapshot. Both listen to the list
 * and refresh from its change messages, so an action calls the list and leaves the redrawing to
 * that message. Loads are given the undo history found from the bar's place in the window; without
 * one, a chosen file is loaded directly. File dialogs and menus answer later, so their callbacks
 * hold a SafePointer and fetch the list again.
 */
#include "editor/PresetListGUI.h"

#include "object/Preset.h"
#include "object/PresetList.h"
#include "object/Translate.h"
#include "object/TypeKeys.h"
#include "object/VEXOHistory.h"
#include "services/DialogSeam.h"
#include "services/MenuSeam.h"
#include "ui/AudioDragAndDropContainer.h"
#include "ui/IconButton.h"
#include "ui/SVGIcon.h"
#include "ui/TarvilLook.h"

namespace pallvenor
{
namespace
{
// Snapshot entries use their index plus one as id, so this value stays apart from them while there
// are fewer than 10000 snapshots.
constexpr int clearItemId = 10000;

juce::String tooltipFor (const juce::String& key)
{
    if (auto* table = Translate::getInstance())
        return table->translate ("PresetList", key);

    return {};
}

std::unique_ptr<juce::Drawable> menuIcon (const juce::String& name)
{
    auto* icons = SVGIcon::getInstance();
    auto* look = TarvilLook::getInstance();

    // Without the icon set the entry simply has no icon, while a missing look only changes the
    // colour to white.
    if (icons == nullptr)
        return nullptr;

    return icons->createIconDrawable (name, TarvilLook::getLineHeight(), look != nullptr ? look->textColour : juce::Colours::white);
}
} // namespace

//==============================================================================
SnapshotListGUI::SnapshotListGUI (PresetListBase& l) : ContentSizedComponent (1), list (&l)
{
    l.addChangeListener (this);
    rebuild();
}

SnapshotListGUI::~SnapshotListGUI()
{
    // The list may be gone before the strip, and then there is nothing to unregister from.
    if (auto* l = list.get())
        l->removeChangeListener (this);
}

void SnapshotListGUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    rebuild();
}

juce::Array<juce::TextButton*> SnapshotListGUI::getButtons() const
{
    juce::Array<juce::TextButton*> buttons;

    for (auto* row : rows)
        buttons.add (dynamic_cast<juce::TextButton*> (row));

    return buttons;
}

void SnapshotListGUI::rebuild()
{
    // the list's change messages are asynchronous, so no button is ever deleted inside its own click
    rows.clear();

    if (auto* l = list.get())
    {
        const int h = getHeight();

        // Labels count from 1 and snapshots from 0, so button "3" stands for snapshot 2. A null
        // snapshot still gets a button, without a tooltip, because mouseUp takes the child's index
        // for the snapshot's index.
        for (int i = 1; i <= l->getNumSnapshots(); ++i)
        {
            auto* button = new juce::TextButton (juce::String (i));
            auto* snapshot = l->getSnapshot (i - 1);
            button->setTooltip (snapshot != nullptr ? snapshot->getStringAttribute ("time") : juce::String());
            button->setComponentID ("SnapShotLoadButton");
            button->setBounds (0, 0, h, h);
            // The strip listens to the mouse and not to clicks, because mouseUp needs the modifier
            // keys and the release position.
            button->addMouseListener (this, true);
            addChild (button);
        }
    }

    updateSize();
}

void SnapshotListGUI::mouseUp (const juce::MouseEvent& e)
{
    auto* l = list.get();
    const int index = indexOfChild (e.eventComponent);

    // Letting go outside the button cancels the click. The index is checked against the list as it
    // is now, since the buttons are rebuilt only when the change message arrives: with three
    // buttons and two snapshots left, index 2 is refused.
    if (l == nullptr || index < 0 || ! e.eventComponent->getLocalBounds().contains (e.getPosition())
        || ! juce::isPositiveAndBelow (index, l->getNumSnapshots()))
        return;

    // Alt and click deletes the snapshot instead of loading it.
    if (e.mods.isAltDown())
    {
        l->removeSnapshot (index);
        return;
    }

    l->notifyPresetChosen (index, VEXOHistory::findFor (this));
}

//==============================================================================
PresetListGUI::PresetListGUI (PresetListBase& l, PresetListListener* presetListener)
    : DrovankDragAndDropTarget (static_cast<juce::Component&> (*this)),
      listener (presetListener),
      snapshotButton (std::make_unique<IconButton> ("snapshot")),
      loadButton (std::make_unique<IconButton> ("load")),
      saveButton (std::make_unique<IconButton> ("save")),
      nextButton (std::make_unique<IconButton> ("right")),
      previousButton (std::make_unique<IconButton> ("left")),
      nameButton (l.getCurrentPresetName()),
      list (&l)
{
    if (listener != nullptr)
        l.addListener (listener);

    setComponentID ("PresetListGUI");
    l.addChangeListener (this);

    snapshotStrip = std::make_unique<SnapshotListGUI> (l);
    addAndMakeVisible (*snapshotStrip);
    // The strip changes its width as snapshots come and go, and componentMovedOrResized then lays
    // out the bar again.
    snapshotStrip->addComponentListener (this);

    const struct
    {
        juce::Button* button;
        const char* id;
        const char* tip;
    } buttons[] = { { nextButton.get(), "PresetNext", "next" },
                    { previousButton.get(), "PresetPrev", "prev" },
                    { loadButton.get(), "PresetLoad", "load" },
                    { saveButton.get(), "PresetSave", "save" },
                    { &nameButton, "PresetBrowser", "choose" } };

    // The snapshot button is not in this table: it acts on mouse events, where the left and right
    // buttons and alt mean different things, and so gets no click listener.
    for (const auto& b : buttons)
    {
        b.button->setComponentID (b.id);
        b.button->setTooltip (tooltipFor (b.tip));
        addAndMakeVisible (*b.button);
        b.button->addListener (this);
    }

    // Lets a drag that starts on the name reach mouseDrag, besides the click that opens the preset
    // menu.
    nameButton.addMouseListener (this, true);
    snapshotButton->addMouseListener (this, true);

    snapshotButton->setComponentID ("SnapShotButton");
    snapshotButton->setTooltip (tooltipFor ("snapshot"));
    addAndMakeVisible (*snapshotButton);

    // Sets the first name, states and visibility. It has to come last, as it ends in resized,
    // which uses the strip and the buttons made above.
    changeListenerCallback (nullptr);
}

PresetListGUI::~PresetListGUI()
{
    if (auto* h = history.get())
        h->removeChangeListener (this);

    if (auto* l = list.get())
    {
        l->removeChangeListener (this);

        if (listener != nullptr)
            l->removeListener (listener);
    }

    // Cleared before the children go, so a callback during the teardown finds no list and returns.
    history = nullptr;
    list = nullptr;
    // Must come before the buttons are deleted: a size change of the strip would call resized,
    // which uses them.
    snapshotStrip->removeComponentListener (this);
    snapshotButton.reset();
    loadButton.reset();
    saveButton.reset();
    nextButton.reset();
    previousButton.reset();
    snapshotStrip.reset();
}

VEXOHistory* PresetListGUI::findHistory()
{
    return VEXOHistory::findFor (this);
}

void PresetListGUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* l = list.get();

    if (l == nullptr)
        return;

    nextButton->setActive (l->hasNextPreset());
    previousButton->setActive (l->hasPreviousPreset());

    nameButton.setButtonText (l->getCurrentPresetName());
    // A name whose file does not exist is shown at half strength.
    nameButton.setAlpha (l->currentFileExists() ? 1.0f : 0.5f);

    // Without a source there is nothing to save or to take a snapshot of, so both buttons
    // disappear.
    const bool hasSource = l->getPresetSource() != nullptr;
    saveButton->setVisible (hasSource);
    snapshotButton->setVisible (hasSource);

    // Showing or hiding a child does not lay out its parent, and the places depend on whether the
    // save button is visible.
    resized();
}

void PresetListGUI::parentHierarchyChanged()
{
    // Looked for on each hierarchy change until one is found, then kept, so the bar registers with
    // it just once.
    if (history != nullptr)
        return;

    if (auto* h = findHistory())
    {
        history = h;
        // Its messages arrive in the same callback as the list's, which ignores the sender and
        // reads everything again.
        h->addChangeListener (this);
    }
}

void PresetListGUI::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // Moves are ignored because resized itself moves the strip and would otherwise call itself
    // back.
    if (&component == snapshotStrip.get() && wasResized)
        resized();
}

void PresetListGUI::resized()
{
    const int w = getWidth(), h = getHeight();

    // setSize comes back here through componentMovedOrResized. By then the height equals h, so the
    // nested call skips this block and the recursion ends.
    if (snapshotStrip->getHeight() != h)
    {
        snapshotStrip->setSize (snapshotStrip->getWidth(), h);
        snapshotStrip->updateSize();
    }

    const bool saving = saveButton->isVisible();
    // The strip gets room only in a bar wider than 220 pixels, and only together with the save
    // button.
    const int c = w > 220 && saving ? snapshotStrip->getWidth() : 0;
    // The squares of fixed size: load, previous and next, plus save and snapshot when saving is
    // possible.
    const int k = saving ? 5 : 3;

    loadButton->setBounds (0, 0, h, h);
    previousButton->setBounds (h, 0, h, h);
    // many snapshots must not push the name to a negative width and the buttons out of the bar
    const int strip = juce::jmin (c, juce::jmax (0, w - k * h));
    // The name takes what the squares and the strip leave. With w = 420, h = 24 and a strip of 72
    // it gets 420 - 120 - 72 = 228 pixels from x = 48; next follows at 276, save at 300, the strip
    // at 324 and the snapshot button at 396, ending exactly at 420.
    nameButton.setBounds (2 * h, 0, juce::jmax (0, w - k * h - strip), h);
    nextButton->setBounds (nameButton.getRight(), 0, h, h);

    if (saving)
    {
        saveButton->setBounds (nextButton->getRight(), 0, h, h);
        snapshotStrip->setTopLeftPosition (saveButton->getRight(), 0);
        snapshotStrip->setVisible (strip > 0);
        snapshotButton->setBounds (saveButton->getRight() + strip, 0, h, h);
    }
    else
    {
        snapshotStrip->setVisible (false);
    }
}

void PresetListGUI::paint (juce::Graphics& g)
{
    TarvilLook::fillRoundedBox (g, 0.0f, 0.0f, (float) getWidth(), (float) getHeight(),
                                TarvilLook::getBaseColour(), 5.0f);
}

void PresetListGUI::paintOverChildren (juce::Graphics& g)
{
    // Drawn after the children, since the buttons cover most of the bar and would hide the zones.
    paintDropZones (g);
}

void PresetListGUI::buttonClicked (juce::Button* button)
{
    auto* l = list.get();

    if (l == nullptr)
        return;

    if (button == loadButton.get())
    {
        DialogSeam::FileRequest request;
        request.title = "open preset";
        request.initialLocation = l->getPresetFolder();

        DialogSeam::chooseFile (request, [self = juce::Component::SafePointer<PresetListGUI> (this)] (const juce::File& chosen)
        {
            auto* bar = self.getComponent();
            auto* presets = bar != nullptr ? bar->list.get() : nullptr;

            // An empty file means that nothing was chosen. The list is fetched again through the
            // bar, as either may have gone while the dialog was open.
            if (presets == nullptr || chosen == juce::File())
                return;

            // a file that is no preset of this list is refused and reported, and nothing is recorded
            if (auto* h = bar->findHistory())
            {
                h->beginNewTransaction ("change preset");
                h->perform (new PresetListBase::UndoablePresetChange (*presets, chosen.getFullPathName()));
            }
            else
            {
                // The same action run once on its own: the preset loads in the same way but cannot
                // be undone.
                PresetListBase::UndoablePresetChange (*presets, chosen.getFullPathName()).perform();
            }
        });
    }
    else if (button == saveButton.get())
    {
        l->savePresetAs();
    }
    else if (button == previousButton.get() || button == nextButton.get())
    {
        auto* h = findHistory();

        // Begun before the step, so that undo takes back this change apart from earlier ones.
        if (h != nullptr)
            h->beginNewTransaction ("change preset");

        if (button == previousButton.get())
            l->loadPreviousPreset (h);
        else
            l->loadNextPreset (h);
    }
    else if (button == &nameButton)
    {
        l->showPresetMenu (findHistory());
    }
}

juce::PopupMenu PresetListGUI::createSnapshotMenu (bool deleteMode)
{
    juce::PopupMenu menu;
    auto* l = list.get();

    if (l == nullptr)
        return menu;

    auto* current = l->getCurrentPreset();

    // Counts down, so the latest index stands at the top: three snapshots are listed as 3, 2, 1.
    // Ids start at 1 because 0 is the answer of a menu closed without a choice.
    for (int i = l->getNumSnapshots(); --i >= 0;)
    {
        auto* snapshot = l->getSnapshot (i);
        // Each snapshot is compared with the current preset by itself, so more than one entry can
        // carry a tick.
        const bool ticked = current != nullptr && snapshot != nullptr && snapshot->isSameAs (*current);
        menu.addItem (i + 1, juce::String (i + 1) + ". " + (snapshot != nullptr ? snapshot->getStringAttribute ("time") : juce::String()),
                      true, ticked, menuIcon (deleteMode ? "delete" : "snapshot"));
    }

    menu.addSeparator();
    menu.addItem (clearItemId, "clear");
    return menu;
}

void PresetListGUI::applySnapshotMenuResult (int id, bool deleteMode)
{
    auto* l = list.get();

    if (l == nullptr || id == 0)
        return;

    // Clearing works the same in both modes and must be handled before the id is read as a
    // snapshot number.
    if (id == clearItemId)
    {
        l->clearSnapshots();
        return;
    }

    // the snapshots may have changed while the menu was open
    if (! juce::isPositiveAndBelow (id - 1, l->getNumSnapshots()))
        return;

    // The id goes back to an index by subtracting one: entry 3 removes or loads snapshot 2.
    if (deleteMode)
        l->removeSnapshot (id - 1);
    else
        l->notifyPresetChosen (id - 1, findHistory());
}

void PresetListGUI::mouseUp (const juce::MouseEvent& e)
{
    // Releases on the name or the bar arrive here too and do nothing but reset the flag. A release
    // that ends a drag must not count as a click, or each drag from the snapshot button would also
    // take a snapshot.
    if (e.eventComponent != snapshotButton.get() || dragStarted)
    {
        dragStarted = false;
        return;
    }

    auto* l = list.get();

    if (l == nullptr)
        return;

    // In a mouse-up event the modifiers still include the button being released, so left and right
    // can be told apart.
    if (! e.mods.isRightButtonDown())
    {
        l->takeSnapshot();
        return;
    }

    // Read once and captured, so the icons in the menu and the action that follows agree even if
    // alt is let go in between.
    const bool deleteMode = e.mods.isAltDown();
    const auto options = juce::PopupMenu::Options().withTargetScreenArea (
        juce::Rectangle<int> (1, 1).withPosition (e.getScreenPosition()));

    MenuSeam::show (createSnapshotMenu (deleteMode), options,
                    [self = juce::Component::SafePointer<PresetListGUI> (this), deleteMode] (int chosen)
    {
        if (auto* bar = self.getComponent())
            bar->applySnapshotMenuResult (chosen, deleteMode);
    });
}

void PresetListGUI::mouseDrag (const juce::MouseEvent& e)
{
    auto* l = list.get();

    // One pixel of movement is enough to start, and dragStarted keeps the later events of the same
    // gesture from starting another drag.
    if (l == nullptr || dragStarted || juce::roundToInt (e.getDistanceFromDragStart()) < 1)
        return;

    // A drag that begins on one of the other controls is left alone.
    if (e.eventComponent != this && e.eventComponent != &nameButton && e.eventComponent != snapshotButton.get())
        return;

    juce::Array<DraggableObject*> dragged;
    dragged.add (l);
    // If the drag could not start, the flag stays false and the release still counts as a click.
    dragStarted = AudioDragAndDropContainer::startDraggingObjects (this, dragged, e.mods);
}

bool PresetListGUI::isInterestedInState (DrovankTreeItemDragAndDropComponent& state)
{
    auto* l = list.get();

    if (l == nullptr)
        return false;

    // A tag belongs here when its category equals the list's name, the same test that
    // objectsDropped makes.
    for (auto* tag : AudioDragAndDropContainer::getDraggedItemsOfType (l))
        if (tag != nullptr && tag->getTagCategory() == l->getName())
            return true;

    // files from the desktop are offered as presets; the list refuses those that are not its own
    return ! state.getDraggedFiles().isEmpty();
}

void PresetListGUI::objectsDropped (int, int, DrovankTreeItemDragAndDropComponent& state)
{
    auto* l = list.get();

    if (l == nullptr)
        return;

    auto* h = findHistory();
    const auto tags = AudioDragAndDropContainer::getDraggedItemsOfType (l);

    for (auto* tag : tags)
    {
        if (tag != nullptr && tag->getTagCategory() == l->getName())
        {
            // On POSIX systems isAbsolutePath also accepts a leading ~, which juce::File would
            // turn into a home folder, so that case needs its own test.
            const juce::String path = tag->getTagValue();

            // only an absolute path of a file of this list is opened; anything else changes nothing
            if (juce::File::isAbsolutePath (path) && ! path.startsWithChar ('~'))
                l->loadPresetFile (juce::File (path), h, "load preset");

            // The first matching tag settles the drop, even if its path was refused; later tags
            // and dropped files are then not looked at.
            return;
        }
    }

    // no tag of this list: a dropped file, the first the drag holds, if it is one of its presets
    const auto files = state.getDraggedFiles();

    if (! files.isEmpty() && juce::File::isAbsolutePath (files[0]))
        l->loadPresetFile (juce::File (files[0]), h, "load preset");
}
} // namespace pallvenor
