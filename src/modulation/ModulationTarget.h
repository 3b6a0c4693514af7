#pragma once

#include "modulation/ModulationInfo.h"
#include "modulation/ModulationNode.h"
#include "object/TypeKeys.h"
#include "object/XmlAble.h"

#include <atomic>
#include <memory>

namespace pallvenor
{
class ModulationSource;
class ModulationTarget;

/** Told, from the last registered to the first, whenever a target's base value changes (a
    host-parameter connection publishes the value to its host slot from here). */
class ModulationValueWatcher
{
public:
    virtual ~ModulationValueWatcher() = default;
    virtual void targetValueChanged (ModulationTarget& target) = 0;
};

/** The receiving end of modulation: every parameter is one. Holds the single-precision copy of the
    value that the audio side reads, how connections fold into it, and the connections' XML. */
class ModulationTarget : public ModulationNode,
                         public virtual XmlAble,
                         public ModulationInfo
{
public:
    PALLVENOR_XMLABLE_TYPE (typekey::ModulationTarget)

    ModulationTarget();
    ~ModulationTarget() override;

    /** The value copy the audio side reads; a single aligned store per change. */
    float getFloatValue() const noexcept { return floatValue.load (std::memory_order_relaxed); }

    bool isAdditive() const noexcept { return additive; }
    bool isOffsetAdded() const noexcept { return offsetIsAdded; }
    float getBaseOffset() const noexcept { return baseOffset; }
    float getDepthMinimum() const noexcept { return depthMinimum; }
    float getDepthMaximum() const noexcept { return depthMaximum; }
    float getDepthDefault() const noexcept { return depthDefault; }
    bool isPerBlock() const noexcept { return perBlock; }
    bool hasConnectionOptions() const noexcept { return connectionOptions; }
    bool isRestricted() const noexcept { return restricted; }

    /** Stores the flag and sends a change message. */
    void setRestricted (bool shouldBeRestricted);

    /** Removes every connection, last first: through the undo manager when one is given. */
    void removeAllConnections (juce::UndoManager* history);

    /** Appends a child "modulations" holding the connections' XML. A "modulations" element read
        earlier whose connections could not be made yet is written back as it was read. */
    void writeModulations (juce::XmlElement& parent, int mode) const;

    /** Removes the current connections and reads the child "modulations" of element. */
    void readModulations (const juce::XmlElement& element, int mode, juce::UndoManager* history);

    /** The copy of the last "modulations" element read whose connections are not made yet; may be null. */
    const juce::XmlElement* getPendingModulationXml() const noexcept { return pendingModulationXml.get(); }

    void addValueWatcher (ModulationValueWatcher* watcher);
    void removeValueWatcher (ModulationValueWatcher* watcher);

    juce::String getTargetName() const { return getName(); }

    const juce::Array<ModulationSource*>& getExcludedSources() const noexcept { return excludedSources; }
    const juce::Array<ModulationConnection*>& getBlockConnections() const noexcept { return blockConnections; }
    const juce::Array<ModulationConnection*>& getVoiceConstantConnections() const noexcept { return voiceConstantConnections; }

    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

    using ModulationInfo::copyFrom;
    using XmlAble::copyFrom;

protected:
    void setFloatValue (float v) noexcept { floatValue.store (v, std::memory_order_relaxed); }

    /** Tells every watcher that the base value changed, last registered first. */
    void notifyValueWatchers();

    juce::Array<ModulationSource*> excludedSources;
    juce::Array<ModulationConnection*> voiceConstantConnections;
    juce::Array<ModulationConnection*> blockConnections;
    bool perBlock = true;
    bool connectionOptions = true;
    float baseOffset = 0.0f;
    float depthMinimum = -1.0f, depthMaximum = 1.0f, depthDefault = 1.0f;
    std::unique_ptr<juce::XmlElement> pendingModulationXml;
    bool additive = true;
    bool offsetIsAdded = true;
    bool restricted = false;

private:
    std::atomic<float> floatValue { 0.0f };
    juce::Array<ModulationValueWatcher*> valueWatchers;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModulationTarget)
};
} // namespace pallvenor
