/*
 * Turns a list of analyser references into rows to edit and spectra to draw. The panel and the
 * graph each listen to the list and, when it changes, drop what they made and ask the references
 * for new rows or clients. Clicks in a row go back to the list together with the undo history, and
 * a change message from the list then refreshes both. The graph also listens to the settings of
 * the list's own analyser, which give its repaint rate, and guards its clients with one lock. Rows
 * can be deleted while a menu is open, so they reach the model through weak references.
 */
#include "eqeditor/AnalyzerReferencesGUI.h"

#include "analysis/AnalyserSettings.h"
#include "analysis/StereoAnalyzer.h"
#include "object/VEXOHistory.h"
#include "services/MenuSeam.h"
#include "ui/IconButton.h"
#include "ui/NamableObjectLabel.h"
#include "ui/TarvilLook.h"
#include "ui/ToolbarSlider.h"

namespace pallvenor
{
namespace
{
// Null when the list, its own analyser or that analyser's settings are missing; the graph then
// starts no timer and makes no clients.
AnalyserSettings* ownerSettingsOf (AnalyserReferences* list)
{
    auto* own = list != nullptr ? list->getOwnAnalyser() : nullptr;
    return own != nullptr ? own->getSettings() : nullptr;
}
} // namespace

//==============================================================================
AnalyserReferenceGUI::AnalyserReferenceGUI (AnalyserReference& r)
    : label (std::make_unique<NamableObjectLabel> (r)), reference (&r)
{
    // Read once: a row does not follow its target's end, it is replaced when the panel rebuilds.
    const bool alive = r.getTarget() != nullptr;
    label->setEnabled (alive);
    label->setEditable (alive, false);
    label->setAlpha (alive ? 1.0f : 0.5f);
    addAndMakeVisible (*label);
}

AnalyserReferenceGUI::~AnalyserReferenceGUI() = default;

void AnalyserReferenceGUI::resized()
{
    label->setBounds (0, 0, getWidth(), TarvilLook::getLineHeight());
}

//==============================================================================
StereoAnalyzerChannelSwitcherGUI::StereoAnalyzerChannelSwitcherGUI (ChannelSwitches& s)
    : ChannelSwitcherGUI (s, {}), switches (&s)
{
    // "all" is not a channel a reference draws
    getSlider (allSlot).setVisible (false);
}

StereoAnalyzerChannelSwitcherGUI::~StereoAnalyzerChannelSwitcherGUI() = default;

//==============================================================================
StereoAnalyzerReference::UI::UI (StereoAnalyzerReference& r)
    : AnalyserReferenceGUI (r),
      deleteButton (std::make_unique<IconButton> ("delete")),
      addButton (std::make_unique<IconButton> ("add")),
      switcher (std::make_unique<StereoAnalyzerChannelSwitcherGUI> (r.getSwitches())),
      masterRow (r.isMaster())
{
    // Both buttons exist in every row, but only the one that fits the row is shown and listened
    // to.
    auto& shown = masterRow ? *addButton : *deleteButton;
    addChildComponent (*deleteButton);
    addChildComponent (*addButton);
    shown.setVisible (true);
    shown.addListener (this);
    addAndMakeVisible (*switcher);
}

StereoAnalyzerReference::UI::~UI()
{
    deleteButton->removeListener (this);
    addButton->removeListener (this);
}

void StereoAnalyzerReference::UI::resized()
{
    const int w = getWidth(), h = getHeight(), l = TarvilLook::getLineHeight();

    if (! masterRow)
        label->setBounds (0, 0, w, l);

    // The master row never places its label, so its bottom is 0 and the switches fill the single
    // line. In another row 40 high with a line height of 20, button and switches start at 20.
    const int b = label->getBottom();
    (masterRow ? *addButton : *deleteButton).setBounds (w - l, b, l, l);
    switcher->setBounds (0, b, juce::jmax (0, w - l), juce::jmax (0, h - b));
}

void StereoAnalyzerReference::UI::buttonClicked (juce::Button* button)
{
    if (button == deleteButton.get())
    {
        auto* r = reference.get();
        auto* list = r != nullptr ? r->getOwner() : nullptr;

        if (list != nullptr)
            list->removeReference (r, VEXOHistory::findFor (this));
    }
    else if (button == addButton.get())
    {
        // A list change may delete this row while the menu is open, so the answer is dropped if
        // the row is gone.
        juce::Component::SafePointer<UI> self (this);
        MenuSeam::show (createAddMenu(), juce::PopupMenu::Options().withTargetComponent (addButton.get()),
                        [self] (int id) {
                            if (self != nullptr)
                                self->addMenuChosen (id);
                        });
    }
}

juce::PopupMenu StereoAnalyzerReference::UI::createAddMenu()
{
    juce::PopupMenu menu;
    offered.clear();

    auto* r = reference.get();
    auto* list = r != nullptr ? r->getOwner() : nullptr;
    auto* group = list != nullptr ? list->getGroup() : nullptr;

    if (group == nullptr)
        return menu;

    const auto analysers = group->getAnalysers();

    for (int i = 0; i < analysers.size(); ++i)
    {
        auto* a = analysers.getUnchecked (i);
        // The own analyser is stored too, though it gets no item, so that id - 1 stays the index.
        // With the own one first of three, the items have ids 2 and 3, and id 3 finds offered[2].
        offered.add (a);

        if (a == list->getOwnAnalyser())
            continue;

        menu.addItem (i + 1, a->getInstanceNameObject().getName(), true, list->findReferenceFor (a) != nullptr);
    }

    return menu;
}

void StereoAnalyzerReference::UI::addMenuChosen (int id)
{
    // The menu answers later: the analyser is the one that was offered, if it still lives and
    // still belongs to the group; the list is asked again.
    auto* r = reference.get();
    auto* list = r != nullptr ? r->getOwner() : nullptr;
    auto* group = list != nullptr ? list->getGroup() : nullptr;
    // A dismissed menu answers 0, which passes this range check; offered[-1] then yields an empty
    // reference, so chosen is null. Array's operator[] is needed for that, as getUnchecked() has
    // no such fallback.
    auto* chosen = juce::isPositiveAndNotGreaterThan (id, offered.size()) ? offered[id - 1].get() : nullptr;
    auto* history = VEXOHistory::findFor (this);

    if (chosen == nullptr || group == nullptr || ! group->contains (chosen) || chosen == list->getOwnAnalyser()
        || history == nullptr)
        return;

    // The menu item works as a toggle: a ticked analyser is removed, an unticked one added.
    if (auto* existing = list->findReferenceFor (chosen))
        list->removeReference (existing, history);
    else
        list->addReference (chosen, history);
}

//==============================================================================
AnalyzerReferencesGUI::AnalyzerReferencesGUI (AnalyserReferences& list) : references (&list)
{
    list.addChangeListener (this);
    rebuildRows();
}

AnalyzerReferencesGUI::~AnalyzerReferencesGUI()
{
    if (auto* list = references.get())
        list->removeChangeListener (this);

    rows.clear();
}

void AnalyzerReferencesGUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    rebuildRows();
}

