/*
 * Builds the rows that show modulation connections and the list that stacks them. A row's buttons
 * write to the connection, and its change message brings the new state back through
 * changeListenerCallback, which is where the toggles are set. Flag changes and deletion run under
 * the component lock and go through the history. The list listens to its context and replaces its
 * rows when the set of connections differs from the one it shows. Rows and list hold the model
 * weakly, so each handler resolves its pointers anew before using them.
 */
#include "modeditor/ModulationConnectionGUI.h"

#include "midi/MidiModulation.h"
#include "modulation/ModulationConnection.h"
#include "modulation/VeloMap.h"
#include "modulation/ModulationSource.h"
#include "modulation/ModulationTarget.h"
#include "object/ContextEditorSource.h"
#include "object/LockSource.h"
#include "object/VEXOHistory.h"
#include "ui/TarvilLook.h"

namespace pallvenor
{
namespace
{
/** Flips the poly or voice-constant flag of a connection; undo flips it back. The connection is
    held weakly, as it may be deleted with the trash while the step is still listed. */
class ConnectionFlagAction : public juce::UndoableAction
{
public:
    // newValue must be the opposite of the flag's present state, as toggleFlag passes it: undo
    // writes the negation of newValue and does not remember what was there before.
    ConnectionFlagAction (ModulationConnection& c, bool isPoly, bool newValue)
        : connection (&c), poly (isPoly), value (newValue) {}

    bool perform() override { return apply (value); }
    bool undo() override { return apply (! value); }

private:
    bool apply (bool v)
    {
        auto* c = connection.get();
        // Reports failure when the connection has gone, so the history learns that the step could
        // not be applied.
        if (c == nullptr)
            return false;

        if (poly)
            c->setPoly (v);
        else
            c->setVoiceConstant (v);
        return true;
    }

