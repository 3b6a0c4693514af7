/*
 * Keeps a strip as long as the sum of its rows and places them along one axis. A row that changes
 * its own bounds reaches childBoundsChanged, which has updateSize measure the rows and resize the
 * strip, and that ends in resized, where the rows are placed.
 */
#include "ui/ContentSizedComponent.h"

#include "ui/TarvilLook.h"

namespace pallvenor
{
ContentSizedComponent::ContentSizedComponent (int o) : orientation (o == 1 ? 1 : 0) {}

ContentSizedComponent::~ContentSizedComponent()
{
    // the rows go before the component that laid them out
    layingOut = true;
    rows.clear();
}

void ContentSizedComponent::addChild (juce::Component* row)
{
    // A row already in the strip is ignored, since OwnedArray would delete a component held twice
    // two times.
    if (row == nullptr || rows.contains (row))
        return;

    rows.add (row);
    addAndMakeVisible (row);
}

int ContentSizedComponent::indexOfChild (const juce::Component* row) const
{
    for (int i = rows.size(); --i >= 0;)
        if (rows.getUnchecked (i) == row)
            return i;

    return -1;
}

int ContentSizedComponent::rowExtent (const juce::Component& row) const
{
    return juce::jmax (orientation == 1 ? row.getWidth() : row.getHeight(), TarvilLook::getInstance()->rowHeight);
}

int ContentSizedComponent::getContentExtent() const
{
    int total = 0;

    for (auto* row : rows)
        total += rowExtent (*row);

    return total;
}

void ContentSizedComponent::setExtent (int extent)
{
    if (orientation == 1)
        setSize (extent, getHeight());
    else
        setSize (getWidth(), extent);
}

void ContentSizedComponent::updateSize()
{
    const int total = getContentExtent();

    // setSize does not call resized when the size is unchanged, so a new row order or split needs
    // the direct call.
    if (total == getExtent())
        resized();
    else
        setExtent (total);
}

void ContentSizedComponent::resized()
{
    // placing a row reports its bounds back here; that is this layout, not a change
    const juce::ScopedValueSetter<bool> busy (layingOut, true);
    int position = 0;

    // Walking backwards puts the newest row first: rows of 30 and then 50 pixels, both above the
    // minimum, land at 50 and 0.
    for (int i = rows.size(); --i >= 0;)
    {
        auto* row = rows.getUnchecked (i);
        const int extent = rowExtent (*row);

        if (orientation == 1)
            row->setBounds (position, 0, extent, getHeight());
        else
            row->setBounds (0, position, getWidth(), extent);

        position += extent;
    }
}

void ContentSizedComponent::childBoundsChanged (juce::Component*)
{
    if (! layingOut)
        updateSize();
}
} // namespace pallvenor