void AnalyzerReferencesGUI::rebuildRows()
{
    auto* list = references.get();

    if (list == nullptr)
        return;

    rows.clear();
    const int l = TarvilLook::getLineHeight();
    int total = 0;

    for (auto* r : list->getTypedItems())
    {
        auto* row = r->createUI();

        if (row == nullptr)
            continue;

        // The master goes to the front wherever it stands in the list. With a line height of 20, a
        // master and two others make 20 + 40 + 40 = 100.
        const bool master = r->isMaster();
        const int h = master ? l : 2 * l;

        if (master)
            rows.insert (0, row);
        else
            rows.add (row);

        // resized() stacks the rows by the height stored here; the width is filled in there.
        row->setSize (0, h);
        addAndMakeVisible (row);
        total += h;
    }

    // setSize() calls resized() only when the size changes, so new rows of the same total height
    // have to be placed by a direct call.
    if (getHeight() == total)
        resized();
    else
        setSize (getWidth(), total);
}

void AnalyzerReferencesGUI::resized()
{
    int y = 0;

    for (auto* row : rows)
    {
        row->setBounds (0, y, getWidth(), row->getHeight());
        y += row->getHeight();
    }
}

//==============================================================================
AnalyzerReferencesGraph::AnalyzerReferencesGraph (AnalyserReferences& list)
    : references (&list), settings (ownerSettingsOf (&list))
{
    setInterceptsMouseClicks (false, false);
    list.addChangeListener (this);

    if (auto* s = settings.get())
        s->addChangeListener (this);

    // Runs both branches once by hand: the list builds the clients, the settings start the timer.
    // Missing settings match neither branch.
    changeListenerCallback (&list);
    changeListenerCallback (settings.get());
}

