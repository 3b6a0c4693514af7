#pragma once

#include "JuceHeader.h"
#include "object/ShownItems.h"
#include "ui/IconButton.h"
#include "ui/MuteSoloButtons.h"
#include "ui/ToolbarSlider.h"

#include <memory>

namespace pallvenor
{
class MidiModulationConnection;
class ModulationConnection;
class ModulationConnectionSource;
class ModulationSource;
class ModulationTarget;

/** The one-line row of a modulation connection: target and source icons, the source's name,
    power, poly, depth, lag, voice-constant and delete. The connection is held weakly: it lives in
    the connection list or in the undo history's trash, and a row whose connection, source or
    target has gone only repaints and ignores its buttons. Message thread only. */
class ModulationConnectionGUI : public juce::Component,
                                public juce::Button::Listener,
                                public juce::ChangeListener
{
public:
    explicit ModulationConnectionGUI (ModulationConnection& connection);
    ~ModulationConnectionGUI() override;

    ModulationConnection* getConnection() const;

    ToolbarSlider& getLagSlider() noexcept { return *lag; }
    ToolbarSlider& getDepthSlider() noexcept { return *depth; }
    IconButton& getSourceIcon() noexcept { return *sourceIcon; }
    IconButton& getTargetIcon() noexcept { return *targetIcon; }
    juce::TextButton& getSourceNameButton() noexcept { return *sourceName; }
    juce::TextButton& getPolyButton() noexcept { return *polyButton; }
    juce::TextButton& getVoiceConstantButton() noexcept { return *voiceConstantButton; }
    IconButton& getDeleteButton() noexcept { return *deleteButton; }
    MuteButton& getPowerButton() noexcept { return *powerButton; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** The connection, its source and its target, or false when any of them has gone. */
    bool resolve (ModulationConnection*& connection, ModulationSource*& source, ModulationTarget*& target) const;

private:
    void toggleFlag (bool poly);

    std::unique_ptr<ToolbarSlider> lag;
    std::unique_ptr<IconButton> sourceIcon, targetIcon;
    std::unique_ptr<juce::TextButton> sourceName, polyButton;
    std::unique_ptr<IconButton> deleteButton;
    std::unique_ptr<MuteButton> powerButton;
    std::unique_ptr<juce::TextButton> voiceConstantButton;
    std::unique_ptr<ToolbarSlider> depth;
    juce::WeakReference<ModulationConnection> connection;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModulationConnectionGUI)
    JUCE_DECLARE_NON_COPYABLE (ModulationConnectionGUI)
};

/** The row of a MIDI connection: a "map" button, which shows the connection's velocity map in the
    context editor, stands where the poly button would be. */
class MidiModulationConnectionGUI : public ModulationConnectionGUI
{
public:
    explicit MidiModulationConnectionGUI (MidiModulationConnection& connection);
    ~MidiModulationConnectionGUI() override;

    IconButton& getMapButton() noexcept { return *mapButton; }

    void resized() override;
    void buttonClicked (juce::Button* button) override;

private:
    std::unique_ptr<IconButton> mapButton;
};

/** The stack of connection rows of one context (an object with modulatable parameters), first
    connection at the top. The rows are made again only when the set or the order of the context's
    connections changes; the list's height follows its rows. */
class ContextModulationConnectionsListGUI : public juce::Component,
                                            public juce::ChangeListener
{
public:
    explicit ContextModulationConnectionsListGUI (ModulationConnectionSource& context);
    ~ContextModulationConnectionsListGUI() override;

    int getNumRows() const noexcept { return rows.size(); }
    juce::Component* getRow (int index) const noexcept { return rows[index]; }
    /** The row showing that connection, or null. */
    juce::Component* findRowFor (const ModulationConnection* connection) const;

    /** Makes the rows again when the context's connections differ from those shown. */
    void rebuild();

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void resized() override;

private:
    juce::WeakReference<ModulationConnectionSource> context;
    juce::OwnedArray<juce::Component> rows;
    ShownItems<ModulationConnection> shown;

    JUCE_DECLARE_NON_COPYABLE (ContextModulationConnectionsListGUI)
};
} // namespace pallvenor
