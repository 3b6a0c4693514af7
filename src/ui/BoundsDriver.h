#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
/** A rectangle that announces every change with a change message; components follow it. */
class BoundsDriver : public juce::ChangeBroadcaster,
                     public juce::Rectangle<int>
{
public:
    BoundsDriver() = default;
    explicit BoundsDriver (juce::Rectangle<int> initial) : juce::Rectangle<int> (initial) {}
    ~BoundsDriver() override { masterReference.clear(); }

    void setFrom (const BoundsDriver& other) { setFrom (other.getRectangle()); }
    void setFrom (juce::Rectangle<int> r);

    juce::Rectangle<int> getRectangle() const noexcept { return *this; }

    /** Moves a driver to a new rectangle, undoably; a driver that is gone is left alone. */
    class UndoableBoundChange : public juce::UndoableAction
    {
    public:
        UndoableBoundChange (BoundsDriver& driver, juce::Rectangle<int> newBounds);
        bool perform() override;
        bool undo() override;

    private:
        juce::WeakReference<BoundsDriver> driver;
        juce::Rectangle<int> newBounds, oldBounds;
    };

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (BoundsDriver)
    JUCE_DECLARE_NON_COPYABLE (BoundsDriver)
};

/** A component whose bounds follow a driver, moved by getOffset() and scaled by getScale(). */
class BoundDrivenComponent : public juce::ChangeListener,
                             public juce::Component
{
public:
    explicit BoundDrivenComponent (BoundsDriver* driver);
    ~BoundDrivenComponent() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    virtual double getScale() const { return 1.0; }
    virtual juce::Point<int> getOffset() const { return {}; }
    virtual BoundsDriver* getDriver() const { return driver.get(); }

    /** The smallest whole-pixel rectangle holding the driver's rectangle, moved and scaled. */
    void followDriver();

private:
    juce::WeakReference<BoundsDriver> driver;
};
} // namespace pallvenor