AnalyzerReferencesGraph::~AnalyzerReferencesGraph()
{
    stopTimer();

    if (auto* list = references.get())
        list->removeChangeListener (this);

    if (auto* s = settings.get())
        s->removeChangeListener (this);

    const juce::ScopedLock sl (lock);
    clients.clear();
}

AnalyserSettings* AnalyzerReferencesGraph::getSettings() const { return settings.get(); }

int AnalyzerReferencesGraph::getNumClients() const
{
    const juce::ScopedLock sl (lock);
    return clients.size();
}

AnalyzerClient* AnalyzerReferencesGraph::getClient (int index) const
{
    const juce::ScopedLock sl (lock);
    return clients[index];
}

void AnalyzerReferencesGraph::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    const juce::ScopedLock sl (lock);

    if (auto* s = settings.get(); s != nullptr && source == static_cast<juce::ChangeBroadcaster*> (s))
    {
        // A rate of 30 gives 33 ms; one above 1000 would truncate to 0, so 1 ms is the least.
        startTimer (juce::jmax (1, (int) (1000.0 / s->getRefreshRate())));
        return;
    }

    if (source != nullptr && source == static_cast<juce::ChangeBroadcaster*> (references.get()))
        rebuildClients();
}

void AnalyzerReferencesGraph::rebuildClients()
{
    clients.clear();

    auto* list = references.get();
    auto* s = settings.get();

    if (list == nullptr || list->getOwnAnalyser() == nullptr || s == nullptr)
        return;

    const auto& items = list->getTypedItems();

    // Walks backwards, so the clients of the first reference are painted last and lie on top.
    for (int i = items.size(); --i >= 0;)
    {
        juce::Array<AnalyzerClient*> fresh;
        items.getUnchecked (i)->getClients (fresh);

        for (auto* c : fresh)
        {
            // The array owns its entries; a pointer added twice would be deleted twice.
            if (clients.contains (c))
                continue;

            c->setSettings (s);
            clients.add (c);
        }
    }
}

void AnalyzerReferencesGraph::timerCallback()
{
    if (references.get() != nullptr)
        repaint();
}

void AnalyzerReferencesGraph::paint (juce::Graphics& g)
{
    const juce::ScopedLock sl (lock);

    for (auto* c : clients)
        c->paint (g, getWidth(), getHeight(), colour);
}

// Clients are told of a new size through the same call as a settings change.
void AnalyzerReferencesGraph::resized()
{
    const juce::ScopedLock sl (lock);

    for (int i = clients.size(); --i >= 0;)
        clients.getUnchecked (i)->changeListenerCallback (settings.get());
}

void AnalyzerReferencesGraph::colourChanged (juce::Colour newColour)
{
    colour = newColour;
    repaint();
}
} // namespace pallvenor
