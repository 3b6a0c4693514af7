#pragma once

#include "JuceHeader.h"

#include <memory>

namespace pallvenor
{
/** Rows with minimum, maximum and preferred sizes between draggable bars, laid out by the
    framework's stretchable layout manager. With a component ID, the row sizes (the bar
    positions) and the rows' visibility live in the UI state of the editor window. A negative
    size is a proportion of the strecher's extent, as in the layout manager. Message thread only. */
class SimpleStrecher : public juce::Component,
                       public juce::ComponentListener
{
public:
    /** The height of a bar between two rows. */
    static constexpr int barSize = 6;

    class LayoutRow
    {
    public:
        LayoutRow (SimpleStrecher& owner, juce::Component* component, double minimum, double maximum,
                   double preferred, bool fill);
        ~LayoutRow();

        /** Minimum, maximum and preferred are equal: no bar next to it moves. */
        bool isFixed() const noexcept { return minimum == maximum && maximum == preferred; }
        /** The preferred size in pixels for a strecher of that extent. */
        int getExtent (int strecherExtent) const;

        double minimum, maximum, preferred;
        bool fill;
        bool visibilityFollowsState = true;
        int layoutIndex = -1;
        std::unique_ptr<juce::Component> component;
        juce::Component::SafePointer<SimpleStrecher> strecher;

        JUCE_DECLARE_NON_COPYABLE (LayoutRow)
    };

    /** vertical: rows stacked top to bottom; otherwise side by side. */
    explicit SimpleStrecher (bool vertical);
    ~SimpleStrecher() override;

    /** Takes ownership of the component and shows it as the next row. A fill row takes what the
        other rows leave. */
    LayoutRow* addRow (juce::Component* component, double minimum, double maximum, double preferred, bool fill = false);
    LayoutRow* findRow (const juce::Component* component) const;
    int getNumRows() const noexcept { return rows.size(); }
    LayoutRow* getRow (int index) const noexcept { return rows[index]; }

    /** The strecher sizes itself to its rows. */
    void setFitToContent (bool shouldFit) { fitToContent = shouldFit; }
    bool isVertical() const noexcept { return vertical; }
    int getExtent() const noexcept { return vertical ? getHeight() : getWidth(); }

    int getNumBars() const noexcept { return bars.size(); }
    juce::StretchableLayoutResizerBar* getBar (int index) const noexcept { return bars[index]; }
    juce::StretchableLayoutManager& getLayout() noexcept { return layout; }
    bool hasRestoredUIState() const noexcept { return stateRestored; }
    bool isRebuildPending() const noexcept { return rebuildPending; }

    /** Puts the visible rows with bars between them into the layout manager and lays out. */
    void rebuild();
    void saveUIState();
    void restoreUIState();

    void resized() override;
    void parentHierarchyChanged() override;
    void componentVisibilityChanged (juce::Component& component) override;
    void componentMovedOrResized (juce::Component&, bool, bool) override {}

private:
    /** A stored size made safe for the row: a pixel row stays within its minimum and maximum, a
        proportional row within 0..1 of the extent; anything else keeps the current size. */
    static double clampStoredSize (const LayoutRow& row, double size);

    juce::Array<juce::Component*> components;
    juce::OwnedArray<LayoutRow> rows;
    juce::OwnedArray<juce::StretchableLayoutResizerBar> bars;
    bool vertical;
    bool fitToContent = false;
    bool stateRestored = false;
    bool rebuildPending = false;
    bool restoring = false;
    juce::StretchableLayoutManager layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleStrecher)
};
} // namespace pallvenor
