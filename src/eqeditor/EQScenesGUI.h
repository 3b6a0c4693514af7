#pragma once

#include "JuceHeader.h"
#include "eqeditor/EQMasterGUI.h"
#include "eqeditor/ReferenceGUI.h"
#include "modeditor/ModulationPane.h"
#include "ui/SimpleStrecher.h"

#include <memory>

namespace pallvenor
{
class EQMasterGUI;
class EQScenes;
class IconButton;
class ListItemFilter;
class ReferenceGUI;
class ToolbarSlider;

/** A row of the EQ screen that shows the bands the screen edits: rebuilt whenever the element's
    reference list or its selections change. The plain holder shows the band list. */
class BandListHolder : public juce::Component,
                       public juce::ChangeListener
{
public:
    explicit BandListHolder (EQScenes& element);
    ~BandListHolder() override;

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::Component* getChild() const noexcept { return child.get(); }

protected:
    virtual juce::Component* createChild (EQScenes& element);

    juce::WeakReference<EQScenes> element;

private:
    std::unique_ptr<juce::Component> child;

    JUCE_DECLARE_NON_COPYABLE (BandListHolder)
};

/** The row with the editor of the selected band ("nothing selected" without one). */
class EditorHolder : public BandListHolder
{
public:
    explicit EditorHolder (EQScenes& element);
    ~EditorHolder() override;

protected:
    juce::Component* createChild (EQScenes& element) override;
};

//==============================================================================
/** The references to other instances: a top bar (clear the bands of every referenced instance,
    filter, reference group, mix presets) over the list of their strips. */
class ReferencesPane : public juce::Component,
                       public juce::Button::Listener
{
public:
    explicit ReferencesPane (EQScenes& element);
    ~ReferencesPane() override;

    void resized() override;
    void buttonClicked (juce::Button* b) override;

    /** Every reference's instance, the own included, loses its bands as one undo step. */
    void clearMix();

    IconButton& getClearButton() const noexcept { return *clearButton; }
    juce::Component* getList() const noexcept { return list.get(); }

private:
    juce::WeakReference<EQScenes> element;
    std::unique_ptr<IconButton> clearButton;
    std::unique_ptr<ToolbarSlider> group;
    std::unique_ptr<ListItemFilter> filter;
    std::unique_ptr<juce::Component> list, mixPresets, searchBox;

    JUCE_DECLARE_NON_COPYABLE (ReferencesPane)
};

//==============================================================================
/** The EQ screen: the own instance's strip, the selected band's editor, the master view, the
    references and the band list stacked in rows whose sizes and visibility the editor keeps.
    Holding Alt while it has the focus listens to the scene's monitor band. */
class EQScenesGUI : public juce::ChangeListener,
                    public SimpleStrecher,
                    public juce::KeyListener
{
public:
    explicit EQScenesGUI (EQScenes& element);
    ~EQScenesGUI() override;

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override { return false; }
    bool keyStateChanged (bool isKeyDown, juce::Component*) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;

    enum { purgeItem = 1 };
    /** "purge stored references": references that no longer resolve go to the trash, undoably. */
    void purgeReferences();
    /** Listens to the monitor band while Alt is down; nothing changes unless Alt changed. */
    void altStateChanged (bool altDown);

    ReferenceGUI* getOwnStrip() const { return ownStrip.getComponent(); }
    EditorHolder* getSelectedBandRow() const { return selectedBand.getComponent(); }
    BandListHolder* getBandListRow() const { return bandList.getComponent(); }
    /** The row of the product's modulation sources and connections; null for a product without. */
    ModulationPane* getModulationRow() const { return modulation.getComponent(); }
    EQMasterGUI* getMasterView() const { return master.getComponent(); }
    ReferencesPane* getReferencesRow() const { return references.getComponent(); }
    juce::ResizableBorderComponent& getBorder() noexcept { return border; }

private:
    juce::Component::SafePointer<ReferenceGUI> ownStrip;
    juce::Component::SafePointer<EditorHolder> selectedBand;
    juce::Component::SafePointer<BandListHolder> bandList;
    juce::Component::SafePointer<EQMasterGUI> master;
    juce::Component::SafePointer<ReferencesPane> references;
    juce::Component::SafePointer<ModulationPane> modulation;
    juce::ResizableBorderComponent border { this, nullptr };
    juce::WeakReference<EQScenes> element;
    bool altHeld = false;

    JUCE_DECLARE_NON_COPYABLE (EQScenesGUI)
};
} // namespace pallvenor