    juce::WeakReference<ModulationConnection> connection;
    bool poly, value;
};

TarvilLook* findLook()
{
    return TarvilLook::getInstance();
}
} // namespace

//==============================================================================
ModulationConnectionGUI::ModulationConnectionGUI (ModulationConnection& c)
    : connection (&c)
{
    // Either end may be missing already; the row is then built with empty icon names and an empty
    // label. The icons are chosen here once, while the name is refreshed with each change.
    auto* source = c.getSource();
    auto* target = c.getTarget();

    lag = std::make_unique<ToolbarSlider> (&c.getSpeedParameter(), "lag");
    sourceIcon = std::make_unique<IconButton> (source != nullptr ? source->getIconName() : juce::String());
    targetIcon = std::make_unique<IconButton> (target != nullptr ? target->getIconName() : juce::String());
    sourceName = std::make_unique<juce::TextButton> (source != nullptr ? source->getDisplayName() : juce::String());
    polyButton = std::make_unique<juce::TextButton> ("P");
    deleteButton = std::make_unique<IconButton> ("delete");
    powerButton = std::make_unique<MuteButton> (c);
    voiceConstantButton = std::make_unique<juce::TextButton> ("C");
    depth = std::make_unique<ToolbarSlider> (&c.getDepthParameter(), "depth");

    // A click must not flip these buttons by itself: their state mirrors the connection, and a
    // toggle that is refused would otherwise leave them showing the wrong value.
    polyButton->setClickingTogglesState (false);
    voiceConstantButton->setClickingTogglesState (false);

    // Listening to the nested children too makes the whole row react to hovering, since a control
    // under the mouse would otherwise take the enter and exit events for itself.
    addMouseListener (this, true);
    c.addChangeListener (this);

    addAndMakeVisible (*targetIcon);
    addAndMakeVisible (*lag);
    addAndMakeVisible (*deleteButton);
    addAndMakeVisible (*sourceIcon);
    addAndMakeVisible (*polyButton);
    addAndMakeVisible (*voiceConstantButton);
    addAndMakeVisible (*depth);
    addAndMakeVisible (*powerButton);
    addAndMakeVisible (*sourceName);

    for (auto* b : { static_cast<juce::Button*> (deleteButton.get()), static_cast<juce::Button*> (sourceIcon.get()),
                     static_cast<juce::Button*> (polyButton.get()), static_cast<juce::Button*> (voiceConstantButton.get()),
                     static_cast<juce::Button*> (sourceName.get()) })
        b->addListener (this);

    setSize (getWidth(), TarvilLook::getLineHeight());
    // Fills in the enabled and toggle states for the first time; the broadcaster argument is
    // ignored, so null will do.
    changeListenerCallback (nullptr);
}

ModulationConnectionGUI::~ModulationConnectionGUI()
{
    removeMouseListener (this);

    // The connection can outlive its row, for example when the list is rebuilt, so the row has to
    // unregister from it here.
    if (auto* c = connection.get())
    {
        c->removeChangeListener (this);
        // a row that goes while hovered leaves no highlight behind
        if (c->isHighlighted() && isMouseOverOrDragging (true))
            c->setHighlighted (false);
    }
}

ModulationConnection* ModulationConnectionGUI::getConnection() const
{
    return connection.get();
}

// Gives true only when the connection and both its ends exist. On false the pointers have still
// been written, and some may be null, so callers return without using them.
bool ModulationConnectionGUI::resolve (ModulationConnection*& c, ModulationSource*& s, ModulationTarget*& t) const
{
    c = connection.get();
    s = c != nullptr ? c->getSource() : nullptr;
    t = c != nullptr ? c->getTarget() : nullptr;
    return c != nullptr && s != nullptr && t != nullptr;
}

//==============================================================================
void ModulationConnectionGUI::mouseEnter (const juce::MouseEvent&)
{
    if (auto* c = connection.get())
        c->setHighlighted (true);
}

void ModulationConnectionGUI::mouseExit (const juce::MouseEvent&)
{
    // moving from one control of the row to another is no exit of the row
    if (isMouseOver (true))
        return;

    if (auto* c = connection.get())
        c->setHighlighted (false);
}

void ModulationConnectionGUI::paint (juce::Graphics& g)
{
    const auto colour = TarvilLook::getBaseColour();
    TarvilLook::fillRoundedBox (g, 0.0f, 0.0f, (float) getWidth(), (float) getHeight(), colour, 5.0f);
}

void ModulationConnectionGUI::paintOverChildren (juce::Graphics& g)
{
    auto* c = connection.get();
    if (c == nullptr || ! c->isHighlighted())
        return;

    // The tint is mostly transparent, so the controls beneath stay readable; the fixed colour
    // stands in when there is no look instance.
    const auto accent = findLook() != nullptr ? findLook()->accentColour : juce::Colour (0xff6c96c4);
    TarvilLook::fillRoundedBox (g, 0.0f, 0.0f, (float) getWidth(), (float) getHeight(), accent.withAlpha (0.3f), 5.0f);
}

void ModulationConnectionGUI::resized()
{
    const int a = TarvilLook::getLineHeight();
    // Six squares of side a and three wide controls share the row. With w = 300 and a = 20, b is
    // (300 - 120) / 3 = 60: the name starts at 40, the depth at 140, the lag at 200 and the delete
    // button at 280. With w = 100 the result would be negative and is raised to 0.
    const int w = getWidth();
    // a row narrower than its six square controls gives the three wide ones no room
    const int b = juce::jmax (0, (int) ((double) (w - 6 * a) / 3.0));

    targetIcon->setBounds (0, 0, a, a);
    sourceIcon->setBounds (a, 0, a, a);
    sourceName->setBounds (2 * a, 0, b, a);
    powerButton->setBounds (2 * a + b, 0, a, a);
    polyButton->setBounds (3 * a + b, 0, a, a);
    depth->setBounds (4 * a + b, 0, b, a);
    lag->setBounds (4 * a + 2 * b, 0, b, a);
    voiceConstantButton->setBounds (4 * a + 3 * b, 0, a, a);
    // Placed from the right edge, so the pixels lost in rounding b fall just before this button:
    // at w = 302 and a = 20 it starts at 282, two pixels after the "C" button ends.
    deleteButton->setBounds (w - a, 0, a, a);
}

void ModulationConnectionGUI::toggleFlag (bool poly)
{
    ModulationConnection* c = nullptr;
    ModulationSource* s = nullptr;
    ModulationTarget* t = nullptr;
    if (! resolve (c, s, t))
        return;

    // The new value is fixed before the action is made, so a redo sets the same value again and
    // does not flip whatever it finds.
    const bool newValue = poly ? ! c->isPoly() : ! c->isVoiceConstant();
    const juce::ScopedLock sl (getComponentLock (this));

    // A transaction of its own makes each click a separate undo step.
    if (auto* history = VEXOHistory::findFor (this))
        history->beginNewTransaction (poly ? "toggle poly" : "toggle voice constant");

    VEXOHistory::performFor (new ConnectionFlagAction (*c, poly, newValue), this);
}

void ModulationConnectionGUI::buttonClicked (juce::Button* button)
{
    ModulationConnection* c = nullptr;
    ModulationSource* s = nullptr;
    ModulationTarget* t = nullptr;
    // With the source or target gone no button of the row acts, the delete button included.
    if (! resolve (c, s, t))
        return;

    if (button == deleteButton.get())
    {
        auto* history = VEXOHistory::findFor (this);
        // Removal is done only with a history to record it; without one the click is ignored.
        if (history == nullptr)
            return;

        // the row goes with the rebuild this causes, so nothing of it is touched afterwards
        const juce::ScopedLock sl (getComponentLock (this));
        history->beginNewTransaction ("remove modulation");
        // Cleared while the connection is still in place, so that it does not go into the trash
        // highlighted.
        c->setHighlighted (false);
        c->moveToTrash (history);
        return;
    }

    if (button == sourceIcon.get() || button == sourceName.get())
    {
        // A source that has no context editor is left alone, and the click does nothing.
        if (auto* editorSource = dynamic_cast<ContextEditorSource*> (s))
            editorSource->bringToFrontFrom (this);
        return;
    }

    if (button == polyButton.get())
        toggleFlag (true);
    else if (button == voiceConstantButton.get())
        toggleFlag (false);
}

void ModulationConnectionGUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    ModulationConnection* c = nullptr;
    ModulationSource* s = nullptr;
    ModulationTarget* t = nullptr;

