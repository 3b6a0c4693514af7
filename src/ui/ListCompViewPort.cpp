#include "ui/ListCompViewPort.h"

namespace pallvenor
{
ListCompViewPort::ListCompViewPort (ListReadInterface* listToShow, int orientation) : list (listToShow)
{
    auto* comp = new ListComp (listToShow, orientation);
    listComp = comp;
    setViewedComponent (comp, true);

    const bool horizontal = comp->isHorizontal();
    setScrollBarsShown (! horizontal, horizontal);

    if (listToShow != nullptr)
    {
        selection = &listToShow->getSelection();
        selection->addChangeListener (this);
    }
}

ListCompViewPort::~ListCompViewPort()
{
    if (auto* l = list.get(); l != nullptr && selection != nullptr && selection == &l->getSelection())
        selection->removeChangeListener (this);
}

bool ListCompViewPort::isHorizontal() const
{
    auto* comp = listComp.get();
    return comp != nullptr && comp->isHorizontal();
}

void ListCompViewPort::resized()
{
    ListViewportBase::resized();

    if (auto* comp = listComp.get())
    {
        if (comp->isHorizontal())
        {
            comp->setMinimumExtent (getMaximumVisibleWidth());
            comp->setSize (comp->getWidth(), getMaximumVisibleHeight());
        }
        else
        {
            comp->setMinimumExtent (getMaximumVisibleHeight());
            comp->setSize (getMaximumVisibleWidth(), comp->getHeight());
        }
    }

    scrollToSelection();
}

void ListCompViewPort::visibleAreaChanged (const juce::Rectangle<int>&)
{
    if (auto* comp = listComp.get())
        comp->updateLiveRows();
}

void ListCompViewPort::changeListenerCallback (juce::ChangeBroadcaster*) { scrollToSelection(); }

void ListCompViewPort::scrollToSelection()
{
    auto* comp = listComp.get();
    auto* l = list.get();

    if (busy || comp == nullptr || l == nullptr)
        return;

    const juce::ScopedValueSetter<bool> running (busy, true);
    const bool horizontal = comp->isHorizontal();
    const int content = horizontal ? comp->getWidth() : comp->getHeight();
    const int view = horizontal ? getViewWidth() : getViewHeight();
    const int range = content - view;

    // a content that fits the view has nowhere to scroll; a filtered list does not follow
    if (range <= 0 || l->getSelection().getNumSelected() == 0 || comp->isFiltered())
        return;

    const int offset = horizontal ? getViewPositionX() : getViewPositionY();
    const auto extent = comp->getSelectionExtent();
    int wanted = offset;

    const int below = (range - offset) - (content - extent.getEnd());

    if (below > 0)
        wanted = offset + below;

    // the start comes into view when both ends do not fit
    if (offset - extent.getStart() >= 1)
        wanted = extent.getStart();

    wanted = juce::jlimit (0, range, wanted);

    if (wanted == offset)
        return;

    if (horizontal)
        setViewPosition (wanted, getViewPositionY());
    else
        setViewPosition (getViewPositionX(), wanted);
}
} // namespace pallvenor
