#pragma once

#include "JuceHeader.h"
#include "object/ShownItems.h"
#include "modulation/ModulationSource.h"
#include "ui/IconButton.h"

#include <memory>

namespace pallvenor
{
class ClassicModulationSources;
class ContextEditorView;
class ContextModulationConnectionsListGUI;
class ModulationList;
class ModulationSourceList;
class OwnedModulationSourceList;

/** Every connection of a connection list, in the list's order, as a context for the connection
    rows; it tells its listeners whenever the list changes. */
class ModulationListConnections : public ModulationConnectionSource,
                                  private juce::ChangeListener
{
public:
    explicit ModulationListConnections (ModulationList& list);
    ~ModulationListConnections() override;

    juce::Array<ModulationConnection*> getConnections() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { sendChangeMessage(); }

    juce::WeakReference<ModulationConnectionSource> list;
};

/** The stack of source rows of several source lists, list by list and each in its order. The rows
    are made again only when the set or order of sources changes; the height follows the rows. */
class ModulationSourcesListGUI : public juce::Component,
                                 private juce::ChangeListener
{
public:
    explicit ModulationSourcesListGUI (const juce::Array<OwnedModulationSourceList*>& lists);
    ~ModulationSourcesListGUI() override;

    int getNumRows() const noexcept { return rows.size(); }
    juce::Component* getRow (int index) const noexcept { return rows[index]; }
    juce::Component* findRowFor (const ModulationSource* source) const;
    juce::Array<ModulationSource*> getSources() const;

    void rebuild();
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { rebuild(); }

    juce::Array<juce::WeakReference<ModulationSourceList>> lists;
    juce::OwnedArray<juce::Component> rows;
    ShownItems<ModulationSource> shown;
};

/** The modulation of the product on the EQ screen: the rows of its LFOs, envelope followers and
    envelopes on the left, to drag onto any parameter control, and the rows of all connections on
    the right. It is shown while the product has a source or a connection, and while the user
    asked for it (its toolbar button), so the first source can be made. */
class ModulationPane : public juce::Component,
                       private juce::ChangeListener,
                       private juce::ComponentListener
{
public:
    explicit ModulationPane (ClassicModulationSources& sources);
    ~ModulationPane() override;

    ModulationSourcesListGUI& getSourcesList() noexcept { return *sourcesList; }
    IconButton& getAddButton() noexcept { return addButton; }

    /** Adds a new source of the kind at index (LFO, envelope follower, envelope) to its list as
        one undo step "add modulation source"; other indices do nothing. */
    void addSource (int kindIndex);
    ContextModulationConnectionsListGUI& getConnectionsList() noexcept { return *connectionsList; }
    /** The editor of the source or map brought to the front, right of the connection rows. */
    ContextEditorView& getEditorView() noexcept { return *editorView; }

    /** Shows the pane while there is something in it or the user asked for it. */
    void updateVisibility();

    /** Whether the user asked for the pane (shown from outside, e.g. by its toolbar button). */
    bool isRequested() const noexcept { return requested; }
    void setRequested (bool shouldBeShown);

    void visibilityChanged() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { updateVisibility(); }
    void componentMovedOrResized (juce::Component&, bool, bool) override { resized(); }

    std::unique_ptr<ModulationListConnections> connections;
    std::unique_ptr<ModulationSourcesListGUI> sourcesList;
    std::unique_ptr<ContextModulationConnectionsListGUI> connectionsList;
    std::unique_ptr<ContextEditorView> editorView;
    juce::Viewport sourcesView, connectionsView;
    IconButton addButton { "add" };
    juce::Array<juce::WeakReference<ModulationSourceList>> kinds;
    juce::Array<juce::WeakReference<ModulationSourceList>> watched;
    juce::WeakReference<ModulationConnectionSource> watchedConnections;
    bool requested = false, updating = false;
};
} // namespace pallvenor
