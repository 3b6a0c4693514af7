/*
 * Puts the modulation sources on the left of a pane and their connections on the right, and keeps
 * both in step with the model. A change message leads to a comparison of the rows shown with what
 * the model holds now, and rows are made again on a difference. New rows change the height of
 * their list, which the pane hears as a component listener and answers with a fresh layout. The
 * same messages decide whether the pane is visible at all. The model's lists are held through weak
 * references, so listeners are taken off just those that still live.
 */
#include "modeditor/ModulationPane.h"

#include "modeditor/ContextEditorView.h"
#include "modeditor/ModulationConnectionGUI.h"
#include "modulation/ClassicModulationSources.h"
#include "modulation/EnvelopeFollower.h"
#include "modulation/FlexibleEnvelope.h"
#include "modulation/LFO.h"
#include "modulation/ModulationConnection.h"
#include "modulation/ModulationList.h"
#include "modulation/ModulationSourceList.h"
#include "object/LockSource.h"
#include "object/VEXOHistory.h"
#include "services/MenuSeam.h"
#include "ui/TarvilLook.h"

namespace pallvenor
{
//==============================================================================
ModulationListConnections::ModulationListConnections (ModulationList& l)
    : list (&l)
{
    l.addChangeListener (this);
}

ModulationListConnections::~ModulationListConnections()
{
    if (auto* l = list.get())
        l->removeChangeListener (this);
}

// The list is kept as its base type, so it is cast back here; once it has gone the cast gives null
// and the result is empty. Items that are not connections are skipped.
juce::Array<ModulationConnection*> ModulationListConnections::getConnections()
{
    juce::Array<ModulationConnection*> all;
    if (auto* l = dynamic_cast<ModulationList*> (list.get()))
        for (int i = 0; i < l->getNumItems(); ++i)
            if (auto* c = dynamic_cast<ModulationConnection*> (l->getItem (i)))
                all.add (c);
    return all;
}

//==============================================================================
ModulationSourcesListGUI::ModulationSourcesListGUI (const juce::Array<OwnedModulationSourceList*>& sourceLists)
{
    for (auto* l : sourceLists)
    {
        lists.add (l);
        l->addChangeListener (this);
    }

    rebuild();
}

ModulationSourcesListGUI::~ModulationSourcesListGUI()
{
    // A source list may have been destroyed before this component, in which case its weak
    // reference is null and there is nothing to leave.
    for (auto& l : lists)
        if (auto* living = l.get())
            living->removeChangeListener (this);

    rows.clear();
}

juce::Array<ModulationSource*> ModulationSourcesListGUI::getSources() const
{
    juce::Array<ModulationSource*> all;
    for (auto& l : lists)
        if (auto* living = l.get())
            for (int i = 0; i < living->getNumSources(); ++i)
                if (auto* s = living->getSource (i))
                    all.add (s);
    return all;
}

juce::Component* ModulationSourcesListGUI::findRowFor (const ModulationSource* source) const
{
    // Rows and shown sources are filled from one array in one order, so an index in the one is
    // valid in the other.
    const int i = shown.indexOf (source);
    return i >= 0 ? rows[i] : nullptr;
}

void ModulationSourcesListGUI::rebuild()
{
    const auto sources = getSources();
    // The change callback and the pane's updateVisibility() both come here for the same change;
    // the second call finds nothing to do and leaves the rows alone.
    if (shown.matches (sources))
        return;

    rows.clear();
    for (auto* s : sources)
    {
        auto* row = s->createInlineEditor();
        // A source without an inline editor still gets a blank row, or the later rows would no
        // longer match the indexes in shown.
        if (row == nullptr)
            row = new juce::Component();
        addAndMakeVisible (rows.add (row));
    }

    shown.set (sources);
    const int height = rows.size() * TarvilLook::getLineHeight();
    // setSize() calls resized() just when the size differs. If one source is replaced by another,
    // one line stays one line, and the new row would be left without bounds unless resized() is
    // called here.
    if (height == getHeight())
        resized();
    else
        setSize (getWidth(), height);
}

void ModulationSourcesListGUI::resized()
{
    const int a = TarvilLook::getLineHeight();
    for (int i = 0; i < rows.size(); ++i)
        rows.getUnchecked (i)->setBounds (0, i * a, getWidth(), a);
}

//==============================================================================
ModulationPane::ModulationPane (ClassicModulationSources& sources)
{
    setComponentID ("ModulationList");

    auto& lfos = sources.getLFOs();
    auto& followers = sources.getFollowers();
    auto& envelopes = sources.getEnvelopes();
    auto& list = sources.getModulationList();

    // The adapter is made before the list that refers to it and, being declared first, is
    // destroyed after it.
    connections = std::make_unique<ModulationListConnections> (list);
    sourcesList = std::make_unique<ModulationSourcesListGUI> (juce::Array<OwnedModulationSourceList*> { &lfos, &followers, &envelopes });
    connectionsList = std::make_unique<ContextModulationConnectionsListGUI> (*connections);

    // The false leaves ownership with the unique_ptrs; the viewports must not delete the lists.
    sourcesView.setViewedComponent (sourcesList.get(), false);
    connectionsView.setViewedComponent (connectionsList.get(), false);
    sourcesView.setScrollBarsShown (true, false);
    connectionsView.setScrollBarsShown (true, false);
    addAndMakeVisible (sourcesView);
    addAndMakeVisible (connectionsView);
    addAndMakeVisible (addButton);
    editorView = std::make_unique<ContextEditorView> (juce::StringArray { "modulation", "map" });
    editorView->onEditorChanged = [this] { resized(); };
    addChildComponent (*editorView);
    // The order here defines the index that addSource() takes: 0 for LFOs, 1 for followers, 2 for
    // envelopes.
    kinds.add (&lfos);
    kinds.add (&followers);
    kinds.add (&envelopes);

    addButton.onClick = [this]
    {
        juce::PopupMenu menu;
        // A result of 0 means the menu was dismissed, so ids start at 1 and the callback subtracts
        // it again: the followers, kind 1, have id 2 and come back as addSource (1).
        for (int i = 0; i < kinds.size(); ++i)
            if (auto* factory = dynamic_cast<ModulationSourceFactory*> (kinds.getReference (i).get()))
                menu.addItem (i + 1, factory->getName());

        // The choice can arrive after the pane has been deleted; the SafePointer is null by then.
        juce::Component::SafePointer<ModulationPane> self (this);
        MenuSeam::show (menu, juce::PopupMenu::Options().withTargetComponent (&addButton), [self] (int chosen)
        {
            if (self != nullptr && chosen > 0)
                self->addSource (chosen - 1);
        });
    };

    for (auto* l : { static_cast<ModulationSourceList*> (&lfos), static_cast<ModulationSourceList*> (&followers),
                     static_cast<ModulationSourceList*> (&envelopes) })
    {
        watched.add (l);
        l->addChangeListener (this);
    }

    watchedConnections = connections.get();
    connections->addChangeListener (this);
    sourcesList->addComponentListener (this);
    connectionsList->addComponentListener (this);
    updateVisibility();
}

ModulationPane::~ModulationPane()
{
    for (auto& l : watched)
        if (auto* living = l.get())
            living->removeChangeListener (this);

    // Listeners come off before the views let go of the lists, so no move or resize during
    // teardown starts a layout.
    connections->removeChangeListener (this);
    sourcesList->removeComponentListener (this);
    connectionsList->removeComponentListener (this);
    sourcesView.setViewedComponent (nullptr, false);
    connectionsView.setViewedComponent (nullptr, false);
    editorView.reset();
}

void ModulationPane::updateVisibility()
{
    // the lists make their rows on the same messages; read what they will show
    sourcesList->rebuild();
    connectionsList->rebuild();
    const bool shouldShow = requested || sourcesList->getNumRows() > 0 || connectionsList->getNumRows() > 0;

    if (shouldShow != isVisible())
    {
        // Marks the change as the pane's own. Without it visibilityChanged() would take an
        // automatic show for the user's wish, and the pane would stay open after its last source
        // had gone.
        const juce::ScopedValueSetter<bool> own (updating, true);
        setVisible (shouldShow);
    }
}

void ModulationPane::setRequested (bool shouldBeShown)
{
    requested = shouldBeShown;
    updateVisibility();
}

void ModulationPane::visibilityChanged()
{
    if (updating)
        return;

    // shown or hidden from outside (the toolbar button, the saved view state): that is the user's
    // wish; a pane with sources or connections stays shown whatever was asked
    requested = isVisible();
    // Hiding a pane that still has rows is undone here, while an empty one stays hidden.
    if (! requested)
        updateVisibility();
}

void ModulationPane::addSource (int kindIndex)
{
    // An index out of range yields an empty weak reference from the array, and so a null factory.
    auto* factory = dynamic_cast<ModulationSourceFactory*> (kinds[kindIndex].get());
    if (factory == nullptr)
        return;

    // The lock is held from opening the transaction until the source exists.
    const juce::ScopedLock sl (getComponentLock (this));
    VEXOHistory::beginNewTransactionFor ("add modulation source", this);
    factory->createSource (-1, nullptr, this);
}

void ModulationPane::paint (juce::Graphics& g)
{
    auto* look = TarvilLook::getInstance();
    g.fillAll (look != nullptr ? look->darkColour : juce::Colours::darkgrey);
}

void ModulationPane::resized()
{
    auto area = getLocalBounds();
    addButton.setBounds (area.removeFromLeft (TarvilLook::getLineHeight()).removeFromTop (TarvilLook::getLineHeight()));

    if (editorView->getEditor() != nullptr)
    {
        // the editor at its own width when there is room, never more than half the pane
        const int width = juce::jmin (editorView->getNaturalBounds().getWidth(), area.getWidth() / 2);
        editorView->setBounds (area.removeFromRight (width));
    }

    auto left = area.removeFromLeft (area.getWidth() / 2);
    sourcesView.setBounds (left);
    connectionsView.setBounds (area);

    const int scroll = sourcesView.getScrollBarThickness();
    // Just the width is set, since the height belongs to the rows. A new width calls resized()
    // again through the component listener; that pass finds the sizes unchanged, so the recursion
    // ends.
    sourcesList->setSize (juce::jmax (0, left.getWidth() - scroll), sourcesList->getHeight());
    connectionsList->setSize (juce::jmax (0, area.getWidth() - scroll), connectionsList->getHeight());
}
} // namespace pallvenor
