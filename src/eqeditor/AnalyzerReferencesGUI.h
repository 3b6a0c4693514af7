#pragma once

#include "JuceHeader.h"
#include "analysis/AnalyserReferences.h"
#include "eqeditor/ReferenceButtons.h"
#include "object/ColorableObject.h"

#include <memory>

namespace pallvenor
{
class AnalyserSettings;
class IconButton;
class NamableObjectLabel;
class ToolbarSlider;

/** The row of one analyser reference: its name, editable while the referenced analyser lives,
    greyed once it is gone. */
class AnalyserReferenceGUI : public juce::Component
{
public:
    explicit AnalyserReferenceGUI (AnalyserReference& reference);
    ~AnalyserReferenceGUI() override;

    void resized() override;

    NamableObjectLabel& getLabel() noexcept { return *label; }
    AnalyserReference* getReference() const { return reference.get(); }

protected:
    std::unique_ptr<NamableObjectLabel> label;
    juce::WeakReference<AnalyserReference> reference;

    JUCE_DECLARE_NON_COPYABLE (AnalyserReferenceGUI)
};

//==============================================================================
/** The switches of the channels a stereo reference draws: left, right, side and mid, without a
    title and without "all". */
class StereoAnalyzerChannelSwitcherGUI : public ChannelSwitcherGUI
{
public:
    explicit StereoAnalyzerChannelSwitcherGUI (ChannelSwitches& switches);
    ~StereoAnalyzerChannelSwitcherGUI() override;

    ChannelSwitches* getSwitches() const { return switches.get(); }

private:
    juce::WeakReference<ChannelSwitches> switches;

    JUCE_DECLARE_NON_COPYABLE (StereoAnalyzerChannelSwitcherGUI)
};

//==============================================================================
/** The row of a stereo reference: the master row has an "add" button that picks analysers of
    other instances, every other row a "delete" button; below the name, the channel switches. */
class StereoAnalyzerReference::UI : public AnalyserReferenceGUI,
                                    public juce::Button::Listener
{
public:
    explicit UI (StereoAnalyzerReference& reference);
    ~UI() override;

    void resized() override;
    void buttonClicked (juce::Button* button) override;

    /** The choice of analysers the add button offers: one item per analyser of the group but the
        list's own, id its 1-based place in the group, ticked when referenced. */
    juce::PopupMenu createAddMenu();
    /** What choosing item id of a menu made by createAddMenu does. */
    void addMenuChosen (int id);

    IconButton& getAddButton() noexcept { return *addButton; }
    IconButton& getDeleteButton() noexcept { return *deleteButton; }
    StereoAnalyzerChannelSwitcherGUI& getSwitcher() noexcept { return *switcher; }
    bool isMasterRow() const noexcept { return masterRow; }

private:
    std::unique_ptr<IconButton> deleteButton, addButton;
    std::unique_ptr<StereoAnalyzerChannelSwitcherGUI> switcher;
    // the analysers of the last add menu, by item id - 1; weak, for the answer arrives later
    juce::Array<juce::WeakReference<Analyser>> offered;
    const bool masterRow;

    JUCE_DECLARE_NON_COPYABLE (UI)
};

//==============================================================================
/** The rows of an analyser reference list: the master row first, one line high, the others
    two lines high; rebuilt on every change of the list. */
class AnalyzerReferencesGUI : public juce::Component,
                              public juce::ChangeListener
{
public:
    explicit AnalyzerReferencesGUI (AnalyserReferences& references);
    ~AnalyzerReferencesGUI() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void resized() override;

    int getNumRows() const noexcept { return rows.size(); }
    juce::Component* getRow (int index) const { return rows[index]; }
    AnalyserReferences* getReferences() const { return references.get(); }

private:
    void rebuildRows();

    juce::WeakReference<AnalyserReferences> references;
    juce::OwnedArray<juce::Component> rows;

    JUCE_DECLARE_NON_COPYABLE (AnalyzerReferencesGUI)
};

//==============================================================================
/** Draws the spectra of every reference of a list, each through clients of its own, repainted at
    the refresh rate of the list owner's analyser settings. Message thread only. */
class AnalyzerReferencesGraph : public juce::Component,
                                public juce::ChangeListener,
                                public juce::Timer,
                                public ColorListener
{
public:
    explicit AnalyzerReferencesGraph (AnalyserReferences& references);
    ~AnalyzerReferencesGraph() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void timerCallback() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void colourChanged (juce::Colour newColour) override;

    int getNumClients() const;
    AnalyzerClient* getClient (int index) const;
    AnalyserSettings* getSettings() const;
    juce::Colour getGraphColour() const noexcept { return colour; }

private:
    void rebuildClients();

    juce::WeakReference<AnalyserReferences> references;
    juce::WeakReference<AnalyserSettings> settings;
    juce::CriticalSection lock;
    juce::OwnedArray<AnalyzerClient> clients;
    juce::Colour colour { juce::Colours::white };

    JUCE_DECLARE_NON_COPYABLE (AnalyzerReferencesGraph)
};

/** Installs the makers of the model's spectrum clients, reference rows and analyser views. */
void installAnalyserDisplays();
} // namespace pallvenor
