#pragma once

#include "JuceHeader.h"
#include "modeditor/MapEditor.h"
#include "timeline/LoopGUI.h"
#include "ui/ParameterSlider.h"
#include "ui/ToolbarSlider.h"

#include <memory>

namespace pallvenor
{
class LFO;
class ModulationSource;

/** The editor of an LFO: its note length and rate on top, its wave below and a strip with its
    phase marker along the bottom. It holds the LFO weakly; the controls hold their parameters
    and the map weakly too, so an LFO deleted behind the editor leaves it inert. Message thread. */
class LFOGUI : public juce::Component
{
public:
    static constexpr int loopStripHeight = 20;

    explicit LFOGUI (LFO& lfo);
    ~LFOGUI() override;

    void resized() override;

    LFO* getLFO() const;
    MapEditorII& getMapEditor() noexcept { return mapEditor; }
    ToolbarSlider& getFreqSlider() noexcept { return freqSlider; }
    ParameterSlider& getTempoSlider() noexcept { return tempoSlider; }
    LoopGUI& getLoopEditor() noexcept { return loopEditor; }

private:
    /** Hands a press in the wave to the LFO, so a click there keeps it in front of the context
        editor, for as long as the LFO lives (the LFO itself may go before its editor). */
    struct ContextForwarder : public juce::MouseListener
    {
        explicit ContextForwarder (LFOGUI& o) : owner (o) {}
        void mouseDown (const juce::MouseEvent& e) override;
        LFOGUI& owner;
    };

    juce::WeakReference<ModulationSource> lfo;
    MapEditorII mapEditor;
    ToolbarSlider freqSlider;
    ParameterSlider tempoSlider;
    LoopGUI loopEditor;
    ContextForwarder forwarder { *this };

    JUCE_DECLARE_NON_COPYABLE (LFOGUI)
};
} // namespace pallvenor
