#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
/** A strip that stacks its rows along one direction and sizes itself to their sum: the row added
    last sits at the top (or the left). A row counts at least one row height of the look. */
class ContentSizedComponent : public juce::Component
{
public:
    /** orientation 0 stacks top to bottom, 1 left to right. */
    explicit ContentSizedComponent (int orientation);
    ~ContentSizedComponent() override;

    /** Takes ownership of the row and shows it. */
    void addChild (juce::Component* row);
    /** -1 when the component is no row. */
    int indexOfChild (const juce::Component* row) const;
    int getNumRows() const noexcept { return rows.size(); }
    juce::Component* getRow (int index) const noexcept { return rows[index]; }

    /** The sum of the rows' extents. */
    int getContentExtent() const;
    /** Width for orientation 1, else height. */
    int getExtent() const noexcept { return orientation == 1 ? getWidth() : getHeight(); }
    void setExtent (int extent);
    int getOrientation() const noexcept { return orientation; }

    /** Takes the rows' total extent, or lays them out again when it already has it. */
    void updateSize();

    void resized() override;
    void childBoundsChanged (juce::Component*) override;

protected:
    int rowExtent (const juce::Component& row) const;

    juce::OwnedArray<juce::Component> rows;

private:
    int orientation;
    bool layingOut = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContentSizedComponent)
};
} // namespace pallvenor