    if (resolve (c, s, t))
    {
        // Poly needs both ends to be poly and both to show connection controls. The voice-constant
        // button asks less of the source, which need not be poly, but the target must also have
        // connection options. For example, a mono source on a poly target with options can still
        // enable "C" while "P" stays disabled.
        polyButton->setEnabled (s->isPoly() && t->isPoly() && s->showsConnectionControls() && t->showsConnectionControls());
        polyButton->setToggleState (c->isPoly(), juce::dontSendNotification);
        voiceConstantButton->setEnabled (t->isPoly() && t->hasConnectionOptions() && s->showsConnectionControls());
        voiceConstantButton->setToggleState (c->isVoiceConstant(), juce::dontSendNotification);
        // The lag can be used only while the connection is not poly, so toggling poly also
        // switches this slider on or off.
        lag->setEnabled (! c->isPoly());
        sourceName->setButtonText (s->getDisplayName());
    }

    // Also needed when nothing was resolved: the highlight is painted over the children and
    // changes with the connection's state.
    repaint();
}

//==============================================================================
MidiModulationConnectionGUI::MidiModulationConnectionGUI (MidiModulationConnection& c)
    : ModulationConnectionGUI (c),
      mapButton (std::make_unique<IconButton> ("map"))
{
    // The map button takes the place of the poly button, which is hidden but still laid out by the
    // base class.
    addAndMakeVisible (*mapButton);
    mapButton->addListener (this);
    getPolyButton().setVisible (false);
    setSize (getWidth(), TarvilLook::getLineHeight());
}

