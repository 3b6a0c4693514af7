#pragma once

#include "JuceHeader.h"
#include "ui/ListComp.h"
#include "ui/ViewPort.h"

namespace pallvenor
{
/** A list component in a viewport that follows the selection: after each layout and on each
    selection change it scrolls just far enough to bring the selected rows into view (their start
    wins when they do not fit). The list component spans the view across the orientation and at
    least the view along it, so clicks below the rows reach the list. While a filter hides items
    the selection is not followed. */
class ListCompViewPort : public ViewPort,
                         public juce::ChangeListener
{
public:
    explicit ListCompViewPort (ListReadInterface* list, int orientation = ListComp::vertical);
    ~ListCompViewPort() override;

    ListComp* getListComp() const { return listComp.get(); }

    void scrollToSelection();

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    juce::WeakReference<ListReadInterface> list;
    juce::WeakReference<ListComp> listComp;
    juce::SelectedItemSet<ListItem*>* selection = nullptr;
    bool busy = false;

    JUCE_DECLARE_NON_COPYABLE (ListCompViewPort)
};
} // namespace pallvenor
