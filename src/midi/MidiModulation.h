#pragma once

#include "modulation/AutomationLoop.h"
#include "modulation/ModulationConnection.h"
#include "modulation/ModulationSource.h"
#include "modulation/VeloMap.h"

#include <memory>

namespace pallvenor
{
class MidiModulationConnection;

/** A source whose value is one MIDI quantity, held as an input index into a range of
    getValueCount() values. It renders nothing: each of its connections maps the current index
    through a map of its own into one voice-constant value. */
class MidiModulationNode : public ModulationSource,
                           public VeloMapClient
{
public:
    PALLVENOR_XMLABLE_TYPE ("MidiModulationNode")

    MidiModulationNode();
    ~MidiModulationNode() override;

    /** Only connections made afterwards get the new size. At least 1. */
    void setValueCount (int n) noexcept;
    int getValueCount() const noexcept { return valueCount; }

    /** Takes a received value, clamped into the range, and gives every connection its mapped
        value. Message thread. */
    void setCurrentIndex (int index);
    int getCurrentIndex() const noexcept { return currentIndex; }

    VeloMap& getOwnMap() noexcept { return *map; }

    juce::Component* createEditor() override;
    ModulationConnection* createConnection (ModulationTarget* target, int index) override;
    ModulationSourceRenderer* createRenderer() override { return nullptr; }
    bool hasId (const juce::String& idText) const override { return idText == getName(); }
    juce::String getIdString() const override { return getName(); }
    juce::String getName() const override;
    juce::String getIconName() override { return "midi"; }
    int getInputPosition() override { return currentIndex; }

    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

private:
    int currentIndex = 0;
    int valueCount = 128;
    std::unique_ptr<VeloMap> map;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiModulationNode)
    JUCE_DECLARE_NON_COPYABLE (MidiModulationNode)
};

/** A connection from a MIDI node: its own map of one point per input index turns the node's
    current index into the connection's voice-constant value. It acts through that value only. */
class MidiModulationConnection : public VeloMapClient,
                                 public ModulationConnection,
                                 public AutomationLoopListener
{
public:
    MidiModulationConnection (MidiModulationNode* source, ModulationTarget* target, int numPoints);
    ~MidiModulationConnection() override;

    void mapChanged (VeloMap* changed) override;
    /** Applied to every map value before it goes into the table; the identity here. */
    virtual double transformValue (double v) { return v; }
    bool isVoiceConstant() const override { return ModulationConnection::isVoiceConstant(); }
    int getInputPosition() override { return displayIndex; }

    /** The table entry of index (clamped) becomes the voice-constant value. */
    void takeIndex (int index) noexcept;

    /** A right click offers "delete" for the map's selected nodes, in one undo step. */
    void nodeMenu (AutomationNode* node, const juce::MouseEvent& event) override;
    void handleNodeMenuResult (AutomationNode* node, int result, juce::Component* component);

    juce::Component* createEditor() override;
    void restoreFromXml (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;
    juce::XmlElement* createXml (int mode) const override;

    VeloMap& getOwnMap() noexcept { return *map; }
    int getTableSize() const noexcept { return tableSize; }
    const float* getValueTable() const noexcept { return table.get(); }

private:
    std::unique_ptr<VeloMap> map;
    std::unique_ptr<float[]> table;
    int tableSize = 1;
    int displayIndex = 0;
    juce::WeakReference<MidiModulationNode> node;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiModulationConnection)
    JUCE_DECLARE_NON_COPYABLE (MidiModulationConnection)
};
} // namespace pallvenor