MidiModulationConnectionGUI::~MidiModulationConnectionGUI()
{
    mapButton->removeListener (this);
}

void MidiModulationConnectionGUI::resized()
{
    ModulationConnectionGUI::resized();
    // The base layout has to run first, as it sets the bounds copied here.
    mapButton->setBounds (getPolyButton().getBounds());
}

void MidiModulationConnectionGUI::buttonClicked (juce::Button* button)
{
    // Other buttons get the base behaviour; the map button is unknown there and is handled below.
    if (button != mapButton.get())
    {
        ModulationConnectionGUI::buttonClicked (button);
        return;
    }

    ModulationConnection* c = nullptr;
    ModulationSource* s = nullptr;
    ModulationTarget* t = nullptr;
    if (! resolve (c, s, t))
        return;

    if (auto* midi = dynamic_cast<MidiModulationConnection*> (c))
        if (auto* map = midi->getMap())
            map->bringToFrontFrom (this);
}

//==============================================================================
ContextModulationConnectionsListGUI::ContextModulationConnectionsListGUI (ModulationConnectionSource& c)
    : context (&c)
{
    // Registered before the first build, so later changes to the connections reach rebuild through
    // the callback.
    c.addChangeListener (this);
    rebuild();
}

ContextModulationConnectionsListGUI::~ContextModulationConnectionsListGUI()
{
    if (auto* c = context.get())
        c->removeChangeListener (this);

    rows.clear();
}

juce::Component* ContextModulationConnectionsListGUI::findRowFor (const ModulationConnection* c) const
{
    // Row i belongs to connection i of the shown list, because rebuild replaces both together. A
    // connection not shown gives null.
    const int i = shown.indexOf (c);
    return i >= 0 ? rows[i] : nullptr;
}

void ContextModulationConnectionsListGUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    rebuild();
}

void ContextModulationConnectionsListGUI::rebuild()
{
    auto* c = context.get();
    // When the context has gone the present rows stay; they hold their connections weakly as well.
    if (c == nullptr)
        return;

    const auto connections = c->getConnections();
    // A change message that leaves the connections as they were keeps the rows, so a control in
    // use is not deleted under the mouse.
    if (shown.matches (connections))
        return;

    // The old rows go before new ones are made, so an old row that clears its highlight on the way
    // out can't undo anything a new row has set.
    rows.clear();
    juce::OwnedArray<juce::Component> made;

    // rows are asked for from the last connection to the first, and stacked first at the top
    for (int i = connections.size(); --i >= 0;)
    {
        auto* row = connections.getUnchecked (i)->createEditor();
        if (row == nullptr)
            row = new juce::Component(); // no row maker: an empty line keeps the indices
        // Inserting at the front turns the backward loop round again: three connections are asked
        // in the order 2, 1, 0 and end up as rows 0, 1, 2.
        made.insert (0, row);
    }

    int height = 0;
    const int half = (int) (TarvilLook::getLineHeight() * 0.5);
    for (auto* row : made)
    {
        addAndMakeVisible (row);
        // A row counts for at least half a line. With a line height of 20, rows of 20, 0 and 20
        // add up to 20 + 10 + 20 = 50. resized has to use the same minimum, or the rows would not
        // fill the height set here.
        height += juce::jmax (row->getHeight(), half);
    }

    rows.swapWith (made);
    shown.set (connections);

    // Setting an unchanged size does not call resized, so when one row replaces another of equal
    // height the new one would stay unplaced without the direct call.
    if (height == getHeight())
        resized();
    else
        setBounds (getX(), getY(), getWidth(), height);
}

void ContextModulationConnectionsListGUI::resized()
{
    int y = 0;
    const int half = (int) (TarvilLook::getLineHeight() * 0.5);

    // Rows keep their own height, or half a line if that is more, and take the full width. The
    // order of the array is the order from the top down.
    for (auto* row : rows)
    {
        const int h = juce::jmax (row->getHeight(), half);
        row->setBounds (0, y, getWidth(), h);
        y += h;
    }
}
} // namespace pallvenor
