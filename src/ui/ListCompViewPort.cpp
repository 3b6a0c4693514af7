#include "ui/ListCompViewPort.h"

namespace pallvenor
{
ListCompViewPort::ListCompViewPort (ListReadInterface* listToShow, int orientationToUse)
    : ViewPort (new ListComp (listToShow, orientationToUse), orientationToUse), list (listToShow)
{
    listComp = dynamic_cast<ListComp*> (getContentComponent());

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

void ListCompViewPort::resized()
{
    ViewPort::resized();

    // the list reaches to the end of the view, so clicks below its rows land on it
    if (auto* comp = listComp.get())
        comp->setMinimumExtent (getVisibleExtent());

    scrollToSelection();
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
    const int range = horizontal ? getScrollRangeX() : getScrollRangeY();

    // a content that fits the view has nowhere to scroll; a filtered list does not follow
    if (range <= 0 || l->getSelection().getNumSelected() == 0 || comp->isFiltered())
        return;

    const int contentExtent = horizontal ? comp->getWidth() : comp->getHeight();
    const int view = contentExtent - range;
    const int offset = horizontal ? getScrollOffsetX() : getScrollOffsetY();
    const auto extent = comp->getSelectionExtent();
    int wanted = offset;

    const int below = extent.getEnd() - offset - view;

    if (below > 0)
        wanted = offset + below;

    // the start comes into view when both ends do not fit
    if (offset - extent.getStart() >= 1)
        wanted = extent.getStart();

    wanted = juce::jlimit (0, range, wanted);

    if (wanted == offset)
        return;

    // positions are fractions of the range: half a pixel more lands exactly on the wanted one
    const double position = juce::jmin (1.0, ((double) wanted + 0.5) / (double) range);

    if (horizontal)
        setScrollX (position);
    else
        setScrollY (position);
}
} // namespace pallvenor
