#pragma once

#include "JuceHeader.h"
#include "ui/AudioItemComp.h"

#include <memory>

namespace pallvenor
{
class IconButton;
class MultiFXChainElement;

/** The tile of a chain element in a chain list: icon, name, bypass, move up and down, delete, and
    the modulation connections of the element below them. The tile is dragged and dropped to
    reorder the chain, and its menu groups the selected elements into a sub-chain and back; each
    change is one undo step. While the element may not play in its restricted chain the tile is
    veiled. Message thread only. */
class MultiFXChainElemtGUI : public AudioItemComp,
                             public juce::ChangeListener,
                             public juce::Button::Listener
{
public:
    /** Menu entries of the tile; the row's own entries follow from firstRowEntry on. */
    enum MenuEntry
    {
        groupEntry = 1,
        ungroupEntry = 2,
        firstRowEntry = 1000
    };

    explicit MultiFXChainElemtGUI (MultiFXChainElement& element);
    ~MultiFXChainElemtGUI() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void fillItemMenu (juce::PopupMenu& menu, int firstId) override;
    void handleItemMenuResult (int id) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void itemOrSelectionChanged (juce::ChangeBroadcaster* source) override;
    bool isInterestedInState (DrovankTreeItemDragAndDropComponent& state) override;
    void objectsDropped (int x, int y, DrovankTreeItemDragAndDropComponent& state) override;
    MultiFXChainElement* getElement() const;
    IconButton& getDownButton() noexcept { return *downButton; }
    IconButton& getUpButton() noexcept { return *upButton; }
    IconButton& getIconButton() noexcept { return *iconButton; }
    juce::Component& getModulationList() noexcept { return *modulationList; }

    /** Whether the element may not play in its restricted chain. */
    bool isVeiled() const;

    /** Where a dragged element lands in this tile's chain when dropped at y: its final index,
        or -1 when the drop changes nothing or is not a move of a chain element. */
    int getDropIndex (MultiFXChainElement& dragged, int y) const;

private:
    void refresh();
    void updateHeight();
    void bringEditorForward();
    void moveBy (int step);
    void groupSelection();
    void ungroup();
    MultiFXChainElement* findDraggedElement (DrovankTreeItemDragAndDropComponent& state) const;
    bool acceptsElementDrop (DrovankTreeItemDragAndDropComponent& state) const;

    /** Hears the modulation list change its height (the drop part already is a component
        listener, of the tile itself). */
    struct ListWatcher : juce::ComponentListener
    {
        explicit ListWatcher (MultiFXChainElemtGUI& o) : owner (o) {}
        void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
        {
            if (wasResized)
                owner.updateHeight();
        }
        MultiFXChainElemtGUI& owner;
    };

    ListWatcher listWatcher { *this };
    std::unique_ptr<IconButton> downButton;
    std::unique_ptr<IconButton> upButton;
    std::unique_ptr<IconButton> iconButton;
    juce::WeakReference<MultiFXChainElement> element;
    std::unique_ptr<juce::Component> modulationList;

    JUCE_DECLARE_NON_COPYABLE (MultiFXChainElemtGUI)
};
} // namespace pallvenor
