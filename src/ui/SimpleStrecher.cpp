/*
 * Lines components up vertically or horizontally with a resizer bar between neighbours, and keeps
 * row sizes and visibility in a UI state element named by the component ID. addRow() only marks a
 * rebuild; the next resized() runs it, and rebuild() turns the visible rows into layout items
 * before coming back to resized() to place them and save. The state has to be read before it is
 * written: stateRestored holds back saving until restoreUIState() has found its element, and
 * restoring mutes the visibility callback during the read.
 */
#include "ui/SimpleStrecher.h"

#include "object/StoredNumbers.h"
#include "object/UIStateSource.h"
#include "ui/UIStateValues.h"

#include <cmath>

namespace pallvenor
{
namespace
{
/** The largest size in pixels a stored row may ask for. */
constexpr double maxStoredPixels = 100000.0;

// A negative size is a fraction of the extent, any other a pixel count: -0.25 of 400 gives 100,
// while 80 stays 80.
int toPixels (double size, int extent)
{
    return size < 0 ? (int) std::abs (extent * size) : (int) size;
}
} // namespace

//==============================================================================
SimpleStrecher::LayoutRow::LayoutRow (SimpleStrecher& owner, juce::Component* c, double min, double max, double pref,
                                      bool shouldFill)
    : minimum (min), maximum (max), preferred (pref), fill (shouldFill), component (c), strecher (&owner)
{
}

SimpleStrecher::LayoutRow::~LayoutRow() = default;

int SimpleStrecher::LayoutRow::getExtent (int strecherExtent) const
{
    return toPixels (preferred, strecherExtent);
}

//==============================================================================
SimpleStrecher::SimpleStrecher (bool isVertical) : vertical (isVertical) {}

SimpleStrecher::~SimpleStrecher()
{
    for (auto* row : rows)
        row->component->removeComponentListener (this);

    // This list holds plain pointers, some of them to bars, so it is emptied before the bars are
    // deleted.
    components.clear();
    bars.clear();
    rows.clear();
}

SimpleStrecher::LayoutRow* SimpleStrecher::addRow (juce::Component* component, double minimum, double maximum,
                                                  double preferred, bool fill)
{
    // A component can have one row only; a null or repeated one adds nothing and gives null.
    if (component == nullptr || findRow (component) != nullptr)
        return nullptr;

    auto* row = rows.add (new LayoutRow (*this, component, minimum, maximum, preferred, fill));
    // Made visible before the listener is registered, so that this does not arrive in
    // componentVisibilityChanged().
    addAndMakeVisible (component);
    component->addComponentListener (this);

    // laid out at the next resize, also where no UI state is kept
    rebuildPending = true;
    return row;
}

SimpleStrecher::LayoutRow* SimpleStrecher::findRow (const juce::Component* component) const
{
    for (auto* row : rows)
        if (row->component.get() == component)
            return row;

    return nullptr;
}

void SimpleStrecher::rebuild()
{
    rebuildPending = false;

    // Without an area there is nothing to measure against, so the rebuild stays pending for a
    // later resize.
    if (getWidth() < 1 || getHeight() < 1)
    {
        rebuildPending = true;
        return;
    }

    components.clear();
    bars.clear();
    layout.clearAllItems();

    juce::Array<LayoutRow*> visibleRows;

    for (auto* row : rows)
    {
        // Hidden rows keep -1, which tells saveUIState() that they have no layout item to read a
        // size from.
        row->layoutIndex = -1;

        if (row->component->isVisible())
            visibleRows.add (row);
    }

    const int extent = getExtent();
    int othersTotal = 0;

    // One bar is counted per row that does not fill. With a single fill row this is the exact
    // number of bars: three visible rows have two others and two bars.
    for (auto* row : visibleRows)
        if (! row->fill)
            othersTotal += row->getExtent (extent) + barSize;

    int index = 0;
    int total = 0;

    for (int k = 0; k < visibleRows.size(); ++k)
    {
        auto* row = visibleRows.getUnchecked (k);

        if (k > 0)
        {
            // Rows and bars share one numbering, and components must follow it because the layout
            // matches by position: three rows give row 0, bar 1, row 2, bar 3, row 4. A bar lies
            // across the stacking direction, hence the negated flag.
            auto* bar = bars.add (new juce::StretchableLayoutResizerBar (&layout, index, ! vertical));
            addAndMakeVisible (bar);
            components.add (bar);
            layout.setItemLayout (index, barSize, barSize, barSize);

            // a fixed row next to it: nothing to drag
            if (visibleRows.getUnchecked (k - 1)->isFixed() || row->isFixed())
            {
                bar->setEnabled (false);
                bar->setMouseCursor (juce::MouseCursor::NormalCursor);
                bar->setInterceptsMouseClicks (false, false);
                bar->setRepaintsOnMouseActivity (false);
            }

            ++index;
            // a fitted strecher has room for its bars too, or the layout would squeeze the rows
            total += barSize;
        }

        row->layoutIndex = index;
        components.add (row->component.get());

        double preferred = row->preferred;

        // fixed rows wider than the strecher would leave a negative size, which the layout
        // manager reads as a proportion
        if (row->fill)
            preferred = juce::jmax ((double) (extent - othersTotal), (double) toPixels (row->minimum, extent));

        layout.setItemLayout (index, row->minimum, row->maximum, preferred);
        ++index;
        total = (int) (total + toPixels (preferred, extent));
    }

    if (! fitToContent)
    {
        resized();
        return;
    }

    // setSize() calls resized() only when the size really changes, so an already fitting strecher
    // has to be laid out directly.
    if (vertical ? total == getHeight() : total == getWidth())
        resized();
    else if (vertical)
        setSize (getWidth(), total);
    else
        setSize (total, getHeight());
}

void SimpleStrecher::resized()
{
    // rebuild() clears the flag before it calls back here, so the second pass goes on to the
    // layout.
    if (rebuildPending)
    {
        rebuild();
        return;
    }

    // an ID given after the strecher was placed: read the state before the first write
    if (! stateRestored && getComponentID().isNotEmpty()
        && UIStateSource::getStateElementFor (this, getComponentID()) != nullptr)
    {
        restoreUIState();
        return;
    }

    layout.layOutComponents (components.getRawDataPointer(), components.size(), 0, 0, getWidth(), getHeight(),
                             vertical, true);
    saveUIState();
}

void SimpleStrecher::parentHierarchyChanged()
{
    // Being added to a parent may make a state source reachable for the first time; once the state
    // is read, later moves leave it alone.
    if (! stateRestored && UIStateSource::findFor (this) != nullptr)
        restoreUIState();
}

void SimpleStrecher::componentVisibilityChanged (juce::Component& component)
{
    if (restoring)
        return;

    auto* row = findRow (&component);

    if (row == nullptr)
        return;

    // Records the current sizes of the other visible rows before the rebuild, which would
    // otherwise start from their older preferred sizes.
    saveUIState();

    if (! stateRestored)
    {
        rebuild();
        return;
    }

    rebuildPending = true;
    // The strecher grows or shrinks by the row and one bar, so the other rows can keep their
    // sizes. The rebuild marked above runs in the resize that follows.
    const int change = (row->getExtent (getExtent()) + barSize) * (component.isVisible() ? 1 : -1);
    const int newExtent = juce::jmax (0, getExtent() + change);

    if (vertical)
        setSize (getWidth(), newExtent);
    else if (newExtent == getWidth())
        resized();
    else
        setSize (newExtent, getHeight());
}

// Keeps a stored size usable for its row: with limits of 50 and 200 pixels, 500 becomes 200, and a
// value that is not finite falls back to the preferred size. If one of the row's sizes is a
// proportion, pixel limits cannot be compared with it, so only the broad range from -1 to
// maxStoredPixels applies.
double SimpleStrecher::clampStoredSize (const LayoutRow& row, double size)
{
    if (! std::isfinite (size))
        return row.preferred;

    const bool proportional = row.preferred < 0 || row.minimum < 0 || row.maximum < 0;

    if (proportional)
        return juce::jlimit (-1.0, maxStoredPixels, size);

    // The inner jmax keeps the upper limit from falling below the lower one, which jlimit
    // requires.
    return juce::jlimit (row.minimum, juce::jmax (row.minimum, row.maximum), size);
}

void SimpleStrecher::saveUIState()
{
    // before the stored state was read, writing would replace it
    if (restoring || ! stateRestored)
        return;

    const auto id = getComponentID();

    if (id.isEmpty() || getWidth() < 1 || getHeight() < 1)
        return;

    auto* source = UIStateSource::findFor (this);
    auto* state = source != nullptr ? source->getStateElement (id) : nullptr;

    if (state == nullptr)
        return;

    // Sizes are taken from the layout only while the strecher is shown in a parent; otherwise the
    // last known ones are written.
    if (isVisible() && getParentComponent() != nullptr)
    {
        const int extent = getExtent();

        for (auto* row : rows)
        {
            if (row->layoutIndex < 0 || ! row->component->isVisible())
                continue;

            const int size = layout.getItemCurrentAbsoluteSize (row->layoutIndex);
            // A fill row is kept as a proportion, so 150 of 400 pixels becomes -0.375; other rows
            // keep pixels.
            row->preferred = row->fill ? -(size / (double) extent) : (double) size;
        }
    }

    for (int n = rows.size(); --n >= 0;)
    {
        auto* row = rows.getUnchecked (n);
        juce::XmlElement* element = nullptr;

        // Elements are matched by their index attribute, not by their order, so existing ones are
        // updated in place.
        for (auto* child = state->getFirstChildElement(); child != nullptr && element == nullptr;
             child = child->getNextElement())
            if (child->hasAttribute ("index") && child->getStringAttribute ("index").trim() == juce::String (n))
                element = child;

        if (element == nullptr)
        {
            element = state->createNewChildElement ("row");
            element->setAttribute ("index", n);
        }

        const bool visible = row->component->isVisible();
        setStoredNumber (*element, "size", row->preferred);
        element->setAttribute ("visible", visible ? 1 : 0);

        const auto rowID = row->component->getComponentID();

        // A row component with an ID of its own gets the visible flag in its own state element
        // too.
        if (rowID.isNotEmpty())
            if (auto* own = source->getStateElement (rowID))
                own->setAttribute ("visible", visible ? 1 : 0);
    }
}

void SimpleStrecher::restoreUIState()
{
    auto* source = UIStateSource::findFor (this);

    if (source == nullptr)
        return;

    const auto id = getComponentID();
    auto* state = id.isNotEmpty() ? source->getStateElement (id) : nullptr;

    if (state != nullptr)
    {
        // showing or hiding a row below must not write the state that is being read
        const juce::ScopedValueSetter<bool> reading (restoring, true);

        for (auto* child = state->getFirstChildElement(); child != nullptr; child = child->getNextElement())
        {
            // An element without an index counts as row 0.
            double index = 0.0;

            if (child->hasAttribute ("index"))
            {
                auto stored = readUIStateNumber (*child, "index");

                if (! stored || *stored != std::floor (*stored))
                    continue;

                index = *stored;
            }

            // Checked while still a double, so an infinite or huge index never reaches the cast to
            // int.
            if (index < 0 || index >= rows.size())
                continue;

            auto* row = rows.getUnchecked ((int) index);

            // The size of a fill row is not read, since rebuild() works it out from the space
            // left.
            if (! row->fill)
                if (auto size = readUIStateNumber (*child, "size"))
                    row->preferred = clampStoredSize (*row, *size);

            if (auto visible = readUIStateFlag (*child, "visible"))
                row->component->setVisible (*visible);
        }

        // Set before rebuild(), whose resized() would otherwise start reading the state again.
        stateRestored = true;
    }

    rebuild();
}
} // namespace pallvenor
