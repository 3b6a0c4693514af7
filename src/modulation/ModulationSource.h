#pragma once

#include "modulation/ModulationItem.h"
#include "modulation/ModulationNode.h"
#include "object/ContextEditorSource.h"
#include "object/TypeKeys.h"

namespace pallvenor
{
class ModulationConnection;
class ModulationSource;
class ModulationSourceList;
class ModulationTarget;

/** Something that offers modulation sources. */
class ModulationSourceProvider : public virtual juce::ChangeBroadcaster
{
public:
    ~ModulationSourceProvider() override = default;
    virtual juce::Array<ModulationSource*> getModulationSourceArray() = 0;
};

/** Anything that owns connections or modulatable parameters: sources, effect elements, the
    connection list. */
class ModulationConnectionSource : public ModulationSourceProvider
{
public:
    /** The distinct sources behind getConnections(), last connection first; sources hidden from
        gathering and connections whose source is gone add nothing. */
    virtual juce::Array<ModulationSource*> getModulationSources();
    virtual juce::Array<ModulationConnection*> getConnections() = 0;

    juce::Array<ModulationSource*> getModulationSourceArray() override { return getModulationSources(); }

private:
    // editors that list the connections hold their context weakly
    JUCE_DECLARE_WEAK_REFERENCEABLE (ModulationConnectionSource)
};

/** Renders one voice of a source into the source's voice buffer; made by the source, owned by
    the caller. */
class ModulationSourceRenderer
{
public:
    virtual ~ModulationSourceRenderer() = default;
    virtual void reset() = 0;
    virtual void voiceStarted() {}
    virtual void voiceReleased() {}
    virtual void voiceStopped() {}
    virtual void render (int numSamples, int startSample, const juce::AudioPlayHead::CurrentPositionInfo& position) = 0;
};

/** The producing end of modulation: a named, mutable list item with a mono block buffer and a
    voice buffer, and the arrays of the connections bound to it.

    A source that goes away takes its attached connections with it, but leaves each one's XML
    with its target, which makes the connection again once a source with that id exists. */
class ModulationSource : public ModulationNode,
                         public ModulationItem,
                         public ModulationConnectionSource,
                         public ContextEditorSource,
                         public virtual DraggableObject
{
public:
    PALLVENOR_XMLABLE_TYPE (typekey::ModulationSource)

    explicit ModulationSource (const juce::String& initialName = "source");
    ~ModulationSource() override;

    /** Sizes both buffers to blockSize and zeroes them. The source's connections are unbound
        meanwhile, so the fold never reads a buffer that is being replaced. */
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override { releaseBuffers(); }

    virtual ModulationConnection* createConnection (ModulationTarget* target, int index) = 0;
    virtual ModulationSourceRenderer* createRenderer() = 0;
    virtual bool hasId (const juce::String& idText) const { return idText == getIdString(); }
    virtual juce::String getIdString() const { return getIdText(); }
    /** The row component (owned by the caller); null while no editor is installed. */
    virtual juce::Component* createInlineEditor();
    /** The source's editor for the context-editor area (owned by the caller); null while no
        editor is installed for its kind. */
    juce::Component* createEditor() override;
    /** The source's own editor, shown in the context-editor area when its row's icon is clicked. */
    juce::Component* createContextEditor() override { return createEditor(); }
    juce::String getContextEditorCategory() override { return "modulation"; }
    virtual juce::Path getIconPath();
    /** Whether the source takes no further connection now (a host slot that is in use). */
    virtual bool refusesNewConnections() const { return false; }

    void releaseBuffers();
    void rebindAllConnections();

    juce::String getIconName() override { return "start"; }
    juce::Array<ModulationConnection*> getConnections() override { return ModulationNode::getConnections(); }

    bool isHiddenFromGathering() const noexcept { return hiddenFromGathering; }
    bool rendersIntoConnections() const noexcept { return rendersIntoConnectionBuffers; }
    ModulationSourceList* getOwnerSourceList() const;
    ModulationBuffer& getVoiceBuffer() noexcept { return voiceBuffer; }

    const juce::Array<ModulationConnection*>& getMonoConnections() const noexcept { return monoConnections; }
    const juce::Array<ModulationConnection*>& getPolyConnections() const noexcept { return polyConnections; }
    const juce::Array<ModulationConnection*>& getVoiceConstantConnections() const noexcept { return voiceConstantConnections; }

    bool canBeDeleted() override { return ! hiddenFromGathering; }
    void ownerListChanged (List* newOwner) override;
    void muteSoloStateChanged() override { rebindAllConnections(); }

    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

protected:
    bool hiddenFromGathering = false;
    bool rendersIntoConnectionBuffers = false;

private:
    friend class ModulationConnection;

    juce::WeakReference<ModulationSourceList> ownerSourceList;
    ModulationBuffer voiceBuffer;
    juce::Array<ModulationConnection*> monoConnections, polyConnections, voiceConstantConnections;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModulationSource)
};
} // namespace pallvenor
