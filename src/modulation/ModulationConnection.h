#pragma once

#include "modulation/ModulationItem.h"
#include "modulation/ModulationTarget.h"
#include "parameters/DeZipper.h"
#include "parameters/ParameterKinds.h"

#include <atomic>

namespace pallvenor
{
class ModulationSource;

/** Links one source to one target with a depth. Owned by the connection list; sitting in that
    list attaches it to both ends, and its flags decide which source buffer it reads and in which
    of the target's arrays it is bound, so that the target's fold finds it.

    Binding changes the target's arrays under the target's lock, which the fold on the audio
    thread also takes: a connection the fold can see is alive and bound. */
class ModulationConnection : public ModulationItem,
                             public ModulationValueWatcher,
                             private ParameterListener
{
public:
    PALLVENOR_XMLABLE_TYPE (typekey::AudioItem)

    ModulationConnection (ModulationSource* source, ModulationTarget* target);
    ~ModulationConnection() override;

    //==============================================================================
    /** Unbinds, then binds again while shouldBeBound() holds. */
    virtual void rebind();
    /** Stores the rate in the smoothing coefficients, then rebinds. */
    virtual void setSampleRate (double sampleRate);
    /** Leaves both ends' connection arrays, then unregister(). */
    virtual void detach();
    virtual void restoreFromXml (const juce::XmlElement& element, int mode, juce::UndoManager* history);
    /** A new "modulationconnection" element (owned by the caller). A connection whose source is
        gone is still written, under the id its source had, so that it comes back with it; null
        only when it never had a source. */
    virtual juce::XmlElement* createXml (int mode) const;
    virtual bool isVoiceConstant() const { return voiceConstant; }
    /** The row component (owned by the caller); null while no editor is installed. */
    virtual juce::Component* createEditor();
    /** Leaves the arrays of both ends it is bound in. */
    virtual void unregister();
    virtual void bind();

    //==============================================================================
    void setPoly (bool shouldBePoly);
    void setVoiceConstant (bool shouldBeVoiceConstant);
    void setHighlighted (bool shouldBeHighlighted);
    bool isHighlighted() const noexcept { return highlighted; }
    bool isPoly() const noexcept { return poly; }

    ModulationSource* getSource() const;
    ModulationTarget* getTarget() const;
    void setSource (ModulationSource* newSource);
    /** The id of the source, also after the source has gone. */
    juce::String getSourceIdText() const;

    bool isSmoothed() const noexcept { return keep.load (std::memory_order_relaxed) != 1.0; }
    bool readsOwnBuffer() const noexcept { return readBuffer != nullptr && readBuffer == &ownBuffer; }
    bool isBound() const;
    bool shouldBeBound() const;

    /** Whether the target sits in a restricted chain; kinds of connection that may not act
        there read it. */
    void setRestricted (bool shouldBeRestricted) noexcept { restricted = shouldBeRestricted; }
    bool isRestricted() const noexcept { return restricted; }

    int getTargetIndex() const noexcept { return targetIndex; }
    void setTargetIndex (int index) noexcept { targetIndex = index; }
    float getStepping() const noexcept { return stepping; }
    float getVoiceConstantValue() const noexcept { return voiceConstantValue.load (std::memory_order_relaxed); }
    void setVoiceConstantValue (float v) noexcept { voiceConstantValue.store (v, std::memory_order_relaxed); }

    PercentageParameter& getDepthParameter() noexcept { return depth; }
    PercentageParameter& getSpeedParameter() noexcept { return smoothing.getSpeedParameter(); }
    const DeZipper& getSmoothing() const noexcept { return smoothing; }
    double getK() const noexcept { return k.load (std::memory_order_relaxed); }
    double getKeep() const noexcept { return keep.load (std::memory_order_relaxed); }

    ModulationBuffer& getOwnBuffer() noexcept { return ownBuffer; }
    const ModulationBuffer* getReadBuffer() const noexcept { return readBuffer; }
    const ModulationBuffer* getInputBuffer() const noexcept { return inputBuffer; }

    /** Audio thread, under the target's lock: the block this connection contributes for n samples
        (smoothed into the own buffer first when smoothing is on), or null when it adds nothing. */
    const ModulationBuffer* prepareBlockInput (int numSamples) noexcept;

    /** Reserves the own buffer for blocks up to blockSize, under the target's lock. */
    void reserveBlock (int blockSize);

    /** Reserves the own buffer for blocks up to blockSize and sets the sample rate. */
    void prepareToPlay (double sampleRate, int blockSize) override;

    //==============================================================================
    void targetValueChanged (ModulationTarget&) override {}
    void muteSoloStateChanged() override { rebind(); }
    void ownerListChanged (List* newOwner) override;
    void aboutToBeTrashed (juce::UndoManager* history) override;
    juce::Component* createItemComponent() override { return createEditor(); }

    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

protected:
    virtual void connectionBoundHook() {}
    virtual void connectionUnregisteredHook() {}

private:
    void parameterChanged (Parameter* changed, juce::UndoManager*) override;
    void updateCoefficients();
    bool inArrays() const;

    int targetIndex = 0;
    bool readsOwn = false;
    bool voiceConstant = false;
    PercentageParameter depth;
    float stepping = 1.0f;
    std::atomic<float> voiceConstantValue { 0.0f };
    const ModulationBuffer* inputBuffer = nullptr;
    ModulationBuffer ownBuffer;
    DeZipper smoothing;
    std::atomic<double> k { 0.0 }, keep { 1.0 };
    double smoothingState = 0.0;
    std::atomic<bool> smoothingReset { true };
    std::atomic<bool> sourceMuted { false };
    bool poly = false;
    bool highlighted = false;
    bool restricted = false;
    const ModulationBuffer* readBuffer = nullptr;
    juce::WeakReference<ModulationTarget> target;
    juce::WeakReference<ModulationSource> source;
    juce::String sourceIdText;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModulationConnection)
};
} // namespace pallvenor
