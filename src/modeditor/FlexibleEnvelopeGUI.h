#pragma once

#include "JuceHeader.h"
#include "timeline/AutomationLoopGUI.h"
#include "timeline/TimeRulerGUI.h"
#include "timeline/Zoomed.h"
#include "timeline/ZoomerViewPort.h"
#include "ui/IconButton.h"
#include "ui/NamableObjectLabel.h"
#include "ui/ToolbarSlider.h"

#include <memory>

namespace pallvenor
{
class FlexibleEnvelope;
class FlexibleEnvelopeSegment;
class PresetListGUI;
class SimpleStrecher;

/** The curve of a flexible envelope: its node editor over a time ruler, with the sustain region
    and the release marked over the nodes. Zoomable up to 200 times across, not at all upright.
    Holds the envelope weakly: one that has gone leaves the area without marks. Message thread. */
class FlexibleEnvelopeGUI : public juce::Component,
                            public juce::ChangeListener
{
public:
    static constexpr float maxZoomX = 200.0f;
    static constexpr float maxZoomY = 1.0f;
    static constexpr int rulerHeight = 10;

    explicit FlexibleEnvelopeGUI (FlexibleEnvelope& envelope);
    ~FlexibleEnvelopeGUI() override;

    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    Zoomed& getZoomed() noexcept { return zoomed; }
    AutomationLoopGUI& getNodeEditor() noexcept { return nodeEditor; }
    TimeRulerGUI& getRuler() noexcept { return ruler; }
    FlexibleEnvelope* getEnvelope() const;

private:
    Zoomed zoomed { *this };
    AutomationLoopGUI nodeEditor;
    TimeRulerGUI ruler;
    juce::WeakReference<ModulationSource> envelope;

    JUCE_DECLARE_NON_COPYABLE (FlexibleEnvelopeGUI)
};

/** One segment of the envelope in its list: name, time, whether the time shows in the envelope's
    row, level, whether the level shows there. Filled with the accent colour while its node is
    selected. Message thread. */
class SegmentModulationsGUI : public juce::Component,
                              public juce::ChangeListener,
                              public juce::Button::Listener
{
public:
    explicit SegmentModulationsGUI (FlexibleEnvelopeSegment& segment);
    ~SegmentModulationsGUI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    FlexibleEnvelopeSegment* getSegment() const;
    ToolbarSlider& getTimeSlider() noexcept { return timeSlider; }
    ToolbarSlider& getVolumeSlider() noexcept { return volumeSlider; }
    IconButton& getClockButton() noexcept { return clockButton; }
    IconButton& getVolumeButton() noexcept { return volumeButton; }
    NamableObjectLabel& getNameLabel() noexcept { return nameLabel; }

private:
    ToolbarSlider timeSlider;
    ToolbarSlider volumeSlider;
    IconButton clockButton { "clock" };
    IconButton volumeButton { "volume" };
    NamableObjectLabel nameLabel;
    juce::WeakReference<AutomationNode> segment;
    juce::WeakReference<ModulationSource> envelope;

    JUCE_DECLARE_NON_COPYABLE (SegmentModulationsGUI)
};

/** The list of an envelope's segments, one SegmentModulationsGUI per row, rebuilt when the
    segments change. Message thread. */
class EnvelopeSegmentModulationsGUI : public juce::ListBox,
                                      public juce::ChangeListener
{
public:
    explicit EnvelopeSegmentModulationsGUI (FlexibleEnvelope& envelope);
    ~EnvelopeSegmentModulationsGUI() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    SegmentModulationsGUI* getRow (int row) const;

private:
    /** One row per segment; the rows hold their segments weakly. */
    struct Rows : public juce::ListBoxModel
    {
        explicit Rows (EnvelopeSegmentModulationsGUI& o) : owner (o) {}
        int getNumRows() override;
        void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
        juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
        EnvelopeSegmentModulationsGUI& owner;
    };

    Rows rows { *this };
    juce::WeakReference<ModulationSource> envelope;
    juce::Array<juce::WeakReference<AutomationNode>> shown;

    JUCE_DECLARE_NON_COPYABLE (EnvelopeSegmentModulationsGUI)
};

/** The editor of a flexible envelope: its preset bar over the segment list and the zoomable
    curve side by side, with a bar between them to share the width. Message thread. */
class FlexibleEnvelopeGUIZ : public juce::Component
{
public:
    explicit FlexibleEnvelopeGUIZ (FlexibleEnvelope& envelope);
    ~FlexibleEnvelopeGUIZ() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    PresetListGUI& getPresetBar() noexcept { return *presetBar; }
    FlexibleEnvelopeGUI& getCurve() noexcept { return curve; }
    SimpleStrecher& getLayout() noexcept { return *layout; }
    EnvelopeSegmentModulationsGUI* getSegmentList() const { return segmentList.getComponent(); }
    ZoomerViewPort* getViewPort() const { return viewPort.getComponent(); }

private:
    std::unique_ptr<PresetListGUI> presetBar;
    FlexibleEnvelopeGUI curve;
    std::unique_ptr<SimpleStrecher> layout;
    juce::Component::SafePointer<EnvelopeSegmentModulationsGUI> segmentList;
    juce::Component::SafePointer<ZoomerViewPort> viewPort;

    JUCE_DECLARE_NON_COPYABLE (FlexibleEnvelopeGUIZ)
};
} // namespace pallvenor
